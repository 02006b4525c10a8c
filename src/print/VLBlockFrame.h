#pragma once
// The frame of a print block, of a template's printable area and of a report object: which
// sides of a rectangle carry a border line and how that line looks. A plain value; it draws
// itself through a view and is stored as a JSON object with its width in millimetres.
#include "geo/VLGeometry.h"
#include <QJsonObject>
#include <QPen>
#include <QStringList>
#include <cstdint>

struct TSchemViewParams;

// The sides switched on by TBlockFrame::SetEdges.
enum TVLFrameType : std::uint8_t { vlftLeft, vlftRight, vlftTop, vlftBottom, vlftAll, vlftNo };

// Line types 0..4 as offered in the property lists: "сплошная", "штрих", "точка", "штрих-точка",
// "штрих-точка-точка".
const QStringList &FrameLineTypeNames();

// The pen of frame and figure outlines: width in canvas pixels (below 1: 1), square caps, mitre
// joins, the dash pattern of LineType 1..4 (any other value solid), colour $BBGGRR.
QPen FramePen(int Color, int LineType, int WidthPixels);

struct TBlockFrame
{
    int Color = 0;
    int LineType = 0;
    double Width = 0; // document units
    bool Left = false;
    bool Right = false;
    bool Top = false;
    bool Bottom = false;

    // Black, solid, 0.5 mm, no side.
    void Init();
    void SetColor(int _C) { Color = _C; }
    void SetLineType(int _LT) { LineType = _LT; }
    void SetWidth(double _W) { Width = _W; }
    // A single side switches that side on; vlftAll all four on, vlftNo all four off.
    void SetEdges(TVLFrameType _Frame);
    bool HasEdges() const { return Left || Right || Top || Bottom; }
    // The sides of the rectangle _P1 (top left) to _P2 (bottom right), canvas pixels; nothing
    // without a side or without a canvas.
    void Draw(const TSchemViewParams &_ViewParams, const TPoint &_P1, const TPoint &_P2) const;
    // The canvas pen width at the view's zoom: round(Width x dScale), at least 1.
    int PixelWidth(double dScale) const;

    QJsonObject AsJSON() const;
    // Members missing or of another type read as 0 or false; anything but an object (none)
    // leaves the frame as it is.
    void FromJSON(const QJsonValue &_JVal);

    bool operator==(const TBlockFrame &) const = default;
};
