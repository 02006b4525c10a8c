// The address register's windows against the stand-in server: the cascade of the level boxes and
// the address parameters text, the element and house dialogs, the picker, the houses' search
// and sorting.
#include "ModalDriver.h"
#include "ServerConfig.h"
#include "TestLogin.h"
#include "TypeText.h"
#include "addresses/AddressesFrameUnit.h"
#include "addresses/AddressesInstall.h"
#include "model/forms/ObjEditForm.h"
#include "shell/AddressLinks.h"
#include "addresses/EditAddrItem.h"
#include "addresses/EditHouse.h"
#include "addresses/spr_Addresses.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "schemcore/ModelMessages.h"
#include "shell/Globals.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Drives the address windows as a user would and checks both what they show and what reaches the
// server's tables. The fixture seeds a small address tree, logs in and diverts message boxes,
// message lines and questions into lists that the tests compare. Tests of the cascade and of the
// parameters text use a bare frame with a street box beside it; the others open whole dialogs,
// setting the item type and id before show(). Modal dialogs are answered by a driver created
// before the call that opens them. Expected ids and row positions come from the seeded rows, so a
// change to the seed changes many expectations.
QStringList Items(const QComboBox *b)
{
    QStringList out;
    for (int i = 0; i < b->count(); ++i)
        out << b->itemText(i);
    return out;
}

// Each test gets its own server, so edits made by one do not reach the next. The hooks, the login
// and ParamSet are global and have to be put back in TearDown.
struct AddressWindows : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    QStringList messages, lines, questions;
    void SetUp() override
    {
        // Below the demo region: a district with a city, a settlement and a street of its own,
        // and a settlement of level 65 right under the region.
        srv.Exec("INSERT INTO AddrObjs (Id, ParentId, Level, Caption, TypeCaption) VALUES "
                 "(20, 1, 3, 'Заречный', 'р-н'), (21, 20, 4, 'Заречье', 'г'), (22, 20, 6, 'Луговое', 'с'), "
                 "(23, 22, 7, 'Полевая', 'ул'), (24, 1, 65, 'Дачный', 'снт'), (25, 21, 7, 'Речная', 'ул')");
        // The numbers are deliberately unsorted and hold "10" twice: the search test needs a
        // second match further down, and the sort test needs "9", "10" and "1" to tell text order
        // from numeric order.
        srv.Exec("INSERT INTO Houses (Id, ParentId, Number) VALUES (20, 25, '9'), (21, 25, '10'), (22, 25, '1'), (23, 25, '10')");
        Connect(TestServer::User, TestServer::Password);
        MessageHook = [this](const QString &t) { messages << t; };
        MessageLineHook = [this](const QString &t) { lines << t; };
        // Answers yes to every question, so a deletion goes on to its own checks; the recorded
        // texts let a test count how often the user was asked.
        RequestHook = [this](const QString &q, bool, bool) {
            questions << q;
            return true;
        };
    }
    void Connect(const char *user, const char *password) { LogInTestUser(srv, user, password); }
    void TearDown() override
    {
        // The hooks hold a pointer to this fixture and would dangle once it is destroyed.
        MessageHook = nullptr;
        MessageLineHook = nullptr;
        RequestHook = nullptr;
        LogOutTestUser();
        // Picking a street writes ParamSet.Tables.LastStreet, which would otherwise carry over
        // into the next test.
        ParamSet = TParamSet{};
    }
};

// A frame with a street box of its own, as the register window gives it.
struct FrameWithStreets
{
    TAddressesFrame frame;
    QComboBox streets;
    FrameWithStreets() { frame.StreetsCB = &streets; TAddressesFrame::ResetBox(&streets); }
    // The order is region, area, city, village, street; the expected lists below rely on it.
    QStringList Selected() const
    {
        return {frame.RegionCB->currentText(), frame.AreaCB->currentText(), frame.CityCB->currentText(),
                frame.VillageCB->currentText(), streets.currentText()};
    }
    void Choose(QComboBox *b, const QString &text)
    {
        // An index set from code does not emit the combo box's activated signal, so FireChange has
        // to follow for the frame to treat it as a choice. A text that is not in the box gives -1
        // and clears the selection.
        b->setCurrentIndex(b->findText(text));
        TAddressesFrame::FireChange(b);
    }
};

TEST_F(AddressWindows, TheCascadeOfTheLevelBoxes)
{
    FrameWithStreets f;
    f.frame.Fill(QString());
    EXPECT_EQ(f.Selected(), (QStringList{"-", "-", "-", "-", "-"}));
    EXPECT_EQ(Items(f.frame.RegionCB), (QStringList{"-", "Велморская обл"}));
    // One choice, then the expected selection and contents of the boxes. The steps run in order on
    // the same frame, so each starts from the state the previous one left: choosing the area in
    // the third step drops the city chosen in the second.
    struct Step { QComboBox *box; const char *choose; QStringList selected, areas, cities, villages, streets; };
    const Step steps[] = {
        {f.frame.RegionCB, "Велморская обл", {"Велморская обл", "-", "-", "-", "-"}, {"-", "Заречный р-н"}, {"-", "Велмор г"},
         {"-", "Дачный снт"}, {"-"}},
        {f.frame.CityCB, "Велмор г", {"Велморская обл", "-", "Велмор г", "-", "-"}, {"-", "Заречный р-н"}, {"-", "Велмор г"}, {"-"},
         {"-", "Северная ул", "Южная ул"}},
        {f.frame.AreaCB, "Заречный р-н", {"Велморская обл", "Заречный р-н", "-", "-", "-"}, {"-", "Заречный р-н"}, {"-", "Заречье г"},
         {"-", "Луговое с"}, {"-"}},
        {f.frame.VillageCB, "Луговое с", {"Велморская обл", "Заречный р-н", "-", "Луговое с", "-"}, {"-", "Заречный р-н"},
         {"-", "Заречье г"}, {"-", "Луговое с"}, {"-", "Полевая ул"}},
        {f.frame.RegionCB, "-", {"-", "-", "-", "-", "-"}, {"-"}, {"-"}, {"-"}, {"-"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.choose);
        f.Choose(s.box, QString::fromUtf8(s.choose));
        EXPECT_EQ(f.Selected(), s.selected);
        EXPECT_EQ(Items(f.frame.AreaCB), s.areas);
        EXPECT_EQ(Items(f.frame.CityCB), s.cities);
        EXPECT_EQ(Items(f.frame.VillageCB), s.villages);
        EXPECT_EQ(Items(&f.streets), s.streets);
        // The empty-box colour must be there exactly when a box offers nothing but "-", that is,
        // when it has fewer than two items.
        for (QComboBox *b : {f.frame.AreaCB, f.frame.CityCB, f.frame.VillageCB, &f.streets})
            EXPECT_EQ(b->palette().color(QPalette::Base) == TAddressesFrame::EmptyBoxColor(), b->count() < 2) << b->objectName().toStdString();
    }
}

TEST_F(AddressWindows, TheAddressParametersTextGoesAndComesBack)
{
    FrameWithStreets f;
    f.frame.Fill(QString());
    f.Choose(f.frame.RegionCB, "Велморская обл");
    // A box left at "-" is written as 0. The keys come out in alphabetical order, and the street
    // is not part of the text.
    EXPECT_EQ(f.frame.GetParams(), R"({"Area":0,"City":0,"Region":1,"Village":0})");
    f.Choose(f.frame.AreaCB, "Заречный р-н");
    f.Choose(f.frame.VillageCB, "Луговое с");
    const QString params = f.frame.GetParams();
    EXPECT_EQ(params, R"({"Area":20,"City":0,"Region":1,"Village":22})");
    // A second, untouched frame shows that the text alone is enough to restore the selection.
    FrameWithStreets g;
    g.frame.Fill(params);
    EXPECT_EQ(g.Selected(), f.Selected());
    EXPECT_EQ(g.frame.GetParams(), params);

    // The last number is how many message lines the text should cause. An unknown region id or a
    // blank text quietly gives empty boxes, while text that is not a JSON object is reported once.
    struct R { const char *params; QStringList selected; int lines; };
    const R rows[] = {
        {R"({"Region":1,"City":2,"Street":4})", {"Велморская обл", "-", "Велмор г", "-", "Южная ул"}, 0},
        {R"({"Region":1,"Area":20,"City":21,"Street":25})", {"Велморская обл", "Заречный р-н", "Заречье г", "-", "Речная ул"}, 0},
        {R"({"Region":77})", {"-", "-", "-", "-", "-"}, 0},
        {"  ", {"-", "-", "-", "-", "-"}, 0},
        {"Город Велмор", {"-", "-", "-", "-", "-"}, 1},
        {"[1,2]", {"-", "-", "-", "-", "-"}, 1},
    };
    for (const R &r : rows) {
        SCOPED_TRACE(r.params);
        // Cleared per row so that the count belongs to this text alone.
        lines.clear();
        g.frame.Fill(QString::fromUtf8(r.params));
        EXPECT_EQ(g.Selected(), r.selected);
        EXPECT_EQ(lines.size(), r.lines);
    }
    // Bad parameters are reported as message lines and do not interrupt the user with a box.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(AddressWindows, FillWithAStreetListsItsHousesWithNoneFocused)
{
    TNewAddressesForm w;
    w.SetGetItemType(1);
    // Set before show(), which is when the window is expected to find the house's street and fill
    // the boxes from it.
    w.ItemID = 20;   // a house of "Речная"
    w.show();
    EXPECT_EQ(w.StreetsCB->currentText(), "Речная ул");
    EXPECT_EQ(w.HousesVST->Nodes().size(), 4);
    EXPECT_EQ(w.HousesVST->FocusedNode(), nullptr);
    // The grid's Tag holds the id of the street whose houses it lists, here 25.
    EXPECT_EQ(w.HousesVST->property("Tag").toInt(), 25);
    // "-" in the region box empties the grid too.
    w.AddressesFrame->RegionCB->setCurrentIndex(0);
    TAddressesFrame::FireChange(w.AddressesFrame->RegionCB);
    EXPECT_TRUE(w.HousesVST->Nodes().isEmpty());
}

TEST_F(AddressWindows, SearchAndSortOfTheHouses)
{
    TNewAddressesForm w;
    w.SetGetItemType(1);
    w.ItemID = 20;
    w.show();
    TTreeGrid &g = *w.HousesVST;
    auto numbers = [&g] {
        QStringList out;
        for (TTreeNode *n : g.Nodes())
            out << g.Text(n, 0);
        return out;
    };
    // The rows below address houses by position, so this starting order is checked first and a
    // failure stops the test.
    ASSERT_EQ(numbers(), (QStringList{"9", "10", "1", "10"}));
    // The search walks forward from the focused house and does not wrap.
    struct S { int focused; const char *text; int found; };
    // Focused position (-1 for none), text and the position expected afterwards. From 1, "10"
    // finds 3; from 3 nothing lies further on, so the focus stays. From 0, "1" skips the "10" at 1
    // and stops at 2, so the whole number has to match.
    const S searches[] = {{-1, "10", 1}, {1, "10", 3}, {3, "10", 3}, {3, "9", 3}, {0, "1", 2}, {2, "9", 2}};
    for (const S &s : searches) {
        SCOPED_TRACE(testing::Message() << s.focused << " " << s.text);
        g.SetFocusedNode(s.focused < 0 ? nullptr : g.Nodes()[s.focused]);
        w.SearchEdit->setText(QString::fromUtf8(s.text));
        QTest::keyClick(w.SearchEdit, Qt::Key_Return);
        EXPECT_EQ(g.FocusedNode(), s.found < 0 ? nullptr : g.Nodes()[s.found]);
        EXPECT_EQ(g.SelectedNodes().size(), s.focused < 0 && s.found < 0 ? 0 : 1);
    }
    // Header clicks alternate the direction, the first one descending; texts compare ordinally.
    const QStringList orders[] = {{"9", "10", "10", "1"}, {"1", "10", "10", "9"}, {"9", "10", "10", "1"}};
    // Compared as text, "9" is greater than "10" because its first character is, and "10" is
    // greater than "1" because it is longer. Descending therefore gives 9, 10, 10, 1, and the
    // second click reverses it.
    for (const QStringList &o : orders) {
        emit g.header()->sectionClicked(0);
        EXPECT_EQ(numbers(), o);
    }
}

TEST_F(AddressWindows, ThePicker)
{
    {
        // A street: no houses group, a fixed width; "LastStreet" keeps the street.
        TNewAddressesForm w;
        // Type 2 picks a street and type 1, used in the second block, picks a house.
        w.SetGetItemType(2);
        w.ItemID = 4;
        w.show();
        EXPECT_FALSE(w.HousesGB->isVisible());
        EXPECT_EQ(w.minimumWidth(), w.maximumWidth());
        EXPECT_TRUE(w.GetBtn->isVisible());
        EXPECT_FALSE(w.FIASImportBtn->isVisible());
        EXPECT_EQ(w.StreetsCB->currentText(), "Южная ул");
        // Index 0 is "-", so confirming has to be refused with the window left open.
        w.StreetsCB->setCurrentIndex(0);
        w.GetBtnClick();
        EXPECT_EQ(messages, QStringList{"Не выбрана улица!"});
        EXPECT_TRUE(w.isVisible());
        w.StreetsCB->setCurrentIndex(1);
        // Ctrl+Enter confirms just as the button does; index 1 is "Северная ул", whose id 3 is
        // expected in ItemID and LastStreet.
        QTest::keyClick(&w, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(w.result(), TNewAddressesForm::mrYes);
        EXPECT_EQ(w.ItemID, 3);
        EXPECT_EQ(w.ItemCap, "Северная ул");
        EXPECT_EQ(ParamSet.Tables.LastStreet, 3);
    }
    // The next block compares the whole list, so the message of the first one must not remain in
    // it.
    messages.clear();
    {
        // A house: "Не выбран номер дома!" without a focused one; a double click picks.
        TNewAddressesForm w;
        w.SetGetItemType(1);
        w.ItemID = 2;
        w.show();
        EXPECT_TRUE(w.HousesGB->isVisible());
        // ItemID names a house, yet none is focused after opening, so confirming straight away is
        // refused.
        QTest::mouseClick(w.GetBtn, Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{"Не выбран номер дома!"});
        // value() returns null when there are fewer than two rows, and the assertion then stops
        // the test before the pointer is used.
        TTreeNode *second = w.HousesVST->Nodes().value(1);
        ASSERT_NE(second, nullptr);
        // The cell's rectangle is in viewport coordinates, so the double click is sent to the
        // viewport and not to the grid itself.
        const QPoint at = w.HousesVST->CellRect(second, 0).center();
        QTest::mouseDClick(w.HousesVST->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(w.result(), TNewAddressesForm::mrYes);
        EXPECT_EQ(w.ItemID, 2);
        // For a house only the id is handed back; the caption is filled when a street is picked.
        EXPECT_TRUE(w.ItemCap.isEmpty());
    }
}

TEST_F(AddressWindows, ElementsAreAddedEditedAndDeletedPerLevel)
{
    FrameWithStreets f;
    f.frame.Fill(R"({"Region":1,"City":2})");
    // A street of the city: appended while the box keeps its selection.
    f.streets.setCurrentIndex(2);
    // Has to exist before AddNewItem, which does not return until the modal dialog is closed.
    ModalDriver add([](QWidget *w) {
        auto *d = qobject_cast<TAddrItemForm *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->LevelLabel->text(), "Улица");
        // The apostrophe checks that the caption survives its way into SQL; the query below
        // doubles it for the same reason.
        TypeText(d->CaptionEdit, QStringLiteral("Д'Артаньяна"));
        TypeText(d->TypeEdit, QStringLiteral("ул"));
        QTest::keyClick(d, Qt::Key_Return, Qt::ControlModifier);
    });
    f.frame.AddNewItem(&f.streets, 7);
    EXPECT_EQ(Items(&f.streets), (QStringList{"-", "Северная ул", "Южная ул", "Д'Артаньяна ул"}));
    EXPECT_EQ(f.streets.currentIndex(), 2);
    // Parent 2 is the city chosen in the frame and 7 is the level passed to AddNewItem.
    EXPECT_EQ(srv.Scalar("SELECT ParentId || '/' || Level FROM AddrObjs WHERE Caption = 'Д''Артаньяна'").toString(), "2/7");

    // An edit whose apply fails keeps the dialog open with its message; the next one saves.
    srv.Exec("CREATE TRIGGER FailCaption BEFORE UPDATE OF Caption ON AddrObjs WHEN NEW.Caption = 'сбой' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    bool stayedOpen = false;
    ModalDriver edit([&](QWidget *w) {
        auto *d = qobject_cast<TAddrItemForm *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->CaptionEdit->text(), "Южная");
        d->CaptionEdit->setText(QStringLiteral("сбой"));
        d->btnOkClick();
        stayedOpen = d->isVisible();
        d->CaptionEdit->setText(QStringLiteral("Южная-2"));
        d->btnOkClick();
    });
    f.frame.EditItem(&f.streets, 7);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages, QStringList{"Проблемы при сохранении!"});
    EXPECT_EQ(f.streets.currentText(), "Южная-2 ул");
    EXPECT_EQ(srv.Scalar("SELECT Caption FROM AddrObjs WHERE Id = 4").toString(), "Южная-2");

    // Refused deletions keep the item; an element nothing depends on goes.
    messages.clear();
    f.frame.DeleteItem(&f.streets);   // "Южная" has houses
    f.frame.DeleteItem(f.frame.RegionCB);
    EXPECT_EQ(messages, (QStringList{"Присутствуют строения, зависящие от адресного элемента.\nУдаление запрещено!",
                                     "Присутствуют строения, зависящие от адресного элемента.\nУдаление запрещено!"}));
    EXPECT_EQ(f.streets.count(), 4);
    // Index 3 is the street added above, which has no houses and can therefore be deleted.
    f.streets.setCurrentIndex(3);
    f.frame.DeleteItem(&f.streets);
    EXPECT_EQ(Items(&f.streets), (QStringList{"-", "Северная ул", "Южная-2 ул"}));
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM AddrObjs WHERE Caption = 'Д''Артаньяна'").toInt(), 0);
    // The two refused deletions count as well, so the user is asked before the dependent houses
    // are looked for.
    EXPECT_EQ(questions.size(), 3);

    // A district, city or settlement without its parent is refused before any dialog.
    messages.clear();
    // With no region chosen, no box has a parent to add under. No driver is waiting here, so a
    // dialog that did open would be left unanswered.
    f.frame.Fill(QString());
    for (QComboBox *b : {f.frame.AreaCB, f.frame.CityCB, f.frame.VillageCB})
        f.frame.AddNewItem(b, 3);
    f.frame.AddNewItem(&f.streets, 7);
    EXPECT_EQ(messages.size(), 4);
    EXPECT_TRUE(messages.first().startsWith("Не выбран"));
}

TEST_F(AddressWindows, AHouseIsAddedAndEditedInTheGrid)
{
    TNewAddressesForm w;
    w.SetGetItemType(1);
    w.ItemID = 3;   // "Южная, 2"
    w.show();
    // Back to "-", so that adding a house without a street is tried first.
    w.StreetsCB->setCurrentIndex(0);
    TAddressesFrame::FireChange(w.StreetsCB);
    w.AddBtnClick();
    EXPECT_EQ(messages, QStringList{"Не выбрана улица!"});
    w.StreetsCB->setCurrentIndex(w.StreetsCB->findText("Южная ул"));
    TAddressesFrame::FireChange(w.StreetsCB);
    ModalDriver add([](QWidget *d) {
        auto *h = qobject_cast<TAddHouseForm *>(d);
        ASSERT_NE(h, nullptr);
        TypeText(h->NumberEdit, QStringLiteral("4"));
        TypeText(h->BlockEdit, QStringLiteral("А"));
        QTest::keyClick(h, Qt::Key_Return, Qt::ControlModifier);
    });
    w.AddBtnClick();
    // The new house takes the focus, which is also what the edit further down acts on.
    TTreeNode *n = w.HousesVST->FocusedNode();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(w.HousesVST->Text(n, 0) + w.HousesVST->Text(n, 1), "4А");
    // Street 4, number 4 and block "А", read by the id the grid gave the new row.
    EXPECT_EQ(srv.Scalar("SELECT ParentId || '/' || Number || '/' || Block FROM Houses WHERE Id = ?", {n->Id}).toString(), "4/4/А");
    ModalDriver edit([](QWidget *d) {
        auto *h = qobject_cast<TAddHouseForm *>(d);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->NumberEdit->text(), "4");
        // Typed and then abandoned with Esc; the postal code must still be empty in the table.
        h->IndexEdit->setText(QStringLiteral("170009"));
        QTest::keyClick(h, Qt::Key_Escape);   // Esc cancels
    });
    w.EditBtnClick();
    EXPECT_TRUE(srv.Scalar("SELECT PostalCode FROM Houses WHERE Id = ?", {n->Id}).toString().isEmpty());
}

TEST_F(AddressWindows, WithoutFullAccessEveryEditingControlIsHidden)
{
    // Replaces the full-access login made by SetUp before the window is built.
    Connect(TestServer::Viewer, TestServer::ViewerPassword);
    TNewAddressesForm w;
    w.SetGetItemType(1);
    w.ItemID = 1;
    w.show();
    EXPECT_FALSE(w.AddressesFrame->BtnsPanel->isVisible());
    EXPECT_FALSE(w.StreetBtnsPanel->isVisible());
    EXPECT_FALSE(w.HouseBtnsPanel->isVisible());
    EXPECT_FALSE(w.FIASImportBtn->isVisible());
    EXPECT_EQ(w.HousesVST->Nodes().size(), 2) << "reading still works";
}

} // namespace

namespace {

TEST_F(AddressWindows, TheObjectDialogKeepsTheObjectsAddressInItsFrame)
{
    // Fills AddressLinks, through which the object dialog gets its address frame; without it the
    // cast below would give null.
    InstallAddresses();
    TObjEditForm d;
    d.OperType = 2;
    d.Id = 1;
    d.show();
    auto *frame = qobject_cast<TAddressesFrame *>(d.AddressesFrame);
    ASSERT_NE(frame, nullptr);
    // This dialog has no street box, so the frame has to work with a null StreetsCB.
    EXPECT_EQ(frame->StreetsCB, nullptr);
    EXPECT_EQ(frame->RegionCB->currentText(), "Велморская обл");
    EXPECT_EQ(frame->CityCB->currentText(), "Велмор г");
    // Unchanged, the stored text stays as it was; a district chosen is stored.
    srv.Exec("UPDATE Objects SET AddrParams = '{\"Region\":1,\"City\":2,\"Street\":3}' WHERE Id = 1");
    // Opened after the update, so it loads the text with a street. The frame itself would write
    // neither "Street" nor this key order, so finding the text intact proves it was not rewritten.
    TObjEditForm same;
    same.OperType = 2;
    same.Id = 1;
    same.show();
    same.btnOkClick();
    EXPECT_EQ(srv.Scalar("SELECT AddrParams FROM Objects WHERE Id = 1").toString(), R"({"Region":1,"City":2,"Street":3})");
    // Back to the first dialog, still open. Choosing the district resets the city, hence "City":0
    // in the text stored.
    frame->AreaCB->setCurrentIndex(frame->AreaCB->findText("Заречный р-н"));
    TAddressesFrame::FireChange(frame->AreaCB);
    d.btnOkClick();
    EXPECT_EQ(srv.Scalar("SELECT AddrParams FROM Objects WHERE Id = 1").toString(), R"({"Area":20,"City":0,"Region":1,"Village":0})");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // TearDown does not reset the links, so they are cleared here for the tests that follow.
    AddressLinks = TAddressLinks{};
}

} // namespace
