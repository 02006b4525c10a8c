#pragma once
// The geometry block: a rectangle (corners optionally rounded) or an ellipse in the block's
// rectangle, outlined with a thickness, colour and dash style and filled unless transparent. Its
// own Width is the outline thickness; the block's extent stays the base's.
#include "print/template/VLPrintTemplateBlock.h"

class QPen;

class TPrintGeometryBlock : public TPrintBlock
{
public:
    // A black rectangle outline 0.5 mm thick, no fill.
    explicit TPrintGeometryBlock(TPrintShablon *Owner);

    // 0 rectangle, 1 ellipse; any other value draws no figure.
    int TypeFigure() const { return fTypeFigure; }
    void SetTypeFigure(int Value) { Store(fTypeFigure, Value); }
    // The outline thickness in document units (the block's extent keeps the base's Width).
    double LineWidth() const { return fWidth; }
    void SetLineWidth(double Value) { Store(fWidth, Value); }
    // The thickness in millimetres to a hundredth.
    double LineWidthMM() const;
    void SetLineWidthMM(double Value) { SetLineWidth(MMToPix(Value)); }
    int Color() const { return fColor; }
    void SetColor(int Value) { Store(fColor, Value); }
    int ContourColor() const { return fContourColor; }
    void SetContourColor(int Value) { Store(fContourColor, Value); }
    // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
    int TypeLine() const { return fTypeLine; }
    void SetTypeLine(int Value) { Store(fTypeLine, Value); }
    bool Transparent() const { return fTransparent; }
    void SetTransparent(bool Value) { Store(fTransparent, Value); }
    // Corner rounding in document units; 0 sharp corners.
    int RadiusRect() const { return fRadiusRect; }
    void SetRadiusRect(int Value) { Store(fRadiusRect, Value); }
    int RadiusRectMM() const;
    void SetRadiusRectMM(int Value) { SetRadiusRect(RoundToInt(MMToPix(Value))); }

    // The outline pen at zoom dScale: flat caps, mitre joins and the dash style, solid at a
    // thickness of exactly 1 unit.
    QPen OutlinePen(double dScale) const;

    TElemProperties GetProperties() override;
    void Draw(const TSchemViewParams &_ViewParams) override;
    QJsonObject AsJSON() const override;
    void FromJSON(const QJsonObject &JSONObject) override;

private:
    int fTypeFigure = 0;
    double fWidth = 0;
    int fColor = 0;
    int fContourColor = 0;
    int fTypeLine = 0;
    bool fTransparent = true;
    int fRadiusRect = 0;
};
