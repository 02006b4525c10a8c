// The cards of the water and drainage pipes and of the waste route as a user meets them from
// "Инфо": the ends exchanged and stored with the drawing reversed, twice exchanged and nothing
// reversed; the drainage purpose, owner and material; the route's length from the drawing; a
// section without its row opens no card.
#include "CardDrive.h"
#include "ScenarioKit.h"
#include "cards/common/EdgeCardNodes.h"
#include "cards/water/UchHydroDat.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/blob/GeomSQL.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

using Scenario = TScenario;

// A point on the section's line, on the screen.
QPoint OnEdgeLine(const TScenario &S, TSchemObject *Edge)
{
    // The cast is not checked at run time, so Edge must really be a polyline element.
    const TRealPoint p = static_cast<TPolyPixObject *>(Edge)->GetCenterLine();
    return S.ScreenOf(p.X, p.Y);
}

// The stored vertices of an element.
TRealPointsArr EdgeStoredPoints(TScenario &S, int Id)
{
    // If the row or its shape is absent, the bytes handed over are empty. Callers that need a real
    // line check the number of points themselves.
    TRealPointsArr pts;
    ReadPolylineFromBytes(S.Server().Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {Id}).toByteArray(), pts);
    return pts;
}

// The counterpart of EdgeStoredPoints for the loaded element; comparing both with one expected
// line shows whether memory and database agree.
TRealPointsArr EdgeMemoryPoints(TSchemObject *Edge)
{
    return static_cast<TPolyPixObject *>(Edge)->GetPoints();
}

// Compares point by point in order, so a line and its reverse are different: (0,0),(5,0) against
// (5,0),(0,0) is already 5 apart in X at the first point. The tolerance of 1e-6 applies to each
// coordinate.
bool EdgeSamePoints(const TRealPointsArr &A, const TRealPointsArr &B)
{
    // Must come before the loop, which uses the indexes of A to read B.
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (std::abs(A[i].X - B[i].X) > 1e-6 || std::abs(A[i].Y - B[i].Y) > 1e-6)
            return false;
    return true;
}

// Opens the card of the section by a double click in "Инфо".
TUchHydroDatForm *OpenEdgeCard(TScenario &S, TSchemObject *Edge, const QString &Caption)
{
    // The section is brought into view first, since its screen point is worked out from the
    // current view on the next line. The result is null if no card with this caption and class
    // appears.
    S.Bring(Edge);
    S.DoubleClick(OnEdgeLine(S, Edge));
    TScenario::Idle(50);
    return dynamic_cast<TUchHydroDatForm *>(S.WindowCaptioned(Caption));
}

} // namespace

// Exchanging the ends has to change three things together: the two end ids in the section's row,
// the order of the stored vertices, and the loaded element. If one lagged behind, the first vertex
// would no longer belong to the start node.
TEST_F(Scenario, ExchangeAWaterPipesEndsAndSeeThemStoredWithTheDrawingReversed)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    auto *pipe = dynamic_cast<TEdgeObject *>(ObjectsManadger->Objects(obHVSTruba)->Find(13103));
    ASSERT_NE(pipe, nullptr);
    // The start node's id is looked up by its caption, while the other end, ВК-4, is written below
    // as 13104.
    const int start = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 15 AND Cod = 'ВК-2'")).toInt();
    // Read before the exchange, as the base for the expected line. At least two points are needed
    // for a reversal to mean anything.
    const TRealPointsArr stored = EdgeStoredPoints(*this, 13103);
    ASSERT_GE(stored.size(), 2u);
    Bring(pipe);
    // Measured before the exchange, to be compared with the same spot after the save.
    const int drawn = DrawnAround(OnEdgeLine(*this, pipe), 6);

    TUchHydroDatForm *card = OpenEdgeCard(*this, pipe, QStringLiteral("Паспорт: Трубопровод"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->Nodes->NuselEdit->text(), QStringLiteral("ВК-2"));
    EXPECT_EQ(card->Nodes->KuselEdit->text(), QStringLiteral("ВК-4"));
    EXPECT_EQ(card->TipMaterCB->itemText(0), QStringLiteral("Не задано"));
    EXPECT_NE(card->DamageBtn, nullptr);
    QTest::mouseClick(card->Nodes->ChangeUselNamesBtn, Qt::LeftButton);
    // The click swaps the names on the card at once; the database is checked only after the save
    // below.
    EXPECT_EQ(card->Nodes->NuselEdit->text(), QStringLiteral("ВК-4"));
    EXPECT_EQ(card->Nodes->KuselEdit->text(), QStringLiteral("ВК-2"));
    QTest::keyClick(card->Nodes->ChangeUselNamesBtn, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Nusel FROM Uchastki WHERE IdObject = 1 AND Id = 13103")).toInt(), 13104);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Kusel FROM Uchastki WHERE IdObject = 1 AND Id = 13103")).toInt(), start);
    // The expected line is built from the points read at the beginning, so a shape that was left
    // alone or altered in any other way fails the comparison.
    TRealPointsArr reversed = stored;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_TRUE(EdgeSamePoints(EdgeStoredPoints(*this, 13103), reversed)) << "the stored line runs from the new start";
    // The element in memory is what a reload gives.
    EXPECT_EQ(pipe->Nusel, 13104);
    EXPECT_EQ(pipe->Kusel, start);
    EXPECT_TRUE(EdgeSamePoints(EdgeMemoryPoints(pipe), reversed));
    Idle(50);
    EXPECT_EQ(DrawnAround(OnEdgeLine(*this, pipe), 6), drawn) << "the pipe is drawn as before";

    // Exchanged twice: the ends as loaded, nothing reversed.
    card = OpenEdgeCard(*this, pipe, QStringLiteral("Паспорт: Трубопровод"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // The card is built from the exchanged ends, so ВК-4 is now the start and counts as the state
    // "as loaded".
    EXPECT_EQ(card->Nodes->NuselEdit->text(), QStringLiteral("ВК-4"));
    QTest::mouseClick(card->Nodes->ChangeUselNamesBtn, Qt::LeftButton);
    QTest::mouseClick(card->Nodes->ChangeUselNamesBtn, Qt::LeftButton);
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Nusel FROM Uchastki WHERE IdObject = 1 AND Id = 13103")).toInt(), 13104);
    // The line must still be in the order left by the first save. A save that reversed it merely
    // because the button had been clicked would bring back the original order and fail here.
    EXPECT_TRUE(EdgeSamePoints(EdgeStoredPoints(*this, 13103), reversed));
    EXPECT_TRUE(EdgeSamePoints(EdgeMemoryPoints(pipe), reversed));
}

// The section's row is altered before the program starts, so the network is loaded with a valve
// outlet as the start and with no length. Each list is then checked by itself: changed ones are
// stored, an untouched one stays empty.
TEST_F(Scenario, ChooseAWaterPipesOwnerAndMaterialAndSeeOnlyThoseStored)
{
    const int pipeId = 13103;
    // Remembered before the save, because the last check applies only if the roughness was empty
    // to begin with.
    const QVariant sher = Server().Scalar(QStringLiteral("SELECT Sher FROM UchHydroInfo WHERE IdObject = 1 AND Id = ?"), {pipeId});
    // The pipe starts at the valve's outlet; its length is not stored.
    Server().Exec(QStringLiteral("UPDATE Uchastki SET Nusel = -13102, Dlina = 0 WHERE IdObject = 1 AND Id = ?"), {pipeId});
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // With this setting on, the card is expected to offer the drawn length where the stored one is
    // 0, so it has to be set before the card opens.
    ParamSet.FillUchDlina = true;
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *pipe = ObjectsManadger->Objects(obHVSTruba)->Find(pipeId);
    ASSERT_NE(pipe, nullptr);
    TUchHydroDatForm *card = OpenEdgeCard(*this, pipe, QStringLiteral("Паспорт: Трубопровод"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // The start was stored as -13102: the number names the valve З-В1, and the minus sign makes
    // the card add the outlet suffix.
    EXPECT_EQ(card->Nodes->NuselEdit->text(), QStringLiteral("З-В1") + ParamSet.Usel_VhodVihod_Names.Vihod);
    // The drawn length shown with one decimal and not yet stored.
    const double drawn = static_cast<TPolyPixObject *>(pipe)->GetDlina();
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(card->DBEdit4->text(), QLocale().toString(drawn, 'f', 1));
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Dlina FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {pipeId}).toDouble(), 0);
    // The card is printed in any case; only the checks of the text depend on pdftotext being
    // installed.
    const QString printed = PrintedCardText(card->PrintBtn);
    if (QFile::exists(QStringLiteral("/usr/bin/pdftotext"))) {
        EXPECT_TRUE(printed.contains(QStringLiteral("Паспортные данные трубопровода"))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("З-В1"))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("Гидравлика"))) << printed.toStdString();
    }
    // An owner has to be set beforehand, otherwise choosing "Не задано" would change nothing and
    // the check of IdPrin would prove nothing.
    EXPECT_GE(card->PrinCBox->currentIndex(), 1) << "the demo pipe has its owner";
    ASSERT_TRUE(ChooseWithMouse(card->PrinCBox, QStringLiteral("Не задано")));
    // Row 0 is the "Не задано" entry, so a real material needs a second row.
    ASSERT_GT(card->TipMaterCB->count(), 1);
    const QString material = card->TipMaterCB->itemText(1);
    ASSERT_TRUE(ChooseWithMouse(card->TipMaterCB, material));
    EXPECT_EQ(card->DiamPCBox->currentText(), QStringLiteral("0")) << "a new material keeps no diameter";
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // toInt() gives 0 for NULL too, so either form of "no owner" passes.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IdPrin FROM UchHydroInfo WHERE IdObject = 1 AND Id = ?"), {pipeId}).toInt(), 0);
    // The stored id is resolved to its caption through Materials. An id without a match gives an
    // empty string, which differs from the chosen caption.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT m.Cap FROM UchHydroInfo i JOIN Materials m ON m.Id = i.IdMater "
                                             "WHERE i.IdObject = 1 AND i.Id = ?"),
                              {pipeId})
                  .toString(),
              material);
    EXPECT_TRUE(Server().Scalar(QStringLiteral("SELECT IdOtvet FROM UchHydroInfo WHERE IdObject = 1 AND Id = ?"), {pipeId}).isNull())
        << "an untouched list stores nothing";
    // The stored value is the one shown, not the exact drawn length: a drawn 12.34 would appear as
    // 12.3 and be stored as 12.3. The expected number therefore makes the same trip through text.
    EXPECT_NEAR(Server().Scalar(QStringLiteral("SELECT Dlina FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {pipeId}).toDouble(),
                QLocale().toDouble(QLocale().toString(drawn, 'f', 1)), 1e-9)
        << "the drawn length stored by the save";
    // The chosen material is also kept in the settings, under the same id that went into the row.
    EXPECT_EQ(ParamSet.Tables.TipTrubu, Server().Scalar(QStringLiteral("SELECT IdMater FROM UchHydroInfo WHERE IdObject = 1 AND Id = ?"), {pipeId}).toInt());
    // Checked only when there was no roughness before; for a pipe that already had one the test
    // makes no demand.
    if (sher.isNull())
        EXPECT_FALSE(Server().Scalar(QStringLiteral("SELECT Sher FROM UchHydroInfo WHERE IdObject = 1 AND Id = ?"), {pipeId}).isNull())
            << "the roughness of the chosen material";
}

TEST_F(Scenario, ADrainagePipesCardShowsTheDropWellsInletAndStoresItsPurpose)
{
    // The pipe into the treatment facility ends at the drop well instead.
    const int pipeId = Server()
                           .Scalar(QStringLiteral("SELECT u.Id FROM Uchastki u JOIN Schem k ON k.IdObject = u.IdObject AND k.Id = u.Kusel "
                                                  "WHERE u.IdObject = 1 AND k.Cod = 'ОС-1'"))
                           .toInt();
    // The pipe's id has to be found before this update, as the query above looks for the pipe by
    // its old end. The update in turn precedes the start, so the network loads with the new end.
    Server().Exec(QStringLiteral("UPDATE Uchastki SET Kusel = (SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ПК-1') WHERE IdObject = 1 AND Id = ?"),
                  {pipeId});
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Сеть водоотведения")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *pipe = ObjectsManadger->Objects(obDrTruba)->Find(pipeId);
    ASSERT_NE(pipe, nullptr);
    TUchHydroDatForm *card = OpenEdgeCard(*this, pipe, QStringLiteral("Паспорт: Трубопровод"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // The drop well is named with the inlet suffix, while the plain inspection well at the start
    // has only its caption.
    EXPECT_EQ(card->Nodes->KuselEdit->text(), QStringLiteral("ПК-1") + ParamSet.Usel_VhodVihod_Names.Vhod);
    EXPECT_EQ(card->Nodes->NuselEdit->text(), QStringLiteral("СК-2"));
    // A drainage pipe's card has no damage button at all, so this pointer is null here but set on
    // a water pipe's card.
    EXPECT_EQ(card->DamageBtn, nullptr);
    EXPECT_NE(card->TipMaterCB->itemText(0), QStringLiteral("Не задано"));
    EXPECT_EQ(card->PrinCBox->itemText(0), QStringLiteral("Не указано"));
    ASSERT_EQ(card->TypeCBox->count(), 7);
    ASSERT_TRUE(ChooseWithMouse(card->TypeCBox, QStringLiteral("Дождевая")));
    // Read after the choice in the list but before any save, so it still holds the old purpose,
    // which the failed save must leave in place.
    const QVariant purpose = Server().Scalar(QStringLiteral("SELECT UchType FROM UchDrainInfo WHERE IdObject = 1 AND Id = ?"), {pipeId});
    // A length the field does not take: the save fails, the card stays, nothing is stored.
    card->DBEdit4->setFocus();
    card->DBEdit4->selectAll();
    QTest::keyClicks(card->DBEdit4, QStringLiteral("1-2"));
    // Emptied so that the message examined below can only come from this save.
    messages.clear();
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    // value() returns an empty string for an index outside the list, so having no message at all
    // is reported as a mismatch and does not crash.
    EXPECT_EQ(messages.value(messages.size() - 1), QStringLiteral("Ошибка сохранения")) << messages.join(QLatin1Char('|')).toStdString();
    // The failed save leaves the card open, which is why the same pointer can be used to correct
    // the length.
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 1);
    // The purpose was valid, yet it must not be stored while the length is refused: the save takes
    // all the fields or none.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT UchType FROM UchDrainInfo WHERE IdObject = 1 AND Id = ?"), {pipeId}), purpose);
    card->DBEdit4->setFocus();
    card->DBEdit4->selectAll();
    QTest::keyClicks(card->DBEdit4, QStringLiteral("15"));
    // The error of the failed save has to be removed, or the check for no messages would fail
    // after a good save.
    messages.clear();
    QTest::keyClick(card->TypeCBox, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The purpose chosen before the failed save was not picked again, so the card must have kept
    // it. "Дождевая" is stored as 2, and the settings remember the same number.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT UchType FROM UchDrainInfo WHERE IdObject = 1 AND Id = ?"), {pipeId}).toInt(), 2);
    EXPECT_EQ(ParamSet.Tables.PipeTipDrain, 2);
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Dlina FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {pipeId}).toDouble(), 15);
}

// First the length is refilled from the drawing through the field's context menu, then the
// section's row is deleted while the element stays on the drawing, so that it can still be
// clicked.
TEST_F(Scenario, ARoutesCardTakesItsLengthFromTheDrawingAndASectionWithoutItsRowOpensNoCard)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Сеть сбора ТКО")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    const int routeId = Server()
                            .Scalar(QStringLiteral("SELECT u.Id FROM Uchastki u JOIN Schem k ON k.IdObject = u.IdObject AND k.Id = u.Kusel "
                                                   "WHERE u.IdObject = 1 AND k.Cod = 'КП-2'"))
                            .toInt();
    TSchemObject *route = ObjectsManadger->Objects(obTKORoad)->Find(routeId);
    ASSERT_NE(route, nullptr);
    TUchHydroDatForm *card = OpenEdgeCard(*this, route, QStringLiteral("Паспорт: Трасса"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->Nodes->NuselEdit->text(), QStringLiteral("КП-1") + ParamSet.Usel_VhodVihod_Names.Vhod);
    EXPECT_EQ(card->Nodes->KuselEdit->text(), QStringLiteral("КП-2") + ParamSet.Usel_VhodVihod_Names.Vhod);
    // A route has no material, so its card is built without that list; code shared by these cards
    // must allow for the null pointer.
    EXPECT_EQ(card->TipMaterCB, nullptr);
    card->DBEdit4->setFocus();
    card->DBEdit4->selectAll();
    // An arbitrary length is typed first, so that the refill from the drawing is a visible change.
    QTest::keyClicks(card->DBEdit4, QStringLiteral("7"));
    questions.clear();
    {
        // The driver must exist before the event is sent: sendEvent() delivers it at once, and the
        // menu opens during that call.
        TMenuDriver menu(QStringLiteral("Со схемы"));
        // The event carries the same spot twice, in the field's own coordinates and in screen
        // coordinates.
        QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5), card->DBEdit4->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(card->DBEdit4, &right);
        menu.Wait();
    }
    EXPECT_EQ(questions.value(0), QStringLiteral("Пересчет длины. Продолжить?"));
    const QString geo = QLocale().toString(static_cast<TPolyPixObject *>(route)->GetDlina(), 'f', 1);
    EXPECT_EQ(card->DBEdit4->text(), geo);
    const QString printed = PrintedCardText(card->PrintBtn);
    if (QFile::exists(QStringLiteral("/usr/bin/pdftotext"))) {
        EXPECT_TRUE(printed.contains(QStringLiteral("Паспортные данные"))) << printed.toStdString();
        // Printing comes before the save, so the paper must show the length now in the field and
        // not the one in the database.
        EXPECT_TRUE(printed.contains(geo)) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("КП-2"))) << printed.toStdString();
    }
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_NEAR(Server().Scalar(QStringLiteral("SELECT Dlina FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {routeId}).toDouble(),
                QLocale().toDouble(geo), 1e-9);

    // Without its section row: the message and no card.
    Server().Exec(QStringLiteral("DELETE FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {routeId});
    // Cleared so that the first message in the list is the one caused by the double click below.
    messages.clear();
    Bring(route);
    // Clicked directly and not through OpenEdgeCard, because no card is expected; the count of
    // open cards and the message are checked instead.
    DoubleClick(OnEdgeLine(*this, route));
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_EQ(messages.value(0), QStringLiteral("Не удалось найти данные по \"%1\" (Основные)").arg(ObjTypes()[obTKORoad].Cap));
}

// The viewer may open the card but change nothing: the lists and the exchange button are disabled,
// while the length field is read-only. Pressing the save button must then simply close the card,
// with no message.
TEST_F(Scenario, TheViewerSeesAWaterPipesCardReadOnly)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *pipe = ObjectsManadger->Objects(obHVSTruba)->Find(13103);
    ASSERT_NE(pipe, nullptr);
    // The raw bytes are kept and not the decoded points, so even a rewrite of the same line in
    // another form would be noticed.
    const QByteArray before = Server().Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = 13103")).toByteArray();
    TUchHydroDatForm *card = OpenEdgeCard(*this, pipe, QStringLiteral("Паспорт: Трубопровод"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(card->Nodes->ChangeUselNamesBtn->isEnabled());
    EXPECT_FALSE(card->TipMaterCB->isEnabled());
    EXPECT_FALSE(card->DiamPCBox->isEnabled());
    EXPECT_TRUE(card->DBEdit4->isReadOnly());
    EXPECT_FALSE(card->PrinCBox->isEnabled());
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = 13103")).toByteArray(), before);
}
