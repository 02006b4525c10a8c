#pragma once
// "Паспорт: Дополнительное тех. условие": one additional condition (a measure with its deadline)
// of the technical condition IdTab (EL_Passp_TU modes 11..13).
#include "cards/electric/journals/EL_EditTU.h"

class TEl_EditDopTUForm : public TElTURecordDialog
{
public:
    explicit TEl_EditDopTUForm(QWidget *Parent);
};
