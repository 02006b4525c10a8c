/*
 * Gives the point elements their type codes and colour keys, then paints and exports their
 * figures. Painting works on the screen rectangle passed in: SetStatePen puts the colours of the
 * current state on the painter and the shape follows. The exports work on the element's own scheme
 * coordinates and take its view colours or, for DXF, possibly the layer colour.
 */
#include "model/elements/DefFigureElems.h"
#include "model/ElemExchange.h"
#include "model/SchemObjectLinks.h"
#include "exchange/VLMapInfo.h"
#include <QPainter>
#include <QPolygon>
#include <cmath>

namespace {

// A set names one colour group and its border and fill keys for the normal, edited and black and
// white states. The keys are plain text handed to the colour lookup, so the compiler cannot catch
// a mistyped one.
const TGroupKeys OporaKeys{cgEL_Opora, "EL_OporaBorder", "EL_OporaBgnd", "EL_OporaBorderEdit", "EL_OporaBgndEdit", "EL_OporaBorderBw", "EL_OporaBgndBw"};
const TGroupKeys MuftaKeys{cgEL_Mufta, "EL_MuftaBorder", "EL_MuftaBgnd", "EL_MuftaBorderEdit", "EL_MuftaBgndEdit", "EL_MuftaBorderBw", "EL_MuftaBgndBw"};
const TGroupKeys VRUKeys{cgEL_VRU, "EL_VRUBorder", "EL_VRUBgnd", "EL_VRUBorderEdit", "EL_VRUBgndEdit", "EL_VRUBorderBw", "EL_VRUBgndBw"};
const TGroupKeys KomAppKeys{cgEL_KomApp, "EL_KomAppBorder", "EL_KomAppBgnd", "EL_KomAppBorderEdit", "EL_KomAppBgndEdit", "EL_KomAppBorderBw", "EL_KomAppBgndBw"};
const TGroupKeys BackKlapanKeys{cgBackKlapan, "BackKalapanBorder", "BackKalapanBgnd", "BackKalapanBorderEdit", "BackKalapanBgndEdit",
                                "BackKalapanBorderBw", "BackKalapanBgndBw"};
const TGroupKeys RegDHKeys{cgRegDH, "RegDHBorder", "RegDHBgnd", "RegDHBorderEdit", "RegDHBgndEdit", "RegDHBorderBW", "RegDHBgndBw"};
const TGroupKeys SymbolKeys{cgSymbol, "SymbolBorder", "SymbolBgnd", "SymbolBorderEdit", "SymbolBgndEdit", "SymbolBorderBW", "SymbolBgndBw"};

} // namespace

TPlainFigureElem::TPlainFigureElem(TSchemObjectsArr *Owner, TObjType Type, const TGroupKeys &Keys, bool Round)
    : TPointElem(Owner, Type, Keys), fRound(Round)
{
}

void TPlainFigureElem::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &R)
{
    // SetStatePen tolerates a null canvas, but the drawing calls below dereference it.
    if (!ViewParams.Cnv)
        return;
    SetStatePen(ViewParams);
    if (fRound)
        DrawEllipseFigure(*ViewParams.Cnv, R);
    else
        DrawRectFigure(*ViewParams.Cnv, R);
}

// The last argument chooses the default figure: true draws an ellipse, false a rectangle.
TEL_Opora::TEL_Opora(TSchemObjectsArr *Owner) : TPlainFigureElem(Owner, obEL_Opora, OporaKeys, true) {}
TEL_Mufta::TEL_Mufta(TSchemObjectsArr *Owner) : TPlainFigureElem(Owner, obEL_Mufta, MuftaKeys, true) {}
TEL_VRU::TEL_VRU(TSchemObjectsArr *Owner) : TPlainFigureElem(Owner, obEL_VRU, VRUKeys, false) {}
TEL_ComApparat::TEL_ComApparat(TSchemObjectsArr *Owner) : TPlainFigureElem(Owner, obEL_ComApparat, KomAppKeys, false) {}
TBackKlapan::TBackKlapan(TSchemObjectsArr *Owner) : TPlainFigureElem(Owner, obBackKlapan, BackKlapanKeys, true) {}

TMI_Object *TBackKlapan::ExportMapInfo(TMapInfoFile &miFile)
{
    return miFile.AddEllipse({LX(), TY()}, {RX(), BY()}, 1, ColorToMIColor(ViewColBorder()), ColorToMIColor(ViewColBgnd()));
}

// ---------------------------------------------------------------------------------------------
// TRegulDH
// ---------------------------------------------------------------------------------------------

TRegulDH::TRegulDH(TSchemObjectsArr *Owner) : TPointElem(Owner, obRegulDH, RegDHKeys)
{
    // The icon belongs to the cache inside ElemIcon; all regulators share one pointer and must not
    // delete it.
    fPics.push_back(ElemIcon(QStringLiteral("ICON_REG_png")));
}

void TRegulDH::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    const TColorPair c = ExportColors(ExportParams, Clr);
    AddDXFOutline(vDXF, ExportParams, {{LX(), TY()}, {RX(), TY()}, {RX(), BY()}, {LX(), BY()}}, c.Border, c.Fill, isFill, false);
    // The text is anchored to the frame, 1 unit right of its left edge: with TY() 20 and Height()
    // 10 it lands at Y 27.
    AddDXFSignText(vDXF, ExportParams, QStringLiteral("РП"), LX() + 1, TY() + Height() - 3);
    AddDXFCaption(vDXF, ExportParams, *this, LX(), TY());
}

void TRegulDH::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &R)
{
    if (!ViewParams.Cnv)
        return;
    SetStatePen(ViewParams);
    DrawRectFigure(*ViewParams.Cnv, R);
    // The sign is left out while dragging and on figures too narrow to hold it. Its height follows
    // the view scale: at dScale 2 it is 10 pixels.
    if (!fXorPaint && R.Right - R.Left >= 8)
        DrawSignText(*ViewParams.Cnv, R, QStringLiteral("РП"), RoundToInt(ViewParams.dScale * 5),
                     SignColor(ViewParams.PaintMode, "RegDHBorderBW", "RegDHZnak"));
}

// ---------------------------------------------------------------------------------------------
// TSymbolObj
// ---------------------------------------------------------------------------------------------

TSymbolObj::TSymbolObj(TSchemObjectsArr *Owner) : TPointElem(Owner, obSymbol, SymbolKeys) {}

void TSymbolObj::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    const TColorPair c = ExportColors(ExportParams, Clr);
    AddDXFRound(vDXF, ExportParams, fXYPoint, Width() / 2.0, c.Border, c.Fill, isFill);
    AddDXFCaption(vDXF, ExportParams, *this, LX(), TY());
}

TMI_Object *TSymbolObj::ExportMapInfo(TMapInfoFile &miFile)
{
    return miFile.AddPoint(fXYPoint, 34, ColorToMIColor(ViewColBgnd()), Width());
}

void TSymbolObj::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &R)
{
    if (!ViewParams.Cnv)
        return;
    // False leaves the period colours out of the state colours.
    SetStatePen(ViewParams, false);
    // The full width serves as the radius, so the star reaches beyond R: for a square from 0 to 20
    // the centre is 10 and the first tip lies at x 29, y 4.
    const int w = R.Right - R.Left, cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
    QPolygon star;
    for (int i = 0; i < 10; ++i) {
        // Ten vertices, 36 degrees apart from 18 degrees on, alternate between tips at radius w
        // and notches at a third of it. The sine is subtracted because screen Y grows downwards,
        // which puts the third vertex, at 90 degrees, straight up.
        const double a = (18 + 36 * i) * M_PI / 180, r = i % 2 == 0 ? w : w / 3.0;
        star << QPoint(cx + RoundToInt(r * std::cos(a)), cy - RoundToInt(r * std::sin(a)));
    }
    star << star.front();
    ViewParams.Cnv->drawPolygon(star);
}
