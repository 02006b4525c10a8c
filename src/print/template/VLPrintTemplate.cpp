#include "print/template/VLPrintTemplate.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplateGroup.h"
#include "print/template/VLPrintTemplateGroupBlock.h"
#include "print/template/VLPrintTemplateGeometryBlock.h"
#include "print/template/VLPrintTemplateLineBlock.h"
#include "print/template/VLPrintTemplatePictureBlock.h"
#include "print/template/VLPrintTemplateSchemBlock.h"
#include "print/template/VLPrintTemplateTextBlock.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "print/PrintJson.h"
#include "print/PrintMessages.h"
#include "print/PrintProperties.h"
#include "schematic/VLBaseSchem.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <algorithm>
#include <cmath>

const std::array<TFormat, 6> &PaperFormats()
{
    static const std::array<TFormat, 6> formats{{{"A1", 594, 841}, {"A2", 420, 594}, {"A3", 297, 420},
                                                 {"A4", 210, 297}, {"A5", 148, 210}, {"A6", 105, 148}}};
    return formats;
}

namespace {

template <class T>
void RegisterKind(TTypeBlock Type)
{
    RegisterPrintBlockKind(Type, [](TPrintShablon *Owner) { return std::make_unique<T>(Owner); });
}

// The kinds drawn on a page besides the schematic and group blocks.
void RegisterDrawnBlockKinds()
{
    static const bool done = [] {
        RegisterKind<TPrintTextBlock>(tpTextBlock);
        RegisterKind<TPrintPictureBlock>(tpPictureBlock);
        RegisterKind<TPrintGeometryBlock>(tpGeometryBlock);
        RegisterKind<TPrintLineBlock>(tpLine);
        return true;
    }();
    (void)done;
}

} // namespace

TPrintShablon::TPrintShablon(TPrintDesigner *_Owner) : owner(_Owner)
{
    RegisterSchemBlockKind();
    RegisterDrawnBlockKinds();
    fCaption = QStringLiteral("Новый лист");
    fFrame.Init();
    fFrame.SetLineType(2);
    fFrame.SetEdges(vlftAll);
    fsizeFieldX = MMToPix(210);
    fsizeFieldY = MMToPix(297);
    fGridStep = MMToPix(5);
    fleftMargin = frightMargin = ftopMargin = fbottomMargin = MMToPix(5);
}

TPrintShablon::~TPrintShablon()
{
    fGroup.reset();
    fActiveBlock = nullptr;
    blocks.clear();
}

void TPrintShablon::Repaint()
{
    if (owner)
        owner->Repaint();
}

TStructElems TPrintShablon::StructureElems() const
{
    TStructElems elems;
    for (const auto &b : blocks) {
        auto e = std::make_unique<TStructElem>();
        e->Init(b->Caption(), TypeToInt(b->typeBlock), b.get());
        elems.push_back(std::move(e));
    }
    return elems;
}

void TPrintShablon::UpdateStruct()
{
    if (owner)
        owner->FillStructFrame(StructureElems());
}

void TPrintShablon::SelectNodeInStructure()
{
    if (owner)
        owner->SelectStructNode(fActiveBlock);
}

void TPrintShablon::SelectNodesInStructure()
{
    if (!owner)
        return;
    TObjectsArr objs;
    if (fGroup)
        for (TPrintBlock *b : fGroup->Blocks())
            objs.push_back(b);
    owner->SelectStructNodes(objs);
}

// --- Page ------------------------------------------------------------------------------------

namespace {

void StoreAndRepaint(TPrintShablon *S, double &Field, double Value)
{
    if (Field == Value)
        return;
    Field = Value;
    S->Repaint();
}

} // namespace

void TPrintShablon::SetLeftMargin(double Value)
{
    StoreAndRepaint(this, fleftMargin, Value);
}

void TPrintShablon::SetTopMargin(double Value)
{
    StoreAndRepaint(this, ftopMargin, Value);
}

void TPrintShablon::SetRightMargin(double Value)
{
    StoreAndRepaint(this, frightMargin, Value);
}

void TPrintShablon::SetBottomMargin(double Value)
{
    StoreAndRepaint(this, fbottomMargin, Value);
}

void TPrintShablon::SetGridStep(double Value)
{
    StoreAndRepaint(this, fGridStep, Value);
}

// --- Blocks ----------------------------------------------------------------------------------

TPrintBlock *TPrintShablon::GetBlock(int Index) const
{
    return Index >= 0 && Index < count() ? blocks[size_t(Index)].get() : nullptr;
}

int TPrintShablon::IndexOf(const TPrintBlock *Block) const
{
    for (int i = 0; i < count(); ++i)
        if (blocks[size_t(i)].get() == Block)
            return i;
    return -1;
}

TPrintArrayBlock TPrintShablon::Blocks() const
{
    TPrintArrayBlock r;
    for (const auto &b : blocks)
        r.push_back(b.get());
    return r;
}

TPrintBlock *TPrintShablon::AddBlock(std::unique_ptr<TPrintBlock> Block)
{
    if (!Block)
        return nullptr;
    Block->owner = this;
    blocks.push_back(std::move(Block));
    return blocks.back().get();
}

TPrintBlock *TPrintShablon::createBlock(TTypeBlock _typeBlock, const TRealPoint &_point1, const TRealPoint &_point2, bool IsLoaded)
{
    // A drawn schematic block starts at the schematic window's view; without one at 0, 0, 1.
    TVLBaseSchemForm *form = owner ? owner->SchemForm() : nullptr;
    std::unique_ptr<TPrintBlock> b = _typeBlock == tpSchemBlock && form
                                         ? std::make_unique<TPrintSchemBlock>(this, form->View())
                                         : NewPrintBlock(_typeBlock, this);
    if (!b)
        return nullptr;
    if (_typeBlock == tpGroupBlock) {
        SendMass(static_cast<TPrintGroupBlock *>(b.get()));
        delBlocks();
    }
    b->point1 = _point1;
    b->point2 = _point2;
    // A drawn picture block asks for its picture before it shows.
    if (!IsLoaded)
        b->AfterNew();
    TPrintBlock *raw = AddBlock(std::move(b));
    UpdateStruct();
    SetactiveBlock(raw);
    return raw;
}

void TPrintShablon::deleteBlock(TPrintBlock *Block)
{
    if (fGroup)
        fGroup->Del(Block);
    if (fActiveBlock == Block)
        SetactiveBlock(nullptr);
    const int i = IndexOf(Block);
    if (i < 0)
        return;
    blocks.erase(blocks.begin() + i);
    UpdateStruct();
}

std::unique_ptr<TPrintBlock> TPrintShablon::deleteElem(TPrintBlock *Block)
{
    const int i = IndexOf(Block);
    if (i < 0)
        return nullptr;
    std::unique_ptr<TPrintBlock> b = std::move(blocks[size_t(i)]);
    blocks.erase(blocks.begin() + i);
    UpdateStruct();
    return b;
}

bool TPrintShablon::delBlocks()
{
    if (!fGroup)
        return false;
    // The blocks were handed over before (to a group block); any still listed stay.
    SetGroup(nullptr);
    Repaint();
    UpdateStruct();
    return true;
}

TPrintBlock *TPrintShablon::getHitObject(int _X, int _Y)
{
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        if ((*it)->HitTest(_X, _Y))
            return it->get();
    if (owner)
        owner->fMode = psmNil;
    return nullptr;
}

void TPrintShablon::LoadMass(TPrintOwnedBlocks mas)
{
    TPrintArrayBlock added;
    for (auto &b : mas)
        added.push_back(AddBlock(std::move(b)));
    auto g = std::make_unique<TPrintGroup>(this);
    g->LoadMass(added);
    SetGroup(std::move(g));
    UpdateStruct();
    SelectNodesInStructure();
}

void TPrintShablon::SendMass(TPrintGroupBlock *block)
{
    if (fGroup)
        fGroup->SendMass(block);
}

void TPrintShablon::PutInGroup()
{
    if (fGroup)
        createBlock(tpGroupBlock, fGroup->TopLeftPoint(), fGroup->BottomRightPoint(), false);
}

void TPrintShablon::ExtractInGroup()
{
    TPrintBlock *gb = fActiveBlock;
    if (!gb || gb->typeBlock != tpGroupBlock)
        return;
    SetactiveBlock(nullptr);
    gb->SendMass();
    deleteElem(gb);
}

// --- Selection -------------------------------------------------------------------------------

void TPrintShablon::SetactiveBlock(TPrintBlock *Value)
{
    if (Value != fActiveBlock) {
        fActiveBlock = Value;
        if (owner)
            owner->FillPropsFrame(Value ? Value->GetProperties() : TElemProperties());
    }
    SelectNodeInStructure();
    if (owner)
        owner->UpdateComponents();
}

void TPrintShablon::SetGroup(std::unique_ptr<TPrintGroup> Value)
{
    if (Value.get() != fGroup.get()) {
        fGroup = std::move(Value);
        if (owner)
            owner->FillPropsFrame(fGroup ? fGroup->GetProperties() : TElemProperties());
    }
    if (owner)
        owner->UpdateComponents();
}

void TPrintShablon::SetActiveBlockInd(void *Value)
{
    for (const auto &b : blocks)
        if (b.get() == Value) {
            SetactiveBlock(b.get());
            SetGroup(nullptr);
            break;
        }
    Repaint();
}

void TPrintShablon::SetGroupFromStructure(const TObjectsArr &Value)
{
    SetactiveBlock(nullptr);
    SetGroup(std::make_unique<TPrintGroup>(this));
    for (void *o : Value)
        for (const auto &b : blocks)
            if (b.get() == o)
                fGroup->Add(b.get());
    Repaint();
}

void TPrintShablon::Clear()
{
    // The inspector and a group let go of the blocks before they are freed.
    SetactiveBlock(nullptr);
    if (fGroup)
        DropGroup();
    blocks.clear();
}

bool TPrintShablon::delBlock()
{
    TPrintBlock *b = fActiveBlock;
    if (!b)
        return false;
    SetactiveBlock(nullptr);
    deleteBlock(b);
    Repaint();
    return true;
}

void TPrintShablon::DropGroup()
{
    if (fGroup)
        fGroup->Clear();
    SetGroup(nullptr);
}

// --- Page properties -------------------------------------------------------------------------

namespace {

int WholeMM(double Units)
{
    return RoundToInt(PixToMM(Units));
}

} // namespace

void TPrintShablon::SetCaption(const QString &Value)
{
    if (Value == fCaption)
        return;
    if (Value.trimmed().isEmpty()) {
        fCaption = QStringLiteral("Новый лист");
        ShowMessage(QStringLiteral("Укажите название шаблона"));
        return;
    }
    fCaption = Value;
}

void TPrintShablon::SetFormat(int Value)
{
    if (Value == fFormat || Value < 0 || Value >= int(PaperFormats().size()))
        return;
    const TFormat &f = PaperFormats()[size_t(Value)];
    fsizeFieldX = MMToPix(f.width);
    fsizeFieldY = MMToPix(f.height);
    fOrientation = 0;
    fFormat = Value;
    Repaint();
    if (owner)
        owner->UpdatePropsFrame();
}

void TPrintShablon::SetOrientation(int Value)
{
    if (Value == fOrientation)
        return;
    std::swap(fsizeFieldX, fsizeFieldY);
    fOrientation = Value;
    Repaint();
    if (owner)
        owner->UpdatePropsFrame();
}

int TPrintShablon::GetWidthMM() const
{
    const TFormat &f = PaperFormats()[size_t(std::clamp(fFormat, 0, 5))];
    return fOrientation == 1 ? f.height : f.width;
}

int TPrintShablon::GetHeightMM() const
{
    const TFormat &f = PaperFormats()[size_t(std::clamp(fFormat, 0, 5))];
    return fOrientation == 1 ? f.width : f.height;
}

int TPrintShablon::SizeFieldXMM() const { return WholeMM(fsizeFieldX); }
int TPrintShablon::SizeFieldYMM() const { return WholeMM(fsizeFieldY); }

void TPrintShablon::SetSizeFieldXMM(int Value)
{
    fsizeFieldX = MMToPix(Value);
    Repaint();
}

void TPrintShablon::SetSizeFieldYMM(int Value) { StoreAndRepaint(this, fsizeFieldY, MMToPix(Value)); }
int TPrintShablon::LeftMarginMM() const { return WholeMM(fleftMargin); }
int TPrintShablon::TopMarginMM() const { return WholeMM(ftopMargin); }
int TPrintShablon::RightMarginMM() const { return WholeMM(frightMargin); }
int TPrintShablon::BottomMarginMM() const { return WholeMM(fbottomMargin); }
void TPrintShablon::SetLeftMarginMM(int Value) { SetLeftMargin(RoundToInt(MMToPix(Value))); }
void TPrintShablon::SetTopMarginMM(int Value) { SetTopMargin(RoundToInt(MMToPix(Value))); }
void TPrintShablon::SetRightMarginMM(int Value) { SetRightMargin(RoundToInt(MMToPix(Value))); }
void TPrintShablon::SetBottomMarginMM(int Value) { SetBottomMargin(RoundToInt(MMToPix(Value))); }
int TPrintShablon::GridStepMM() const { return WholeMM(fGridStep); }

void TPrintShablon::SetGridStepMM(int Value)
{
    if (Value < 1) {
        ShowMessage(QStringLiteral("Шаг сетки должен быть не меньше 1 мм"));
        return;
    }
    SetGridStep(MMToPix(Value));
}

namespace {

template <class T>
void StoreFrame(TPrintShablon *S, T &Field, const T &Value)
{
    if (Field == Value)
        return;
    Field = Value;
    S->Repaint();
}

} // namespace

void TPrintShablon::SetFrameLineType(int Value) { StoreFrame(this, fFrame.LineType, Value); }
void TPrintShablon::SetFrameColor(int Value) { StoreFrame(this, fFrame.Color, Value); }
void TPrintShablon::SetFrameWidth(double Value) { StoreFrame(this, fFrame.Width, Value); }
void TPrintShablon::SetFrameWidthMM(double Value) { SetFrameWidth(MMToPix(printjson::Finite(Value))); }
void TPrintShablon::SetIsFrameLeft(bool Value) { StoreFrame(this, fFrame.Left, Value); }
void TPrintShablon::SetIsFrameRight(bool Value) { StoreFrame(this, fFrame.Right, Value); }
void TPrintShablon::SetIsFrameTop(bool Value) { StoreFrame(this, fFrame.Top, Value); }
void TPrintShablon::SetIsFrameBottom(bool Value) { StoreFrame(this, fFrame.Bottom, Value); }

TElemProperties TPrintShablon::GetProperties()
{
    TElemProperties props;
    AddPropertyEntry<TStringProperty>(props, QStringLiteral("Название"), [this] { return Caption(); },
                                      [this](const QString &v) { SetCaption(v); });
    auto *size = AddPropertyEntry<TArrayProperty>(props, QStringLiteral("Размер"), [this] { return Format(); },
                                                  [this](const int &v) { SetFormat(v); });
    for (const TFormat &f : PaperFormats())
        size->Values << QString::fromLatin1(f.name);
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Ширина, мм"), [this] { return SizeFieldXMM(); },
                                       [this](const int &v) { SetSizeFieldXMM(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Высота, мм"), [this] { return SizeFieldYMM(); },
                                       [this](const int &v) { SetSizeFieldYMM(v); });
    auto *orient = AddPropertyEntry<TArrayProperty>(props, QStringLiteral("Ориентация"), [this] { return Orientation(); },
                                                    [this](const int &v) { SetOrientation(v); });
    orient->Values = QStringList{QStringLiteral("книжная"), QStringLiteral("альбомная")};
    AddFrameGroupEntry(props, this);
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Отступ сверху, мм"), [this] { return TopMarginMM(); },
                                       [this](const int &v) { SetTopMarginMM(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Отступ снизу, мм"), [this] { return BottomMarginMM(); },
                                       [this](const int &v) { SetBottomMarginMM(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Отступ слева, мм"), [this] { return LeftMarginMM(); },
                                       [this](const int &v) { SetLeftMarginMM(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Отступ справа, мм"), [this] { return RightMarginMM(); },
                                       [this](const int &v) { SetRightMarginMM(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Шаг сетки, мм"), [this] { return GridStepMM(); },
                                       [this](const int &v) { SetGridStepMM(v); });
    return props;
}

// --- Drawing ---------------------------------------------------------------------------------

namespace {

QPen CanvasPen(int Color, Qt::PenStyle Style, int Width)
{
    QPen pen(QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF), Width, Style);
    pen.setCosmetic(true);
    return pen;
}

QColor WinColor(int Color)
{
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

// The printable area on the view.
TRect AreaOnView(const TPrintShablon &S, const TSchemViewParams &V)
{
    const double z = V.dScale;
    return {RoundToInt(S.LeftMargin() * z - V.DeltaX), RoundToInt(S.TopMargin() * z - V.DeltaY),
            RoundToInt((S.SizeFieldX() - S.RightMargin()) * z - V.DeltaX),
            RoundToInt((S.SizeFieldY() - S.BottomMargin()) * z - V.DeltaY)};
}

} // namespace

void TPrintShablon::draw(const TSchemViewParams &_ViewParams, bool NoGrid)
{
    if (!_ViewParams.Cnv)
        return;
    drawFrame(_ViewParams);
    drawWorkspace(_ViewParams, NoGrid);
    if (!NoGrid && Grid)
        drawGrid(_ViewParams);
    for (TPrintBlock *b : Blocks())
        b->AngleDraw(_ViewParams);
    if (fGroup)
        fGroup->Draw(_ViewParams);
}

void TPrintShablon::drawFrame(const TSchemViewParams &_ViewParams)
{
    QPainter *cnv = _ViewParams.Cnv;
    const double z = _ViewParams.dScale;
    cnv->setPen(Qt::NoPen);
    cnv->setBrush(WinColor(0xC0C0C0));
    if (_ViewParams.Parent)
        cnv->drawRect(QRect(0, 0, _ViewParams.Parent->width(), _ViewParams.Parent->height()));
    cnv->setPen(CanvasPen(0, Qt::SolidLine, 2));
    cnv->setBrush(Qt::white);
    const QPoint p1(RoundToInt(-_ViewParams.DeltaX), RoundToInt(-_ViewParams.DeltaY));
    const QPoint p2(RoundToInt(fsizeFieldX * z - _ViewParams.DeltaX), RoundToInt(fsizeFieldY * z - _ViewParams.DeltaY));
    cnv->drawRect(QRect(p1, p2));
}

void TPrintShablon::drawWorkspace(const TSchemViewParams &_ViewParams, bool NoWorkspace)
{
    QPainter *cnv = _ViewParams.Cnv;
    const TRect a = AreaOnView(*this, _ViewParams);
    const QRect r(QPoint(a.Left, a.Top), QPoint(a.Right, a.Bottom));
    cnv->setPen(CanvasPen(color, Qt::SolidLine, 1));
    cnv->setBrush(WinColor(color));
    cnv->drawRect(r);
    if (!NoWorkspace && !fFrame.HasEdges()) {
        cnv->setPen(CanvasPen(0x808080, Qt::DotLine, 1));
        cnv->setBrush(Qt::NoBrush);
        cnv->drawRect(r);
    }
    fFrame.Draw(_ViewParams, {a.Left, a.Top}, {a.Right, a.Bottom});
}

void TPrintShablon::drawGrid(const TSchemViewParams &_ViewParams)
{
    const double s = fGridStep * _ViewParams.dScale;
    // A step that is no step draws no grid.
    if (!(s > 0) || !std::isfinite(s))
        return;
    QPainter *cnv = _ViewParams.Cnv;
    const TRect a = AreaOnView(*this, _ViewParams);
    cnv->setPen(CanvasPen(0xC0C0C0, Qt::SolidLine, 1));
    for (int i = 1;; ++i) {
        const int x = RoundToInt(a.Left + i * s);
        if (x >= a.Right)
            break;
        cnv->drawLine(x, a.Top, x, a.Bottom);
    }
    for (int i = 1;; ++i) {
        const int y = RoundToInt(a.Top + i * s);
        if (y >= a.Bottom)
            break;
        cnv->drawLine(a.Left, y, a.Right, y);
    }
    fFrame.Draw(_ViewParams, {a.Left, a.Top}, {a.Right, a.Bottom});
}

// --- Input -----------------------------------------------------------------------------------

void TPrintShablon::EventsHandler(TMessage &_Message)
{
    if (!owner)
        return;
    const TSchemViewParams &v = owner->ViewParams();
    const TPoint p = v.ScreenToLocal(double(_Message.X()), double(_Message.Y())).AsPoint();
    const auto toSelection = [&] {
        if (fGroup)
            fGroup->EventsHandler(_Message);
        else if (fActiveBlock)
            fActiveBlock->EventsHandler(_Message);
    };
    switch (_Message.Msg) {
    case WM_MOUSEMOVE:
        if (owner->fMode == psmSelect) {
            SelectRect.Right = p.X;
            SelectRect.Bottom = p.Y;
            owner->BandDraw(_Message.X(), _Message.Y());
        }
        toSelection();
        break;
    case WM_LBUTTONDOWN:
        OnLeftDown(_Message, p);
        break;
    case WM_LBUTTONUP:
        if (owner->fMode == psmSelect) {
            owner->BandEnd(_Message.X(), _Message.Y());
            Content();
        }
        if (fGroup) {
            fGroup->EventsHandler(_Message);
            if (fGroup->Blocks().empty())
                SetGroup(nullptr);
            else if (fGroup->Blocks().size() == 1) {
                TPrintBlock *only = fGroup->Blocks().front();
                DropGroup();
                SetactiveBlock(only);
            }
        }
        if (owner->fMode == psmEditBlock || owner->fMode == psmMoveBlock || owner->fMode == psmScaleGroup
            || owner->fMode == psmRotate || owner->fMode == psmSelect)
            owner->fMode = psmNil;
        Repaint();
        break;
    case WM_LBUTTONDBLCLK:
        if (fActiveBlock && fActiveBlock->typeBlock == tpPictureBlock)
            fActiveBlock->EventsHandler(_Message);
        break;
    case WM_RBUTTONDOWN:
        OnContextMenu(p);
        break;
    case WM_MOUSEWHEEL:
        if (fActiveBlock && fActiveBlock->typeBlock == tpSchemBlock)
            fActiveBlock->EventsHandler(_Message);
        break;
    case CN_KEYDOWN: {
        const unsigned key = _Message.WParam;
        if (!(key >= VK_LEFT && key <= VK_DOWN) && key != 'C' && key != 'V')
            break;
        if (KeyShift(_Message) == MK_CONTROL) {
            if (key == 'C')
                InClipBoard();
            else if (key == 'V')
                FromClipBoard();
        }
        toSelection();
        break;
    }
    case WM_KEYUP:
        if (_Message.WParam == VK_DELETE)
            OnDeleteKey();
        break;
    default:
        break;
    }
}

void TPrintShablon::OnLeftDown(TMessage &_Message, const TPoint &P)
{
    TPrintBlock *b = getHitObject(P.X, P.Y);
    if (MouseKeys(_Message) == (MK_LBUTTON | MK_SHIFT)) {
        if (fGroup && b && std::find(fGroup->Blocks().begin(), fGroup->Blocks().end(), b) != fGroup->Blocks().end()) {
            fGroup->Del(b);
            SetactiveBlock(nullptr);
            if (fGroup->Blocks().size() < 2)
                DropGroup();
        } else if (b && b != fActiveBlock) {
            if (fGroup)
                fGroup->Add(b);
            else if (fActiveBlock) {
                TPrintBlock *former = fActiveBlock;
                SetactiveBlock(nullptr);
                SetGroup(std::make_unique<TPrintGroup>(this));
                fGroup->Add(former);
                fGroup->Add(b);
            }
        }
        Repaint();
        return;
    }
    if (owner->fMode == psmNil && fActiveBlock) {
        const TVertex grip = fActiveBlock->GetClickRect(P.X, P.Y);
        if (grip == pRotate) {
            owner->fMode = psmRotate;
            fActiveBlock->EventsHandler(_Message);
        } else if (grip != pNone) {
            owner->fMode = psmEditBlock;
            fActiveBlock->EventsHandler(_Message);
            if (fActiveBlock->typeBlock == tpGroupBlock)
                owner->fMode = psmScaleGroup;
        } else if (b != fActiveBlock && !fGroup)
            SetactiveBlock(b);
    }
    if (owner->fMode == psmNil && !fActiveBlock) {
        if (!fGroup)
            SetactiveBlock(b);
        if (!fGroup && !b) {
            owner->fMode = psmSelect;
            SelectRect = {P.X, P.Y, P.X, P.Y};
            owner->BandBegin(_Message.X(), _Message.Y());
            SetactiveBlock(nullptr);
        }
    }
    if (fGroup && !fGroup->Blocks().empty()) {
        if (fGroup->GetClickRect(P.X, P.Y) != pNone)
            owner->fMode = psmScaleGroup;
        const TRealPoint tl = fGroup->TopLeftPoint();
        const TRealPoint br = fGroup->BottomRightPoint();
        const bool outside = P.X < tl.X || P.X > br.X || P.Y < tl.Y || P.Y > br.Y;
        if (outside && owner->fMode != psmScaleGroup)
            DropGroup();
        else {
            if (owner->fMode != psmScaleGroup)
                owner->fMode = psmMoveBlock;
            fGroup->EventsHandler(_Message);
        }
    }
    if (owner->fMode == psmNil && fActiveBlock && !fGroup && fActiveBlock->HitTest(P.X, P.Y)) {
        owner->fMode = psmMoveBlock;
        fActiveBlock->EventsHandler(_Message);
    }
    Repaint();
}

void TPrintShablon::OnDeleteKey()
{
    if (fGroup) {
        if (!ShowRequest(QStringLiteral("Удаление текущих блоков. Продолжить?")))
            return;
        const TPrintArrayBlock members = fGroup->Blocks();
        fGroup->Clear();
        SetGroup(nullptr);
        for (TPrintBlock *b : members)
            deleteBlock(b);
    } else if (fActiveBlock) {
        if (fActiveBlock->typeBlock == tpGroupBlock && !ShowRequest(QStringLiteral("Удаление текущего блока. Продолжить?")))
            return;
        delBlock();
    }
    Repaint();
}

void TPrintShablon::OnContextMenu(const TPoint &P)
{
    TBlockMenuState m;
    auto &it = m.Items;
    const int paste = fHasClipBoard ? 1 : 0;
    using M = TBlockMenuState;
    if (fGroup) {
        if (fGroup->HitTest(P.X, P.Y)) {
            it = {0, 1, paste, 1, 0, 0, 0};
        } else {
            it[M::miCopy] = 0;
            it[M::miGroup] = 0;
            it[M::miLoad] = 1;
        }
    } else if (fActiveBlock && fActiveBlock->HitTest(P.X, P.Y)) {
        it = {1, 1, paste, 0, fActiveBlock->typeBlock == tpGroupBlock ? 1 : 0, 1, 0};
    } else {
        it = {0, 0, paste, 0, 0, 0, 1};
    }
    owner->PopupBlockMenu(m);
}

void TPrintShablon::Content()
{
    const TRect &r = SelectRect;
    const auto inside = [&r](double x, double y) { return r.Left <= x && x <= r.Right && r.Top <= y && y <= r.Bottom; };
    for (TPrintBlock *b : Blocks()) {
        bool taken;
        if (b->Angle() == 0)
            taken = inside(b->point1.X, b->point1.Y) && inside(b->point2.X, b->point2.Y);
        else {
            taken = true;
            for (const TPoint &c : b->TurnedCorners(b->Angle()))
                taken = taken && inside(c.X, c.Y);
        }
        if (!taken)
            continue;
        if (!fGroup)
            SetGroup(std::make_unique<TPrintGroup>(this));
        fGroup->Add(b);
    }
}

// --- Clipboard -------------------------------------------------------------------------------

void TPrintShablon::InClipBoard()
{
    if (fActiveBlock) {
        ClipBoard = fActiveBlock->AsJSON();
        ClipBoard.insert(QLatin1String("Obj"), QStringLiteral("Блок"));
        fHasClipBoard = true;
    }
    if (fGroup) {
        ClipBoard = fGroup->AsJSON();
        ClipBoard.insert(QLatin1String("Obj"), QStringLiteral("Группа"));
        fHasClipBoard = true;
    }
}

void TPrintShablon::FromClipBoard()
{
    const QString obj = printjson::Text(ClipBoard, QLatin1String("Obj"));
    if (obj == QStringLiteral("Блок")) {
        int skipped = 0;
        TPrintOwnedBlocks made = ReadBlockRecords(QJsonArray{ClipBoard}, this, &skipped);
        if (made.empty())
            return;
        TPrintBlock *b = AddBlock(std::move(made.front()));
        b->Zero();
        UpdateStruct();
        SetactiveBlock(b);
    } else if (obj == QStringLiteral("Группа")) {
        SetactiveBlock(nullptr);
        SetGroup(std::make_unique<TPrintGroup>(this));
        TPrintOwnedBlocks made = fGroup->FromJSON(ClipBoard);
        for (auto &b : made)
            AddBlock(std::move(b));
        fGroup->Zero();
        UpdateStruct();
    } else
        return;
    Repaint();
}

// --- Order -----------------------------------------------------------------------------------

bool TPrintShablon::MoveActiveTo(int To)
{
    const int from = IndexOf(fActiveBlock);
    if (from < 0 || To < 0 || To >= count() || To == from)
        return false;
    std::unique_ptr<TPrintBlock> b = std::move(blocks[size_t(from)]);
    blocks.erase(blocks.begin() + from);
    blocks.insert(blocks.begin() + To, std::move(b));
    Repaint();
    return true;
}

bool TPrintShablon::UpBlock() { return MoveActiveTo(IndexOf(fActiveBlock) + 1); }
bool TPrintShablon::DownBlock() { return IndexOf(fActiveBlock) > 0 && MoveActiveTo(IndexOf(fActiveBlock) - 1); }
bool TPrintShablon::FirstBlock() { return MoveActiveTo(0); }
bool TPrintShablon::LastBlock() { return MoveActiveTo(count() - 1); }

namespace {

void AfterMenuMove(TPrintShablon *S, bool Moved)
{
    if (!Moved)
        return;
    S->UpdateStruct();
    S->SelectNodeInStructure();
}

} // namespace

void TPrintShablon::Up() { AfterMenuMove(this, UpBlock()); }
void TPrintShablon::Down() { AfterMenuMove(this, DownBlock()); }
void TPrintShablon::First() { AfterMenuMove(this, FirstBlock()); }
void TPrintShablon::Last() { AfterMenuMove(this, LastBlock()); }

// --- Alignment and formatting ----------------------------------------------------------------

void TPrintShablon::AlignBlock(TVLAlignPosition Pos)
{
    if (fGroup)
        fGroup->Align(Pos);
    else if (fActiveBlock)
        fActiveBlock->Align(Pos);
}

void TPrintShablon::AlignBlocksInGroup(TVLGroupAlign Pos)
{
    if (fGroup)
        fGroup->AlignBlocks(Pos);
}

namespace {

// Applies to the active block, else to each block of the group; false with neither.
bool ForSelection(TPrintBlock *Active, TPrintGroup *Group, const std::function<void(TPrintBlock *)> &Work)
{
    if (Active) {
        Work(Active);
        return true;
    }
    if (!Group)
        return false;
    for (TPrintBlock *b : Group->Blocks())
        Work(b);
    return true;
}

} // namespace

void TPrintShablon::UpdateTextBlocks(const std::function<void(TPrintTextBlock *)> &Work)
{
    if (fActiveBlock) {
        if (auto *t = dynamic_cast<TPrintTextBlock *>(fActiveBlock))
            Work(t);
        return;
    }
    if (fGroup)
        for (TPrintBlock *b : fGroup->Blocks())
            if (auto *t = dynamic_cast<TPrintTextBlock *>(b))
                Work(t);
}

void TPrintShablon::UpdateFontName(const QString &_Name)
{
    UpdateTextBlocks([&](TPrintTextBlock *t) { t->SetFontName(_Name); });
}

void TPrintShablon::UpdateFontHeight(int _V)
{
    UpdateTextBlocks([&](TPrintTextBlock *t) { t->SetFontHeight(_V); });
}

void TPrintShablon::UpdateFontColor(int _C)
{
    UpdateTextBlocks([&](TPrintTextBlock *t) { t->SettxtColor(_C); });
}

void TPrintShablon::UpdateFontBold(bool _V)
{
    UpdateTextBlocks([&](TPrintTextBlock *t) { t->SetBold(_V); });
}

void TPrintShablon::UpdateFontItalic(bool _V)
{
    UpdateTextBlocks([&](TPrintTextBlock *t) { t->SetItalic(_V); });
}

void TPrintShablon::UpdateFontUnderline(bool _V)
{
    UpdateTextBlocks([&](TPrintTextBlock *t) { t->SetUnderline(_V); });
}

void TPrintShablon::UpdateFontHAlign(int _V)
{
    UpdateTextBlocks([&](TPrintTextBlock *t) { t->SetHorizontally(_V); });
}

void TPrintShablon::UpdateFontVAlign(int _V)
{
    UpdateTextBlocks([&](TPrintTextBlock *t) { t->SetVertically(_V); });
}

void TPrintShablon::UpdateFrame(TVLFrameType _Frame)
{
    if (!ForSelection(fActiveBlock, fGroup.get(), [&](TPrintBlock *b) {
            TBlockFrame f = b->Frame();
            f.SetEdges(_Frame);
            b->SetFrame(f);
        }))
        fFrame.SetEdges(_Frame);
    Repaint();
}

void TPrintShablon::UpdateFrameColor(int _C)
{
    if (!ForSelection(fActiveBlock, fGroup.get(), [&](TPrintBlock *b) { b->SetFrameColor(_C); }))
        fFrame.SetColor(_C);
    Repaint();
}

void TPrintShablon::UpdateFrameWidth(double _W)
{
    if (!ForSelection(fActiveBlock, fGroup.get(), [&](TPrintBlock *b) { b->SetFrameWidth(_W); }))
        fFrame.SetWidth(_W);
    Repaint();
}

void TPrintShablon::UpdateLineType(int _LT)
{
    if (!ForSelection(fActiveBlock, fGroup.get(), [&](TPrintBlock *b) { b->SetFrameLineType(_LT); }))
        fFrame.SetLineType(_LT);
    Repaint();
}

void TPrintShablon::UpdateFillColor(int _C)
{
    if (!ForSelection(fActiveBlock, fGroup.get(), [&](TPrintBlock *b) {
            b->SetFillColor(_C);
            b->SetIsFill(true);
        }))
        color = _C;
    Repaint();
}

// --- Storage ---------------------------------------------------------------------------------

QString TPrintShablon::AsJSON() const
{
    using printjson::Finite;
    QJsonObject o;
    o.insert(QLatin1String("width"), Finite(PixToMM(fsizeFieldX)));
    o.insert(QLatin1String("height"), Finite(PixToMM(fsizeFieldY)));
    o.insert(QLatin1String("leftIndentMargin"), Finite(PixToMM(fleftMargin)));
    o.insert(QLatin1String("topIndentMargin"), Finite(PixToMM(ftopMargin)));
    o.insert(QLatin1String("rightIndentMargin"), Finite(PixToMM(frightMargin)));
    o.insert(QLatin1String("bottomIndentMargin"), Finite(PixToMM(fbottomMargin)));
    o.insert(QLatin1String("orientation"), fOrientation);
    o.insert(QLatin1String("color"), color);
    o.insert(QLatin1String("Frame"), fFrame.AsJSON());
    if (!blocks.empty()) {
        QJsonArray arr;
        for (const auto &b : blocks)
            arr.append(b->AsJSON());
        o.insert(QLatin1String("blocks"), arr);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void TPrintShablon::FromJSON(const QString &JSONstr)
{
    using namespace printjson;
    TWaitScope wait;
    struct TRefill
    {
        TPrintShablon *S;
        ~TRefill() { S->UpdateStruct(); }
    } refill{this};
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(JSONstr.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw ETextError(QStringLiteral("Повреждён текст шаблона: %1").arg(err.errorString()));
    const QJsonObject o = doc.object();
    fsizeFieldX = MMToPix(Real(o, QLatin1String("width")));
    fsizeFieldY = MMToPix(Real(o, QLatin1String("height")));
    fleftMargin = MMToPix(Real(o, QLatin1String("leftIndentMargin")));
    ftopMargin = MMToPix(Real(o, QLatin1String("topIndentMargin")));
    frightMargin = MMToPix(Real(o, QLatin1String("rightIndentMargin")));
    fbottomMargin = MMToPix(Real(o, QLatin1String("bottomIndentMargin")));
    fOrientation = Int(o, QLatin1String("orientation"));
    color = Int(o, QLatin1String("color"));
    fFrame.FromJSON(o.value(QLatin1String("Frame")));
    if (o.contains(QLatin1String("blocks"))) {
        int skipped = 0;
        TPrintOwnedBlocks made = ReadBlockRecords(Array(o, QLatin1String("blocks")), this, &skipped);
        for (auto &b : made)
            AddBlock(std::move(b));
        if (skipped > 0)
            ShowMessage(QStringLiteral("Пропущено блоков неизвестного вида: %1").arg(skipped));
    }
}

namespace {

const QString kMethod = QStringLiteral("PrintShablons");

// Opens cdsDop on the record the method positioned; a missing record raises.
TClientDataSet &OpenRecord(int Id, int Mode)
{
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(kMethod, {Id, Mode});
    ds.Open();
    if (ds.Eof())
        throw ETextError(QStringLiteral("Запись не найдена"));
    return ds;
}

// Posts the edited row and applies it; a refused row shows "Ошибка сохранения".
void ApplyRecord(TClientDataSet &ds)
{
    ds.Post();
    ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка сохранения"));
    ds.Close();
}

void LoadFailed(const std::exception &e)
{
    DM->cdsDop.Close();
    qWarning("print template: %s", e.what());
    ShowMessage(QStringLiteral("Ошибка загрузки!"));
}

} // namespace

void TPrintShablon::Load(int _Id)
{
    Clear();
    SetGroup(nullptr);
    try {
        TClientDataSet &ds = OpenRecord(_Id, 3);
        ID = ds.FieldByName(u"Id").AsInteger();
        SetCaption(ds.FieldByName(u"Caption").AsString());
        const QString params = ds.FieldByName(u"Params").AsString();
        ds.Close();
        FromJSON(params);
        Repaint();
    } catch (const std::exception &e) {
        LoadFailed(e);
    }
}

bool TPrintShablon::Save()
{
    struct TRefillProps
    {
        TPrintShablon *S;
        ~TRefillProps()
        {
            if (S->owner)
                S->owner->FillPropsFrame(S->GetProperties());
        }
    } refill{this};
    try {
        DM->cdsDop.Close();
        const bool isNew = ID == 0;
        if (isNew && owner)
            owner->tbParamsClick();
        TClientDataSet &ds = OpenRecord(isNew ? 0 : ID, isNew ? 2 : 3);
        ds.Edit();
        ID = ds.FieldByName(u"Id").AsInteger();
        ds.FieldByName(u"Caption").SetAsString(fCaption);
        ds.FieldByName(u"Params").SetAsString(AsJSON());
        ApplyRecord(ds);
        return true;
    } catch (const std::exception &e) {
        DM->cdsDop.Close();
        qWarning("print template: %s", e.what());
        ShowMessage(QStringLiteral("Ошибка сохранения"));
    }
    return false;
}

void TPrintShablon::SaveBlock(const QString &Cap)
{
    TPrintBlock *b = fActiveBlock;
    if (!b)
        return;
    try {
        DM->cdsDop.Close();
        const bool isNew = b->ID == 0;
        if (isNew)
            b->SetCaption(Cap);
        TClientDataSet &ds = OpenRecord(isNew ? 10 : b->ID, isNew ? 12 : 13);
        ds.Edit();
        b->ID = ds.FieldByName(u"Id").AsInteger();
        ds.FieldByName(u"Caption").SetAsString(b->Caption());
        ds.FieldByName(u"Tip").SetAsInteger(TypeToInt(b->typeBlock));
        ds.FieldByName(u"Params").SetAsString(QString::fromUtf8(QJsonDocument(b->AsJSON()).toJson(QJsonDocument::Compact)));
        ApplyRecord(ds);
    } catch (const std::exception &e) {
        DM->cdsDop.Close();
        qWarning("print block: %s", e.what());
        ShowMessage(QStringLiteral("Ошибка сохранения"));
    }
    if (owner)
        owner->FillPropsFrame(b->GetProperties());
    UpdateStruct();
}

void TPrintShablon::LoadBlock(int _Id)
{
    TPrintBlock *b = fActiveBlock;
    if (!b)
        return;
    try {
        TClientDataSet &ds = OpenRecord(_Id, 13);
        b->ID = ds.FieldByName(u"Id").AsInteger();
        const QString caption = ds.FieldByName(u"Caption").AsString();
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(ds.FieldByName(u"Params").AsString().toUtf8(), &err);
        ds.Close();
        if (!doc.isObject())
            throw ETextError(QStringLiteral("Повреждён текст блока: %1").arg(err.errorString()));
        b->FromJSON(doc.object());
        b->SetCaption(caption);
        b->Zero();
        Repaint();
        UpdateStruct();
        if (owner)
            owner->FillPropsFrame(b->GetProperties());
    } catch (const std::exception &e) {
        LoadFailed(e);
    }
}
