#pragma once
// The editor state shared by every schematic window, the ribbon and the elements: the mode set,
// the edit operation and the snap. The main window's mode actions, the editor ribbon and the
// schematic window switch it; its mode set is shown as words in panel 1 of the active window.
#include "geo/VLGeometry.h"
#include <QString>
#include <cstdint>
#include <functional>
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
    // [mdInfo], nothing kept, no operation, no snap.
    void Init();
    // Stores the mode set and writes its words into panel 1 of the active schematic window, when
    // one is open.
    void SetMode(TSchemModeSet Value);
    // [_Mode]; no current geometry or element. With _ResetType no operation and no type chosen
    // for creation; without, opNew: the chosen type stays and the next click draws another one.
    void InitOpers(TSchemMode _Mode, bool _ResetType);
};

// What the editor state does to the windows and the objects, filled by the floors that own them:
// the mode words shown in the active schematic window's panel 1 (the schematic window), and the
// current geometry and element cleared, with the type chosen for creation when ResetType is set
// (the objects manager, when created). An empty entry does nothing.
struct TSchemStateLinks
{
    std::function<void(const QString &Words)> ShowModeWords;
    std::function<void(bool ResetType)> ClearCurrent;
};
extern TSchemStateLinks SchemStateLinks;

// The words of a mode set, in member order (" ИНФО ВЫДЕЛЕНИЕ"); empty for [mdMoveScreen].
QString SchemModeWords(TSchemModeSet Mode);

extern TSchemState SchemState;
