/*
 * Fills a scheme's element arrays from the server and lists the parts of an electric scheme to be
 * selected. A load clears the old elements, asks for counts per type to size the arrays and the
 * progress step, then opens one packet per type code and turns its rows into objects. All packets
 * pass through the shared data set cdsLoadSchem, so each must be closed before the next opens.
 * Scoped helpers hold the loading window, packet settings and painting state, and undo them even
 * when an exception leaves the load. Afterwards the arrays are trimmed and the id indexes rebuilt,
 * which look-ups such as the selection of listed rows depend on.
 */
#include "internal_schemes/model/GostSchemLoaders.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/core/TextError.h"
#include "schemcore/ModelMessages.h"
#include "shell/MainHooks.h"
#include "shell/server/ClientDataModul.h"
#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcGostLoad, "velmor.ischeme.load")

namespace {

constexpr int kLoadPacketRows = 2000;

// The loading window for the time of a load: the open one is reused and left open.
class TSchemLoadingWindow
{
public:
    TSchemLoadingWindow()
    {
        // Without an Acquire hook fHave stays false, and the text methods and the destructor do
        // nothing.
        if (LoadingWindowLinks.Acquire)
            fHave = LoadingWindowLinks.Acquire(fCreated);
    }
    ~TSchemLoadingWindow()
    {
        if (fHave && fCreated && LoadingWindowLinks.Release)
            LoadingWindowLinks.Release();
    }
    TSchemLoadingWindow(const TSchemLoadingWindow &) = delete;
    TSchemLoadingWindow &operator=(const TSchemLoadingWindow &) = delete;
    void Stage(const QString &t) const
    {
        if (fHave)
            CallHook(LoadingWindowLinks.SetStage, t);
    }
    void Percent(const QString &t) const
    {
        if (fHave)
            CallHook(LoadingWindowLinks.SetPercent, t);
    }
    void Packet(const QString &t) const
    {
        if (fHave)
            CallHook(LoadingWindowLinks.SetPacket, t);
    }

private:
    bool fHave = false;
    // Tells a window opened for this load from one that was already open; only the former is
    // released in the destructor.
    bool fCreated = false;
};

// cdsLoadSchem read in packets for the time of a load, put back as it was after.
class TPacketReading
{
public:
    // The old settings are copied in the initializer list, before the body overwrites them.
    explicit TPacketReading(TClientDataSet &ds) : fDs(ds), fRecords(ds.PacketRecords), fOnDemand(ds.FetchOnDemand)
    {
        fDs.PacketRecords = kLoadPacketRows;
        fDs.FetchOnDemand = true;
    }
    ~TPacketReading()
    {
        // The data set is closed before its settings go back. This also covers a packet left open
        // by an exception.
        fDs.Close();
        fDs.PacketRecords = fRecords;
        fDs.FetchOnDemand = fOnDemand;
    }
    TPacketReading(const TPacketReading &) = delete;
    TPacketReading &operator=(const TPacketReading &) = delete;

private:
    TClientDataSet &fDs;
    int fRecords;
    bool fOnDemand;
};

// The window paints again when the load ends, however it ends.
class TPaintingOff
{
public:
    // The window may be null for a scheme loaded without a form; both ends then do nothing.
    explicit TPaintingOff(TGostSchemeWindow *w) : fW(w)
    {
        if (fW)
            fW->SetSchemPainting(false);
    }
    ~TPaintingOff()
    {
        if (fW)
            fW->SetSchemPainting(true);
    }
    TPaintingOff(const TPaintingOff &) = delete;
    TPaintingOff &operator=(const TPaintingOff &) = delete;

private:
    TGostSchemeWindow *fW;
};

} // namespace

// Sizes each known type's array to the row count the server reports and sets Step to the
// percentage one row is worth: 250 rows give 0.4. Types without a place in this scheme are left
// out of the total.
void TGostSchemLoader::ReadCounts(double &Step)
{
    TClientDataSet &ds = DM->cdsLoadSchem;
    int obj = fIdObject, net = fIdNetwork, schem = fId;
    DM->AppServerThenOpen(QStringLiteral("ElemsSchems"), {0, VarRef(obj), VarRef(net), VarRef(schem), 0, 50}, {&ds});
    TField *tip = ds.FindField(u"elTip");
    // The type column is accepted under either name. If it or cnt is missing, the loop does not
    // run and no array is sized.
    if (!tip)
        tip = ds.FindField(u"Tip");
    TField *cnt = ds.FindField(u"cnt");
    int total = 0;
    for (ds.First(); tip && cnt && !ds.Eof(); ds.Next()) {
        const int code = tip->AsInteger();
        if (GetGostObjType(code) == gobNil)
            continue;
        const int pos = GetGostObjIndex(code, fGostSchemType);
        // Position 0 is not a valid element slot, so it is rejected along with positions past the
        // end; LoadRow applies the same test.
        if (pos <= 0 || pos >= int(fElemsArr.size()))
            continue;
        fElemsArr[size_t(pos)]->SetLength(std::max(0, cnt->AsInteger()));
        total += std::max(0, cnt->AsInteger());
    }
    ds.Close();
    Step = 100.0 / (total > 0 ? total : 1);
}

void TGostSchemLoader::OpenPacket(int Code)
{
    // Local copies are handed to VarRef, so anything the call writes back stays out of the
    // members.
    int obj = fIdObject, net = fIdNetwork, schem = fId, code = Code;
    DM->AppServerThenOpen(ReadingMethod(), {0, VarRef(obj), VarRef(net), VarRef(schem), 0, VarRef(code)}, {&DM->cdsLoadSchem});
}

void TElectroOneLineObjectsManadger::OpenPacket(int Code)
{
    // Same request as the base loader, with one more argument at the end for this scheme kind's
    // reading method.
    int obj = fIdObject, net = fIdNetwork, schem = fId, code = Code;
    DM->AppServerThenOpen(ReadingMethod(), {0, VarRef(obj), VarRef(net), VarRef(schem), 0, VarRef(code), QString()},
                          {&DM->cdsLoadSchem});
}

// Turns one row into one object. A bad row is logged, reported with its id and counted, and the
// load goes on with the next one.
void TGostSchemLoader::LoadRow(TClientDataSet &ds)
{
    const int id = ds.FieldByName(u"Id").AsInteger();
    if (id <= 0)
        return;
    // Counted before anything can fail, so bad rows move the progress too. Rows without a positive
    // id have already left, and LoadSchem recognises them by the unchanged counter.
    ++fRowsLoaded;
    const int code = ds.FieldByName(u"Tip").AsInteger();
    const int pos = GetGostObjIndex(code, fGostSchemType);
    const bool known = GetGostObjType(code) != gobNil && pos > 0 && pos < int(fElemsArr.size());
    try {
        if (!known)
            throw ETextError(QStringLiteral("тип %1 не входит в схему").arg(code));
        BaseElements::TSchemObjectsArr &arr = *fElemsArr[size_t(pos)];
        TGostSchemeObject *o = arr.Add(arr.Capacity());
        o->LoadFromBase(ds, nullptr);
        // A geometry failure is recorded on the object instead of thrown, so it is turned into an
        // exception here to share the reporting below.
        if (o->LoadFailed())
            throw ETextError(QStringLiteral("геометрия не прочитана"));
    } catch (const std::exception &e) {
        ++fBadRows;
        qCWarning(lcGostLoad) << "row" << id << "of scheme" << fId << "not loaded:" << e.what();
        AddMessageLine(BadRowText() + QString::number(id));
    }
}

void TGostSchemLoader::LoadSchem()
{
    ClearAll();
    fRowsLoaded = fBadRows = 0;
    // The helpers are destroyed in reverse order: the data set is closed and reset first, then the
    // loading window is released, and painting returns last.
    const TPaintingOff paintingOff(fSchemForm);
    const TSchemLoadingWindow logo;
    logo.Stage(QStringLiteral("Загрузка - Подготовка данных..."));
    logo.Percent(QString());
    logo.Packet(QString());
    TClientDataSet &ds = DM->cdsLoadSchem;
    const TPacketReading reading(ds);
    double step = 100;
    try {
        ReadCounts(step);
    } catch (const ETextError &) {
        // Kinds that stop on a failed packet can go on without counts; for the others the error
        // ends the load.
        if (!StopOnFailedPacket())
            throw;
    }
    logo.Stage(QStringLiteral("Загрузка - элементы схемы: "));
    int packet = 1;
    double progress = 0, shown = 0;
    for (int code : PacketCodes()) {
        logo.Percent(QStringLiteral("0%"));
        logo.Packet(QStringLiteral("Пакет: %1").arg(packet));
        try {
            OpenPacket(code);
            if (ds.IsEmpty()) {
                ds.Close();
                // An empty packet does not advance the number shown, so the display counts only
                // packets that had rows.
                continue;
            }
            for (ds.First(); !ds.Eof(); ds.Next()) {
                const int before = fRowsLoaded;
                LoadRow(ds);
                if (fRowsLoaded == before)
                    continue;
                progress += step;
                // The text changes only after more than one percent of progress, which spares the
                // window an update per row. With a step of 0.4 the third row reaches 1.2 and shows
                // 1%, and the sixth reaches 2.4 and shows 2%.
                if (progress - shown > 1) {
                    shown = progress;
                    logo.Percent(QStringLiteral("%1%").arg(std::lround(progress)));
                }
            }
            ds.Close();
            ++packet;
        } catch (const ETextError &e) {
            if (!StopOnFailedPacket())
                throw;
            qCWarning(lcGostLoad) << "packet" << code << "of scheme" << fId << "failed:" << e.Text();
            AddMessageLine(QStringLiteral("Схема загружена не полностью: %1").arg(e.Text()));
            // Leaves the loop but not the method, so the rows already loaded still get their
            // arrays trimmed and indexed below. When the error is rethrown instead, that step is
            // skipped.
            break;
        }
    }
    // Empty slots of counts larger than the rows delivered are dropped and the id indexes
    // rebuilt, so that clearing, point queries and look-ups meet no gaps.
    for (const auto &a : fElemsArr)
        a->UpdateLength();
    SortAllIdsArr();
}

void TTKObjectsManadger::LoadSchem()
{
    // Intersections are computed only after the base load has returned, when the arrays have no
    // empty slots. If it throws, they are not computed.
    TGostSchemLoader::LoadSchem();
    if (fIsShowIntersects)
        CalcIntersects();
}

namespace {

// Selects the rows of cdsSpisok ("Id", "Tip") found on the scheme.
void SelectListed(TGostObjectsManadger &M)
{
    TClientDataSet &ds = DM->cdsSpisok;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        BaseElements::TSchemObjectsArr *arr = M.ElemsArr(GetGostObjType(ds.FieldByName(u"Tip").AsInteger()));
        // Rows whose type has no array here, or whose id is not on the scheme, are passed over
        // without a message.
        if (TGostSchemeObject *o = arr && arr->ObjType() != gobNil ? arr->Find(ds.FieldByName(u"Id").AsInteger()) : nullptr)
            M.SelectionGroup()->AddRef(o);
    }
    ds.Close();
}

} // namespace

// The old selection is dropped before the server is asked, so it is gone even if the call fails.
// The returned rows replace it, and one repaint at the end shows the result.
void TElectroObjectsManadger::ShowSwitchAreas()
{
    ClearSelection();
    int schem = fId, obj = fIdObject, parent = fIdParent, schem2 = fId;
    DM->AppServerThenOpen(QStringLiteral("ElectricOneLineSchem"), {VarRef(schem), obj, parent, VarRef(schem2), 0, 200, QString()},
                          {&DM->cdsSpisok});
    SelectListed(*this);
    Repaint();
}

void TElectroOneLineObjectsManadger::ShowSwitchAreas()
{
    ClearSelection();
    int schem = fId;
    // Unlike the version above, this one sends the network id where that one sends the parent id.
    DM->AppServerThenOpen(QStringLiteral("ElectricOneLineSchem"), {VarRef(schem), fIdObject, fIdNetwork, fId, 0, 200, QString()},
                          {&DM->cdsSpisok});
    SelectListed(*this);
    Repaint();
}

std::unique_ptr<TGostObjectsManadger> NewGostObjectsManadger(TSchemTypes Kind, int Id, int IdObject, int IdNetwork,
                                                             TGostSchemeWindow *Schem, int IdParent)
{
    switch (Kind) {
    case stElectric:
        return std::make_unique<TElectroObjectsManadger>(Id, IdObject, IdNetwork, Schem, IdParent);
    case stIstok:
        return std::make_unique<TThermalObjectsManadger>(Id, IdObject, IdNetwork, Schem, IdParent);
    case stKamera:
        return std::make_unique<TTKObjectsManadger>(Id, IdObject, IdNetwork, Schem, IdParent);
    case stElectricOneLine:
        // The one-line kind shares the return after the switch, which also catches any value
        // outside the enumeration, so the result is never null. The caller owns the manager, which
        // is still empty until LoadSchem is called.
        break;
    }
    return std::make_unique<TElectroOneLineObjectsManadger>(Id, IdObject, IdNetwork, Schem, IdParent);
}
