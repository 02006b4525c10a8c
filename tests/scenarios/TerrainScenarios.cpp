// The terrain: a relief layer made in the layers panel, its surface built from the demo object's
// height points and isolines in "Параметры триангуляции", cancelled, then built and stored; the
// profile along the ruler in the window "Профиль".
#include "ScenarioKit.h"
#include "geo/terrain/VLDelaunayTriangle.h"
#include "layers/ReliefBackground.h"
#include "layers/VLLayers.h"
#include "layers/VLLayersFrame.h"
#include "layers/VLTriangulateParams.h"
#include "layers/VLTriangulateProfile.h"
#include "platform/TreeGrid.h"
#include "schematic/MeasureLineUnit.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QToolButton>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace {

using Scenario = TScenario;

int ReliefRows(TestServer &s)
{
    return s.Scalar(QStringLiteral("SELECT COUNT(*) FROM SchemLayers WHERE IdObject = 1 AND Tip = 5")).toInt();
}

QString ReliefParams(TestServer &s)
{
    return s.Scalar(QStringLiteral("SELECT Params FROM SchemLayers WHERE IdObject = 1 AND Tip = 5 ORDER BY Id DESC LIMIT 1")).toString();
}

int CountColor(const QImage &img, QColor c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == c;
    return n;
}

// The relief layer of the tree made through the panel: "Создать новый слой", "Рельеф".
TVLReliefLayer *NewReliefLayer(TLayersFrame *frame)
{
    TMenuDriver menu(QStringLiteral("Рельеф"));
    QTest::mouseClick(frame->NewLayerBtn, Qt::LeftButton);
    TScenario::Idle(100);
    EXPECT_TRUE(menu.Seen);
    return LayersManadger ? LayersManadger->ReliefLayer() : nullptr;
}

} // namespace

TEST_F(Scenario, BuildTheTerrainCancelThenStoreIt)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    auto *frame = form->LayersPanel->findChild<TLayersFrame *>();
    ASSERT_NE(frame, nullptr);
    const int rowsBefore = ReliefRows(Server());
    TVLReliefLayer *relief = NewReliefLayer(frame);
    ASSERT_NE(relief, nullptr);
    EXPECT_EQ(ReliefRows(Server()), rowsBefore + 1);
    const QString storedEmpty = ReliefParams(Server());
    ASSERT_TRUE(frame->EditFileBtn->isEnabled());

    // "Построить", then "Отмена": the surface shows until the layer is read again, nothing stored.
    {
        QString caption;
        int built = 0;
        ModalDriver d([&](QWidget *w) {
            caption = w->windowTitle();
            auto *f = qobject_cast<TTriangulateParamsForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            EXPECT_EQ(f->CreateBtn->toolTip(), QStringLiteral("Построить триангуляцию по заданным параметрам"));
            EXPECT_TRUE(f->IsGeoPointCB->isChecked() && f->IsIsolineCB->isChecked());
            QTest::mouseClick(f->CreateBtn, Qt::LeftButton);
            built = f->Triangulate()->TriangleCount();
            QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
        Idle(50);
        EXPECT_EQ(caption, QStringLiteral("Параметры триангуляции"));
        EXPECT_GT(built, 2);
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_EQ(ReliefParams(Server()), storedEmpty);

    // "Построить" with shading, "Готово": stored, and a fresh read gives the same mesh.
    std::multiset<std::array<std::array<double, 3>, 3>> inMemory;
    {
        ModalDriver d([&](QWidget *w) {
            auto *f = qobject_cast<TTriangulateParamsForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            QTest::mouseClick(f->CreateBtn, Qt::LeftButton);
            f->EdgeWidthEdit->clear();
            QTest::keyClicks(f->EdgeWidthEdit, QStringLiteral("256"));
            QTest::mouseClick(f->OkBtn, Qt::LeftButton); // refused: the dialog stays
            EXPECT_TRUE(f->isVisible());
            f->EdgeWidthEdit->clear();
            QTest::keyClicks(f->EdgeWidthEdit, QStringLiteral("1"));
            f->IsLightCB->setChecked(true);
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
        Idle(50);
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_TRUE(messages.contains(QStringLiteral("Толщина линий должна быть целым числом от 0 до 255.")));
    const QString stored = ReliefParams(Server());
    ASSERT_NE(stored, storedEmpty);
    auto *b = dynamic_cast<TReliefBackground *>(relief->Background());
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < b->Triangulate.TriangleCount(); ++i) {
        std::array<std::array<double, 3>, 3> k;
        for (int n = 0; n < 3; ++n) {
            const TDTNode *node = b->Triangulate.GetTriangle(i)->Nodes[n];
            k[size_t(n)] = {node->X, node->Y, node->Z};
        }
        std::sort(k.begin(), k.end());
        inMemory.insert(k);
    }
    TDelaunayTriangle reread;
    ASSERT_TRUE(reread.LoadParams(stored));
    EXPECT_TRUE(reread.IsLight());
    std::multiset<std::array<std::array<double, 3>, 3>> fromServer;
    for (int i = 0; i < reread.TriangleCount(); ++i) {
        std::array<std::array<double, 3>, 3> k;
        for (int n = 0; n < 3; ++n) {
            const TDTNode *node = reread.GetTriangle(i)->Nodes[n];
            k[size_t(n)] = {node->X, node->Y, node->Z};
        }
        std::sort(k.begin(), k.end());
        fromServer.insert(k);
    }
    EXPECT_EQ(fromServer, inMemory);

    // The shaded surface shows under the network, and the cursor read-out gives its height.
    const double cx = (reread.MinX() + reread.MaxX()) / 2, cy = (reread.MinY() + reread.MaxY()) / 2;
    const QPoint at = ScreenOf(cx, cy);
    MoveTo(at);
    Idle(20);
    EXPECT_TRUE(Schem()->CoordsText(at.x(), at.y()).contains(QStringLiteral(" ; Z: ")));
    const QImage img = BoxImage();
    int grey = 0;
    for (int g = 100; g < 255; ++g)
        grey += CountColor(img.copy(QRect(at - QPoint(20, 20), QSize(40, 40))), QColor(g, g, g));
    EXPECT_GT(grey, 200);
}

TEST_F(Scenario, TerrainProfileAlongTheRuler)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    auto *frame = form->LayersPanel->findChild<TLayersFrame *>();
    ASSERT_NE(frame, nullptr);
    TVLReliefLayer *relief = NewReliefLayer(frame);
    ASSERT_NE(relief, nullptr);
    {
        ModalDriver d([](QWidget *w) {
            if (auto *f = qobject_cast<TTriangulateParamsForm *>(w)) {
                QTest::mouseClick(f->CreateBtn, Qt::LeftButton);
                QTest::mouseClick(f->OkBtn, Qt::LeftButton);
            } else {
                w->close();
            }
        });
        QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
        Idle(50);
    }
    auto *b = dynamic_cast<TReliefBackground *>(relief->Background());
    ASSERT_TRUE(b && b->Triangulate.TriangleCount() > 2);
    const TDelaunayTriangle &m = b->Triangulate;

    // "Линейка": the add toggle down, two points across the surface, "Профиль".
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Линейка")));
    Idle(20);
    TMeasureLineForm *ruler = MeasureLine().Form();
    ASSERT_NE(ruler, nullptr);
    QTest::mouseClick(ruler->MLAddPointEBtn, Qt::LeftButton);
    const double w = m.MaxX() - m.MinX(), h = m.MaxY() - m.MinY();
    const QPoint a = ScreenOf(m.MinX() + w * 0.2, m.MinY() + h * 0.3);
    const QPoint e = ScreenOf(m.MinX() + w * 0.8, m.MinY() + h * 0.6);
    Click(a);
    Click(e);
    Idle(20);
    ASSERT_EQ(MeasureLine().Count(), 2);
    QList<QPointF> points;
    QString caption, axis;
    {
        ModalDriver d([&](QWidget *w) {
            caption = w->windowTitle();
            if (auto *f = qobject_cast<TProfileForm *>(w)) {
                points = f->Series1->points();
                axis = f->BottomAxis->titleText();
            }
            w->close();
        });
        QTest::mouseClick(ruler->ProfileBtn, Qt::LeftButton);
        Idle(50);
    }
    EXPECT_EQ(caption, QStringLiteral("Профиль"));
    EXPECT_EQ(axis, QStringLiteral("Длина, м"));
    ASSERT_GE(points.size(), 2);
    for (int i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].x(), std::round(points[i].x()));
        if (i > 0)
            EXPECT_GE(points[i].x(), points[i - 1].x());
    }
    EXPECT_EQ(points.front().x(), 0);
    EXPECT_NEAR(points.back().x(), MeasureLine().mLength(), 1.0);
    EXPECT_NEAR(points.front().y(), m.GetZ(MeasureLine().Vertex(0).X, MeasureLine().Vertex(0).Y), 1e-6);
}
