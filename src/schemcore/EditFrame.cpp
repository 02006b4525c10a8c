/*
 * Creates the frame for an element being edited and supplies the frame used when no factory is
 * installed. CreateEditFrame passes the view parameters, the mode and the callbacks to
 * EditFrameFactory when it is set, otherwise to TRecordingEditFrame, whose handlers transform
 * nothing and only append a line to Calls.
 */
#include "schemcore/EditFrame.h"

TEditFrameFactory EditFrameFactory;
std::unique_ptr<TEditFrame> EditFrame;

TEditFrame::TEditFrame(const TSchemViewParams &ViewParams, TTransformOp Mode, TEditFrameCallbacks Callbacks)
    : fMode(Mode), fCallbacks(std::move(Callbacks))
{
    fViewParams.Assign(ViewParams);
}

std::unique_ptr<TEditFrame> CreateEditFrame(const TSchemViewParams &ViewParams, TTransformOp Mode, TEditFrameCallbacks Callbacks)
{
    if (EditFrameFactory)
        return EditFrameFactory(ViewParams, Mode, std::move(Callbacks));
    return std::make_unique<TRecordingEditFrame>(ViewParams, Mode, std::move(Callbacks));
}

TRecordingEditFrame::TRecordingEditFrame(const TSchemViewParams &ViewParams, TTransformOp Mode, TEditFrameCallbacks Callbacks)
    : TEditFrame(ViewParams, Mode, std::move(Callbacks))
{
    // The callback may be unset; the rectangle then keeps its default value, and so does the pivot
    // taken from its centre.
    if (fCallbacks.OnGetElemRect)
        fRect = fCallbacks.OnGetElemRect();
}

void TRecordingEditFrame::Draw(const TSchemViewParams &)
{
    Calls << QStringLiteral("Draw");
}

void TRecordingEditFrame::DoLButtonDown(TMessage &Message)
{
    Calls << QStringLiteral("DoLButtonDown %1 %2").arg(Message.X()).arg(Message.Y());
}

void TRecordingEditFrame::DoLButtonUp(TMessage &Message)
{
    Calls << QStringLiteral("DoLButtonUp %1 %2").arg(Message.X()).arg(Message.Y());
}

void TRecordingEditFrame::DoMouseMove(TSchemFormBase *, TMessage &Message)
{
    Calls << QStringLiteral("DoMouseMove %1 %2 %3").arg(Message.WParam).arg(Message.X()).arg(Message.Y());
}

void TRecordingEditFrame::Adjust()
{
    // Without the callback the rectangle read earlier stays, but the call is still recorded.
    if (fCallbacks.OnGetElemRect)
        fRect = fCallbacks.OnGetElemRect();
    Calls << QStringLiteral("Adjust");
}
