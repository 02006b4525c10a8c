/*
 * Draws, stores and exports open polylines whose width follows the view's scale. TWidthLine holds
 * the common path: the width comes from the row's "Angle" column into the style, PenWidth turns it
 * into pixels, and PaintLine asks the derived class for the colour through LineColor. Saving runs
 * the same way, with SaveWidthRow writing vertices and width and then calling back for the derived
 * class's own columns. TEL_Truba adds a caption, period and contour colours; TIsoline adds a
 * stored colour and an elevation, and keeps its network id at 0.
 */
#include "model/elements/Isoline.h"
#include "exchange/ExportAutoCad.h"
#include "model/ElemExchange.h"
#include "model/elements/AreaElem.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/core/TextError.h"
#include "styles/SchemObjectsStyle.h"
#include <QApplication>
#include <QPainter>
#include <cmath>

TWidthLine::TWidthLine(TSchemObjectsArr *Owner, TObjType Type, ColorGroups Group) : TPolyPixObject(Owner)
{
    fObjType = Type;
    auto style = std::make_unique<TSOPolylineStyle>(Group, 2);
    // The pen width has to follow the zoom, so line scaling is switched on before the style is
    // handed over.
    style->SetScaleLine(true);
    fStyle = std::move(style);
}

void TWidthLine::LoadParamsFromBase(TClientDataSet &ds)
{
    // "Angle" carries the width for these types. A missing or null column leaves the style's
    // present width.
    if (const TField *f = ds.FindField(u"Angle"); f && !f->IsNull())
        if (TSOPolylineStyle *rec = LineRec())
            rec->SetTol(f->AsFloat());
}

TElemProperties TWidthLine::GetProperties()
{
    TElemProperties props = TPolyPixObject::GetProperties();
    auto width = std::make_unique<TFloatProperty>(QStringLiteral("Ширина, пикс"), true);
    width->UpdateValue = [this] { return Tol(); };
    width->SetValue = [this](const double &v) { SetTol(v); };
    props.push_back(std::move(width));
    return props;
}

int TWidthLine::PenWidth(const TSchemViewParams &ViewParams) const
{
    // A width of 2 at scale 0.1 gives 0.2, which rounds to 0; the lower bound of 1 keeps the line
    // visible when zoomed far out.
    return std::max(1, RoundToInt(ViewTol() * ViewParams.dScale));
}

void TWidthLine::PaintLine(const TSchemViewParams &vp)
{
    if (!vp.Cnv)
        return;
    QPainter &c = *vp.Cnv;
    const int width = PenWidth(vp);
    c.save();
    if (fXorPaint) {
        c.setPen(QPen(ColorToQColor(0x00FFFF), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        c.setBrush(ColorToQColor(0x00FFFF));
        // XOR drawing lets a second pass over the same pixels erase the first, so a dragged line
        // can be moved without repainting what lies under it.
        c.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        PaintFigures(vp, false, false);
        c.restore();
        return;
    }
    const TColor color = LineColor(vp.PaintMode);
    const TRealRect sr = vp.LocalToScreen(fRect);
    const int l = int(std::floor(sr.Left)), t = int(std::floor(sr.Top));
    // The box is widened to whole pixels before the test: 10.2 to 13.1 becomes 10 to 14, a span of
    // 4, and is drawn as a line. A box of 3 pixels or less both ways becomes a dot.
    if (int(std::ceil(sr.Right)) - l > 3 || int(std::ceil(sr.Bottom)) - t > 3) {
        c.setPen(QPen(ColorToQColor(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        c.setBrush(Qt::NoBrush);
        PaintFigures(vp, false, false);
    } else {
        PaintAsPoint(vp, TPoint{l, t}, color);
    }
    c.restore();
}

bool TWidthLine::SaveWidthRow(bool DoVertex, const QString &CoordError, const std::function<void(TClientDataSet &)> &Own)
{
    return SaveElementRow(DoVertex, [&](TClientDataSet &ds) {
        // Coordinates go first, so a failed vertex write throws before the width or the class's
        // own columns are set.
        if (!SaveXY(ds))
            throw EAbort(CoordError);
        if (TField *f = ds.FindField(u"Angle"))
            f->SetAsFloat(Tol());
        if (Own)
            Own(ds);
    });
}

void TWidthLine::ExportLine(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, double Width)
{
    const TRealPointsArr pts = GetPoints();
    // A figure without points adds nothing to the drawing.
    if (!pts.empty())
        AddDXFPolyline(vDXF, ExportParams, pts, ExportParams.IsLayerColor ? Clr : ViewColBorder(), Width, false);
}

// ---------------------------------------------------------------------------------------------
// Cable duct
// ---------------------------------------------------------------------------------------------

TEL_Truba::TEL_Truba(TSchemObjectsArr *Owner) : TWidthLine(Owner, obEL_Truba, cgEL_Truba)
{
    CapObj = NewElemCaption(this, obEL_Truba);
}

bool TEL_Truba::SaveToBase(bool DoVertex)
{
    return SaveWidthRow(DoVertex, QStringLiteral("Ошибка при записи координат объекта \"%1\"!").arg(ObjTypes()[obEL_Truba].Cap), {});
}

void TEL_Truba::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool)
{
    // The duct is exported at a tenth of its width, so 2 becomes 0.2; the isoline passes its width
    // whole.
    ExportLine(vDXF, ExportParams, Clr, ViewTol() / 10);
}

TColor TEL_Truba::LineColor(TObjPaintMode PaintMode) const
{
    // The order of the tests decides the colour: a duct in edit keeps the edit colour even in
    // black and white, and black and white wins over selection. Period comes before contour, so a
    // duct out of its period shows that even inside a visible contour.
    if (fInEdit)
        return KeyColor(cgEL_Truba, "EL_TrubaEdit");
    if (IsBW(PaintMode))
        return KeyColor(cgEL_Truba, "EL_TrubaBW");
    if (IsShowSelection(PaintMode))
        return EveryColor("EverySelBorder");
    if (!InPeriod())
        return EveryColor("NoPeriod");
    return InVisibleKontur(*this) ? ViewColBorder() : EveryColor("EveryOutKontBorder");
}

void TEL_Truba::Paint(const TSchemViewParams &_ViewParams)
{
    // One point makes no line, so at least two are needed in the first figure.
    if (!fCanPaint || !IsVisible(&_ViewParams) || FigurePixCount(0) < 2)
        return;
    PaintLine(_ViewParams);
}

void TEL_Truba::ResetView()
{
    TPolyPixObject::ResetView();
    // Set after the base reset, so the group's main colour is the one that remains.
    SetColBorder(KeyColor(cgEL_Truba, "EL_TrubaMain"));
}

// ---------------------------------------------------------------------------------------------
// Isoline
// ---------------------------------------------------------------------------------------------

TIsoline::TIsoline(TSchemObjectsArr *Owner) : TWidthLine(Owner, obIsoline, cgIsoline)
{
    fIdNetwork = 0;
}

void TIsoline::LoadParamsFromBase(TClientDataSet &ds)
{
    // An isoline belongs to no network, so the id is cleared here and again before saving,
    // whatever was set in between.
    fIdNetwork = 0;
    TWidthLine::LoadParamsFromBase(ds);
    if (const TField *f = ds.FindField(u"Color"); f && !f->IsNull())
        SetColBorder(f->AsInteger());
    // A null or missing "Geo" keeps the elevation already held.
    if (const TField *f = ds.FindField(u"Geo"); f && !f->IsNull())
        fGeo = f->AsFloat();
}

TElemProperties TIsoline::GetProperties()
{
    TElemProperties props = TWidthLine::GetProperties();
    auto color = std::make_unique<TColorProperty>(QStringLiteral("Цвет"), true);
    color->UpdateValue = [this] { return ColBgnd(); };
    color->SetValue = [this](const int &v) {
        BeginUpdate(false);
        SetColBgnd(v);
        EndUpdate(false);
    };
    props.push_back(std::move(color));
    return props;
}

bool TIsoline::SaveToBase(bool DoVertex)
{
    fIdNetwork = 0;
    return SaveWidthRow(DoVertex, QStringLiteral("Ошибка при записи вершин объекта \"%1\"!").arg(ObjTypes()[obIsoline].Cap),
                        [this](TClientDataSet &ds) {
                            if (TField *f = ds.FindField(u"Color"))
                                f->SetAsInteger(ColBorder());
                        });
}

void TIsoline::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool)
{
    ExportLine(vDXF, ExportParams, Clr, ViewTol());
}

TColor TIsoline::LineColor(TObjPaintMode PaintMode) const
{
    // Period and contour are not tested here, unlike for the duct: outside edit, black and white
    // and selection, the isoline shows its own colour.
    if (fInEdit)
        return KeyColor(cgIsoline, "IsolBorderEdit");
    if (IsBW(PaintMode))
        return KeyColor(cgIsoline, "IsolBorderBW");
    if (IsShowSelection(PaintMode))
        return EveryColor("EverySelBgnd");
    return ViewColBorder();
}

void TIsoline::Paint(const TSchemViewParams &_ViewParams)
{
    if (!fCanPaint || !IsVisible(&_ViewParams) || FigurePixCount(0) < 2)
        return;
    // A drawing error is logged with the id and signalled by a beep; it goes no further, and the
    // base painting below still runs.
    try {
        PaintLine(_ViewParams);
    } catch (const std::exception &e) {
        qWarning("isoline %d not drawn: %s", fId, e.what());
        QApplication::beep();
    }
    TPolyPixObject::Paint(_ViewParams);
}

void TIsoline::ResetView()
{
    TPolyPixObject::ResetView();
    SetColBorder(KeyColor(cgIsoline, "IsolBorder"));
}

void InstallIsolineClasses()
{
    const std::pair<TObjType, TElemClass> classes[] = {{obEL_Truba, &MakeElem<TEL_Truba>}, {obIsoline, &MakeElem<TIsoline>}};
    // A type that already has this maker is skipped, so a repeated call changes nothing.
    for (const auto &[type, make] : classes)
        if (ObjTypes()[type].ElemClass != make)
            ObjTypes()[type].SetElemClass(make);
}
