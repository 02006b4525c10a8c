// Energy efficiency as a user meets it: "Расчет" → "Энергоэффективность" opens the list of the
// active boiler house's conditions; the demo user adds a condition whose note "Готово" keeps,
// chooses the two demo conditions and compares them: the savings are python3's recomputation
// from the stored rows and the printout's PDF shows them. The second demo user sees the
// condition readable by everybody, cannot delete it and the list stays.
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "ReportPdfText.h"
#include "ScenarioKit.h"
#include "TypeText.h"
#include "analysis/energy/EditUslForm.h"
#include "analysis/energy/EnergySravForm.h"
#include "analysis/energy/SvUslovyaForm.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include <QButtonGroup>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using Scenario = TScenario;

// Котельная №1 made the active source through its menu's "Активировать" when it is not.
bool ActivateEnergyBoiler(TScenario &S)
{
    TSchemObject *kotel = S.ByCaption(obKotel, QStringLiteral("Котельная №1"));
    if (!kotel)
        return false;
    // A source that is already active needs no click, so the tests can call this whatever state
    // the start left.
    if (ObjectsManadger->ActiveIstok.Id == kotel->Id())
        return true;
    S.Bring(kotel);
    const TRealRect r = kotel->FrameRect();
    // The points lie a tenth of the frame's width right of its centre, at five heights. A frame
    // 100 wide and 50 high centred on (0, 0) is tried at (10, 15), (10, -15), (10, 10), (10, -10)
    // and (10, 0).
    for (double dy : {0.3, -0.3, 0.2, -0.2, 0.0}) {
        const QPoint at = S.ScreenOf((r.Left + r.Right) / 2 + (r.Right - r.Left) * 0.1, (r.Top + r.Bottom) / 2 + (r.Bottom - r.Top) * dy);
        // The driver is made before the right click, so it is in place when the menu opens.
        TMenuDriver menu(QStringLiteral("Активировать"));
        S.Click(at, Qt::RightButton);
        menu.Wait();
        // Success is read from the model and not from the menu: a click that leaves another source
        // active goes on to the next height, and false is returned when all five have failed.
        if (TScenario::Until([&] { return ObjectsManadger->ActiveIstok.Id == kotel->Id(); }))
            return true;
    }
    return false;
}

// Ids of the top-level rows in the order shown. The first test relies on that order when it takes
// the last id as the new condition's.
QList<int> EnergyRowIds(TSvUslovyaForm *F)
{
    QList<int> ids;
    for (int i = 0; i < F->UslVST->TopCount(); ++i)
        ids << F->UslVST->TopNode(i)->Id;
    return ids;
}

// A row clicked as the user does it.
void ClickEnergyRow(TSvUslovyaForm *F, int Id)
{
    TTreeNode *n = F->UslVST->FindById(Id);
    // An id that is not listed clicks nothing and leaves the selection as it was, so the tests
    // also check the listed ids exactly.
    if (!n)
        return;
    // The row is scrolled into view before its rectangle is asked for: the click goes to a
    // viewport point, which scrolling moves.
    F->UslVST->scrollTo(F->UslVST->IndexOf(n, 1));
    QTest::mouseClick(F->UslVST->viewport(), Qt::LeftButton, {}, F->UslVST->CellRect(n, 1).center());
}

// A "%n" text as python prints "%.2f": group separators dropped, a point for the decimal one.
QString PlainNumber(QString Text)
{
    // Group separators go before the decimal one is replaced. With German separators "1.234,50"
    // becomes "1234,50" and then "1234.50"; in the other order both points would be dropped,
    // giving "123450".
    Text.remove(QLocale().groupSeparator());
    Text.remove(QChar(0x00a0));
    Text.replace(QLocale().decimalPoint(), QStringLiteral("."));
    return Text;
}

// The six savings of conditions 14901 and 14902 from the stored rows, each with 32-bit rounding.
constexpr const char *kEnergySravPy = R"PY(
import sqlite3, struct, sys
f = lambda x: struct.unpack('f', struct.pack('f', x))[0]
c = sqlite3.connect(sys.argv[1])
kinds = ['Zav', 'NSO', 'GVSpar', 'GVS2s', 'GVSo', 'GVS2sp', 'GVS2spNSO', 'GVSpred', 'Vnv', 'Vvv']
def row(i):
    r = c.execute('SELECT KPDIst, KPDNas, KolChasov, PriceToplivo, PriceEnergy, Perepad, Rashod, %s FROM EnergyCond WHERE Id = ?'
                  % ', '.join('Q_%s_F' % k for k in kinds), (i,)).fetchone()
    return dict(E=r[0], N=r[1], H=r[2], T=r[3], P=r[4], Per=f(r[5]), R=f(r[6]), Q=f(sum(r[7:])))
a, b = row(14901), row(14902)
Qt = f(a['H'] * a['Q'] - b['H'] * b['Q'])
top = f(a['H'] * a['Q'] / 7000 / a['E'] - b['H'] * b['Q'] / 7000 / b['E'])
ener = f(a['R'] / 3600 * 9.8 * a['Per'] / a['N'] * a['H'] - b['R'] / 3600 * 9.8 * b['Per'] / b['N'] * b['H'])
td = f((a['H'] * a['Q'] / a['E'] * a['T'] - b['H'] * b['Q'] / b['E'] * b['T']) / 1000)
ed = f(a['R'] / 3600 * 9.8 * a['Per'] / a['N'] * a['H'] * a['P'] - b['R'] / 3600 * 9.8 * b['Per'] / b['N'] * b['H'] * b['P'])
print(' '.join('%.2f' % v for v in (Qt / 1000, top, ener, td, ed, td + ed)))
)PY";

} // namespace

TEST_F(Scenario, TheDemoUserAddsAConditionAndComparesTheDemoPair)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // Python computes the savings before the application starts, from the same database file. With
    // "-c" the path arrives as sys.argv[1]. In the script's second number a row with H 1000, Q
    // 14000 and E 0.8 counts as 1000 * 14000 / 7000 / 0.8 = 2500.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kEnergySravPy), Server().DatabasePath()});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QStringList expected = py->Out.trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(expected.size(), 6);
    const int before = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM EnergyCond")).toInt();

    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Тепловая сеть (отопление)")));
    // The boiler house has to be active before the ribbon is used, because the list shows the
    // conditions of the active one.
    ASSERT_TRUE(ActivateEnergyBoiler(*this));
    ASSERT_EQ(ObjectsManadger->ActiveNetwork.Id, 1);
    // The handlers below record into these variables and the checks follow once the dialogs are
    // closed. A fatal assertion inside a handler would leave the handler alone, with its dialog
    // still open.
    QList<int> listed, afterNew;
    QString newNote;
    QStringList savings, printedMissing;
    bool listSeen = false, dialogSeen = false, sravSeen = false;
    QTemporaryDir dir;
    // Each modal driver is made before the click that opens its dialog, since that click returns
    // after the dialog has closed. The edit and comparison dialogs are therefore driven from
    // inside this handler.
    TModalOf<TSvUslovyaForm> list([&](TSvUslovyaForm *l) {
        listSeen = true;
        listed = EnergyRowIds(l);
        // "Добавить новое условие": the note typed, "Готово".
        {
            TModalOf<TEditUslForm> dialog([&](TEditUslForm *e) {
                dialogSeen = true;
                e->PrimDBM->setFocus();
                // The old text is selected and erased first, because the note is later compared
                // exactly with what is typed here.
                e->PrimDBM->selectAll();
                QTest::keyClick(e->PrimDBM, Qt::Key_Backspace);
                TypeText(e->PrimDBM, QStringLiteral("После замены насоса"));
                QTest::mouseClick(e->OkBtn, Qt::LeftButton);
            });
            QTest::mouseClick(l->NewSB, Qt::LeftButton);
        }
        afterNew = EnergyRowIds(l);
        // The size check keeps last() off an empty list. Without a new row newNote stays empty and
        // the size assertion below reports it.
        if (afterNew.size() > listed.size())
            newNote = l->UslVST->Text(l->UslVST->FindById(afterNew.last()), 2);
        // The order of the pair matters: savings are the first condition minus the second, as a
        // minus b in the script. Swapping 14901 and 14902 would turn the signs round.
        ClickEnergyRow(l, 14901);
        QTest::mouseClick(l->FirstUslSB, Qt::LeftButton);
        ClickEnergyRow(l, 14902);
        QTest::mouseClick(l->SecondUslSB, Qt::LeftButton);
        TModalOf<TEnergySravForm> srav([&](TEnergySravForm *s) {
            sravSeen = true;
            // "Обновить" computes again; the savings panel as the user reads it.
            QTest::mouseClick(s->RefreshSB, Qt::LeftButton);
            // The edits are read in the order in which the script prints its six numbers, since
            // the two lists are compared by position.
            for (QLineEdit *e : {s->dQt, s->TopEdit, s->EnerE, s->TopD, s->EnerD, s->SumEdit})
                savings << PlainNumber(e->text());
            auto rs = s->SravReport();
            // pdftotext gives the group separator (a no-break space) as a plain one.
            const auto plain = [](QString t) { return t.replace(QChar(0x00a0), QLatin1Char(' ')); };
            // The values are searched for as the form shows them, in the locale's format and not
            // through PlainNumber. One that is not found is kept so that the failure names it.
            if (const auto text = ReportPdfText(*rs, dir.filePath(QStringLiteral("srav.pdf"))))
                for (QLineEdit *e : {s->dQt, s->TopEdit, s->EnerE, s->TopD, s->EnerD, s->SumEdit})
                    if (!plain(*text).contains(plain(e->text())))
                        printedMissing << e->text();
            s->accept();
        });
        QTest::mouseClick(l->CompareUslBtn, Qt::LeftButton);
        l->accept();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Энергоэффективность")));
    // If one of the three dialogs did not open, the recorded values mean nothing, so the test
    // stops here.
    ASSERT_TRUE(list.seen && listSeen && dialogSeen && sravSeen) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(listed, (QList<int>{14901, 14902}));
    // This has to be fatal, because last() is called on the list below.
    ASSERT_EQ(afterNew.size(), 3);
    EXPECT_EQ(newNote, QStringLiteral("После замены насоса"));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM EnergyCond")).toInt(), before + 1);
    // The three columns are joined into one string, so note, owner and access are checked
    // together. A NULL in one of them makes the whole result NULL and fails the comparison.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Prim || '|' || IdUser || '|' || Access FROM EnergyCond WHERE Id = ?"), {afterNew.last()}).toString(),
              QStringLiteral("После замены насоса|1|0"));
    EXPECT_EQ(savings, expected);
    // Equality alone would also hold for two zeros, so the first saving has to be positive as
    // well.
    EXPECT_GT(savings.value(0).toDouble(), 0);
    EXPECT_TRUE(printedMissing.isEmpty()) << printedMissing.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, TheSecondDemoUserCannotDeleteTheConditionEverybodyReads)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Тепловая сеть (отопление)")));
    ASSERT_TRUE(ActivateEnergyBoiler(*this));
    QList<int> listed, after;
    // The question is answered with yes, so the row's survival comes from the refusal and not from
    // a cancelled deletion.
    answer = true;
    TModalOf<TSvUslovyaForm> list([&](TSvUslovyaForm *l) {
        QTest::mouseClick(l->AreaButtons->button(2), Qt::LeftButton);
        QTest::mouseClick(l->UserButtons->button(2), Qt::LeftButton);
        // Both button groups are set before the refresh, so the ids read next belong to the chosen
        // filters.
        QTest::mouseClick(l->RefreshSB, Qt::LeftButton);
        listed = EnergyRowIds(l);
        ClickEnergyRow(l, 14903);
        QTest::mouseClick(l->DelSB, Qt::LeftButton);
        after = EnergyRowIds(l);
        l->accept();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Энергоэффективность")));
    ASSERT_TRUE(list.seen);
    // This also proves that ClickEnergyRow found its row and that the deletion was tried on 14903.
    EXPECT_EQ(listed, (QList<int>{14903}));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удаление текущей записи. Продолжить?")});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Отказано в доступе"))) << messages[0].toStdString();
    EXPECT_EQ(after, listed);
    // The list could keep a row that the database has lost, so the stored row is counted too.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM EnergyCond WHERE Id = 14903")).toInt(), 1);
}
