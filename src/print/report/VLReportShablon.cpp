#include "print/report/VLReportShablon.h"
#include "platform/ColorPick.h"
#include "print/PrintMessages.h"
#include "print/report/VLReportObjectCreator.h"
#include "schemcore/EditFrame.h"
#include <QPainter>
#include <cmath>

namespace {
constexpr double cHeaderStrip = 20;
constexpr double cBandGap = 10;
} // namespace

TReportShablon::TReportShablon(TReportShablonOwner *_Owner)
    : owner(_Owner), GridStep(MMToPix(10)), LeftMargin(MMToPix(10)), TopMargin(MMToPix(10)), RightMargin(MMToPix(10)),
      BottomMargin(MMToPix(10)), PageWidth(MMToPix(210)), PageHeight(MMToPix(297))
{
    Frame.Init();
}

TReportShablon::~TReportShablon()
{
    EditFrame.reset();
    fObjCreator.reset();
}

const TSchemViewParams &TReportShablon::ViewParams() const
{
    static const TSchemViewParams natural = [] {
        TSchemViewParams v;
        v.iScale = 100;
        return v;
    }();
    return owner ? owner->ViewParams() : natural;
}

void TReportShablon::Repaint()
{
    if (fCanPaint && owner)
        owner->RepaintView();
}

void TReportShablon::EndUpdate()
{
    fCanPaint = true;
    Repaint();
}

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
    UpdateBandsPositions();
    FillStructure();
    SetActiveObject(made);
    return made;
}

void TReportShablon::UpdateBandsPositions()
{
    double y = TopMargin;
    auto place = [&](TReportBand *b) {
        b->Rect.Left = LeftMargin;
        b->Rect.Right = PageWidth - RightMargin;
        b->SetWidth(PageClientWidth());
        b->Rect.Top = y + cHeaderStrip;
        b->Rect.Bottom = b->Rect.Top + b->GetHeight();
        y += b->GetHeight() + cBandGap + cHeaderStrip;
    };
    for (TReportBand *b : BandsInOrder()) {
        place(b);
        for (auto *d = dynamic_cast<TReportDetailBand *>(b); d && d->Child(); d = d->Child())
            place(d->Child());
    }
}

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
    if (fActiveObject)
        owner->SelectStructNode(fActiveObject);
}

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
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (TReportObject *hit = (*it)->GetHitObject(_P, _OnlyBands))
            return hit;
    return nullptr;
}

void TReportShablon::StartCreateObject(TReportBandObjectType _Type)
{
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

bool TReportShablon::AlignToGrid(int &X, int &Y) const
{
    if (!isAlignGrid || !(GridStep > 0) || !std::isfinite(GridStep))
        return false;
    const TSchemViewParams &v = ViewParams();
    if (!(v.dScale > 0))
        return false;
    auto snap = [&](int p, int delta, double margin) {
        const double g = RoundHalfEven(((delta + p) / v.dScale - margin) / GridStep);
        return RoundToInt((g * GridStep + margin) * v.dScale - delta);
    };
    X = snap(X, v.DeltaX, LeftMargin);
    Y = snap(Y, v.DeltaY, TopMargin);
    return true;
}

void TReportShablon::EventsHandler(TMessage &_Message)
{
    if (fObjCreator) {
        fObjCreator->EventsHandler(_Message);
        return;
    }
    const bool ctrl = _Message.Msg != WM_KEYUP && (MouseKeys(_Message) & MK_CONTROL) != 0;
    switch (_Message.Msg) {
    case WM_LBUTTONDOWN: {
        const TRealPoint p = ViewParams().ScreenToLocal(double(_Message.X()), double(_Message.Y()));
        TReportObject *hit = GetHitObject(p, false);
        if (hit != fActiveObject) {
            Group.Clear();
            SetActiveObject(hit);
        }
        if (EditFrame && !ctrl)
            EditFrame->DoLButtonDown(_Message);
        break;
    }
    case WM_MOUSEMOVE:
        if (EditFrame && !ctrl)
            EditFrame->DoMouseMove(nullptr, _Message);
        break;
    case WM_LBUTTONUP:
        if (EditFrame && !ctrl)
            EditFrame->DoLButtonUp(_Message);
        break;
    case WM_LBUTTONDBLCLK:
        if (fActiveObject)
            fActiveObject->DoDblClick();
        return;
    default:
        break;
    }
    if (fActiveObject && _Message.Msg != 0)
        fActiveObject->EventsHandler(_Message);
}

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
        if (step >= 2) {
            cnv->setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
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
    if (fObjCreator)
        fObjCreator->Draw(_ViewParams);
}
