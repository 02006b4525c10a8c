#pragma once
// The base of elements that sit at one point and are drawn as a symbol or, without one, as the
// default figure of their class; the edges ending on the element follow it while it is dragged.
// This holds the parts the model shares; drawing, persistence and exchange are the classes'.
#include "model/SchemObjects.h"
#include <vector>

class TPolyPixObject;
class TSymbol;
class TVLLabel;

// An edge whose end lies on the element: the vertex of its active figure on it (0 the start,
// the last index the end) and the length label shown while the element is dragged.
struct TDepend
{
    TPolyPixObject *obj = nullptr;
    TObjType tip = obNil;
    int nVert = 0;
    TVLLabel *aLabel = nullptr;
};
using TDependsArr = std::vector<TDepend>;

class TFixedObject : public TSchemObject
{
public:
    explicit TFixedObject(TSchemObjectsArr *Owner) : TSchemObject(Owner) {}

    virtual int GetSubType() const { return 0; }
    virtual void SetSubType(int) {}
    // Draws the class's own figure into a screen rectangle.
    virtual void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) = 0;

    int SubType() const { return GetSubType(); }
    // The style's symbol; none when the element draws its own figure (or has no point style).
    TSymbol *Symbol() const;
    // Sets it with a repaint; nothing when unchanged or without a point style.
    void SetSymbol(TSymbol *Value);
    // The symbol's size when one is set, else the type's default.
    int Width() const;
    int Height() const;
    // The type's default symbol size from the registry.
    int DefWidth() const { return TypeParams().DefWidth; }
    int DefHeight() const { return TypeParams().DefHeight; }
    double LX() const { return fXYPoint.X - DefWidth() / 2.0; }
    double RX() const { return fXYPoint.X + DefWidth() / 2.0; }
    double TY() const { return fXYPoint.Y - DefHeight() / 2.0; }
    double BY() const { return fXYPoint.Y + DefHeight() / 2.0; }

    // Edges that end on the element; filled when it enters edit.
    TDependsArr depends;
};
