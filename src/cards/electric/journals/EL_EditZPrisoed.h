#pragma once
// "Паспорт: Заявка на техническое присоединение": one connection request of a substation
// (EL_Passp_TU modes 21..23) with its design and commissioning stages kept as the JSON text
// "Stages".
#include "cards/electric/journals/EL_EditTU.h"

class TEl_EditZPrisoedForm : public TElTURecordDialog
{
public:
    explicit TEl_EditZPrisoedForm(QWidget *Parent);

    // "Сроки проектирования и введения в эксплуатацию": "Этап", "План. срок проектирования",
    // "План. срок введения", "Макс мощность, кВт", "Категория надежности".
    TElJsonGrid *StagesGrid;

protected:
    void LoadOwn(TClientDataSet &Set) override { LoadGrid(StagesGrid, Set, "Stages"); }
    void WriteOwn(TClientDataSet &Set, bool New) override { WriteGrid(StagesGrid, Set, "Stages", New); }
};
