/*
 * Holds a report template: its page, bands, data sources and current selection, with the editing,
 * drawing and storage around them. Mouse and key messages enter through EventsHandler, which
 * passes them to a running object creator, the group, the edit frame or the active object; changes
 * then come back to the owner as repaints and refreshed panels. The selection is either one active
 * object or a group, held as plain pointers into the bands, so it must be dropped before what it
 * points to is freed. Lengths are kept in design pixels and stored in millimetres. After a change
 * to the bands or the page, UpdateBandsPositions has to run before the next drawing.
 */
#include "print/report/VLReportShablon.h"
#include "platform/ColorPick.h"
#include "print/PrintMessages.h"
#include "print/PrintJson.h"
#include "print/report/VLReportBandObject.h"
#include "print/report/VLReportObjectCreator.h"
#include "print/report/VLReportPage.h"
#include "print/report/VLReportTextObject.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "schemcore/EditFrame.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// Design pixels left free above each band and after it; UpdateBandsPositions adds both to the
// running height.
constexpr double cShablonHeaderStrip = 20;
constexpr double cBandGap = 10;
} // namespace

// A new template is an A4 portrait page, 210 by 297 mm, with 10 mm margins and a 10 mm grid, all
// converted to design pixels at once.
TReportShablon::TReportShablon(TReportShablonOwner *_Owner)
    : owner(_Owner), GridStep(MMToPix(10)), LeftMargin(MMToPix(10)), TopMargin(MMToPix(10)), RightMargin(MMToPix(10)),
      BottomMargin(MMToPix(10)), PageWidth(MMToPix(210)), PageHeight(MMToPix(297))
{
    Frame.Init();
}

TReportShablon::~TReportShablon()
{
    // The bands are members and go after this body, so the edit frame, which the active object
    // made, is released while that object still exists.
    pages.clear();
    EditFrame.reset();
    fObjCreator.reset();
}

const TSchemViewParams &TReportShablon::ViewParams() const
{
    // A template without an owner still needs a view for its coordinate conversions; all such
    // templates share this one at scale 100.
    static const TSchemViewParams natural = [] {
        TSchemViewParams v;
        v.iScale = 100;
        return v;
    }();
    return owner ? owner->ViewParams() : natural;
}

void TReportShablon::Repaint()
{
    // Painting is held back while fCanPaint is false, so a change to many objects ends in one
    // repaint. Without an owner there is nothing to repaint.
    if (fCanPaint && owner)
        owner->RepaintView();
}

void TReportShablon::EndUpdate()
{
    // This is a flag and not a counter: the first EndUpdate lets painting resume, even inside an
    // outer update.
    fCanPaint = true;
    Repaint();
}

// The one order of bands from top to bottom, used for layout, drawing, hit tests, the structure
// tree and FindObject. Child bands are not in it; a caller that needs them walks Child() from each
// detail band.
std::vector<TReportBand *> TReportShablon::BandsInOrder() const
{
    std::vector<TReportBand *> r;
    if (reportTitleBand)
        r.push_back(reportTitleBand.get());
    if (pageTitleBand)
        r.push_back(pageTitleBand.get());
    for (const auto &b : bands)
        r.push_back(b.get());
    if (pageFooterBand)
        r.push_back(pageFooterBand.get());
    if (reportFooterBand)
        r.push_back(reportFooterBand.get());
    return r;
}

TReportBand *TReportShablon::GetBand(int Index) const
{
    return Index >= 0 && Index < bandsCount() ? bands[Index].get() : nullptr;
}

// Returns null when nothing was made: a title or footer that already exists, or a child asked for
// while the active object is not a detail band or already has a child. Detail bands can be added
// without limit.
TReportBand *TReportShablon::CreateBand(TReportBandType _Type)
{
    TReportBand *made = nullptr;
    auto single = [&](std::unique_ptr<TReportBand> &slot) {
        if (!slot) {
            slot = TReportBand::Make(this, _Type);
            made = slot.get();
        }
    };
    switch (_Type) {
    case rbtReportTitle: single(reportTitleBand); break;
    case rbtReportFooter: single(reportFooterBand); break;
    case rbtPageTitle: single(pageTitleBand); break;
    case rbtPageFooter: single(pageFooterBand); break;
    case rbtDetail:
        bands.push_back(TReportBand::Make(this, rbtDetail));
        made = bands.back().get();
        break;
    case rbtChild:
        if (auto *detail = dynamic_cast<TReportDetailBand *>(fActiveObject))
            if (!detail->Child())
                made = detail->CreateChild();
        break;
    }
    if (!made)
        return nullptr;
    // The band gets its place before it becomes active, since SetActiveObject builds the edit
    // frame for it.
    UpdateBandsPositions();
    FillStructure();
    SetActiveObject(made);
    return made;
}

// Stacks the bands down the page, each detail band followed by its chain of children. With a top
// margin of 40 and heights 100 and 50, the first band takes 60 to 160, y moves on to 40 + 100 + 10
// + 20 = 170, and the second takes 190 to 240.
void TReportShablon::UpdateBandsPositions()
{
    double y = TopMargin;
    auto place = [&](TReportBand *b) {
        b->Rect.Left = LeftMargin;
        b->Rect.Right = PageWidth - RightMargin;
        b->SetWidth(PageClientWidth());
        b->Rect.Top = y + cShablonHeaderStrip;
        b->Rect.Bottom = b->Rect.Top + b->GetHeight();
        y += b->GetHeight() + cBandGap + cShablonHeaderStrip;
    };
    for (TReportBand *b : BandsInOrder()) {
        place(b);
        for (auto *d = dynamic_cast<TReportDetailBand *>(b); d && d->Child(); d = d->Child())
            place(d->Child());
    }
}

// The nodes carry plain pointers to the bands, and these come back through DoActiveObject and
// SetGroupFromStructure. The tree therefore has to be refilled once a band or an object is
// deleted.
TStructElems TReportShablon::StructureElems()
{
    TStructElems elems;
    for (TReportBand *b : BandsInOrder()) {
        auto e = std::make_unique<TStructElem>();
        e->Init(b->GetCaption(), int(b->bandType()), b, b->GetStructureElems());
        elems.push_back(std::move(e));
    }
    return elems;
}

void TReportShablon::FillStructure()
{
    if (!owner)
        return;
    owner->FillStructFrame(StructureElems());
    // The nodes are new after the refill, so the active object's node is selected again.
    if (fActiveObject)
        owner->SelectStructNode(fActiveObject);
}

// Passing null clears the selection. The old edit frame is dropped before the pointer changes,
// because the old object made it. The group is not touched here: callers clear it, or fill it
// after this call, to keep the two kinds of selection apart.
void TReportShablon::SetActiveObject(TReportObject *Obj)
{
    if (Obj == fActiveObject)
        return;
    EditFrame.reset();
    fActiveObject = Obj;
    if (fActiveObject)
        EditFrame = fActiveObject->SetInEdit();
    if (owner) {
        owner->FillPropsFrame();
        owner->UpdateComponents();
        if (fActiveObject)
            owner->SelectStructNode(fActiveObject);
    }
    Repaint();
}

void TReportShablon::ActivateObjects(const std::vector<TReportObject *> &Objs)
{
    // One object becomes the active one and not a group of one. An empty list goes the other way
    // and leaves neither an active object nor group members.
    if (Objs.size() == 1) {
        Group.Clear();
        SetActiveObject(Objs.front());
        return;
    }
    SetActiveObject(nullptr);
    Group.Objects = Objs;
    if (owner) {
        TObjectsArr arr(Objs.begin(), Objs.end());
        owner->SelectStructNodes(arr);
    }
    Repaint();
}

TReportObject *TReportShablon::GetHitObject(const TRealPoint &_P, bool _OnlyBands)
{
    const std::vector<TReportBand *> order = BandsInOrder();
    // Searched from the last band to the first, the reverse of drawing, so where bands overlap the
    // one painted on top is hit.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (TReportObject *hit = (*it)->GetHitObject(_P, _OnlyBands))
            return hit;
    return nullptr;
}

void TReportShablon::StartCreateObject(TReportBandObjectType _Type)
{
    // The selection goes first because from here on EventsHandler gives every message to the
    // creator, until CancelCreateObject removes it. A creator already running is replaced.
    SetActiveObject(nullptr);
    fObjCreator = std::make_unique<TReportObjectCreator>(this, _Type);
    if (owner)
        owner->UpdateComponents();
    Repaint();
}

void TReportShablon::CancelCreateObject()
{
    if (!fObjCreator)
        return;
    // The creator may be the caller: its handler touches nothing after asking for this.
    fObjCreator.reset();
    if (owner)
        owner->UpdateComponents();
    Repaint();
}

// Moves a screen point to the nearest grid node, counted from the margins and not from the page
// edge. On false, X and Y are left as they were and the caller goes on with the free position.
bool TReportShablon::AlignToGrid(int &X, int &Y) const
{
    // Written as !(GridStep > 0) so that a NaN step is refused as well as zero and negative ones.
    if (!isAlignGrid || !(GridStep > 0) || !std::isfinite(GridStep))
        return false;
    const TSchemViewParams &v = ViewParams();
    if (!(v.dScale > 0))
        return false;
    auto snap = [&](int p, int delta, double margin) {
        // With dScale 2, no scroll, margin 10 and step 20, screen 75 is (37.5 - 10) / 20 = 1.375
        // steps, which rounds to 1 and gives (20 + 10) * 2 = 60. A point exactly halfway goes to
        // the even node.
        const double g = RoundHalfEven(((delta + p) / v.dScale - margin) / GridStep);
        return RoundToInt((g * GridStep + margin) * v.dScale - delta);
    };
    X = snap(X, v.DeltaX, LeftMargin);
    Y = snap(Y, v.DeltaY, TopMargin);
    return true;
}

void TReportShablon::GroupChanged()
{
    if (owner) {
        TObjectsArr arr(Group.Objects.begin(), Group.Objects.end());
        owner->SelectStructNodes(arr);
        owner->UpdateComponents();
    }
}

// Drags the group, or passes keys to its members. The group must not be empty, since the grid
// branch reads its first object; EventsHandler checks this before each call.
void TReportShablon::GroupEvents(TMessage &_Message)
{
    const TRealPoint p = ViewParams().ScreenToLocal(double(_Message.X()), double(_Message.Y()));
    switch (_Message.Msg) {
    case WM_LBUTTONDOWN:
        fGroupLast = p;
        break;
    case WM_MOUSEMOVE: {
        // Only a plain left drag moves the group; any other button or a held Shift or Ctrl stops
        // it.
        if ((MouseKeys(_Message) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL)) != MK_LBUTTON)
            break;
        TRealPoint at = p;
        int x = _Message.X(), y = _Message.Y();
        if (AlignToGrid(x, y)) {
            // The group's top-left corner jumps onto the grid node under the pointer.
            at = ViewParams().ScreenToLocal(double(x), double(y));
            TRealRect r = Group.Objects.front()->GetRect();
            for (TReportObject *o : Group.Objects) {
                const TRealRect g = o->GetRect();
                r.Left = std::min(r.Left, g.Left);
                r.Top = std::min(r.Top, g.Top);
            }
            // With the grid on, the move is measured from the group's corner and not from the last
            // pointer position: a corner at (33, 47) and a node at (40, 60) shift every member by
            // (7, 13). The members keep their distances to each other.
            fGroupLast = {r.Left, r.Top};
        }
        const double dx = at.X - fGroupLast.X, dy = at.Y - fGroupLast.Y;
        if (dx == 0 && dy == 0)
            break;
        for (TReportObject *o : Group.Objects)
            o->Offset(dx, dy);
        fGroupLast = at;
        Repaint();
        break;
    }
    case WM_KEYUP:
        if (_Message.WParam == VK_DELETE) {
            // DeleteObject empties the group, so the loop over its members below must not run
            // after it.
            DeleteObject();
            return;
        }
        BeginUpdate();
        for (TReportObject *o : Group.Objects)
            o->EventsHandler(_Message);
        EndUpdate();
        break;
    default:
        break;
    }
}

// Decides who gets a message: a running creator takes everything, then a group comes before the
// edit frame, and the frame before the active object itself.
void TReportShablon::EventsHandler(TMessage &_Message)
{
    if (fObjCreator) {
        fObjCreator->EventsHandler(_Message);
        return;
    }
    // On a key message WParam holds the key code, so reading it as mouse flags would give false
    // buttons.
    const unsigned keys = _Message.Msg != WM_KEYUP ? MouseKeys(_Message) : 0;
    constexpr unsigned all = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL;
    // Ctrl with the left button goes past the edit frame to the object's own handler, which lets
    // an object such as the schematic pan its content.
    const bool ctrl = (keys & all) == (MK_LBUTTON | MK_CONTROL);
    const auto inGroup = [this](TReportObject *o) {
        return o && std::find(Group.Objects.begin(), Group.Objects.end(), o) != Group.Objects.end();
    };
    switch (_Message.Msg) {
    case WM_LBUTTONDOWN: {
        const TRealPoint p = ViewParams().ScreenToLocal(double(_Message.X()), double(_Message.Y()));
        TReportObject *hit = GetHitObject(p, false);
        const bool shiftClick = (keys & all) == (MK_LBUTTON | MK_SHIFT);
        // A click on empty space drops the group, but a Shift+click that misses keeps it, so a
        // slip does not lose the selection.
        if (!hit && !shiftClick)
            Group.Clear();
        if (shiftClick && dynamic_cast<TReportBandObject *>(hit)) {
            if (Group.Count() == 0) {
                if (fActiveObject != hit && dynamic_cast<TReportBandObject *>(fActiveObject)) {
                    // The object that was active goes in first, and AlignGroup takes the first
                    // member as its reference. The active object is then cleared, as its place is
                    // now in the group.
                    Group.Objects = {fActiveObject, hit};
                    SetActiveObject(nullptr);
                }
            } else if (inGroup(hit))
                Group.Objects.erase(std::find(Group.Objects.begin(), Group.Objects.end(), hit));
            else
                Group.Objects.push_back(hit);
            // Shift+click on B in the group {A, B} leaves only A. hit then becomes A, the group is
            // cleared, and the code below makes A the active object.
            if (Group.Count() == 1) {
                // A group of one is the active object again.
                hit = Group.Objects.front();
                Group.Clear();
            }
            GroupChanged();
            Repaint();
        }
        // A press on a member keeps the group and starts its drag; GroupEvents notes the starting
        // point.
        if (inGroup(hit)) {
            GroupEvents(_Message);
            return;
        }
        if (hit != fActiveObject) {
            Group.Clear();
            SetActiveObject(hit);
            if (!hit && owner)
                owner->UpdateComponents();
        }
        // EditFrame may have just been made by SetActiveObject above, so one press both selects an
        // object and starts dragging it.
        if (EditFrame && !ctrl)
            EditFrame->DoLButtonDown(_Message);
        else if (fActiveObject)
            fActiveObject->EventsHandler(_Message);
        return;
    }
    case WM_MOUSEMOVE:
        if (Group.Count() > 0)
            GroupEvents(_Message);
        else if (EditFrame && !ctrl)
            EditFrame->DoMouseMove(nullptr, _Message);
        else if (fActiveObject)
            fActiveObject->EventsHandler(_Message);
        return;
    case WM_LBUTTONUP:
        if (Group.Count() > 0)
            GroupEvents(_Message);
        else if (EditFrame && !ctrl)
            EditFrame->DoLButtonUp(_Message);
        else if (fActiveObject)
            fActiveObject->EventsHandler(_Message);
        return;
    case WM_LBUTTONDBLCLK:
        if (fActiveObject)
            fActiveObject->DoDblClick();
        return;
    case WM_RBUTTONDOWN:
        // No hit test here: the menu is for the current selection, wherever the pointer is. For a
        // group the object passed is null.
        if (owner && (fActiveObject || Group.Count() > 0))
            owner->ShowPopupMenu(fActiveObject, QPoint(_Message.X(), _Message.Y()));
        return;
    case WM_KEYUP:
        if (Group.Count() > 0) {
            GroupEvents(_Message);
            return;
        }
        if (_Message.WParam == VK_DELETE) {
            // The active object may be gone after this, so the key is not passed on to it.
            DeleteObject();
            return;
        }
        break;
    case WM_MOUSEWHEEL:
        break;
    default:
        return;
    }
    // Only the wheel and keys other than Delete get here, and only a single active object receives
    // them.
    if (fActiveObject)
        fActiveObject->EventsHandler(_Message);
}

// Paints from back to front: page, margin area with grid and frame, bands, then the edit frame,
// the group outlines and the object being created, so the editing marks stay visible over the
// content.
void TReportShablon::Draw(const TSchemViewParams &_ViewParams)
{
    QPainter *cnv = _ViewParams.Cnv;
    if (!cnv)
        return;
    auto screen = [&](double x, double y) { return _ViewParams.LocalToScreen(x, y).AsPoint(); };
    const TPoint page1 = screen(0, 0), page2 = screen(PageWidth, PageHeight);
    cnv->save();
    cnv->setPen(QPen(Qt::black, 2));
    cnv->setBrush(Qt::white);
    cnv->drawRect(QRect(QPoint(page1.X, page1.Y), QPoint(page2.X, page2.Y)));
    const TPoint c1 = screen(LeftMargin, TopMargin), c2 = screen(PageWidth - RightMargin, PageHeight - BottomMargin);
    const QRect client(QPoint(c1.X, c1.Y), QPoint(c2.X, c2.Y));
    cnv->fillRect(client, ColorToQColor(Color));
    if (IsGrid && GridStep > 0) {
        const double step = GridStep * _ViewParams.dScale;
        // Below two screen pixels the lines would merge into a solid fill; a step of 40 at dScale
        // 0.04 is 1.6, so no grid is drawn. The limit also keeps the loops finite, as a step of 0
        // would never reach the far edge.
        if (step >= 2) {
            cnv->setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
            // Lines are counted from the margin corner, the same origin as in AlignToGrid, so what
            // is drawn matches where objects snap.
            for (double x = c1.X + step; x < c2.X; x += step)
                cnv->drawLine(QPointF(x, c1.Y), QPointF(x, c2.Y));
            for (double y = c1.Y + step; y < c2.Y; y += step)
                cnv->drawLine(QPointF(c1.X, y), QPointF(c2.X, y));
        }
    }
    Frame.Draw(_ViewParams, c1, c2);
    cnv->setPen(QPen(Qt::black, 1, Qt::DotLine));
    cnv->setBrush(Qt::NoBrush);
    cnv->drawRect(client);
    cnv->restore();
    for (TReportBand *b : BandsInOrder())
        if (b->Rect.Top < PageClientHeight())
            b->Draw(_ViewParams, false);
    if (EditFrame)
        EditFrame->Draw(_ViewParams);
    if (!Group.Objects.empty()) {
        // The group's members outlined.
        cnv->save();
        cnv->setPen(QPen(QColor(0, 0, 255), 1, Qt::DashLine));
        cnv->setBrush(Qt::NoBrush);
        for (TReportObject *o : Group.Objects) {
            const TRect r = o->ScreenRect(_ViewParams);
            cnv->drawRect(QRect(QPoint(r.Left - 2, r.Top - 2), QPoint(r.Right + 2, r.Bottom + 2)));
        }
        cnv->restore();
    }
    if (fObjCreator)
        fObjCreator->Draw(_ViewParams);
}

// ---------------------------------------------------------------------------------------------
// Page settings

// The longest page side or margin kept: the band and object rectangles built from it stay whole
// numbers of pixels at any print resolution.
constexpr double kMaxPageMM = 10000;

// Returns an empty string when the margins fit, including when they fill the page exactly. The six
// values must share one unit. The texts speak of millimetres, so only FromJSON, which passes
// millimetres, shows them; SetPageValue passes pixels and looks only at whether the result is
// empty.
QString TReportShablon::PageRefusal(double Width, double Height, double Left, double Right, double Top, double Bottom)
{
    if (Left + Right > Width)
        return QStringLiteral("поля слева (%1 мм) и справа (%2 мм) шире страницы (%3 мм)").arg(Left).arg(Right).arg(Width);
    if (Top + Bottom > Height)
        return QStringLiteral("поля сверху (%1 мм) и снизу (%2 мм) выше страницы (%3 мм)").arg(Top).arg(Bottom).arg(Height);
    return {};
}

// Field must be one of this template's own page members, because PageRefusal reads those members
// after the new value is in place. On a 210 mm page with a left margin of 10, a right margin of
// 205 adds up to 215, so the old value is put back and the result is false. NaN fails the range
// test too.
bool TReportShablon::SetPageValue(double &Field, double Value)
{
    if (Field == Value || !(Value >= 0 && Value <= MMToPix(kMaxPageMM)))
        return false;
    // The margins stay inside the page.
    const double old = Field;
    Field = Value;
    if (!PageRefusal(PageWidth, PageHeight, LeftMargin, RightMargin, TopMargin, BottomMargin).isEmpty()) {
        Field = old;
        return false;
    }
    UpdateBandsPositions();
    Repaint();
    return true;
}

void TReportShablon::SetCaption(const QString &Value)
{
    if (Value == fCaption)
        return;
    fCaption = Value;
    Repaint();
}

// Takes 0 or 1 and ignores other values. Turning the page swaps its sides, while the margins stay
// at their own edges. The property panel is refreshed because the width and height it shows have
// changed along with the orientation.
void TReportShablon::SetOrientation(int Value)
{
    if (Value == fOrientation || (Value != 0 && Value != 1))
        return;
    fOrientation = Value;
    std::swap(PageWidth, PageHeight);
    UpdateBandsPositions();
    Repaint();
    if (owner)
        owner->UpdatePropsFrame();
}

void TReportShablon::SetPageWidth(double Value) { SetPageValue(PageWidth, Value); }
void TReportShablon::SetPageHeight(double Value) { SetPageValue(PageHeight, Value); }
void TReportShablon::SetLeftMargin(double Value) { SetPageValue(LeftMargin, Value); }
void TReportShablon::SetRightMargin(double Value) { SetPageValue(RightMargin, Value); }
void TReportShablon::SetTopMargin(double Value) { SetPageValue(TopMargin, Value); }
void TReportShablon::SetBottomMargin(double Value) { SetPageValue(BottomMargin, Value); }

void TReportShablon::SetColor(int Value)
{
    if (Value == Color)
        return;
    Color = Value;
    Repaint();
}

void TReportShablon::SetGridStepMM(double Value)
{
    // The negated test also stops NaN. The limit is in millimetres; the step itself is kept in
    // pixels.
    if (!(Value >= 1)) {
        ShowMessage(QStringLiteral("Шаг сетки должен быть не меньше 1 мм"));
        return;
    }
    const double px = MMToPix(Value);
    if (px == GridStep)
        return;
    GridStep = px;
    Repaint();
}

// Each entry reads and writes through lambdas that hold this, so the list must not be used after
// the template is gone. Edits go through the setters, which may refuse a value; the getter then
// still returns the old one.
TElemProperties TReportShablon::GetProperties()
{
    TElemProperties props;
    AddPropertyEntry<TStringProperty>(props, QStringLiteral("Наименование"), [this] { return fCaption; },
                                      [this](const QString &v) { SetCaption(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Глобальная"), [this] { return IsGlobal; },
                                       [this](const bool &v) { IsGlobal = v; });
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Высота, мм"), [this] { return PageHeightMM(); },
                                     [this](const double &v) { SetPageHeightMM(v); });
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Ширина, мм"), [this] { return PageWidthMM(); },
                                     [this](const double &v) { SetPageWidthMM(v); });
    auto *orient = AddPropertyEntry<TArrayProperty>(props, QStringLiteral("Ориентация"), [this] { return fOrientation; },
                                                    [this](const int &v) { SetOrientation(v); });
    // The position in this list is the value of fOrientation, so the order has to stay as it is.
    orient->Values = QStringList{QStringLiteral("портретная"), QStringLiteral("альбомная")};
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Отступ слева, мм"), [this] { return LeftMarginMM(); },
                                     [this](const double &v) { SetLeftMarginMM(v); });
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Отступ справа, мм"), [this] { return RightMarginMM(); },
                                     [this](const double &v) { SetRightMarginMM(v); });
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Отступ сверху, мм"), [this] { return TopMarginMM(); },
                                     [this](const double &v) { SetTopMarginMM(v); });
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Отступ снизу, мм"), [this] { return BottomMarginMM(); },
                                     [this](const double &v) { SetBottomMarginMM(v); });
    AddPropertyEntry<TColorProperty>(props, QStringLiteral("Цвет заливки"), [this] { return Color; },
                                     [this](const int &v) { SetColor(v); });
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Шаг сетки, мм"), [this] { return GridStepMM(); },
                                     [this](const double &v) { SetGridStepMM(v); });
    return props;
}

// ---------------------------------------------------------------------------------------------
// Bands

void TReportShablon::DeleteBand(TReportBand *Band)
{
    if (!Band)
        return;
    // Runs before the band is freed, because the edit frame belongs to the active object. An
    // active object inside a band is dropped whichever band it is in, without checking that it is
    // in this one.
    if (fActiveObject && (fActiveObject == Band || (fActiveObject != Band && dynamic_cast<TReportBandObject *>(fActiveObject))))
        SetActiveObject(nullptr);
    // Group members may lie in the band being deleted, and their pointers would outlive them.
    Group.Clear();
    bool done = false;
    // The band is looked for in the four single slots, then in the detail list, then down each
    // chain of children. done ends the search at the first match, and after an erase it also keeps
    // the loop from using the shifted index.
    for (auto *slot : {&reportTitleBand, &reportFooterBand, &pageTitleBand, &pageFooterBand})
        if (slot->get() == Band) {
            slot->reset();
            done = true;
        }
    for (size_t i = 0; !done && i < bands.size(); ++i)
        if (bands[i].get() == Band) {
            bands.erase(bands.begin() + i);
            done = true;
        }
    for (size_t i = 0; !done && i < bands.size(); ++i)
        for (auto *d = dynamic_cast<TReportDetailBand *>(bands[i].get()); d && d->Child(); d = d->Child())
            if (d->Child() == Band) {
                d->DeleteChild();
                done = true;
                break;
            }
    SetActiveObject(nullptr);
    FillStructure();
    UpdateBandsPositions();
    Repaint();
}

// Only bands in the detail list move; titles, footers and child bands give false. To is the final
// index, since the band is taken out before it is put back: moving index 0 of A, B, C, D to 2
// leaves B, C, D and then gives B, C, A, D.
bool TReportShablon::MoveActiveBand(int To)
{
    int from = -1;
    for (int i = 0; i < bandsCount(); ++i)
        if (bands[i].get() == fActiveObject)
            from = i;
    if (from < 0 || To < 0 || To >= bandsCount() || To == from)
        return false;
    auto b = std::move(bands[from]);
    bands.erase(bands.begin() + from);
    bands.insert(bands.begin() + To, std::move(b));
    UpdateBandsPositions();
    // The band's rectangle has just moved, and the frame has to follow it.
    if (EditFrame)
        EditFrame->Adjust();
    Repaint();
    return true;
}

namespace {
int IndexOfBand(const std::vector<std::unique_ptr<TReportBand>> &Bands, const TReportObject *Obj)
{
    for (size_t i = 0; i < Bands.size(); ++i)
        if (Bands[i].get() == Obj)
            return int(i);
    return -1;
}
} // namespace

// Up raises the index, which places the band one step lower on the page. For the last band the
// target equals bandsCount(), and MoveActiveBand refuses it.
bool TReportShablon::UpBand()
{
    const int i = IndexOfBand(bands, fActiveObject);
    return i >= 0 && MoveActiveBand(i + 1);
}

bool TReportShablon::DownBand()
{
    const int i = IndexOfBand(bands, fActiveObject);
    return i >= 0 && MoveActiveBand(i - 1);
}

bool TReportShablon::DoFirstBand()
{
    return IndexOfBand(bands, fActiveObject) >= 0 && MoveActiveBand(0);
}

bool TReportShablon::DoLastBand()
{
    return IndexOfBand(bands, fActiveObject) >= 0 && MoveActiveBand(bandsCount() - 1);
}

// Empties the content but keeps the page settings, caption and id. The group and the active object
// go first because they point into the bands, and dsValues goes before dataSources because its row
// lists were built on those sources.
void TReportShablon::ClearShablon()
{
    Group.Clear();
    SetActiveObject(nullptr);
    CancelCreateObject();
    pages.clear();
    dsValues.Clear();
    reportTitleBand.reset();
    reportFooterBand.reset();
    pageTitleBand.reset();
    pageFooterBand.reset();
    bands.clear();
    dataSources.clear();
}

// ---------------------------------------------------------------------------------------------
// Data sources

TReportDataSource *TReportShablon::GetDataSource(int Index) const
{
    return Index >= 0 && Index < dsCount() ? dataSources[Index].get() : nullptr;
}

TReportDataSource *TReportShablon::CreateDataSource()
{
    auto ds = std::make_unique<TReportDataSource>(this, nullptr);
    // The source is added only if its dialog is accepted; otherwise it is freed here and the
    // template does not change. AddDataSource is the way in without a dialog, used when reading a
    // stored template.
    if (!ds->Edit())
        return nullptr;
    dataSources.push_back(std::move(ds));
    return dataSources.back().get();
}

TReportDataSource *TReportShablon::AddDataSource()
{
    dataSources.push_back(std::make_unique<TReportDataSource>(this, nullptr));
    return dataSources.back().get();
}

void TReportShablon::DeleteDataSource(TReportDataSource *DS)
{
    for (auto &d : dataSources)
        if (d.get() == DS) {
            // The last source takes the freed place, so the order changes: deleting A from A, B, C
            // leaves C, B. When the last one itself is deleted, the move onto itself keeps it
            // until pop_back.
            d = std::move(dataSources.back());
            dataSources.pop_back();
            return;
        }
    // Not a top-level source, so each one is asked to delete it from below itself, until one
    // reports success.
    for (auto &d : dataSources)
        if (d->DeleteChild(DS))
            return;
}

// Letter case does not matter. A source is tested before its children, and its whole branch before
// the next top-level source. The lambda is kept in a std::function because it calls itself.
TReportDataSource *TReportShablon::FindDataSource(const QString &Name) const
{
    const QString n = Name.toLower();
    // Sources nest at any depth; the first of that name in the order of the tree.
    const std::function<TReportDataSource *(TReportDataSource *)> find = [&](TReportDataSource *d) -> TReportDataSource * {
        if (d->Name.toLower() == n)
            return d;
        for (int i = 0; i < d->ChildsCount(); ++i)
            if (TReportDataSource *c = find(d->GetChild(i)))
                return c;
        return nullptr;
    };
    for (const auto &d : dataSources)
        if (TReportDataSource *found = find(d.get()))
            return found;
    return nullptr;
}

QString TReportShablon::GetValueFromDS(const TReportDSRow *DSRow, const QString &dsName, const QString &FieldName) const
{
    const TReportDataSource *ds = FindDataSource(dsName);
    // An unknown source name gives an empty string, not an error.
    return ds ? ds->FindValue(DSRow, FieldName) : QString();
}

// Reads the rows of every source into dsValues, where entry i belongs to dataSources[i]. On an
// ETextError the message is shown and the result is false; the rows read up to then stay in
// dsValues, so they count only after true.
bool TReportShablon::FillDataSources()
{
    dsValues.Clear();
    dsValues.SetCount(dsCount());
    try {
        for (int i = 0; i < dsCount(); ++i) {
            TReportDataSource *ds = dataSources[i].get();
            auto list = std::make_unique<TReportDSRows>(ds);
            TReportDSRows *rows = list.get();
            // dsValues takes ownership before the rows are read; the plain pointer stays good
            // because only the owner changes, not the list.
            dsValues.SetData(i, std::move(list));
            // A top-level source has no parent row, so 0 is passed where a child source gets its
            // parent row's Id.
            ds->FillValues(0, *rows);
            // The rows of the sources under a source, per row, at any depth.
            const std::function<void(const TReportDataSource *, TReportDSRows &)> fillChilds = [&](const TReportDataSource *parent, TReportDSRows &list) {
                for (int j = 0; j < parent->ChildsCount(); ++j) {
                    TReportDataSource *child = parent->GetChild(j);
                    for (int r = 0; r < list.RowsCount(); ++r) {
                        // Every parent row gets its own list for each child source: 3 rows with 2
                        // child sources make 6 lists and 6 FillValues calls. Each list is filled
                        // before going deeper, since its rows supply the ids for the next level.
                        const int k = list.AddRowChild(r, child);
                        TReportDSRows &under = *list.Rows[r].Childs[k];
                        child->FillValues(list.Rows[r].Id, under);
                        fillChilds(child, under);
                    }
                }
            };
            fillChilds(ds, *rows);
        }
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Storage

QString TReportShablon::AsJSON() const
{
    // Lengths are written in millimetres, so the text does not depend on the pixel size. Bands
    // that do not exist are left out rather than written empty. The caption and the global flag
    // are not in here; Save puts them in fields of their own.
    QJsonObject o;
    o.insert(QLatin1String("color"), Color);
    o.insert(QLatin1String("frame"), Frame.AsJSON());
    o.insert(QLatin1String("LeftMargin"), PixToMM(LeftMargin));
    o.insert(QLatin1String("RightMargin"), PixToMM(RightMargin));
    o.insert(QLatin1String("TopMargin"), PixToMM(TopMargin));
    o.insert(QLatin1String("BottomMargin"), PixToMM(BottomMargin));
    o.insert(QLatin1String("Orientation"), fOrientation);
    o.insert(QLatin1String("PageWidth"), PixToMM(PageWidth));
    o.insert(QLatin1String("PageHeight"), PixToMM(PageHeight));
    if (reportTitleBand)
        o.insert(QLatin1String("reportTitleBand"), reportTitleBand->AsJSON());
    if (reportFooterBand)
        o.insert(QLatin1String("reportFooterBand"), reportFooterBand->AsJSON());
    if (pageTitleBand)
        o.insert(QLatin1String("pageTitleBand"), pageTitleBand->AsJSON());
    if (pageFooterBand)
        o.insert(QLatin1String("pageFooterBand"), pageFooterBand->AsJSON());
    if (!bands.empty()) {
        QJsonArray arr;
        for (const auto &b : bands)
            arr.append(b->AsJSON());
        o.insert(QLatin1String("bands"), arr);
    }
    if (!dataSources.empty()) {
        QJsonArray arr;
        for (const auto &d : dataSources)
            arr.append(d->AsJSON());
        o.insert(QLatin1String("ds"), arr);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Adds the stored detail bands and data sources to those already present, so callers run
// ClearShablon first. Band positions are not computed here either; Load and LoadResource call
// UpdateBandsPositions afterwards. Throws ETextError on text that is not a JSON object or on a
// page that cannot be kept.
void TReportShablon::FromJSON(const QString &JSONstr)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(JSONstr.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw ETextError(QStringLiteral("Текст шаблона отчета не разобран: %1").arg(err.errorString()));
    const QJsonObject o = doc.object();
    // The page as stored, in millimetres (an absent key is 0); a page the engine cannot keep as
    // it is stops the reading before anything changes, naming the value.
    auto mm = [&](const char *key) {
        const double v = o.value(QLatin1String(key)).toDouble();
        if (!(v >= 0 && v <= kMaxPageMM))
            throw ETextError(QStringLiteral("Шаблон отчета: недопустимое значение \"%1\": %2 мм").arg(QLatin1String(key)).arg(v));
        return v;
    };
    const double left = mm("LeftMargin"), right = mm("RightMargin"), top = mm("TopMargin"), bottom = mm("BottomMargin");
    const double width = mm("PageWidth"), height = mm("PageHeight");
    if (const QString refusal = PageRefusal(width, height, left, right, top, bottom); !refusal.isEmpty())
        throw ETextError(QStringLiteral("Шаблон отчета: ") + refusal);
    Color = o.value(QLatin1String("color")).toInt();
    Frame.FromJSON(o.value(QLatin1String("frame")).toObject());
    LeftMargin = MMToPix(left);
    RightMargin = MMToPix(right);
    TopMargin = MMToPix(top);
    BottomMargin = MMToPix(bottom);
    // Only the flag is set, without SetOrientation, because the stored width and height are
    // already those of the turned page and a swap would turn it back.
    fOrientation = o.value(QLatin1String("Orientation")).toInt() == 1 ? 1 : 0;
    PageWidth = MMToPix(width);
    PageHeight = MMToPix(height);
    const std::pair<const char *, std::unique_ptr<TReportBand> *> singles[] = {
        {"reportTitleBand", &reportTitleBand}, {"reportFooterBand", &reportFooterBand},
        {"pageTitleBand", &pageTitleBand},     {"pageFooterBand", &pageFooterBand}};
    // Runs parallel to singles: the kind at an index belongs to the slot at the same index, so
    // both lists have to change together.
    const TReportBandType kinds[] = {rbtReportTitle, rbtReportFooter, rbtPageTitle, rbtPageFooter};
    for (size_t i = 0; i < std::size(singles); ++i) {
        const QJsonValue v = o.value(QLatin1String(singles[i].first));
        if (!v.isObject())
            continue;
        *singles[i].second = TReportBand::Make(this, kinds[i]);
        (*singles[i].second)->FromJSON(v.toObject());
    }
    for (const QJsonValue &v : o.value(QLatin1String("bands")).toArray())
        if (v.isObject()) {
            bands.push_back(TReportBand::Make(this, rbtDetail));
            bands.back()->FromJSON(v.toObject());
        }
    for (const QJsonValue &v : o.value(QLatin1String("ds")).toArray())
        if (v.isObject())
            AddDataSource()->FromJSON(v.toObject());
}

// The old content is cleared before the server is asked, so a failed load leaves a template
// without bands, not the previous one. cdsDop is shared with Save and ReadReportShablons, which is
// why it is closed before use and again on success and in the handler.
void TReportShablon::Load(int Id)
{
    ClearShablon();
    TClientDataSet &ds = DM->cdsDop;
    QString reason;
    try {
        ds.Close();
        int id = Id;
        DM->AppServer(QStringLiteral("ReportShablons"), {VarRef(id), 3});
        ds.Open();
        if (ds.Eof())
            throw ETextError(QStringLiteral("Шаблон отчета не найден"));
        fId = ds.FieldByName(u"Id").AsInteger();
        fCaption = ds.FieldByName(u"Caption").AsString();
        IsGlobal = ds.FieldByName(u"IsGlobal").AsBoolean();
        const QString params = ds.FieldByName(u"Params").AsString();
        // The text is already copied into params, so the shared dataset is released before the
        // parsing starts.
        ds.Close();
        try {
            FromJSON(params);
        } catch (const ETextError &e) {
            // Only the reader's own text is kept. Other failures, a template that was not found
            // among them, leave reason empty and show the plain message.
            reason = e.Text();
            throw;
        }
    } catch (const std::exception &) {
        ds.Close();
        UpdateBandsPositions();
        // What the reader refused is named under the message.
        ShowMessage(reason.isEmpty() ? QStringLiteral("Ошибка загрузки!") : QStringLiteral("Ошибка загрузки!\n") + reason);
        return;
    }
    UpdateBandsPositions();
    if (owner) {
        owner->FillPropsFrame();
        FillStructure();
        Repaint();
    }
}

bool TReportShablon::Save()
{
    // The trimmed caption is checked before any server call, and it is the trimmed one that is
    // stored; fCaption keeps its spaces.
    const QString caption = fCaption.trimmed();
    if (caption.isEmpty()) {
        ShowMessage(QStringLiteral("Не задано наименование отчета!"));
        return false;
    }
    TWaitScope wait;
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    // The call gets a reference to this copy, so it cannot change fId; that is set from the opened
    // row below.
    int id = fId;
    if (fId == 0)
        DM->AppServer(QStringLiteral("ReportShablons"), {VarRef(id), 2});
    else
        DM->AppServer(QStringLiteral("ReportShablons"), {VarRef(id), 3});
    ds.Open();
    if (ds.Eof()) {
        ds.Close();
        ShowMessage(QStringLiteral("Ошибка сохранения"));
        return false;
    }
    ds.Edit();
    // A new template takes its id from the row, so the next Save goes to the same row instead of
    // asking for a new one.
    fId = ds.FieldByName(u"Id").AsInteger();
    ds.FieldByName(u"Caption").SetAsString(caption);
    ds.FieldByName(u"IsGlobal").SetAsBoolean(IsGlobal);
    ds.FieldByName(u"Params").SetAsString(AsJSON());
    ds.Post();
    const bool saved = ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка сохранения"));
    ds.Close();
    return saved;
}

// The resource is opened before anything is cleared, so a missing one throws and leaves the
// template untouched. With fId at 0 the result counts as new, and Save will create a record for
// it.
void TReportShablon::LoadResource(const QString &Name, const QString &_Caption)
{
    QFile f(QStringLiteral(":/reports/%1.json").arg(Name));
    if (!f.open(QIODevice::ReadOnly))
        throw ETextError(QStringLiteral("Нет шаблона отчета «%1»").arg(_Caption));
    ClearShablon();
    fId = 0;
    fCaption = _Caption;
    FromJSON(QString::fromUtf8(f.readAll()));
    UpdateBandsPositions();
}

// Returns the first object with exactly this caption, letter case included, going through the
// bands from the top and through each detail band's children. Other bands end the inner loop after
// one step. Null when there is none.
TReportBandObject *TReportShablon::FindObject(const QString &Name) const
{
    for (TReportBand *b : BandsInOrder())
        for (auto *band = b; band; band = dynamic_cast<TReportDetailBand *>(band) ? dynamic_cast<TReportDetailBand *>(band)->Child() : nullptr)
            for (const auto &o : band->objects)
                if (o->GetCaption() == Name)
                    return o.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Selection and moves from the structure tree

void TReportShablon::DoActiveObject(void *Obj)
{
    // Obj must have been a TReportObject pointer when it became void, because the cast back is not
    // checked; null clears the selection. Repaint is called here as well, since SetActiveObject
    // returns early for the same object while the group outlines still have to go.
    Group.Clear();
    SetActiveObject(static_cast<TReportObject *>(Obj));
    Repaint();
}

void TReportShablon::SetGroupFromStructure(const TObjectsArr &Objs)
{
    if (fActiveObject)
        SetActiveObject(nullptr);
    Group.Clear();
    // Bands and null entries fail the cast and are skipped, so the group holds only objects that
    // lie in bands.
    for (void *o : Objs)
        if (auto *bo = dynamic_cast<TReportBandObject *>(static_cast<TReportObject *>(o)))
            Group.Objects.push_back(bo);
    Repaint();
}

// Deletes the active object, or the active band after a question, or every member of the group.
// The result tells whether anything was removed; a declined question gives false.
bool TReportShablon::DeleteObject()
{
    bool deleted = false;
    if (auto *bo = dynamic_cast<TReportBandObject *>(fActiveObject)) {
        // The band is read and the selection cleared before the deletion, because neither can be
        // done through bo once it is freed.
        TReportBand *b = bo->band;
        SetActiveObject(nullptr);
        b->DeleteObject(bo);
        deleted = true;
        FillStructure();
    } else if (auto *band = dynamic_cast<TReportBand *>(fActiveObject)) {
        if (ShowRequest(QStringLiteral("Удаление текущей полосы. Продолжить?"))) {
            DeleteBand(band);
            deleted = true;
        }
        FillStructure();
    } else if (Group.Count() > 0) {
        for (TReportObject *o : Group.Objects)
            if (o->band)
                o->band->DeleteObject(o);
        // The members are freed by now, so their pointers must leave the group before the repaint
        // walks it.
        Group.Clear();
        deleted = true;
        FillStructure();
    }
    Repaint();
    return deleted;
}

// An active object moves within its own band; otherwise the move is for bands. With nothing active
// the band functions find no index and return false.
bool TReportShablon::MoveActive(TStructMove How)
{
    if (auto *bo = dynamic_cast<TReportBandObject *>(fActiveObject)) {
        TReportBand *b = bo->band;
        switch (How) {
        case TStructMove::Up: return b->UpObject(bo);
        case TStructMove::Down: return b->DownObject(bo);
        case TStructMove::First: return b->DoFirstObject(bo);
        case TStructMove::Last: return b->DoLastObject(bo);
        }
    }
    switch (How) {
    case TStructMove::Up: return UpBand();
    case TStructMove::Down: return DownBand();
    case TStructMove::First: return DoFirstBand();
    case TStructMove::Last: return DoLastBand();
    }
    return false;
}

bool TReportShablon::UpStructure() { return MoveActive(TStructMove::Up); }
bool TReportShablon::DownStructure() { return MoveActive(TStructMove::Down); }
bool TReportShablon::DoFirstStructure() { return MoveActive(TStructMove::First); }
bool TReportShablon::DoLastStructure() { return MoveActive(TStructMove::Last); }

namespace {
// Rebuilds the structure tree only after a move that really happened. The Object functions below
// go through this, while the Structure ones above only move and leave the tree to their caller.
template <class F>
bool MovedRefilling(TReportShablon &Rs, F Move)
{
    const bool moved = Move();
    if (moved)
        Rs.FillStructure();
    return moved;
}
} // namespace

bool TReportShablon::UpObject() { return MovedRefilling(*this, [this] { return UpStructure(); }); }
bool TReportShablon::DownObject() { return MovedRefilling(*this, [this] { return DownStructure(); }); }
bool TReportShablon::DoFirstObject() { return MovedRefilling(*this, [this] { return DoFirstStructure(); }); }
bool TReportShablon::DoLastObject() { return MovedRefilling(*this, [this] { return DoLastStructure(); }); }

// Applies a change to the active object if it is a text, or else to the texts of the group; other
// kinds are skipped. The repaint waits for EndUpdate, and the property panel is refreshed once at
// the end.
void TReportShablon::UpdateTextObjects(const std::function<void(TReportTextObject &)> &Apply)
{
    BeginUpdate();
    if (fActiveObject) {
        if (auto *t = dynamic_cast<TReportTextObject *>(fActiveObject))
            Apply(*t);
    } else {
        for (TReportObject *o : Group.Objects)
            if (auto *t = dynamic_cast<TReportTextObject *>(o))
                Apply(*t);
    }
    EndUpdate();
    if (owner)
        owner->UpdatePropsFrame();
}

// The active object comes first, then the group, and with neither the change goes to the template
// itself through OnShablon, which may be empty. This is how one colour or frame command serves all
// three.
void TReportShablon::UpdateObjects(const std::function<void(TReportObject &)> &Apply, const std::function<void()> &OnShablon)
{
    BeginUpdate();
    if (fActiveObject)
        Apply(*fActiveObject);
    else if (Group.Count() > 0)
        for (TReportObject *o : Group.Objects)
            Apply(*o);
    else if (OnShablon)
        OnShablon();
    EndUpdate();
    if (owner)
        owner->UpdatePropsFrame();
}

void TReportShablon::UpdateFillColor(int Value)
{
    UpdateObjects([&](TReportObject &o) { o.SetFillColor(Value); }, [&] { SetColor(Value); });
}

void TReportShablon::UpdateFrame(TVLFrameType _Frame)
{
    UpdateObjects(
        [&](TReportObject &o) {
            // SetEdges works on a copy, and the four edges then go back through the object's
            // setters, so the object handles each change itself. The template's own frame is
            // changed directly.
            TBlockFrame f = o.Frame();
            f.SetEdges(_Frame);
            o.SetIsFrameLeft(f.Left);
            o.SetIsFrameRight(f.Right);
            o.SetIsFrameTop(f.Top);
            o.SetIsFrameBottom(f.Bottom);
        },
        [&] { Frame.SetEdges(_Frame); });
}

void TReportShablon::UpdateFrameColor(int Value)
{
    UpdateObjects([&](TReportObject &o) { o.SetFrameColor(Value); }, [&] { Frame.Color = Value; });
}

void TReportShablon::UpdateFrameWidth(double Value)
{
    // NaN, infinite and negative widths are ignored; 0 is accepted.
    if (!std::isfinite(Value) || Value < 0)
        return;
    UpdateObjects([&](TReportObject &o) { o.SetFrameWidth(Value); }, [&] { Frame.Width = Value; });
}

void TReportShablon::UpdateLineType(int Value)
{
    UpdateObjects([&](TReportObject &o) { o.SetFrameLineType(Value); }, [&] { Frame.LineType = Value; });
}

void TReportShablon::UpdateFontColor(int Value)
{
    UpdateTextObjects([&](TReportTextObject &t) { t.SetFontColor(Value); });
}

// Copies the active object or the whole group as JSON. The clipboard is replaced even when there
// is nothing to copy, as with an active band, and PasteObjects then does nothing.
void TReportShablon::CopyObjects()
{
    QJsonArray objects;
    if (fActiveObject) {
        if (dynamic_cast<TReportBandObject *>(fActiveObject))
            objects.append(fActiveObject->AsJSON());
    } else
        for (TReportObject *o : Group.Objects)
            objects.append(o->AsJSON());
    fClipBoard = QJsonObject();
    if (!objects.isEmpty())
        fClipBoard.insert(QLatin1String("objects"), objects);
}

void TReportShablon::PasteObjects(TReportBand *Band)
{
    if (!Band || fClipBoard.isEmpty())
        return;
    Band->LoadObjects(fClipBoard, true);
    FillStructure();
    Repaint();
}

void TReportShablon::AlignObject(TVLAlignPosition Align)
{
    if (!fActiveObject)
        return;
    fActiveObject->Align(Align);
    // The object may have moved under its edit frame, so the frame is fitted again before the
    // repaint.
    if (EditFrame)
        EditFrame->Adjust();
    if (owner)
        owner->UpdatePropsFrame();
    Repaint();
}

// Lines up the group with its first member and needs at least two objects. The reference rectangle
// is a copy taken before the loop, so it does not change while the members move.
void TReportShablon::AlignGroup(TVLGroupAlign Align)
{
    if (Group.Count() < 2)
        return;
    const TRealRect ref = Group.Objects.front()->Rect;
    const double refW = ref.Right - ref.Left, refH = ref.Bottom - ref.Top;
    BeginUpdate();
    for (TReportObject *o : Group.Objects) {
        const TRealRect r = o->Rect;
        switch (Align) {
        case vlgaLeft: o->Offset(ref.Left - r.Left, 0); break;
        case vlgaRight: o->Offset(ref.Right - r.Right, 0); break;
        case vlgaTop: o->Offset(0, ref.Top - r.Top); break;
        case vlgaBottom: o->Offset(0, ref.Bottom - r.Bottom); break;
        // Half the difference of the edge sums brings the centres together: a reference of 100 to
        // 200 and an object of 130 to 150 give (300 - 280) / 2 = 10, so the object ends at 140 to
        // 160 around the same centre 150.
        case vlgaHorz: o->Offset(0, (ref.Top + ref.Bottom - r.Top - r.Bottom) / 2); break;
        case vlgaVert: o->Offset((ref.Left + ref.Right - r.Left - r.Right) / 2, 0); break;
        case vlgaWidth: o->SetWidth(refW); break;
        case vlgaHeight: o->SetHeight(refH); break;
        case vlgaSize:
            o->SetWidth(refW);
            o->SetHeight(refH);
            break;
        }
    }
    EndUpdate();
}

// Lists the stored templates without reading their texts; Load fetches those one at a time. It
// uses the shared cdsDop, so it must not run while another reader has that dataset open.
std::vector<TReportNode> ReadReportShablons()
{
    std::vector<TReportNode> rows;
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("ReportShablons"), {0, 1});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next())
        rows.push_back({ds.FieldByName(u"Id").AsInteger(), ds.FieldByName(u"Caption").AsString(),
                        ds.FieldByName(u"IdUser").AsInteger(), ds.FieldByName(u"IsGlobal").AsBoolean()});
    ds.Close();
    return rows;
}
