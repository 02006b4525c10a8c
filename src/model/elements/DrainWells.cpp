/*
 * Loads, paints and exports the two drainage wells and opens their result windows. Both take the
 * active network as their own when constructed. Loading a drop well's row decides through SetPics
 * whether it carries an icon, while the figures drawn here depend on the paint state and scale
 * alone.
 */
#include "model/elements/DrainWells.h"
#include "model/ElemExchange.h"
#include "model/SchemObjectLinks.h"
#include "model/ObjectsManadger.h"
#include "exchange/VLMapInfo.h"
#include "platform/ClientDataSet.h"
#include <QPainter>

namespace {

const TGroupKeys DrKolodecKeys{cgDrKolodec, "DrKolodecBorder", "DrKolodecBgnd", "DrKolodecBorderEdit", "DrKolodecBgndEdit",
                               "DrKolodecBorderBW", "DrKolodecBgndBw"};
const TGroupKeys DrSeeWellKeys{cgDrSeeWell, "DrSeeWellBorder", "DrSeeWellBgnd", "DrSeeWellBorderEdit", "DrSeeWellBgndEdit",
                               "DrSeeWellBorderBW", "DrSeeWellBgndBw"};

} // namespace

TDrainKolodec::TDrainKolodec(TSchemObjectsArr *Owner) : TPointElem(Owner, obDrKolodec, DrKolodecKeys)
{
    fIdNetwork = ActiveNetworkId();
}

void TDrainKolodec::LoadParamsFromBase(TClientDataSet &DataSet)
{
    const TField *f = DataSet.FindField(u"IsNas");
    // A missing field and a null value both count as no pump.
    SetPics(f && !f->IsNull() && f->AsBoolean());
}

void TDrainKolodec::SetPics(bool _HasPNS)
{
    // Clearing first keeps a repeated load from adding the icon twice and drops it when the pump
    // is gone. The icon itself stays alive in ElemIcon's cache.
    fPics.clear();
    if (_HasPNS)
        fPics.push_back(ElemIcon(QStringLiteral("ICON_PNS_png")));
}

void TDrainKolodec::GetResult()
{
    if (ActiveNetworkId() > 0)
        ShowElemResult(*this, QStringLiteral("TDrKolodecHintForm"));
}

void TDrainKolodec::ResetView()
{
    TPointElem::ResetView();
    // Set after the base reset, so that these two colours are the ones that remain.
    SetColBorder(KeyColor(cgDrKolodec, "DrKolodecBorder"));
    SetColBgnd(KeyColor(cgDrKolodec, "DrKolodecBgnd"));
}

void TDrainKolodec::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &R)
{
    if (!ViewParams.Cnv)
        return;
    SetStatePen(ViewParams);
    DrawRectFigure(*ViewParams.Cnv, R);
}

TDrainSeeWell::TDrainSeeWell(TSchemObjectsArr *Owner) : TPointElem(Owner, obDrSeeWell, DrSeeWellKeys)
{
    fIdNetwork = ActiveNetworkId();
}

void TDrainSeeWell::GetResult()
{
    // The manager is tested before its active source is read, since it may be null.
    if (ActiveNetworkId() > 0 && ObjectsManadger && ObjectsManadger->ActiveIstok.Id > 0)
        ShowElemResult(*this, QStringLiteral("TDrSeeWellHintForm"));
}

void TDrainSeeWell::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    const TColorPair c = ExportColors(ExportParams, Clr);
    AddDXFRound(vDXF, ExportParams, fXYPoint, Width() / 2.0, c.Border, c.Fill, isFill);
    AddDXFSolidLine(vDXF, ExportParams, {LX(), fXYPoint.Y}, {RX(), fXYPoint.Y}, c.Border);
    AddDXFCaption(vDXF, ExportParams, *this, LX(), TY());
}

TMI_Object *TDrainSeeWell::ExportMapInfo(TMapInfoFile &_miFile)
{
    return _miFile.AddEllipse({LX(), TY()}, {RX(), BY()}, 1, ColorToMIColor(ViewColBorder()), ColorToMIColor(ViewColBgnd()));
}

void TDrainSeeWell::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &R)
{
    if (!ViewParams.Cnv)
        return;
    QPainter &c = *ViewParams.Cnv;
    SetStatePen(ViewParams);
    DrawEllipseFigure(c, R);
    // Dragging and small scales stop at the bare circle.
    if (fXorPaint || ViewParams.dScale < 0.8)
        return;
    const int cy = (R.Top + R.Bottom) / 2, cx = (R.Left + R.Right) / 2;
    // The right end is one pixel short of R.Right because DrawEllipseFigure insets the circle by
    // the same pixel. The tick below is 1.5 units long: 3 pixels at scale 2, 1 pixel at 0.8.
    c.drawLine(R.Left, cy, R.Right - 1, cy);
    c.drawLine(cx, cy, cx, cy + RoundToInt(1.5 * ViewParams.dScale));
}
