#pragma once
// "Паспорт: Дефект": a record of the defects journal (EL_Passp_Defects, cdsSpisok).
#include "cards/electric/journals/ElRecordDialog.h"

class TEl_EditDefectForm : public TElJournalDialog
{
public:
    explicit TEl_EditDefectForm(QWidget *Parent);
};
