#include "layers/VLLayers.h"
#include "platform/core/RenderGate.h"
#include <algorithm>
#include "geo/SystemCoordinates.h"
#include "layers/EditElemsLayer.h"
#include "layers/LayerElems.h"
#include "layers/LayerFromPreset.h"
#include "schemcore/ModelMessages.h"
#include "schemcore/SchemViewParams.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPainter>
#include <QSet>

Q_LOGGING_CATEGORY(lcLayers, "velmor.layers")

TVLLayersManadger *LayersManadger = nullptr;
std::function<void(bool)> UpdateNavigationHook;
TLayerElemsModel *LayerElemsModel = nullptr;
TLayerBackgroundKinds LayerBackgroundKinds;
std::function<void(TLayerBackground *, bool)> SetRastrEditMode;

namespace {

const QString kSaveFailed = QStringLiteral("Проблемы при сохранении!");

QVariant SchemLayers(int A, int B, const QString &Text, int Mode)
{
    return DM->AppServer(QStringLiteral("SchemLayers"), {A, B, Text, Mode});
}

// cdsDop opened on what SchemLayers (A, B, empty text, Mode) positions.
TClientDataSet &OpenDop(int A, int B, int Mode)
{
    TClientDataSet &ds = DM->cdsDop;
    DM->AppServerThenOpen(QStringLiteral("SchemLayers"), {A, B, QString(), Mode}, {&ds});
    return ds;
}

int IntOrZero(TClientDataSet &ds, const QString &name)
{
    TField *f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

// The rows of every level of the tree below the layer RootId, one round trip a depth: the levels
// below all the layers of a depth are asked for at once. A level whose rows cannot be kept, or
// that a failed round trip left unread, is missing (the tree's build asks for it itself).
TLayerLevels ReadLevels(int RootId)
{
    TLayerLevels read;
    QSet<int> asked{RootId};
    std::vector<int> depth{RootId};
    try {
        while (!depth.empty()) {
            QVector<QVector<TServerArg>> calls;
            for (const int id : depth)
                calls.push_back({id, CurrObjectId, QString(), 0});
            std::vector<int> below;
            TClientDataSet &ds = DM->cdsDop;
            DM->AppServerEachThenOpen(QStringLiteral("SchemLayers"), calls, ds, [&](qsizetype i) {
                for (ds.First(); !ds.Eof(); ds.Next()) {
                    const int id = IntOrZero(ds, QStringLiteral("Id"));
                    const int tip = IntOrZero(ds, QStringLiteral("Tip"));
                    if (id > 0 && tip >= 0 && tip < LayerKindsCount && !asked.contains(id)) {
                        asked.insert(id);
                        below.push_back(id);
                    }
                }
                if (ds.RecordsMovable()) {
                    auto kept = std::make_unique<TClientDataSet>();
                    ds.MoveRecordsTo(*kept);
                    read[depth[size_t(i)]] = std::move(kept);
                }
            });
            depth = std::move(below);
        }
    } catch (const std::exception &) {
        // the levels not read are asked for again, where the error shows as it always did
    }
    return read;
}

// 0x00BBGGRR
QColor FromBGR(int c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

const QColor kFocusedColor = FromBGR(15717318);

void CallRastrEditMode(TLayerBackground *Bgnd, bool Active)
{
    if (SetRastrEditMode)
        SetRastrEditMode(Bgnd, Active);
}

// Empties a cache folder and removes it: files and links go (a link is never followed), folders
// whose names hold no "." are emptied the same way; whatever cannot be deleted stays.
void EmptyAndRemove(const QString &Dir)
{
    const QFileInfoList entries =
        QDir(Dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &fi : entries) {
        if (fi.isSymLink() || !fi.isDir())
            QFile::remove(fi.absoluteFilePath());
        else if (!fi.fileName().contains(QLatin1Char('.')))
            EmptyAndRemove(fi.absoluteFilePath());
    }
    QDir().rmdir(Dir);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Backgrounds kept as their settings text.

TLayerBackground::~TLayerBackground() = default;

void TLayerBackground::LoadFromBase(TClientDataSet &DataSet)
{
    TField *f = DataSet.FindField(QStringLiteral("Params"));
    fParams = f ? f->AsString() : QString();
    if (fParams.trimmed().isEmpty())
        return;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(fParams.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcLayers) << "layer" << Id << "settings are not a JSON object:"
                            << (err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("another JSON value"));
        AddMessageLine(QStringLiteral("Настройки слоя (Id %1) не прочитаны: текст не является объектом JSON. "
                                      "Слой сохраняет его без изменений.")
                           .arg(Id));
    }
}

void TLayerBackground::Draw(const TSchemViewParams &, int) {}

QRegion TLayerBackground::OpaqueCover(const TSchemViewParams &, int)
{
    return {};
}

void FillUncovered(QPainter &Painter, const QRect &Clip, const QRegion &Covered, const QColor &Color)
{
    if (Covered.isEmpty()) {
        Painter.fillRect(Clip, Color);
        return;
    }
    for (const QRect &r : QRegion(Clip).subtracted(Covered))
        Painter.fillRect(r, Color);
}

void TLayerBackground::Reproject(const TSystemCoord &, const TSystemCoord &) {}

double TLayerBackground::GetZ(double, double) const
{
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Layers.

TVLLayer::TVLLayer(TVLLayer *_Parent, int _Tip) : fParent(_Parent), fTip(_Tip) {}

TVLLayer::~TVLLayer()
{
    ClearChilds();
}

std::unique_ptr<TVLLayer> TVLLayer::Create(int _Tip, TVLLayer *_Parent)
{
    switch (_Tip) {
    case ltElems: return std::make_unique<TVLElemsLayer>(_Parent);
    case ltVectBgnd: return std::make_unique<TVLVectBgndLayer>(_Parent);
    case ltRastrBgnd: return std::make_unique<TVLRastrBgndLayer>(_Parent);
    case ltTile: return std::make_unique<TVLTileLayer>(_Parent);
    case ltWMS: return std::make_unique<TVLWMSLayer>(_Parent);
    case ltRelief: return std::make_unique<TVLReliefLayer>(_Parent);
    default: return nullptr;
    }
}

bool TVLLayer::isChainVisible() const
{
    for (const TVLLayer *l = this; l; l = l->fParent)
        if (!l->fIsVisible)
            return false;
    return true;
}

bool TVLLayer::isChainLock() const
{
    for (const TVLLayer *l = this; l; l = l->fParent)
        if (l->fIsLock)
            return true;
    return false;
}

TVLLayer *TVLLayer::Root()
{
    TVLLayer *l = this;
    while (l->fParent)
        l = l->fParent;
    return l;
}

bool TVLLayer::SetParentId(int _Id)
{
    return MoveTo(Root()->FindById(_Id));
}

bool TVLLayer::MoveTo(TVLLayer *NewParent)
{
    if (!NewParent || !fParent || Contains(NewParent))
        return false;
    NewParent->AddChild(fParent->TakeChild(this));
    return true;
}

TVLLayer *TVLLayer::Child(int I) const
{
    return I >= 0 && I < ChildsCount() ? childs[size_t(I)].get() : nullptr;
}

int TVLLayer::Index() const
{
    if (!fParent)
        return -1;
    for (int i = 0; i < fParent->ChildsCount(); ++i)
        if (fParent->childs[size_t(i)].get() == this)
            return i;
    return -1;
}

TVLLayer *TVLLayer::AddChild(std::unique_ptr<TVLLayer> Child)
{
    if (!Child)
        return nullptr;
    Child->fParent = this;
    childs.push_back(std::move(Child));
    return childs.back().get();
}

std::unique_ptr<TVLLayer> TVLLayer::TakeChild(TVLLayer *Child)
{
    for (auto it = childs.begin(); it != childs.end(); ++it)
        if (it->get() == Child) {
            std::unique_ptr<TVLLayer> owned = std::move(*it);
            childs.erase(it);
            owned->fParent = nullptr;
            return owned;
        }
    return nullptr;
}

void TVLLayer::SwapChilds(int I, int J)
{
    if (I >= 0 && J >= 0 && I < ChildsCount() && J < ChildsCount())
        std::swap(childs[size_t(I)], childs[size_t(J)]);
}

void TVLLayer::ClearChilds()
{
    // the children's children go first
    while (!childs.empty())
        childs.pop_back();
}

TVLLayer *TVLLayer::FindById(int _Id)
{
    if (fId == _Id)
        return this;
    for (auto &c : childs)
        if (TVLLayer *l = c->FindById(_Id))
            return l;
    return nullptr;
}

bool TVLLayer::Contains(const TVLLayer *L) const
{
    for (; L; L = L->fParent)
        if (L == this)
            return true;
    return false;
}

void TVLLayer::LoadFromBase(TClientDataSet &DataSet)
{
    fId = DataSet.FieldByName(QStringLiteral("Id")).AsInteger();
    fCaption = DataSet.FieldByName(QStringLiteral("Caption")).AsString();
    fIsVisible = DataSet.FieldByName(QStringLiteral("IsVisible")).AsBoolean();
    fIsLock = DataSet.FieldByName(QStringLiteral("IsLocked")).AsBoolean();
}

void TVLLayer::SaveToBase(TClientDataSet &DataSet)
{
    DataSet.FieldByName(QStringLiteral("Vis")).SetAsBoolean(fIsVisible);
    DataSet.FieldByName(QStringLiteral("Lock")).SetAsBoolean(fIsLock);
}

void TVLLayer::Draw(const TSchemViewParams &ViewParams, int GScale)
{
    if (!fIsVisible)
        return;
    for (auto &c : childs) {
        RenderCheckpoint();
        c->Draw(ViewParams, GScale);
    }
}

QRegion TVLLayer::OpaqueCover(const TSchemViewParams &ViewParams, int GScale)
{
    QRegion cover;
    if (!fIsVisible)
        return cover;
    for (auto &c : childs)
        cover += c->OpaqueCover(ViewParams, GScale);
    if (TLayerBackground *b = Background())
        cover += b->OpaqueCover(ViewParams, GScale);
    return cover;
}

bool TVLLayer::FetchesWhileDrawing() const
{
    if (!fIsVisible)
        return false;
    if (fTip == ltTile || fTip == ltWMS)
        return true;
    return std::any_of(childs.begin(), childs.end(), [](const auto &c) { return c->FetchesWhileDrawing(); });
}

void TVLLayer::Reproject(const TSystemCoord &SrcSC, const TSystemCoord &DestSC)
{
    for (auto &c : childs)
        c->Reproject(SrcSC, DestSC);
}

void TVLLayer::Edit(QWidget *) {}

void TVLLayer::LoadChilds(QSet<int> &Seen, TLayerLevels &Read)
{
    ClearChilds();
    std::vector<TVLLayer *> added;
    {
        const auto read = Read.find(fId);
        const std::unique_ptr<TClientDataSet> kept = read != Read.end() ? std::move(read->second) : nullptr;
        TClientDataSet &ds = kept ? *kept : OpenDop(fId, CurrObjectId, 0);
        TCloseOnExit close{ds};
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // a row met before would make the tree endless
            const int id = IntOrZero(ds, QStringLiteral("Id"));
            if (id <= 0 || Seen.contains(id))
                continue;
            if (std::unique_ptr<TVLLayer> l = Create(IntOrZero(ds, QStringLiteral("Tip")), this)) {
                l->LoadFromBase(ds);
                Seen.insert(id);
                added.push_back(AddChild(std::move(l)));
            }
        }
    }
    for (TVLLayer *l : added)
        l->LoadChilds(Seen, Read);
}

void TVLLayer::ToPreset()
{
    if (fTip < ltVectBgnd || fTip > ltRelief)
        return;
    if (!ShowRequest(QStringLiteral("Сохранение шаблона слоя! Продолжить?")))
        return;
    bool ok = true;
    try {
        TWaitScope wait;
        SchemLayers(fId, 0, QString(), 21);
    } catch (const std::exception &e) {
        qCWarning(lcLayers) << "template of layer" << fId << "not stored:" << e.what();
        ok = false;
    }
    ShowMessage(ok ? QStringLiteral("Шаблон успешно создан!") : QStringLiteral("Не создать шаблон!"));
}

void TVLLayer::ClearCash()
{
    if (!ShowRequest(QStringLiteral("Удаление всех кэш файлов выбранного слоя! Продолжить?")))
        return;
    QString root = RastrCashPath;
    while (root.endsWith(QLatin1Char('/')) || root.endsWith(QLatin1Char('\\')))
        root.chop(1);
    // a cache root that is not a full path would make the deletion depend on the working folder
    if (root.isEmpty() || QDir::isRelativePath(root)) {
        ShowMessage(QStringLiteral("Папка для кэш файлов не задана полным путем! Кэш слоя не удален."));
        return;
    }
    TWaitScope wait;
    const QString dir = QDir(root).filePath(QStringLiteral("C_%1").arg(fId));
    const QFileInfo fi(dir);
    if (fi.isSymLink())
        QFile::remove(dir);
    else if (fi.isDir())
        EmptyAndRemove(dir);
}

TVLElemsLayer::TVLElemsLayer(TVLLayer *_Parent) : TVLLayer(_Parent, ltElems)
{
    fIsVisible = true;
}

void TVLElemsLayer::LoadFromBase(TClientDataSet &DataSet)
{
    TVLLayer::LoadFromBase(DataSet);
    MinScale = IntOrZero(DataSet, QStringLiteral("MinScale"));
    MaxScale = IntOrZero(DataSet, QStringLiteral("MaxScale"));
}

void TVLElemsLayer::SaveToBase(TClientDataSet &DataSet)
{
    TVLLayer::SaveToBase(DataSet);
    DataSet.FieldByName(QStringLiteral("MinScale")).SetAsInteger(MinScale);
    DataSet.FieldByName(QStringLiteral("MaxScale")).SetAsInteger(MaxScale);
}

void TVLElemsLayer::Edit(QWidget *Owner)
{
    TEditElemsLayerForm form(Owner);
    form.Layer = this;
    form.exec();
}

TVLBgndLayer::TVLBgndLayer(TVLLayer *_Parent, int _Tip) : TVLLayer(_Parent, _Tip) {}

TVLBgndLayer::~TVLBgndLayer() = default;

std::unique_ptr<TLayerBackground> TVLBgndLayer::NewBackground() const
{
    const auto &make = LayerBackgroundKinds.Make[size_t(fTip)];
    std::unique_ptr<TLayerBackground> b = make ? make() : nullptr;
    return b ? std::move(b) : std::make_unique<TLayerBackground>();
}

void TVLBgndLayer::LoadFromBase(TClientDataSet &DataSet)
{
    TVLLayer::LoadFromBase(DataSet);
    if (!fBackground || !KeepsBackground())
        fBackground = NewBackground();
    fBackground->Id = fId;
    fBackground->LoadFromBase(DataSet);
}

void TVLBgndLayer::Draw(const TSchemViewParams &ViewParams, int GScale)
{
    if (!fIsVisible)
        return;
    TVLLayer::Draw(ViewParams, GScale);
    if (fBackground)
        fBackground->Draw(ViewParams, GScale);
}

void TVLBgndLayer::Reproject(const TSystemCoord &SrcSC, const TSystemCoord &DestSC)
{
    TVLLayer::Reproject(SrcSC, DestSC);
    if (fBackground && ReprojectsBackground())
        fBackground->Reproject(SrcSC, DestSC);
}

void TVLBgndLayer::Edit(QWidget *Owner)
{
    if (const auto &edit = LayerBackgroundKinds.Edit[size_t(fTip)])
        edit(*this, Owner);
}

bool TVLBgndLayer::CanEdit() const
{
    return bool(LayerBackgroundKinds.Edit[size_t(fTip)]);
}

TVLReliefLayer::TVLReliefLayer(TVLLayer *_Parent) : TVLBgndLayer(_Parent, ltRelief)
{
    fBackground = NewBackground();
}

void TVLReliefLayer::LoadFromBase(TClientDataSet &DataSet)
{
    TVLLayer::LoadFromBase(DataSet);
    fBackground->Id = fId;
    fBackground->LoadFromBase(DataSet);
}

// ---------------------------------------------------------------------------------------------
// The manager.

TVLLayersManadger::TVLLayersManadger(TTreeGrid *_Tree, const QVector<QIcon> *_ActImL, const QVector<QIcon> *_DisImL)
    : fRootLayer(std::make_unique<TVLElemsLayer>(nullptr)), tree(_Tree), ActImL(_ActImL), DisImL(_DisImL)
{
    if (!tree)
        return;
    tree->Clear();
    tree->SetColumns({{QStringLiteral("Наименование"), 429, TGridColumnType::Text, Qt::AlignLeft | Qt::AlignVCenter, true},
                      {QStringLiteral("Блок"), 20, TGridColumnType::Text, Qt::AlignCenter, false}});
    tree->HeaderSorting = false;
    // the caption takes the panel's width, the lock mark keeps its narrow column at the right
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    tree->SetSelectionColor(kFocusedColor);
    // Every handler runs as an event of its own: a failure is shown, never thrown into the view.
    tree->OnGetText = [this](TTreeNode *n, int c) { return TreeGetText(n, c); };
    tree->OnGetImage = [this](TTreeNode *n, int c) { return TreeGetImage(n, c); };
    tree->OnGetCellStyle = [this](TTreeNode *n, int c, TTreeCellStyle &s) { TreeGetCellStyle(n, c, s); };
    tree->OnDblClick = [this](const TTreeHitInfo &h) { RunShowingErrors([&] { TreeDblClick(h); }); };
    tree->OnEditing = [this](TTreeNode *n, int c) { return TreeEditing(n, c); };
    tree->OnNewText = [this](TTreeNode *n, int c, const QString &t) { TreeNewText(n, c, t); };
    tree->OnEdited = [this](TTreeNode *n, int c) { RunShowingErrors([&] { TreeEdited(n, c); }); };
    tree->OnDragAllowed = [](TTreeNode *) { return true; };
    tree->OnDragOver = [this](TTreeNode *s, TTreeNode *t) { return TreeDragOver(s, t); };
    tree->OnDragDrop = [this](TTreeNode *s, TTreeNode *t) { RunShowingErrors([&] { TreeDragDrop(s, t); }); };
}

TVLLayersManadger::~TVLLayersManadger()
{
    if (fActive)
        CallRastrEditMode(nullptr, false);
    if (!tree)
        return;
    // the panel may outlive the manager: its nodes point into the tree freed here
    tree->OnGetText = nullptr;
    tree->OnGetImage = nullptr;
    tree->OnGetCellStyle = nullptr;
    tree->OnDblClick = nullptr;
    tree->OnEditing = nullptr;
    tree->OnNewText = nullptr;
    tree->OnEdited = nullptr;
    tree->OnDragAllowed = nullptr;
    tree->OnDragOver = nullptr;
    tree->OnDragDrop = nullptr;
    tree->Clear();
}

TTreeGrid *TVLLayersManadger::Tree() const
{
    return tree;
}

int TVLLayersManadger::LayerPicture(int Tip)
{
    static const int pictures[LayerKindsCount] = {6, 3, 4, 1, 2, 5};
    return Tip >= 0 && Tip < LayerKindsCount ? pictures[Tip] : 6;
}

void TVLLayersManadger::Load()
{
    TWaitScope wait;
    const TVLLayer *focused = FocusedLayer();
    const int focusId = focused ? focused->Id() : -1;
    if (tree)
        tree->Clear();
    if (fActive)
        CallRastrEditMode(nullptr, false);
    fActive = nullptr;
    fReliefLayer = nullptr;
    fActiveElemsLayerId = 0;
    try {
        QSet<int> seen;
        if (CurrObjectId > 0) {
            TLayerLevels read = ReadLevels(fRootLayer->Id());
            fRootLayer->LoadChilds(seen, read);
        } else
            fRootLayer->ClearChilds();
    } catch (...) {
        // what was read stays shown
        RecalcReliefLayer();
        RebuildTree(focusId);
        throw;
    }
    fActive = fRootLayer->Child(0);
    RecalcActiveElemsLayerId();
    RecalcReliefLayer();
    RebuildTree(focusId);
}

TVLLayer *TVLLayersManadger::AppendFromRow(TVLLayer *Parent, TClientDataSet &DataSet)
{
    std::unique_ptr<TVLLayer> l = TVLLayer::Create(IntOrZero(DataSet, QStringLiteral("Tip")), Parent);
    if (!l)
        return nullptr;
    l->LoadFromBase(DataSet);
    return Parent->AddChild(std::move(l));
}

bool TVLLayersManadger::WouldLoop(TVLLayer *Layer, int NewParentId) const
{
    const TVLLayer *p = GetLayerById(NewParentId);
    return p && Layer->Contains(p);
}

void TVLLayersManadger::Synhro()
{
    const int focusId = [this] {
        const TVLLayer *f = FocusedLayer();
        return f ? f->Id() : -1;
    }();
    struct Refill
    {
        TVLLayersManadger &m;
        int focusId;
        ~Refill() { m.RebuildTree(focusId); }
    } refill{*this, focusId};
    if (CurrObjectId <= 0)
        return;
    TClientDataSet &ds = DM->cdsSynhro;
    ds.Close();
    int obj = CurrObjectId;
    DM->AppServer(QStringLiteral("Synhro"), {0, VarRef(obj), 0, 1});
    ds.Open();
    TCloseOnExit close{ds};
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int id = IntOrZero(ds, QStringLiteral("Id"));
        const int idFrom = IntOrZero(ds, QStringLiteral("IdFrom"));
        if (id <= 0)
            continue;
        TVLLayer *l = GetLayerById(id);
        if (!l) {
            // rows whose parent is not (yet) here are skipped
            if (TVLLayer *parent = GetLayerById(idFrom))
                AppendFromRow(parent, ds);
            continue;
        }
        if (l->ParentId() != idFrom) {
            // two users moving layers crosswise must not make a chain that loops
            if (WouldLoop(l, idFrom)) {
                AddMessageLine(QStringLiteral("Синхронизация слоев: слой \"%1\" не перенесен в слой с Id %2 - он оказался бы "
                                              "вложенным сам в себя.")
                                   .arg(l->Caption())
                                   .arg(idFrom));
                continue;
            }
            l->SetParentId(idFrom);
        }
        l->LoadFromBase(ds);
    }
    RecalcActiveElemsLayerId();
}

void TVLLayersManadger::Draw(const TSchemViewParams &_ViewParams, int _GScale)
{
    fRootLayer->Draw(_ViewParams, _GScale);
}

QRegion TVLLayersManadger::OpaqueCover(const TSchemViewParams &_ViewParams, int _GScale)
{
    return fRootLayer ? fRootLayer->OpaqueCover(_ViewParams, _GScale) : QRegion();
}

bool TVLLayersManadger::FetchesWhileDrawing() const
{
    return fRootLayer && fRootLayer->FetchesWhileDrawing();
}

void TVLLayersManadger::Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC)
{
    fRootLayer->Reproject(_SrcSC, _DestSC);
}

TVLLayer *TVLLayersManadger::GetLayerById(int _Id) const
{
    return fRootLayer->FindById(_Id);
}

bool TVLLayersManadger::IsElemLayerVisible(int _Id, const TSchemViewParams *_ViewParams) const
{
    const TVLLayer *l = GetLayerById(_Id);
    if (!l)
        return true;
    const bool v = l->isChainVisible();
    if (!v || !_ViewParams || l->tip() != ltElems)
        return v;
    const auto *e = static_cast<const TVLElemsLayer *>(l);
    const int n = _ViewParams->iScale;
    if (n < e->MinScale)
        return false;
    return e->MaxScale == 0 || e->MaxScale >= n;
}

bool TVLLayersManadger::IsElemLayerNotLock(int _Id) const
{
    const TVLLayer *l = GetLayerById(_Id);
    if (!l || l->tip() != ltElems)
        return true;
    return !l->isChainLock();
}

void TVLLayersManadger::NewLayer(int _IdFrom, int _Tip)
{
    TVLLayer *parent = GetLayerById(_IdFrom);
    if (!parent)
        return;
    TVLLayer *added = nullptr;
    {
        TClientDataSet &ds = OpenDop(parent->Id(), _Tip, 1);
        TCloseOnExit close{ds};
        ds.First();
        if (!ds.IsEmpty())
            added = AppendFromRow(parent, ds);
    }
    RecalcReliefLayer();
    FillTree(added ? added->Id() : -1);
}

void TVLLayersManadger::NewLayerFromPreset(int _IdFrom)
{
    int presetId = 0;
    {
        TLayerFromPresetForm form(tree ? tree->window() : nullptr);
        if (form.exec() != TLayerFromPresetForm::mrOk)
            return;
        presetId = form.Id;
    }
    TVLLayer *parent = GetLayerById(_IdFrom);
    if (presetId <= 0 || !parent)
        return;
    TVLLayer *added = nullptr;
    {
        TClientDataSet &ds = OpenDop(presetId, 0, 22);
        TCloseOnExit close{ds};
        ds.First();
        if (!ds.IsEmpty())
            added = AppendFromRow(parent, ds);
    }
    // the server makes it a top-level layer: under another parent its row is stored again
    if (added && parent != fRootLayer.get())
        StoreParent(added);
    RecalcReliefLayer();
    FillTree(added ? added->Id() : -1);
    Repaint();
}

void TVLLayersManadger::DeleteLayer(TVLLayer *_Layer)
{
    if (!_Layer || _Layer->Id() <= 0)
        return;
    if (!ShowRequest(QStringLiteral("Удаление текущего слоя! Продолжить?")))
        return;
    if (_Layer->ChildsCount() > 0) {
        ShowMessage(QStringLiteral("Невозможно удалить слой, у которого есть вложенность!"));
        return;
    }
    const int code = SchemLayers(_Layer->Id(), _Layer->tip(), QString(), 5).toInt();
    if (code == 2) {
        ShowMessage(QStringLiteral("Невозможно удалить слой, в котором присутствуют элементы!"));
        return;
    }
    if (code == 10) {
        ShowMessage(QStringLiteral("Ошибка выполнения запроса!"));
        return;
    }
    if (code != 0)
        return;
    TVLLayer *parent = _Layer->Parent();
    if (fActive == _Layer) {
        CallRastrEditMode(nullptr, false);
        fActive = parent != fRootLayer.get() ? parent : nullptr;
    }
    std::unique_ptr<TVLLayer> gone = parent->TakeChild(_Layer);
    if (!fActive)
        fActive = fRootLayer->Child(0);
    RecalcActiveElemsLayerId();
    RecalcReliefLayer();
    RebuildTree(-1);
    Repaint();
}

void TVLLayersManadger::UpLayer(TVLLayer *_Layer)
{
    if (!_Layer || !_Layer->Parent() || _Layer->Index() < 1)
        return;
    const int i = _Layer->Index();
    _Layer->Parent()->SwapChilds(i, i - 1);
    RebuildTree(_Layer->Id());
    StoreTree();
    Repaint();
}

void TVLLayersManadger::DownLayer(TVLLayer *_Layer)
{
    if (!_Layer || !_Layer->Parent())
        return;
    const int i = _Layer->Index();
    if (i < 0 || i >= _Layer->Parent()->ChildsCount() - 1)
        return;
    _Layer->Parent()->SwapChilds(i, i + 1);
    RebuildTree(_Layer->Id());
    StoreTree();
    Repaint();
}

void TVLLayersManadger::StoreParent(TVLLayer *_Layer)
{
    TClientDataSet &ds = OpenDop(_Layer->Id(), 0, 3);
    TCloseOnExit close{ds};
    if (ds.IsEmpty())
        throw EDatabaseError(QStringLiteral("Слой \"%1\" не найден на сервере").arg(_Layer->Caption()));
    ds.Edit();
    ds.FieldByName(QStringLiteral("Caption")).SetAsString(_Layer->Caption());
    ds.FieldByName(QStringLiteral("IdFrom")).SetAsInteger(_Layer->ParentId());
    ds.Post();
    ApplyUpdatesOrShow(ds, kSaveFailed);
}

bool TVLLayersManadger::MoveLayer(TVLLayer *_Layer, TVLLayer *_NewParent)
{
    if (!_Layer || !_Layer->MoveTo(_NewParent ? _NewParent : fRootLayer.get()))
        return false;
    StoreParent(_Layer);
    return true;
}

void TVLLayersManadger::SetElemsLayer()
{
    if (fActiveElemsLayerId <= 0)
        return;
    TWaitScope wait;
    if (!LayerElemsModel)
        return;
    auto idList = [](std::initializer_list<TObjType> only, bool exclude) {
        QStringList ids;
        for (int t = 0; t < ObjTypesCount; ++t) {
            const bool listed = std::find(only.begin(), only.end(), TObjType(t)) != only.end();
            if (listed == exclude)
                continue;
            for (int id : LayerElemsModel->SelectedIds(TObjType(t)))
                ids << QString::number(id);
        }
        return ids.isEmpty() ? QString() : QStringLiteral("(%1)").arg(ids.join(QLatin1Char(',')));
    };
    const struct
    {
        QString ids;
        int mode;
    } moves[] = {{idList({obLine, obTxt}, true), 12}, {idList({obLine}, false), 14}, {idList({obTxt}, false), 13}};
    for (const auto &m : moves)
        if (!m.ids.isEmpty())
            SchemLayers(fActiveElemsLayerId, 0, m.ids, m.mode);
    LayerElemsModel->SetLayerForSelected(fActiveElemsLayerId);
}

void TVLLayersManadger::SetActiveLayer(TVLLayer *Value)
{
    if (!Value || Value == fRootLayer.get()) {
        if (fActive)
            CallRastrEditMode(nullptr, false);
        fActive = nullptr;
        fActiveElemsLayerId = 0;
        if (tree)
            tree->InvalidateNode();
        return;
    }
    if (Value == fActive)
        return;
    fActive = Value;
    CallRastrEditMode(nullptr, false);
    if (Value->tip() == ltRastrBgnd)
        CallRastrEditMode(Value->Background(), true);
    RecalcActiveElemsLayerId();
    if (tree)
        tree->InvalidateNode();
    if (Value->tip() == ltElems) {
        if (!ParamSet.ChangeLayer && LayerElemsModel && LayerElemsModel->IsSelObjects()
            && ShowRequest(QStringLiteral("Перенести выделенные элементы в выбранный слой?")))
            SetElemsLayer();
        Repaint();
    }
}

void TVLLayersManadger::SetActiveLayerId(int Value)
{
    TVLLayer *l = Value > 0 ? GetLayerById(Value) : nullptr;
    if (!l)
        return;
    if (tree)
        tree->BeginUpdate();
    fActive = l;
    RecalcActiveElemsLayerId();
    if (tree) {
        tree->InvalidateNode();
        tree->EndUpdate();
    }
}

void TVLLayersManadger::SetActiveElemsLayerId(int Value)
{
    SetActiveLayerId(Value);
}

void TVLLayersManadger::RecalcActiveElemsLayerId()
{
    fActiveElemsLayerId = fActive && fActive->tip() == ltElems ? fActive->Id() : 0;
}

void TVLLayersManadger::RecalcReliefLayer()
{
    std::function<TVLReliefLayer *(TVLLayer *)> first = [&](TVLLayer *l) -> TVLReliefLayer * {
        for (int i = 0; i < l->ChildsCount(); ++i) {
            TVLLayer *c = l->Child(i);
            if (c->tip() == ltRelief)
                return static_cast<TVLReliefLayer *>(c);
            if (TVLReliefLayer *r = first(c))
                return r;
        }
        return nullptr;
    };
    fReliefLayer = first(fRootLayer.get());
}

void TVLLayersManadger::Repaint() const
{
    if (MainServices.UpdateSchemWindows)
        MainServices.UpdateSchemWindows();
}

QString TVLLayersManadger::TreeJSON() const
{
    QJsonArray layers;
    std::function<void(const TVLLayer *)> walk = [&](const TVLLayer *p) {
        for (int i = 0; i < p->ChildsCount(); ++i) {
            const TVLLayer *l = p->Child(i);
            layers.append(QJsonObject{{QStringLiteral("Id"), l->Id()},
                                      {QStringLiteral("Cap"), l->Caption()},
                                      {QStringLiteral("Vis"), l->isVisible()},
                                      {QStringLiteral("Lock"), l->isLock()},
                                      {QStringLiteral("Order"), i}});
            walk(l);
        }
    };
    walk(fRootLayer.get());
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("layers"), layers}}).toJson(QJsonDocument::Compact));
}

void TVLLayersManadger::StoreTree()
{
    SchemLayers(0, 0, TreeJSON(), 4);
}

// ---------------------------------------------------------------------------------------------
// The panel's tree.

TVLLayer *TVLLayersManadger::FocusedLayer() const
{
    TTreeNode *n = tree ? tree->FocusedNode() : nullptr;
    return n ? n->DataAs<TVLLayer>() : nullptr;
}

void TVLLayersManadger::FillTree(int FocusId)
{
    if (FocusId < 1) {
        const TVLLayer *f = FocusedLayer();
        FocusId = f ? f->Id() : -1;
    }
    RebuildTree(FocusId);
}

void TVLLayersManadger::AddNodes(TTreeNode *ParentNode, TVLLayer *Layer)
{
    for (int i = 0; i < Layer->ChildsCount(); ++i) {
        TVLLayer *c = Layer->Child(i);
        AddNodes(tree->AddChild(ParentNode, c->Id(), c), c);
    }
}

void TVLLayersManadger::RebuildTree(int FocusId)
{
    if (!tree)
        return;
    // branches the user folded stay folded; the rest, new ones included, open
    QSet<int> folded;
    for (TTreeNode *n : tree->Nodes())
        if (n->ChildCount() > 0 && !tree->IsExpanded(n))
            folded.insert(n->Id);
    tree->BeginUpdate();
    tree->Clear();
    AddNodes(nullptr, fRootLayer.get());
    for (TTreeNode *n : tree->Nodes())
        if (n->ChildCount() > 0 && !folded.contains(n->Id))
            tree->SetExpanded(n, true);
    tree->SetFocusedNode(FocusId > 0 ? tree->FindById(FocusId) : nullptr);
    tree->EndUpdate();
}

QString TVLLayersManadger::TreeGetText(TTreeNode *Node, int Column) const
{
    return Column == 0 && Node ? Node->DataAs<TVLLayer>()->Caption() : QString();
}

QIcon TVLLayersManadger::TreeGetImage(TTreeNode *Node, int Column) const
{
    if (!Node || !ActImL || !DisImL)
        return {};
    const TVLLayer *l = Node->DataAs<TVLLayer>();
    const QVector<QIcon> *list = nullptr;
    int index = 0;
    if (Column == 0) {
        list = l->isVisible() ? ActImL : DisImL;
        index = LayerPicture(l->tip());
    } else if (Column == 1) {
        list = l->isLock() ? DisImL : ActImL;
    }
    return list && index < list->size() ? list->at(index) : QIcon();
}

void TVLLayersManadger::TreeGetCellStyle(TTreeNode *Node, int Column, TTreeCellStyle &Style) const
{
    const TVLLayer *l = Node->DataAs<TVLLayer>();
    Style.TextColor = l->isVisible() ? QColor(Qt::black) : FromBGR(8421504);
    Style.Bold = l == fActive;
    if (Column == 0)
        Style.Background = tree && Node == tree->FocusedNode() && tree->currentIndex().column() == 0 ? kFocusedColor
                                                                                                    : QColor(Qt::white);
}

void TVLLayersManadger::TreeDblClick(const TTreeHitInfo &Hit)
{
    if (!Hit.Node)
        return;
    TVLLayer *l = Hit.Node->DataAs<TVLLayer>();
    if (Hit.Column == 0 && Hit.OnImage)
        l->SetVisible(!l->isVisible());
    else if (Hit.Column == 0)
        SetActiveLayer(l);
    else if (Hit.Column == 1)
        l->SetLock(!l->isLock());
    else
        return;
    tree->InvalidateNode();
    StoreTree();
    if (UpdateNavigationHook)
        UpdateNavigationHook(true);
    Repaint();
}

bool TVLLayersManadger::TreeEditing(TTreeNode *, int Column) const
{
    return Column == 0;
}

void TVLLayersManadger::TreeNewText(TTreeNode *Node, int Column, const QString &Text)
{
    if (Column == 0)
        Node->DataAs<TVLLayer>()->SetCaption(Text);
}

void TVLLayersManadger::TreeEdited(TTreeNode *, int Column)
{
    if (Column == 0)
        StoreTree();
}

bool TVLLayersManadger::TreeDragOver(TTreeNode *Source, TTreeNode *Target) const
{
    if (!Source)
        return false;
    return !Target || !Source->DataAs<TVLLayer>()->Contains(Target->DataAs<TVLLayer>());
}

void TVLLayersManadger::TreeDragDrop(TTreeNode *Source, TTreeNode *Target)
{
    if (!Source || Source == Target || !TreeDragOver(Source, Target))
        return;
    TVLLayer *l = Source->DataAs<TVLLayer>();
    if (!ShowRequest(QStringLiteral("Перемещение слоя - %1! Продолжить?").arg(l->Caption())))
        return;
    if (!l->MoveTo(Target ? Target->DataAs<TVLLayer>() : fRootLayer.get()))
        return;
    tree->MoveTo(Source, Target);
    try {
        StoreParent(l);
    } catch (const std::exception &e) {
        qCWarning(lcLayers) << "moved layer" << l->Id() << "not stored:" << e.what();
        ShowMessage(QStringLiteral("Ошибка при редактировании дерева слоев!"));
    }
    Repaint();
}
