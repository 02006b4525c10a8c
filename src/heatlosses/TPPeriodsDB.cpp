/*
 * Keeps the norm temperatures as a tree of periods, networks and regimes built from flat server
 * rows. Each loaded row goes through AddItem, which finds or creates its node at every level, so
 * the rows may come in any order.
 */
#include "TPPeriodsDB.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"
#include <algorithm>

namespace {

// The element of list with Id id, appended when there is none.
template <class T>
T &FindOrAppend(QVector<T> &list, int id)
{
    const auto it = std::find_if(list.begin(), list.end(), [id](const T &x) { return x.Id == id; });
    if (it != list.end())
        return *it;
    T item;
    item.Id = id;
    list.push_back(item);
    // The reference holds only until this list grows again.
    return list.back();
}

} // namespace

void TPeriodsDB::LoadFromBase()
{
    // Emptied before the request, so a failing call leaves an empty table and not old rows.
    Periods.clear();
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    DM->AppServer(QStringLiteral("NormTempers"), {0, 0, 0, QString(), 0, 0, 0, 0, 0, 0, 0, QString(), 0, 0, 111});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next())
        AddItem(ds.FieldByName("IdTabPipe").AsInteger(), ds.FieldByName("IdTab").AsInteger(), ds.FieldByName("Id").AsInteger(),
                ds.FieldByName("Rezhim_Pod").AsInteger(), ds.FieldByName("Temp_Pod").AsFloat(), ds.FieldByName("Temp_Obr").AsFloat());
    ds.Close();
}

void TPeriodsDB::AddItem(int _IdPeriod, int _IdNet, int _IdRezhim, int _Rezh_Pod, double _TP, double _TO)
{
    TPeriodRezhimDB &r = FindOrAppend(FindOrAppend(FindOrAppend(Periods, _IdPeriod).Nets, _IdNet).Rezhims, _IdRezhim);
    r.Rezhim_Pod = _Rezh_Pod;
    r.Temp_Pod = _TP;
    r.Temp_Obr = _TO;
}

TPeriodNetDB TPeriodsDB::GetNet(int _IdPeriod, int _IdNet) const
{
    for (const TPeriodDB &p : Periods)
        if (p.Id == _IdPeriod) {
            for (const TPeriodNetDB &n : p.Nets)
                if (n.Id == _IdNet)
                    return n;
            // A period found without the network also ends in the Id -1 answer.
            break;
        }
    TPeriodNetDB none;
    none.Id = -1;
    return none;
}
