// The damage record editors over the demo network: which editor each caller gets, the full card's
// figures against python3 and a save that writes only the card's changed fields (read back by
// python3 sqlite3), the unit factor round trip, the duration in either order, the buildings sort
// with its total row, an empty buildings list's printout, and the simple editors' new record
// cancelled without a trace, Ctrl+Enter and Esc.
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "TestLogin.h"
#include "UserTalk.h"
#include "analysis/damage/CommunTask.h"
#include "analysis/damage/DamageBuildings.h"
#include "analysis/damage/UchDamEditForm.h"
#include "analysis/damage/UchDamGlobEditForm.h"
#include "analysis/damage/UchDamGlobHVSEditForm.h"
#include "analysis/damage/UchDamHVSEditForm.h"
#include "cards/pipe/UchDam.h"
#include "platform/ClientDataSet.h"
#include "platform/TreeGrid.h"
#include "shell/MainHooks.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The editors are opened through the MainHooks.EditDamage hook or created directly, in both cases
// over the record that Position() has loaded into DM->cdsPotrSystem. Rows are compared before and
// after a save by reading the database with python3, so a column written by mistake shows up.
class DamageEditors : public ::testing::Test
{
protected:
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    TUserTalk talk;

    void SetUp() override
    {
        LogInTestUser(srv, TestServer::User, TestServer::Password);
        // Sets the hook the tests open the editors through; TearDown() clears it again so that it
        // does not outlive the fixture.
        InstallDamage();
    }
    void TearDown() override
    {
        // Two of the tests switch the unit to 1, and the others count on 0.
        ParamSet.Tables.EdIzm = 0;
        MainHooks.EditDamage = nullptr;
        LogOutTestUser();
    }
    // The demo's record written by a cut-off task.
    int FullRecord() { return srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM UchDam WHERE IdObject = 1 AND FromPassport = 0 AND Potrs <> ''")).toInt(); }
    int PipeOf(int Id) { return srv.Scalar(QStringLiteral("SELECT IdPipe FROM UchDam WHERE IdObject = 1 AND Id = ?"), {Id}).toInt(); }
    // The record's row as python3 sqlite3 reads it, one line.
    QString StoredRow(int Id)
    {
        // Prints the row as a Python tuple in text form. Two such texts can be compared as they
        // are, and ast.literal_eval can turn one back into values. An empty result means that
        // python3 is absent or failed.
        const auto r = RunExternalToolFull(QStringLiteral("python3"),
                                           {QStringLiteral("-c"),
                                            QStringLiteral("import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\n"
                                                           "print(repr(c.execute('SELECT * FROM UchDam WHERE IdObject = 1 AND Id = ?', "
                                                           "(int(sys.argv[2]),)).fetchone()))"),
                                            srv.DatabasePath(), QString::number(Id)});
        return r && r->ExitCode == 0 ? r->Out.trimmed() : QString();
    }
    // Positions cdsPotrSystem on the record as a caller does (mode 3 full, 30 simple).
    void Position(int Id, int Mode)
    {
        // VarRef() takes its arguments by reference, so the values need variables of their own.
        int obj = 1, pipe = PipeOf(Id), rec = Id;
        // The dataset is closed first so that the call below loads this record anew and not on top
        // of the former one.
        DM->cdsPotrSystem.Close();
        DM->AppServer(QStringLiteral("UchDam"), {VarRef(obj), VarRef(pipe), VarRef(rec), 0, 0, QString(), Mode});
    }
};

QString LocalNumber(QString T)
{
    return T.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

// The choice depends on two arguments: Full picks the full card or the simple editor, and Base 2
// the water variant, while 0 and 1 both lead to the heat one.
TEST_F(DamageEditors, EachCallerGetsItsEditor)
{
    const int full = FullRecord(), simple = 1;
    ASSERT_GT(full, 0);
    struct Case
    {
        bool Full;
        int Base;
        int Id;
        const char *Expected;
    } cases[] = {{false, 0, simple, "TUchDamEditForm"},    {false, 1, simple, "TUchDamEditForm"},
                 {false, 2, simple, "TUchDamHVSEditForm"}, {true, 0, full, "TUchDamGlobEditForm"},
                 {true, 1, full, "TUchDamGlobEditForm"},   {true, 2, full, "TUchDamGlobHVSEditForm"}};
    for (const Case &c : cases) {
        // Has to come before the hook is called, because the editor opens on the record already
        // loaded; the mode must match the kind of editor.
        Position(c.Id, c.Full ? 3 : 30);
        QString seen, title;
        ModalDriver d([&](QWidget *w) {
            // The water classes are asked first: if one derives from its heat counterpart, a cast
            // to the heat class would succeed for it too and give the wrong name.
            seen = dynamic_cast<TUchDamHVSEditForm *>(w)       ? QStringLiteral("TUchDamHVSEditForm")
                   : dynamic_cast<TUchDamEditForm *>(w)        ? QStringLiteral("TUchDamEditForm")
                   : dynamic_cast<TUchDamGlobHVSEditForm *>(w) ? QStringLiteral("TUchDamGlobHVSEditForm")
                   : dynamic_cast<TUchDamGlobEditForm *>(w)    ? QStringLiteral("TUchDamGlobEditForm")
                                                               : QString();
            title = w->windowTitle();
            w->close();
        });
        // The window was closed without saving, and the hook reports that as false.
        EXPECT_FALSE(MainHooks.EditDamage(nullptr, c.Full, c.Base, c.Id, PipeOf(c.Id), QStringLiteral("Редактирование записи")));
        EXPECT_EQ(seen, QString::fromLatin1(c.Expected)) << c.Full << " " << c.Base;
        EXPECT_EQ(title, QStringLiteral("Редактирование записи"));
    }
}

// Takes the row before the edit, changes three fields in the open card, saves, and then lists the
// columns that differ. Everything the card shows but the user did not touch has to come back
// unchanged.
TEST_F(DamageEditors, FullCardShowsItsFiguresAndWritesOnlyWhatChanged)
{
    const int id = FullRecord();
    ASSERT_GT(id, 0);
    const QString before = StoredRow(id);
    if (before.isEmpty())
        GTEST_SKIP() << "python3 is absent";
    // The figures recomputed from the stored record: duration from whole minutes, loads in Gcal.
    const auto expect = RunExternalToolFull(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sqlite3, sys, json, datetime\nc = sqlite3.connect(sys.argv[1])\n"
                        "d, e, p = c.execute('SELECT Data, DateEnd, Potrs FROM UchDam WHERE IdObject = 1 AND Id = ?', (int(sys.argv[2]),)).fetchone()\n"
                        "f = lambda t: datetime.datetime.fromisoformat(t[:16])\n"
                        "h = abs(int((f(e) - f(d)).total_seconds()) // 60) / 60\n"
                        "P = json.loads(p)['Potr']\n"
                        "r = sum(b['OtopR'] + b['GVSR'] + b['VentR'] for b in P) * 0.001\n"
                        "t = sum(b['OtopT'] + b['GVST'] + b['VentT'] for b in P) * 0.001\n"
                        "print('%.2f' % h); print('%5.3f' % (r * h)); print('%5.3f' % (t * h)); print(len(P))"),
         srv.DatabasePath(), QString::number(id)});
    ASSERT_TRUE(expect && expect->ExitCode == 0);
    // The hours, the two estimates and the number of buildings, in the order the script prints
    // them.
    const QStringList figures = expect->Out.trimmed().split(QLatin1Char('\n'));
    // Set before the card opens, because the captions and the factor 0.001 in the expected figures
    // depend on it.
    ParamSet.Tables.EdIzm = 1;
    Position(id, 3);
    // An ASSERT inside the lambda leaves only the lambda. This flag is set near its end, so the
    // test notices when the checks were cut short.
    bool checked = false;
    ModalDriver d([&](QWidget *w) {
        auto *f = dynamic_cast<TUchDamGlobEditForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->TimeWorkEdit->text(), LocalNumber(figures[0]));
        EXPECT_EQ(f->PoteriREdit->text(), LocalNumber(figures[1]));
        EXPECT_EQ(f->PoteriTEdit->text(), LocalNumber(figures[2]));
        // One more than the stored buildings, for the total row.
        EXPECT_EQ(f->PotrsVST->TopCount(), figures[3].toInt() + 1);
        EXPECT_EQ(f->PotrsVST->Text(f->PotrsVST->TopNode(f->PotrsVST->TopCount() - 1), 0), QStringLiteral("ИТОГО"));
        EXPECT_EQ(f->PotrsVST->Column(4).Caption, QStringLiteral("Отоп. расч., ГКал/ч"));
        EXPECT_EQ(f->RPoteriLab->text(), QStringLiteral("Оценка потерь (расч.), ГКал"));
        EXPECT_EQ(f->IstokCapEdit->text(), QStringLiteral("Котельная №1"));
        EXPECT_TRUE(f->TempEdit->isReadOnly());
        // At least two valves are needed, as the first is expected to be a supply valve and the
        // last a return one.
        ASSERT_GT(f->UseZadsLBox->count(), 1);
        EXPECT_TRUE(f->UseZadsLBox->item(0)->text().startsWith(QStringLiteral("[П] ")));
        EXPECT_TRUE(f->UseZadsLBox->item(f->UseZadsLBox->count() - 1)->text().startsWith(QStringLiteral("[O] ")));
        // Sorting: the total row stays last, the loads descend on an ascending sort.
        f->PotrsVST->SortTree(4, Qt::AscendingOrder);
        // The node's Data holds a row number counted from 1 and not a real pointer, hence the
        // minus 1. QVector::value() returns a default record for an index out of range instead of
        // failing.
        const double first = f->Potrs().value(int(reinterpret_cast<quintptr>(f->PotrsVST->TopNode(0)->Data)) - 1).OtopR;
        const double second = f->Potrs().value(int(reinterpret_cast<quintptr>(f->PotrsVST->TopNode(1)->Data)) - 1).OtopR;
        EXPECT_GE(first, second);
        EXPECT_EQ(f->PotrsVST->Text(f->PotrsVST->TopNode(f->PotrsVST->TopCount() - 1), 0), QStringLiteral("ИТОГО"));
        f->HarakterCB->setCurrentIndex(3);
        // Both dates one hour later: the duration stays, nothing derived moves.
        f->DateBeginPic->setDateTime(f->DateBeginPic->dateTime().addSecs(3600));
        // After the begin date alone has moved, the duration is an hour off; this second edit
        // brings it back, say from 6 to 5 and to 6 again. The estimates must return to their old
        // values too, or the save would write them.
        f->DateEndPic->setDateTime(f->DateEndPic->dateTime().addSecs(3600));
        EXPECT_EQ(f->TimeWorkEdit->text(), LocalNumber(figures[0]));
        checked = true;
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
    });
    // Returns only after the driver has clicked OK, so the checks inside the lambda run during
    // this call.
    EXPECT_TRUE(MainHooks.EditDamage(nullptr, true, 0, id, PipeOf(id), QStringLiteral("Редактирование записи")));
    EXPECT_TRUE(checked);
    EXPECT_FALSE(d.timedOut);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // Harakter and the two dates changed; Temp, the documents, the counts and the estimates did not.
    const auto diff = RunExternalToolFull(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sqlite3, sys, ast\nc = sqlite3.connect(sys.argv[1])\nc.row_factory = sqlite3.Row\n"
                        "r = c.execute('SELECT * FROM UchDam WHERE IdObject = 1 AND Id = ?', (int(sys.argv[2]),)).fetchone()\n"
                        "old = ast.literal_eval(sys.argv[3])\n"
                        "print(' '.join(k for i, k in enumerate(r.keys()) if r[k] != old[i]))"),
         srv.DatabasePath(), QString::number(id), before});
    ASSERT_TRUE(diff && diff->ExitCode == 0) << (diff ? diff->Err.toStdString() : "");
    // The names come in the table's column order. Old and new values are matched by position,
    // which works because both reads use SELECT * on the same table.
    EXPECT_EQ(diff->Out.trimmed(), QStringLiteral("Data DateEnd Harakter"));
}

TEST_F(DamageEditors, FullCardDurationEstimatesAndEmptyPrintout)
{
    const int id = FullRecord();
    ASSERT_GT(id, 0);
    // A record without buildings.
    srv.Exec(QStringLiteral("UPDATE UchDam SET Potrs = '{}' WHERE IdObject = 1 AND Id = ?"), {id});
    // Loads the record after the UPDATE above; in the other order the card would still show the
    // old buildings.
    Position(id, 3);
    // Created directly and not through the hook, so it is not modal and the test can go on using
    // it; Id and IdPipe then have to be filled in by hand before show().
    TUchDamGlobEditForm f(nullptr);
    f.Id = id;
    f.IdPipe = PipeOf(id);
    f.show();
    // Only the total row, which stays even without buildings.
    EXPECT_EQ(f.PotrsVST->TopCount(), 1);
    EXPECT_EQ(f.Pot1Edit->text(), QStringLiteral("0"));
    EXPECT_EQ(f.PoteriREdit->text(), LocalNumber(QStringLiteral("0.000")));
    // Whole minutes in either order; seconds do not count; equal dates give 0.
    const QDate day(2024, 5, 1);
    struct Case
    {
        QTime Begin, End;
        const char *Hours;
    } cases[] = {{QTime(10, 0), QTime(12, 30), "2.50"}, {QTime(12, 30), QTime(10, 0), "2.50"}, {QTime(10, 0), QTime(10, 0), "0.00"},
                 {QTime(9, 59), QTime(10, 0), "0.02"}};
    // The duration is the absolute difference in whole minutes divided by 60. 12:30 to 10:00 is
    // -150 minutes and still gives 2.50; a single minute is 0.0167 and shows as 0.02.
    for (const Case &c : cases) {
        f.DateBeginPic->setDateTime(QDateTime(day, c.Begin));
        f.DateEndPic->setDateTime(QDateTime(day, c.End));
        EXPECT_EQ(f.TimeWorkEdit->text(), LocalNumber(QString::fromLatin1(c.Hours)));
    }
    QTest::mouseClick(f.PrintBtn, Qt::LeftButton);
    // The total row alone does not count as data, so a message comes instead of an empty report.
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Отсутствуют данные для печати!")});
}

TEST_F(DamageEditors, TheUnitFactorRoundTrips)
{
    const int id = FullRecord();
    ASSERT_GT(id, 0);
    ParamSet.Tables.EdIzm = 1;
    Position(id, 3);
    TUchDamGlobEditForm f(nullptr);
    f.Id = id;
    f.IdPipe = PipeOf(id);
    f.show();
    // One more hour: the estimates follow and are stored in Mcal.
    f.DateEndPic->setDateTime(f.DateEndPic->dateTime().addSecs(3600));
    // Read from the field as shown, rounded to three decimals, because the stored value is
    // expected to be exactly that number times 1000: 3.780 shown goes in as 3780, without the
    // digits lost in rounding.
    const double shownR = QLocale().toDouble(f.PoteriREdit->text().trimmed());
    const double shownT = QLocale().toDouble(f.PoteriTEdit->text().trimmed());
    // Saves without a click on OK, so the result can be asserted directly.
    ASSERT_TRUE(f.SaveRecord());
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT PoteriR FROM UchDam WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), shownR * 1000);
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT PoteriT FROM UchDam WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), shownT * 1000);
}

// Goes through the list window for the new record and through the hook for the existing one.
// Record 1 is used because its stored length of 2 and its begin date are known and are checked
// before the edit.
TEST_F(DamageEditors, SimpleEditorsNewRecordCancelledLeavesNothingAndKeysSaveOrCancel)
{
    const int pipe = PipeOf(1);
    // Taken before the new record is started, so the count after Esc shows whether anything was
    // left behind.
    const int count = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM UchDam WHERE IdObject = 1")).toInt();
    TUchDamForm list(nullptr);
    list.CanEdit = true;
    list.IdObject = 1;
    list.IdPipe = pipe;
    list.Base = 0;
    // The object, the pipe and the base have to be set first, as they say which records the list
    // is about.
    list.LoadRecords();
    // A new record: caption, dates now, then Esc.
    {
        QString title;
        ModalDriver d([&](QWidget *w) {
            title = w->windowTitle();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        list.AddBtnClick();
        EXPECT_EQ(title, QStringLiteral("Новая запись"));
    }
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM UchDam WHERE IdObject = 1")).toInt(), count);
    // An existing record: the length typed, Ctrl+Enter; only Dlina changes.
    const QString before = StoredRow(1);
    {
        ModalDriver d([&](QWidget *w) {
            auto *f = dynamic_cast<TUchDamEditForm *>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->LengthEdit->text(), QStringLiteral("2"));
            EXPECT_EQ(f->DateBeginPic->dateTime(), QDateTime(QDate(2024, 1, 15), QTime(8, 30)));
            f->LengthEdit->setFocus();
            // Without the selection the typed characters would be added to the old text instead of
            // replacing it.
            f->LengthEdit->selectAll();
            QTest::keyClicks(f->LengthEdit, QStringLiteral("3.5"));
            // Sent to the field and not to the window, so this also shows that the shortcut works
            // while an entry has the focus.
            QTest::keyClick(f->LengthEdit, Qt::Key_Return, Qt::ControlModifier);
        });
        Position(1, 30);
        EXPECT_TRUE(MainHooks.EditDamage(nullptr, false, 0, 1, pipe, QStringLiteral("Редактирование записи")));
    }
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT Dlina FROM UchDam WHERE IdObject = 1 AND Id = 1")).toDouble(), 3.5);
    // The search text includes the neighbouring value -12.0, so that another 2.0 in the row is not
    // replaced. The copy is needed because replace() changes the string it is called on.
    if (!before.isEmpty())
        EXPECT_EQ(StoredRow(1).toStdString(), QString(before).replace(QStringLiteral(", 2.0, -12.0"), QStringLiteral(", 3.5, -12.0")).toStdString());
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}

TEST(DamageBuildingsCompare, TotalRowIsEqualToEveryRowAndLoadsCompareSwappedInTheCard)
{
    // The values are chosen so that the columns disagree: a comes first by caption and by load (10
    // against 20), but has more people, 5 against 3.
    TPotrRec a, b, total;
    a.Id = 1;
    a.Caption = QStringLiteral("А");
    a.OtopR = 10;
    a.People = 5;
    b.Id = 2;
    b.Caption = QStringLiteral("Б");
    b.OtopR = 20;
    b.People = 3;
    b.Rashod = 1;
    // An Id of -1 marks the total row. It compares as equal to any row, so keeping it last is left
    // to the tree's sorting, which the full card's test checks.
    total.Id = -1;
    // Swapped turns round only the load columns here: captions and people keep their natural order
    // with it on, while loads of 10 and 20 give -1 without it and 1 with it. With Water on, column
    // 4 compares Rashod, here 0 and 1, with the same signs.
    struct Case
    {
        const TPotrRec *X, *Y;
        int Column;
        bool Water, Swapped;
        int Sign;
    } cases[] = {{&a, &total, 4, false, true, 0}, {&total, &b, 0, false, true, 0}, {&a, &b, 0, false, true, -1},
                 {&a, &b, 1, false, true, 1},     {&a, &b, 4, false, false, -1},   {&a, &b, 4, false, true, 1},
                 {&a, &b, 4, true, true, 1},      {&a, &b, 4, true, false, -1}};
    for (const Case &c : cases) {
        const int r = CompareBuildings(*c.X, *c.Y, c.Column, c.Water, c.Swapped);
        // Only the sign is part of the contract, so any positive or negative result is reduced to
        // 1 or -1 first.
        EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.Column << " " << c.Water << " " << c.Swapped;
    }
}
