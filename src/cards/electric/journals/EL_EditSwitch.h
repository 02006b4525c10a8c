#pragma once
// "Паспорт: Отключение": a record of the switchings journal (EL_Passp_Switches, cdsSpisok).
#include "cards/electric/journals/ElRecordDialog.h"

class TEl_EditSwitchForm : public TElJournalDialog
{
public:
    explicit TEl_EditSwitchForm(QWidget *Parent);
};
