/*
 * Fetches supply radii from the server, hangs them on the loaded elements and paints them when
 * their view mode is on. The routines reach the schematic through the shared RadiusHolders pointer
 * and do nothing while it is null. Both loaders drop the old radii first, then walk a server
 * dataset row by row and close it again. Painting takes no data from the request parameters; it
 * uses what the loaders attached earlier.
 */
#include "schemcore/SchemTKParams.h"
#include "shell/server/ClientDataModul.h"
#include "platform/MessageBox.h"

TRadiusParams RadiusParams;
TRadiusHolders *RadiusHolders = nullptr;

QString IstokRadiusIds(const QVector<int> &KotelIds, const QVector<int> &CTPIds)
{
    // The leading 0 keeps the list non-empty and lets each id bring its own comma: boiler houses 5
    // and 7 with substation 12 give "0,5,7,12".
    QString ids = QStringLiteral("0");
    for (const QVector<int> *list : {&KotelIds, &CTPIds})
        for (int id : *list)
            ids += QLatin1Char(',') + QString::number(id);
    return ids;
}

void LoadIstokRadiuses(TRadiusParams &Params)
{
    TRadiusHolders *h = RadiusHolders;
    if (!h || h->ActiveIstokId() <= 0)
        return;
    Params.IdNetwork = h->ActiveNetworkId();
    // Clearing comes before the selection check, so a call with nothing selected still removes the
    // radii shown so far.
    h->ClearRadiuses(obKotel);
    h->ClearRadiuses(obCTP);
    const QVector<int> kotels = h->SelectedIds(obKotel);
    const QVector<int> ctps = h->SelectedIds(obCTP);
    if (kotels.isEmpty() && ctps.isEmpty()) {
        ShowMessage(QStringLiteral("Нет выделенных источников!"));
        return;
    }
    QString ids = IstokRadiusIds(kotels, ctps);
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    DM->AppServer(QStringLiteral("IstokTempers"), {VarRef(Params.IdNetwork), VarRef(ids), 0, 0, 4});
    ds.Open();
    const TColor colorG = GroupColor(cgIstok, 6); // IstRadiusG
    const TColor colorQ = GroupColor(cgIstok, 7); // IstRadiusQ
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
        const TIstokRadius g{ds.FieldByName(QStringLiteral("RadiusG")).AsFloat(), colorG};
        const TIstokRadius q{ds.FieldByName(QStringLiteral("RadiusQ")).AsFloat(), colorQ};
        // The row is offered to the boiler houses first; a false result for the G radius means no
        // such id there, and the substations are tried.
        for (TObjType t : {obKotel, obCTP})
            if (h->AddIstokRadius(t, id, g)) {
                h->AddIstokRadius(t, id, q);
                break;
            }
    }
    ds.Close();
}

void LoadTKRadiuses(TRadiusParams &Params, int YearFrom, int YearTo)
{
    TRadiusHolders *h = RadiusHolders;
    if (!h || h->ActiveIstokId() <= 0)
        return;
    Params.YearFrom = YearFrom;
    Params.YearTo = YearTo;
    Params.IdNetwork = h->ActiveNetworkId();
    h->ClearRadiuses(obTKam);
    int istok = h->ActiveIstokId();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("TKRadiuses"),
                  {VarRef(Params.YearFrom), VarRef(Params.YearTo), VarRef(Params.IdNetwork), VarRef(istok), 6});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next())
        h->AddKamRadius(ds.FieldByName(QStringLiteral("IdTK")).AsInteger(),
                        {ds.FieldByName(QStringLiteral("R")).AsFloat(), ds.FieldByName(QStringLiteral("Color")).AsInteger()});
    ds.Close();
}

namespace {
void PaintRadiuses(TRadiusMode Mode, std::initializer_list<TObjType> Types, const TSchemViewParams &ViewParams)
{
    TRadiusHolders *h = RadiusHolders;
    if (!h || !h->ViewModeOn(Mode) || h->ActiveNetworkBase() >= 2)
        return;
    TSchemViewParams view = ViewParams;
    // The factor goes into a local copy, so the caller's transform stays as it was; DeltaX and
    // DeltaY are not multiplied.
    view.dScale *= 100;
    for (TObjType t : Types)
        h->PaintRadiuses(t, view);
}
} // namespace

void PaintIstokRadiuses(const TSchemViewParams &ViewParams)
{
    PaintRadiuses(TRadiusMode::Istok, {obKotel, obCTP}, ViewParams);
}

void PaintTKRadiuses(const TSchemViewParams &ViewParams)
{
    PaintRadiuses(TRadiusMode::TK, {obTKam}, ViewParams);
}
