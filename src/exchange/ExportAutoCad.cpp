/*
 * Builds a DXF drawing from layer records and saves it in one step at the end. ExportDXFDrawing
 * prepares the line types, opens a layer for each ticked record and lets the functions registered
 * in ExportDXFLinks fill it. The point and text helpers both convert through SchemToDXFPoint, so
 * scale, offset and the mirrored Y axis stay the same for points and captions.
 */
#include "exchange/ExportAutoCad.h"
#include "exchange/ExchangeIO.h"
#include "platform/core/TextError.h"

#include <QFont>
#include <QFontMetricsF>
#include <cmath>

QVector<TExpLayerRec> ExpLayers;
QString ExpFileName;
TExportDXFLinks ExportDXFLinks;

const std::vector<TDXFLineType> &DXFLineTypes()
{
    static const std::vector<TDXFLineType> types = {
        {"_SOLID", {5, 0}},
        {"_DASH", {5, -2}},
        {"_DOT", {2, -2}},
        {"_DASHDOT", {5, -2, 2, -2}},
        {"_DASHDOTDOT", {5, -2, 2, -2, 2, -2}},
        {"ACADISO06W100", {24, -3, 0, -3, 0, -3, 0, -3}},
    };
    return types;
}

// Y is mirrored, so a larger schematic Y lies lower in the drawing. With Scale 2, dX 5 and dY 100,
// the point (10, 20) becomes (20 - 5, 100 - 40) = (15, 60).
void SchemToDXFPoint(TFPoint &P, const TDXFExportParams &Params, double X, double Y)
{
    P.X = X * Params.Scale - Params.dX;
    P.Y = Params.dY - Y * Params.Scale;
    P.Z = 0;
}

int AddDXFPoint(TdxfExportData &Data, const TDXFExportParams &Params, double X, double Y)
{
    // The first vertex list is created on demand, so the first point added to empty Data gets
    // index 0.
    if (Data.Points.empty())
        Data.Points.emplace_back();
    TFPoint p;
    SchemToDXFPoint(p, Params, X, Y);
    Data.Points.front().push_back(p);
    return int(Data.Points.front().size()) - 1;
}

void FreeDXFPoints(TdxfExportData &Data)
{
    Data.Points.clear();
}

void AddDXFText(TsgDXFExport &DXF, const TDXFExportParams &Params, const QString &Text, int Flag, float X, float Y,
                float xCap, float yCap, int Angle, const QString &FontName, int FontHeight, int Color)
{
    Q_UNUSED(Flag);
    TdxfExportData t;
    t.Color = Color;
    t.Rotation = Angle;
    t.Text = Text;
    t.FHeight = FontHeight * 0.5;
    t.HAlign = 0;
    t.VAlign = 0;
    // The font's cell is FontHeight pixels high; the width is measured in that font.
    const int height = std::max(1, std::abs(FontHeight));
    QFont font(FontName);
    // Qt refuses a pixel size of 0 or less, hence the minimum of 1 and the absolute value above.
    font.setPixelSize(height);
    const QFontMetricsF fm(font);
    // The pixel size does not fix the height of the font's cell, so the advance is scaled to it:
    // an advance of 120 with height 20 and a measured cell of 24 gives 100.
    const double width = fm.height() > 0 ? fm.horizontalAdvance(Text) * height / fm.height() : 0;
    const double x = RoundHalfEven(xCap) + X;
    const double y = RoundHalfEven(yCap) + Y + (Angle == 0 ? double(height) : width);
    SchemToDXFPoint(t.Point, Params, x, y);
    DXF.AddText(t);
}

QVector<TExpLayerRec> MakeExpLayers()
{
    QVector<TExpLayerRec> layers;
    for (TObjType t : PaintOrder) {
        const TObjTypeParams &p = ObjTypes()[t];
        if (!p.AllowInNet(-1))
            continue;
        TExpLayerRec r;
        r.Name = p.Cap;
        r.ObjType = t;
        layers.push_back(r);
    }
    return layers;
}

bool ExportDXFDrawing(const QString &FileName, const TDXFExportParams &Params, TAutoCADVersion Version,
                      const QVector<TExpLayerRec> &Layers, QString &Error)
{
    Error.clear();
    try {
        TsgDXFExport dxf;
        dxf.SetAutoCADVer(Version);
        for (const TDXFLineType &t : DXFLineTypes())
            dxf.AddLType(QString::fromLatin1(t.Name), t.Pattern);
        dxf.SetLayerByString(QStringLiteral("0"));
        // The order of the records is the order in which layers are created and filled; the
        // current layer is set before the exporter runs, as the exporter gets no layer name.
        for (const TExpLayerRec &l : Layers) {
            if (!l.IsExport)
                continue;
            auto layer = std::make_unique<TsgExpDXFLayer>(l.Name);
            layer->SetColor(l.Color);
            dxf.SetCurrentLayer(std::move(layer));
            if (ExportDXFLinks.ObjectsArrExportDXF)
                ExportDXFLinks.ObjectsArrExportDXF(l.ObjType, dxf, Params, l.Color, l.IsFill);
        }
        if (ExportDXFLinks.LabelsExportDXF)
            ExportDXFLinks.LabelsExportDXF(dxf, Params, 0, true);
        // Saving comes after all exporters, so an exception from one of them skips the write.
        if (!dxf.SaveToFile(FileName)) {
            Error = dxf.ErrorText();
            return false;
        }
    } catch (const ETextError &e) {
        qCWarning(lcExchange) << "DXF export failed:" << e.Text();
        Error = e.Text();
        return false;
    } catch (const std::exception &e) {
        qCWarning(lcExchange) << "DXF export failed:" << e.what();
        return false;
    }
    return true;
}
