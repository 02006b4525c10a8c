// Growing an own-needs norm document through its dialogs: a period, an item of the source's
// equipment, a delivery tank; every period keeps one record per element.
#include "analysis/energy/AddNURObjectForm.h"
#include "analysis/energy/IstokNURData.h"
#include "analysis/energy/NURPeriodForm.h"
#include "analysis/energy/NURTankDeliveryForm.h"
#include <QApplication>

namespace {
// The window active at the time of the call becomes the parent of the dialogs below; it is null
// when the application has none active.
QWidget *NURDialogOwner()
{
    return QApplication::activeWindow();
}
} // namespace

bool TIstokNURData::AddPeriod()
{
    // The period stays outside the document until the dialog is accepted, so a cancel leaves
    // Periods untouched.
    auto p = std::make_unique<TNURPeriod>(this);
    {
        TNURPeriodForm f(NURDialogOwner());
        f.Period = p.get();
        if (f.exec() != QDialog::Accepted)
            return false;
    }
    // Clearing first leaves exactly one record per element, in the order of the element lists.
    p->results.Init();
    p->ClearRecords();
    for (TNURElemType et : {netKotel, netMazProv, netBak, netTankStor, netTankDeliv})
        for (int i = 0; i < ObjectsCount(et); ++i)
            p->AddRecord(Object(et, i));
    Periods.push_back(std::move(p));
    SortPeriods();
    return true;
}

bool TIstokNURData::AddElement(TNURElemType ET)
{
    int id = 0;
    {
        TAddNURObjectForm f(NURDialogOwner(), IdIstok);
        f.SetElementType(ET);
        if (f.exec() == QDialog::Accepted)
            id = f.IdElement();
    }
    // A cancel leaves id at 0 and ends here, like an accepted id below 1.
    if (id < 1)
        return false;
    TNURObject *e = AppendElement(ET);
    if (!e)
        return false;
    e->Id = id;
    try {
        e->LoadFromBase();
    } catch (...) {
        // The new element is the last of its list and has no records yet; removing it keeps a
        // half-read element out.
        DelElement(ET, ObjectsCount(ET) - 1);
        throw;
    }
    for (const auto &p : Periods)
        p->AddRecord(e);
    return true;
}

bool TIstokNURData::AddTankDelivery()
{
    auto t = std::make_unique<TNURTankDelivery>(this);
    {
        TNURTankDeliveryForm f(NURDialogOwner());
        f.TankDelivery = t.get();
        if (f.exec() != QDialog::Accepted)
            return false;
    }
    // After tanks 1, 2 and 5 the next gets 6.
    t->Id = TankDeliveries.empty() ? 1 : TankDeliveries.back()->Id + 1;
    TNURObject *e = TankDeliveries.emplace_back(std::move(t)).get();
    for (const auto &p : Periods)
        p->AddRecord(e);
    return true;
}
