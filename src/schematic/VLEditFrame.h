#pragma once
// The drawn edit frame: a dotted rectangle with grips around the element being edited. A drag
// of the body moves the element, a drag of a grip scales it about the opposite side or corner,
// and in the rotate mode a vertical drag turns it about a pivot shown as a red dot (moved by a
// press on a grip or by Ctrl and a click). It knows nothing of elements: everything goes through
// the callbacks of TEditFrame, so the symbol editor and the report designer use it too.
#include "schemcore/EditFrame.h"
#include <array>
#include <cstdint>

class QPainter;

enum TSelectionFrameOption : std::uint8_t {
    sfoCenterMarker,
    sfoBorderLine,
    sfoWideBorder,
    sfoResizeMarkers,
    sfoHollowBody,
    sfoHitSelObject,
    sfoProportional,
};
using TSelectionFrameOptions = unsigned; // bits of TSelectionFrameOption
constexpr TSelectionFrameOptions FrameOpt(TSelectionFrameOption o) { return 1u << o; }

enum TResizeMarkerLocation : std::uint8_t { rmlOutside, rmlInside, rmlCentered };
enum THitElement : std::uint8_t { heNone, heBody, heSelObject, heCenterMarker, heResizeMarker, heWideBorder };
enum TSide : std::uint8_t { sdN, sdS, sdE, sdW, sdNE, sdNW, sdSE, sdSW };
using TSides = unsigned; // bits of TSide
constexpr TSides SideBit(TSide s) { return 1u << s; }

// The frame's geometry in pixels of one view.
struct TSelectionFrameDrawData
{
    TRealRect BodyRect;               // the frame, unrounded
    TRect FrameRect;                  // the same rounded outwards
    std::array<TRect, 8> ResizeMarkers;
    std::array<TRect, 4> WideBounds;
    TRect CenterMarker;
    unsigned MoveElements = 0;        // bits of THitElement whose drag moves the element
    TSides DeniedMarkers = 0;         // resize markers that cannot be used
    bool Usable = true;               // false in a view without a finite scale: nothing drawn or hit
};

class TVLEditFrame : public TEditFrame
{
public:
    // The live view of the window the frame works in; none: the view it was made with, brought
    // up to date by every screen drawing.
    using TViewSource = std::function<const TSchemViewParams *()>;

    TVLEditFrame(const TSchemViewParams &ViewParams, TTransformOp Mode, TEditFrameCallbacks Callbacks);

    void Draw(const TSchemViewParams &ViewParams) override;
    void DoLButtonDown(TMessage &Message) override;
    void DoLButtonUp(TMessage &Message) override;
    void DoMouseMove(TSchemFormBase *Sender, TMessage &Message) override;
    void Adjust() override;
    TRealPoint OporPoint() const override { return fOporPoint; }
    bool TakesPress(int X, int Y) override { return fMode == opRotate || HitTest({X, Y}); }

    // Finds the part under a pixel point of the frame's view (HitElement, the marker hit, the
    // grab); true when the frame was hit (a denied marker too, with no part).
    virtual bool HitTest(const TPoint &P);
    // Applies a transform to the frame and the element; the frame goes back when the scaled
    // frame would collapse in a scaled direction, the data are not finite or the element refuses.
    virtual bool DoTransform(const TTransformData &Data);

    // The geometry of the frame in a view.
    TSelectionFrameDrawData CalcDrawData(const TSchemViewParams &View) const;
    const TSelectionFrameDrawData &DrawData() const { return fDrawData; }

    const TRealRect &FrameRect() const { return fFrameRect; }
    void SetFrameRect(const TRealRect &R) { fFrameRect = R; }
    TSelectionFrameOptions Options() const { return fOptions; }
    void SetOptions(TSelectionFrameOptions O) { fOptions = O; }
    bool Has(TSelectionFrameOption O) const { return (fOptions & FrameOpt(O)) != 0; }
    TResizeMarkerLocation MarkerLocation() const { return fMarkerLocation; }
    void SetMarkerLocation(TResizeMarkerLocation L) { fMarkerLocation = L; }
    THitElement HitElement() const { return fHitElement; }
    TSide HitResizeMarker() const { return fHitResizeMarker; }
    // The last press hit the frame.
    bool Handled() const { return fHandled; }

    TViewSource ViewSource;

    // The 8 x 8 hatch of the wide borders: white where set.
    static bool HatchBit(int x, int y);

private:
    const TSchemViewParams &View() const;
    void Drag(const TPoint &P, bool Ctrl, bool Shift);
    // The owner's grid snapping of a dragged point; false when it left the point.
    bool GridAlign(TPoint &P) const;
    void ResizeDrag(TPoint P, const TSchemViewParams &V);
    void SetPivot(const TRealPoint &P);
    // Repaints the frame's area (and the pivot's old and new places) in every window.
    void RepaintFrame(const TRealPoint &OldPivot);
    void PaintFrame(QPainter &Cnv) const;
    void PaintMarkers(QPainter &Cnv, const TSchemViewParams &View) const;

    TRealRect fFrameRect;
    TSelectionFrameOptions fOptions = 0;
    TResizeMarkerLocation fMarkerLocation = rmlOutside;
    TSelectionFrameDrawData fDrawData;
    bool fHandled = false;
    TPoint fPrevPt;
    TRealPoint fOporPoint;
    THitElement fHitElement = heNone;
    TSide fHitResizeMarker = sdN;
    TSide fHitWideBoundRect = sdN;
    TRealPoint fHitDisplacement;
    TRealPoint fHitOppositePt;
};

// Makes drawn frames from now on: a frame made on a schematic window's view follows the active
// window's view.
void InstallEditFrame();
