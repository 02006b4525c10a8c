/*
 * Holds what the element classes share: state colours and pens, simple figures, cached icons, DXF
 * primitives, and the opening of cards, result windows and internal schemes. Windows are reached
 * through the hooks in ElemWindowLinks, which may be unset, so they are tested before use. A point
 * element gets its style, type and caption in the TPointElem constructor; later SetStatePen turns
 * the paint mode into colours and leaves them on the painter for the figure that follows.
 */
#include "model/elements/ElemSupport.h"
#include "model/ElemExchange.h"
#include "model/ElemPic.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/RadiusElem.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "exchange/ExportAutoCad.h"
#include "platform/ClientDataSet.h"
#include "platform/RasterLines.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/Globals.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "styles/SchemObjectsStyle.h"
#include <QFont>
#include <cmath>
#include <QPainter>
#include <map>
#include <memory>

TElemWindowLinks ElemWindowLinks;

TColor KeyColor(ColorGroups Group, const char *Key)
{
    return GroupColor(Group, QString::fromLatin1(Key), 0);
}

TColorPair TGroupKeys::Edit() const
{
    return {KeyColor(Group, BorderEdit), KeyColor(Group, BgndEdit)};
}

TColorPair TGroupKeys::BW() const
{
    return {KeyColor(Group, BorderBW), KeyColor(Group, BgndBW)};
}

// Nothing is restored afterwards: pen, brush and mode stay for the caller's drawing. The mode is
// set in both cases, so a normal figure after a dragged one is not drawn with XOR. Drawing the
// same XOR figure twice brings the old pixels back.
void SetFigurePen(QPainter &Cnv, bool Xor, const TColorPair &Colors, int Width)
{
    Cnv.setPen(KeptFigurePen(Colors.Border, Width, false));
    Cnv.setBrush(FigureBrush(Colors.Fill));
    Cnv.setCompositionMode(Xor ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
}

namespace {
QRect Inner(const TRect &R)
{
    // Qt's one-pixel outline covers one pixel more than the given width, so the size is reduced by
    // one: edges 0 and 10 give width 9 and an outline on pixels 0 to 9. An empty or inverted
    // rectangle ends up with size 0.
    return QRect(R.Left, R.Top, std::max(0, R.Right - R.Left - 1), std::max(0, R.Bottom - R.Top - 1));
}
} // namespace

void DrawRectFigure(QPainter &Cnv, const TRect &R)
{
    PaintRect(Cnv, Inner(R));
}

void DrawEllipseFigure(QPainter &Cnv, const TRect &R)
{
    Cnv.drawEllipse(Inner(R));
}

void DrawSignText(QPainter &Cnv, const TRect &R, const QString &Text, int PixelHeight, int Color)
{
    QFont f(QStringLiteral("Arial"));
    // QFont accepts only sizes above zero, and a small view scale can round the height to 0.
    f.setPixelSize(std::max(1, PixelHeight));
    Cnv.save();
    Cnv.setFont(f);
    Cnv.setPen(ColorToQColor(Color));
    // Text larger than the rectangle runs over its edges instead of being cut; the surrounding
    // save and restore keep the figure's pen and font intact.
    Cnv.drawText(QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, Text);
    Cnv.restore();
}

TElem_Pic *ElemIcon(const QString &Name)
{
    // One icon is made per name on first request and kept until the program ends. Callers get a
    // borrowed pointer.
    static std::map<QString, std::unique_ptr<TElem_Pic>> icons;
    std::unique_ptr<TElem_Pic> &p = icons[Name];
    if (!p)
        p = std::make_unique<TElem_Pic>(Name);
    return p.get();
}

TCaptionObject *NewElemCaption(TSchemObject *Obj, TObjType Type)
{
    // Without the hook the element has no caption object, so CapObj may be null.
    return ElemWindowLinks.AddCaption ? ElemWindowLinks.AddCaption(Obj, ObjTypes()[Type].fontStyle.get()) : nullptr;
}

void OpenElemCard(TSchemObject &Obj, const QString &Form)
{
    // A card already open for this element is brought forward instead of creating a second one.
    if ((ObjectsManadger && ObjectsManadger->FocusPassport(Obj.Id())) || !ElemWindowLinks.NewCard)
        return;
    // Declared outside the try block so that the handler can tell whether a card was already
    // created.
    TVLPassport *card = nullptr;
    try {
        if (ElemWindowLinks.CardReadsAhead)
            ElemWindowLinks.CardReadsAhead(Form, Obj);
        card = ElemWindowLinks.NewCard(Form, SchemObjectLinks.MainWindow ? SchemObjectLinks.MainWindow() : nullptr);
        if (!card)
            return;
        // Init comes before show, so a card whose loading is aborted does not appear.
        card->Init(&Obj);
        card->Form()->show();
    } catch (const EAbort &e) {
        // An abort during Init or show removes the form before any message; an abort with empty
        // text ends silently.
        if (card)
            delete card->Form();
        if (!e.Text().isEmpty())
            ShowMessage(e.Text());
    }
}

void ShowElemResult(const TSchemObject &Obj, const QString &Form)
{
    if (ElemWindowLinks.ShowResult)
        ElemWindowLinks.ShowResult(Form, Obj.Id(), Obj.Caption());
}

TViewModeSets ViewModeSets;

void PaintRadiusCircles(const TSchemViewParams &ViewParams, const TRealPoint &Centre, const std::vector<TKamRadius> &Circles)
{
    if (!ViewParams.Cnv)
        return;
    QPainter &c = *ViewParams.Cnv;
    const TRect &clip = ViewParams.ClipR;
    c.save();
    c.setBrush(Qt::NoBrush);
    c.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const TKamRadius &k : Circles) {
        // Centre is already in pixels, while the radius is converted here: a value of 0.5 at scale
        // 2 gives 1000 pixels.
        const double r = k.Value * ViewParams.dScale * 1000;
        // Skips a circle whose bounding square lies wholly outside the clip rectangle; one that
        // just touches it is still drawn.
        if (Centre.X + r < clip.Left || Centre.X - r > clip.Right || Centre.Y + r < clip.Top || Centre.Y - r > clip.Bottom)
            continue;
        // Rounding outwards keeps the circle from shrinking: centre 10.5 with radius 4.2 gives
        // edges 6 and 15.
        const int l = int(std::floor(Centre.X - r)), t = int(std::floor(Centre.Y - r));
        const int rr = int(std::ceil(Centre.X + r)), b = int(std::ceil(Centre.Y + r));
        c.setPen(QPen(ColorToQColor(k.aColor), 2, Qt::SolidLine));
        c.drawEllipse(QRect(l, t, rr - l, b - t));
    }
    c.restore();
}

TElemSchemForm *NewSchemWindow(TElemSchemKind Kind, int IdParent, const QString &Caption, int SchemId, bool ViewOnly)
{
    const QString prefix = QStringLiteral("Окно внутренней схемы не открыто: ");
    if (!ElemWindowLinks.NewElemSchem) {
        ShowMessage(prefix + QStringLiteral("просмотр внутренних схем в этой версии программы недоступен."));
        return nullptr;
    }
    try {
        if (TElemSchemForm *f = ElemWindowLinks.NewElemSchem(Kind, IdParent, Caption, SchemId, ViewOnly))
            return f;
        ShowMessage(prefix + QStringLiteral("окно не было создано."));
    } catch (const ETextError &e) {
        // The user sees the text of an ETextError, but for other standard exceptions a general
        // message, with the details going to the log.
        ShowMessage(prefix + e.Text());
    } catch (const std::exception &e) {
        qWarning("internal scheme window: %s", e.what());
        ShowMessage(prefix + QStringLiteral("внутренняя ошибка программы."));
    }
    return nullptr;
}

TElemSchemForm *OpenElemSchem(TSchemObject &Elem, TElemSchemKind Kind, const QString &AccessKey)
{
    // An open window for the element is reused before the server is asked anything.
    if (ElemWindowLinks.FocusElemSchem)
        if (TElemSchemForm *open = ElemWindowLinks.FocusElemSchem(Elem.Id()))
            return open;
    int id = Elem.Id(), object = CurrObjectId, network = Elem.IdNetwork();
    const int schem = DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(id), VarRef(object), VarRef(network), 0, 0, 4}).toInt();
    // No scheme for this element: the caller gets null and no message is shown.
    if (schem <= 0)
        return nullptr;
    QString caption;
    {
        TClientDataSet &ds = DM->cdsDop;
        // The guard closes the shared data set at the end of the block, before the window is
        // created.
        TCloseOnExit closing{ds};
        ds.Close();
        int s = schem;
        DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(s), VarRef(object), 0, 0, 0, 2});
        ds.Open();
        // The element's own caption takes precedence over the scheme's; with neither, the window
        // gets an empty one.
        if (Elem.CapObj)
            caption = Elem.Caption();
        else if (const TField *f = ds.FindField(u"Caption"))
            caption = f->AsString();
    }
    // An access level below 2 for the element's contour opens the scheme for viewing. An empty key
    // skips the check and leaves it editable.
    const bool viewOnly = !AccessKey.isEmpty() && GetAccType(AccessKey, Elem.IdKontur()) < 2;
    return NewSchemWindow(Kind, Elem.Id(), caption, schem, viewOnly);
}

void AddDXFRound(TsgDXFExport &DXF, const TDXFExportParams &Params, const TRealPoint &Centre, double Radius, int Border,
                 int Fill, bool isFill)
{
    TdxfExportData d;
    SchemToDXFPoint(d.Point, Params, Centre.X, Centre.Y);
    d.Radius = Radius * Params.Scale;
    // The hatch goes out before the circle, so the outline follows its fill. The same record is
    // reused with the radius already scaled: 5 at scale 2 becomes 10.
    if (isFill) {
        d.Color = DXFElemColor(Fill);
        DXF.AddHatch(d);
    }
    d.Color = DXFElemColor(Border);
    d.Style = QStringLiteral("_SOLID");
    d.Thickness = 0.1;
    DXF.AddCircle(d);
}

void AddDXFSolidLine(TsgDXFExport &DXF, const TDXFExportParams &Params, const TRealPoint &P1, const TRealPoint &P2,
                     int Color)
{
    TdxfExportData d;
    SchemToDXFPoint(d.Point1, Params, P1.X, P1.Y);
    SchemToDXFPoint(d.Point2, Params, P2.X, P2.Y);
    d.Color = DXFElemColor(Color);
    d.Style = QStringLiteral("_SOLID");
    d.Thickness = 0.1;
    DXF.AddLine(d);
}

void AddDXFSignText(TsgDXFExport &DXF, const TDXFExportParams &Params, const QString &Text, double X, double Y)
{
    TdxfExportData d;
    SchemToDXFPoint(d.Point, Params, X, Y);
    d.Text = Text;
    // The height is a fixed 7, not multiplied by Params.Scale here.
    d.FHeight = 7;
    d.Color = 0;
    DXF.AddText(d);
}

// ---------------------------------------------------------------------------------------------
// TPointElem
// ---------------------------------------------------------------------------------------------

TPointElem::TPointElem(TSchemObjectsArr *Owner, TObjType Type, const TGroupKeys &Keys) : TFixedObject(Owner), fKeys(Keys)
{
    fStyle = std::make_unique<TSOFixedStyle>(Keys.Group);
    fObjType = Type;
    // The hook receives an object still under construction: virtual calls made on it now reach
    // TPointElem's versions, not those of the derived class. Style and type are set beforehand so
    // that they are in place by then.
    CapObj = NewElemCaption(this, Type);
}

TColorPair TPointElem::FigureColors(TObjPaintMode PaintMode, bool UsePeriod) const
{
    return StateColors(PaintMode, fKeys.BW(), fKeys.Edit(), {ViewColBorder(), ViewColBgnd()}, UsePeriod);
}

TColor TPointElem::SignColor(TObjPaintMode PaintMode, const char *BWKey, const char *ZnakKey) const
{
    // The order of the tests is the priority: black and white beats selection, and selection beats
    // the contour colours. An element outside the active contour gets the common outside colour
    // unless all contours are being viewed.
    if (PaintMode == opmScreenBW || PaintMode == opmPrintBW)
        return KeyColor(fKeys.Group, BWKey);
    if (IsShowSelection(PaintMode))
        return GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000);
    if ((ObjectsManadger && fIdKontur == ObjectsManadger->ActiveKontur.Id) || ParamSet.ViewAllKonturs)
        return KeyColor(fKeys.Group, ZnakKey);
    return GroupColor(cgEvery, QStringLiteral("EveryOutKontBorder"), 0x969696);
}

TColorPair TPointElem::SetStatePen(const TSchemViewParams &ViewParams, bool UsePeriod)
{
    // The colours are worked out and returned even without a canvas; just the painter setup is
    // skipped.
    const TColorPair c = FigureColors(ViewParams.PaintMode, UsePeriod);
    if (ViewParams.Cnv)
        SetFigurePen(*ViewParams.Cnv, fXorPaint, c);
    return c;
}

TColorPair TPointElem::ExportColors(const TDXFExportParams &Params, int Clr) const
{
    // With layer colouring, border and fill both become Clr; otherwise the current view colours
    // are exported.
    return Params.IsLayerColor ? TColorPair{Clr, Clr} : TColorPair{ViewColBorder(), ViewColBgnd()};
}
