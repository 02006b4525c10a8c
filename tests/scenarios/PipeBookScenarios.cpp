// The pipe books as a user meets them: "Справочники" -> "Диаметры трубопроводов" opens one tab
// beside the schematic, the user clicks "Сталь", adds a diameter row with Ctrl+Enter and sees it
// focused; a second click brings the same window. "Схема теплоснабжения" -> "Стоимости" ->
// "Значения" with the box ticked shows the adjusted costs that python3 recomputes from the stored
// rows.
#include "ScenarioKit.h"
#include "TreeGridDriver.h"
#include "TypeText.h"
#include "platform/TreeGrid.h"
#include "refbooks/DiamSpravForm.h"
#include "refbooks/DiamValuesEditForm.h"
#include "refbooks/PriceValuesForm.h"
#include "refbooks/RefBookForm.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

namespace {

using Scenario = TScenario;

// Waits up to 20 seconds and returns the trimmed standard output. If python3 cannot start or does
// not finish, the returned sentence matches no expected figures, so the caller's comparison fails
// with a readable reason. Error output is not part of the result.
QString RunPython(const QString &Script, const QStringList &Args)
{
    QProcess py;
    py.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), Script} + Args);
    if (!py.waitForFinished(20000))
        return QStringLiteral("python3 did not finish");
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

// Goes through all widgets because the book is a tab inside the main window and would be missing
// from a list of top-level windows. Hidden instances are not counted.
QList<TDiamSpravForm *> DiamWindows()
{
    QList<TDiamSpravForm *> out;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *f = qobject_cast<TDiamSpravForm *>(w); f && f->isVisible())
            out << f;
    return out;
}

// A click on a grid's row as the mouse gives it.
} // namespace

TEST_F(Scenario, ADiameterRowIsAddedToSteelInTheDiametersTab)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Справочники"), QStringLiteral("Диаметры трубопроводов"), QStringLiteral("Технологические")));
    ASSERT_TRUE(Until([] { return DiamWindows().size() == 1; }));
    TDiamSpravForm *f = DiamWindows().first();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Диаметры труб"));
    EXPECT_FALSE(f->isWindow()); // a tab of the main window
    ASSERT_TRUE(Until([f] { return f->MaterialsVST->TopCount() > 0; }));
    TTreeNode *steel = nullptr;
    for (int i = 0; i < f->MaterialsVST->TopCount(); ++i)
        if (f->MaterialsVST->Text(f->MaterialsVST->TopNode(i), 0) == QStringLiteral("Сталь"))
            steel = f->MaterialsVST->TopNode(i);
    // ClickNode needs a real node, so a missing material stops the test here.
    ASSERT_NE(steel, nullptr);
    ClickNode(f->MaterialsVST, steel);
    ASSERT_TRUE(Until([f] { return f->ValuesVST->TopCount() > 0; }));
    const int before = f->ValuesVST->TopCount();
    // The callback names its own driver. That works because it runs no earlier than the click on
    // the add button, when the driver is fully constructed.
    ModalDriver dialog([&](QWidget *w) {
        dialog.guard.stop();
        auto *d = qobject_cast<TDiamValuesEditForm *>(w);
        ASSERT_NE(d, nullptr);
        // The figures agree with each other: an outer diameter of 325 less twice the wall of 8
        // gives 309 inside.
        for (auto [edit, text] : {std::pair{d->DiamUEdit, "300"}, std::pair{d->DiamNEdit, "325"}, std::pair{d->DiamVEdit, "309"},
                                  std::pair{d->TolStenkaEdit, "8"}}) {
            // Selecting first makes the typed text replace whatever the dialog filled in.
            edit->selectAll();
            TypeText(edit, QString::fromLatin1(text));
        }
        QTest::keyClick(d->DiamVEdit, Qt::Key_Return, Qt::ControlModifier);
    });
    QTest::mouseClick(f->AddParamBtn, Qt::LeftButton);
    EXPECT_FALSE(dialog.timedOut);
    ASSERT_EQ(f->ValuesVST->TopCount(), before + 1);
    // The record is found by the typed figures and not as the newest Id, so this proves that they
    // were stored under material 101. Its Id is then compared with the focused row, which must be
    // the added one.
    const QVariant stored = Server().Scalar("SELECT Id FROM Diametrs WHERE IdMater = 101 AND DiamV = 309 AND DiamN = 325 AND Stenka = 8");
    ASSERT_TRUE(stored.isValid());
    ASSERT_NE(f->ValuesVST->FocusedNode(), nullptr);
    EXPECT_EQ(f->ValuesVST->FocusedNode()->Id, stored.toInt());
    EXPECT_EQ(f->ValuesVST->Text(f->ValuesVST->FocusedNode(), 3), QStringLiteral("309"));
    // A second click brings the same window forward.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Справочники"), QStringLiteral("Диаметры трубопроводов"), QStringLiteral("Технологические")));
    // A fixed pause, not a wait for a count of one: that count is already true and would end the
    // wait before a second window could appear.
    Idle(50);
    EXPECT_EQ(DiamWindows().size(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, TheAdjustedCostsOfAPriceListAreShownWithTheBoxTicked)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QStringList plain, adjusted, coefficients, coefficientsTicked;
    QString title;
    ModalDriver list([&](QWidget *w) {
        list.guard.stop();
        auto *f = qobject_cast<TRefBookForm *>(w);
        ASSERT_NE(f, nullptr);
        title = f->windowTitle();
        ASSERT_GT(f->VirtualTree->TopCount(), 0);
        // The top row must be the same price list that the script picks with ORDER BY Cap, Id.
        ClickNode(f->VirtualTree, f->VirtualTree->TopNode(0));
        ModalDriver values([&](QWidget *v) {
            auto *p = qobject_cast<TPriceValuesForm *>(v);
            if (!p) {
                // The list is still the modal window: wait for the values.
                values.poll.start();
                return;
            }
            // The guard is stopped here and not in the retry branch above, so it stays in force
            // while the values window has not yet opened.
            values.guard.stop();
            // Reads the texts as shown at the time of the call, so the same column gives different
            // results before and after the box is ticked.
            const auto column = [p](int c) {
                QStringList out;
                for (int i = 0; i < p->ValuesVST->TopCount(); ++i)
                    out << p->ValuesVST->Text(p->ValuesVST->TopNode(i), c);
                return out;
            };
            plain = column(1);
            coefficients = column(3);
            // Aims near the left edge, where the box is drawn. The centre of a wide check box can
            // lie beyond its box and text, where a click does not toggle it.
            QTest::mouseClick(p->WithIndexCB, Qt::LeftButton, {}, QPoint(8, p->WithIndexCB->height() / 2));
            // The cost columns in the order of the script's NewBuild, KapRemP, TekRemP and
            // RekonstrP. Column 3, the coefficient, is read separately because the tick must leave
            // it unchanged.
            for (int c : {1, 2, 4, 6})
                adjusted << column(c).join(u';');
            coefficientsTicked = column(3);
            p->reject();
        });
        // The click returns after the values window has been rejected, and then the list is closed
        // as well.
        QTest::mouseClick(f->findChild<QPushButton *>(QStringLiteral("ValuesBtn")), Qt::LeftButton);
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Стоимости")));
    EXPECT_EQ(title, QStringLiteral("Стоимости строительства и реконструкций теплотрасс"));
    // Rules out a comparison between empty lists.
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(coefficients, coefficientsTicked);
    // python3 reads the stored rows of the list's steel in channel laying and rounds the exact
    // double half up to two decimals.
    const QString expected = RunPython(
        QStringLiteral("import sqlite3,sys\n"
                       "from decimal import Decimal, ROUND_HALF_UP\n"
                       "c=sqlite3.connect(sys.argv[1])\n"
                       "p=c.execute('SELECT Id, IndDef, RegKoef FROM PriceLists ORDER BY Cap, Id').fetchone()\n"
                       "ind=p[1]/100+1\n"
                       "rows=c.execute('SELECT IFNULL(v.NewBuild,0), IFNULL(v.KapRemP,0), IFNULL(v.TekRemP,0), IFNULL(v.RekonstrP,0) "
                       "FROM Diametrs d LEFT JOIN PriceValues v ON v.IdDiam=d.Id AND v.IdPrice=? AND v.Laying=1 "
                       "WHERE d.IdMater=(SELECT MIN(Id) FROM Materials) ORDER BY d.DiamV, d.Id',(p[0],)).fetchall()\n"
                       "f=lambda x: str(Decimal(x*ind*p[2]).quantize(Decimal('0.01'), rounding=ROUND_HALF_UP)).replace('.',',')\n"
                       "print('|'.join(';'.join(f(r[k]) for r in rows) for k in range(4)))"),
        {Server().DatabasePath()});
    // Each cost is multiplied by IndDef/100+1 and by RegKoef: with IndDef 10 and RegKoef 1.2, a
    // cost of 1000 becomes 1320,00. Diameters without a price count as 0, so both sides have one
    // figure per diameter.
    EXPECT_EQ(adjusted.join(u'|'), expected);
    // Shows that the tick really changed the first cost column.
    EXPECT_NE(plain.join(u';'), adjusted.value(0));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
