// The main window's data checks as the demo user runs them from the ribbon: the problem elements
// in the message panel with a line that shows its pipe, the problem pipes as a selection, the
// elements marked for a data check, and the cadastral plots given to the buildings.
#include "ScenarioKit.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "platform/TreeGrid.h"
#include "schematic/Msg.h"
#include <QApplication>
#include <QRegularExpression>

namespace {

using DataCheckScenario = TScenario;

// The panel's lines without their times.
QStringList PanelTexts()
{
    QStringList out;
    if (MsgForm)
        for (const QString &l : MsgForm->Lines())
            out << l.section(QLatin1Char(' '), 1);
    return out;
}

TEST_F(DataCheckScenario, TheDemoUserChecksTheNetworkFindsThePipeMarksAndGivesThePlots)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObjectsArr *pipes = ObjectsManadger->Objects(obTruba);
    ASSERT_TRUE(pipes && pipes->Count() > 0);
    ObjectsManadger->ActiveNetwork.Id = (*pipes)[0]->IdNetwork();
    // One pipe's end names no element any more.
    TSchemObject *pipe = (*pipes)[0];
    Server().Exec(QStringLiteral("UPDATE Uchastki SET Kusel = 987654 WHERE IdObject = 1 AND Id = ?"), {pipe->Id()});

    // "Схема" -> "Проблемные элементы": categories, numbered lines, the total of the lines.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Проблемные элементы")));
    ASSERT_TRUE(Until([] { return PanelTexts().value(PanelTexts().size() - 1).startsWith(QStringLiteral("Всего проблемных элементов: ")); }));
    QStringList lines = PanelTexts();
    ASSERT_GE(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Трубопроводы с проблемными узлами"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1: "))) << lines[1].toStdString();
    static const QRegularExpression numbered(QStringLiteral("^\\d+: "));
    const int elementLines = int(lines.filter(numbered).size());
    EXPECT_EQ(lines.last(), QStringLiteral("Всего проблемных элементов: %1").arg(elementLines));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    // A double click on the pipe's line brings the pipe to the middle of the window.
    TTreeGrid *tree = MsgForm->MsgTree;
    TTreeNode *header = tree->TopNode(0);
    ASSERT_NE(header, nullptr);
    tree->SetExpanded(header, true);
    TTreeNode *first = header->Child(0);
    ASSERT_NE(first, nullptr);
    Schem()->GoToXY({pipe->Xo() - 5000, pipe->Yo() + 3000}, 0);
    const QRect cell = tree->CellRect(first, 1);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
    Idle(50);
    const QPoint centre(Box()->width() / 2, Box()->height() / 2);
    EXPECT_LE((CentreOfElem(pipe) - centre).manhattanLength(), 40);

    // The drop-down's "Выделить проблемные трубопроводы" adds the pipe to the selection.
    ObjectsManadger->CancelObjSelection();
    SelectTab(QStringLiteral("Схема"));
    QToolButton *split = RibbonButton(QStringLiteral("Схема"), QStringLiteral("Проблемные элементы"));
    ASSERT_TRUE(split && split->menu());
    {
        TMenuDriver menu(QStringLiteral("Выделить проблемные трубопроводы"));
        menu.poll.start();
        split->showMenu();
        menu.Wait();
        EXPECT_TRUE(menu.Seen);
    }
    EXPECT_TRUE(Until([&] { return pipe->IsSelected(); }));

    // "Данные" -> "Неуточненные данные": ТК-3 with its note.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Неуточненные данные")));
    ASSERT_TRUE(Until([] { return PanelTexts().value(PanelTexts().size() - 1).startsWith(QStringLiteral("ВСЕГО ЭЛЕМЕНТОВ: ")); }));
    lines = PanelTexts();
    EXPECT_EQ(lines.value(0), QStringLiteral("Элементы требующие проверки данных:"));
    EXPECT_TRUE(lines.contains(QStringLiteral("1: ТК-3: Уточнить тип камеры на месте"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("ВСЕГО ЭЛЕМЕНТОВ: %1").arg(lines.size() - 2));

    // "Схема" -> "Назначить кадастры": "Нет" writes nothing, "Да" gives the northern buildings the plot.
    Server().Exec(QStringLiteral("UPDATE BuildingInfo SET Kadastr = '' WHERE IdObject = 1"));
    const int plot = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 60")).toInt();
    const auto withPlot = [&] {
        return Server()
            .Scalar(QStringLiteral("SELECT COUNT(*) FROM BuildingInfo b JOIN KadastrInfo k ON k.IdObject = b.IdObject AND k.Id = ? "
                                   "WHERE b.IdObject = 1 AND b.Kadastr = k.KadNum"),
                    {plot})
            .toInt();
    };
    questions.clear();
    answer = false;
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Назначить кадастры")));
    EXPECT_EQ(questions.value(0), QStringLiteral("Назначить кадастры строениям?"));
    EXPECT_EQ(withPlot(), 0);
    answer = true;
    messages.clear();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Назначить кадастры")));
    ASSERT_TRUE(Until([&] { return !messages.isEmpty(); }));
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Кадастры назначены строениям!"))) << messages.first().toStdString();
    EXPECT_GE(withPlot(), 1);
}

} // namespace
