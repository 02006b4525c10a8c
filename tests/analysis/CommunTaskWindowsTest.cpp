// The cut-off task windows over the demo network: the window's arithmetic against python3, the
// record a save writes (every field, read back by python3 sqlite3 and json), "Оповещение" twice
// keeping one record and writing the notification file, "Отмена" deleting it, a valve moved and
// back keeping its kind, a failed collection clearing the lists, the viewer's refused save
// leaving no record, and the water window's record.
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "TestLogin.h"
#include "UserTalk.h"
#include "analysis/damage/CommunTask.h"
#include "analysis/damage/CommunTaskForm.h"
#include "analysis/damage/CommunTaskHVSForm.h"
#include "analysis/damage/DamageCall.h"
#include "analysis/damage/DamageCallForm.h"
#include "platform/TreeGrid.h"
#include "print/PageOutput.h"
#include "print/TableReport.h"
#include "print/report/VLReportShablon.h"
#include "shell/MainHooks.h"
#include "shell/settings/VLSettings.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test starts its own server with the demo network, logs in to it and then drives the window
// classes directly. What a window shows is compared with a separate python3 calculation, and what
// it saves is read back from the database. Settings live in the global ParamSet, so the fixture
// sets them before a test and puts them back after it.
class CutOffWindows : public ::testing::Test
{
protected:
    // The tests find chambers, boilers and pipes by their codes, such as ТК-2, so the demo rows
    // have to be there before anything opens.
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // Collects the message boxes the code raises. The tests compare the whole list, so it is
    // cleared after each expected message; a leftover box would fail the next comparison.
    TUserTalk talk;
    QTemporaryDir dir;

    void SetUp() override
    {
        LogInTestUser(srv, TestServer::User, TestServer::Password);
        ParamSet.Disp.NeedCall = true;
        // The notification file notify_<Id>.csv is written here and read back by the heat test,
        // which later points this path at a missing folder on purpose.
        ParamSet.Disp.IncomingPath = dir.path();
        // With 1 the captions read ГКал and the shown estimates carry the factor 0.001, the same
        // factor the python3 program uses; with another value the two sides would differ.
        ParamSet.Tables.EdIzm = 1;
    }
    // ParamSet outlives the fixture. Without the reset a later test in the same process would
    // inherit the path of a deleted temporary folder, and also the OutgoingPath the heat test sets
    // for itself.
    void TearDown() override
    {
        ParamSet.Disp = TDispParams();
        ParamSet.Tables.EdIzm = 0;
        LogOutTestUser();
    }
    int IdOf(const char *cod) { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(cod)}).toInt(); }
    // The direction counts: a is matched with Nusel and b with Kusel, so swapped codes do not find
    // the same row. Both callers assert a result above 0 before they go on.
    int PipeBetween(const char *a, const char *b)
    {
        return srv.Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = 1 AND Nusel = ? AND Kusel = ?"), {IdOf(a), IdOf(b)}).toInt();
    }
    // The python3 program's printed lines; skips the test without python3.
    QStringList Python(const QString &Program, const QStringList &Args = {})
    {
        // Without python3 the result is one marker line and not an empty list, so the caller has
        // to compare the first line with the marker and skip by itself.
        const auto r = RunExternalToolFull(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), Program} + Args);
        if (!r)
            return {QStringLiteral("<no python3>")};
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // A failed program still returns whatever it printed, which is why callers check the
        // number of lines before indexing them.
        EXPECT_EQ(r->ExitCode, 0) << r->Err.toStdString();
        return r->Out.trimmed().split(QLatin1Char('\n'));
    }
};

} // namespace

namespace {

// The window's arithmetic recomputed from the cut-off data: drain volumes, repair times, the
// shortest cooling time, the end date, the work time and the two estimates (unit factor 0.001).
const char *const kWindowMath = R"(
import json, math, sys, datetime
d = json.loads(sys.argv[1]); begin = datetime.datetime.strptime(sys.argv[2], '%Y-%m-%d %H:%M')
def vol(a): return sum(x['Dlina'] * math.pi * (x['Diam'] / 2) ** 2 / 1e6 for x in a), sum(x['Dlina'] for x in a)
vp, lp = vol(d.get('SlivP', [])); vo, lo = vol(d.get('SlivO', []))
pipe = d.get('Pipe', {})
def rep(D, L):
    if D < 0: return 0.0
    return 6 * (1 + (0.5 + 0.0015 * L) * (D / 1000) ** 1.2)
rp, ro = rep(pipe.get('DiamP', 0), lp), rep(pipe.get('DiamO', 0), lo)
minz = 0.0
for b in d.get('Potr', []):
    if b['Category'] == 1 or b['OtopR'] <= 0: continue
    if minz == 0 or b['Z'] < minz: minz = b['Z']
end = begin + datetime.timedelta(seconds=round(rp * 3600))
minutes = abs(int((end.replace(second=0) - begin).total_seconds()) // 60)
work = minutes / 60
P = d.get('Potr', [])
def tot(k):
    t = 0.0
    for b in P: t += b[k]
    return t
sr = (tot('OtopR') + tot('GVSR') + tot('VentR')) * 0.001
st = (tot('OtopT') + tot('GVST') + tot('VentT')) * 0.001
for v in ('%.2f' % vp, '%.2f' % vo, '%.2f' % rp, '%.2f' % ro, '%.2f' % minz, end.strftime('%d.%m.%Y %H:%M'), '%.2f' % work,
          '%5.3f' % (sr * work), '%5.3f' % (st * work)): print(v)
)";

// What pdftotext reads of the list a window prints (on the window's page), with pdfinfo's page
// size first; empty without the tools.
QStringList PrintedList(const TMainHooks::TTableReport &Table, bool Portrait, const QString &Pdf)
{
    // The file dialog is a replaceable global. It is swapped for a lambda that answers with Pdf
    // and then put back; the lambda holds a reference to this function's argument, so it must not
    // stay installed after the return.
    const TExportFileDialog savedDialog = ExportFileDialog;
    ExportFileDialog = [&](const QString &, const QString &) { return Pdf; };
    {
        TReportShablon rs;
        BuildTableReport(rs, Table, Portrait);
        // The order matters: the data sources are filled first, the pages are built from them, and
        // the export writes the built pages.
        rs.FillDataSources();
        rs.BuildPages();
        rs.ExportToPDF();
    }
    ExportFileDialog = savedDialog;
    const auto info = RunExternalToolFull(QStringLiteral("pdfinfo"), {Pdf});
    const auto text = RunExternalToolFull(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf, QStringLiteral("-")});
    // A missing tool gives an empty list, and callers take that as "do not check the printout" and
    // not as a failure.
    if (!info || !text)
        return {};
    // pdfinfo prints a line such as "Page size: 841.89 x 595.276 pts (A4)". The text after the
    // label goes in as element 0, and callers split it at " x " into width and height, here 841.89
    // and 595.276.
    const QString size = info->Out.section(QStringLiteral("Page size:"), 1).section(QLatin1Char('\n'), 0, 0).trimmed();
    return QStringList{size} + text->Out.split(QLatin1Char('\n'));
}

// Turns python3's decimal point into the one of the current locale, so 6.00 becomes 6,00 where a
// comma is used. Every point is replaced, so it must not be applied to a date such as 03.12.2024.
QString Local(QString T)
{
    return T.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

// One window goes through its whole life here, and the steps build on each other: the figures, the
// printout, the notification that stores the record and gives the window its Id, the status
// reports for that Id, a failed notification, and last the cancel that destroys the window.
TEST_F(CutOffWindows, HeatWindowArithmeticSaveNotificationAndCancel)
{
    const int pipe = PipeBetween("ТК-2", "ТК-4"), boiler = IdOf("Котельная №1");
    ASSERT_GT(pipe, 0);
    // A record without buildings (entered on a pipe's card): nobody to notify, no dialog.
    DoDamageCall(1);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Нет контактов для оповещения!")});
    talk.Clear();
    QString data;
    // The same data goes to the window and to the python3 program, so a difference between them
    // points at the window's arithmetic and not at how the data was collected.
    ASSERT_EQ(RunCommunTask(pipe, boiler, 1, -10.0, 0, data), 0);
    // Created on the heap because the window deletes itself after the cancel at the end; the
    // QPointer turns null when that happens.
    auto *w = new TCommunTaskForm(nullptr);
    QPointer<TCommunTaskForm> alive(w);
    // Ids, data, temperature and begin date are all set before show(), because the figures are
    // read right after it with no refresh in between.
    w->IdPipe = pipe;
    w->IdIstok = boiler;
    w->IdNetwork = 1;
    w->DatasJSON = data;
    w->TempEdit->setText(QStringLiteral("-10"));
    // Must equal the begin time given to the python3 program below, since the end date and the
    // work time are counted from it.
    w->DateBeginPic->setDateTime(QDateTime(QDate(2024, 12, 3), QTime(6, 40, 0)));
    w->show();
    const QStringList expected = Python(QString::fromLatin1(kWindowMath), {data, QStringLiteral("2024-12-03 06:40")});
    if (expected.value(0) == QStringLiteral("<no python3>"))
        GTEST_SKIP() << "python3 is absent";
    // Guards the indexes below. The nine lines are the drained volumes, the repair times (supply,
    // then return in both pairs), the shortest cooling time, the end date, the work time and the
    // two estimates.
    ASSERT_EQ(expected.size(), 9);
    // Sum of length times the circle's area over the drained pipes, divided by a million. A single
    // pipe with length 100 and diameter 150 gives 100 * 3.1416 * 75 * 75 / 1000000, shown as 1.77.
    EXPECT_EQ(w->SlivValuePEdit->text(), Local(expected[0]));
    EXPECT_EQ(w->SlivValueOEdit->text(), Local(expected[1]));
    // 6 * (1 + (0.5 + 0.0015 * L) * (D / 1000) ^ 1.2), where L is the drained length. D = 1000 and
    // L = 100 give 6 * 1.65 = 9.90; a diameter of 0 gives 6.00 and a negative one 0.00.
    EXPECT_EQ(w->RRepairTimePEdit->text(), Local(expected[2]));
    EXPECT_EQ(w->RRepairTimeOEdit->text(), Local(expected[3]));
    // The smallest Z among buildings that have a heating load and are not of category 1. When no
    // building qualifies the figure is 0.00.
    EXPECT_EQ(w->PotrMinZEdit->text(), Local(expected[4]));
    // The begin date plus the supply pipe's repair time: 9.90 hours is 9 h 54 min, so 06:40
    // becomes 16:34. Compared without Local(), which would change the points of the date.
    EXPECT_EQ(w->DateEndPic->dateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")), expected[5]);
    // Counted from whole minutes and not from the repair time itself. A repair of 9.456 h ends
    // after 9 h 27 min 22 s; the seconds are dropped, and 567 / 60 gives 9.45, not 9.46.
    EXPECT_EQ(w->TimeWorkEdit->text(), Local(expected[6]));
    // The heating, hot water and ventilation loads of all buildings, times 0.001, times the work
    // time as hours: a total load of 400 over 9.45 hours gives 3.780.
    EXPECT_EQ(w->PoteriREdit->text(), Local(expected[7]));
    EXPECT_EQ(w->PoteriTEdit->text(), Local(expected[8]));
    EXPECT_EQ(w->RPoteriLab->text(), QStringLiteral("Оценка потерь (расч.), ГКал"));
    EXPECT_EQ(w->PotrsVST->Column(4).Caption, QStringLiteral("Отоп. расч., ГКал/ч"));
    // At least one building besides the total row; further down the building count is taken as
    // TopCount() - 1.
    EXPECT_GE(w->PotrsVST->TopCount(), 2);
    EXPECT_FALSE(w->UseZadsLBox->count() == 0);
    EXPECT_TRUE(w->UseZadsLBox->item(0)->text().startsWith(QStringLiteral("[П] ")));
    // isVisibleTo() asks whether the button would show inside its window, so the answer does not
    // depend on the window really being on the screen.
    EXPECT_TRUE(w->DoCallBtn->isVisibleTo(w));
    {
        TReportShablon rs;
        BuildTableReport(rs, w->PrintTable(), false);
        EXPECT_NEAR(rs.BottomMarginMM(), 20, 0.1);
        EXPECT_NEAR(rs.RightMarginMM(), 10, 0.1);
    }
    const QStringList printed = PrintedList(w->PrintTable(), false, dir.filePath(QStringLiteral("heat.pdf")));
    if (!printed.isEmpty()) {
        // Width above height means landscape; the water window's list is checked the other way
        // round.
        EXPECT_GT(printed[0].section(QStringLiteral(" x "), 0, 0).toDouble(), printed[0].section(QStringLiteral(" x "), 1).section(QLatin1Char(' '), 0, 0).toDouble())
            << printed[0].toStdString(); // A4 landscape
        const QString all = printed.join(QLatin1Char('\n'));
        for (const QString &t : {QStringLiteral("Отключаемые строения"), QStringLiteral("Количество"), QStringLiteral("Жилой дом ул. Северная, 1"),
                                 QStringLiteral("ИТОГО"), QStringLiteral("Вельмор"), QStringLiteral("Страница: 1")})
            EXPECT_TRUE(all.contains(t)) << t.toStdString();
    }

    // Entries, then "Оповещение" twice: one record, its notification file, CallStatus 1.
    w->HarakterCB->setCurrentIndex(1);
    w->SposobCB->setCurrentIndex(1);
    w->IsClosedCB->setChecked(true);
    // button() looks up by the group's id and not by position, and the 2 chosen here is the value
    // expected in PipeType below.
    w->PipeTypeGroup->button(2)->setChecked(true);
    // The semicolon is deliberate: it separates fields in the notification file, yet the record
    // has to keep the address exactly as typed.
    w->AddressMemo->setPlainText(QStringLiteral("ул. Северная; у дома 1"));
    w->ReasonMemo->setPlainText(QStringLiteral("Свищ"));
    w->OpisanieMemo->setPlainText(QStringLiteral("2Ду150"));
    w->PrimMemo->setPlainText(QStringLiteral("Прим."));
    // The second round runs with the window's Id already set, so it has to update that record. An
    // insert would raise the count for the pipe from 2 to 3.
    for (int round = 0; round < 2; ++round) {
        // Has to exist before the button is pressed: the dialog is modal and DoCallBtnClick()
        // returns only after it has closed, so the lambda fills it in and confirms it meanwhile.
        ModalDriver d([](QWidget *m) {
            auto *f = dynamic_cast<TDamageCallForm *>(m);
            ASSERT_NE(f, nullptr);
            f->MsgMemo->setPlainText(QStringLiteral("Отключение: #address#"));
            f->ScenariyEdit->setText(QStringLiteral("Авария"));
            // An hour ahead stays well clear of the dialog's rule that the call must start at
            // least five whole minutes from now.
            f->StartCallDTP->setDateTime(QDateTime::currentDateTime().addSecs(3600));
            f->OkBtnClick();
        });
        w->DoCallBtnClick();
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // Every query below and both file names are built from this Id, so there is no point in going
    // on without it.
    ASSERT_GT(w->Id, 0);
    // Reads the database file directly, past the server and the client classes, so an error shared
    // by writing and reading cannot hide. The script prints twelve lines: the count, nine plain
    // fields, the date, four texts, valves, drain valves, buildings, figures and the notification
    // file.
    const QStringList stored = Python(QStringLiteral(R"(
import sqlite3, json, sys, csv
c = sqlite3.connect(sys.argv[1])
print(c.execute('SELECT COUNT(*) FROM UchDam WHERE IdObject = 1 AND IdPipe = ?', (int(sys.argv[2]),)).fetchone()[0])
r = c.execute('SELECT FromPassport, IsClosed, Harakter, Vid, Sposob, IdIstok, PipeType, CallStatus, Temp, Data, Adres, Prichina, Opisanie, Prim, '
              'Zads, SlivZads, Potrs, PoteriR, HoursR, SlivP, SlivO FROM UchDam WHERE IdObject = 1 AND Id = ?', (int(sys.argv[3]),)).fetchone()
print(' '.join(str(x) for x in r[:9]))
print(r[9][:16]); print(r[10]); print(r[11]); print(r[12]); print(r[13])
z = json.loads(r[14]); print(len(z.get('ZadsP', [])), len(z.get('ZadsO', [])), sorted(z['ZadsP'][0].keys()))
s = json.loads(r[15]); print(sorted(s.keys()))
p = json.loads(r[16])['Potr']; print(len(p), 'Z' in p[0], sorted(p[0].keys()))
print('%.3f %.2f %.2f %.2f' % (r[17] * 0.001, r[18], r[19], r[20]))
rows = list(csv.reader(open(sys.argv[4], encoding='utf-8', newline=''), delimiter=';'))
print(len(rows[0]), len(rows) > 1, rows[1][3] if len(rows) > 1 else '', rows[1][7] if len(rows) > 1 else '')
)"),
                                      {srv.DatabasePath(), QString::number(pipe), QString::number(w->Id), dir.filePath(QStringLiteral("notify_%1.csv").arg(w->Id))});
    ASSERT_GE(stored.size(), 12) << stored.join(QLatin1Char('\n')).toStdString();
    // The demo's finished damage of that pipe and the new one.
    EXPECT_EQ(stored[0], QStringLiteral("2"));
    // In the order of the SELECT: FromPassport 0, IsClosed 1, Harakter 1, Vid 0, Sposob 1, the
    // boiler, PipeType 2, CallStatus 1, Temp -10.0. CallStatus 1 is the mark of a written
    // notification.
    EXPECT_EQ(stored[1], QStringLiteral("0 1 1 0 1 %1 2 1 -10.0").arg(boiler));
    EXPECT_EQ(stored[2], QStringLiteral("2024-12-03T06:40"));
    EXPECT_EQ(stored[3], QStringLiteral("ул. Северная; у дома 1"));
    EXPECT_EQ(stored[4], QStringLiteral("Свищ"));
    EXPECT_EQ(stored[5], QStringLiteral("2Ду150"));
    EXPECT_EQ(stored[6], QStringLiteral("Прим."));
    // The window keeps supply and return valves in one list, the record in two, ZadsP and ZadsO;
    // the return valves are counted apart so that both lengths can be compared.
    const QVector<TZadInfo> usedZads = w->UsedZads();
    const auto returns = std::count_if(usedZads.begin(), usedZads.end(), [](const TZadInfo &z) { return !z.isPod; });
    EXPECT_TRUE(stored[7].startsWith(QStringLiteral("%1 %2 ['Caption', 'Cod', 'Id', 'IdTK', 'TKCap', 'TKSchem']").arg(usedZads.size() - returns).arg(returns)))
        << stored[7].toStdString();
    // "False" says that Z, the cooling time in the collected data, is not stored with the
    // buildings. The total row is not stored either, hence the minus 1.
    EXPECT_EQ(stored[9], QStringLiteral("%1 False ['Caption', 'Category', 'Contacts', 'GVSR', 'GVST', 'Id', 'OtopR', 'OtopT', 'People', 'Tip', 'VentR', 'VentT']")
                             .arg(w->PotrsVST->TopCount() - 1));
    // The record keeps the estimate 1000 times larger than it is shown: 3.780 in the window is
    // 3780 in the table, and the script scales it back before this comparison.
    EXPECT_EQ(Local(stored[10]), QStringLiteral("%1 %2 %3 %4").arg(w->PoteriREdit->text().trimmed(), w->TimeWorkEdit->text(), w->SlivValuePEdit->text(),
                                                                   w->SlivValueOEdit->text()));
    // Ten columns, at least one line after the header, then the type and the message of the first
    // line.
    EXPECT_TRUE(stored[11].startsWith(QStringLiteral("10 True phone Отключение: "))) << stored[11].toStdString();

    // The dialling system's report: every subscriber reached gives 2, one not reached 3, a short
    // line or no report leaves the state.
    ParamSet.Disp.OutgoingPath = dir.path();
    // Writes a fresh report for this record, replacing the former one. The file closes when the
    // lambda ends, so its content is on disk before UpdateDamageCallStatus() reads it.
    const auto report = [&](const QByteArray &lines) {
        QFile f(GetCallOtchetFileName(w->Id));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("Record number;Full name;Type;Value;Time;Status;Success\r\n" + lines);
    };
    const auto status = [&] { return srv.Scalar(QStringLiteral("SELECT CallStatus FROM UchDam WHERE IdObject = 1 AND Id = ?"), {w->Id}).toInt(); };
    report("1;A;phone;1;t;ANSWER;YES\r\n2;B;sms;2;t;DELIVERED;YES\r\n");
    UpdateDamageCallStatus(w->Id);
    EXPECT_EQ(status(), 2);
    report("1;A;phone;1;t;ANSWER;YES\r\n2;B;phone;2;t;BUSY;NO\r\n");
    UpdateDamageCallStatus(w->Id);
    EXPECT_EQ(status(), 3);
    // The second line has four fields instead of seven. Were it merely skipped, the one subscriber
    // reached would give 2; the state staying 3 shows that the whole report is turned down.
    report("1;A;phone;1;t;ANSWER;YES\r\n2;B;phone\r\n");
    UpdateDamageCallStatus(w->Id);
    EXPECT_EQ(status(), 3);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();

    // A folder that is not there: said, CallStatus as it was, no file.
    srv.Exec(QStringLiteral("UPDATE UchDam SET CallStatus = 3 WHERE IdObject = 1 AND Id = ?"), {w->Id});
    ParamSet.Disp.IncomingPath = dir.filePath(QStringLiteral("missing"));
    {
        ModalDriver d([](QWidget *m) {
            auto *f = dynamic_cast<TDamageCallForm *>(m);
            ASSERT_NE(f, nullptr);
            f->MsgMemo->setPlainText(QStringLiteral("Отключение"));
            f->ScenariyEdit->setText(QStringLiteral("Авария"));
            f->StartCallDTP->setDateTime(QDateTime::currentDateTime().addSecs(3600));
            f->OkBtnClick();
        });
        w->DoCallBtnClick();
    }
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не удалось записать файл оповещения в папку \"%1\"!").arg(dir.filePath(QStringLiteral("missing")))});
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT CallStatus FROM UchDam WHERE IdObject = 1 AND Id = ?"), {w->Id}).toInt(), 3);
    talk.Clear();

    // "Отмена" deletes the record "Оповещение" stored.
    w->CancelBtnClick();
    // What remains is the demo's own finished damage of this pipe. Avarii is counted as well, so a
    // row left there for the cancelled record would show as 2.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM UchDam WHERE IdObject = 1 AND IdPipe = ?"), {pipe}).toInt(), 1);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Avarii WHERE IdObject = 1 AND IdUch = ?"), {pipe}).toInt(), 1);
    // A deferred deletion waits for the event loop, which does not run inside the test. Without
    // this call the window would still exist and the check below would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(CutOffWindows, AValveMovedAndBackKeepsItsKindAndAFailedCollectionClearsTheLists)
{
    TCommunTaskForm w(nullptr);
    // The window is on the stack, so a close must not delete it.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // Two valves of one chamber that differ in both TKSchem and IsPod, so a flag lost or swapped
    // during the moves cannot go unnoticed.
    w.DatasJSON = QStringLiteral(R"({"IdIstok":1,"IstokCap":"К","ArmForUse":[)"
                                 R"({"TKSchem":true,"Id":7,"IdTK":3,"TKCap":"ТК-9","Caption":"Зд-7","Cod":"7","IsPod":false},)"
                                 R"({"TKSchem":false,"Id":8,"IdTK":3,"TKCap":"ТК-9","Caption":"Зд-8","Cod":"8","IsPod":true}]})");
    w.show();
    ASSERT_EQ(w.ZadsVST->TopCount(), 1);
    TTreeNode *chamber = w.ZadsVST->TopNode(0);
    // Both valves carry IdTK 3, so they share one chamber node.
    ASSERT_EQ(chamber->ChildCount(), 2);
    w.ZadsVST->SetFocusedNode(chamber->Child(0));
    w.ToUseZadBtnClick();
    ASSERT_EQ(w.UseZadsLBox->count(), 1);
    EXPECT_EQ(w.UseZadsLBox->item(0)->text(), QStringLiteral("[О]Зд-7 (7)"));
    // The move must carry the flag along with the valve, since the list's text does not show it.
    EXPECT_TRUE(w.UsedZads()[0].TKSchem);
    // Its card waits for the internal schemes' valve card.
    w.UseZadsLBox->setCurrentRow(0);
    w.UseZadsLBox->setFocus();
    w.InfoZadBtnClick(false);
    ASSERT_EQ(talk.Boxes.size(), 1);
    EXPECT_TRUE(talk.Boxes[0].endsWith(QStringLiteral("станет доступно с модулем внутренних схем")));
    w.FromUseZadBtnClick();
    EXPECT_EQ(w.UseZadsLBox->count(), 0);
    // The chamber is looked up again and not through the earlier pointer, which would dangle if a
    // move rebuilt the tree. The returned valve now stands second, after valve 8.
    ASSERT_EQ(w.ZadsVST->TopNode(0)->ChildCount(), 2);
    TTreeNode *back = w.ZadsVST->TopNode(0)->Child(1);
    EXPECT_EQ(back->Id, 7);
    EXPECT_EQ(w.ZadsVST->Text(back, 1), QStringLiteral("обратная"));
    // The valve-ids document of the used list; an empty list sends an empty document.
    EXPECT_EQ(ValveIdsDoc({}), QStringLiteral("{}"));
    // A pipe the source does not reach: the code's message, the lists emptied.
    talk.Clear();
    w.IdPipe = 999999;
    w.IdIstok = IdOf("Котельная №1");
    w.IdNetwork = 1;
    w.UseSetsArmCB->setChecked(false);
    w.RefreshBtnClick();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не удалось определить сеть источника!")});
    EXPECT_EQ(w.ZadsVST->TopCount(), 0);
    EXPECT_EQ(w.PotrsVST->TopCount(), 1); // the total row
    // With nothing drained the volume is 0.00, while the repair formula still leaves its base: a
    // diameter of 0 gives 6 * (1 + 0) = 6.00.
    EXPECT_EQ(w.SlivValuePEdit->text(), Local(QStringLiteral("0.00")));
    EXPECT_EQ(w.RRepairTimePEdit->text(), Local(QStringLiteral("6.00")));
    w.TempEdit->setText(QStringLiteral("холодно"));
    talk.Clear();
    w.RefreshBtnClick();
    // Exactly one box: a bad temperature stops the refresh before the source is looked up,
    // otherwise the message the same pipe caused above would come again.
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Некорректное значение температуры наружного воздуха!")});
}

// Takes one set of collected data through two windows: the first is saved by a user who may write,
// the second by the viewer. The single record left by the first is the count the refused save must
// not change.
TEST_F(CutOffWindows, WaterWindowStoresItsRecordAndTheViewersSaveLeavesNone)
{
    const int pipe = PipeBetween("ВК-2", "ВК-3");
    ASSERT_GT(pipe, 0);
    QString data;
    // The boiler house is no water source: the reservoir feeding the pipe is taken.
    ASSERT_EQ(RunCommunTask(pipe, IdOf("Котельная №1"), 3, 0, 10, data), 0) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    const QJsonObject d = QJsonDocument::fromJson(data.toUtf8()).object();
    EXPECT_EQ(d.value(QStringLiteral("IdIstok")).toInt(), IdOf("РЧВ-1"));
    // The water network is treated as a single pipe, so the collected data has no list of return
    // valves at all.
    EXPECT_FALSE(d.contains(QStringLiteral("ZadsO")));
    // Gives a new window over the same data each time. The first one deletes itself after its
    // save; the second stays open after the refusal and is deleted by the test.
    const auto open = [&] {
        auto *w = new TCommunTaskHVSForm(nullptr);
        w->IdPipe = pipe;
        w->IdNetwork = 3;
        w->DatasJSON = data;
        w->show();
        return w;
    };
    {
        TCommunTaskHVSForm *w = open();
        QPointer<TCommunTaskHVSForm> alive(w);
        // Hidden although the fixture sets NeedCall, so the setting alone does not bring the
        // button up in this window.
        EXPECT_FALSE(w->DoCallBtn->isVisibleTo(w));
        EXPECT_EQ(w->VidCB->currentText(), QStringLiteral("ХВС"));
        EXPECT_FALSE(w->VidCB->isEnabled());
        EXPECT_EQ(w->TempEdit->text(), QStringLiteral("0"));
        ASSERT_GE(w->PotrsVST->TopCount(), 2);
        EXPECT_EQ(w->PotrsVST->Column(4).Caption, QStringLiteral("Расход, т/ч"));
        // Half the bottom margin the heat window's list is checked for.
        EXPECT_EQ(w->PrintTable().BottomMargin, 10);
        const QStringList printed = PrintedList(w->PrintTable(), true, dir.filePath(QStringLiteral("water.pdf")));
        if (!printed.isEmpty()) {
            EXPECT_LT(printed[0].section(QStringLiteral(" x "), 0, 0).toDouble(), printed[0].section(QStringLiteral(" x "), 1).section(QLatin1Char(' '), 0, 0).toDouble())
                << printed[0].toStdString(); // A4 portrait
            const QString all = printed.join(QLatin1Char('\n'));
            for (const QString &t : {QStringLiteral("Отключаемые строения"), QStringLiteral("Кол-во жителей"), QStringLiteral("ИТОГО"), QStringLiteral("2,5")})
                EXPECT_TRUE(all.contains(t)) << t.toStdString();
        }
        w->OkBtnClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    }
    // Joins the fields into one string so that a single Scalar call can check them. In SQLite one
    // NULL makes the whole result NULL, so a field left unset fails here too. No record id is
    // given: the pipe is expected to have this one record.
    const QVariant row = srv.Scalar(QStringLiteral("SELECT Vid || ' ' || PipeType || ' ' || PoteriT || ' ' || SlivO || ' ' || FromPassport || ' ' || "
                                                   "json_array_length(json_extract(Potrs, '$.Potr')) FROM UchDam WHERE IdObject = 1 AND IdPipe = ?"),
                                    {pipe});
    // Vid 2, PipeType 0, then PoteriT and SlivO 0.0 as a network without a return pipe leaves
    // them, FromPassport 0, and one building without the total row.
    EXPECT_EQ(row.toString(), QStringLiteral("2 0 0.0 0.0 0 1"));
    // The viewer's save: the server refuses, the window stays with its entries, no record.
    LogInTestUser(srv, TestServer::Viewer, TestServer::ViewerPassword);
    talk.Clear();
    TCommunTaskHVSForm *w = open();
    QPointer<TCommunTaskHVSForm> alive(w);
    w->AddressMemo->setPlainText(QStringLiteral("у колодца"));
    w->OkBtnClick();
    // First the server's refusal, then the window's own message, in that order. The size is
    // asserted because both elements are read next.
    ASSERT_EQ(talk.Boxes.size(), 2) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(talk.Boxes[0].startsWith(QStringLiteral("Отказано в доступе"))) << talk.Boxes[0].toStdString();
    EXPECT_EQ(talk.Boxes[1], QStringLiteral("Ошибка сохранения данных!"));
    // The refused save must not close the window, or the typed entries would be lost.
    EXPECT_FALSE(alive.isNull());
    EXPECT_EQ(w->AddressMemo->toPlainText(), QStringLiteral("у колодца"));
    // No number was given: a stored record would have set an Id above 0.
    EXPECT_EQ(w->Id, 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM UchDam WHERE IdObject = 1 AND IdPipe = ?"), {pipe}).toInt(), 1);
    // Nothing has closed this window, so the test frees it.
    delete w;
}
