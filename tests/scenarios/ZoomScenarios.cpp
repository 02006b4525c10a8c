// Zooming a large labelled schematic as the user does, with the schematic drawn off the GUI
// thread as the program draws it: every wheel turn shows the scaled picture at once and the
// window answers its events while the frame is drawn; the picture it ends with, labels placed,
// is the one a render on the GUI thread gives.
#include "ScenarioKit.h"
#include "SchemDemoData.h"
#include "WorkerRenders.h"
#include "WaitUntil.h"
#include "labels/VLLabelObject.h"

using Scenario = TScenario;

namespace {

// Every entry's label position, set by set.
QVector<TRealPoint> LabelPositions()
{
    QVector<TRealPoint> out;
    if (TLabelsManadger *m = MainLabelsManadger())
        for (const auto &s : m->LabelsSets)
            if (s->IsActive())
                for (const auto &e : s->Elems)
                    out << e->Pos;
    return out;
}

// The window's picture (rendered on a worker) against the same view rendered on the GUI
// thread: the same pixels and the same label places.
void ExpectSameAsDrawnAtOnce(TSchemForm *f)
{
    const QImage worker = f->bufBMP.copy();
    const QVector<TRealPoint> placed = LabelPositions();
    TVLBaseSchemForm::RenderOnWorker = false;
    f->InvalidateAll();
    f->RenderAllNow();
    TVLBaseSchemForm::RenderOnWorker = true;
    EXPECT_TRUE(f->bufBMP == worker) << "the frame differs from the one drawn at once";
    EXPECT_EQ(LabelPositions(), placed);
}

// "Вид" -> "Метки": a set switched on, and its frame in.
void SwitchLabelsOn(TScenario &t, const QString &caption)
{
    TMenuDriver menu(caption);
    ASSERT_TRUE(t.ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Метки"), QStringLiteral("Метки")));
    menu.Wait();
    ASSERT_TRUE(menu.Seen);
    ASSERT_TRUE(WaitInEventLoop([&t] { return t.Schem()->PictureCurrent(); }));
}

} // namespace

TEST_F(Scenario, LabelsOfTheDemoNetworkPlacedOffTheGuiThreadLieWhereTheyArePlacedAtOnce)
{
    const TWorkerRenders workers;
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemForm *f = Schem();
    ASSERT_TRUE(f);
    ASSERT_TRUE(WaitInEventLoop([f] { return f->PictureCurrent(); }));
    SwitchLabelsOn(*this, QStringLiteral("Трубопроводы: диаметр и длина"));
    SwitchLabelsOn(*this, QStringLiteral("Потребители: нагрузка"));
    ASSERT_GT(LabelPositions().size(), 10);
    EXPECT_GT(f->WorkerRenderCount, 0);
    ExpectSameAsDrawnAtOnce(f);
}

TEST_F(Scenario, WheelZoomOnTheGeneratedNetworkAnswersEveryTurnAndEndsWithTheLabelledPictureDrawnAtOnce)
{
    const TWorkerRenders workers;
    Server().Run([](ServerEngine &e) { GenerateElements(e.Db(), 1, 100000); });
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemForm *f = Schem();
    ASSERT_TRUE(f);
    ASSERT_TRUE(WaitInEventLoop([f] { return f->PictureCurrent(); })) << f->WorkerRenderCancels << " renders cancelled";
    SwitchLabelsOn(*this, QStringLiteral("Трубопроводы: диаметр и длина"));
    ASSERT_GT(LabelPositions().size(), 1000);
    ExpectSameAsDrawnAtOnce(f);
    const int scale = f->Scale();
    const int swapped = f->WorkerRenderCount;
    // Three turns in and three out; each frame's render is kept in flight while the window is
    // checked, so that what it answers meanwhile is seen.
    TTimerProbe probe(f);
    const QPoint at(Box()->width() / 2, Box()->height() / 2);
    TRenderGate::Instance().SetHeld(true);
    for (int turn = 0; turn < 6; ++turn) {
        SCOPED_TRACE(turn);
        const QImage shown = BoxImage();
        QCoreApplication::postEvent(&probe, new QTimerEvent(1));
        Wheel(at, turn < 3 ? 1 : -1);
        ASSERT_TRUE(WaitInEventLoop([&] { return probe.Handled == 2 * turn + 1 && f->Rendering(); }));
        // the scaled picture is on the screen at once
        EXPECT_NE(BoxImage(), shown);
        QCoreApplication::postEvent(&probe, new QTimerEvent(1));
        ASSERT_TRUE(WaitInEventLoop([&] { return probe.Handled == 2 * turn + 2; }));
    }
    EXPECT_GE(probe.WhileRendering, 6) << "an event waited for the frame";
    EXPECT_EQ(f->WorkerRenderCount, swapped) << "a frame of an older view came in";
    EXPECT_NE(f->Scale(), 0);
    TRenderGate::Instance().SetHeld(false);
    ASSERT_TRUE(WaitInEventLoop([f] { return f->PictureCurrent(); }));
    EXPECT_EQ(f->WorkerRenderCount, swapped + 1);
    EXPECT_NEAR(f->Scale(), scale, scale / 100.0 + 1);
    ExpectSameAsDrawnAtOnce(f);
}
