// The label set managers: the list of sets, which entries a view draws, painting with automatic
// placement, per-element refresh, and the schematic's seams filled at start-up.
#include "exchange/ExportAutoCad.h"
#include "geo/SystemCoordinates.h"
#include "labels/VLGostLabelObject.h"
#include "labels/VLLabelObject.h"
#include "labels/VLLabels.h"
#include "labels/VLLabelsPlacing.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "schematic/FrameProgress.h"
#include "schematic/VLCaptionObject.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "platform/RibbonGallery.h"
#include "schemcore/ModelMessages.h"
#include "platform/core/RenderGate.h"
#include <QElapsedTimer>
#include <QPainter>
#include <QAction>
#include <QJsonObject>
#include <QPixmap>

namespace {

void RepaintSchemWindows()
{
    CallHook(MainServices.UpdateSchemWindows);
}

// Null when the shell has not supplied the hook, so callers test the result.
TRibbonGallery *Gallery()
{
    return MainServices.LabelsGallery ? MainServices.LabelsGallery() : nullptr;
}

} // namespace

// --- Common manager ----------------------------------------------------------------------------

TCommonLabelsManadger::~TCommonLabelsManadger() = default;

std::unique_ptr<TCommonLabelSet> TCommonLabelsManadger::NewLabelSet()
{
    return std::make_unique<TCommonLabelSet>(this);
}

// Empties the sets but keeps them in the list, in their order.
void TCommonLabelsManadger::ClearElems()
{
    for (const auto &s : LabelsSets)
        s->ClearElems();
}

void TCommonLabelsManadger::HideAll()
{
    for (const auto &s : LabelsSets)
        s->SetIsActive(false);
}

// The type is known only after loading, so the place is sought last. The new set goes before the
// first one of its type, or to the end if there is none: with types 1, 1, 4, a new 4 lands at
// index 2. This keeps sets of one type side by side, as CreateGallery needs for its separators.
void TCommonLabelsManadger::AddLabel(int Id)
{
    std::unique_ptr<TCommonLabelSet> s = NewLabelSet();
    s->Id = Id;
    s->LoadFromBase(true);
    const auto at = std::find_if(LabelsSets.begin(), LabelsSets.end(), [&](const auto &o) { return o->ObjType == s->ObjType; });
    LabelsSets.insert(at, std::move(s));
}

// An unknown id is ignored. Erasing destroys the set and its entries, so pointers got from
// FindLabel or GetLabelsByTip must not be used afterwards.
void TCommonLabelsManadger::DeleteLabel(int Id)
{
    const auto it = std::find_if(LabelsSets.begin(), LabelsSets.end(), [Id](const auto &s) { return s->Id == Id; });
    if (it != LabelsSets.end())
        LabelsSets.erase(it);
}

// An id the manager does not hold yet is added instead, and then loaded in full whatever IsData
// says.
void TCommonLabelsManadger::UpdateLabel(int Id, bool IsData)
{
    const TWaitScope wait;
    if (TCommonLabelSet *s = FindLabel(Id))
        s->LoadFromBase(IsData);
    else
        AddLabel(Id);
}

TCommonLabelSet *TCommonLabelsManadger::FindLabel(int Id) const
{
    for (const auto &s : LabelsSets)
        if (s->Id == Id)
            return s.get();
    return nullptr;
}

// Flips the set's state and returns the set so the caller can read the new state; null means the
// id is unknown and nothing changed.
TCommonLabelSet *TCommonLabelsManadger::ActiveLabel(int Id)
{
    TCommonLabelSet *s = FindLabel(Id);
    if (s)
        s->SetIsActive(!s->IsActive());
    return s;
}

// A set that is off but still has entries is rebuilt as well, so switching it on later does not
// show outdated ones. One that is both off and empty is passed over.
void TCommonLabelsManadger::UpdateElems()
{
    const TWaitScope wait;
    // Switched-on sets are rebuilt too: a schematic load empties them first.
    for (const auto &s : LabelsSets)
        if (!s->Elems.empty() || s->IsActive()) {
            s->ClearElems();
            s->LoadElems();
        }
}

// Recomputes the graphics of the entries at hand without changing which entries there are; the
// reprojection step in InstallLabels uses it.
void TCommonLabelsManadger::UpdateElemsGraphic()
{
    const TWaitScope wait;
    for (const auto &s : LabelsSets)
        for (const auto &e : s->Elems)
            e->UpdateGraphic();
}

// The pointers are borrowed, in list order, and hold until a set is deleted or the list is reread.
TCommonLabelSetArr TCommonLabelsManadger::GetLabelsByTip(int ObjType) const
{
    TCommonLabelSetArr r;
    for (const auto &s : LabelsSets)
        if (s->ObjType == ObjType)
            r.push_back(s.get());
    return r;
}

int TCommonLabelsManadger::ActiveNetworkId() const
{
    return ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : -1;
}

// Collects the entries to draw from the switched-on sets of the active network. A positive Parts
// forces that many bands, otherwise the size of each set decides. The order is the same as in a
// single pass, and the returned pointers still belong to the sets.
void TCommonLabelsManadger::GetViewLabels(const TSchemViewParams &ViewParams, TCommonLabelElemParamsArr &Result, int Parts) const
{
    Result.clear();
    const int net = ActiveNetworkId();
    // Parts of a large set are tested beside each other (the elements are read as the painting
    // threads read them), each part's entries kept apart, then joined in order.
    constexpr size_t kLeastInBands = 16384;
    std::vector<TCommonLabelElemParamsArr> shown;
    for (const auto &s : LabelsSets) {
        if (!s->IsActive() || s->IdNetwork != net)
            continue;
        const auto &elems = s->Elems;
        const size_t n = elems.size();
        // With Parts 0, a set of 10000 entries runs in one band; one of 20000 with 5 free cores
        // takes 4, or BandThreads() if that is less. The lower bound of 1 covers a machine with no
        // core to spare.
        const int parts = Parts > 0 ? Parts : n >= kLeastInBands ? std::clamp(FreeCores() - 1, 1, BandThreads()) : 1;
        shown.resize(size_t(parts));
        RunInBands(parts, [&](int Part) {
            // Band 0 appends straight to Result, behind the entries of earlier sets, and shown[0]
            // stays unused. The other bands reuse their vectors from set to set and so must clear
            // them first.
            TCommonLabelElemParamsArr &out = Part ? shown[size_t(Part)] : Result;
            if (Part)
                out.clear();
            // Entries and their elements lie apart in memory: an entry, then the first three
            // cache lines of its element (the flags and the frame the tests read), are asked for
            // ahead.
            const size_t from = n * size_t(Part) / size_t(parts), to = n * size_t(Part + 1) / size_t(parts);
            // Neighbouring bands share a bound, so no entry is lost or taken twice: 10 entries in
            // 3 parts give 0 to 3, 3 to 6 and 6 to 10, the end excluded.
            for (size_t k = from; k < to; ++k) {
                if (k + 16 < to)
                    __builtin_prefetch(elems[k + 16].get());
                // Reading Elem touches the entry itself, which was asked for eight steps earlier
                // by the prefetch above. Both look-aheads stop at the band's end.
                if (k + 8 < to)
                    if (const auto *ahead = reinterpret_cast<const char *>(elems[k + 8]->Elem))
                        for (int line = 0; line < 3; ++line)
                            __builtin_prefetch(ahead + 64 * line);
                const auto &e = elems[k];
                TSchemObject *el = e->Elem;
                // The null test must come first, as an entry can be without an element. An element
                // being edited is left out along with hidden ones and those the view need not
                // repaint.
                if (!el || !el->CanPaint() || !el->IsVisible(&ViewParams) || el->InEdit() || !el->NeedRepaint(ViewParams))
                    continue;
                // Room is added about 5000 pointers at a time; the slack is given back at the end.
                if (out.size() == out.capacity())
                    out.reserve(out.size() + 5000);
                out.push_back(e.get());
            }
        });
        // Joining in band order, after the bands have run, restores the order of the set's
        // entries.
        for (size_t p = 1; p < size_t(parts); ++p)
            Result.insert(Result.end(), shown[p].begin(), shown[p].end());
    }
    Result.shrink_to_fit();
}

// Ids are told apart by element type, so the type has to match too. Sets of other networks and
// switched-off sets are cleaned as well, and a set may lose several entries. HasElem is asked
// before ElemId.
void TCommonLabelsManadger::DeleteElemLabel(int Id, int ObjType)
{
    for (const auto &s : LabelsSets) {
        if (s->ObjType != ObjType)
            continue;
        auto &elems = s->Elems;
        elems.erase(std::remove_if(elems.begin(), elems.end(), [Id](const auto &e) { return e->HasElem() && e->ElemId() == Id; }), elems.end());
    }
}

// Runs the whole placement before returning; OnlyOpers picks which group of captions it works on.
void TCommonLabelsManadger::UpdatePositions(const TSchemViewParams &ViewParams, bool OnlyOpers)
{
    TObjLabelsPlacer placer(ViewParams, OnlyOpers ? ltOperCaptions : ltCaptions, this);
    placer.Process();
}

// Builds the same placer as UpdatePositions but does not run it: the caller drives it with
// ProcessPart. It is given this manager, which has to outlive it.
std::unique_ptr<TLabelsPlacer> TCommonLabelsManadger::StartPlacement(const TSchemViewParams &ViewParams, bool OnlyOpers) const
{
    return std::make_unique<TObjLabelsPlacer>(ViewParams, OnlyOpers ? ltOperCaptions : ltCaptions, this);
}

// --- Main manager ------------------------------------------------------------------------------

std::unique_ptr<TCommonLabelSet> TLabelsManadger::NewLabelSet()
{
    // UpdateElemLabel and UpdateByIstok cast the sets to TLabelSet and count on them being made
    // here.
    return std::make_unique<TLabelSet>(this);
}

// Replaces the list with the server's and returns the quoted captions of sets whose parameters
// could not be parsed. The old list is dropped first, so a failed server call leaves it empty and
// the exception goes to the caller. Extra sees the current row before the parameters are parsed.
// No entries are built here.
QStringList TCommonLabelsManadger::ReadSets(int Mode, const std::function<void(TClientDataSet &, TCommonLabelSet &)> &Extra)
{
    const TWaitScope wait;
    Clear();
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    TCloseOnExit guard{ds};
    int none = 0;
    DM->AppServer(QStringLiteral("Labels"), {VarRef(none), QString(), Mode});
    ds.Open();
    // Fields are looked up once and then follow the current row as the loop moves on.
    TField &id = ds.FieldByName(u"Id"), &cap = ds.FieldByName(u"Caption"), &type = ds.FieldByName(u"ObjType"),
           &user = ds.FieldByName(u"IdUser"), &params = ds.FieldByName(u"Params");
    QStringList unread;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        std::unique_ptr<TCommonLabelSet> s = NewLabelSet();
        s->Id = id.AsInteger();
        s->Caption = cap.AsString();
        s->ObjType = type.AsInteger();
        s->IdUser = user.AsInteger();
        if (Extra)
            Extra(ds, *s);
        s->LabelParams = std::make_unique<TLabelParams>();
        try {
            s->LabelParams->FromJSON(params.AsString());
        } catch (const std::exception &e) {
            qWarning("label set %d: parameters not read: %s", s->Id, e.what());
            // Parsing may have stopped halfway, so the object is replaced by a fresh one. The set
            // stays usable, and the loop goes on with the next row.
            s->LabelParams = std::make_unique<TLabelParams>();
            unread << QStringLiteral("\"%1\"").arg(s->Caption);
        }
        s->LabelParams->MakePreview();
        LabelsSets.push_back(std::move(s));
    }
    return unread;
}

void TLabelsManadger::LoadParams()
{
    // The network columns are read in this callback because the common reader does not set them.
    const QStringList unread = ReadSets(0, [](TClientDataSet &ds, TCommonLabelSet &s) {
        s.IdNetwork = ds.FieldByName(u"IdNetwork").AsInteger();
        s.NetBase = ds.FieldByName(u"BaseNetwork").AsInteger();
    });
    if (!unread.isEmpty())
        AddMessageLine(QStringLiteral("Параметры меток %1 не прочитаны: метки загружены без полей.").arg(unread.join(QStringLiteral(", "))));
    CreateGallery();
}

void TLabelsManadger::AddLabel(int Id)
{
    // The set must be in the list before the gallery is rebuilt from it; the delete and update
    // overrides below keep the same order.
    TCommonLabelsManadger::AddLabel(Id);
    CreateGallery();
}

void TLabelsManadger::DeleteLabel(int Id)
{
    TCommonLabelsManadger::DeleteLabel(Id);
    CreateGallery();
}

void TLabelsManadger::UpdateLabel(int Id, bool IsData)
{
    TCommonLabelsManadger::UpdateLabel(Id, IsData);
    CreateGallery();
}

// Makes the sets of one type and network exclusive. With A on and B off, both of type 3 and
// network 7, choosing B switches B on and A off; sets of other types or networks keep their state.
TCommonLabelSet *TLabelsManadger::ActiveLabel(int Id)
{
    TCommonLabelSet *s = TCommonLabelsManadger::ActiveLabel(Id);
    if (s)
        for (const auto &o : LabelsSets)
            if (o.get() != s && o->ObjType == s->ObjType && o->IdNetwork == s->IdNetwork)
                o->SetIsActive(false);
    return s;
}

// The gallery marks are taken off here, and UpdateElems puts them back for the sets that are on.
void TLabelsManadger::ClearElems()
{
    UncheckGallery();
    TCommonLabelsManadger::ClearElems();
}

void TLabelsManadger::HideAll()
{
    TCommonLabelsManadger::HideAll();
    UncheckGallery();
    RepaintSchemWindows();
}

// A switched-on set without a gallery item, such as one of another network, is passed over when
// the marks are restored.
void TLabelsManadger::UpdateElems()
{
    TCommonLabelsManadger::UpdateElems();
    // The switched-on sets came back with the load: the gallery marks them again.
    if (TRibbonGallery *g = Gallery())
        for (const auto &s : LabelsSets)
            if (QAction *item = s->IsActive() ? g->ItemByTag(s->Id) : nullptr)
                item->setChecked(true);
    RepaintSchemWindows();
}

namespace {

// Greedy steps between two looks at the clock.
constexpr size_t kStepsAPart = 128;

// The placement of a frame rendered on a worker, in parts: while it runs, the picture so far with
// the labels placed so far over it is handed in every TFrameProgress::Interval milliseconds.
void PlaceShowingParts(const TCommonLabelsManadger &Manager, const TSchemViewParams &ViewParams, const TFrameProgress &Progress)
{
    const std::unique_ptr<TLabelsPlacer> placer = Manager.StartPlacement(ViewParams, false);
    QElapsedTimer since;
    since.start();
    QImage part;
    std::vector<std::uint8_t> shown;
    // When the last part is done the loop ends without handing in a picture, because PaintAll then
    // draws the finished labels into the frame itself.
    while (placer->ProcessPart(kStepsAPart)) {
        if (since.elapsed() < TFrameProgress::Interval)
            continue;
        // Labels go onto a copy, so the frame's own picture is left without them. The copy is made
        // at the first hand-in, which spares it for a placement that ends within one interval, and
        // later hand-ins add to it.
        if (part.isNull())
            part = Progress.Picture().copy();
        const auto &points = placer->Points();
        // Flags already set survive the resize; points added since then start as not drawn.
        shown.resize(points.size(), 0);
        {
            // The inner block ends the painter before HandIn passes the image on.
            QPainter p(&part);
            const TRect &c = ViewParams.ClipR;
            p.setClipRect(QRect(c.Left, c.Top, c.Right - c.Left, c.Bottom - c.Top));
            // The parameters are copied so that the canvas can be switched to this painter while
            // the frame's own stay untouched.
            TSchemViewParams vp = ViewParams;
            vp.Cnv = &p;
            for (size_t k = 0; k < points.size(); ++k)
                if (points[k]->isReady && !shown[k]) {
                    // The picture is cumulative, so a label is drawn into it once, in the first
                    // part where it is ready.
                    shown[k] = 1;
                    static_cast<TCommonLabelElemParams *>(points[k]->obj)->Paint(vp);
                }
        }
        Progress.HandIn(part);
        // Counted from after the hand-in, so the time spent painting does not use up the next
        // interval.
        since.restart();
    }
}

} // namespace

// Positions are settled before the first label is painted. With automatic placement off, the
// entries are painted with the positions they already have.
void TLabelsManadger::PaintAll(const TSchemViewParams &ViewParams)
{
    if (ParamSet.AutoLabelsPosition) {
        if (const TFrameProgress *progress = TFrameProgress::Current())
            PlaceShowingParts(*this, ViewParams, *progress);
        else
            UpdatePositions(ViewParams, false);
    }
    const int net = ActiveNetworkId();
    for (const auto &s : LabelsSets)
        if (s->IsActive() && s->IdNetwork == net)
            for (const auto &e : s->Elems) {
                RenderCheckpoint();
                e->Paint(ViewParams);
            }
}

// Unlike PaintAll, this runs no placement and prints with the positions the entries hold at that
// moment.
void TLabelsManadger::PrintAll(const TSchemViewParams &ViewParams)
{
    const int net = ActiveNetworkId();
    for (const auto &s : LabelsSets)
        if (s->IsActive() && s->IdNetwork == net)
            for (const auto &e : s->Elems)
                e->Print(ViewParams);
}

// Sets with no entries are skipped, since LoadElems will build them whole. Where UpdateEntries
// reports success the work is done; otherwise the element may be new to the set, so it is looked
// up among the objects and given an entry if the set's length test lets it in.
void TLabelsManadger::UpdateElemLabel(int Id, int ObjType, bool IsData)
{
    const int net = ActiveNetworkId();
    for (const auto &s : LabelsSets) {
        if (s->ObjType != ObjType || s->IdNetwork != net || s->Elems.empty() || s->UpdateEntries(Id, IsData))
            continue;
        auto *set = static_cast<TLabelSet *>(s.get());
        TSchemObjectsArr *arr = ObjectsManadger ? ObjectsManadger->Objects(GetObjTypeByTypeInd(ObjType)) : nullptr;
        TSchemObject *el = arr ? arr->Find(Id) : nullptr;
        if (el && set->LongEnough(el))
            set->AddElem(el)->Update(true);
    }
}

// Goes by the network passed in, not the active one, and leaves sets without entries alone.
void TLabelsManadger::UpdateByIstok(int IdIstok, int IdNetwork)
{
    const TWaitScope wait;
    for (const auto &s : LabelsSets)
        if (s->IdNetwork == IdNetwork && !s->Elems.empty())
            static_cast<TLabelSet *>(s.get())->UpdateElemsByIstok(IdIstok);
}

// --- Gallery and the remembered sets ----------------------------------------------------------

namespace {

// Saving and loading share this key in the user's parameters; changing it loses the choice
// remembered so far.
const QString kLabelsKey = QStringLiteral("Labels");

} // namespace

// Rebuilds the gallery from the list, and asks for a repaint even when there is no gallery. A
// separator is added whenever the type changes, so types 2, 2, 5 get one before the first set and
// one before the third.
void TLabelsManadger::CreateGallery()
{
    if (TRibbonGallery *g = Gallery()) {
        g->ClearItems();
        const int net = ActiveNetworkId();
        int previous = -1;
        for (const auto &s : LabelsSets) {
            // Sets with network -1 are listed whatever network is active.
            if (s->IdNetwork != -1 && s->IdNetwork != net)
                continue;
            if (s->ObjType != previous) {
                g->AddSeparator(ObjTypes()[GetObjTypeByTypeInd(s->ObjType)].Cap);
                previous = s->ObjType;
            }
            const QIcon image(QPixmap::fromImage(s->LabelParams ? s->LabelParams->preview : QImage()));
            g->AddItem(s->Caption, s->Caption, image, s->Id, s->ObjType, s->IsActive());
        }
        // The callback holds this manager's plain address, so the manager must live as long as the
        // gallery can fire it.
        g->OnExecute = [this](QAction *Item) { GalleryActionExecute(Item); };
    }
    RepaintSchemWindows();
}

void TLabelsManadger::UncheckGallery()
{
    if (TRibbonGallery *g = Gallery())
        g->UncheckAll();
}

// The mark follows the set's state after ActiveLabel, not the action's own. If the id is unknown,
// the toggle made by the click is undone.
void TLabelsManadger::GalleryActionExecute(QAction *Item)
{
    const TCommonLabelSet *s = ActiveLabel(Item->data().toInt());
    if (TRibbonGallery *g = Gallery(); g && s)
        g->SetItemChecked(Item, s->IsActive());
    else if (!s)
        Item->setChecked(!Item->isChecked());
    RepaintSchemWindows();
}

// Gives the ids in list order, such as "12,7", with switched-on sets of other networks included.
QString TLabelsManadger::ActiveLabelsText() const
{
    QStringList ids;
    for (const auto &s : LabelsSets)
        if (s->IsActive())
            ids << QString::number(s->Id);
    return ids.join(u',');
}

void TLabelsManadger::SetActiveLabelsText(const QString &Text)
{
    // Splitting an empty text would give one empty part and a pointless warning, hence the test.
    if (!Text.trimmed().isEmpty())
        for (const QString &part : Text.split(u',')) {
            bool ok = false;
            const int id = part.trimmed().toInt(&ok);
            // A bad part costs just itself: "12,x,7" still switches on 12 and 7. Sets are switched
            // on directly rather than through ActiveLabel, which would toggle them.
            TCommonLabelSet *s = ok ? FindLabel(id) : nullptr;
            if (!s) {
                qWarning("remembered label set \"%s\" skipped", qUtf8Printable(part));
                continue;
            }
            // Caught for each set, so one that cannot be switched on does not hold back the rest.
            try {
                s->SetIsActive(true);
            } catch (const std::exception &e) {
                qWarning("remembered label set %d not switched on: %s", id, e.what());
            }
        }
    CreateGallery();
}

// A missing row, a missing field or a read error leaves the text empty; SetActiveLabelsText then
// switches nothing on but still builds the gallery.
void TLabelsManadger::LoadActiveLabels()
{
    QString text;
    try {
        OpenUserRow();
        TCloseOnExit guard{DM->cdsPotrSystem};
        const TField *f = DM->cdsPotrSystem.IsEmpty() ? nullptr : DM->cdsPotrSystem.FindField(QStringLiteral("Params"));
        if (f)
            text = ParseUserJSON(f->AsString(), QStringLiteral("Params")).value(kLabelsKey).toString();
    } catch (const std::exception &e) {
        qWarning("remembered label sets not read: %s", e.what());
    }
    SetActiveLabelsText(text);
}

void TLabelsManadger::SaveActiveLabels()
{
    const QString text = ActiveLabelsText();
    // The callback sets one key and leaves the other user parameters in the object as they are.
    UpdateUserJSON(QStringLiteral("Params"), [&](QJsonObject &o) { o.insert(kLabelsKey, text); },
                   QStringLiteral("Не удалось сохранить включенные метки."), false);
}

// --- Installation ------------------------------------------------------------------------------

TLabelsManadger *MainLabelsManadger()
{
    if (!ObjectsManadger)
        return nullptr;
    if (!ObjectsManadger->LabelsManadger) {
        // Stored before loading, so a call that comes back here during the load finds this manager
        // and does not make a second one. After a failed load it stays, and later calls do not try
        // again.
        ObjectsManadger->LabelsManadger = MakeOwned(new TLabelsManadger(ObjectsManadger));
        try {
            if (DM)
                ObjectsManadger->LabelsManadger->LoadParams();
        } catch (const std::exception &e) {
            qWarning("label sets not read: %s", e.what());
        }
    }
    return ObjectsManadger->LabelsManadger.get();
}

namespace {

// The manager when it exists; the seams never make one.
TLabelsManadger *Existing()
{
    return ObjectsManadger ? ObjectsManadger->LabelsManadger.get() : nullptr;
}

} // namespace

// Connects the labels to the schematic and the shell, and has to run before those hooks are
// called. Painting, export and model changes do nothing while no manager exists, whereas the
// refresh and hide commands create one. Run it once: RebuildGalleries is appended to, so a second
// run would rebuild the gallery twice.
void InstallLabels()
{
    SchemObjectLinks.PaintLabels = [](const TSchemViewParams &vp) {
        if (TLabelsManadger *m = Existing())
            m->PaintAll(vp);
    };
    SchemObjectLinks.PrintLabels = [](const TSchemViewParams &vp) {
        if (TLabelsManadger *m = Existing())
            m->PrintAll(vp);
    };
    SchemObjectLinks.ClearLabels = [] {
        if (TLabelsManadger *m = Existing())
            m->ClearElems();
    };
    SchemObjectLinks.UpdateLabels = [] {
        if (TLabelsManadger *m = Existing())
            m->UpdateElems();
    };
    SchemObjectLinks.UpdateElemLabel = [](int Id, int TypeInd) {
        if (TLabelsManadger *m = Existing())
            m->UpdateElemLabel(Id, TypeInd, true);
    };
    SchemObjectLinks.DeleteElemLabel = [](int Id, int TypeInd) {
        if (TLabelsManadger *m = Existing())
            m->DeleteElemLabel(Id, TypeInd);
    };
    ExportDXFLinks.LabelsExportDXF = [](TsgDXFExport &DXF, const TDXFExportParams &Params, int Clr, bool isFill) {
        if (TLabelsManadger *m = Existing())
            m->ExportDXF(DXF, Params, Clr, isFill);
    };
    // New coordinates change where entries are drawn but not which ones exist, so the graphics
    // alone are redone.
    SystemCoordServices.ReprojectSteps.Labels = [](const TSystemCoord &, TSystemCoord &) {
        if (TLabelsManadger *m = Existing())
            m->UpdateElemsGraphic();
    };
    // Places the objects' own captions and needs no label manager.
    CaptionsPlacer = [](const TSchemViewParams &vp, bool OnlyOpers) {
        TObjCapsPlacer placer(vp, OnlyOpers ? ltOperCaptions : ltCaptions);
        placer.Process();
    };
    MainHooks.Actions.insert(QStringLiteral("acLabels"), [] { OpenLabelsForm(); });
    MainHooks.Actions.insert(QStringLiteral("acLabelsParams"), [] { OpenLabelsForm(); });
    // The first call creates the manager and reads the sets; later calls just rebuild the gallery
    // from the list in memory.
    MainHooks.LabelsLoadParams = [] {
        if (TLabelsManadger *m = MainLabelsManadger())
            m->CreateGallery();
    };
    MainHooks.LoadActiveLabels = [] {
        if (TLabelsManadger *m = MainLabelsManadger())
            m->LoadActiveLabels();
    };
    // With no manager there is nothing to save, and the choice stored earlier stays as it was.
    MainHooks.SaveActiveLabels = [] {
        if (TLabelsManadger *m = Existing())
            m->SaveActiveLabels();
    };
    MainHooks.RebuildGalleries.push_back([] {
        if (TLabelsManadger *m = Existing())
            m->CreateGallery();
    });
    MainHooks.Actions.insert(QStringLiteral("acRefreshLabels"), [] {
        if (TLabelsManadger *m = MainLabelsManadger())
            m->UpdateElems();
    });
    MainHooks.Actions.insert(QStringLiteral("acHideLabels"), [] {
        if (TLabelsManadger *m = MainLabelsManadger())
            m->HideAll();
    });
}
