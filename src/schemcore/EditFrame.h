#pragma once
// The edit frame: a rectangle with grips around the element being edited that turns mouse drags
// into moves, scalings and rotations of it. It works through five callbacks bound to the element
// (its rectangle, its hit test, the transformation, and the two halves of its repaint bracket).
// The editor tools install the drawn frame through EditFrameFactory; until then the frame only
// records what it was asked (TRecordingEditFrame).
#include "geo/VLGeometry.h"
#include "schemcore/SchemMessage.h"
#include "schemcore/SchemViewParams.h"
#include <QStringList>
#include <functional>
#include <memory>

class TSchemFormBase;

struct TEditFrameCallbacks
{
    // The element the callbacks are bound to (its owner frees the frame before it goes).
    const void *Element = nullptr;
    // The world rectangle to frame.
    std::function<TRealRect()> OnGetElemRect;
    // X, Y in scaled world units (window pixel plus the view's offset).
    std::function<bool(double X, double Y, double Sc)> OnHitTestElem;
    // Applies a transformation of the frame's drag; true when it was applied.
    std::function<bool(const TSchemViewParams &ViewParams, const TTransformData &Data)> OnElemTransform;
    std::function<void(bool CalcRect)> OnBeginUpdate;
    std::function<void(bool CalcRect)> OnEndUpdate;
    // Snaps a dragged window point to the element's grid; false leaves it. Unset: no snapping.
    std::function<bool(int &X, int &Y)> OnGridAlign;
};

class TEditFrame
{
public:
    TEditFrame(const TSchemViewParams &ViewParams, TTransformOp Mode, TEditFrameCallbacks Callbacks);
    virtual ~TEditFrame() = default;
    TEditFrame(const TEditFrame &) = delete;
    TEditFrame &operator=(const TEditFrame &) = delete;

    virtual void Draw(const TSchemViewParams &ViewParams) = 0;
    virtual void DoLButtonDown(TMessage &Message) = 0;
    virtual void DoLButtonUp(TMessage &Message) = 0;
    virtual void DoMouseMove(TSchemFormBase *Sender, TMessage &Message) = 0;
    // Reads the element's rectangle again.
    virtual void Adjust() = 0;
    // The rotation pivot (world).
    virtual TRealPoint OporPoint() const = 0;
    // Whether a press at a window point is the frame's, though it misses the element (a grip
    // outside it; anywhere for a rotate frame); the stand-in takes none.
    virtual bool TakesPress(int X, int Y)
    {
        (void)X;
        (void)Y;
        return false;
    }

    TTransformOp Mode() const { return fMode; }
    const TEditFrameCallbacks &Callbacks() const { return fCallbacks; }

protected:
    TSchemViewParams fViewParams;
    TTransformOp fMode;
    TEditFrameCallbacks fCallbacks;
};

// The stand-in frame: it keeps the element's rectangle (read at creation and by Adjust) and its
// centre as the pivot, and records every call as one line ("Draw", "DoLButtonDown 10 20",
// "DoLButtonUp 10 20", "DoMouseMove 1 10 20" with the key state, "Adjust").
class TRecordingEditFrame : public TEditFrame
{
public:
    TRecordingEditFrame(const TSchemViewParams &ViewParams, TTransformOp Mode, TEditFrameCallbacks Callbacks);
    void Draw(const TSchemViewParams &ViewParams) override;
    void DoLButtonDown(TMessage &Message) override;
    void DoLButtonUp(TMessage &Message) override;
    void DoMouseMove(TSchemFormBase *Sender, TMessage &Message) override;
    void Adjust() override;
    TRealPoint OporPoint() const override { return fRect.Center(); }

    const TRealRect &Rect() const { return fRect; }
    QStringList Calls;

private:
    TRealRect fRect;
};

using TEditFrameFactory =
    std::function<std::unique_ptr<TEditFrame>(const TSchemViewParams &ViewParams, TTransformOp Mode, TEditFrameCallbacks Callbacks)>;
// Makes the frames; unset: recording frames.
extern TEditFrameFactory EditFrameFactory;
// A new frame by the factory.
std::unique_ptr<TEditFrame> CreateEditFrame(const TSchemViewParams &ViewParams, TTransformOp Mode, TEditFrameCallbacks Callbacks);

// The frame of the element being edited; none when none. Its owner (the element) replaces and
// frees it.
extern std::unique_ptr<TEditFrame> EditFrame;
