#pragma once
// "Паспорт: Повреждение": a record of the damages journal (EL_Passp_Damages, cdsSpisok).
#include "cards/electric/journals/ElRecordDialog.h"

class TEl_EditDamageForm : public TElJournalDialog
{
public:
    explicit TEl_EditDamageForm(QWidget *Parent);
};
