// The equipment cards of heating pipes as a user meets them from "Инфо": a valve's return side
// taken out and its supply closed, then coloured by the valve mode; a regulator's heads refused
// and stored; an orifice plate and a node saved; a jumper opened, a differential-pressure
// regulator and a check valve saved; the viewer's read-only cards.
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/common/ValveSideFrame.h"
#include "cards/heat/BackKlapanDat.h"
#include "cards/heat/PeremDat.h"
#include "cards/heat/RegulDHDat.h"
#include "cards/heat/RegulDat.h"
#include "cards/heat/ShaibaDat.h"
#include "cards/heat/UselDat.h"
#include "cards/heat/ZadDat.h"
#include "model/Konturs.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/ElemSupport.h"
#include "platform/ColorPick.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>

namespace {

using Scenario = TScenario;

// Walks the list of one kind and returns the first element with that caption. A kind without a
// list and a caption not found both give null, so callers assert the result before clicking on it.
// The caption is compared as UTF-8 text, since the names are Cyrillic.
TSchemObject *EquipCaptioned(TObjType Type, const char *Caption)
{
    TSchemObjectsArr *arr = ObjectsManadger->Objects(Type);
    for (int i = 0; arr && i < arr->Count(); ++i)
        if ((*arr)[i]->Caption() == QString::fromUtf8(Caption))
            return (*arr)[i];
    return nullptr;
}

// Types over an edit's whole text.
void RetypeEquipEdit(QLineEdit *Edit, const QString &Text)
{
    // Focus and selection come first so that the keys replace the old text; without the selection
    // "40" would be added to a "30" left from an earlier step.
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
}

// Reads one field of an element's row, finding the element by its Cod through Schem, so the test
// needs no id. Table and column names can't be bound as query parameters and are therefore put
// into the text; pass only literals for them. The Cod is bound.
QVariant StoredOf(TScenario &S, const char *Table, const char *Field, const char *Cod)
{
    // The two names are filled in by one call, with the field as %1 and the table as %2, the
    // reverse of the function's parameter order.
    return S.Server().Scalar(QStringLiteral("SELECT t.%1 FROM %2 t JOIN Schem s ON s.IdObject = t.IdObject AND s.Id = t.Id "
                                            "WHERE t.IdObject = 1 AND s.Cod = ?")
                                 .arg(QString::fromLatin1(Field), QString::fromLatin1(Table)),
                             {QString::fromUtf8(Cod)});
}

// An unknown Cod gives 0, because a query without a row converts to that; a caller who needs a
// real id has to check that it is above 0.
int EquipElemId(TScenario &S, const char *Cod)
{
    return S.Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Cod)}).toInt();
}

} // namespace

// Goes from the card to the database and on to the drawing. The card is opened twice: first with
// the valve mode off, to store the state, then with the mode on, to see a save recolour the valve
// without the mode being chosen again.
TEST_F(Scenario, CloseAValvesSupplyTakeOutItsReturnAndSeeItInTheValveMode)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *z1 = EquipCaptioned(obZad, "З-1");
    ASSERT_NE(z1, nullptr);
    Click(ScreenOf(z1));
    auto *card = dynamic_cast<TZadDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Задвижка")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // The demo's type from the catalogue with its data.
    EXPECT_EQ(card->Pod->MarkaCBox->currentText(), QStringLiteral("Задвижка 30с41нж"));
    EXPECT_EQ(card->Pod->PrisoedLab->text(), QStringLiteral("фланц."));
    EXPECT_EQ(card->PageControl->count(), 2) << "parameters and documents only";
    // The supply closed with the keyboard, the return side taken out on its page.
    card->Pod->StateCBox->setFocus();
    // A single Down is enough only if the box starts on the item just above "закр"; the next check
    // confirms where it ended.
    QTest::keyClick(card->Pod->StateCBox, Qt::Key_Down);
    EXPECT_EQ(card->Pod->StateCBox->currentText(), QStringLiteral("закр"));
    QTabBar *sides = card->POPageControl->tabBar();
    QTest::mouseClick(sides, Qt::LeftButton, {}, sides->tabRect(1).center());
    // The box is visible only when its page is in front, so this proves that the click on the
    // second tab changed the side before the box is used.
    ASSERT_TRUE(card->Obr->SetupCheck->isVisible());
    // Aimed at the indicator near the left edge. A check box reacts on its indicator and text
    // alone, and the centre of a wide one can lie beyond both.
    QTest::mouseClick(card->Obr->SetupCheck, Qt::LeftButton, {}, QPoint(4, card->Obr->SetupCheck->height() / 2));
    EXPECT_FALSE(card->Obr->SetupCheck->isChecked());
    // Unticking must also hide the fields of the side that is no longer there.
    EXPECT_FALSE(card->Obr->DiamEdit->isVisible());
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const int id = EquipElemId(*this, "З-1");
    // The column name goes into the query's text and the id is bound; the lambda is used again
    // after the second save, for the same valve.
    auto stored = [&](const char *Field) {
        return Server().Scalar(QStringLiteral("SELECT %1 FROM ZadInfo WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(Field)), {id});
    };
    EXPECT_EQ(stored("StepP").toInt(), 1);
    // Obr at 0 says that the return side is out, yet the row still holds a StepO and a DiamO for
    // it. Those two values alone therefore don't show that a return side exists.
    EXPECT_EQ(stored("Obr").toInt(), 0);
    EXPECT_EQ(stored("StepO").toInt(), 0);
    EXPECT_EQ(stored("DiamO").toDouble(), 1500.0);
    EXPECT_EQ(stored("DiamP").toDouble(), 200.0) << "the supply's diameter untouched";
    // The valve mode: one side closed, the other open.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Запорная арматура"), QStringLiteral("Режимы")));
    // StepP is 1 and StepO is 0 after the save, so the valve counts as mixed, although its return
    // side has been taken out. The object is the one found before the save; it must have taken
    // over the new state itself.
    EXPECT_EQ(z1->ColBgnd(), KeyColor(cgZad, "ZadOpenClose"));
    const QImage shot = BoxImage();
    const QPoint at = ScreenOf(z1);
    // Counts the pixels of that colour in a square of 7 by 7, 49 in all, around the valve's
    // centre. One match is enough, because the symbol's drawing need not cover the very middle.
    // The valve must be at least 3 pixels from the image's edge, or pixel() would be asked for
    // points outside it.
    int inColour = 0;
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy)
            inColour += QColor(shot.pixel(at + QPoint(dx, dy))) == ColorToQColor(KeyColor(cgZad, "ZadOpenClose"));
    EXPECT_GT(inColour, 0);
    // Opened again with the mode on: the supply opened, the card paints the valve open at once.
    Click(ScreenOf(z1));
    // The variable is set anew, since the first card closed with its save and its pointer must not
    // be used again.
    card = dynamic_cast<TZadDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Задвижка")));
    ASSERT_NE(card, nullptr);
    card->Pod->StateCBox->setFocus();
    // Up undoes the earlier Down, so StepP is expected to go from 1 back to 0.
    QTest::keyClick(card->Pod->StateCBox, Qt::Key_Up);
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(stored("StepP").toInt(), 0);
    EXPECT_EQ(z1->ColBgnd(), KeyColor(cgZad, "ZadOpen"));
}

// First a refused save, then a good one from the same card. Equal heads are the edge of the rule:
// 30 over 30 must fail because the supply has to be strictly higher, while 40 over 20 passes.
TEST_F(Scenario, ARegulatorRefusesEqualHeadsAndStoresFortyOverTwenty)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *rd = EquipCaptioned(obRegul, "РД-1");
    ASSERT_NE(rd, nullptr);
    Click(ScreenOf(rd));
    auto *card = dynamic_cast<TRegulDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Регулятор давления")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    RetypeEquipEdit(card->DBEdit3, QStringLiteral("30"));
    RetypeEquipEdit(card->DBEdit4, QStringLiteral("30"));
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    // The whole list is compared, so the order counts too: first the reason, then the general
    // failure message, and nothing else.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Заданное давление на подающей магистрали должно быть выше, чем на обратной!"),
                                     QStringLiteral("Ошибка сохранения")}));
    // An assertion, because the steps below type into this same card and need it open.
    ASSERT_EQ(ObjectsManadger->PassportsCount(), 1) << "the card stays open with its input";
    EXPECT_EQ(card->DBEdit3->text(), QStringLiteral("30"));
    messages.clear();
    RetypeEquipEdit(card->DBEdit3, QStringLiteral("40"));
    RetypeEquipEdit(card->DBEdit4, QStringLiteral("20"));
    // The second edit must follow the typing at once, before the save. The expected text comes
    // from the card's own AbsHead, so this checks that the field is refreshed with the new 20 and
    // the GeoEdit value, not the formula itself.
    EXPECT_EQ(card->NaporOIzbEdit->text(), card->AbsHead(card->GeoEdit->text(), QStringLiteral("20")));
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    const int id = EquipElemId(*this, "РД-1");
    // Read from the database and not from the card, which is closed by now.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT FixNaporP FROM RegulInfo WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), 40.0);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT FixNaporO FROM RegulInfo WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), 20.0);
}

// Two cards in a row; the first is saved and closed before the second element is clicked. Besides
// the changed fields it checks that values not edited on the card survive the save.
TEST_F(Scenario, SaveAnOrificePlateAndANodeFromTheirCards)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *sh = EquipCaptioned(obShaiba, "Ш-1");
    ASSERT_NE(sh, nullptr);
    Click(ScreenOf(sh));
    auto *orifice = dynamic_cast<TShaibaDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Магистральная шайба")));
    ASSERT_NE(orifice, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // The option is not shown for this plate, but its stored value is 1, as checked after the
    // save. Saving must therefore not write a hidden box as unticked.
    EXPECT_FALSE(orifice->CalcDiamCB->isVisible());
    RetypeEquipEdit(orifice->DiamSEdit, QStringLiteral("52"));
    orifice->PlaceCBox->setFocus();
    // One step down the list, expected to be stored as PlaceSetup 1.
    QTest::keyClick(orifice->PlaceCBox, Qt::Key_Down);
    QTest::mouseClick(orifice->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const int shId = EquipElemId(*this, "Ш-1");
    auto shaiba = [&](const char *Field) {
        return Server().Scalar(QStringLiteral("SELECT %1 FROM ShaibaInfo WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(Field)), {shId});
    };
    EXPECT_EQ(shaiba("DiamSh").toDouble(), 52.0);
    EXPECT_EQ(shaiba("PlaceSetup").toInt(), 1);
    EXPECT_EQ(shaiba("IsCalcDiam").toInt(), 1) << "the hidden option kept";
    // Not touched on the card, so a save that rewrites the row must carry it over.
    EXPECT_EQ(shaiba("Perepad").toDouble(), 7.5);

    TSchemObject *u1 = EquipCaptioned(obUsel, "У-1");
    ASSERT_NE(u1, nullptr);
    Click(ScreenOf(u1));
    auto *node = dynamic_cast<TUselDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Узел")));
    ASSERT_NE(node, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(node->PrintBtn->isHidden());
    // The name edit has the focus: typing renames.
    EXPECT_EQ(node->focusWidget(), node->NameEdit);
    node->NameEdit->selectAll();
    // TypeText is used because QTest::keyClicks handles Latin characters and would lose the
    // Cyrillic ones; the plain digits elsewhere can go through keyClicks.
    TypeText(node->NameEdit, QStringLiteral("У-1а"));
    node->DBMemo1->setFocus();
    // The cursor goes to the end so that the remark is added after the existing text, not put in
    // front of it.
    node->DBMemo1->moveCursor(QTextCursor::End);
    TypeText(node->DBMemo1, QStringLiteral(" (проверен)"));
    // Ctrl+Enter takes the place of the click on the card's button here, so this save is the one
    // that tests the key.
    QTest::keyClick(node->NameEdit, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // Looked up by the new name: had the renaming not been stored, this would be 0 and the
    // assertion below would stop the test.
    const int uId = EquipElemId(*this, "У-1а");
    ASSERT_GT(uId, 0);
    EXPECT_TRUE(Server().Scalar(QStringLiteral("SELECT DopInfo FROM UzInfo WHERE IdObject = 1 AND Id = ?"), {uId}).toString().contains(QStringLiteral("(проверен)")));
    // The drawn object must have the new name as well, without the schematic being loaded again.
    EXPECT_EQ(u1->Caption(), QStringLiteral("У-1а"));
}

// Runs the same steps for one element of each listed kind: open, check the locks, press "Готово",
// then compare the database with its state before the click. A further kind needs a row in the
// table and, if it has controls of its own, a cast with their checks in the loop.
TEST_F(Scenario, TheViewerSeesTheEquipmentCardsReadOnly)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    // The code serves both to find the element by its caption and to name it in failure messages;
    // the last column is the window title that tells which card opened.
    const struct
    {
        TObjType kind;
        const char *cod, *caption;
    } cards[] = {{obZad, "З-1", "Паспорт: Задвижка"},
                 {obRegul, "РД-1", "Паспорт: Регулятор давления"},
                 {obShaiba, "Ш-1", "Паспорт: Магистральная шайба"},
                 {obUsel, "У-1", "Паспорт: Узел"},
                 {obPeremuchka, "П-1", "Паспорт: Перемычка"},
                 {obRegulDH, "РП-1", "Паспорт: Регулятор перепада давления"},
                 {obBackKlapan, "ОК-1", "Паспорт: Обратный клапан"}};
    for (const auto &c : cards) {
        // Adds the element's code to failures inside this pass, which would otherwise look alike
        // for all the cards.
        SCOPED_TRACE(c.cod);
        TSchemObject *e = EquipCaptioned(c.kind, c.cod);
        ASSERT_NE(e, nullptr);
        // A snapshot of the names and geometry of the whole scheme, not of this element alone, so
        // a stray change elsewhere is noticed too. quote() is needed because a NULL joined to text
        // gives NULL, which group_concat leaves out; quoted, it becomes the word NULL and takes
        // part in the comparison.
        const QByteArray before = Server().Scalar(QStringLiteral("SELECT group_concat(quote(Cod) || quote(Geo)) FROM Schem WHERE IdObject = 1")).toByteArray();
        Click(ScreenOf(e));
        // Cast to the common base, which is enough for the name, the level and the button. The
        // casts below give null for cards of other classes, so each card gets just the checks of
        // its own controls.
        auto *card = dynamic_cast<TPipeEquipCard *>(WindowCaptioned(QString::fromUtf8(c.caption)));
        ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
        // Read-only, or disabled where the card's key locks its data (the check valve).
        for (QLineEdit *edit : {card->NameEdit, card->GeoEdit})
            EXPECT_TRUE(edit->isReadOnly() || !edit->isEnabled()) << edit->objectName().toStdString();
        if (auto *z = dynamic_cast<TZadDatForm *>(card)) {
            EXPECT_FALSE(z->Pod->ArmBtn->isEnabled());
            EXPECT_FALSE(z->Pod->StateCBox->isEnabled());
        }
        if (auto *r = dynamic_cast<TRegulDatForm *>(card))
            EXPECT_TRUE(r->DBEdit3->isReadOnly());
        if (auto *p = dynamic_cast<TPeremDatForm *>(card))
            EXPECT_FALSE(p->SostCBox->isEnabled());
        if (auto *dh = dynamic_cast<TRegulDHDatForm *>(card))
            EXPECT_FALSE(dh->PlaceCB->isEnabled());
        if (auto *k = dynamic_cast<TBackKlapanForm *>(card))
            EXPECT_FALSE(k->MaterBtn->isEnabled());
        QTest::mouseClick(card->OkBtn, Qt::LeftButton);
        Idle(50);
        // The card has to be gone before the next pass opens another one.
        EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT group_concat(quote(Cod) || quote(Geo)) FROM Schem WHERE IdObject = 1")).toByteArray(), before);
    }
}

// Each button is judged by its effect: the place the schematic scrolls to, the message shown, the
// contour made active. Nothing is edited, and the card is closed without saving.
TEST_F(Scenario, TheCardsButtonsShowTheElementItsSourceAndItsContour)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The boiler house feeds the valve of the northern district.
    const int boiler = EquipElemId(*this, "Котельная №1"), valve = EquipElemId(*this, "З-3");
    // Added before the card is opened, so that the card can find its source when it reads the
    // tables. OR IGNORE keeps the test working if the row already exists.
    Server().Exec(QStringLiteral("INSERT OR IGNORE INTO IstokGraph (IdObject, IdIstok, IdNetwork, IdElem) VALUES (1, ?, 1, ?)"), {boiler, valve});
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *z3 = EquipCaptioned(obZad, "З-3");
    ASSERT_NE(z3, nullptr);
    Click(ScreenOf(z3));
    auto *card = dynamic_cast<TZadDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Задвижка")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // The tooltip must name the boiler house of the row added above, which shows that the link was
    // found before the button is tried.
    EXPECT_EQ(card->IstBtn->toolTip(), QStringLiteral("Показать источник: Котельная №1"));
    const QPoint centre = Box()->rect().center();
    // Allows 4 pixels of horizontal and vertical offset together: 2 and 2 passes, 3 and 2 does
    // not. ScreenOf is asked at each call, so the position is the one after scrolling, while the
    // centre is taken once and holds as long as the box keeps its size.
    auto centred = [&](TSchemObject *E) { return (ScreenOf(E) - centre).manhattanLength() <= 4; };
    // The source, then the element itself, in the middle of the schematic.
    QTest::mouseClick(card->IstBtn, Qt::LeftButton);
    Idle(50);
    // Found by id and not by caption, so it is the very element that the added row names.
    TSchemObject *source = ObjectsManadger->Objects(obKotel)->Find(boiler);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(centred(source)) << ScreenOf(source).x() << "," << ScreenOf(source).y();
    // The view stands on the source at this moment, so the button has to bring it back to the
    // valve.
    QTest::mouseClick(card->ShowBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(centred(z3)) << ScreenOf(z3).x() << "," << ScreenOf(z3).y();
    // A double click on the name tells the element's contour.
    QString contour;
    // The expected name comes from the model by the element's contour id, so the test holds
    // whatever the contour is called.
    GetKonturFullName(z3->IdKontur(), contour);
    messages.clear();
    QTest::mouseDClick(card->NameEdit, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{contour});
    // The contour button makes the element's contour the active one.
    QTest::mouseClick(card->GoToPlaceKonturSB, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, z3->IdKontur());
    card->close();
}

// Three cards one after another, each saved and closed before the next element is clicked. Each
// check of the database covers the edited field and also some that were left alone.
TEST_F(Scenario, OpenAJumperSaveADifferentialRegulatorAndACheckValve)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *perem = EquipCaptioned(obPeremuchka, "П-1");
    ASSERT_NE(perem, nullptr);
    Click(ScreenOf(perem));
    auto *jumper = dynamic_cast<TPeremDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Перемычка")));
    ASSERT_NE(jumper, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(jumper->SostCBox->currentText(), QStringLiteral("Закр"));
    // The flow field is open because this jumper is a regulating one: IsRegul is checked as 1
    // after the save.
    EXPECT_TRUE(jumper->DBEdit3->isEnabled()) << "a regulating jumper's flow";
    jumper->SostCBox->setFocus();
    QTest::keyClick(jumper->SostCBox, Qt::Key_Up);
    EXPECT_EQ(jumper->SostCBox->currentText(), QStringLiteral("Откр"));
    // The text colour has to follow the choice at once, before anything is saved: green for the
    // open state.
    EXPECT_EQ(jumper->SostCBox->palette().color(QPalette::Text), QColor(0, 0x80, 0));
    QTest::mouseClick(jumper->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    // InWork is 0 for the jumper just opened, so 0 goes with "Откр" here; don't read it as a
    // jumper out of use.
    EXPECT_EQ(StoredOf(*this, "PeremTable", "InWork", "П-1").toInt(), 0);
    EXPECT_EQ(StoredOf(*this, "PeremTable", "IsRegul", "П-1").toInt(), 1);
    // The flow was shown and enabled but not edited, so the save must return the same 12.5.
    EXPECT_EQ(StoredOf(*this, "PeremTable", "Rashod", "П-1").toDouble(), 12.5);

    TSchemObject *dh = EquipCaptioned(obRegulDH, "РП-1");
    ASSERT_NE(dh, nullptr);
    Click(ScreenOf(dh));
    auto *regul = dynamic_cast<TRegulDHDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Регулятор перепада давления")));
    ASSERT_NE(regul, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(regul->PlaceCB->currentText(), QStringLiteral("обратный"));
    RetypeEquipEdit(regul->PerepadEdit, QStringLiteral("18"));
    QTest::mouseClick(regul->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(StoredOf(*this, "RegulDHInfo", "Perepad", "РП-1").toDouble(), 18.0);
    // The box showed "обратный" and was not touched, so 1 is the stored form of that choice and
    // must survive the change of Perepad.
    EXPECT_EQ(StoredOf(*this, "RegulDHInfo", "Place", "РП-1").toInt(), 1);

    TSchemObject *ok = EquipCaptioned(obBackKlapan, "ОК-1");
    ASSERT_NE(ok, nullptr);
    Click(ScreenOf(ok));
    auto *valve = dynamic_cast<TBackKlapanForm *>(WindowCaptioned(QStringLiteral("Паспорт: Обратный клапан")));
    ASSERT_NE(valve, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // The lowest id in the catalogue is taken as the expected material. It serves twice: its name
    // must stand in the box when the card opens, and the same id must be in the row after a save
    // that didn't touch it.
    const int material = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM KamMaterials")).toInt();
    EXPECT_EQ(valve->MatCBox->currentText(), Server().Scalar(QStringLiteral("SELECT Cap FROM KamMaterials WHERE Id = ?"), {material}).toString());
    EXPECT_EQ(valve->PageControl->tabText(0), QStringLiteral("Общие данные"));
    valve->MarkaEdit->setFocus();
    valve->MarkaEdit->selectAll();
    // Cyrillic letters again, hence TypeText and a selection made by hand instead of
    // RetypeEquipEdit, which types through keyClicks.
    TypeText(valve->MarkaEdit, QStringLiteral("КОП-125"));
    valve->VidCBox->setFocus();
    // One step down, expected in the row as Vid 1.
    QTest::keyClick(valve->VidCBox, Qt::Key_Down);
    QTest::mouseClick(valve->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(StoredOf(*this, "BackKlapanInfo", "Marka", "ОК-1").toString(), QStringLiteral("КОП-125"));
    EXPECT_EQ(StoredOf(*this, "BackKlapanInfo", "Vid", "ОК-1").toInt(), 1);
    EXPECT_EQ(StoredOf(*this, "BackKlapanInfo", "Material", "ОК-1").toInt(), material);
    // Checked after the last save, so it also shows that none of the three cards was left open.
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
}
