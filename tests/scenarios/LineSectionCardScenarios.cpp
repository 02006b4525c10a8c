// The overhead and cable line section cards as a user meets them from "Инфо": a double click on
// the overhead section opens its card; on "Опоры" a pole touching the section is chosen and
// added (listed, and attached on the server at once); the line is picked from the lines list
// ("Выбрать"), the ends exchanged, and Ctrl+Enter stores the line, the ends and the reversed
// drawing. The cable section's card deletes its duct and keeps its coupling.
#include "CardDrive.h"
#include "ModalDriver.h"
#include "ScenarioKit.h"
#include "cards/common/EdgeCardNodes.h"
#include "cards/electric/EL_LineDat.h"
#include "cards/electric/lines/ElectricLinesSprForm.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "model/blob/GeomSQL.h"
#include "platform/TreeGrid.h"
#include <QComboBox>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

using Scenario = TScenario;

// One value read by the sqlite3 program from the server's database file.
QString LineSectionSqlite(const QString &Db, const QString &Sql)
{
    // The program and its arguments go as a list, so the SQL needs no shell quoting. The query
    // runs in a separate process and therefore sees just what the server has already committed to
    // the file.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {Db, Sql});
    // A missing program or one still running after 20 seconds gives this text instead of a value,
    // so the caller's comparison fails with the reason in view.
    if (!p.waitForFinished(20000))
        return QStringLiteral("sqlite3 did not finish");
    // Trimming drops the newline sqlite3 prints after a row, so "1\n" compares equal to "1". A
    // query without rows gives an empty string.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Clicks the tab by its exact caption, in the tab bar's own coordinates. With no such caption
// nothing is clicked and the page stays as it was.
void LineSectionTab(QTabWidget *T, const QString &Caption)
{
    for (int i = 0; i < T->count(); ++i)
        if (T->tabText(i) == Caption)
            QTest::mouseClick(T->tabBar(), Qt::LeftButton, {}, T->tabBar()->tabRect(i).center());
}

// Opens the card with a double click on the section's centre line and finds it by window caption.
// The section must be a TPolyPixObject, as the cast is unchecked; null comes back when no line
// section card has that caption.
TEL_LineDatForm *OpenLineSectionCard(TScenario &S, TSchemObject *Section, const QString &Caption)
{
    // Bring comes before ScreenOf, so the screen position is worked out for the view in which the
    // click lands.
    S.Bring(Section);
    const TRealPoint p = static_cast<TPolyPixObject *>(Section)->GetCenterLine();
    S.DoubleClick(S.ScreenOf(p.X, p.Y));
    TScenario::Idle(50);
    return dynamic_cast<TEL_LineDatForm *>(S.WindowCaptioned(Caption));
}

// Compares point by point in order, so the same line drawn from its other end counts as different.
// Coordinates may differ by up to 1e-6 to allow for rounding; the size check keeps B[i] in range.
bool LineSectionSamePoints(const TRealPointsArr &A, const TRealPointsArr &B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (std::abs(A[i].X - B[i].X) > 1e-6 || std::abs(A[i].Y - B[i].Y) > 1e-6)
            return false;
    return true;
}

} // namespace

// The pole is stored as soon as it is added, while the picked line and the exchanged ends wait for
// Ctrl+Enter; the database is read at both moments to tell the two apart.
TEST_F(Scenario, APoleIsAddedToAnOverheadSectionAndItsLinePickedAndStored)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Электрическая сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    const int air = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 310")).toInt();
    const int op2 = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Оп-2'")).toInt();
    TSchemObject *section = ObjectsManadger->Objects(obEL_AirLine)->Find(air);
    ASSERT_NE(section, nullptr);
    // The drawing and the ends are read before the card opens, because the save overwrites both
    // and the final checks need the old values.
    TRealPointsArr stored;
    ReadPolylineFromBytes(Server().Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {air}).toByteArray(), stored);
    const QString ends = Server().Scalar(QStringLiteral("SELECT Nusel || ',' || Kusel FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {air}).toString();
    const QString db = Server().DatabasePath();

    TEL_LineDatForm *card = OpenLineSectionCard(*this, section, QStringLiteral("Паспорт: Участок воздушной линии"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->Nodes->NuselEdit->text(), QStringLiteral("ТП-1"));

    // "Опоры": the second pole chosen among the candidates and added.
    LineSectionTab(card->PageControl, QStringLiteral("Опоры"));
    // In this card Lists[0] serves the page "Опоры"; the cable card below uses the same index for
    // its couplings.
    TEL_LineDatForm::TListTab &poles = card->Lists[0];
    ASSERT_TRUE(ChooseWithMouse(poles.CB, QStringLiteral("Оп-2")));
    EXPECT_EQ(poles.AddBtn->toolTip(), QStringLiteral("Добавить опору в список"));
    QTest::mouseClick(poles.AddBtn, Qt::LeftButton);
    // One pole was listed already, so the added one makes two. The check is fatal because item(1)
    // on the next line needs a second item.
    ASSERT_EQ(poles.LB->count(), 2);
    EXPECT_EQ(poles.LB->item(1)->text(), QStringLiteral("Оп-2"));
    EXPECT_EQ(LineSectionSqlite(db, QStringLiteral("SELECT COUNT(*) FROM EL_UchElems WHERE IdUch = %1 AND IdElem = %2 AND Tip = 303").arg(air).arg(op2)),
              QStringLiteral("1"));

    // "Электролиния": the lines list opens modal, "Выбрать" takes the cable line.
    LineSectionTab(card->PageControl, QStringLiteral("Параметры"));
    bool modal = false;
    // The driver has to exist before the button is clicked, since the click does not return until
    // the modal list is closed. A fatal check in here leaves just this callback, so the test goes
    // on to the checks after the click.
    ModalDriver pick([&](QWidget *w) {
        auto *list = dynamic_cast<TElectricLinesSprForm *>(w);
        ASSERT_NE(list, nullptr);
        modal = list->isModal();
        TTreeNode *row = nullptr;
        for (int i = 0; i < list->LinesVST->TopCount(); ++i)
            if (list->LinesVST->Text(list->LinesVST->TopNode(i), 0) == QStringLiteral("КЛ-6 кВ ТП-1 - ЭС-1"))
                row = list->LinesVST->TopNode(i);
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(list->LinesVST->viewport(), Qt::LeftButton, {}, list->LinesVST->CellRect(row, 0).center());
        QTest::mouseClick(list->GetBtn, Qt::LeftButton);
    });
    QTest::mouseClick(card->LineBtn, Qt::LeftButton);
    EXPECT_FALSE(pick.timedOut);
    EXPECT_TRUE(modal);
    EXPECT_EQ(card->LineEdit->text(), QStringLiteral("КЛ-6 кВ ТП-1 - ЭС-1"));
    EXPECT_EQ(LineSectionSqlite(db, QStringLiteral("SELECT IdLine FROM EL_AirLineInfo WHERE Id = %1").arg(air)), QStringLiteral("1"))
        << "nothing stored before the save";

    // The ends exchanged; Ctrl+Enter stores all of it.
    QTest::mouseClick(card->Nodes->ChangeUselNamesBtn, Qt::LeftButton);
    // The start was "ТП-1" when the card opened, so "Оп-2" here proves the exchange.
    EXPECT_EQ(card->Nodes->NuselEdit->text(), QStringLiteral("Оп-2"));
    QTest::keyClick(card->Nodes->ChangeUselNamesBtn, Qt::Key_Return, Qt::ControlModifier);
    // Waiting for the passports to reach zero means the save and the closing are over before the
    // database is read. The card is not used from here on.
    EXPECT_TRUE(Until([] { return ObjectsManadger->PassportsCount() == 0; }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(LineSectionSqlite(db, QStringLiteral("SELECT IdLine FROM EL_AirLineInfo WHERE Id = %1").arg(air)), QStringLiteral("2"));
    // The ends were read as one text, start first: "5,9" splits into 5 and 9, and the expected
    // text after the exchange is "9,5".
    const QStringList was = ends.split(QLatin1Char(','));
    EXPECT_EQ(LineSectionSqlite(db, QStringLiteral("SELECT Nusel || ',' || Kusel FROM Uchastki WHERE Id = %1").arg(air)),
              was.value(1) + QLatin1Char(',') + was.value(0));
    // Exchanging the ends must also turn the drawing round: points A, B, C are expected back as C,
    // B, A.
    TRealPointsArr now, reversed = stored;
    std::reverse(reversed.begin(), reversed.end());
    ReadPolylineFromBytes(Server().Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {air}).toByteArray(), now);
    EXPECT_TRUE(LineSectionSamePoints(now, reversed)) << "the stored drawing runs from the new start";
}

TEST_F(Scenario, ACableSectionsDuctIsDeletedAndItsCouplingKept)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Электрическая сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    const int kab = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 311")).toInt();
    TSchemObject *section = ObjectsManadger->Objects(obEL_KabLine)->Find(kab);
    ASSERT_NE(section, nullptr);
    TEL_LineDatForm *card = OpenLineSectionCard(*this, section, QStringLiteral("Паспорт: Участок кабельной линии"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    LineSectionTab(card->PageControl, QStringLiteral("Трубы"));
    // Lists[1] is the duct list, behind the page "Трубы"; Lists[0], checked further down, holds
    // the coupling.
    TEL_LineDatForm::TListTab &ducts = card->Lists[1];
    ASSERT_EQ(ducts.LB->count(), 1);
    QTest::mouseClick(ducts.LB->viewport(), Qt::LeftButton, {}, ducts.LB->visualItemRect(ducts.LB->item(0)).center());
    // The answer is set before the click because the question comes up while the click is being
    // handled.
    answer = true;
    QTest::mouseClick(ducts.DelBtn, Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удаление текущей записи из списка. Продолжить?")});
    EXPECT_EQ(ducts.LB->count(), 0);
    EXPECT_EQ(card->Lists[0].LB->count(), 1);
    // Both counts are taken while the card is still open, so the duct's row is gone without a
    // save, and the coupling's row, Tip 304, remains.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM EL_UchElems WHERE IdObject = 1 AND IdUch = ? AND Tip = 305"), {kab}).toInt(), 0);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM EL_UchElems WHERE IdObject = 1 AND IdUch = ? AND Tip = 304"), {kab}).toInt(), 1);
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    EXPECT_TRUE(Until([] { return ObjectsManadger->PassportsCount() == 0; }));
}
