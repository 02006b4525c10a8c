// Statistics and the spreadsheet export: the ribbon's "Общие показатели" on the demo heating
// network, the figures the server computed for it, and the workbook the "Экспорт" button writes.
#include "ScenarioKit.h"
#include "WorkbookReadBack.h"
#include "platform/TreeGrid.h"
#include "schematic/Stat.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

using Scenario = TScenario;

TEST_F(Scenario, StatisticsOfTheHeatingNetworkGoToAWorkbook)
{
    Server().Exec(QStringLiteral("UPDATE Users SET Params = json_set(CASE WHEN Params = '' THEN '{}' ELSE Params END, "
                                 "'$.WorkSpace_LastNetwork', 1) WHERE Id = 1"));
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Общие показатели")));
    Idle(50);
    auto *w = qobject_cast<TStatForm *>(WindowCaptioned(QStringLiteral("Общие показатели")));
    ASSERT_NE(w, nullptr);
    // Every page of a heating network has rows; the counts are the stored elements'.
    ASSERT_TRUE(w->PageControl->isTabVisible(1));
    ASSERT_TRUE(w->PageControl->isTabVisible(2));
    QTest::mouseClick(w->AllRB, Qt::LeftButton);
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    int counted = 0;
    for (TTreeNode *n : w->QuantsVST->Nodes())
        counted += n->Value(1).toInt();
    EXPECT_EQ(counted, Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND IdNetwork = 1")).toInt());
    EXPECT_FALSE(w->PipesVST->Nodes().isEmpty());
    ASSERT_EQ(w->PotrsVST->Nodes().size(), 12);
    EXPECT_EQ(w->PotrsVST->Text(w->PotrsVST->Nodes().last(), 0), QStringLiteral("ИТОГО:"));
    EXPECT_GT(w->PotrsVST->Nodes().last()->Value(2).toInt(), 0);

    // "Экспорт" into an .xlsx file, read back by openpyxl.
    if (!HasSystemPythonModule("openpyxl"))
        GTEST_SKIP() << "python3-openpyxl is not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Статистика.xlsx"));
    AskExcelFileName = [&](QWidget *, const QString &) { return file; };
    QTest::mouseClick(w->ExportBtn, Qt::LeftButton);
    AskExcelFileName = nullptr;
    QString error;
    const auto s = ReadBackWorkbook(file, &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->value({0, 2}).Value, QVariant(QStringLiteral("Статистика схемы")));
    EXPECT_TRUE(s->value({0, 2}).Bold);
    EXPECT_EQ(s->value({2, 0}).Value, QVariant(w->QuantsVST->Text(w->QuantsVST->Nodes().first(), 0)));
    w->close();
}

} // namespace
