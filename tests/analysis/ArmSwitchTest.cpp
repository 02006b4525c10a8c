// Valve switching: the event and filter JSON (key order and types read by python3), the whole
// per cent of a stored opening, the printed period line; the event dialog, the switching window
// and the journal over the demo network: what they show, what the server stores (python3 over
// the database), refusals kept visible, the access matrix and the printed journal (pdftotext).
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "ReportPdfText.h"
#include "TestLogin.h"
#include "UserTalk.h"
#include "analysis/damage/ArmSwitchData.h"
#include "analysis/damage/ArmSwitchInfoForm.h"
#include "analysis/damage/ArmSwitchJournalForm.h"
#include "analysis/damage/CommunTask.h"
#include "analysis/damage/SwitchArmsForm.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "print/TableReport.h"
#include "shell/ArmSwitchEvent.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// python3's reading of a JSON text: "key:type:value" per member in the text's order.
QStringList ArmSwPyMembers(const QString &Json)
{
    // object_pairs_hook hands over the raw list of pairs in place of a dict, so the output keeps
    // the members in text order. The Python type name tells int from float and bool from int:
    // 45601.5 comes out as "DateFact:float:45601.5", a plain 0 as "DateFact:int:0".
    const auto r = RunExternalToolFull(QStringLiteral("python3"),
                                       {QStringLiteral("-c"),
                                        QStringLiteral("import json, sys\n"
                                                       "pairs = json.loads(sys.argv[1], object_pairs_hook=lambda p: p)\n"
                                                       "print('|'.join('%s:%s:%s' % (k, type(v).__name__, v) for k, v in pairs))\n"),
                                        Json});
    // A failed start or a non-zero exit, such as from text that is not JSON, yields an empty list,
    // so the caller's comparison fails instead of the helper. Values must not contain '|', the
    // separator between members.
    return r && r->ExitCode == 0 ? r->Out.trimmed().split(QLatin1Char('|')) : QStringList();
}

bool ArmSwHasPython()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3"));
}

} // namespace

// Pins the exact text sent for an event: python3 parses it independently, and comparing whole
// lists checks order, types and values together.
TEST(ArmSwitchData, EventJsonKeepsItsKeyOrderTypesAndFractions)
{
    // GTEST_SKIP returns from the test body, so this must stand in the test itself and not in the
    // helper.
    if (!ArmSwHasPython())
        GTEST_SKIP() << "python3 is not installed";
    TArmSwitchEventData e;
    e.IdArm = 7;
    e.IdTK = 12;
    e.IdObject = 1;
    e.IdUser = 3;
    e.Reason = 2;
    e.FIOFact = QStringLiteral("Смирнов И. В.");
    // Day serial 45601 is 05.11.2024 and .5 is noon. The half is exact in binary, so the expected
    // text needs no tolerance.
    e.DateFact = 45601.5;
    // The struct holds whole per cent while the JSON carries fractions: 29 must become the float
    // 0.29, and 100 must become 1, written without a decimal point and so read as int.
    e.OldSost = 29;
    e.NewSost = 100;
    // The inner quotes prove that the text is escaped: python3 must give them back unchanged.
    e.Info = QStringLiteral("Замена \"сальника\"");
    e.InSchem = true;
    e.IsPod = false;
    const QString text = ArmSwitchEventJson(e);
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    EXPECT_TRUE(text.contains(QStringLiteral("Смирнов"))) << "non-ASCII kept";
    // MasterId is not set above, so the expected -1 is what the event carries when no master has
    // been assigned.
    EXPECT_EQ(ArmSwPyMembers(text),
              QStringList({QStringLiteral("IdArm:int:7"), QStringLiteral("IdTK:int:12"), QStringLiteral("IdObject:int:1"),
                           QStringLiteral("IdUser:int:3"), QStringLiteral("Reason:int:2"), QStringLiteral("MasterId:int:-1"),
                           QStringLiteral("FIOFact:str:Смирнов И. В."), QStringLiteral("DateFact:float:45601.5"),
                           QStringLiteral("Old:float:0.29"), QStringLiteral("New:int:1"), QStringLiteral("Info:str:Замена \"сальника\""),
                           QStringLiteral("InSchem:bool:True"), QStringLiteral("IsPod:bool:False")}));
    // No actual date: 0.
    e.DateFact = 0;
    EXPECT_TRUE(ArmSwPyMembers(ArmSwitchEventJson(e)).contains(QStringLiteral("DateFact:int:0")));
}

TEST(ArmSwitchData, PercentsDatesAndThePeriodLine)
{
    // 0.29 * 100 is slightly below 29 in binary, so truncation would give 28; 0.996 must round up
    // to 100. The text column keeps two decimals of the same value, hence 100 beside "99.60" and 0
    // beside "0.40".
    const struct
    {
        double fraction;
        int percent;
        const char *text;
    } cases[] = {{0.29, 29, "29.00"}, {0.996, 100, "99.60"}, {0.5, 50, "50.00"}, {1, 100, "100.00"}, {0, 0, "0.00"}, {0.004, 0, "0.40"}};
    for (const auto &c : cases) {
        EXPECT_EQ(ArmPercentOf(c.fraction), c.percent) << c.fraction;
        EXPECT_EQ(ArmJournalPercentText(c.fraction), QString::fromLatin1(c.text)) << c.fraction;
    }
    // A zero serial stands for no date and must give an empty cell, not the calendar day that
    // serial 0 would denote.
    EXPECT_EQ(ArmJournalDateText(0), QString());
    // .375 of a day is 9 of 24 hours, hence 09:00.
    EXPECT_EQ(ArmJournalDateText(45601.375), QStringLiteral("05.11.2024 09:00"));
    EXPECT_EQ(ArmJournalDiamText(200), QStringLiteral("200"));
    EXPECT_EQ(ArmJournalDaySerial(QDate(2024, 11, 5)), 45601.0);
    const QDate a(2024, 11, 1), b(2024, 11, 30);
    // The two flags say whether the from and to bounds apply. An unset bound drops its date from
    // the line even though a date is still passed in.
    EXPECT_EQ(ArmJournalPeriodLine(true, true, a, b), QStringLiteral("период: 01.11.2024 - 30.11.2024"));
    EXPECT_EQ(ArmJournalPeriodLine(true, false, a, b), QStringLiteral("период: с 01.11.2024"));
    EXPECT_EQ(ArmJournalPeriodLine(false, true, a, b), QStringLiteral("период: по 30.11.2024"));
    EXPECT_EQ(ArmJournalPeriodLine(false, false, a, b), QStringLiteral("период: за все время"));
}

namespace {

// googletest builds a new fixture object for each test, so each one starts its own server with the
// demo network, and rows added or deleted by one test are not seen by the next.
class ArmSwitchWindows : public ::testing::Test
{
protected:
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    TUserTalk talk;
    TObjectModelScope objectModel;
    // Ids looked up by chamber code in SetUp. tk1 is the chamber whose scheme also has valves, tk2
    // one without a scheme, and valve the lowest valve Id in tk2.
    int tk2 = 0, tk1 = 0, valve = 0;

    void SetUp() override
    {
        LogIn(TestServer::User, TestServer::Password);
        InstallDamage();
        tk1 = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТК-1'")).toInt();
        tk2 = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТК-2'")).toInt();
        valve = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ?"), {tk2}).toInt();
        // A query without a result converts to 0. A fatal failure in SetUp keeps the test body
        // from running with a valve that does not exist.
        ASSERT_GT(valve, 0);
    }
    // Runs before the fixture's members are destroyed, so the logout still has a live server. The
    // globals are reset here because a failed ASSERT can leave a test early with the journal still
    // switched on.
    void TearDown() override
    {
        LogOutTestUser();
        IsARMJournal = false;
        ArmSwitchEvent = nullptr;
    }
    // SetUp logs in the full user; the access tests call this again to go on as the viewer. The
    // active network is set after each login to the one ТК-2 belongs to.
    void LogIn(const char *User, const char *Password)
    {
        LogInTestUser(srv, User, Password);
        ObjectsManadger->ActiveNetwork.Id = srv.Scalar(QStringLiteral("SELECT IdNetwork FROM Schem WHERE IdObject = 1 AND Cod = 'ТК-2'")).toInt();
    }
    int JournalCount() { return srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM ArmSwitchJournal WHERE IdObject = 1")).toInt(); }
    // python3's reading of a stored event: its columns and the members of its JSON text.
    QString StoredEvent(int Id)
    {
        // Opens the database file directly, past the server. The output is a Python tuple of seven
        // columns followed by three JSON members, so REAL columns show as 1.0 while whole JSON
        // numbers show as 1. An unknown Id makes row None, the script fails, and the result is an
        // empty string.
        const auto r = RunExternalToolFull(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sqlite3, sys, json\nc = sqlite3.connect(sys.argv[1])\n"
                            "row = c.execute('SELECT IdArm, IdTK, IdUser, OldSost, NewSost, DateFact, IsPod, Params FROM ArmSwitchJournal "
                            "WHERE Id = ?', (int(sys.argv[2]),)).fetchone()\n"
                            "j = json.loads(row[7]) if row[7] else {}\n"
                            "print(row[:7], j.get('Old'), j.get('New'), j.get('MasterId'))\n"),
             srv.DatabasePath(), QString::number(Id)});
        return r && r->ExitCode == 0 ? r->Out.trimmed() : QString();
    }
    double Step(const char *Column, int Id)
    {
        // A column name cannot be a bound parameter, so it is put into the text; the callers pass
        // literals. The Id is bound.
        return srv.Scalar(QStringLiteral("SELECT %1 FROM Zadvizhki WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Column)), {Id}).toDouble();
    }
};

} // namespace

TEST_F(ArmSwitchWindows, TheEventDialogAsksSavesRoundsAndKeepsAFailedSave)
{
    if (!ArmSwHasPython())
        GTEST_SKIP() << "python3 is not installed";
    const int before = JournalCount();
    {
        TArmSwitchInfoForm f(nullptr);
        // Reasons: "не указано" first, then the book.
        ASSERT_EQ(f.ReasonCB->count(), 4);
        EXPECT_EQ(f.ReasonCB->itemText(0), QStringLiteral("не указано"));
        EXPECT_EQ(f.ReasonCB->currentIndex(), 0);
        // The fields are filled before show(), after which the edits are expected to hold them.
        f.IdArm = valve;
        f.IdTK = tk2;
        f.IdObject = 1;
        f.OldSost = 100;
        f.NewSost = 0;
        f.IsPod = false;
        f.SetCanChange(true);
        f.show();
        EXPECT_EQ(f.OldEdit->text(), QStringLiteral("100"));
        // isVisible() is true for a child widget just when its window is shown too, so this check
        // has to come after show().
        EXPECT_TRUE(f.SwapBtn->isVisible());
        QTest::mouseClick(f.SwapBtn, Qt::LeftButton);
        EXPECT_EQ(f.OldEdit->text(), QStringLiteral("0"));
        EXPECT_EQ(f.NewEdit->text(), QStringLiteral("100"));
        // The second swap puts 100 and 0 back; the stored row checked below relies on that order.
        QTest::mouseClick(f.SwapBtn, Qt::LeftButton);
        // No actual date: the question; "Нет" keeps the dialog and stores nothing.
        talk.Answers = {false};
        // The answer has to be queued before the click, because the question is asked and answered
        // inside it.
        QTest::mouseClick(f.OkBtn, Qt::LeftButton);
        EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Не указана дата фактического переключения. Продолжить?")});
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(JournalCount(), before);
        // With the date and a reason it is stored.
        f.DateFactCB->setChecked(true);
        // 03.02.2025 is serial 45691 and 10:30 is 10.5 / 24 = .4375, which gives the 45691.4375
        // expected in the stored row.
        f.DateFactDTP->setDateTime(QDateTime(QDate(2025, 2, 3), QTime(10, 30)));
        f.ReasonCB->setCurrentIndex(2);
        f.MasterEdit->setText(QStringLiteral("Петров"));
        QTest::mouseClick(f.OkBtn, Qt::LeftButton);
        EXPECT_EQ(f.result(), QDialog::Accepted);
        // A successful save leaves the new row's Id in the form, and StoredEvent needs it.
        ASSERT_GT(f.Id, 0);
        EXPECT_EQ(JournalCount(), before + 1);
        // The tuple reads valve, chamber, user 1, old 1.0, new 0.0, date, IsPod 0: 100 and 0 per
        // cent were stored as fractions. The JSON members follow as 1, 0 and -1; a master's name
        // typed as text leaves MasterId at -1.
        EXPECT_EQ(StoredEvent(f.Id).toStdString(), QStringLiteral("(%1, %2, 1, 1.0, 0.0, 45691.4375, 0) 1 0 -1").arg(valve).arg(tk2).toStdString());
    }
    // The stored 0.29 opens as 29 and is saved back as 0.29.
    const int demo = srv.Scalar(QStringLiteral("SELECT Id FROM ArmSwitchJournal WHERE IdObject = 1 AND NewSost = 0.29")).toInt();
    ASSERT_GT(demo, 0);
    {
        TArmSwitchInfoForm f(nullptr);
        // Just the Id is given this time: the opening, the note and the side must all come from
        // the stored event.
        f.Id = demo;
        f.show();
        EXPECT_EQ(f.NewEdit->text(), QStringLiteral("29"));
        EXPECT_FALSE(f.DateFactCB->isChecked());
        EXPECT_EQ(f.InfoMemo->toPlainText(), QStringLiteral("Регулировка"));
        EXPECT_FALSE(f.IsPod);
        // The stored event has no actual date, so saving asks the same question again; this answer
        // lets it go on.
        talk.Answers = {true};
        EXPECT_TRUE(f.SaveEvent());
    }
    // The full circle is 0.29 to 29 to 0.29. A truncating step would turn it into 0.28 merely by
    // opening and saving the event.
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT NewSost FROM ArmSwitchJournal WHERE Id = ?"), {demo}).toDouble(), 0.29);
    // A valve the chamber does not hold: "Ошибка сохранения!", the dialog stays, nothing stored.
    {
        TArmSwitchInfoForm f(nullptr);
        f.IdArm = 999999;
        f.IdTK = tk2;
        f.IdObject = 1;
        f.show();
        // With a date set the missing-date question does not come up, so the error is the one
        // message to expect.
        f.DateFactCB->setChecked(true);
        talk.Clear();
        QTest::mouseClick(f.OkBtn, Qt::LeftButton);
        EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка сохранения!")});
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(JournalCount(), before + 1);
    }
}

TEST_F(ArmSwitchWindows, TheSwitchingWindowListsTogglesAndRestores)
{
    TSwitchArmsForm f(nullptr);
    f.TKNameEdit->setText(QStringLiteral("ТК-"));
    // Return in the name box starts the search; "ТК-" is a partial name, so several chambers have
    // to match.
    QTest::keyClick(f.TKNameEdit, Qt::Key_Return);
    ASSERT_GT(f.TKVST->TopCount(), 1);
    EXPECT_EQ(f.TKVST->ColumnCount(), 2);
    EXPECT_EQ(f.TKVST->Column(1).Caption, QStringLiteral("Контур"));
    // ТК-1: its pipe-end valves ("[П]", Latin "[O]") as the server keeps them, then the scheme's.
    f.TKVST->SetFocusedNode(f.TKVST->FindById(tk1));
    EXPECT_EQ(f.CurrentTK(), tk1);
    // Builds the expected rows from the tables: a valve gives one row per pipe it sits on, supply
    // (k = 0) before return (k = 1), ordered by Id. With Id 5, both pipes, no captions, StepP 1
    // and StepO 0, that is "[П]З-5|открыта" then "[O]З-5|закрыта". No valves at all gives NULL,
    // which splits into an empty list.
    QStringList want = srv.Scalar(QStringLiteral(
                                      "SELECT group_concat(x, '#') FROM (SELECT x FROM (SELECT Id, 0 AS k, '[П]' || COALESCE(NULLIF(CapP, ''), 'З-' || Id) "
                                      "|| '|' || CASE WHEN StepP > 0 THEN 'открыта' ELSE 'закрыта' END AS x FROM Zadvizhki WHERE IdObject = 1 AND "
                                      "IdTK = ?1 AND Pod UNION ALL SELECT Id, 1, '[O]' || COALESCE(NULLIF(CapO, ''), 'З-' || Id) || '|' || CASE WHEN "
                                      "StepO > 0 THEN 'открыта' ELSE 'закрыта' END FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ?1 AND Obr) "
                                      "ORDER BY Id, k)"),
                                  {tk1})
                           .toString()
                           .split(QLatin1Char('#'), Qt::SkipEmptyParts);
    want << QStringLiteral("Задвижка З-1|открыта") << QStringLiteral("Задвижка З-2|закрыта") << QStringLiteral("Задвижка З-3|открыта");
    QStringList shown;
    for (TTreeNode *n : f.ArmVST->Nodes())
        shown << f.ArmVST->Text(n, 0) + QLatin1Char('|') + f.ArmVST->Text(n, 1);
    EXPECT_EQ(shown, want);
    TTreeCellStyle st;
    // The style handler is called directly, without painting. The last row is the open З-3, the
    // one before it the closed З-2.
    f.ArmVST->OnGetCellStyle(f.ArmVST->Nodes().last(), 1, st);
    EXPECT_EQ(st.TextColor, QColor(Qt::darkGreen));
    f.ArmVST->OnGetCellStyle(f.ArmVST->Nodes().value(shown.size() - 2), 1, st);
    EXPECT_EQ(st.TextColor, QColor(Qt::red));

    // Journal off: the supply valve of ТК-2 closes at once, no dialog, no event.
    f.TKVST->SetFocusedNode(f.TKVST->FindById(tk2));
    const int events = JournalCount();
    TTreeNode *supply = f.ArmVST->TopNode(0);
    ASSERT_TRUE(f.ArmOf(supply)->IsPod);
    const bool wasOpen = f.ArmOf(supply)->NewSost;
    // The Id is copied before the toggle, and later checks fetch TopNode(0) afresh, so nothing
    // depends on this node outliving a refill of the list.
    const int id = supply->Id;
    f.ToggleArm(supply);
    // Both outcomes are stated relative to wasOpen, so the check holds whichever state the demo
    // network gives this valve.
    EXPECT_EQ(Step("StepP", id), wasOpen ? 0.0 : 1.0);
    EXPECT_EQ(f.ArmVST->Text(f.ArmVST->TopNode(0), 1), wasOpen ? QStringLiteral("закрыта") : QStringLiteral("открыта"));
    EXPECT_EQ(JournalCount(), events);
    // Journal on, the dialog cancelled: the state comes back and nothing is written.
    IsARMJournal = true;
    {
        // The driver must exist before ToggleArm, which does not return until the modal dialog
        // closes. The callback cancels it from inside, and dlg.seen proves that it opened at all.
        TModalOf<TArmSwitchInfoForm> dlg([](TArmSwitchInfoForm *d) {
            EXPECT_TRUE(d->SwapBtn->isVisible());
            QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
        });
        f.ToggleArm(f.ArmVST->TopNode(0));
        EXPECT_TRUE(dlg.seen);
    }
    EXPECT_EQ(Step("StepP", id), wasOpen ? 0.0 : 1.0);
    // The first toggle left the valve at !wasOpen, so that is the state a cancelled second toggle
    // must return to.
    EXPECT_EQ(f.ArmOf(f.ArmVST->TopNode(0))->NewSost, !wasOpen);
    EXPECT_EQ(JournalCount(), events);
    IsARMJournal = false;

    // "cхема" with a Latin c; a chamber without a scheme ignores it.
    EXPECT_EQ(f.SchemBtn->text().at(0), QLatin1Char('c'));
    EXPECT_TRUE(f.CreateEventBtn->text().contains(QStringLiteral("в  программе")));
    f.SchemBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(ArmSwitchWindows, ARefusedPositionShowsTheStoredStateAgain)
{
    LogIn(TestServer::Viewer, TestServer::ViewerPassword);
    TSwitchArmsForm f(nullptr);
    f.TKNameEdit->setText(QStringLiteral("ТК-1"));
    f.SearchTK();
    f.TKVST->SetFocusedNode(f.TKVST->FindById(tk1));
    ASSERT_GT(f.ArmVST->TopCount(), 0);
    // The first pass toggles a pipe-end valve at the top of the list, the second a scheme valve at
    // its end; the two kinds are stored in different tables, and both refusals must look alike.
    for (const bool scheme : {false, true}) {
        TTreeNode *n = scheme ? f.ArmVST->Nodes().last() : f.ArmVST->TopNode(0);
        const QString before = f.ArmVST->Text(n, 1);
        // Cleared in each pass, so the exact comparison below counts one message per refusal and
        // not the sum of both.
        talk.Clear();
        f.ToggleArm(n);
        EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка записи данных")}) << scheme;
        n = scheme ? f.ArmVST->Nodes().last() : f.ArmVST->TopNode(0);
        EXPECT_EQ(f.ArmVST->Text(n, 1), before) << scheme;
    }
    // Reads the scheme state from the database as well: the list could show the old text while the
    // write had gone through.
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT Step FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 9321")).toDouble(), 1.0);
}

TEST_F(ArmSwitchWindows, TheJournalFiltersShowsDeletesAndPrints)
{
    if (!ArmSwHasPython())
        GTEST_SKIP() << "python3 is not installed";
    TArmSwitchJournalForm f(nullptr);
    f.resize(1200, 500);
    f.show();
    EXPECT_TRUE(f.EditBtn->isVisible());
    EXPECT_TRUE(f.DeleteBtn->isVisible());
    EXPECT_TRUE(f.SwitchBtn->isVisible());
    // Opening the window loads nothing; rows appear after a refresh.
    EXPECT_EQ(f.JournalVST->TopCount(), 0);
    EXPECT_EQ(f.ReasonCB->itemText(0), QStringLiteral("не задано"));

    // The filter per control: key order, types, -1 for no line kind.
    const QString none = ArmJournalFilterJson(f.Filter());
    QStringList keys;
    for (const QString &m : ArmSwPyMembers(none))
        keys << m.section(QLatin1Char(':'), 0, 1);
    // Sections 0 to 1 of "key:type:value" drop the value, so this compares order and types without
    // depending on the dates in the pickers.
    EXPECT_EQ(keys, QStringList({"From:bool", "To:bool", "DFrom:int", "DTo:int", "FromF:bool", "ToF:bool", "DFromF:int", "DToF:int",
                                 "Reason:int", "FIOF:str", "FIOP:str", "TKCap:str", "ZadCap:str", "TipSeti:int", "Predpr:str",
                                 "Filial:str", "Magistral:str", "Istok:str", "Diam:str", "OldSost:str", "NewSost:str"}));
    EXPECT_TRUE(ArmSwPyMembers(none).contains(QStringLiteral("TipSeti:int:-1")));
    // Maps a table column to the filter key its edit must fill. Columns 4, 8 and 12 are left out,
    // as they have no plain text filter here.
    const struct
    {
        int column;
        const char *key;
    } edits[] = {{0, "TKCap"}, {1, "ZadCap"}, {2, "Filial"}, {3, "Predpr"}, {5, "Magistral"}, {6, "Istok"},
                 {7, "Diam"},  {9, "OldSost"}, {10, "NewSost"}, {11, "FIOF"}, {13, "FIOP"}};
    for (const auto &e : edits) {
        auto *edit = qobject_cast<QLineEdit *>(f.FilterControls.at(e.column));
        ASSERT_NE(edit, nullptr) << e.column;
        // Each edit gets a text with its own column number, such as "абв3", so two controls wired
        // to each other's keys would be noticed.
        edit->setText(QStringLiteral("абв%1").arg(e.column));
    }
    const QStringList typed = ArmSwPyMembers(ArmJournalFilterJson(f.Filter()));
    for (const auto &e : edits) {
        EXPECT_TRUE(typed.contains(QStringLiteral("%1:str:абв%2").arg(QString::fromLatin1(e.key)).arg(e.column))) << e.key;
        // Emptied again, otherwise these texts would narrow the refreshes further down to nothing.
        qobject_cast<QLineEdit *>(f.FilterControls.at(e.column))->clear();
    }
    f.TipSetiCB->setCurrentIndex(2);
    f.ReasonCB->setCurrentIndex(1);
    f.FromCB->setChecked(true);
    f.DFromDP->setDate(QDate(2024, 11, 6));
    const QStringList chosen = ArmSwPyMembers(ArmJournalFilterJson(f.Filter()));
    // The line kind is sent as the combo's index, while the reason is sent as the item's data,
    // which need not equal its index.
    EXPECT_TRUE(chosen.contains(QStringLiteral("TipSeti:int:2")));
    EXPECT_TRUE(chosen.contains(QStringLiteral("From:bool:True")));
    // 06.11.2024 is one day after serial 45601.
    EXPECT_TRUE(chosen.contains(QStringLiteral("DFrom:int:45602")));
    EXPECT_TRUE(chosen.contains(QStringLiteral("Reason:int:%1").arg(f.ReasonCB->currentData().toInt())));
    // Both combos go back to no choice, but the from date stays checked on purpose: the first
    // refresh below uses it.
    f.TipSetiCB->setCurrentIndex(-1);
    f.ReasonCB->setCurrentIndex(0);

    // Each filter control sits over its column and follows its width.
    f.JournalVST->setColumnWidth(3, 230);
    // The resize reaches the filter controls through the event loop, so pending events are handled
    // before their geometry is read.
    QApplication::processEvents();
    EXPECT_EQ(f.FilterControls.at(3)->width(), 230);
    EXPECT_EQ(f.FilterControls.at(4)->x() - f.FilterControls.at(3)->x(), 230);

    // From 06.11.2024: the two later demo events; the return valve marked with a Cyrillic "о",
    // its empty actual date an empty cell.
    QTest::mouseClick(f.RefreshBtn, Qt::LeftButton);
    ASSERT_EQ(f.JournalVST->TopCount(), 2);
    TTreeNode *ret = f.JournalVST->TopNode(1);
    EXPECT_TRUE(f.JournalVST->Text(ret, 1).endsWith(QStringLiteral("[о]")));
    EXPECT_EQ(f.JournalVST->Text(ret, 10), QStringLiteral("29.00"));
    EXPECT_EQ(f.JournalVST->Text(ret, 12), QString());
    EXPECT_EQ(f.JournalVST->Text(ret, 0), QStringLiteral("ТК-2"));
    EXPECT_EQ(f.JournalVST->Text(f.JournalVST->TopNode(0), 12), QStringLiteral("06.11.2024 12:30"));
    // The focused row is focused again after a refresh.
    f.JournalVST->SetFocusedNode(ret);
    // Copied because the refresh may replace the nodes; the focus is compared by Id, not by
    // pointer.
    const int retId = ret->Id;
    f.RefreshBtnClick();
    ASSERT_NE(f.JournalVST->FocusedNode(), nullptr);
    EXPECT_EQ(f.JournalVST->FocusedNode()->Id, retId);
    // A chamber filter in other letter case.
    f.FromCB->setChecked(false);
    qobject_cast<QLineEdit *>(f.FilterControls.at(0))->setText(QStringLiteral("тк-2"));
    f.RefreshBtnClick();
    // All three demo events belong to ТК-2, and the lower-case text must still find them.
    EXPECT_EQ(f.JournalVST->TopCount(), 3);
    qobject_cast<QLineEdit *>(f.FilterControls.at(0))->setText(QStringLiteral("тк-9"));
    f.RefreshBtnClick();
    EXPECT_EQ(f.JournalVST->TopCount(), 0);
    talk.Clear();
    f.PrintBtnClick();
    // With an empty table the print button must answer with this message.
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Отсутствуют данные для печати!")});
    qobject_cast<QLineEdit *>(f.FilterControls.at(0))->clear();
    f.ToCB->setChecked(true);
    // The upper day counts in full: the event of 05.11.2024 at 10:00 lies after that day's
    // midnight and still has to be listed.
    f.DToDP->setDate(QDate(2024, 11, 5));
    f.RefreshBtnClick();
    ASSERT_EQ(f.JournalVST->TopCount(), 1);

    // The printout: title, period line, a row with the table's texts; pdftotext reads them.
    const TMainHooks::TTableReport printed = f.PrintedReport();
    EXPECT_EQ(printed.Title, QStringLiteral("Журнал переключений состояния запорной арматуры"));
    EXPECT_EQ(f.PeriodLine(), QStringLiteral("период: по 05.11.2024"));
    ASSERT_EQ(printed.Captions.size(), 14);
    EXPECT_EQ(printed.Captions.value(7), QStringLiteral("Причина отключения"));
    ASSERT_EQ(printed.Rows.size(), 1);
    // Printed column 7 matches table column 8, and 11 matches 12: the printout leaves out one
    // earlier table column, so indexes past it shift by one.
    EXPECT_EQ(printed.Rows[0].value(7), f.JournalVST->Text(f.JournalVST->TopNode(0), 8));
    EXPECT_EQ(printed.Rows[0].value(11), f.JournalVST->Text(f.JournalVST->TopNode(0), 12));
    TReportShablon rs;
    BuildTableReport(rs, printed, false, f.PeriodLine());
    QTemporaryDir dir;
    // Without extracted text the PDF checks are passed over, while the report's own fields have
    // been checked above.
    if (auto text = ReportPdfText(rs, dir.filePath(QStringLiteral("journal.pdf")))) {
        // simplified() turns line breaks and runs of spaces into single spaces, so a title wrapped
        // on the page still matches as one phrase.
        const QString flat = text->simplified();
        EXPECT_TRUE(flat.contains(QStringLiteral("Журнал переключений состояния запорной арматуры"))) << flat.toStdString();
        EXPECT_TRUE(flat.contains(QStringLiteral("период: по 05.11.2024"))) << flat.toStdString();
        EXPECT_TRUE(flat.contains(QStringLiteral("Замена сальника")) || flat.contains(QStringLiteral("Смирнов"))) << flat.toStdString();
        // The moment's date and time: a narrow column may wrap them onto two lines.
        EXPECT_TRUE(flat.contains(QStringLiteral("05.11.2024")) && flat.contains(QStringLiteral("10:00"))) << flat.toStdString();
    }

    // "Удалить": the question, then the row goes on the server and in the table.
    TTreeNode *row = f.JournalVST->TopNode(0);
    // The Id is taken before the deletion, since the node goes with its row.
    const int id = row->Id;
    f.JournalVST->SetFocusedNode(row);
    talk.Answers = {true};
    f.DeleteBtnClick();
    EXPECT_EQ(f.JournalVST->TopCount(), 0);
    // A query that finds no row gives an invalid QVariant, which is how the absence is checked.
    EXPECT_FALSE(srv.Scalar(QStringLiteral("SELECT 1 FROM ArmSwitchJournal WHERE Id = ?"), {id}).isValid());
}

TEST_F(ArmSwitchWindows, TheViewerReadsTheJournalAndItsDeletionIsRefused)
{
    LogIn(TestServer::Viewer, TestServer::ViewerPassword);
    TArmSwitchJournalForm f(nullptr);
    f.show();
    // Checked after show(), when a button that is not hidden would count as visible; RefreshBtn
    // below confirms that the window is really shown.
    EXPECT_FALSE(f.EditBtn->isVisible());
    EXPECT_FALSE(f.DeleteBtn->isVisible());
    EXPECT_FALSE(f.SwitchBtn->isVisible());
    EXPECT_TRUE(f.RefreshBtn->isVisible());
    f.RefreshBtnClick();
    ASSERT_EQ(f.JournalVST->TopCount(), 3);
    // A deletion forced past the hidden button is refused: the message, the row kept.
    f.JournalVST->SetFocusedNode(f.JournalVST->TopNode(0));
    talk.Answers = {true};
    // The handler is called directly, as a hidden button cannot be clicked. The confirmation is
    // answered with yes, so the refusal comes from the deletion itself and not from the question.
    f.DeleteBtnClick();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Запись не удалена!")});
    EXPECT_EQ(f.JournalVST->TopCount(), 3);
    EXPECT_EQ(JournalCount(), 3);
    // So is a forced event.
    TArmSwitchInfoForm d(nullptr);
    d.IdArm = valve;
    d.IdTK = tk2;
    d.IdObject = 1;
    // The date is checked to keep the missing-date question away, and SaveEvent is called without
    // showing the dialog.
    d.DateFactCB->setChecked(true);
    talk.Clear();
    EXPECT_FALSE(d.SaveEvent());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка сохранения!")});
    EXPECT_EQ(JournalCount(), 3);
}
