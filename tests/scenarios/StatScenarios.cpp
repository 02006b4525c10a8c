// Figures and finding things: the ribbon's "Общие показатели" on the demo heating network and
// the workbook its "Экспорт" writes, the search bar of the contours window, and the own
// background's group that the program does not offer.
#include "ScenarioKit.h"
#include "TypeText.h"
#include "WorkbookReadBack.h"
#include "model/forms/KontursForm.h"
#include "platform/TreeGrid.h"
#include "platform/Ribbon.h"
#include "schematic/Stat.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "schematic/widgets/SearchVST.h"
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

using Scenario = TScenario;

// Clicks a radio button on its mark, where a click takes.
void ClickStatRadio(QRadioButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

} // namespace

TEST_F(Scenario, StatisticsOfTheHeatingNetworkGoToAWorkbook)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Общие показатели")));
    Idle(50);
    auto *w = qobject_cast<TStatForm *>(WindowCaptioned(QStringLiteral("Общие показатели")));
    ASSERT_NE(w, nullptr);
    // Every page of a heating network has rows; "Все" counts the whole network's elements.
    ASSERT_TRUE(w->PageControl->isTabVisible(1));
    ASSERT_TRUE(w->PageControl->isTabVisible(2));
    ClickStatRadio(w->AllRB);
    ASSERT_TRUE(w->AllRB->isChecked());
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    int counted = 0;
    for (TTreeNode *n : w->QuantsVST->Nodes())
        counted += n->Value(1).toInt();
    EXPECT_EQ(counted, Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND IdNetwork = 1")).toInt());
    EXPECT_FALSE(w->PipesVST->Nodes().isEmpty());
    ASSERT_EQ(w->PotrsVST->Nodes().size(), 12);
    EXPECT_EQ(w->PotrsVST->Text(w->PotrsVST->Nodes().last(), 0), QStringLiteral("ИТОГО:"));
    EXPECT_GT(w->PotrsVST->Nodes().last()->Value(2).toInt(), 0);

    // "Экспорт" into an .xlsx file (the file dialog answered), read back by openpyxl.
    if (!HasSystemPythonModule("openpyxl")) {
        w->close();
        GTEST_SKIP() << "python3-openpyxl is not installed";
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Статистика.xlsx"));
    AskExcelFileName = [&](QWidget *, const QString &) { return file; };
    QTest::mouseClick(w->ExportBtn, Qt::LeftButton);
    AskExcelFileName = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    QString error;
    const auto s = ReadBackWorkbook(file, &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->value({0, 2}).Value, QVariant(QStringLiteral("Статистика схемы")));
    EXPECT_TRUE(s->value({0, 2}).Bold);
    EXPECT_EQ(s->value({1, 0}).Value, QVariant(QStringLiteral("Количество элементов")));
    bool total = false;
    for (auto it = s->cbegin(); it != s->cend(); ++it)
        if (it->Value == QVariant(QStringLiteral("ИТОГО:")))
            total = s->value({it.key().first, 2}).Value == QVariant(double(w->PotrsVST->Nodes().last()->Value(2).toInt()));
    EXPECT_TRUE(total);
    w->close();
}

TEST_F(Scenario, FindAContourWithTheSearchBarOfTheContoursWindow)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    SelectTab(QStringLiteral("Схема"));
    int found = -1;
    bool barHidden = false, barBack = false, stillOpen = false;
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TKontursForm *>(w);
        ASSERT_NE(f, nullptr);
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        TTreeGrid &t = *f->KontursVST;
        t.collapseAll();
        // Escape in the search box hides the bar; Ctrl+H on the tree brings it back.
        QTest::keyClick(f->SearchFrame->SearchEdit, Qt::Key_Escape);
        barHidden = !f->SearchFrame->isVisible();
        t.setFocus();
        QTest::keyClick(&t, Qt::Key_H, Qt::ControlModifier);
        barBack = f->SearchFrame->isVisible();
        // A contour under a collapsed branch, found by a part of its name.
        TypeText(f->SearchFrame->SearchEdit, QStringLiteral("южный"));
        QTest::keyClick(f->SearchFrame->SearchEdit, Qt::Key_Return);
        found = t.FocusedNode() ? t.FocusedNode()->Id : -1;
        stillOpen = f->isVisible();
        f->reject();
    });
    QTest::mouseClick(form->KonturEdit, Qt::LeftButton);
    EXPECT_EQ(drive.seen, QByteArray("TKontursForm"));
    EXPECT_FALSE(drive.timedOut);
    EXPECT_TRUE(barHidden);
    EXPECT_TRUE(barBack);
    EXPECT_EQ(found, 3);
    EXPECT_TRUE(stillOpen) << "Enter in the search box does not close the window";
}

TEST_F(Scenario, TheOwnBackgroundGroupIsNotOffered)
{
    // The program has no source of own background objects: its group on "Схема" stays hidden,
    // and with it the search of their names.
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    SelectTab(QStringLiteral("Схема"));
    TRibbonGroup *g = RibbonGroup(QStringLiteral("Схема"), QStringLiteral("Подложка ZEZI"));
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->OnPage());
    EXPECT_EQ(RibbonButton(QStringLiteral("Схема"), QStringLiteral("Поиск"), QStringLiteral("Подложка ZEZI")), nullptr);
}
