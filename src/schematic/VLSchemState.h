#pragma once
// The editor state shared by every schematic window, the ribbon and the elements: the mode set,
// the edit operation and the snap. Plain data; the schematic window switches it.
#include "geo/VLGeometry.h"
#include <cstdint>
#include <vector>

enum TSchemMode : std::uint8_t {
    mdInfo, mdEdit, mdDelete, mdSelect, mdMarker, mdMoveScreen, mdRastr, mdGroupEdit, mdMeasureLine, mdSetLink
};
using TSchemModeSet = TEnumSet<TSchemMode>;

// The operation in edit mode.
enum TEditOper : std::uint8_t {
    opNil, opNew, opAddPointE, opAddPointB, opAddPointEdge, opDelPoint, opDevideUch, opPenVertext, opGeomRect
};

// Kind of the current snap; ptNil when the cursor is not snapped. Scoped: the property kinds of
// the inspector have a ptVertex too.
enum class TPrivyazkaType : std::uint8_t { ptNil, ptVertex, ptMiddle, ptCenter, ptCross, ptNormal, ptNear, ptContinue };

struct TPrivyazka
{
    TPrivyazkaType tip = TPrivyazkaType::ptNil;
    TRealPoint Pos; // world position; meaningful only while tip is not ptNil
    // Edges met at the vertex last snapped to, for continuation snapping: P1 that vertex, P2 its
    // neighbour along the edge.
    std::vector<TRealLine> ContSegments;
};

struct TSchemState
{
    TSchemModeSet fMode{mdInfo};
    TSchemModeSet fMode_Old; // the set kept while the screen is dragged
    TEditOper fOper = opNil;
    TPrivyazka Privyazka;

    bool Has(TSchemMode m) const { return fMode.Contains(m); }
    void SetOper(TEditOper Value) { fOper = Value; }
};

extern TSchemState SchemState;
