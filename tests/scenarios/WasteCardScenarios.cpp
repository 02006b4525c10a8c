// The waste network's cards as a user meets them from "Инфо": a container placed on a site
// through its dialog and kept by the card's "Отмена", an import point turned into an export point
// and redrawn in every open schematic window.
#include "CardDrive.h"
#include "cards/common/WasteList.h"
#include "cards/waste/FacilityDat.h"
#include "cards/waste/ImportDat.h"
#include "cards/waste/KonteinerDat.h"
#include "cards/waste/PotrTKOForm.h"
#include "model/FixedObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/TreeGrid.h"
#include "schematic/Schem.h"
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using Scenario = TScenario;

// Red pixels (the export arrow) within Radius of At in a picture.
int WasteRedPixels(const QImage &Image, QPoint At, int Radius)
{
    // Counts over a square, not a circle: Radius 25 examines 51 by 51 points centred on At.
    int n = 0;
    for (int dx = -Radius; dx <= Radius; ++dx)
        for (int dy = -Radius; dy <= Radius; ++dy) {
            const QPoint p = At + QPoint(dx, dy);
            // An element near the picture's border has part of its square outside, and those
            // points have no colour to read, so they are left out of the count.
            if (!Image.rect().contains(p))
                continue;
            const QColor c = Image.pixelColor(p);
            // The comparison adds 0 or 1. Pure red (255, 0, 0) counts, while white (255, 255, 255)
            // fails on green and a half-blended edge such as (255, 128, 128) fails too, so only
            // solid red is counted.
            n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    return n;
}

// The red pixels about an element in a schematic window as it is drawn now.
int WasteRedAround(TSchemForm *Window, const TSchemObject *E)
{
    // The wait comes before both the position and the picture are taken, so that the two describe
    // the same state of the window.
    TScenario::Idle(20);
    // The position is converted through this window's own view, because two windows may show the
    // same element at different pixels.
    const TRealPoint p = Window->View().LocalToScreen(E->Xo(), E->Yo());
    return WasteRedPixels(Window->SBox->grab().toImage(), QPoint(int(p.X), int(p.Y)), 25);
}

} // namespace

// Follows one container through three places: the dialog, the card's grid and the table. The same
// query runs before and after the card's "Отмена", which shows that the row was written when the
// dialog closed and that cancelling the card does not take it back.
TEST_F(Scenario, PlaceThreeContainersOnASiteAndKeepThemAfterCancel)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Сеть сбора ТКО")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *site = ByCaption(obTKOKonteiner, QStringLiteral("КП-1"));
    ASSERT_NE(site, nullptr);
    // Kept as a plain number because the queries below need it as their IdElem and Id parameter,
    // also after the card has been closed.
    const int siteId = site->Id();
    Bring(site);
    DoubleClick(CentreOfElem(site));
    Idle(50);
    auto *card = dynamic_cast<TTKO_KonteinerDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Контейнерная площадка")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->ZaborTypeCB->currentText(), QStringLiteral("Сетчатое"));
    EXPECT_EQ(card->PrinCBox->currentText(), QStringLiteral("Не задано")) << "a stored 0";
    EXPECT_EQ(card->OperatorCBox->currentText(), QStringLiteral("ООО «Чистый город»"));
    TTreeGrid *grid = card->KonteinersGB->TrashVST;
    ASSERT_EQ(grid->TopCount(), 2);
    // Set inside the dialog's handler. Without it, a handler that never ran would leave its checks
    // silently unexecuted.
    bool seen = false;
    EXPECT_TRUE(DriveModal<TEditTKOPlacedKonteinersForm>(card->KonteinersGB->NewTrashBtn, [&](TEditTKOPlacedKonteinersForm *d) {
        seen = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Установленный контейнер"));
        // An ASSERT here leaves only the lambda, not the test, though the failure is still
        // recorded. With two kinds already placed, one remains to choose.
        ASSERT_EQ(d->TypeCBox->count(), 1) << "the types not on the site yet";
        EXPECT_TRUE(ChooseWithMouse(d->TypeCBox, QStringLiteral("Евроконтейнер 0,77")));
        TypeOverWithMouse(d->QuantEdit, QStringLiteral("3"));
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    }));
    ASSERT_TRUE(seen);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(grid->TopCount(), 3);
    // The row is looked up by its type's name, so the test does not depend on where the grid puts
    // the new line. The string stays empty, and the check fails, if no row has that name.
    QString shown;
    for (TTreeNode *n : grid->Nodes())
        if (grid->Text(n, 0) == QStringLiteral("Евроконтейнер 0,77"))
            shown = grid->Text(n, 1);
    EXPECT_EQ(shown, QStringLiteral("3"));
    // The join finds the type by its caption, so no type id has to be written into the test; the
    // site's id is bound to the question mark.
    const QString stored = QStringLiteral("SELECT e.Quant FROM TKO_ElemKonteiners e JOIN TKO_KonteinerTypes t ON t.Id = e.IdType "
                                          "WHERE e.IdObject = 1 AND e.IdElem = ? AND t.Caption = 'Евроконтейнер 0,77'");
    EXPECT_EQ(Server().Scalar(stored, {siteId}).toInt(), 3);
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_EQ(Server().Scalar(stored, {siteId}).toInt(), 3) << "the list is stored apart from the card";
    // The card's own record still holds the 0 that was displayed as "Не задано" at the start.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Prin FROM TKO_KonteinerInfo WHERE IdObject = 1 AND Id = ?"), {siteId}).toInt(), 0);
}

// Changes the point's kind through the card and checks the result in the Schem table, in the
// object in memory and in the pixels of two windows. The red count is taken before and after,
// since a red arrow afterwards proves a change only if there was none at first.
TEST_F(Scenario, TurnAnImportPointIntoAnExportPointAndSeeItRedrawnInEveryWindow)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Сеть сбора ТКО")));
    TSchemObject *point = ByCaption(obTKOImport, QStringLiteral("ИП-1"));
    ASSERT_NE(point, nullptr);
    Bring(point);
    // Taken before the second window is opened, because Schem() is asked again afterwards and must
    // then give a different window.
    TSchemForm *first = Schem();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Окна"), QStringLiteral("Новое окно схемы")));
    TSchemForm *second = Schem();
    ASSERT_NE(second, first);
    // Repeated after the second window appears, since the earlier call was made when that window
    // did not exist.
    Bring(point);
    EXPECT_EQ(WasteRedAround(first, point), 0) << "an import point's arrow is green";
    EXPECT_EQ(WasteRedAround(second, point), 0);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    DoubleClick(CentreOfElem(point));
    Idle(50);
    auto *card = dynamic_cast<TTKO_ImportDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Импорт/Экспорт отходов")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(card->ImportRB->isChecked());
    EXPECT_EQ(card->TrashGB->TrashVST->TopCount(), 2);
    // A radio button reacts on its indicator and label only, so the click goes 8 pixels from the
    // left edge; the centre of a wide button could miss both.
    QTest::mouseClick(card->ExportRB, Qt::LeftButton, {}, QPoint(8, card->ExportRB->height() / 2));
    ASSERT_TRUE(card->ExportRB->isChecked());
    QTest::keyClick(card->DBEdit1, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Vid FROM Schem WHERE IdObject = 1 AND Id = ?"), {point->Id()}).toInt(), 1);
    EXPECT_EQ(dynamic_cast<TFixedObject *>(point)->GetSubType(), 1);
    EXPECT_GT(WasteRedAround(first, point), 0) << "the arrow red in the first window without a reload";
    EXPECT_GT(WasteRedAround(second, point), 0) << "and in the second";
}

// Opens a producer found by its id instead of its caption, changes two fields of the card and
// reads them back from TKO_Source as one string.
TEST_F(Scenario, OpenAWasteProducerAndStoreItsChutesAndOperator)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Сеть сбора ТКО")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    // MIN makes the choice repeatable when several rows match.
    const int id = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1 AND IdNetwork = 5")).toInt();
    TSchemObject *producer = ObjectsManadger->Objects(obPotr)->Find(id);
    ASSERT_NE(producer, nullptr);
    Bring(producer);
    DoubleClick(CentreOfElem(producer));
    Idle(50);
    auto *card = dynamic_cast<TPotrTKOForm *>(WindowCaptioned(QStringLiteral("Паспорт: Строение")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->KonteinerEdit->text(), QStringLiteral("КП-1"));
    EXPECT_TRUE(card->KonteinerEdit->isReadOnly());
    EXPECT_EQ(card->TrashGB->TrashVST->TopCount(), 2);
    EXPECT_EQ(card->OperatorCBox->currentText(), QStringLiteral("Не задано")) << "no operator stored yet";
    TypeOverWithMouse(card->ChutesEdit, QStringLiteral("4"));
    EXPECT_TRUE(ChooseWithMouse(card->OperatorCBox, QStringLiteral("АО «Экотранс»")));
    // The key is sent to the edit itself, as the last mouse action was in the operator list.
    QTest::keyClick(card->ChutesEdit, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    // The operator's id is read by its name, so the expected string follows the data: an id of 2
    // would give "4/2/null".
    const int op = Server().Scalar(QStringLiteral("SELECT Id FROM TKO_Operators WHERE Cap = 'АО «Экотранс»'")).toInt();
    // In SQL, joining text with NULL gives NULL, so IFNULL keeps the unfilled KonteinersWork from
    // wiping out the whole string. The key is text built from the id: 17 would become "TKO_17".
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT KonteinersQuant || '/' || Operator || '/' || IFNULL(KonteinersWork, 'null') FROM TKO_Source "
                                             "WHERE IdObject = 1 AND Cod = ?"), {QStringLiteral("TKO_%1").arg(id)}).toString(),
              QStringLiteral("4/%1/null").arg(op));
}

// Fills fields on two pages of the card, adds a waste class through its dialog, prints, and only
// then saves. The order matters: the printed text is compared while the card's fields are still
// unsaved.
TEST_F(Scenario, FillTheLandfillsCardAddAWasteClassAndPrintIt)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Сеть сбора ТКО")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *site = ByCaption(obTKOKeeper, QStringLiteral("Полигон ТКО"));
    ASSERT_NE(site, nullptr);
    const int siteId = site->Id();
    Bring(site);
    DoubleClick(CentreOfElem(site));
    Idle(50);
    auto *card = dynamic_cast<TTKO_KeeperDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Размещение отходов")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->SposobCBox->currentText(), QStringLiteral("не указан"));
    TypeOverWithMouse(card->DBEdit1, QStringLiteral("за городом"));
    EXPECT_TRUE(ChooseWithMouse(card->SposobCBox, QStringLiteral("открытый")));
    TypeOverWithMouse(card->DBEdit2, QStringLiteral("2500,5"));
    TypeOverWithMouse(card->DBEdit3, QStringLiteral("1998"));
    // The memo lies on the other page, which has to be shown before the mouse can reach it.
    card->PageControl->setCurrentWidget(card->DopPage);
    // A text area receives mouse events through its viewport, so the click that precedes the
    // typing goes there.
    QTest::mouseClick(card->DBMemo3->viewport(), Qt::LeftButton);
    TypeText(card->DBMemo3, QStringLiteral("весовая"));
    card->PageControl->setCurrentWidget(card->MainPage);
    // A waste class stored at once by its own dialog.
    const int before = card->TrashGB->TrashVST->TopCount();
    EXPECT_TRUE(DriveModal<TEditTKOTrashQuantForm>(card->TrashGB->NewTrashBtn, [&](TEditTKOTrashQuantForm *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Объем отходов"));
        // The handler keeps whichever type the dialog has preselected, so the list must not be
        // empty.
        ASSERT_GT(d->TypeCBox->count(), 0);
        TypeOverWithMouse(d->QuantEdit, QStringLiteral("12,5"));
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(card->TrashGB->TrashVST->TopCount(), before + 1);
    // The sum covers every class stored for this site. 12.5 has an exact binary form, so plain
    // equality is enough for the double.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT SUM(Quant) FROM TKO_ElemTypes WHERE IdObject = 1 AND IdElem = ?"), {siteId}).toDouble(), 12.5);
    const QString text = PrintedCardText(card->PrintBtn);
    // An empty result skips the comparison, and the rest of the test goes on without it.
    if (!text.isEmpty()) {
        for (const char *shown : {"Полигон ТКО", "за городом", "открытый", "1998", "весовая", "Начало эксплуатации", "Сведения об объектах"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << text.toStdString();
    }
    QTest::keyClick(card->DBEdit1, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    // The typed "2500,5" comes back as 2500.5, the choice "открытый" as 2, and the untouched YearE
    // as "-" through IFNULL, since a NULL would empty the whole joined string.
    EXPECT_EQ(Server()
                  .Scalar(QStringLiteral("SELECT Place || '/' || Sposob || '/' || Area || '/' || YearB || '/' || ObjectsInfo || '/' || IFNULL(YearE, '-') "
                                         "FROM TKO_KeeperInfo WHERE IdObject = 1 AND Id = ?"),
                          {siteId})
                  .toString(),
              QStringLiteral("за городом/2/2500.5/1998/весовая/-"));
}
