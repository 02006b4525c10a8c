// Loading the schematic of the open object from the server, reloading the geometry of listed
// elements and the valves at a chamber, and the spatial indexes.
#include "model/ElemPersistence.h"
#include "schemcore/ModelMessages.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/MainHooks.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QCoreApplication>
#include <QTimeZone>
#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcLoad, "velmor.model.load")

namespace {

// The packet codes of LoadSchem, in the order they are asked for.
constexpr int kPacketCodes[] = {6, 0, 5, 1, 3, 4, 72, 21, 22, 23, 24, 310, 311, 61, 1000};
constexpr int kModeCount = 10;
constexpr int kModeBuildings = 11;
constexpr int kModeZads = 15;
// A schematic of at most so many elements is asked for in one round trip, its packets read whole.
constexpr qint64 kWholeLoadRows = 2000;

// Keeps the window responsive without taking the user's clicks into a half-loaded schematic.
void ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The loading window of this load: the main window's, or one made for it and released at the
// end whatever happens.
class TLoadingWindow
{
public:
    TLoadingWindow()
    {
        if (LoadingWindowLinks.Acquire)
            LoadingWindowLinks.Acquire(fCreated);
        ProcessMessages();
    }
    ~TLoadingWindow()
    {
        if (fCreated && LoadingWindowLinks.Release)
            LoadingWindowLinks.Release();
    }
    TLoadingWindow(const TLoadingWindow &) = delete;
    TLoadingWindow &operator=(const TLoadingWindow &) = delete;

    void Stage(const QString &Text, const QString &Percent = QString())
    {
        CallHook(LoadingWindowLinks.SetStage, Text);
        CallHook(LoadingWindowLinks.SetPercent, Percent);
        CallHook(LoadingWindowLinks.SetPacket, QString());
    }
    void Packet(const QString &Text) { CallHook(LoadingWindowLinks.SetPacket, Text); }

private:
    bool fCreated = false;
};

// The packet settings of cdsLoadSchem for the length of a load; the settings as they were
// afterwards, and the dataset closed, whatever happens.
class TPacketSettings
{
public:
    explicit TPacketSettings(TClientDataSet &DS) : fDS(DS), fPacketRecords(DS.PacketRecords), fFetch(DS.FetchOnDemand), fUni(DS.UniDirectional) {}
    ~TPacketSettings()
    {
        fDS.Close();
        fDS.PacketRecords = fPacketRecords;
        fDS.FetchOnDemand = fFetch;
        fDS.UniDirectional = fUni;
    }
    TPacketSettings(const TPacketSettings &) = delete;
    TPacketSettings &operator=(const TPacketSettings &) = delete;
    // Rows in packets of 2000 fetched as they are read, each let go once read.
    void Packets()
    {
        fDS.PacketRecords = 2000;
        fDS.FetchOnDemand = true;
        fDS.UniDirectional = true;
    }
    // One reply read whole (the small requests).
    void Whole()
    {
        fDS.PacketRecords = -1;
        fDS.FetchOnDemand = false;
        fDS.UniDirectional = false;
    }

private:
    TClientDataSet &fDS;
    int fPacketRecords;
    bool fFetch;
    bool fUni;
};

// While rows are loaded, a refused geometry marks the row bad instead of a line of its own: the
// loader reports every bad row once.
class TBadRowScope
{
public:
    TBadRowScope() : fSaved(BadElementHook)
    {
        BadElementHook = [this](const TBadElement &bad) {
            Bad = true;
            Reason = bad.Reason;
        };
    }
    ~TBadRowScope() { BadElementHook = fSaved; }
    TBadRowScope(const TBadRowScope &) = delete;
    TBadRowScope &operator=(const TBadRowScope &) = delete;

    void Report(int Id, int TypeInd) const
    {
        const TBadElement bad{Id, TypeInd, Reason};
        if (fSaved)
            fSaved(bad);
        else
            AddMessageLine(BadElementLine(Id));
    }

    bool Bad = false;
    QString Reason;

private:
    std::function<void(const TBadElement &)> fSaved;
};

} // namespace

QDateTime ServerMoment(const QVariant &Reply)
{
    QDateTime d = QDateTime::fromString(Reply.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (d.isValid())
        d.setTimeSpec(Qt::UTC);
    return d;
}

TObjType TObjectsManadger::TTypeLookup::Of(int Tip)
{
    if (Tip != TypeInd) {
        TypeInd = Tip;
        Type = GetObjTypeByTypeInd(Tip);
    }
    return Type;
}

void TObjectsManadger::ReadPacket(TClientDataSet &DS, double Step, double &Progress, double &Shown)
{
    TTypeLookup lookup;
    TBadRowScope bad;
    const TElemFields &f = TElemFields::Of(DS);
    for (; !DS.Eof(); DS.Next()) {
        const int id = FieldInt(f.Id);
        if (id <= 0)
            continue;
        const int tip = FieldInt(f.Tip);
        const TObjType type = lookup.Of(tip);
        if (TSchemObjectsArr *a = type != obNil ? Objects(type) : nullptr) {
            bad.Bad = false;
            TSchemObject *o = nullptr;
            try {
                o = a->Add(a->Capacity());
                o->LoadFromBase(DS);
            } catch (const std::exception &e) {
                qCWarning(lcLoad) << "element" << id << "of type" << tip << "not loaded:" << e.what();
                bad.Bad = true;
            }
            if (bad.Bad) {
                bad.Report(id, tip);
                if (o)
                    a->Del(o);
            }
        }
        Progress += Step;
        if (Progress - Shown > 1) {
            CallHook(LoadingWindowLinks.SetPercent, QStringLiteral("%1%").arg(std::lround(Progress)));
            ProcessMessages();
            Shown = Progress;
        }
    }
}

void TObjectsManadger::LoadSchem(int FromKont)
{
    MarkersManadger.Clear();
    IsLoadSchem = true;
    struct TLoadEnd
    {
        TObjectsManadger &m;
        QDateTime mark;
        ~TLoadEnd()
        {
            m.IsLoadSchem = false;
            if (mark.isValid())
                m.fLastSynhroDate = mark;
        }
    } end{*this, {}};
    TLoadingWindow window;
    window.Stage(QStringLiteral("Загрузка - Подготовка данных..."));

    TClientDataSet &ds = DM->cdsLoadSchem;
    TPacketSettings settings(ds);
    const int object = ActiveObject.Id;
    ds.Close();
    settings.Whole();
    // Each call and the request for the rows it positions leave together (one round trip).
    end.mark = ServerMoment(DM->AppServerThenOpen(QStringLiteral("LoadSchem"), {object, kModeCount, 0, 0, FromKont}, {&ds}));
    qint64 total = 0, rows = 0;
    {
        TField &tipField = ds.FieldByName(QStringLiteral("elTip"));
        TField &cntField = ds.FieldByName(QStringLiteral("cnt"));
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int cnt = std::max(0, cntField.AsInteger());
            rows += cnt;
            const TObjType type = GetObjTypeByTypeInd(tipField.AsInteger());
            TSchemObjectsArr *a = type != obNil ? Objects(type) : nullptr;
            if (!a)
                continue;
            total += cnt;
            // Room for the type's rows, filled from the first slot on.
            a->SetCount(0);
            a->SetCount(cnt);
        }
    }
    const double step = 100.0 / double(std::max<qint64>(total, 1));

    window.Stage(QStringLiteral("Загрузка - элементы схемы:"), QStringLiteral("0%"));
    ds.Close();
    const int ignoreNoAddress = ParamSet.IgnoreBuildNoAddress ? 1 : 0;
    double progress = 0, shown = 0;
    int packet = 1;
    // The steps of the load in the order the user sees them; each read takes what its call
    // positioned in ds.
    auto showPacket = [&] {
        window.Packet(QStringLiteral("Пакет: %1").arg(packet));
        ProcessMessages();
    };
    auto readPacket = [&] {
        if (!ds.IsEmpty()) {
            ReadPacket(ds, step, progress, shown);
            ++packet;
        }
    };
    auto showBuildings = [&] {
        UpdateElemLength();
        SortAllzBuf();
        window.Stage(QStringLiteral("Загрузка - Строения корректировка:"), QStringLiteral("0%"));
    };
    auto readBuildings = [&] {
        if (!ElemLoadHooks.SetBuildingNetwork)
            return;
        TSchemObjectsArr *buildings = Objects(obBuild);
        TField &id = ds.FieldByName(QStringLiteral("Id"));
        TField &net = ds.FieldByName(QStringLiteral("IdNetwork"));
        TSchemObject *last = nullptr;
        for (ds.First(); buildings && !ds.Eof(); ds.Next()) {
            const int bid = id.AsInteger();
            if (!last || last->Id() != bid)
                last = buildings->Find(bid);
            if (last)
                ElemLoadHooks.SetBuildingNetwork(last, net.AsInteger());
        }
    };
    auto showZads = [&] { window.Stage(QStringLiteral("Загрузка - Запорная арматура:")); };
    auto readZads = [&] {
        TTypeLookup lookup;
        const TElemFields &f = TElemFields::Of(ds);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const TObjType type = lookup.Of(FieldInt(f.Tip));
            if (type != obTruba && type != obHVSTruba)
                continue;
            const auto &load = ElemLoadHooks.LoadZads[type];
            if (!load)
                continue;
            if (TSchemObject *pipe = Objects(type) ? Objects(type)->Find(FieldInt(f.Id)) : nullptr)
                load(pipe, ds);
        }
    };
    auto args = [&](int mode, int flag) { return QVector<TServerArg>{object, mode, 0, flag, FromKont}; };
    if (rows <= kWholeLoadRows) {
        // A small schematic: every packet, the buildings and the valves asked for at once (one
        // round trip), each reply read whole.
        settings.Whole();
        QVector<QVector<TServerArg>> calls;
        for (int code : kPacketCodes)
            calls.push_back(args(code, ignoreNoAddress));
        calls.push_back(args(kModeBuildings, 0));
        calls.push_back(args(kModeZads, 0));
        constexpr qsizetype packets = qsizetype(std::size(kPacketCodes));
        DM->AppServerEachThenOpen(QStringLiteral("LoadSchem"), calls, ds, [&](qsizetype i) {
            if (i < packets) {
                showPacket();
                readPacket();
            } else if (i == packets) {
                showBuildings();
                readBuildings();
            } else {
                showZads();
                readZads();
            }
        });
    } else {
        // The packets one by one, each read as its rows arrive: rows fetched on demand come from
        // where the last call left the provider.
        settings.Packets();
        for (int code : kPacketCodes) {
            showPacket();
            DM->AppServerThenOpen(QStringLiteral("LoadSchem"), args(code, ignoreNoAddress), {&ds});
            readPacket();
        }
        showBuildings();
        ds.Close();
        settings.Whole();
        DM->AppServerThenOpen(QStringLiteral("LoadSchem"), args(kModeBuildings, 0), {&ds});
        readBuildings();
        showZads();
        DM->AppServerThenOpen(QStringLiteral("LoadSchem"), args(kModeZads, 0), {&ds});
        readZads();
    }
    ds.Close();

    window.Stage(QStringLiteral("Надписи - оптимизация:"));
    CallHook(SchemObjectLinks.UpdateCaptions);
    window.Stage(QStringLiteral("Пространственная индексация:"));
    UpdateRTrees();
    VeiwKonturs.Load(FromKont);
    CallHook(SchemObjectLinks.UpdateLabels);
    StartSynhroIfSwitchedOn();
}

void TObjectsManadger::UpdateElemLength()
{
    ForEachArray([](TSchemObjectsArr &a) { a.UpdateLength(); });
}

void TObjectsManadger::SortAllzBuf()
{
    ForEachArray([](TSchemObjectsArr &a) { a.Sort(); });
}

void TObjectsManadger::UpdateRTrees()
{
    std::vector<TSchemObjectsArr *> arrays;
    for (int t = 0; t < Count(); ++t)
        if (TSchemObjectsArr *a = Objects(TObjType(t)))
            arrays.push_back(a);
    const int failed = ParallelForEachTree(int(arrays.size()), [&arrays](int i) { arrays[size_t(i)]->UpdateRTree(); });
    if (failed > 0)
        qCWarning(lcLoad) << failed << "spatial indexes were not rebuilt";
    // Packed now rather than at the first click.
    TSchemObjectsArr::UpdateSharedHit();
}

void TObjectsManadger::LoadElementsGraphic(const QString &_Ids, int _Mod)
{
    TClientDataSet &ds = DM->cdsDop;
    TCloseOnExit closing{ds};
    ds.Close();
    DM->AppServer(QStringLiteral("LoadInfo"), {_Ids, _Mod});
    ds.Open();
    TTypeLookup lookup;
    const TElemFields &f = TElemFields::Of(ds);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const TObjType type = lookup.Of(FieldInt(f.Tip));
        TSchemObjectsArr *a = type != obNil ? Objects(type) : nullptr;
        if (TSchemObject *o = a ? a->Find(FieldInt(f.Id)) : nullptr)
            o->LoadGraphicFromBase(ds);
    }
}

void TObjectsManadger::UpdateZadsByTK(int _Id)
{
    TWaitScope wait;
    TClientDataSet &ds = DM->cdsSpisok;
    TCloseOnExit closing{ds};
    ds.Close();
    int id = _Id, object = ActiveObject.Id;
    DM->AppServer(QStringLiteral("TKarm"), {VarRef(id), 0, VarRef(object), 6});
    ds.Open();
    TTypeLookup lookup;
    const TElemFields &f = TElemFields::Of(ds);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const TObjType type = lookup.Of(FieldInt(f.Tip));
        if (type != obTruba && type != obHVSTruba)
            continue;
        TSchemObject *pipe = Objects(type) ? Objects(type)->Find(FieldInt(f.Id)) : nullptr;
        if (!pipe || !ElemLoadHooks.LoadZads[type])
            continue;
        pipe->BeginUpdate(false);
        ElemLoadHooks.LoadZads[type](pipe, ds);
        pipe->EndUpdate(false);
    }
}

void TObjectsManadger::LoadBGND()
{
    CallHook(SchemObjectLinks.ClearBgndObjects);
    bool created = false;
    if (LoadingWindowLinks.Acquire && LoadingWindowLinks.Acquire(created) && created) {
        CallHook(LoadingWindowLinks.SetPacket, QStringLiteral("Загрузка..."));
        ProcessMessages();
        CallHook(LoadingWindowLinks.Release);
    }
}
