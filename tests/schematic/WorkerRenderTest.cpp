// The schematic window rendering on a worker: the picture swapped in equals the one rendered on
// the GUI thread, the window handles events while a render is in flight and shows the last
// picture meanwhile, a newer view cancels the older render and input that may change the
// schematic cancels it before it is handled; a new window's first picture is rendered in its paint.
#include "SchemWindowTestKit.h"
#include "WorkerRenders.h"
#include "WaitUntil.h"
#include <QKeyEvent>
#include <QSet>
#include <optional>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

class WorkerRender : public SchemWindowFixture
{
protected:
    void SetUp() override
    {
        SchemWindowFixture::SetUp();
        ParamSet.Grid.Visible = true;
        const TSchemViewParams &v = Form->View();
        for (int i = 0; i < 300; ++i)
            Make(obBuild, i + 1, (20 + 30 * (i % 30) + v.DeltaX) / v.dScale, (20 + 25 * (i / 30) + v.DeltaY) / v.dScale);
        fWorkers.emplace();
    }
    void TearDown() override
    {
        fWorkers.reset();
        SchemWindowFixture::TearDown();
    }
    std::optional<TWorkerRenders> fWorkers;
    // Waits until the worker's picture of the whole view is in the buffer.
    bool Current()
    {
        Form->SBox->update();
        return WaitInEventLoop([this] { return Form->PictureCurrent(); });
    }
    // The view rendered on the GUI thread.
    QImage RenderedAtOnce()
    {
        TVLBaseSchemForm::RenderOnWorker = false;
        Form->InvalidateAll();
        Form->RenderAllNow();
        TVLBaseSchemForm::RenderOnWorker = true;
        return Form->bufBMP.copy();
    }
    void WheelAt(QPoint At, int Steps, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QWheelEvent e(QPointF(At), QPointF(Form->SBox->mapToGlobal(At)), QPoint(), QPoint(0, 120 * Steps), Qt::NoButton,
                      Mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Form->SBox, &e);
    }
    // Starts a render that stays parked (the gate held).
    void StartHeldRender()
    {
        TRenderGate::Instance().SetHeld(true);
        Form->Repaint();
        Form->SBox->update();
        ASSERT_TRUE(WaitInEventLoop([this] { return Form->Rendering(); }));
    }
};

TEST_F(WorkerRender, ThePictureSwappedInEqualsTheOneRenderedAtOnce)
{
    Form->Repaint();
    ASSERT_TRUE(Current());
    EXPECT_GE(Form->WorkerRenderCount, 1);
    const QImage worker = Form->bufBMP.copy();
    const QImage direct = RenderedAtOnce();
    EXPECT_TRUE(worker == direct);
    // the content is there: the grid and the objects are drawn
    EXPECT_NE(worker.pixel(worker.width() / 2, worker.height() / 2), worker.pixel(0, 0)) << "nothing drawn";
}

TEST_F(WorkerRender, EventsAreHandledWhileARenderIsInFlightAndTheLastPictureStays)
{
    Form->Repaint();
    ASSERT_TRUE(Current());
    const QImage before = Form->bufBMP.copy();
    const int swapped = Form->WorkerRenderCount;
    StartHeldRender();
    TTimerProbe probe(Form);
    QCoreApplication::postEvent(&probe, new QTimerEvent(1));
    ASSERT_TRUE(WaitInEventLoop([&] { return probe.Handled == 1; }));
    EXPECT_EQ(probe.WhileRendering, 1);
    EXPECT_TRUE(Form->Rendering());
    EXPECT_TRUE(Form->bufBMP == before);
    EXPECT_EQ(Form->WorkerRenderCount, swapped);
    TRenderGate::Instance().SetHeld(false);
    ASSERT_TRUE(Current());
    EXPECT_EQ(Form->WorkerRenderCount, swapped + 1);
    EXPECT_TRUE(Form->bufBMP == RenderedAtOnce());
}

TEST_F(WorkerRender, WheelStepsShowTheScaledPictureAndOnlyTheLastViewIsSwappedIn)
{
    Form->Repaint();
    ASSERT_TRUE(Current());
    const QImage before = Form->bufBMP.copy();
    const int swapped = Form->WorkerRenderCount;
    const int scale = Form->Scale();
    StartHeldRender();
    const QPoint at(Form->SBox->width() / 3, Form->SBox->height() / 2);
    for (int i = 0; i < 3; ++i) {
        WheelAt(at, 1);
        Form->SBox->update();
        ASSERT_TRUE(WaitInEventLoop([this] { return Form->Rendering(); }));
    }
    EXPECT_NE(Form->Scale(), scale);
    // the stretched picture shows at once
    EXPECT_FALSE(Form->bufBMP == before);
    EXPECT_EQ(Form->WorkerRenderCount, swapped);
    TRenderGate::Instance().SetHeld(false);
    ASSERT_TRUE(Current());
    EXPECT_EQ(Form->WorkerRenderCount, swapped + 1) << "a render of an older view was swapped in";
    EXPECT_TRUE(Form->bufBMP == RenderedAtOnce());
    // and back out without waiting: each step cancels the render of the one before
    for (int i = 0; i < 3; ++i)
        WheelAt(at, -1);
    ASSERT_TRUE(Current());
    EXPECT_EQ(Form->WorkerRenderCount, swapped + 2);
    EXPECT_NEAR(Form->Scale(), scale, 2);
    EXPECT_TRUE(Form->bufBMP == RenderedAtOnce());
}

TEST_F(WorkerRender, AMoveByTheWheelShowsTheMovedPictureAtOnce)
{
    Form->Repaint();
    ASSERT_TRUE(Current());
    const QImage before = Form->bufBMP.copy();
    const int w = before.width(), h = before.height();
    const int dx = Form->View().DeltaX, dy = Form->View().DeltaY;
    TRenderGate::Instance().SetHeld(true);
    // Shift and the wheel turned towards the user: 25 pixels to the right, then Ctrl: 25 down
    WheelAt(QPoint(w / 2, h / 2), -1, Qt::ShiftModifier);
    WheelAt(QPoint(w / 2, h / 2), -1, Qt::ControlModifier);
    EXPECT_EQ(Form->View().DeltaX, dx + 25);
    EXPECT_EQ(Form->View().DeltaY, dy + 25);
    ASSERT_TRUE(WaitInEventLoop([this] { return Form->Rendering(); }));
    // the last picture, moved, with the uncovered bands in the workplace's colour (white here)
    EXPECT_TRUE(Form->bufBMP.copy(0, 0, w - 25, h - 25) == before.copy(25, 25, w - 25, h - 25));
    QSet<QRgb> band;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x >= w - 25 || y >= h - 25)
                band << Form->bufBMP.pixel(x, y);
    EXPECT_EQ(band, QSet<QRgb>{qRgb(255, 255, 255)});
    TRenderGate::Instance().SetHeld(false);
    ASSERT_TRUE(Current());
    EXPECT_TRUE(Form->bufBMP == RenderedAtOnce());
}

TEST_F(WorkerRender, InputThatMayChangeTheSchematicCancelsTheRenderBeforeItIsHandled)
{
    StartHeldRender();
    const int cancels = Form->WorkerRenderCancels;
    // a key the window handles: the parked render unwinds before the handler runs
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F24, Qt::NoModifier);
    QCoreApplication::sendEvent(Form->SBox, &press);
    ASSERT_TRUE(WaitInEventLoop([&] { return Form->WorkerRenderCancels > cancels; }));
    // the area waits again and renders once the gate opens
    TRenderGate::Instance().SetHeld(false);
    ASSERT_TRUE(Current());
    EXPECT_TRUE(Form->bufBMP == RenderedAtOnce());
}

TEST_F(WorkerRender, DrawingOnTheGuiThreadStopsTheRendersFirst)
{
    StartHeldRender();
    // a synchronous render of an area (a rubber line removed) does not wait for the gate
    Form->RestoreArea(TRect{0, 0, 50, 50});
    EXPECT_EQ(TRenderGate::Instance().Running(), 0);
    EXPECT_FALSE(Form->Rendering());
    TRenderGate::Instance().SetHeld(false);
    ASSERT_TRUE(Current());
    EXPECT_TRUE(Form->bufBMP == RenderedAtOnce());
}

TEST_F(WorkerRender, ANewWindowsFirstPictureIsRenderedInItsPaintAndLaterOnesOnAWorker)
{
    Main->acNewWindowExecute();
    TSchemForm *second = TSchemForm::Active();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, Form);
    ASSERT_EQ(second->RenderCount, 0);
    second->SBox->repaint();
    // the paint that shows the window has its picture: nothing was handed to a worker
    EXPECT_EQ(second->RenderCount, 1);
    EXPECT_TRUE(second->PictureCurrent());
    EXPECT_FALSE(second->Rendering());
    EXPECT_EQ(second->WorkerRenderCount, 0);
    second->Repaint();
    second->SBox->repaint();
    EXPECT_TRUE(second->Rendering());
    ASSERT_TRUE(WaitInEventLoop([second] { return second->PictureCurrent(); }));
    EXPECT_GE(second->WorkerRenderCount, 1);
}

} // namespace
