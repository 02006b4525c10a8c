// Zooming a large labelled schematic as the user does, with the schematic drawn off the GUI
// thread as the program draws it: every wheel turn shows the scaled picture at once and the
// window answers its events while the frame is drawn; the picture it ends with, labels placed,
// is the one a render on the GUI thread gives. Over the whole network the labels fill in: the
// picture shows those placed so far while the placement runs in parts.
#include "ScenarioKit.h"
#include "SchemDemoData.h"
#include "WorkerRenders.h"
#include "WaitUntil.h"
#include "app/settings/ParamsForm.h"
#include "labels/VLLabelObject.h"
#include "platform/TreeGrid.h"
#include "schematic/FrameProgress.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>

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

// Pictures of a frame in progress a few times a second, so that a placement of a second or less
// shows some.
struct TFramePartsOften
{
    const int was = TFrameProgress::Interval;
    TFramePartsOften() { TFrameProgress::Interval = 20; }
    ~TFramePartsOften() { TFrameProgress::Interval = was; }
    TFramePartsOften(const TFramePartsOften &) = delete;
    TFramePartsOften &operator=(const TFramePartsOften &) = delete;
};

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

TEST_F(Scenario, LabelsFillInOverTheWholeGeneratedNetworkWhileTheWindowAnswersAndEndAsPlacedAtOnce)
{
    const TWorkerRenders workers;
    const TFramePartsOften often;
    Server().Run([](ServerEngine &e) { GenerateElements(e.Db(), 1, 100000); });
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // "Помощь" -> "Настройки" -> "Отображение": "Автоматическое позиционирование меток" checked
    {
        ModalDriver drive([](QWidget *w) {
            auto *f = qobject_cast<TParamsForm *>(w);
            ASSERT_NE(f, nullptr);
            TTreeNode *n = f->PagesTreeView->FindById(4);
            ASSERT_NE(n, nullptr);
            QTest::mouseClick(f->PagesTreeView->viewport(), Qt::LeftButton, {}, f->PagesTreeView->CellRect(n, 0).center());
            QCheckBox *c = f->cbAutoLabelsPosition;
            if (!c->isChecked())
                QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2));
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Помощь"), QStringLiteral("Настройки")));
        ASSERT_FALSE(drive.timedOut);
    }
    ASSERT_TRUE(ParamSet.AutoLabelsPosition);
    TSchemForm *f = Schem();
    ASSERT_TRUE(f);
    ASSERT_TRUE(WaitInEventLoop([f] { return f->PictureCurrent(); }));
    SwitchLabelsOn(*this, QStringLiteral("Трубопроводы: диаметр и длина"));
    const QPoint at(Box()->width() / 2, Box()->height() / 2);
    TTimerProbe probe(f);
    // Events posted one by one while the frame is in flight, each answered; the first picture of
    // the frame in progress is kept.
    QImage firstPart;
    const auto answerUntilDrawn = [&](const std::function<bool()> &Stop) {
        const int parts = f->WorkerFrameParts;
        while (!Stop()) {
            QCoreApplication::postEvent(&probe, new QTimerEvent(1));
            const int handled = probe.Handled + 1;
            ASSERT_TRUE(WaitInEventLoop([&] { return probe.Handled >= handled; }));
            if (firstPart.isNull() && f->WorkerFrameParts > parts)
                firstPart = BoxImage();
        }
    };
    // Out to the whole network; a turn while the labels of the view before fill in cancels them.
    const int cancels = f->WorkerRenderCancels;
    for (int turn = 0; turn < 3; ++turn)
        Wheel(at, -1);
    answerUntilDrawn([f] { return f->WorkerFrameParts > 0 || f->PictureCurrent(); });
    ASSERT_FALSE(f->PictureCurrent()) << "the labels were placed before any picture of them came";
    const int partsBefore = f->WorkerFrameParts;
    Wheel(at, -1);
    EXPECT_GT(f->WorkerRenderCancels, cancels);
    firstPart = QImage();
    answerUntilDrawn([f] { return f->PictureCurrent(); });
    EXPECT_GT(f->WorkerFrameParts, partsBefore) << "no labels were shown while they were placed";
    EXPECT_GT(probe.WhileRendering, 0) << "an event waited for the frame";
    ASSERT_FALSE(firstPart.isNull());
    const QImage shown = BoxImage();
    EXPECT_NE(firstPart, shown) << "the first picture already had every label";
    ASSERT_GT(LabelPositions().size(), 1000);
    ExpectSameAsDrawnAtOnce(f);
}
