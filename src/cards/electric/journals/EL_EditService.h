#pragma once
// "Обслуживание": a record of the service journal (EL_Passp_Servise, cdsDop); a stored save
// ends with result 6. A kind outside the three items opens with none chosen and is kept by a
// save that leaves the choice alone.
#include "cards/electric/journals/ElRecordDialog.h"

class TEl_EditServiceForm : public TElJournalDialog
{
public:
    explicit TEl_EditServiceForm(QWidget *Parent);

protected:
    TClientDataSet &RecordSet() const override;
    int SavedResult() const override { return 6; }
};
