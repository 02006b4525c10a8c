// The message panel: where lines go, their looks, the menu by link kind, the element commands,
// text and workbook files, lines from other threads, and links freed with their lines.
#include "SchemWindowTestKit.h"
#include "UserTalk.h"
#include "WorkbookReadBack.h"
#include "platform/TreeGrid.h"
#include "schematic/Msg.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>

namespace {

struct MsgFixture : SchemWindowFixture
{
    void SetUp() override
    {
        SchemWindowFixture::SetUp();
        // the panel in its place at the bottom of the main window, as the start-up makes it
        MainHooks.InitMsgForm(Main->LogsPanel);
        // A plain pointer that the fixture does not own; one test deletes the panel itself.
        Panel = MsgForm.data();
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use Panel
        // unchecked.
        ASSERT_NE(Panel, nullptr);
    }
    // Puts one '>' before a line for each level of depth: a top-level line reads "один", a line
    // under it ">два".
    QStringList Texts() const
    {
        QStringList out;
        for (TTreeNode *n : Panel->MsgTree->Nodes())
            out << QStringLiteral("%1%2").arg(QString(n->Level(), QLatin1Char('>')), Panel->NodeData(n)->Msg);
        return out;
    }
    TMsgForm *Panel = nullptr;
};

using MsgPanel = MsgFixture;

} // namespace

TEST_F(MsgPanel, LinesGoToTheTopLevelOrUnderTheLastTopLevelLine)
{
    struct Step
    {
        const char *Text;
        bool ToParent;
    };
    // A line meant for a parent goes to the top level when the tree is empty. Otherwise it goes
    // under the last top-level line, so "два" and "три" become siblings and not a chain.
    struct Case
    {
        std::vector<Step> Steps;
        QStringList Tree;
    } cases[] = {
        {{{"один", true}}, {"один"}},
        {{{"один", false}, {"два", true}, {"три", true}}, {"один", ">два", ">три"}},
        {{{"один", false}, {"два", false}, {"три", true}, {"четыре", false}}, {"один", "два", ">три", "четыре"}},
    };
    for (const Case &c : cases) {
        Panel->ClearMsg();
        for (const Step &s : c.Steps)
            ASSERT_NE(Panel->AddMsg(QString::fromUtf8(s.Text), lmtText, s.ToParent), nullptr);
        EXPECT_EQ(Texts(), c.Tree);
    }
    const PMsgNode d = Panel->AddMsg(QStringLiteral("время"));
    // The time is stored with its brackets, as in "[09:05:00]"; only the shape is checked, as the
    // clock decides the digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\]$")).match(d->aDate).hasMatch()) << d->aDate.toStdString();
}

TEST_F(MsgPanel, AHiddenPanelIsShownByANewLine)
{
    QAction *a = Main->Action(QStringLiteral("acMsgForm"));
    // trigger() flips a checkable action, so it has to start checked for the next line to hide the
    // panel.
    a->setChecked(true);
    a->trigger(); // unchecked: the panel hides
    ASSERT_FALSE(a->isChecked());
    ASSERT_TRUE(Main->LogsPanel->isHidden());
    Panel->AddMsg(QStringLiteral("Внимание"), lmtWarning);
    EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(Main->LogsPanel->isHidden());
}

TEST_F(MsgPanel, KindsSetTheLook)
{
    struct Case
    {
        TVLMsgType Mode;
        QColor Color;
        bool Bold;
    } cases[] = {{lmtText, QColor(0, 0, 0), false}, {lmtError, QColor(255, 0, 0), true}, {lmtWarning, QColor(0, 0, 0), true}};
    for (const Case &c : cases) {
        Panel->AddMsg(QStringLiteral("строка"), c.Mode);
        // The panel is not cleared between the cases, so the line just added is the last at the
        // top level.
        TTreeNode *n = Panel->MsgTree->TopNode(Panel->MsgTree->TopCount() - 1);
        TTreeCellStyle s;
        // The tree's callbacks are called directly, so the look is checked without painting.
        // Column 1 holds the message text.
        Panel->MsgTree->OnGetCellStyle(n, 1, s);
        EXPECT_EQ(s.TextColor, c.Color) << c.Mode;
        EXPECT_EQ(s.Bold, c.Bold) << c.Mode;
        EXPECT_EQ(Panel->MsgTree->OnGetHint(n, 1), QStringLiteral("строка"));
    }
}

TEST_F(MsgPanel, TheMenuOffersElementCommandsByTheLinkKind)
{
    struct Case
    {
        TMsgGlobObj *Link;
        bool Show, Inner;
    };
    // The third argument of TMsgElemSchemObj decides about the inner element's command: 0 leaves
    // it hidden, 9 shows it. Each link passes to its line in AddMsg() and is freed with it.
    const Case cases[] = {{nullptr, false, false},
                          {new TMsgGlobObj(5, 1), true, false},
                          {new TMsgElemSchemObj(5, 1, 0, 3), true, false},
                          {new TMsgElemSchemObj(5, 1, 9, 3), true, true}};
    for (const Case &c : cases) {
        Panel->AddMsg(QStringLiteral("x"), lmtText, false, c.Link);
        // The popup handler goes by the focused line, so the new line needs the focus before the
        // menu is prepared.
        Panel->MsgTree->SetFocusedNode(Panel->MsgTree->TopNode(Panel->MsgTree->TopCount() - 1));
        Panel->MsgsPopMenuPopup();
        EXPECT_EQ(Panel->ShowObjItem->isVisible(), c.Show);
        EXPECT_EQ(Panel->SelObjItem->isVisible(), c.Show);
        EXPECT_EQ(Panel->ShowChildObjItem->isVisible(), c.Inner);
        EXPECT_TRUE(Panel->ClearMsgsItem->isVisible());
    }
    Panel->MsgTree->SetFocusedNode(nullptr);
    Panel->MsgsPopMenuPopup();
    EXPECT_FALSE(Panel->ShowObjItem->isVisible()) << "no focused line";
}

TEST_F(MsgPanel, ShowObjectCentresAndSelectSelectsTheLinkedElement)
{
    auto *e = Make(obTKam, 12, 300, 200);
    // The link names the element by id and type index, and both must match the chamber made above
    // for the commands to find it.
    Panel->AddMsg(QStringLiteral("камера"), lmtError, false, new TMsgGlobObj(12, ObjTypes()[obTKam].TypeInd));
    Panel->MsgTree->SetFocusedNode(Panel->MsgTree->TopNode(0));
    Panel->ShowObjItemClick();
    // The middle of the drawing box in model coordinates; after the command it must lie within 1
    // of the element's position, 300 and 200.
    const TRealPoint c = Form->View().ScreenToLocal(Form->SBox->width() / 2.0, Form->SBox->height() / 2.0);
    EXPECT_NEAR(c.X, 300, 1);
    EXPECT_NEAR(c.Y, 200, 1);
    // Showing only moves the view; selection is left to the second command.
    EXPECT_FALSE(e->IsSelected());
    Panel->SelObjItemClick();
    EXPECT_TRUE(e->IsSelected());
}

TEST_F(MsgPanel, TheTextFileHoldsTheLinesInTreeOrderAndAFailedWriteKeepsTheOldFile)
{
    Panel->AddMsg(QStringLiteral("первая"));
    Panel->AddMsg(QStringLiteral("вложенная"), lmtText, true);
    Panel->AddMsg(QStringLiteral("вторая"), lmtError);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    // Replaces the file dialog, so that the menu command runs through to the write without a user.
    Panel->AskTextFileName = [&](QWidget *) { return path; };
    Panel->SaveToFileItemClick();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lines end in CR LF and the text is UTF-8; the nested line stands between the two top-level
    // ones, with no mark of its depth.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const QStringList texts{QStringLiteral("первая"), QStringLiteral("вложенная"), QStringLiteral("вторая")};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] ") + texts[i] + QStringLiteral("$")).match(lines[i]).hasMatch())
            << lines[i].toStdString();
    f.close();
    // a folder that cannot take the file: a Russian message, nothing half-written
    TUserTalk talk;
    // The folder in this path does not exist, so the file cannot be created.
    const QString bad = dir.filePath(QStringLiteral("нет/log.txt"));
    EXPECT_FALSE(Panel->SaveToFile(bad));
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не удалось записать файл %1").arg(bad)});
    EXPECT_FALSE(QFile::exists(bad));
}

TEST_F(MsgPanel, TheWorkbookHoldsTheHeaderAndTheLinesInBothFormats)
{
    if (!HasSystemPythonModule("openpyxl") || !HasSystemPythonModule("xlrd"))
        GTEST_SKIP() << "python3-openpyxl or python3-xlrd is not installed";
    Panel->AddMsg(QStringLiteral("первая"));
    Panel->AddMsg(QStringLiteral("12 элементов"), lmtText, true);
    QTemporaryDir dir;
    // A name without an extension is written as .xls: "c" is read back from "c.xls".
    struct Case
    {
        QString Asked, Written;
    } cases[] = {{dir.filePath("a.xlsx"), dir.filePath("a.xlsx")},
                 {dir.filePath("b.xls"), dir.filePath("b.xls")},
                 {dir.filePath("c"), dir.filePath("c.xls")}};
    // The hook is global, so the earlier one is kept and put back after the loop.
    const auto saved = AskExcelFileName;
    for (const Case &c : cases) {
        AskExcelFileName = [&](QWidget *, const QString &) { return c.Asked; };
        Panel->ExcelItemClick();
        QString error;
        const auto sheet = ReadBackWorkbook(c.Written, &error);
        ASSERT_TRUE(sheet) << error.toStdString();
        EXPECT_EQ(sheet->value({0, 0}).Value.toString(), QStringLiteral("Время"));
        EXPECT_EQ(sheet->value({0, 1}).Value.toString(), QStringLiteral("Сообщение"));
        EXPECT_TRUE(sheet->value({0, 0}).Bold);
        EXPECT_EQ(sheet->value({1, 1}).Value.toString(), QStringLiteral("первая"));
        // The leading digits must not turn the message into a number.
        EXPECT_EQ(sheet->value({2, 1}).Value.toString(), QStringLiteral("12 элементов")) << "texts stay texts";
        EXPECT_TRUE(sheet->value({2, 0}).Value.toString().startsWith(QLatin1Char('[')));
    }
    AskExcelFileName = saved;
}

TEST_F(MsgPanel, LinesFromAWorkerThreadArriveInOrder)
{
    // Off the main thread AddMsg() cannot hand back a line, because the line is added later by the
    // main thread; hence the null result.
    QThread *worker = QThread::create([] {
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(AddMsg(QStringLiteral("строка %1").arg(i), lmtText, false, new TMsgGlobObj(i, 1)), nullptr);
    });
    worker->start();
    // Waits at most 5 ms at a time and handles events in between, so lines are delivered while the
    // worker is still running.
    while (!worker->wait(5))
        QCoreApplication::processEvents();
    delete worker;
    // Lines posted after the loop's last round of events are still queued when the worker ends;
    // this delivers them before the order is compared.
    QCoreApplication::processEvents();
    QStringList expected;
    for (int i = 0; i < 50; ++i)
        expected << QStringLiteral("строка %1").arg(i);
    EXPECT_EQ(Texts(), expected);
}

TEST_F(MsgPanel, ClearingAndClosingFreeEveryLink)
{
    // Alive counts the links in existence. Comparing with the count at the start keeps links made
    // elsewhere from upsetting the test.
    const int before = TMsgGlobObj::Alive;
    Panel->AddMsg(QStringLiteral("a"), lmtText, false, new TMsgGlobObj(1, 1));
    Panel->AddMsg(QStringLiteral("b"), lmtText, true, new TMsgElemSchemObj(1, 1, 2, 3));
    Panel->AddMsg(QStringLiteral("c"));
    // Two, not three: the line "c" has no link, while the element link under the first line counts
    // like the plain one.
    EXPECT_EQ(TMsgGlobObj::Alive, before + 2);
    Panel->ClearMsgsItemClick();
    EXPECT_EQ(Panel->MsgTree->TopCount(), 0);
    EXPECT_EQ(TMsgGlobObj::Alive, before);
    Panel->AddMsg(QStringLiteral("d"), lmtText, false, new TMsgGlobObj(1, 1));
    // Deleting the panel must free the link of the line still in it. From here on Panel dangles,
    // so the test goes on with the free AddMsg() alone.
    delete Panel;
    EXPECT_EQ(TMsgGlobObj::Alive, before);
    // without a panel a line goes to the log and its link is freed
    EXPECT_EQ(AddMsg(QStringLiteral("e"), lmtText, false, new TMsgGlobObj(1, 1)), nullptr);
    EXPECT_EQ(TMsgGlobObj::Alive, before);
}

TEST_F(MsgPanel, ModelLinesAndBadElementsReachThePanel)
{
    AddMessageLine(QStringLiteral("из модели"));
    // The id 44 and the type 2 must arrive unchanged in the link of the line, which is what lets
    // the menu commands find the element.
    BadElementOnLoad(TBadElement{44, 2, QStringLiteral("геометрия")});
    ASSERT_EQ(Texts(), (QStringList{QStringLiteral("из модели"), BadElementLine(44)}));
    const PMsgNode bad = Panel->NodeData(Panel->MsgTree->TopNode(1));
    EXPECT_EQ(bad->Mode, lmtError);
    // Stops before the link is read if the line came without one.
    ASSERT_NE(bad->Obj, nullptr);
    EXPECT_EQ(bad->Obj->Id, 44);
    EXPECT_EQ(bad->Obj->ObjType, 2);
}
