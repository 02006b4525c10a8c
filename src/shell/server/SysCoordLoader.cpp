/*
 * Fills the hooks of SystemCoordServices with functions that fetch coordinate systems from the
 * server and hand over a few grid settings. Both loaders open a dataset of DM through
 * AppServerThenOpen and let ReadRecord turn its current row into a TSCRecord, each with its own
 * field names. DM is used when a loader runs, so it must be set by then.
 */
#include "shell/server/SysCoordLoader.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "geo/SystemCoordinates.h"
#include "platform/MessageBox.h"

#include <map>
#include <optional>

namespace {

// The rows read by id while a TSysCoordReadOnce is alive.
std::optional<std::map<int, TSCRecord>> ReadOnce;

// A missing row reads as empty fields: a local system.
TSCRecord ReadRecord(TClientDataSet &ds, int id, const char *idF, const char *capF, const char *koefF,
                     const char *projF, const char *codeF, const char *useF, const char *affF)
{
    TSCRecord r;
    r.Id = id;
    r.Koef = 0;
    if (ds.IsEmpty())
        return r;
    auto f = [&ds](const char *name) -> TField & { return ds.FieldByName(QString::fromLatin1(name)); };
    // A null id field keeps the id the caller asked for.
    r.Id = f(idF).IsNull() ? id : f(idF).AsInteger();
    r.Caption = f(capF).AsString();
    r.Koef = f(koefF).AsFloat();
    r.Proj = f(projF).AsString();
    r.EPSG = f(codeF).AsInteger();
    r.UseAffine = f(useF).AsBoolean();
    r.AffineParams = f(affF).AsString();
    return r;
}

} // namespace

void InstallSysCoordServices()
{
    SystemCoordServices.LoadById = [](int id) {
        if (ReadOnce) {
            if (const auto it = ReadOnce->find(id); it != ReadOnce->end())
                return it->second;
        }
        TClientDataSet &ds = DM->cdsSpisok;
        DM->AppServerThenOpen(QStringLiteral("SysCoord"), {id, 0, 2}, {&ds});
        const TSCRecord r = ReadRecord(ds, id, "Id", "Caption", "Koef", "Proj4", "Code", "UseAffine", "AffineParams");
        // An empty answer is stored as well, so an id without a row is asked for once while the
        // guard lives.
        if (ReadOnce)
            ReadOnce->emplace(id, r);
        return r;
    };
    SystemCoordServices.LoadByObject = [](int idObject) {
        TClientDataSet &ds = DM->cdsDop;
        DM->AppServerThenOpen(QStringLiteral("DB_Objects"), {idObject, 0, 0, 0, 0, 0, -1, 3}, {&ds});
        TSCRecord r = ReadRecord(ds, 0, "IdSC", "SCCap", "SCKoef", "SCProj", "SCCode", "SCUseAffine", "SCAffineParams");
        // The id passed above is 0, so without a linked system the record carries Id 0 and this
        // caption.
        if (ds.IsEmpty() || ds.FieldByName(QStringLiteral("IdSC")).IsNull())
            r.Caption = QStringLiteral("Локальная");
        return r;
    };
    SystemCoordServices.ShowMessage = [](const QString &text) { ShowMessage(text); };
    SystemCoordServices.MeshSettings = [] {
        const TGridParams &g = ParamSet.Grid;
        return TDegreeMeshSettings{g.DegreeMeshStep, g.IsDegreeMeshLab, g.DegreeMeshColor};
    };
}

TSysCoordReadOnce::TSysCoordReadOnce()
{
    // The map is a single one and emplace starts it empty. Guards therefore must not overlap: the
    // first one destroyed ends the reuse for the other too.
    ReadOnce.emplace();
}

TSysCoordReadOnce::~TSysCoordReadOnce()
{
    ReadOnce.reset();
}
