// Data labels as the user meets them: "Вид" -> "Метки" lists the label sets and switches one on,
// "Обновить" reads the values again, "Отключить" hides them all; the drawing export writes them.
#include "ScenarioKit.h"
#include "ExchangeTestKit.h"
#include "exchange/ExportAutoCadForm.h"
#include "labels/VLLabelObject.h"
#include <QPushButton>
#include <QTemporaryDir>

using Scenario = TScenario;

namespace {

const QString kPipes = QStringLiteral("Трубопроводы: диаметр и длина");
const QString kConsumers = QStringLiteral("Потребители: нагрузка");

// Pixels that differ between two pictures of the drawing box.
int Differ(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

TCommonLabelSet *SetCaptioned(const QString &caption)
{
    TLabelsManadger *m = MainLabelsManadger();
    if (m)
        for (const auto &s : m->LabelsSets)
            if (s->Caption == caption)
                return s.get();
    return nullptr;
}

// Chooses a set in the list under "Вид" -> "Метки"; the list's items.
QStringList ChooseLabelSet(TScenario &t, const QString &caption)
{
    TMenuDriver menu(caption);
    EXPECT_TRUE(t.ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Метки"), QStringLiteral("Метки")));
    TScenario::Idle(50);
    EXPECT_TRUE(menu.Seen);
    return menu.Items;
}

} // namespace

TEST_F(Scenario, SwitchPipeLabelsOnFromTheViewTabAndOffAgain)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    Idle(100);
    const QImage before = BoxImage();
    const QStringList items = ChooseLabelSet(*this, kPipes);
    EXPECT_TRUE(items.contains(kPipes)) << items.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(items.contains(kConsumers));
    Idle(100);
    TCommonLabelSet *pipes = SetCaptioned(kPipes);
    ASSERT_TRUE(pipes);
    EXPECT_TRUE(pipes->IsActive());
    EXPECT_EQ(int(pipes->Elems.size()),
              Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem s JOIN UchInfo u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                             "WHERE s.IdObject = 1 AND s.Tip = 2")).toInt());
    // The framed labels are on the schematic.
    EXPECT_GT(Differ(before, BoxImage()), 50);

    // Choosing the set again switches it off; "Отключить" switches every set off.
    ChooseLabelSet(*this, kConsumers);
    Idle(100);
    EXPECT_TRUE(SetCaptioned(kConsumers)->IsActive());
    EXPECT_TRUE(pipes->IsActive());
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Отключить"), QStringLiteral("Метки")));
    Idle(100);
    EXPECT_FALSE(pipes->IsActive());
    EXPECT_FALSE(SetCaptioned(kConsumers)->IsActive());
    EXPECT_EQ(Differ(before, BoxImage()), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, RefreshConsumerLabelsAfterTheLoadChanged)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ChooseLabelSet(*this, kConsumers);
    Idle(100);
    TCommonLabelSet *potr = SetCaptioned(kConsumers);
    ASSERT_TRUE(potr && !potr->Elems.empty());
    TCommonLabelElemParams *e = potr->Elems.front().get();
    const int id = e->ElemId();
    // Someone stores another contract load; "Обновить" shows it.
    Server().Exec(QStringLiteral("UPDATE PotrInfo SET Qdog = 1 WHERE IdObject = 1 AND Id = ?"), {id});
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Обновить"), QStringLiteral("Метки")));
    Idle(100);
    const int i = potr->FindById(id);
    ASSERT_GE(i, 0);
    EXPECT_EQ(potr->Elems[i]->Values.at(1).text, QStringLiteral("1163 кВт"));
    EXPECT_EQ(potr->Elems[i]->Values.at(1).rIndex, 1);
}

TEST_F(Scenario, ExportSwitchedOnLabelsIntoTheDrawingFile)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ChooseLabelSet(*this, kPipes);
    Idle(100);
    const TCommonLabelSet *pipes = SetCaptioned(kPipes);
    ASSERT_TRUE(pipes && !pipes->Elems.empty());
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("метки.dxf"));
    ModalDriver export_([&](QWidget *w) {
        auto *f = qobject_cast<TExportAutoCadForm *>(w);
        if (!f) {
            w->close();
            return;
        }
        f->GetSaveFileName = [&](const QString &) { return path; };
        QTest::mouseClick(f->FileBroseSB, Qt::LeftButton);
        QPointer<QWidget> window(f);
        QTest::mouseClick(f->ExportBtn, Qt::LeftButton);
        if (window)
            window->close();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("AutoCad")));
    ASSERT_TRUE(QFile::exists(path));
    if (!HasEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral("-c"),
                                        QStringLiteral("import sys, ezdxf\n"
                                                       "doc = ezdxf.readfile(sys.argv[1])\n"
                                                       "print(sum(1 for e in doc.modelspace() if e.dxftype() == 'TEXT' and e.dxf.layer == sys.argv[2]))"),
                                        path, QStringLiteral("[Метки] ") + QString(kPipes).replace(QLatin1Char(':'), QLatin1Char('_'))});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ExitCode, 0) << r->Err.toStdString();
    // One text line per exported pipe label (both fields stand on one line), on the set's layer
    // (a layer name holds no colon).
    const int texts = r->Out.trimmed().toInt();
    EXPECT_GT(texts, 0) << r->Out.toStdString();
    EXPECT_LE(texts, int(pipes->Elems.size()));
}
