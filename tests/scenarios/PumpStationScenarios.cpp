// The pumping station's card as a user meets it from "Инфо" on the water network: the number of
// pumps typed and stored with Ctrl+Enter, then the pump group chart opened from the card and
// built, its curve equal to python3's group law over the stored station row.
#include "ExternalTool.h"
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/heat/NasosGraphic.h"
#include "cards/heat/PNSDat.h"
#include "model/ObjectsManadger.h"
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QToolButton>

namespace {

using Scenario = TScenario;

// The chart's curve in python3: the group law over the station's row, as (G, H) pairs.
const char *const kStationCurvePy = R"PY(
import json, sqlite3, sys
h0, s, n, schem, fixed, dh0 = sqlite3.connect(sys.argv[1]).execute(
    "SELECT Napor, Sopr, Kol, Schem, IsDopNapor, DopNapor FROM PNSTable WHERE IdObject = 1 AND Id = ?", (int(sys.argv[2]),)).fetchone()
g1, g2, cp, h = float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6])
out = []
for k in range(cp):
    g = g1 + k * (g2 - g1) / (cp - 1)
    dh = dh0 if fixed else (n * h0 - s * g * g if schem == 1 else h0 - s / (n * n) * g * g)
    if dh < 0:
        break
    out.append([g, h + dh])
print(json.dumps(out))
)PY";

} // namespace

// Runs in two passes over the same station: the first card stores new values, the second is opened
// afresh to show they were kept and to reach the chart. The python comparison comes last, so the
// checks before it run even where python3 is absent.
TEST_F(Scenario, APumpStationsPumpsAreStoredAndItsGroupChartIsBuilt)
{
    // Selecting the old text first makes the typed text replace it; otherwise the new digits would
    // join those already in the field.
    const auto retype = [](QLineEdit *Edit, const QString &Text) {
        Edit->setFocus();
        Edit->selectAll();
        TypeText(Edit, Text);
    };
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *station = ByCaption(obPNS, QStringLiteral("ПНС-1"));
    ASSERT_NE(station, nullptr);
    Bring(station);
    const TRealRect r = station->FrameRect();
    // The point lies a fifth of the way in from the frame's left and top: with Left 100 and Right
    // 200 it is x = 120. The same rectangle serves the second double click, so the view must not
    // move in between.
    DoubleClick(ScreenOf(r.Left + (r.Right - r.Left) * 0.2, r.Top + (r.Bottom - r.Top) * 0.2));
    Idle(50);
    auto *card = dynamic_cast<TPNSDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Подкачивающая насосная станция")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int id = station->Id();
    // A column name cannot be bound as a parameter, so it is pasted into the query text, and only
    // literal names are passed here; the id is bound. Each call queries again and so sees what is
    // stored at that moment.
    auto stored = [&](const char *Field) {
        return Server().Scalar(QStringLiteral("SELECT %1 FROM PNSTable WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Field)), {id});
    };

    // Three pumps in series, stored with Ctrl+Enter.
    retype(card->DBEdit5, QStringLiteral("3"));
    // One Down press must land on "ПОСЛ", so the check below also relies on the entry the station
    // starts from.
    card->SchemCBox->setFocus();
    QTest::keyClick(card->SchemCBox, Qt::Key_Down);
    EXPECT_EQ(card->SchemCBox->currentText(), QStringLiteral("ПОСЛ"));
    QTest::keyClick(card->DBEdit5, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // No passport is left open after storing, so the old card pointer is not used again; the
    // second pass looks the window up anew.
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_EQ(stored("Kol").toInt(), 3);
    // Schem 1 is the value for which the python law multiplies the head by the number of pumps.
    EXPECT_EQ(stored("Schem").toInt(), 1);
    EXPECT_DOUBLE_EQ(stored("Napor").toDouble(), 30) << "what was not changed stays";

    // Opened again: the chart from its button, built for 0 .. 600 t/h in 13 points.
    DoubleClick(ScreenOf(r.Left + (r.Right - r.Left) * 0.2, r.Top + (r.Bottom - r.Top) * 0.2));
    Idle(50);
    card = dynamic_cast<TPNSDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Подкачивающая насосная станция")));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->DBEdit5->text(), QStringLiteral("3"));
    QTest::mouseClick(card->ChartBtn, Qt::LeftButton);
    ASSERT_TRUE(Until([this] { return WindowCaptioned(QStringLiteral("Характеристика насосной группы")) != nullptr; }));
    auto *chart = dynamic_cast<TNasosGraphicForm *>(WindowCaptioned(QStringLiteral("Характеристика насосной группы")));
    ASSERT_NE(chart, nullptr);
    retype(chart->StartGEdit, QStringLiteral("0"));
    retype(chart->EndGEdit, QStringLiteral("600"));
    // Thirteen points have twelve gaps, so the step is 600 / 12 = 50 t/h.
    retype(chart->PointsEdit, QStringLiteral("13"));
    // Typed with a decimal comma as the user does; the script gets the same number as "25.5",
    // because python's float() takes only a point.
    retype(chart->HEdit, QStringLiteral("25,5"));
    QTest::mouseClick(chart->Btn, Qt::LeftButton);
    ASSERT_TRUE(Until([chart] { return !chart->NasosChart->chart()->series().isEmpty(); }));
    const auto *curve = qobject_cast<QLineSeries *>(chart->NasosChart->chart()->series().value(0));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->name(), QStringLiteral("Насосная группа"));
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // With -c the script's own arguments start at sys.argv[1], so their order here must match the
    // indexes it reads. The range, point count and head repeat what was typed into the chart form.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral("-c"), QString::fromUtf8(kStationCurvePy), Server().DatabasePath(), QString::number(id),
                                         QStringLiteral("0"), QStringLiteral("600"), QStringLiteral("13"), QStringLiteral("25.5")});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonArray want = QJsonDocument::fromJson(py->Out.toUtf8()).array();
    const QList<QPointF> got = curve->points();
    // The law stops at the first negative head, so there may be fewer than 13 points; equal sizes
    // show that both sides cut the curve at the same place. With Napor 30, three pumps in series
    // and no fixed head, the first point is (0, 3 * 30 + 25.5) = (0, 115.5).
    ASSERT_EQ(got.size(), want.size());
    // Output that is not valid JSON gives an empty array, and two empty curves would match; this
    // rules that out.
    ASSERT_GT(got.size(), 3);
    for (int k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].x(), want[k].toArray()[0].toDouble(), 1e-9) << k;
        EXPECT_NEAR(got[k].y(), want[k].toArray()[1].toDouble(), 1e-9) << k;
    }
    chart->close();
    card->close();
}
