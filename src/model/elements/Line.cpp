/*
 * Keeps, draws, saves and exports a free shape that can switch between closed polygon and open
 * line. The row's columns go into the style and two flags; painting and export read them back
 * through the view colours and PenWidth. An open line is drawn in the fill colour, a polygon in
 * the border colour with a fill. Access to the stored row runs through EditLinePolygon on the
 * server, which must select the row before cdsSchema is opened. InstallLineClass registers the
 * maker with the type table.
 */
#include "model/elements/Line.h"
#include "exchange/ExportAutoCad.h"
#include "model/ElemExchange.h"
#include "model/ObjectsManadger.h"
#include "model/elements/ElemSupport.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/Globals.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include <QPainter>
#include <cmath>

namespace {

TColor LineKey(const char *Key)
{
    return KeyColor(cgLine, Key);
}

int NetworkId()
{
    return ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
}

// Mode 1 is used here to select the line's row and mode 2 to delete it. Id and network go by
// reference, so callers pass a local copy of the id and the object's own fId is not touched.
int EditLinePolygon(int &Id, int Mode)
{
    int network = NetworkId();
    return DM->AppServer(QStringLiteral("EditLinePolygon"), {VarRef(Id), VarRef(network), Mode}).toInt();
}

} // namespace

TLine::TLine(TSchemObjectsArr *Owner) : TPolyPixObject(Owner)
{
    fObjType = obLine;
    fStyle = std::make_unique<TSOPolygonStyle>(cgLine, 1);
}

void TLine::LoadParamsFromBase(TClientDataSet &ds)
{
    // A missing column and a null value are treated alike: both give the default.
    auto intOf = [&ds](const char16_t *Name, int Default) {
        const TField *f = ds.FindField(Name);
        return f && !f->IsNull() ? f->AsInteger() : Default;
    };
    // The present colour serves as the default, so a row without colours keeps those of the style.
    SetColBgnd(intOf(u"Color", ColBgnd()));
    SetColBorder(intOf(u"ColorBorder", ColBorder()));
    if (const TField *f = ds.FindField(u"Tol"); f && !f->IsNull())
        if (TSOPolylineStyle *rec = LineRec())
            rec->SetTol(f->AsFloat());
    if (TSOPolylineStyle *rec = LineRec())
        rec->SetScaleLine(intOf(u"ScaleBorder", 0) != 0);
    // The flags are set directly and not through SetIsPolygon, which would refuse a polygon of two
    // vertices or fewer and open an update. A row without these columns gives a rounded polygon.
    fIsPolygon = intOf(u"IsPolygon", 1) != 0;
    fIsRounded = intOf(u"IsRound", 1) != 0;
    const int type = intOf(u"LineType", 0);
    // The range is checked before the value is narrowed to a byte: 257 would otherwise become 1,
    // while here it gives 0, a solid line.
    if (TSOPolylineStyle *rec = LineRec())
        rec->SetLineType(type >= 0 && type <= 4 ? std::uint8_t(type) : 0);
}

TElemProperties TLine::GetProperties()
{
    TElemProperties props = TPolyPixObject::GetProperties();
    auto scale = std::make_unique<TBooleanProperty>(QStringLiteral("Масштабировать обводку"), true);
    scale->UpdateValue = [this] { return ScaleLine(); };
    scale->SetValue = [this](const bool &v) {
        BeginUpdate(true);
        SetScaleLine(v);
        EndUpdate(true);
    };
    props.push_back(std::move(scale));
    auto width = std::make_unique<TFloatProperty>(QStringLiteral("Ширина, пикс"), true);
    width->UpdateValue = [this] { return Tol(); };
    width->SetValue = [this](const double &v) { SetTol(v); };
    props.push_back(std::move(width));
    return props;
}

void TLine::SetIsPolygon(bool Value)
{
    // Opening a polygon into a line is possible with any number of vertices; closing a line needs
    // at least three.
    if (Value == fIsPolygon || (Value && PixCount() <= 2))
        return;
    // While the object is not yet ready, the flag changes without an update around it.
    if (fIsReady)
        BeginUpdate(true);
    fIsPolygon = Value;
    if (fIsReady)
        EndUpdate(true);
}

void TLine::SetIsRounded(bool Value)
{
    if (Value == fIsRounded)
        return;
    if (fIsReady)
        BeginUpdate(true);
    fIsRounded = Value;
    if (fIsReady)
        EndUpdate(true);
}

int TLine::PositionRow()
{
    // The call works on a copy, and the id it leaves there is returned; SaveToBase reaches this
    // through PositionSaveRow.
    int id = fId;
    EditLinePolygon(id, 1);
    return id;
}

int TLine::PositionSaveRow()
{
    return PositionRow();
}

bool TLine::SaveToBase(bool DoVertex)
{
    const QString cap = ObjTypes()[fObjType].Cap;
    return SaveElementRow(DoVertex, [&](TClientDataSet &ds) {
        // The exception leaves the callback before any style column is set, so no new colours or
        // width are put beside vertices that failed to save.
        if (!SaveXY(ds))
            throw EAbort(QStringLiteral("Ошибка при записи вершин объекта \"%1\"!").arg(cap));
        auto setInt = [&ds](const char16_t *Name, int Value) {
            if (TField *f = ds.FindField(Name))
                f->SetAsInteger(Value);
        };
        if (TField *f = ds.FindField(u"Tol"))
            f->SetAsFloat(Tol());
        setInt(u"IsPolygon", fIsPolygon);
        setInt(u"IsRound", fIsRounded);
        setInt(u"Color", ColBgnd());
        setInt(u"ColorBorder", ColBorder());
        setInt(u"IdObject", CurrObjectId);
        setInt(u"LineType", LineType());
        setInt(u"ScaleBorder", ScaleLine());
        // 0 is stored when no line style is assigned, and likewise for the fill style below.
        setInt(u"LineStyle", LineStyle() ? LineStyle()->Id : 0);
        setInt(u"FillStyle", FillStyle() ? FillStyle()->Id : 0);
    });
}

void TLine::Cancel()
{
    // A negative id marks a line with no stored row, so there is nothing to read back.
    if (fId < 0)
        return;
    BeginUpdate(true);
    SetInEdit(false);
    {
        TClientDataSet &ds = DM->cdsSchema;
        TCloseOnExit closing{ds};
        // The order matters: the shared dataset is closed, the server is told which row is wanted,
        // and the following Open fetches it. Opening first would show the row selected earlier.
        ds.Close();
        PositionRow();
        ds.Open();
        // With no row found, the line keeps the values it has now.
        if (!ds.IsEmpty())
            LoadFromBase(ds);
    }
    if (ObjectsManadger)
        ObjectsManadger->SetCurrObjMode(omMove);
    EndUpdate(false);
}

bool TLine::DeleteObj(bool NeedConfirm)
{
    BeginUpdate(true);
    bool result = false;
    int id = fId;
    if (NeedConfirm) {
        // A refusal leaves the row and the object as they were and returns false.
        if (ShowRequest(QStringLiteral("Удаление \"%1\"! Продолжить?").arg(ObjTypes()[fObjType].Cap))) {
            EditLinePolygon(id, 2);
            fIsDeleted = true;
            result = true;
        }
    } else {
        // Without the question, a line already marked as deleted makes no server call and returns
        // false, so DeletedElsewhere does not run a second time.
        if (!fIsDeleted) {
            EditLinePolygon(id, 2);
            result = true;
        }
        fIsDeleted = true;
    }
    if (result)
        DeletedElsewhere();
    EndUpdate(true);
    return result;
}

void TLine::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    const int border = ExportParams.IsLayerColor ? Clr : ViewColBorder();
    const int fill = ExportParams.IsLayerColor ? Clr : ViewColBgnd();
    const TRealPointsArr pts = GetPoints();
    if (pts.empty())
        return;
    if (fIsPolygon) {
        AddDXFOutline(vDXF, ExportParams, pts, border, fill, isFill, true, 0.2);
        return;
    }
    // An open line takes the fill colour here, as it does on the screen, so the drawing matches
    // the view.
    AddDXFPolyline(vDXF, ExportParams, pts, fill, ViewTol(), false);
}

int TLine::PenWidth(const TSchemViewParams &ViewParams) const
{
    // With a width of 4 at scale 0.5, a scaled line gets 2 pixels and an unscaled one keeps 4.
    const double w = ViewScaleLine() ? ViewTol() * ViewParams.dScale : ViewTol();
    return std::max(1, RoundToInt(w));
}

TColorPair TLine::LineColors(TObjPaintMode PaintMode) const
{
    // Edit comes before black and white, and that before selection; the line's own colours are
    // used when none applies.
    if (fInEdit)
        return {LineKey("LineBorderEdit"), LineKey("LineBgndEdit")};
    if (IsBW(PaintMode))
        return {LineKey("LineBorderBW"), LineKey("LineBgndBw")};
    if (IsShowSelection(PaintMode))
        return {GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0), GroupColor(cgEvery, QStringLiteral("EverySelBgnd"), 0)};
    return {ViewColBorder(), ViewColBgnd()};
}

void TLine::Paint(const TSchemViewParams &_ViewParams)
{
    if (!fCanPaint)
        return;
    try {
        const TSchemViewParams vp = _ViewParams;
        if (!IsVisible(&vp) || FigurePixCount(0) <= 1)
            return;
        if (vp.Cnv) {
            QPainter &c = *vp.Cnv;
            const TRealRect sr = vp.LocalToScreen(fRect);
            const int w = int(std::ceil(sr.Right)) - int(std::floor(sr.Left));
            const int h = int(std::ceil(sr.Bottom)) - int(std::floor(sr.Top));
            const TColorPair colors = LineColors(vp.PaintMode);
            // Both sides must be within 3 pixels for the dot, so a long thin line is still drawn
            // in full.
            if (w <= 3 && h <= 3) {
                // In its own colours an open line's dot takes the fill colour, which is the one
                // its full drawing uses. In the edit, black and white and selection states the dot
                // takes the border colour.
                const bool own = !fInEdit && !IsBW(vp.PaintMode) && !IsShowSelection(vp.PaintMode);
                const int dot = own && !fIsPolygon ? colors.Fill : colors.Border;
                PaintAsPoint(vp, TPoint{int(std::floor(sr.Left)), int(std::floor(sr.Top))}, dot);
            } else {
                c.save();
                const int width = PenWidth(vp);
                if (fXorPaint) {
                    QPen pen(ColorToQColor(0x00FFFF), width, Qt::SolidLine, fIsRounded ? Qt::RoundCap : Qt::SquareCap,
                             fIsRounded ? Qt::RoundJoin : Qt::MiterJoin);
                    // The low limit stops sharp corners of an unrounded line from growing long
                    // spikes.
                    pen.setMiterLimit(1);
                    c.setPen(pen);
                    c.setBrush(ColorToQColor(0x00FFFF));
                    // Drawing the same shape again in XOR mode removes it, which suits the shape
                    // shown while dragging.
                    c.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                } else {
                    SetFigurePen(c, false, colors, width);
                }
                PaintFigures(vp, false, false);
                c.restore();
            }
        }
        // The base painting follows for a dot, a full drawing and a view without a canvas alike.
        TPolyPixObject::Paint(vp);
    } catch (const std::exception &e) {
        qWarning("free line %d not drawn: %s", fId, e.what());
    }
}

void InstallLineClass()
{
    // The maker is kept in a static so that later calls compare against the same pointer and leave
    // the type alone.
    static const TElemClass make = [](TSchemObjectsArr *Owner) -> TSchemObject * { return new TLine(Owner); };
    if (ObjTypes()[obLine].ElemClass != make)
        ObjTypes()[obLine].SetElemClass(make);
}
