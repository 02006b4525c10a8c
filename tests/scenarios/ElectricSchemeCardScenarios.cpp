// The electric scheme cards as a user reaches them: the substation "ТП-1" scheme opened from the
// substation's menu, a click in the cards mode on the router opens its card; "Включен" cleared
// and "Применить" pressed stores the state and draws the router off at once; the viewer's card
// opens read-only; a text set to bold 14 in its card is stored and drawn bold; the switching
// device's damages sorted by a header and one deleted after its question; the transformer's third
// winding set to star stored and on its symbol; the entry point's direction chosen by keys names
// the point, is selected on the schematic and stored; a section of the one-line scheme, opened from
// "Электроснабжение" -> "Схемы", gets its line picked in "Электролинии" and then cleared.
#include "ScenarioKit.h"
#include "SchemeDrive.h"
#include "ModalDriver.h"
#include "app/MainCForm.h"
#include "cards/electric/journals/ElJournalGrid.h"
#include "cards/electric/lines/ElectricLinesSprForm.h"
#include "internal_schemes/cards/EL_Commutator_Passport.h"
#include "internal_schemes/cards/EL_Line_Passport.h"
#include "internal_schemes/cards/EL_Passports.h"
#include "internal_schemes/cards/EL_Point_Passport.h"
#include "internal_schemes/cards/EL_Text_Passport.h"
#include "internal_schemes/cards/EL_TransfU_Passport.h"
#include "internal_schemes/elements/ElectricOneLineElems.h"
#include "internal_schemes/model/GostSchemeText.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/TreeGrid.h"
#include "schematic/OneLineSchems.h"
#include "shell/Globals.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// The router scenarios use these helpers in order: OpenSubstationScheme gives the window,
// ClickRouter clicks in it and hands back both the card and the clicked point, and
// OnLayerPixelsNear counts around that point. Helpers that can fail return null instead of
// asserting, because a fatal ASSERT works only in a function returning void; the scenario asserts
// on the result.
struct ElectricSchemeCardScenario : TScenario
{
    // The substation's scheme opened from its menu on the electric network; none when a step fails.
    TElemSchemForm *OpenSubstationScheme()
    {
        if (!ChooseNetwork(QStringLiteral("Электрическая сеть")))
            return nullptr;
        TSchemObject *tp = ByCaption(obEL_TP, QStringLiteral("ТП-1"));
        return tp ? OpenSchemeFromMenu(*this, tp) : nullptr;
    }
    static QPoint At(TElemSchemForm *w, const TRealPoint &P)
    {
        // Elements lie in the scheme's own real coordinates, so the window's current view has to
        // map them. The result is rounded because mouse events and image lookups take whole
        // pixels, and it holds only while the view stays put.
        const TRealPoint s = w->View().LocalToScreen(P);
        return {RoundToInt(s.X), RoundToInt(s.Y)};
    }
    // Pixels of the router symbol's "on" layer (Windows red) around a point of the picture.
    static int OnLayerPixelsNear(TElemSchemForm *w, QPoint p, int r)
    {
        // The count reads the window's buffer and not the screen, so the buffer is rendered first;
        // without this it could still hold the picture from before a change.
        w->RenderAllNow();
        const QImage img = w->bufBMP.copy();
        int n = 0;
        for (int dx = -r; dx <= r; ++dx)
            for (int dy = -r; dy <= r; ++dy)
                if (const QPoint q = p + QPoint(dx, dy); img.rect().contains(q) && QColor(img.pixel(q)) == QColor(255, 0, 0))
                    ++n;
        return n;
    }
    static QList<TEl_Marshrutizator_PasspForm *> RouterCards()
    {
        // Only visible cards are gathered, so one that is hidden but not yet destroyed does not
        // count as open.
        QList<TEl_Marshrutizator_PasspForm *> r;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *c = dynamic_cast<TEl_Marshrutizator_PasspForm *>(w); c && c->isVisible())
                r << c;
        return r;
    }
    // A click on the router in the cards mode; its card, none when none opened.
    TEl_Marshrutizator_PasspForm *ClickRouter(TElemSchemForm *w, QPoint &at)
    {
        // The same number identifies the router in the window's model and in the ElemsSchemsState
        // queries of the scenarios.
        TGostSchemeObject *router = w->Manadger()->ElemsArr(eobMarshrutizator)->Find(14800);
        if (!router)
            return nullptr;
        // The point is handed back so that the caller can inspect the same place before and after
        // the change. It is left untouched when the router is not found.
        at = At(w, router->Midle());
        QTest::mouseClick(w->SBox, Qt::LeftButton, {}, at);
        // Exactly one card is waited for. Two open router cards fail just as none does, which
        // makes the first entry of the list the card this click opened.
        if (!Until([] { return RouterCards().size() == 1; }))
            return nullptr;
        return RouterCards()[0];
    }
};

} // namespace

TEST_F(ElectricSchemeCardScenario, TheRouterSwitchedOffInItsCardIsStoredAndDrawnOff)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TElemSchemForm *w = OpenSubstationScheme();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w->Mode(), gmdInfo);
    QPoint at;
    // QPointer turns null when the card is destroyed, so the scenarios use isNull to tell that a
    // card has gone; a plain pointer would dangle there.
    QPointer<TEl_Marshrutizator_PasspForm> card = ClickRouter(w, at);
    ASSERT_FALSE(card.isNull());
    // The red pixels are counted while the router is on. Otherwise the zero expected after the
    // switch could also come from looking at the wrong spot.
    EXPECT_GT(OnLayerPixelsNear(w, at, 15), 0) << "drawn on";
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Маршрутизатор"));
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("Маршрутизатор М-1"));
    EXPECT_EQ(card->DBEdit1->text(), QStringLiteral("Teltonika RUT240"));
    EXPECT_TRUE(card->MainPanel->isEnabled());
    ASSERT_TRUE(card->DBCheckBox1->isChecked());

    // The click goes 8 pixels from the left edge at half height, onto the box itself. The middle
    // of a wide check box can lie beyond its caption, where Qt ignores the click.
    QTest::mouseClick(card->DBCheckBox1, Qt::LeftButton, {}, QPoint(8, card->DBCheckBox1->height() / 2));
    EXPECT_FALSE(card->DBCheckBox1->isChecked());
    EXPECT_EQ(card->ApplyBtn->text(), QStringLiteral("Применить"));
    QTest::mouseClick(card->ApplyBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(card.isNull()) << "the card stays open";
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IsSwitch FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 14800")).toInt(), 0);
    // The card is still open here, so the redraw must come from "Применить" and not from closing.
    // Each poll renders and counts afresh until no red pixel is left.
    EXPECT_TRUE(Until([&] { return OnLayerPixelsNear(w, at, 15) == 0; })) << "drawn off at once";
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    EXPECT_TRUE(Until([&] { return card.isNull(); }));
}

TEST_F(ElectricSchemeCardScenario, TheViewersRouterCardOpensReadOnly)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TElemSchemForm *w = OpenSubstationScheme();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    QPoint at;
    QPointer<TEl_Marshrutizator_PasspForm> card = ClickRouter(w, at);
    ASSERT_FALSE(card.isNull());
    // isEnabled also answers false when a parent is disabled. The check box and the picker button
    // are still asked on their own, so the test does not depend on where they sit.
    EXPECT_FALSE(card->MainPanel->isEnabled());
    EXPECT_FALSE(card->DBCheckBox1->isEnabled());
    EXPECT_FALSE(card->Prin->Btn->isEnabled());
    EXPECT_EQ(card->Prin->Box->currentText(), QStringLiteral("ООО «Велмортеплосеть»"));
    // The card is closed with its OK button rather than cancelled, so an attempt to store would
    // come to light in the messages or in the row read below.
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(Until([&] { return card.isNull(); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The value must still be 1. A missing row would give 0 through toInt and fail too.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IsSwitch FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 14800")).toInt(), 1);
}

namespace {

// Dark pixels of the picture within 60 by 20 pixels of a point.
int InkAround(TElemSchemForm *w, QPoint At)
{
    // Rendering comes first for the same reason as in OnLayerPixelsNear: the pixels are taken from
    // the buffer.
    w->RenderAllNow();
    const QImage img = w->bufBMP.copy();
    // A QRect built from two corners includes both, so the box is 121 by 41 pixels. That is also
    // why the loops run up to and including right() and bottom().
    const QRect box(At - QPoint(60, 20), At + QPoint(60, 20));
    int n = 0;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (img.rect().contains(x, y) && qGray(img.pixel(x, y)) < 100)
                ++n;
    return n;
}

} // namespace

TEST_F(ElectricSchemeCardScenario, ATextSetToBold14InItsCardIsStoredAndDrawnBold)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TElemSchemForm *w = OpenSubstationScheme();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // This pointer is used again after the card has closed, so the last checks look at the element
    // object that was loaded before the edit, not at a newly fetched one.
    auto *text = dynamic_cast<TGostSchemeText *>(w->Manadger()->ElemsArr(gobText)->Find(14803));
    ASSERT_NE(text, nullptr);
    const QPoint at = At(w, text->Midle());
    // The ink is measured before the card opens and gives the base for the comparison at the end.
    // The same point is used both times, so the view must not move in between.
    const int before = InkAround(w, at);
    EXPECT_GT(before, 0) << "the text is drawn";
    QTest::mouseClick(w->SBox, Qt::LeftButton, {}, at);
    QPointer<TEl_Text_PasspForm> card;
    // The poll itself fills the card pointer, and its result tells whether a visible card was
    // found.
    ASSERT_TRUE(Until([&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *c = dynamic_cast<TEl_Text_PasspForm *>(t); c && c->isVisible())
                card = c;
        return !card.isNull();
    }));
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("РУ-10 кВ"));
    EXPECT_TRUE(card->FontSettingsGB->isEnabled());
    // isHidden is asked instead of isVisible because it tells that the box itself was hidden,
    // whatever the state of its parents.
    EXPECT_TRUE(card->ByParentCB->isHidden());
    // The old height is selected first so that typing replaces it; otherwise the digits would be
    // added to the number already there.
    card->HeightEdit->selectAll();
    QTest::keyClicks(card->HeightEdit, QStringLiteral("14"));
    QTest::mouseClick(card->BoldCB, Qt::LeftButton, {}, QPoint(8, card->BoldCB->height() / 2));
    ASSERT_TRUE(card->BoldCB->isChecked());
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(Until([&] { return card.isNull(); })) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString style = Server().Scalar(QStringLiteral("SELECT Style FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 14803")).toString();
    // The style is checked as plain text, so the match depends on JSON written without spaces
    // after the colons.
    EXPECT_TRUE(style.contains(QStringLiteral("\"sBold\":true")) && style.contains(QStringLiteral("\"sHeight\":14"))) << style.toStdString();
    EXPECT_TRUE(text->Bold());
    const int after = InkAround(w, at);
    // The ink has to grow by more than half, in whole numbers: from 100 dark pixels the count must
    // pass 150. A slight difference in rendering is therefore not enough.
    EXPECT_GT(after, before * 3 / 2) << "bold and larger: more ink";
}

namespace {

// The card of one kind open and shown; none while there is none.
template <class Card>
Card *ShownCard()
{
    // The first visible card of the kind is returned, and the order of topLevelWidgets is not
    // fixed. The answer is unambiguous only while a single card of that kind is open.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = dynamic_cast<Card *>(w); c && c->isVisible())
            return c;
    return nullptr;
}

// A click on an element of the substation's scheme in the cards mode; its card, none when none opened.
template <class Card>
Card *ClickElement(TElemSchemForm *w, TGostObjType Row, int Id)
{
    // The row picks the array of one element kind and the Id is looked up inside it, so both must
    // fit the element; an Id from another kind gives null.
    TGostSchemeObject *e = w->Manadger()->ElemsArr(Row)->Find(Id);
    if (!e)
        return nullptr;
    const TRealPoint s = w->View().LocalToScreen(e->Midle());
    QTest::mouseClick(w->SBox, Qt::LeftButton, {}, QPoint(RoundToInt(s.X), RoundToInt(s.Y)));
    // A card of this kind left open from before would end the wait at once and be returned as the
    // new one. A scenario that clicks twice must therefore wait for the first card to go.
    if (!TScenario::Until([] { return ShownCard<Card>() != nullptr; }))
        return nullptr;
    return ShownCard<Card>();
}

// When no tab has the caption, nothing is clicked and nothing is reported here. Callers find this
// out by waiting for a widget of the wanted page to become visible.
void ClickCardTab(QTabWidget *Tabs, const QString &Caption)
{
    QTabBar *bar = Tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == Caption)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
}

} // namespace

TEST_F(ElectricSchemeCardScenario, TheSwitchingDevicesDamagesAreSortedAndOneIsDeletedAfterItsQuestion)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TElemSchemForm *w = OpenSubstationScheme();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    QPointer<TEl_Commutator_PasspForm> card = ClickElement<TEl_Commutator_PasspForm>(w, eobComutator, 11);
    ASSERT_FALSE(card.isNull()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Коммутационный аппарат"));
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("QF-1"));
    ClickCardTab(card->PageControl, QStringLiteral("Повреждения"));
    TTreeGrid *grid = card->DamagesVST->Grid;
    // The grid must be on show before the header's geometry is read and clicked below.
    ASSERT_TRUE(Until([&] { return grid->isVisible(); }));
    ASSERT_EQ(grid->TopCount(), 3);
    // The names in column 2 stand for the records: the three differ, so their sequence from top to
    // bottom shows both the sort order and which record was removed.
    const auto founders = [grid] {
        QStringList r;
        for (int i = 0; i < grid->TopCount(); ++i)
            r << grid->Text(grid->TopNode(i), 2);
        return r;
    };
    // The header of "Дата/время обнаружения": latest first, then earliest first.
    QHeaderView *header = grid->header();
    // The first column's position is taken relative to the viewport, which allows for scrolling,
    // and half its width is added: a column at 0 that is 120 wide is clicked at 60. The middle
    // keeps clear of the edges, where a press would resize the column.
    const QPoint dateHeader(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, dateHeader);
    EXPECT_EQ(founders(), (QStringList{"Автоматика", "Диспетчер Орлов", "Обходчик Белов"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, dateHeader);
    EXPECT_EQ(founders(), (QStringList{"Обходчик Белов", "Диспетчер Орлов", "Автоматика"}));
    // The earliest record chosen with the mouse and deleted after "Да".
    TTreeNode *first = grid->TopNode(0);
    // The Id is copied now because the node must not be read once its row is deleted. It serves to
    // look for the record in the database.
    const int deleted = first->Id;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(first, 0).center());
    ASSERT_EQ(grid->FocusedNode(), first);
    // The answer must be set before the click, since the question is asked and answered while the
    // click is being handled; the next line already reads it.
    answer = true;
    QTest::mouseClick(card->DamagesVST->DelBtn, Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удалить выбранную запись?")});
    EXPECT_EQ(founders(), (QStringList{"Диспетчер Орлов", "Автоматика"}));
    // The record is gone from the table while the card is still open, so the deletion does not
    // wait for the card to be confirmed.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM EL_Damages WHERE IdObject = 1 AND Id = ?"), {deleted}).toInt(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    EXPECT_TRUE(Until([&] { return card.isNull(); }));
}

TEST_F(ElectricSchemeCardScenario, TheTransformersThirdWindingSetToStarIsStoredAndShownOnItsSymbol)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TElemSchemForm *w = OpenSubstationScheme();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    QPointer<TEl_TransfU_PasspForm> card = ClickElement<TEl_TransfU_PasspForm>(w, eobTransformU, 10);
    ASSERT_FALSE(card.isNull()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Трансформатор напряжения"));
    ClickCardTab(card->PageControl, QStringLiteral("Обмотки"));
    // The array counts from zero, so index 2 is the third winding, stored in the column Schema3.
    QComboBox *third = card->SchemaCBox[2];
    ASSERT_TRUE(Until([&] { return third->isVisible(); }));
    ASSERT_EQ(third->currentText(), QStringLiteral("не задано"));
    third->setFocus();
    // Two steps down lead from "не задано" to "звезда", and the database then holds 2. The text is
    // checked before applying, so a change in the list's order shows up there first.
    QTest::keyClick(third, Qt::Key_Down);
    QTest::keyClick(third, Qt::Key_Down);
    EXPECT_EQ(third->currentText(), QStringLiteral("звезда"));
    QTest::mouseClick(card->ApplyBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Schema3 FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 10")).toInt(), 2);
    // The element is read from the window's model before the card is closed, so "Применить" alone
    // must have brought the new winding to the symbol.
    auto *t = dynamic_cast<TElectro_TransformatorU *>(w->Manadger()->ElemsArr(eobTransformU)->Find(10));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->SymbolCods().contains(QStringLiteral("zv3"))) << t->SymbolCods().join(u',').toStdString();
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(Until([&] { return card.isNull(); }));
}

TEST_F(ElectricSchemeCardScenario, TheEntryPointsDirectionIsChosenByKeysSelectedOnTheSchematicAndStored)
{
    // The overhead section of the demo network made to start at the substation.
    const int section = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 310")).toInt();
    const int tp = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТП-1'")).toInt();
    // MIN over no rows gives NULL, which toInt turns into 0, so this stops the test when the demo
    // network has no such section.
    ASSERT_GT(section, 0);
    // The change is made before the program starts, so that the program loads the section with the
    // substation as its start.
    Server().Exec(QStringLiteral("UPDATE Uchastki SET Nusel = ? WHERE IdObject = 1 AND Id = ?"), {tp, section});
    // Named by its line, else by its far end.
    const QString far = Server().Scalar(QStringLiteral("SELECT COALESCE((SELECT l.Caption FROM EL_AirLineInfo a JOIN ELines l ON l.IdObject = a.IdObject "
                                                       "AND l.Id = a.IdLine WHERE a.IdObject = 1 AND a.Id = ?1), (SELECT s.Cod FROM Uchastki u "
                                                       "JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Kusel WHERE u.IdObject = 1 AND u.Id = ?1))"),
                                        {section}).toString();
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TElemSchemForm *w = OpenSubstationScheme();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    QPointer<TEl_Point_Passport> card = ClickElement<TEl_Point_Passport>(w, eobPoint, 9300);
    ASSERT_FALSE(card.isNull()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Точка входа/выхода"));
    // The list has to stand at "Не задано" for the single key step below to reach the expected
    // direction.
    ASSERT_EQ(card->LinesCB->currentText(), QStringLiteral("Не задано"));
    card->LinesCB->setFocus();
    QTest::keyClick(card->LinesCB, Qt::Key_Down);
    EXPECT_EQ(card->LinesCB->currentText(), far);
    EXPECT_EQ(card->NameEdit->text(), far) << "the direction names the point";
    // The section is looked up on the schematic before OK is pressed, so the selection must follow
    // from the choice in the list and not from storing.
    TSchemObject *onMap = ObjectsManadger->Objects(obEL_AirLine)->Find(section);
    ASSERT_NE(onMap, nullptr);
    EXPECT_TRUE(onMap->IsSelected()) << "the section selected on the schematic";
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(Until([&] { return card.isNull(); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // One OK is checked in two tables: the direction is stored in ElemsSchemsState and the name it
    // gave the point in ElemsSchemsContent.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IdPipe FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 9300")).toInt(), section);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 9300")).toString(), far);
}

// "Электроснабжение" -> "Схемы", the network's one-line scheme chosen; a click on the cable section
// opens "Участок электролинии"; "..." opens "Электролинии" as a picker, a line clicked and
// "Выбрать" fill the card and Ctrl+Enter stores the line; opened again, "X" and Ctrl+Enter store -1.
TEST_F(ElectricSchemeCardScenario, TheOneLineSectionsLineIsPickedInTheLinesBookAndCleared)
{
    // The scheme's number is looked up from the section that will be clicked, so the scheme opened
    // is certain to be the one holding element 9314.
    const int schem = Server().Scalar(QStringLiteral("SELECT IdSchem FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 9314")).toInt();
    const int line = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM ELines WHERE IdObject = 1")).toInt();
    ASSERT_GT(schem, 0);
    ASSERT_GT(line, 0);
    const QString lineCap = Server().Scalar(QStringLiteral("SELECT Caption FROM ELines WHERE IdObject = 1 AND Id = ?"), {line}).toString();
    // The query runs anew at each call, so the same lambda serves after the pick and again after
    // the clearing.
    auto stored = [&] {
        return Server().Scalar(QStringLiteral("SELECT ElIdLine FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 9314"));
    };
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Электрическая сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Электроснабжение"), QStringLiteral("Схемы")));
    auto *list = qobject_cast<TOneLineSchemsForm *>(WindowCaptioned(QStringLiteral("Однолинейные схемы")));
    ASSERT_NE(list, nullptr);
    // The row is scrolled into view first, as a click at a rectangle outside the viewport would
    // miss it. A failed ASSERT leaves only this lambda; the scenario goes on and its later checks
    // run.
    auto clickRow = [](TTreeGrid *g, TTreeNode *n) {
        ASSERT_NE(n, nullptr);
        g->scrollTo(g->IndexOf(n));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->IndexOf(n)).center());
    };
    clickRow(list->SchemsVST, list->SchemsVST->FindById(schem));
    QTest::mouseClick(list->SelectBtn, Qt::LeftButton);
    // The window is found by scheme and object, and then waited for until visible, because the
    // section is clicked in it next.
    ASSERT_TRUE(Until([&] { return TElemSchemForm::FindOpenSchem(schem, CurrObjectId) != nullptr; }));
    TElemSchemForm *w = TElemSchemForm::FindOpenSchem(schem, CurrObjectId);
    ASSERT_TRUE(Until([w] { return w->isVisible(); }));
    ASSERT_EQ(w->Mode(), gmdInfo);

    QPointer<TEl_Line_PasspForm> card = ClickElement<TEl_Line_PasspForm>(w, eobolLine, 9314);
    ASSERT_FALSE(card.isNull()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Участок электролинии"));
    EXPECT_TRUE(card->LineEdit->text().isEmpty());
    QStringList seen;
    {
        // The driver is set up before the button is clicked: the picker is modal, so the click
        // returns only after the picker has closed, and the steps inside have to run meanwhile.
        ModalDriver d([&](QWidget *m) {
            auto *book = dynamic_cast<TElectricLinesSprForm *>(m);
            // Some other modal window is closed so that the click can return. The list of titles
            // then stays empty, and the comparison after the block reports it.
            if (!book) {
                m->close();
                return;
            }
            seen << book->windowTitle();
            EXPECT_TRUE(book->GetBtn->isVisible());
            clickRow(book->LinesVST, book->LinesVST->FindById(line));
            QTest::mouseClick(book->GetBtn, Qt::LeftButton);
        });
        QTest::mouseClick(card->GetLineBtn, Qt::LeftButton);
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_EQ(seen, QStringList{QStringLiteral("Электролинии")});
    // The card must have outlived the picker, since its field is read and used next.
    ASSERT_FALSE(card.isNull());
    EXPECT_EQ(card->LineEdit->text(), lineCap);
    QTest::keyClick(card->LineEdit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(Until([&] { return card.isNull(); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored().toInt(), line);

    // The first card was waited out above, so this click yields a new one. Its field then shows
    // the caption read back from what was stored, not what the picker had left there.
    card = ClickElement<TEl_Line_PasspForm>(w, eobolLine, 9314);
    ASSERT_FALSE(card.isNull());
    EXPECT_EQ(card->LineEdit->text(), lineCap);
    QTest::mouseClick(card->DelLineSB, Qt::LeftButton);
    EXPECT_TRUE(card->LineEdit->text().isEmpty());
    QTest::keyClick(card->LineEdit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(Until([&] { return card.isNull(); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The cleared line is stored as -1. A NULL would come out of toInt as 0, so the check tells
    // the two apart.
    EXPECT_EQ(stored().toInt(), -1);
}
