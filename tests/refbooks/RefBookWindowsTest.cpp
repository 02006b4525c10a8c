// The reference-book frame and its books against the stand-in server: server calls per
// operation and variant, variation points, sorting, rights, refused saves, the books' own rules
// (valve connection codes, organisation contacts, purpose categories, insulation checks, contact
// list texts, switching reasons) and the pickers.
#include "RefBookTestKit.h"

namespace {
// Operation -> server call and dataset, per book and variant.
TEST_F(RefBookWindows, EveryOperationCallsItsModeThroughItsDataset)
{
    struct TCase
    {
        const char *book;
        int variant;
        // Expected calls as CallTexts prints them; "%1" marks the place where the id of the row
        // created during the test is filled in.
        const char *list, *read, *fresh, *del;
        // The dataset that receives the list and the one the dialog edits through; they differ for
        // TIsolForm, which lists in cdsSpisok and edits in cdsIst_Spisok.
        const char *listSet, *editSet;
    };
    // The mode is the last argument in these rows except for TPeriodForm, where the id comes last:
    // deleting row 12 there gives "TeploKoef(1,3,12)", while TOtvetForm gives "Otvet(12,4)".
    // Variant 111 of TOtvetForm adds 100 to each of its modes and works through another dataset.
    const TCase cases[] = {
        {"TOtvetForm", 0, "Otvet(0,0)", "Otvet(%1,1)", "Otvet(0,2)", "Otvet(%1,4)", "cdsSpisok", "cdsSpisok"},
        {"TOtvetForm", 111, "Otvet(0,100)", "Otvet(%1,101)", "Otvet(0,102)", "Otvet(%1,104)", "cdsIst_Spisok", "cdsIst_Spisok"},
        {"TArmForm", 0, "Armatura(0,1)", "Armatura(%1,3)", "Armatura(0,2)", "Armatura(%1,5)", "cdsPotrSystem", "cdsPotrSystem"},
        {"TPrinForm", 0, "Organiz(0,1)", "Organiz(%1,3)", "Organiz(0,2)", "Organiz(%1,5)", "cdsDop", "cdsDop"},
        {"TMatForm", 0, "Mater(0,1)", "Mater(%1,3)", "Mater(0,2)", "Mater(%1,5)", "cdsDop", "cdsDop"},
        {"TNaznForm", 0, "Nazn(0,1)", "Nazn(%1,3)", "Nazn(0,2)", "Nazn(%1,5)", "cdsDop", "cdsDop"},
        {"TIsolForm", 0, "Isolations(0,0)", "Isolations(%1,101)", "Isolations(0,102)", "Isolations(%1,104)", "cdsSpisok", "cdsIst_Spisok"},
        {"TDispOrgsForm", 0, "DispOrgs(0,0,0)", "DispOrgs(%1,0,1)", "DispOrgs(0,0,2)", "DispOrgs(%1,0,4)", "cdsSpisok", "cdsSpisok"},
        {"TArmSwitchReasonsForm", 0, "ArmSwitchReasons(0,0)", "ArmSwitchReasons(%1,2)", "ArmSwitchReasons(0,1)",
         "ArmSwitchReasons(%1,3)", "cdsDop", "cdsDop"},
        {"TSchetForm", 0, "Schetchik(0,1)", "Schetchik(%1,3)", "Schetchik(0,2)", "Schetchik(%1,4)", "cdsSpisok", "cdsSpisok"},
        {"Tspr_DatchikCalcsForm", 0, "Schetchik(0,10)", "Schetchik(%1,13)", "Schetchik(0,12)", "Schetchik(%1,14)", "cdsSpisok", "cdsSpisok"},
        {"Tspr_DatchikTempForm", 0, "Schetchik(0,20)", "Schetchik(%1,23)", "Schetchik(0,22)", "Schetchik(%1,24)", "cdsSpisok", "cdsSpisok"},
        {"Tspr_DatchikRashodForm", 0, "Schetchik(0,30)", "Schetchik(%1,33)", "Schetchik(0,32)", "Schetchik(%1,34)", "cdsSpisok", "cdsSpisok"},
        {"Tspr_DatchikPresureForm", 0, "Schetchik(0,40)", "Schetchik(%1,43)", "Schetchik(0,42)", "Schetchik(%1,44)", "cdsSpisok", "cdsSpisok"},
        {"TNetWorkTypesForm", 0, "NetWorkTypes(0,0)", "NetWorkTypes(%1,2)", "NetWorkTypes(0,1)", "NetWorkTypes(%1,3)", "cdsDop", "cdsDop"},
        {"TTKtypesForm", 0, "TKTypes(0,0)", "TKTypes(%1,2)", "TKTypes(0,1)", "TKTypes(%1,3)", "cdsDop", "cdsDop"},
        {"Tspr_VodopodogrevForm", 0, "Vodopodogrev(0,1)", "Vodopodogrev(%1,3)", "Vodopodogrev(0,2)", "Vodopodogrev(%1,5)", "cdsDop", "cdsDop"},
        {"Tspr_ToplivoForm", 0, "Toplivo(0,1)", "Toplivo(%1,3)", "Toplivo(0,2)", "Toplivo(%1,5)", "cdsDop", "cdsDop"},
        {"TPeriodForm", 0, "TeploKoef(1,0,0)", "TeploKoef(1,0,%1)", "TeploKoef(1,1,0)", "TeploKoef(1,3,%1)", "cdsSpisok", "cdsSpisok"},
    };
    // The wrappers have to be in place before the first Open, because the list call made while the
    // window fills is the first thing compared.
    Record({"Otvet", "Armatura", "Organiz", "Mater", "Nazn", "Isolations", "DispOrgs", "ArmSwitchReasons", "Schetchik", "NetWorkTypes",
            "TKTypes", "Vodopodogrev", "Toplivo", "TeploKoef"});
    for (const TCase &k : cases) {
        SCOPED_TRACE(std::string(k.book) + " " + std::to_string(k.variant));
        const QString name = QString::fromLatin1(k.book);
        const TRefBookModes &m = RefBookDef(name)->ModesOf(k.variant);
        EXPECT_EQ(m.Dataset, QLatin1String(k.listSet));
        EXPECT_EQ(m.EditSet(), QLatin1String(k.editSet));
        auto f = Open(name, k.variant);
        // The whole list is compared, so opening a book must make exactly one recorded call; a
        // second fill on opening would show up here.
        EXPECT_EQ(CallTexts(), QStringList{QString::fromLatin1(k.list)});
        // The seeded data must give the book at least one row, and the count taken next is the
        // base for the checks after adding and after deleting.
        ASSERT_GT(f->VirtualTree->TopCount(), 0);
        const int rows = f->VirtualTree->TopCount();
        // New entry: the dialog stores a name; the list then shows one row more.
        {
            // Id 0 asks the dialog for a new entry; after a successful save d.Id holds the id of
            // the stored row, which FocusId uses below.
            TRefBookDialog d(*RefBookDef(name), f.get(), 0, k.variant);
            d.LoadData();
            // The first field of the definition is taken as the name, so a book whose definition
            // starts with another kind of field would need its own handling here.
            SetText(d.Control(RefBookDef(name)->Fields[0].Field), QStringLiteral("Новая запись"));
            // Number fields get a value too, because a book may refuse an empty one, as the
            // insulation book does with its coefficient.
            for (const TRefField &fd : RefBookDef(name)->Fields)
                if (fd.Kind == TRefFieldKind::Number)
                    SetText(d.Control(fd.Field), QStringLiteral("1"));
            ASSERT_TRUE(d.SaveData()) << messages.join(u'|').toStdString();
            // The purposes' dialog reads its categories (Nazn mode 6) first.
            EXPECT_EQ(CallTexts().last(), QString::fromLatin1(k.fresh));
            // The dialog is driven without the window's own add button, so the grid has to be
            // refilled by hand before the new row can be counted and focused.
            f->FillGrid();
            // Drops the list call made by the refill, so the read call comes first in the next
            // comparison.
            CallTexts();
            EXPECT_EQ(f->VirtualTree->TopCount(), rows + 1);
            f->FocusId(d.Id);
        }
        // From here on the row just added is the one read and deleted, which leaves the seeded
        // rows untouched.
        const int id = f->VirtualTree->FocusedNode()->Id;
        {
            TRefBookDialog d(*RefBookDef(name), f.get(), id, k.variant);
            d.LoadData();
            // The read call must be the first one the dialog makes; others may follow. value(0)
            // yields an empty text when nothing was recorded, so the comparison fails instead of
            // indexing an empty list.
            EXPECT_EQ(CallTexts().value(0), QString::fromLatin1(k.read).arg(id));
        }
        // The question is answered with yes, the fixture's default, so the deletion goes through.
        // Only the first recorded call is compared, as later ones are not part of this check.
        f->DelBtnClick();
        const QStringList del = CallTexts();
        ASSERT_FALSE(del.isEmpty());
        EXPECT_EQ(del[0], QString::fromLatin1(k.del).arg(id));
        // The count is back at its starting value and the id is no longer found, so the row
        // removed is the one that was added.
        EXPECT_EQ(f->VirtualTree->TopCount(), rows);
        EXPECT_EQ(f->VirtualTree->FindById(id), nullptr);
    }
}

// Delete order, dataset left open or closed, search attach order.
TEST_F(RefBookWindows, VariationPointsFollowTheBook)
{
    struct TCase
    {
        const char *book;
        bool asksWithoutRow; // the question comes before the focused row is tested
        // Whether the list dataset is still active once the window has filled its grid.
        bool keepsOpen;
        TSearchKey key;
        // Compared with SearchBeforeFill of the definition: the search is attached before the grid
        // is filled when true, after it when false.
        bool searchFirst;
    };
    const TCase cases[] = {
        {"TOtvetForm", true, false, TSearchKey::Window, true},
        {"TArmForm", true, true, TSearchKey::None, true},
        {"TPrinForm", false, false, TSearchKey::None, true},
        {"TMatForm", false, false, TSearchKey::NoPreview, true},
        {"TNaznForm", false, false, TSearchKey::Window, true},
        {"TIsolForm", true, false, TSearchKey::None, true},
        {"TDispOrgsForm", false, false, TSearchKey::Window, false},
        {"TArmSwitchReasonsForm", false, false, TSearchKey::Window, false},
        {"TSchetForm", false, false, TSearchKey::None, false},
        {"Tspr_DatchikCalcsForm", false, false, TSearchKey::None, false},
        {"Tspr_DatchikTempForm", false, false, TSearchKey::None, false},
        {"Tspr_DatchikRashodForm", false, false, TSearchKey::None, false},
        {"Tspr_DatchikPresureForm", false, false, TSearchKey::None, false},
        {"TNetWorkTypesForm", false, false, TSearchKey::None, false},
        {"TTKtypesForm", false, false, TSearchKey::None, false},
        {"Tspr_VodopodogrevForm", true, true, TSearchKey::None, true},
        {"Tspr_ToplivoForm", true, true, TSearchKey::None, true},
        {"TPeriodForm", false, false, TSearchKey::NoPreview, true},
    };
    // Questions are answered with no, so a book that asks even without a focused row still deletes
    // nothing.
    answer = false;
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.book);
        const QString name = QString::fromLatin1(k.book);
        const TRefBookDef &def = *RefBookDef(name);
        EXPECT_EQ(def.SearchKey, k.key);
        EXPECT_EQ(def.SearchBeforeFill, k.searchFirst);
        auto f = Open(name);
        // Read while the window exists and before anything else is done to it, so the state comes
        // from opening and filling alone.
        EXPECT_EQ(RefBookDataSet(def.Modes.Dataset).Active(), k.keepsOpen);
        // With no focused row the two orders can be told apart: a book that asks first leaves one
        // question in the list, a book that tests the row first leaves none.
        f->VirtualTree->SetFocusedNode(nullptr);
        questions.clear();
        f->DelBtnClick();
        EXPECT_EQ(questions.size(), k.asksWithoutRow ? 1 : 0);
        // Books share datasets: TArmForm leaves cdsPotrSystem open, and two later books leave
        // cdsDop open. Closing here keeps one book's open dataset from being taken for the state
        // of the next.
        RefBookDataSet(def.Modes.Dataset).Close();
    }
}

// Ctrl+H from a control of the window, from the window alone, or not at all.
TEST_F(RefBookWindows, CtrlHFindsTheSearchBoxAsTheBookSays)
{
    struct TCase
    {
        const char *book;
        // Whether the search box has the focus after Ctrl+H was sent to the focused button, and
        // after it was sent to the window itself.
        bool fromControl, fromWindow;
    };
    // The three patterns are both ways for TOtvetForm, the window alone for TMatForm, and neither
    // for TPrinForm. The last two patterns show that the two columns have to be checked
    // separately.
    const TCase cases[] = {{"TOtvetForm", true, true},      {"TMatForm", false, true},       {"TPrinForm", false, false},
                           {"TSARZForm", false, false},     {"TPlotnostForm", false, false}, {"TElevatorsForm", true, true}};
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.book);
        auto f = Open(QString::fromLatin1(k.book));
        f->show();
        // Keyboard focus is given to a control only inside the active window, so the window is
        // shown, activated and waited for before any key is sent.
        QApplication::setActiveWindow(f.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        f->AddBtn->setFocus();
        // The key goes to whatever control has the focus, here the add button, and not straight to
        // the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(f->SearchFrame->SearchEdit->hasFocus(), k.fromControl);
        // The first press may have left the focus in the search box. Moving it to the window and
        // then clearing it makes sure the second check sees the effect of the second press alone.
        f->setFocus();
        if (QWidget *w = QApplication::focusWidget())
            w->clearFocus();
        QTest::keyClick(f.get(), Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(f->SearchFrame->SearchEdit->hasFocus(), k.fromWindow);
        f->hide();
    }
}

// One direction for the whole header: the first click sorts descending, every click flips it;
// texts by code unit, numbers and colours by value; the order stays after a refill.
TEST_F(RefBookWindows, HeaderSortsWithOneDirectionAndKeepsItAfterARefill)
{
    srv.Exec("DELETE FROM Armatura");
    // The names differ in case and alphabet so that code unit order shows: "B" is 0x42, "Б" is
    // 0x411 and "б" is 0x431, which gives "бета", "Бета", "Beta" when descending. The coefficients
    // 10, 0.5 and 2 put the rows in a different order than the names do.
    srv.Exec("INSERT INTO Armatura (Cap, Sopr, Prisoed) VALUES ('бета', 10, 1), ('Бета', 0.5, 2), ('Beta', 2, 0)");
    auto f = Open(QStringLiteral("TArmForm"));
    TTreeGrid *g = f->VirtualTree;
    // Raises the header's own signal, so the sort handler runs without the window being shown or a
    // mouse position being worked out.
    const auto click = [&](int c) { emit g->header()->sectionClicked(c); };
    click(0);
    EXPECT_EQ(Column(g, 0), (QStringList{"бета", "Бета", "Beta"}));
    // Another column does not start afresh with descending order. The direction belongs to the
    // header, so this second click flips it to ascending even though column 4 was not sorted
    // before.
    click(4);
    EXPECT_EQ(Column(g, 0), (QStringList{"Бета", "Beta", "бета"})); // ascending now: 0,5 2 10
    // The third click flips back to descending: 10, 2, 0.5. Compared as text, 2 would come before
    // 10, so this order also shows that numbers are compared by value.
    click(4);
    EXPECT_EQ(Column(g, 0), (QStringList{"бета", "Beta", "Бета"}));
    srv.Exec("INSERT INTO Armatura (Cap, Sopr) VALUES ('Новая', 5)");
    // No click follows the refill. The new row with 5 must land between 10 and 2 through the
    // column and direction that were kept.
    f->FillGrid();
    EXPECT_EQ(Column(g, 0), (QStringList{"бета", "Новая", "Beta", "Бета"}));
    // TArmForm leaves its dataset open after filling, so it is closed here by hand.
    RefBookDataSet(QStringLiteral("cdsPotrSystem")).Close();

    // Colours sort as integers (blue weighs most), equal marks compare as 0.
    srv.Exec("DELETE FROM spr_Nazn");
    // As integers the colours run 16711680, 65280, 255 in descending order, so blue comes first
    // and red last. As texts 65280 would come first, because "6" is greater than "2" and "1".
    srv.Exec("INSERT INTO spr_Nazn (Cap, Color) VALUES ('Красный', 255), ('Синий', 16711680), ('Зелёный', 65280)");
    auto n = Open(QStringLiteral("TNaznForm"));
    emit n->VirtualTree->header()->sectionClicked(2);
    EXPECT_EQ(Column(n->VirtualTree, 0), (QStringList{"Синий", "Зелёный", "Красный"}));
    auto c = Open(QStringLiteral("TDispOrgsForm"));
    TTreeGrid *cg = c->VirtualTree;
    TTreeNode *a = cg->TopNode(0), *b = cg->TopNode(1);
    // The comparison is called directly on column 8, which shows a mark and no text to order by. A
    // node compared with itself must give 0, while the first two seeded rows must carry different
    // marks for the next check to hold.
    EXPECT_EQ(cg->OnCompareNodes(a, a, 8), 0);
    EXPECT_NE(cg->OnCompareNodes(a, b, 8), 0);
}

// The focused row is filled with the selection colour; a colour cell keeps its own.
TEST_F(RefBookWindows, FocusedRowAndColourCellsArePainted)
{
    auto f = Open(QStringLiteral("TPrinForm"));
    TTreeGrid *g = f->VirtualTree;
    f->resize(900, 300);
    f->show();
    // The grid can be grabbed with its real cell positions only after the window has been laid out
    // and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    g->SetFocusedNode(g->TopNode(0));
    // Lets the event loop run for 20 ms so that the change of focus is repainted before the
    // picture is taken.
    QTest::qWait(20);
    const QImage img = g->viewport()->grab().toImage();
    // Column 4 holds text and column 5 a colour, both in the focused row; the same text column of
    // the second row serves as the unfocused comparison.
    const QRect text = g->CellRect(g->TopNode(0), 4), colour = g->CellRect(g->TopNode(0), 5);
    const QRect other = g->CellRect(g->TopNode(1), 4);
    // The sample is taken 3 pixels in from the right edge, away from the middle of the cell, so
    // that the background is met and not a letter. A longer name in the seeded data could reach
    // this point.
    EXPECT_EQ(img.pixelColor(text.right() - 3, text.center().y()), QColor(159, 255, 215));
    EXPECT_EQ(img.pixelColor(other.right() - 3, other.center().y()), QColor(Qt::white));
    const int stored = srv.Scalar("SELECT Color FROM Prin WHERE Id = ?", {g->TopNode(0)->Id}).toInt();
    // The stored integer keeps red in the lowest byte, then green, then blue: 255 gives (255, 0,
    // 0) and 16711680 gives (0, 0, 255). The cell lies in the focused row, so the selection colour
    // must not have covered it.
    EXPECT_EQ(img.pixelColor(colour.center()), QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF));
}

// Rights: editing buttons at level 2 of the book's key only; keyless books follow "fn_Edit".
TEST_F(RefBookWindows, EditingButtonsFollowTheKeyLevel)
{
    struct TCase
    {
        const char *book;
        const char *key;
        int level;
        bool enabled;
    };
    // Level 0 stands for having no rule at all, since no row is inserted for it. TMatForm has no
    // key of its own and is therefore driven through "fn_Edit", while the other two books are
    // driven through their own keys.
    const TCase cases[] = {{"TPrinForm", "Spravochnik_Prin", 2, true}, {"TPrinForm", "Spravochnik_Prin", 1, false},
                           {"TPrinForm", "Spravochnik_Prin", 0, false}, {"TMatForm", "fn_Edit", 2, true},
                           {"TMatForm", "fn_Edit", 1, false},          {"TMatForm", "fn_Edit", 0, false},
                           {"TOtvetForm", "Spravochnik_Otvet", 1, false}};
    for (const TCase &k : cases) {
        SCOPED_TRACE(std::string(k.book) + " " + std::to_string(k.level));
        // The role's rule for this key is removed first, whether it was seeded or left by the
        // previous case, so that exactly one rule or none applies.
        srv.Exec("DELETE FROM AccRules WHERE IdRole = 1 AND ObjName = ?", {QString::fromLatin1(k.key)});
        if (k.level > 0)
            srv.Exec("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) VALUES (1, ?, 0, ?)",
                     {QString::fromLatin1(k.key), k.level});
        // The rules were changed directly in the database, so the client has to load them again
        // before the window opens and sets its buttons.
        LoadAccRules();
        auto f = Open(QString::fromLatin1(k.book));
        EXPECT_GT(f->VirtualTree->TopCount(), 0); // the list fills at every level
        for (QPushButton *b : {f->AddBtn, f->EditBtn, f->DelBtn})
            EXPECT_EQ(b->isEnabled(), k.enabled);
    }
}

// The viewer reads every book and changes none: the server refuses its writes.
TEST_F(RefBookWindows, TheViewerReadsAndTheServerRefusesItsChanges)
{
    // Logs in a second time, now as the viewer; the rest of the test runs under this user's
    // rights.
    Connect(TestServer::Viewer, TestServer::ViewerPassword);
    // Taken before any attempt to write, so that the final count shows both that no row was added
    // and that none was removed.
    const int before = srv.Scalar("SELECT COUNT(*) FROM Prin").toInt();
    for (const char *book : {"TPrinForm", "TMatForm", "TOtvetForm", "TDispOrgsForm"}) {
        auto f = Open(QString::fromLatin1(book));
        EXPECT_GT(f->VirtualTree->TopCount(), 0) << book;
        EXPECT_FALSE(f->AddBtn->isEnabled()) << book;
    }
    // These calls go past the disabled buttons straight to the server: mode 2 of Organiz creates
    // an entry and mode 5 of Mater deletes one. Hiding a button is therefore not what protects the
    // data.
    EXPECT_THROW(DM->AppServer(QStringLiteral("Organiz"), {0, 2}), std::exception);
    EXPECT_THROW(DM->AppServer(QStringLiteral("Mater"), {1, 5}), std::exception);
    // A read by the viewer positions a provider that takes no change of it.
    TClientDataSet &ds = DM->cdsDop;
    // The dataset is shared between books, so it is closed first; otherwise Open below could go on
    // with rows fetched earlier.
    ds.Close();
    const int id = srv.Scalar("SELECT MIN(Id) FROM Prin").toInt();
    // The order matters: the read call chooses the row on the server, and only then does Open
    // fetch it into the dataset.
    DM->AppServer(QStringLiteral("Organiz"), {id, 3});
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Cap")).SetAsString(QStringLiteral("Чужое"));
    // Post changes the client's copy only. The change reaches the server with the apply in the
    // next step, and that is where the refusal has to come from.
    ds.Post();
    EXPECT_FALSE(ApplyUpdatesOrShow(ds, QStringLiteral("отказ")));
    // Closing drops the refused change, so it cannot be sent again by a later user of the shared
    // dataset.
    ds.Close();
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM Prin").toInt(), before);
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM Prin WHERE Cap = 'Чужое'").toInt(), 0);
}

// A refused save: the book's message, the input kept, a second save stores one row; Cancel after
// a refusal leaves no row.
TEST_F(RefBookWindows, ARefusedNewEntryIsRetriedIntoOneRowAndCancelLeavesNone)
{
    // The trigger reacts to updates of Cap and not to inserts. Creating the empty row for a new
    // entry therefore succeeds, and the refusal comes at the later step that stores the name.
    srv.Exec("CREATE TRIGGER RefuseTest BEFORE UPDATE OF Cap ON KamMaterials WHEN NEW.Cap = 'Нельзя' "
             "BEGIN SELECT RAISE(ABORT, 'запрещено'); END");
    const int before = srv.Scalar("SELECT COUNT(*) FROM KamMaterials").toInt();
    const TRefBookDef &def = *RefBookDef(QStringLiteral("TMatForm"));
    {
        TRefBookDialog d(def, nullptr, 0, 0);
        d.LoadData();
        SetText(d.Control(QStringLiteral("Cap")), QStringLiteral("Нельзя"));
        EXPECT_FALSE(d.SaveData());
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Ошибка сохранения")));
        EXPECT_EQ(static_cast<QLineEdit *>(d.Control(QStringLiteral("Cap")))->text(), QStringLiteral("Нельзя"));
        // The row was already created on the server when the name was refused. The dialog
        // remembers its id, which is what lets a retry fill the same row and a cancel remove it.
        EXPECT_GT(d.PendingNewId(), 0);
        SetText(d.Control(QStringLiteral("Cap")), QStringLiteral("Можно"));
        EXPECT_TRUE(d.SaveData());
        // One more than before, not two: the second save must reuse the pending row instead of
        // creating another.
        EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM KamMaterials").toInt(), before + 1);
        EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM KamMaterials WHERE Cap = 'Можно'").toInt(), 1);
    }
    {
        TRefBookDialog d(def, nullptr, 0, 0);
        d.LoadData();
        SetText(d.Control(QStringLiteral("Cap")), QStringLiteral("Нельзя"));
        EXPECT_FALSE(d.SaveData());
        // Cancel has to delete the pending row. The count stays at before + 1, where the extra row
        // is the one saved by the first dialog.
        d.CancelBtnClick();
        EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM KamMaterials").toInt(), before + 1);
    }
}

// Valve types: connection codes both ways, "???" for a new entry, the coefficient filter, a
// number that does not convert refused with the field's name.
TEST_F(RefBookWindows, ValveTypesConnectionCodesAndCoefficient)
{
    srv.Exec("DELETE FROM Armatura");
    // Codes 0 to 3 have a text in the grid, while 7 is unknown and must give an empty cell. The
    // ids 1 to 5 are set by hand so that each row can be matched with its place in the expected
    // list.
    srv.Exec("INSERT INTO Armatura (Id, Cap, Prisoed, Sopr) VALUES (1, 'a', 0, 1), (2, 'b', 1, 1), (3, 'c', 2, 1), (4, 'd', 3, 1), (5, 'e', 7, 1)");
    auto f = Open(QStringLiteral("TArmForm"));
    const QStringList expected{"???", "Фланц.", "Муфтовое", "Приварное", ""};
    // Row id maps to expected[id - 1]: row 3 has code 2 and shows "Муфтовое", row 5 has code 7 and
    // shows nothing.
    for (int id = 1; id <= 5; ++id)
        EXPECT_EQ(f->VirtualTree->Text(f->VirtualTree->FindById(id), 5), expected[id - 1]);
    const TRefBookDef &def = *RefBookDef(QStringLiteral("TArmForm"));
    TRefBookDialog e(def, nullptr, 3, 0);
    e.LoadData();
    // The dialog has its own spelling of the same code, in lower case, so the text of the grid
    // cannot be used to find the item in the combo box.
    EXPECT_EQ(static_cast<QComboBox *>(e.Control(QStringLiteral("Prisoed")))->currentText(), QStringLiteral("муфтовое"));
    TRefBookDialog d(def, nullptr, 0, 0);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Вельмор - Арматура - Новая"));
    d.LoadData();
    // A new entry starts at the first item, and this choice is stored as code 0, as checked after
    // the save.
    EXPECT_EQ(static_cast<QComboBox *>(d.Control(QStringLiteral("Prisoed")))->currentIndex(), 0);
    auto *koef = static_cast<QLineEdit *>(d.Control(QStringLiteral("Sopr")));
    // The text is typed key by key so that the field's filter takes part: the dot turns into a
    // comma and the "x" is dropped.
    TypeText(koef, QStringLiteral("0.5x"));
    EXPECT_EQ(koef->text(), QStringLiteral("0,5"));
    SetText(d.Control(QStringLiteral("Cap")), QStringLiteral("Новая"));
    // Both texts consist of characters a number may contain, yet neither converts. They are put in
    // with setText, so the check made on saving is what has to catch them.
    for (const char *bad : {"-", "1,2,3"}) {
        koef->setText(QString::fromUtf8(bad));
        messages.clear();
        EXPECT_FALSE(d.SaveData());
        EXPECT_EQ(messages, QStringList{QStringLiteral("Поле \"Коэф. мест. сопр.\": введено не число.")});
    }
    koef->setText(QStringLiteral("0,5"));
    // The same dialog saves after two refusals, so a refused number must not leave it unable to go
    // on. The comma is converted on the way, and 0,5 is stored as 0.5.
    EXPECT_TRUE(d.SaveData());
    EXPECT_EQ(srv.Scalar("SELECT Prisoed FROM Armatura WHERE Id = ?", {d.Id}).toInt(), 0);
    EXPECT_DOUBLE_EQ(srv.Scalar("SELECT Sopr FROM Armatura WHERE Id = ?", {d.Id}).toDouble(), 0.5);
}

// Organisations: the contacts JSON written and read back by python3 json; invalid JSON gives
// no contacts; an empty contact row goes without a question.
TEST_F(RefBookWindows, OrganisationContactsAsJson)
{
    // Text that is cut off and valid JSON without a contact list both give an empty result instead
    // of an error.
    EXPECT_TRUE(ContactsFromJson(QStringLiteral("{\"C\":[")).isEmpty());
    EXPECT_TRUE(ContactsFromJson(QStringLiteral("{}")).isEmpty());
    // A contact with a position but neither a person nor a phone is not worth keeping and is left
    // out. With nothing else in the list the result is an empty object.
    EXPECT_EQ(ContactsToJson({{"", "Только должность", ""}}), QStringLiteral("{}"));
    const QVector<TOrgContact> two{{"A", "x", "1"}, {"B", "y", "2"}};
    EXPECT_EQ(JoinContactValues(two, &TOrgContact::Person), QStringLiteral("A,B"));
    EXPECT_EQ(JoinContactValues(two, &TOrgContact::Phone), QStringLiteral("1,2"));

    const TRefBookDef &def = *RefBookDef(QStringLiteral("TPrinForm"));
    TRefBookDialog d(def, nullptr, 0, 0);
    d.LoadData();
    SetText(d.Control(QStringLiteral("Cap")), QStringLiteral("ООО «Тест»"));
    // The contacts are edited in a frame with a grid and two buttons of its own, so its parts are
    // looked up by their object names.
    QWidget *frame = d.Control(QStringLiteral("Контакты"));
    auto *grid = frame->findChild<TTreeGrid *>(QStringLiteral("ContactVST"));
    auto *add = frame->findChild<QPushButton *>(QStringLiteral("AddPivotBtn"));
    auto *del = frame->findChild<QPushButton *>(QStringLiteral("DelPivotBtn"));
    // Four rows are added but three are filled; the fourth stays empty for the deletion check.
    for (int i = 0; i < 4; ++i)
        add->click();
    // The rows cover a full contact with quotation marks in the name, one with a position only,
    // and one with a phone only. The first checks the escaping, the second must be dropped on
    // saving, the third must stay.
    const QStringList vals[] = {{"Иванов \"И\"", "Директор", "111"}, {"", "Только должность", ""}, {"", "", "222"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid->SetValue(grid->TopNode(r), c, vals[r][c]);
    questions.clear();
    // Focuses the empty row, since the delete button acts on the focused one.
    grid->SetFocusedNode(grid->TopNode(3));
    del->click(); // empty: no question
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(grid->TopCount(), 3);
    ASSERT_TRUE(d.SaveData());
    // An independent JSON parser reads the column straight from the database file, so an error
    // made alike by the client's own writer and reader would still be noticed.
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import sqlite3,json,sys\n"
                                                                               "c=sqlite3.connect(sys.argv[1])\n"
                                                                               "t=c.execute('SELECT Contacts FROM Prin WHERE Id=?',(int(sys.argv[2]),)).fetchone()[0]\n"
                                                                               "print('|'.join(x['F']+'/'+x['D']+'/'+x['P'] for x in json.loads(t)['C']))"),
                                         srv.DatabasePath(), QString::number(d.Id)});
    ASSERT_TRUE(py.waitForFinished(20000));
    // Two contacts come back out of three. The one with a position only is missing, and the one
    // with a phone only shows two empty parts before "222".
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("Иванов \"И\"/Директор/111|//222"));
    // Damages the stored text to see that the list still opens and leaves the contacts cell empty
    // for this row.
    srv.Exec("UPDATE Prin SET Contacts = '{not json' WHERE Id = ?", {d.Id});
    auto f = Open(QStringLiteral("TPrinForm"));
    EXPECT_EQ(f->VirtualTree->Text(f->VirtualTree->FindById(d.Id), 2), QString());
}

// Purposes: the first category for a new or stale entry, a refusal without categories.
TEST_F(RefBookWindows, PurposeCategories)
{
    const TRefBookDef &def = *RefBookDef(QStringLiteral("TNaznForm"));
    const int id = srv.Scalar("SELECT MIN(Id) FROM spr_Nazn").toInt();
    // No category has the id 999, so the entry now points to a category that does not exist.
    srv.Exec("UPDATE spr_Nazn SET Tip = 999 WHERE Id = ?", {id});
    const int first = srv.Scalar("SELECT MIN(Id) FROM spr_NaznTypes").toInt();
    {
        TRefBookDialog d(def, nullptr, id, 0);
        d.LoadData();
        // The dialog must select the category with the smallest id in place of the stale one,
        // instead of leaving the combo box without a choice.
        EXPECT_EQ(static_cast<QComboBox *>(d.Control(QStringLiteral("Tip")))->currentData().toInt(), first);
        // Saving without touching anything stores the category shown, so the stale reference is
        // replaced in the database as well.
        EXPECT_TRUE(d.SaveData());
        EXPECT_EQ(srv.Scalar("SELECT Tip FROM spr_Nazn WHERE Id = ?", {id}).toInt(), first);
    }
    srv.Exec("DELETE FROM spr_NaznTypes");
    // Counted after the categories are gone, so that the refused save below can be shown to leave
    // no row behind.
    const int rows = srv.Scalar("SELECT COUNT(*) FROM spr_Nazn").toInt();
    TRefBookDialog d(def, nullptr, 0, 0);
    d.LoadData();
    SetText(d.Control(QStringLiteral("Cap")), QStringLiteral("Без категории"));
    messages.clear();
    EXPECT_FALSE(d.SaveData());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Не выбрана категория (поле \"Категория\")!")});
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM spr_Nazn").toInt(), rows);
}

// Insulation: the checks in their order with their texts.
TEST_F(RefBookWindows, InsulationChecksInOrder)
{
    struct TCase
    {
        const char *name, *koef, *message;
    };
    // The second row is wrong in both fields and must report the name alone, which fixes the order
    // of the checks. A name made of spaces counts as missing, and a lone comma does not count as a
    // number. An empty message marks the case that has to be saved.
    const TCase cases[] = {{"", "0,035", "Не указано наименование!"},
                           {"  ", "x", "Не указано наименование!"},
                           {"ППУ", "", "Некорректное значение коэф-та теплопроводности!"},
                           {"ППУ", ",", "Некорректное значение коэф-та теплопроводности!"},
                           {"ППУ", "0,035", ""}};
    const TRefBookDef &def = *RefBookDef(QStringLiteral("TIsolForm"));
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.koef);
        TRefBookDialog d(def, nullptr, 0, 0);
        d.LoadData();
        SetText(d.Control(QStringLiteral("Cap")), QString::fromUtf8(k.name));
        SetText(d.Control(QStringLiteral("Koef")), QString::fromUtf8(k.koef));
        messages.clear();
        // The save is expected to succeed exactly when no message is expected. In that case
        // value(0) on the empty list gives an empty text, so one comparison serves both outcomes.
        EXPECT_EQ(d.SaveData(), *k.message == 0);
        EXPECT_EQ(messages.value(0), QString::fromUtf8(k.message));
        if (!*k.message)
            EXPECT_DOUBLE_EQ(srv.Scalar("SELECT Koef FROM Isolations WHERE Id = ?", {d.Id}).toDouble(), 0.035);
    }
}

// The list-text rule both ways, and the stored text read by python3 csv with ";".
TEST_F(RefBookWindows, ContactListTexts)
{
    struct TCase
    {
        QStringList lines;
        const char *text;
    };
    // A line is quoted when it holds a space, a quotation mark or a semicolon, and inner quotation
    // marks are doubled: a"b becomes "a""b" while e stays bare. A single empty line is written as
    // two quotation marks, which keeps it apart from an empty list.
    const TCase cases[] = {{{}, ""},
                           {{""}, "\"\""},
                           {{"8900111"}, "8900111"},
                           {{"8 900 111", "8 900 222"}, "\"8 900 111\";\"8 900 222\""},
                           {{"a\"b", "c;d", "e"}, "\"a\"\"b\";\"c;d\";e"}};
    for (const TCase &k : cases) {
        EXPECT_EQ(ListTextFromLines(k.lines), QString::fromUtf8(k.text));
        // Reading back is compared for lists with content; the empty list and the single empty
        // line are left out of this check.
        if (!k.lines.isEmpty() && !(k.lines.size() == 1 && k.lines[0].isEmpty()))
            EXPECT_EQ(LinesFromListText(QString::fromUtf8(k.text)), k.lines);
    }
    // A separator at the end stands for one more, empty line.
    EXPECT_EQ(LinesFromListText(QStringLiteral("a;")), (QStringList{"a", ""}));
    // Outside quotation marks a space separates entries too, and leading spaces produce no empty
    // entry. This is why the writer has to quote a phone number such as "8 900 111".
    EXPECT_EQ(LinesFromListText(QStringLiteral("  a b")), (QStringList{"a", "b"}));

    const TRefBookDef &def = *RefBookDef(QStringLiteral("TDispOrgsForm"));
    TRefBookDialog d(def, nullptr, 0, 0);
    d.LoadData();
    SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("ЖЭК"));
    // Each line of the edit field is one entry of the list, so this text gives two phone numbers.
    SetText(d.Control(QStringLiteral("MPhones")), QStringLiteral("8 900 111\n8 900 222"));
    // Item 4 is the one the grid later shows as "смс" in column 7, and the check box set next
    // appears as "*" in column 8.
    static_cast<QComboBox *>(d.Control(QStringLiteral("Sposob")))->setCurrentIndex(4);
    static_cast<QCheckBox *>(d.Control(QStringLiteral("IsAlways")))->setChecked(true);
    ASSERT_TRUE(d.SaveData());
    // Reads the stored text with an ordinary CSV reader set to semicolons, so the format is
    // checked against something other than the client's own parser.
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import sqlite3,csv,sys\n"
                                                                               "c=sqlite3.connect(sys.argv[1])\n"
                                                                               "t=c.execute('SELECT MPhones FROM DispOrgs WHERE Id=?',(int(sys.argv[2]),)).fetchone()[0]\n"
                                                                               "print('|'.join(next(csv.reader([t],delimiter=';'))))"),
                                         srv.DatabasePath(), QString::number(d.Id)});
    ASSERT_TRUE(py.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("8 900 111|8 900 222"));
    // A second dialog loads the row by its id, so the text compared comes from the server and not
    // from the control filled above.
    TRefBookDialog back(def, nullptr, d.Id, 0);
    back.LoadData();
    EXPECT_EQ(static_cast<QPlainTextEdit *>(back.Control(QStringLiteral("MPhones")))->toPlainText(), QStringLiteral("8 900 111\n8 900 222"));
    auto f = Open(QStringLiteral("TDispOrgsForm"));
    TTreeNode *n = f->VirtualTree->FindById(d.Id);
    EXPECT_EQ(f->VirtualTree->Text(n, 7), QStringLiteral("смс"));
    EXPECT_EQ(f->VirtualTree->Text(n, 8), QStringLiteral("*"));
    EXPECT_FALSE(f->GetBtn->isVisible());
}

// Switching reasons: a blank name refused before any call, a reason in use stays.
TEST_F(RefBookWindows, SwitchingReasonsInUseAndBlank)
{
    const TRefBookDef &def = *RefBookDef(QStringLiteral("TArmSwitchReasonsForm"));
    const int rows = srv.Scalar("SELECT COUNT(*) FROM ArmSwitchReasons").toInt();
    {
        TRefBookDialog d(def, nullptr, 0, 0);
        d.LoadData();
        // Spaces alone count as no name, so the check must look at the trimmed text and not just
        // for an empty one.
        SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("   "));
        EXPECT_FALSE(d.SaveData());
        EXPECT_EQ(messages, QStringList{QStringLiteral("Не указано название причины!")});
        EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM ArmSwitchReasons").toInt(), rows);
    }
    const int used = srv.Scalar("SELECT MIN(Id) FROM ArmSwitchReasons").toInt();
    // The journal row names the reason, and that reference is what the refusal depends on.
    srv.Exec("INSERT INTO ArmSwitchJournal (IdReason) VALUES (?)", {used});
    auto f = Open(QStringLiteral("TArmSwitchReasonsForm"));
    f->FocusId(used);
    messages.clear();
    // The user has agreed to any question, since answers default to yes, so the refusal must come
    // from the use in the journal.
    f->DelBtnClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Данная запись используется в журнале!")});
    // The row must remain both in the grid and in the table; a grid that dropped it before the
    // refusal would pass the count alone.
    EXPECT_NE(f->VirtualTree->FindById(used), nullptr);
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM ArmSwitchReasons").toInt(), rows);
}

// Deleting an entry that cards name clears those references.
TEST_F(RefBookWindows, DeletingAnOrganisationClearsTheCardsReferences)
{
    // Picks an organisation that at least one card names. The assertion that follows stops the
    // test if the seeded network has none, as the later check would then hold without proving
    // anything.
    const int id = srv.Scalar("SELECT MAX(Id) FROM Prin WHERE Id IN (SELECT IdPrin FROM UchInfo)").toInt();
    ASSERT_GT(id, 0);
    // Mode 5 deletes directly on the server, so clearing the references is shown to be the
    // server's work and not the window's.
    DM->AppServer(QStringLiteral("Organiz"), {id, 5});
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM UchInfo WHERE IdPrin = ?", {id}).toInt(), 0);
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM spr_Organizations WHERE Id = ?", {id}).toInt(), 0);
}

// Pickers: the combo box refilled and reselected, a row picked, unknown names do nothing.
TEST_F(RefBookWindows, PickersAndUnknownNames)
{
    QComboBox combo;
    for (const TRefBookRow &r : RefBookRows(QStringLiteral("TPrinForm")))
        combo.addItem(r.Caption, r.Id);
    // Any item but the first will do: a combo box that fell back to its first item after the
    // refill would then be noticed.
    combo.setCurrentIndex(1);
    const int kept = combo.currentData().toInt();
    // The name is meant to sort near the front, which shifts the other items. The selection is
    // therefore compared by id and not by index.
    srv.Exec("INSERT INTO Prin (ShortCap, Cap) VALUES ('', 'ААА Первая')");
    {
        // The driver must exist before the call below, because that call blocks in a modal window
        // until the driver closes it.
        ModalDriver drive([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        EditRefBookList(QStringLiteral("TPrinForm"), nullptr, &combo, QStringLiteral("Не указано"));
    }
    // The text passed to the call becomes the first item, ahead of the rows of the book.
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Не указано"));
    EXPECT_NE(combo.findText(QStringLiteral("ААА Первая")), -1);
    EXPECT_EQ(combo.currentData().toInt(), kept);
    // No choice stays none; a chosen row deleted in the book leaves none, never the first item.
    combo.setCurrentIndex(-1);
    {
        ModalDriver drive([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        EditRefBookList(QStringLiteral("TPrinForm"), nullptr, &combo, QStringLiteral("Не указано"));
    }
    EXPECT_EQ(combo.currentIndex(), -1);
    combo.setCurrentIndex(combo.findText(QStringLiteral("ААА Первая")));
    {
        // The chosen row is deleted while the book is open, so the refill that follows can no
        // longer find the id it wants to select.
        ModalDriver drive([this](QWidget *w) {
            srv.Exec("DELETE FROM Prin WHERE Cap = 'ААА Первая'");
            static_cast<QDialog *>(w)->reject();
        });
        EditRefBookList(QStringLiteral("TPrinForm"), nullptr, &combo, QStringLiteral("Не указано"));
    }
    EXPECT_EQ(combo.findText(QStringLiteral("ААА Первая")), -1);
    EXPECT_EQ(combo.currentIndex(), -1);

    const int wanted = srv.Scalar("SELECT MIN(Id) FROM KamMaterials").toInt();
    // Works in both directions: it goes in as the row to focus and comes out as the row picked.
    int id = wanted;
    QString caption;
    {
        ModalDriver drive([wanted](QWidget *w) {
            auto *f = static_cast<TRefBookForm *>(w);
            // Runs inside the modal window, before any change of focus, and so checks that the id
            // passed in chose the starting row. A missing focus counts as 0 and fails the
            // comparison.
            EXPECT_EQ(f->VirtualTree->FocusedNode() ? f->VirtualTree->FocusedNode()->Id : 0, wanted);
            // Moves to the last row and presses the pick button, which closes the window with a
            // result.
            f->VirtualTree->SetFocusedNode(f->VirtualTree->TopNode(f->VirtualTree->TopCount() - 1));
            f->GetBtn->click();
        });
        EXPECT_TRUE(PickRefBookRow(QStringLiteral("TMatForm"), nullptr, id, caption));
    }
    EXPECT_FALSE(caption.isEmpty());
    // The caption must belong to the returned id, so the two results cannot come from different
    // rows.
    EXPECT_EQ(srv.Scalar("SELECT Cap FROM KamMaterials WHERE Id = ?", {id}).toString(), caption);

    // An arbitrary starting value; the final check shows that a failed pick does not overwrite it.
    int none = 5;
    QString noneCap;
    EXPECT_FALSE(PickRefBookRow(QStringLiteral("TNoSuchForm"), nullptr, none, noneCap));
    EXPECT_FALSE(ShowRefBook(QStringLiteral("TNoSuchForm"), nullptr));
    EXPECT_TRUE(RefBookRows(QStringLiteral("TNoSuchForm")).isEmpty());
    EXPECT_EQ(OpenRefBookPicker(QStringLiteral("TNoSuchForm"), &combo, nullptr), nullptr);
    EXPECT_EQ(none, 5);
}

// The non-modal pick mode: one call back per press, none after the owner closed.
TEST_F(RefBookWindows, PickModeCallsBackOncePerPressAndNeverAfterItsOwner)
{
    auto owner = std::make_unique<QWidget>();
    QVector<int> picked;
    // The guarded pointer turns null when the window is destroyed, which is how the end of the
    // picker is noticed below.
    QPointer<QWidget> picker = OpenRefBookPicker(QStringLiteral("TDispOrgsForm"), owner.get(), [&](int Id, const QString &) { picked << Id; });
    ASSERT_TRUE(picker);
    auto *f = static_cast<TRefBookForm *>(picker.data());
    // The window is not modal and its list may fill after the call has returned, so the rows are
    // waited for, up to 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(f->VirtualTree->TopCount() > 0, 5000);
    EXPECT_TRUE(f->GetBtn->isVisible());
    f->VirtualTree->SetFocusedNode(f->VirtualTree->TopNode(0));
    // Pressing twice on the same row must give two calls, so the window stays open after a pick
    // and does not filter repeats.
    f->GetBtn->click();
    f->GetBtn->click();
    EXPECT_EQ(picked.size(), 2);
    // Destroying the owner must take the picker with it. Otherwise a later press could call back
    // into objects that no longer exist.
    owner.reset();
    EXPECT_TRUE(picker.isNull());
    EXPECT_EQ(picked.size(), 2);
}

} // namespace

// A refused apply in every book: the book's message, the input kept, the retry stores one row.
TEST_F(RefBookWindows, ARefusedApplyInEveryBookKeepsTheInputAndTheRetryStoresOneRow)
{
    struct TCase
    {
        const char *book;
        int variant;
        // The column serves twice: as the database column the trigger watches and as the field
        // name by which the dialog's control is found.
        const char *table, *column;
    };
    // Both variants of TOtvetForm store into the same table, so the second one starts with the row
    // the first has added; the row count is therefore taken anew for each case.
    const TCase cases[] = {
        {"TOtvetForm", 0, "Otvet", "FIO"},
        {"TOtvetForm", 111, "Otvet", "FIO"},
        {"TArmForm", 0, "Armatura", "Cap"},
        {"TPrinForm", 0, "Prin", "Cap"},
        {"TMatForm", 0, "KamMaterials", "Cap"},
        {"TNaznForm", 0, "spr_Nazn", "Cap"},
        {"TIsolForm", 0, "Isolations", "Cap"},
        {"TDispOrgsForm", 0, "DispOrgs", "Caption"},
        {"TArmSwitchReasonsForm", 0, "ArmSwitchReasons", "Caption"},
        {"TSchetForm", 0, "Schetchiki", "Marka"},
        {"Tspr_DatchikCalcsForm", 0, "spr_DatchikCalcs", "Marka"},
        {"Tspr_DatchikTempForm", 0, "spr_DatchikTemp", "Marka"},
        {"Tspr_DatchikRashodForm", 0, "spr_DatchikRashod", "Marka"},
        {"Tspr_DatchikPresureForm", 0, "spr_DatchikPresure", "Marka"},
        {"TNetWorkTypesForm", 0, "NetworkTypes", "Caption"},
        {"TTKtypesForm", 0, "TKTypes", "Caption"},
        {"Tspr_VodopodogrevForm", 0, "Vodopodogrev", "Caption"},
        {"Tspr_ToplivoForm", 0, "Toplivo", "Caption"},
        {"TPeriodForm", 0, "TeploKoef", "Caption"},
    };
    for (const TCase &k : cases) {
        SCOPED_TRACE(std::string(k.book) + " " + std::to_string(k.variant));
        const QString table = QString::fromLatin1(k.table), column = QString::fromLatin1(k.column);
        // "%1" is the column, used twice, and "%2" the table. Only an update to the forbidden text
        // is refused, so the creation of the new row passes and the refusal comes when the input
        // is applied.
        srv.Exec(QStringLiteral("CREATE TRIGGER RefuseTest BEFORE UPDATE OF %1 ON %2 WHEN NEW.%1 = 'Нельзя' "
                                "BEGIN SELECT RAISE(ABORT, 'запрещено'); END")
                     .arg(column, table));
        const int before = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
        const TRefBookDef &def = *RefBookDef(QString::fromLatin1(k.book));
        TRefBookDialog d(def, nullptr, 0, k.variant);
        d.LoadData();
        QWidget *name = d.Control(column);
        ASSERT_NE(name, nullptr);
        SetText(name, QStringLiteral("Нельзя"));
        // Number fields get a valid value, so that the save is not stopped by a check in the
        // dialog and really reaches the server.
        for (const TRefField &fd : def.Fields)
            if (fd.Kind == TRefFieldKind::Number)
                SetText(d.Control(fd.Field), QStringLiteral("1"));
        messages.clear();
        EXPECT_FALSE(d.SaveData());
        ASSERT_FALSE(messages.isEmpty());
        // The beginning of the message comes from the book's definition; what follows it is left
        // open, since it depends on the server's error.
        EXPECT_TRUE(messages.last().startsWith(def.SaveFailedMessage)) << messages.last().toStdString();
        EXPECT_EQ(static_cast<QLineEdit *>(name)->text(), QStringLiteral("Нельзя"));
        // Book and variant make the text unique, for example "Можно TOtvetForm 111". With a common
        // text, the second variant would find two matching rows in the shared table.
        const QString allowed = QStringLiteral("Можно %1 %2").arg(QString::fromLatin1(k.book)).arg(k.variant);
        SetText(name, allowed);
        EXPECT_TRUE(d.SaveData()) << messages.join(u'|').toStdString();
        // The refused attempt and the retry together must add one row, so the retry has to go on
        // with the row already created.
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), before + 1);
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column), {allowed}).toInt(), 1);
        // The trigger has the same name in each case, so it must be dropped before the next one
        // can be created.
        srv.Exec("DROP TRIGGER RefuseTest");
    }
}

// Windows of another kind: the factory makes the window over the owner with the variant, it is
// shown modally and released after, also when the factory raises; a single-instance window goes
// through the main window's MDI opener under its name.
TEST_F(RefBookWindows, WindowsOfAnotherKindOpenThroughTheirFactory)
{
    QWidget owner;
    int made = 0, variant = -1;
    QWidget *madeOver = nullptr;
    // Guarded, so that it tells whether the window has been deleted; a plain pointer would keep
    // its old value.
    QPointer<QDialog> last;
    // Notes the owner and the variant it receives. It refers to local variables of this test, so
    // the registrations that hold it are removed before the end.
    const TRefBookFactory factory = [&](QWidget *Owner, int Variant) -> QDialog * {
        ++made;
        madeOver = Owner;
        variant = Variant;
        last = new QDialog(Owner);
        last->setWindowTitle(QStringLiteral("Окно книги"));
        return last;
    };
    RegisterRefBookWindow(QStringLiteral("TFakeBookWindow"), factory);
    EXPECT_TRUE(RefBookRegistered(QStringLiteral("TFakeBookWindow")));
    // Such a book is registered but has no definition, so callers that dereference RefBookDef must
    // not be given its name.
    EXPECT_EQ(RefBookDef(QStringLiteral("TFakeBookWindow")), nullptr);
    QString shown;
    {
        ModalDriver driver([&](QWidget *w) {
            shown = w->windowTitle();
            static_cast<QDialog *>(w)->reject();
        });
        EXPECT_TRUE(ShowRefBook(QStringLiteral("TFakeBookWindow"), &owner, 7));
        // A driver that timed out would mean the window was never shown modally, and the checks
        // after it would say little.
        EXPECT_FALSE(driver.timedOut);
    }
    EXPECT_EQ(shown, QStringLiteral("Окно книги"));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(madeOver, &owner);
    EXPECT_EQ(variant, 7);
    // The owner is still alive here, so the window was deleted by the call that showed it and not
    // together with its parent.
    EXPECT_TRUE(last.isNull());

    // Registering the same name again replaces the earlier factory.
    RegisterRefBookWindow(QStringLiteral("TFakeBookWindow"), [](QWidget *, int) -> QDialog * { throw ETextError(QStringLiteral("Окно не создано")); });
    messages.clear();
    // The result is still true because the name is known; the failure reaches the user as a
    // message and the exception does not leave the call.
    EXPECT_TRUE(ShowRefBook(QStringLiteral("TFakeBookWindow"), &owner));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Окно не создано")});

    QString mdiName;
    QWidget *mdiWindow = nullptr;
    // Replaces the main window's opener: it notes the name and creates the window over its own
    // owner, which is why madeOver is checked against owner although ShowRefBook is given none.
    MainServices.OpenMDIForm = [&](const QString &Name, const std::function<QWidget *(QWidget *)> &Create) -> QWidget * {
        mdiName = Name;
        mdiWindow = Create(&owner);
        return mdiWindow;
    };
    RegisterRefBookWindow(QStringLiteral("TFakeMdiBook"), factory, QStringLiteral("FakeMdiForm"));
    // Starts the count again, so that the next check covers this opening alone.
    made = 0;
    EXPECT_TRUE(ShowRefBook(QStringLiteral("TFakeMdiBook"), nullptr, 3));
    EXPECT_EQ(mdiName, QStringLiteral("FakeMdiForm"));
    EXPECT_EQ(made, 1);
    // Unlike the modal case the window still exists after the call, since it now belongs to the
    // opener.
    EXPECT_EQ(mdiWindow, last.data());
    EXPECT_EQ(madeOver, &owner);
    EXPECT_EQ(variant, 3);
    // The hook and the factories capture local variables by reference, so they are removed before
    // these go out of scope; left in place, they could be called by a later test.
    MainServices.OpenMDIForm = nullptr;
    UnregisterRefBook(QStringLiteral("TFakeBookWindow"));
    UnregisterRefBook(QStringLiteral("TFakeMdiBook"));
    EXPECT_FALSE(ShowRefBook(QStringLiteral("TFakeMdiBook"), nullptr));
}
