// The contours window and card, the objects window with the object load and the dialog
// "Объект", and the bookmarks panel, driven offscreen against the stand-in server.
#include "MainStateTestKit.h"
#include "../server/ServerTestKit.h"
#include "TreeGridDriver.h"
#include "TypeText.h"
#include "model/HotPoints.h"
#include "model/Konturs.h"
#include "model/forms/HotPointsFrame.h"
#include "model/forms/KonEditForm.h"
#include "model/forms/KontursForm.h"
#include "model/forms/ObjEditForm.h"
#include "model/forms/ObjectsForm.h"
#include "platform/TreeGrid.h"
#include "print/report/VLReportPage.h"
#include "print/report/VLReportPreview.h"
#include "print/report/VLReportShablon.h"
#include "print/report/VLReportTextObject.h"
#include "schematic/widgets/SearchVST.h"
#include "shell/access/AccRules.h"
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QGroupBox>
#include <QListWidget>
#include <QHeaderView>
#include <QTest>

namespace {

// The texts of every band on the pages a preview shows, band by band.
QList<QStringList> PreviewBands(TReportPreviewForm &F)
{
    // Pages and their bands are walked in order. A band without text objects still adds an empty
    // list, so the result has one entry per band. Objects of other kinds fail the cast and are
    // skipped.
    QList<QStringList> out;
    for (int i = 0; i < F.Report()->pagesCount(); ++i)
        for (const auto &b : F.Report()->GetPage(i)->bands) {
            QStringList texts;
            for (const auto &o : b->objects)
                if (auto *t = dynamic_cast<TReportTextObject *>(o.get()))
                    texts << t->Text();
            out << texts;
        }
    return out;
}

// The ids of a node's children, in order ("top" for the top level).
QList<int> Children(TTreeGrid &grid, int id)
{
    // Id 0 is the top level here. It is never looked up, so n stays null and the counts and nodes
    // come from the grid itself; a null n from a failed lookup reads the top level in the same
    // way.
    QList<int> out;
    TTreeNode *n = id ? grid.FindById(id) : nullptr;
    const int count = n ? n->ChildCount() : grid.TopCount();
    for (int i = 0; i < count; ++i)
        out << (n ? n->Child(i) : grid.TopNode(i))->Id;
    return out;
}

// Puts the focus on a row the way the window's actions expect it before they are triggered. The
// ASSERT returns from this helper only, so after an unknown id the calling test goes on with the
// focus unchanged. The old selection is cleared first so that the previous row does not stay
// selected next to the new one.
void Focus(TTreeGrid &grid, int id)
{
    TTreeNode *n = grid.FindById(id);
    ASSERT_NE(n, nullptr) << id;
    grid.clearSelection();
    grid.SetFocusedNode(n);
}

// The middle of a node's first cell in the viewport.
QPoint At(TTreeGrid &grid, int id)
{
    // The id must be in the grid. Scrolling comes before measuring because the rectangle is in
    // viewport coordinates, so the point holds only until the grid scrolls again.
    TTreeNode *n = grid.FindById(id);
    grid.scrollTo(grid.IndexOf(n));
    return grid.CellRect(n, 0).center();
}

// Common ground for the window tests: a server with a small contour tree and a few schematic
// elements, a started session with contour 1 active, and a recorder of the boxes, questions and
// lines shown to the user. The rows are written before Start so that the session begins with them
// in place.
struct WindowsFixture : StateFixture
{
    void SetUp() override
    {
        StateFixture::SetUp();
        // Contours: 1 (demo root) with 2 and 3; 6 below 3; 8 another root.
        srv.Exec("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption, IdLayer) VALUES (6, 1, 3, 'Квартал 6', 3), "
                 "(8, 1, 0, 'Котельная №2', 0)");
        // Contour 2 holds elements 10 and 11, contour 1 holds element 12, and contours 6 and 8 get
        // none. The deletion and variant tests depend on this split.
        srv.Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, Cod) VALUES (1, 10, 2, 2, 2, 'a'), (1, 11, 1, 2, 2, 'b'), "
                 "(1, 12, 1, 1, 1, 'c')");
        srv.Exec("UPDATE Users SET LastKontur = 1 WHERE Id = 1");
        // A failed start ends SetUp here and the test body is not run, so the bodies may use talk
        // without checking it. TearDown still runs then, and resetting an empty pointer does
        // nothing.
        ASSERT_TRUE(Start(srv));
        talk = std::make_unique<TUserTalk>();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the recorder goes first, then the state it was
        // created on top of.
        talk.reset();
        StateFixture::TearDown();
    }
    // Reads the server's database directly, so a check shows what was stored and not what a window
    // displays. A query without a row gives an invalid QVariant, which the deletion checks rely
    // on.
    QVariant Scalar(const QString &sql, const QVariantList &params = {}) { return srv.Scalar(sql, params); }

    // As a member the server outlives TearDown, so the state is taken down while its server still
    // exists.
    TestServer srv;
    std::unique_ptr<TUserTalk> talk;
};

} // namespace

// Replaces one server answer, checks the tree built from it, then prints that tree and compares
// the report with what the grid shows.
TEST_F(WindowsFixture, TheContoursTreeFromRowsInAnyOrder)
{
    // The server answers the list in descending ids, with a row whose parent is not listed: the
    // tree still comes out whole, without that row.
    srv.Run([](ServerEngine &e) {
        // Copied out before Replace, because the new method hands the calls it does not answer
        // itself to the old one.
        ServerMethod original = e.Methods().Find(QStringLiteral("Konturs"))->method;
        e.Methods().Replace(QStringLiteral("Konturs"), [original](MethodContext &c) {
            // Just one combination of arguments gets the altered list; other calls of the same
            // method keep their usual answer.
            if (c.Int(5) == 0 && c.Int(6) == 1) {
                // The rows arrive as 8, 7, 6, 3, 2, 1, so contour 6 comes before its parent 3, and
                // 3 before its parent 1. Row 7 names parent 99, which is not in the list.
                c.Position(QStringLiteral("dspPotrSystem"),
                           QStringLiteral("SELECT * FROM (SELECT Id, Caption, Id AS IdKon, IdFrom, IdLayer FROM Konturs WHERE IdObject = ? "
                                          "UNION ALL SELECT 7, 'Потерянный', 7, 99, 0) ORDER BY Id DESC"),
                           {c.Int(0)});
                return QVariant();
            }
            return original(c);
        });
    });
    TKontursForm f(form.get());
    f.show();
    TTreeGrid &t = *f.KontursVST;
    // Siblings keep the order of the answer, hence 8 before 1 here and 3 before 2 below contour 1.
    EXPECT_EQ(Children(t, 0), (QList<int>{8, 1}));
    EXPECT_EQ(Children(t, 1), (QList<int>{3, 2}));
    EXPECT_EQ(Children(t, 3), QList<int>{6});
    EXPECT_EQ(t.FindById(7), nullptr) << "a contour whose parent row is missing is not shown";
    // The five are 1, 2, 3, 6 and 8; the dropped row 7 is not counted.
    EXPECT_EQ(f.StatusBar->text(), QStringLiteral("Всего контуров: 5"));
    EXPECT_EQ(t.FocusedNode(), t.FindById(1)) << "the active contour is focused";
    EXPECT_EQ(t.Text(t.FindById(1), 1), QStringLiteral("Котельная №1"));
    // Contour 8 was inserted with layer 0, which has no caption to show.
    EXPECT_EQ(t.Text(t.FindById(8), 1), QStringLiteral("Не задан"));
    EXPECT_TRUE(f.acPrint->isEnabled());
    EXPECT_FALSE(f.acPrint->toolTip().isEmpty());

    // "Печать": the report "Структура контуров" previewed, one row per contour in tree order,
    // indented by level, with the layer's caption.
    QStringList rows;
    QString title;
    {
        // The driver has to exist before the action is triggered: trigger() does not return until
        // the preview is closed, and the driver's zero timer fires inside the preview's own event
        // loop.
        ModalDriver driver([&](QWidget *w) {
            title = w->windowTitle();
            // With another window the cast gives null and rows stays empty, so the checks below
            // fail with a readable message.
            if (auto *p = qobject_cast<TReportPreviewForm *>(w))
                for (const QStringList &b : PreviewBands(*p))
                    rows << b.join(QLatin1Char('|'));
            // Ends the modal loop so that trigger() returns. The bands are collected before this,
            // while the preview is still there.
            w->close();
        });
        f.acPrint->trigger();
        EXPECT_EQ(driver.seen, QByteArray("TReportPreviewForm"));
    }
    EXPECT_EQ(title, QStringLiteral("Предварительный просмотр"));
    EXPECT_TRUE(rows.contains(QStringLiteral("Структура контуров|Распечатано %1").arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))))
        << rows.join(QLatin1Char('\n')).toStdString();
    // One indent step for a top-level contour, two for its children. The first root is contour 8,
    // so its row reads "   | Котельная №2|Не задан"; contour 3 below gets the step twice.
    EXPECT_TRUE(rows.contains(QStringLiteral("   | ") + t.Text(t.TopNode(0), 0) + QLatin1Char('|') + t.Text(t.TopNode(0), 1)))
        << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("   |    | ") + t.Text(t.FindById(3), 0) + QLatin1Char('|') + t.Text(t.FindById(3), 1)))
        << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Вельмор|Страница: 1")));
}

// Goes through three refusals that must leave the database as it was, then the one deletion that
// goes through.
TEST_F(WindowsFixture, ContoursAreDeletedOnlyWhenEmptyAndNeverTheActiveOne)
{
    TKontursForm f(form.get());
    f.show();
    TTreeGrid &t = *f.KontursVST;
    // Taken before the refusals and compared after all three, so a write made by any of them would
    // show.
    const QByteArray before = DbChecksum(srv);
    struct Refusal { int kontur; const char *message; };
    // Each row reaches a different check. Contour 1 also has children and an element, yet the
    // message is about the active contour, so that check comes first. Contour 2 has elements 10
    // and 11, contour 3 has contour 6 below it.
    const Refusal refusals[] = {
        {1, "Нельзя удалять текущий контур!"},
        {2, "Данный контур содержит элементы схемы! Удаление не возможно!"},
        {3, "Данный контур содержит вложенные контура! Удаление невозможно!"},
    };
    for (const Refusal &r : refusals) {
        // Cleared on each pass because Boxes is compared as a whole list, not by its last entry.
        talk->Clear();
        Focus(t, r.kontur);
        f.acDelKon->trigger();
        EXPECT_EQ(talk->Boxes, QStringList{QString::fromUtf8(r.message)}) << r.kontur;
        EXPECT_TRUE(talk->Questions.isEmpty());
        EXPECT_NE(t.FindById(r.kontur), nullptr);
    }
    EXPECT_EQ(DbChecksum(srv), before);
    // An empty one after the question: gone here and on the server, its parent focused.
    talk->Clear();
    // Contour 6 has no children and no elements and is not active, so none of the three refusals
    // applies and the question is reached.
    Focus(t, 6);
    f.acDelKon->trigger();
    EXPECT_EQ(talk->Questions, QStringList{"Удалить контур - Квартал 6?"});
    EXPECT_EQ(t.FindById(6), nullptr);
    EXPECT_EQ(t.FocusedNode(), t.FindById(3));
    EXPECT_FALSE(Scalar("SELECT 1 FROM Konturs WHERE Id = 6").isValid());
    // One less than the five the window started with: the status line follows the deletion without
    // a reload by the test.
    EXPECT_EQ(f.StatusBar->text(), QStringLiteral("Всего контуров: 4"));
}

// Covers the ways a contour changes: dragged, sent to the root, edited, and created below another
// one. The steps build on each other, as contour 8 is moved twice and then becomes the parent of
// the new contour.
TEST_F(WindowsFixture, ContourMovesAndEditsAreStored)
{
    TKontursForm f(form.get());
    f.show();
    TTreeGrid &t = *f.KontursVST;
    // Onto its own descendant: refused before the server.
    const QByteArray before = DbChecksum(srv);
    // Contour 6 lies below 3, and 3 below 1. Putting 1 under 6 would close a ring 1, 3, 6, 1 that
    // no root reaches.
    EXPECT_TRUE(DragOnGrid(t, t.FindById(1), At(t, 6), true));
    EXPECT_EQ(talk->Boxes, QStringList{"Перемещение в дочерний контур запрещено ввиду нарушения структуры дерева контуров!"});
    EXPECT_EQ(DbChecksum(srv), before);
    EXPECT_FALSE(DragOnGrid(t, t.FindById(8), At(t, 8), false)) << "not onto itself";
    // Onto another contour: asked, stored, last among the new siblings.
    DragOnGrid(t, t.FindById(8), At(t, 2), true);
    EXPECT_EQ(talk->Questions.last(), QStringLiteral("Перемещение контура Котельная №2! Продолжить?"));
    // The parent is checked in the database and the new place in the grid, since the two are
    // updated separately and could drift apart.
    EXPECT_EQ(Scalar("SELECT IdFrom FROM Konturs WHERE Id = 8").toInt(), 2);
    EXPECT_EQ(Children(t, 2), QList<int>{8});
    // To the root.
    Focus(t, 8);
    f.ToRootItem->trigger();
    EXPECT_EQ(talk->Questions.last(), QStringLiteral("Перемещение контура Котельная №2 в корень дерева. Продолжить?"));
    // A contour at the root is stored with parent 0, the same value the seeded roots have.
    EXPECT_EQ(Scalar("SELECT IdFrom FROM Konturs WHERE Id = 8").toInt(), 0);
    EXPECT_EQ(Children(t, 0).last(), 8);

    // Editing the active contour: stored, and the main window's caption follows.
    Focus(t, 1);
    {
        ModalDriver card([](QWidget *w) {
            auto *c = static_cast<TKonEditForm *>(w);
            EXPECT_EQ(c->CaptionEdit->text(), QStringLiteral("Котельная №1"));
            EXPECT_FALSE(c->ForThisRoleBox->isEnabled()) << "the scope is chosen for a new contour only";
            c->CaptionEdit->setText(QStringLiteral("Котельная Центральная"));
            // The layer is picked by its id in the item data, so the check does not depend on the
            // order of the list. Layer 3 is the one whose caption the grid shows in its second
            // column after the save.
            c->KontLayerCB->setCurrentIndex(c->KontLayerCB->findData(3));
            c->btnOk->click();
        });
        f.acEditKon->trigger();
        EXPECT_EQ(card.seen, QByteArray("TKonEditForm"));
    }
    // Caption and layer are joined into one text so that a single comparison shows both were
    // stored by the same save.
    EXPECT_EQ(Scalar("SELECT Caption || '|' || IdLayer FROM Konturs WHERE Id = 1").toString(), QStringLiteral("Котельная Центральная|3"));
    EXPECT_EQ(t.Text(t.FindById(1), 0), QStringLiteral("Котельная Центральная"));
    EXPECT_EQ(t.Text(t.FindById(1), 1), QStringLiteral("Микрорайон Южный"));
    EXPECT_EQ(form->KonturEdit->text(), QStringLiteral("Котельная Центральная"));

    // A nested contour with another scope; a second "Готово" after a failed save makes no second one.
    srv.Exec("CREATE TRIGGER FailLayer BEFORE UPDATE OF Caption ON Konturs WHEN NEW.Caption = 'Сбой' "
             "BEGIN SELECT RAISE(ABORT, 'сбой'); END");
    // The new contour is created below the focused one, here contour 8, which has no children yet.
    // The count by parent further down therefore finds new rows only.
    Focus(t, 8);
    {
        ModalDriver card([&](QWidget *w) {
            auto *c = static_cast<TKonEditForm *>(w);
            EXPECT_TRUE(c->ForThisRoleBox->isEnabled());
            // Button 2 widens the scope beyond the user's own role. It leads to the extra question
            // and to the two role rows checked after the dialog.
            c->ForThisRoleCBox->button(2)->setChecked(true);
            c->CaptionEdit->setText(QStringLiteral("Сбой"));
            // The trigger fires on an update of the caption and not on an insert, so a row could
            // already exist when this save fails. That is the case in which a careless second save
            // would make a duplicate.
            c->btnOk->click();
            EXPECT_TRUE(c->isVisible()) << "a failed save keeps the card open";
            // Dropped while the card is still open: the second save has to come from the same
            // card, with whatever it kept from the first attempt.
            srv.Exec("DROP TRIGGER FailLayer");
            c->CaptionEdit->setText(QStringLiteral("Квартал 9"));
            c->btnOk->click();
        });
        f.acNewSubKon->trigger();
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Konturs WHERE IdFrom = 8").toInt(), 1);
    // The server assigns the id, so it is looked up by parent. The count of 1 above makes the
    // answer unambiguous.
    const int id = Scalar("SELECT Id FROM Konturs WHERE IdFrom = 8").toInt();
    EXPECT_EQ(Scalar("SELECT Caption FROM Konturs WHERE Id = ?", {id}).toString(), QStringLiteral("Квартал 9"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM KonturRoles WHERE IdKontur = ?", {id}).toInt(), 2) << "every role of the object";
    EXPECT_EQ(talk->Questions.last(), QStringLiteral("Данный контур будет доступен другим ролям!Продолжить?"));
    EXPECT_EQ(t.FocusedNode(), t.FindById(id));
    EXPECT_EQ(Children(t, 8), QList<int>{id});
}

// The same command run twice on contour 2, first in a window opened for picking, then in an
// ordinary one. The inner block ends the first window before the second is made.
TEST_F(WindowsFixture, ChoosingAContourMakesItActiveUnlessOnlyPicked)
{
    {
        TKontursForm f(form.get());
        // Set before show(). With this value the window only reports the choice through Tag and
        // GetFocuseName, and the active contour stays 1.
        f.KontursVSTTag = 10;
        f.show();
        Focus(*f.KontursVST, 2);
        f.acSelect->trigger();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(f.Tag, 2);
        EXPECT_EQ(f.GetFocuseName(), QStringLiteral("Микрорайон Северный"));
        EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 1) << "picked, not made active";
    }
    // With the tag left at its default the same command also switches the active contour and the
    // caption in the main window.
    TKontursForm f(form.get());
    f.show();
    Focus(*f.KontursVST, 2);
    f.acSelect->trigger();
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 2);
    EXPECT_EQ(f.fSelectedKontur, 2);
    EXPECT_EQ(form->KonturEdit->text(), QStringLiteral("Микрорайон Северный"));
}

TEST_F(WindowsFixture, AUserWhoSeesOnlyVariantsGetsThemAsRoots)
{
    // The administrators no longer see the base object; variants 20 (of 1) and 21 (of 20) and
    // 22 (of a closed 30) stay open to them.
    srv.Exec("INSERT INTO Objects (Id, IdFrom, OPar, Caption) VALUES (30, 0, 0, 'Закрытый'), (20, 1, 1, 'Вариант А'), "
             "(21, 20, 20, 'Вариант А1'), (22, 30, 30, 'Вариант Б')");
    // Object 30 gets no role row, so variant 22 has a parent that exists but is not listed, just
    // as 20 has after the next statement.
    srv.Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (20, 1), (21, 1), (22, 1)");
    srv.Exec("DELETE FROM ObjectRoles WHERE IdObject = 1 AND IdRole = 1");
    TObjectsForm f(form.get());
    f.show();
    TTreeGrid &t = *f.ObjectsVST;
    // A variant becomes a root when its parent is not in the list: 20 lost parent 1 and 22 lost
    // parent 30. Variant 21 stays below 20 because 20 is listed.
    EXPECT_EQ(Children(t, 0), (QList<int>{20, 22}));
    EXPECT_EQ(Children(t, 20), QList<int>{21});
    // Standing at the top level does not turn a variant into a base object: all three still count
    // as variants.
    EXPECT_EQ(f.StatusBar->text(), QStringLiteral("Всего объектов : 3; из них Базовых : 0; Вариантов: 3"));
}

// Checks the details shown for the focused object, then the refusals, from those the window
// decides alone to those that come from the server.
TEST_F(WindowsFixture, ObjectDetailsAndTheRefusalsOfTheObjectsWindow)
{
    // Base 24 with the protected variant 23.
    srv.Exec("INSERT INTO Objects (Id, IdFrom, OPar, Caption, IsNoDelete) VALUES (24, 0, 0, 'Второй', 0), (23, 24, 24, 'Защищенный', 1)");
    srv.Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (23, 1), (24, 1)");
    TObjectsForm f(form.get());
    f.show();
    TTreeGrid &t = *f.ObjectsVST;
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(t.FocusedNode(), t.FindById(1));
    // Objects 1 and 24 are the bases, 23 is the variant.
    EXPECT_EQ(f.StatusBar->text(), QStringLiteral("Всего объектов : 3; из них Базовых : 2; Вариантов: 1"));
    // The focus details.
    EXPECT_EQ(f.DopInfoMemo->toPlainText(), QStringLiteral("Демонстрационная сеть"));
    EXPECT_EQ(f.OwnerEdit->text(), QStringLiteral("Демонстрационный пользователь"));
    EXPECT_EQ(f.CreateDateEdit->text().size(), 16);
    EXPECT_TRUE(f.acNewSubKon->isEnabled()) << "a variant of the loaded object";
    Focus(t, 24);
    // Object 24 was inserted without an owner, so the box must go empty and not keep the owner of
    // object 1.
    EXPECT_TRUE(f.OwnerEdit->text().isEmpty());
    EXPECT_FALSE(f.acNewSubKon->isEnabled()) << "variants only of the loaded object";

    // Refused before any server call: an object with variants, the loaded object.
    const QByteArray before = DbChecksum(srv);
    struct Refusal { int id; const char *message; };
    // Each object meets one condition only: 24 has variant 23 but is not loaded, 1 is loaded but
    // has no variants here. The message therefore tells which check answered.
    for (const Refusal &r : {Refusal{24, "Данный объект/вариант имеет наследников - удаление невозможно!"},
                             Refusal{1, "Удаление текущего загруженного объекта невозможно!"}}) {
        talk->Clear();
        Focus(t, r.id);
        f.acDelKon->trigger();
        EXPECT_EQ(talk->Boxes, QStringList{QString::fromUtf8(r.message)}) << r.id;
        EXPECT_TRUE(talk->Questions.isEmpty());
    }
    EXPECT_EQ(DbChecksum(srv), before);
    // Refused by the server: the no-delete mark.
    talk->Clear();
    // Object 23 has no variants and is not loaded, so both checks above let it through and the
    // mark alone stops the deletion.
    Focus(t, 23);
    f.acDelKon->trigger();
    EXPECT_EQ(talk->Boxes, QStringList{"Удаление данного объекта/варианта запрещено! Обратитесь к администратору!"});
    EXPECT_NE(t.FindById(23), nullptr);
    // Moves: not below itself; not a protected object; a variant to the root without a word.
    talk->Clear();
    DragOnGrid(t, t.FindById(24), At(t, 23), true);
    EXPECT_EQ(talk->Boxes, QStringList{"Перемещение в дочерний объект запрещено ввиду нарушения структуры дерева объектов!"});
    talk->Clear();
    DragOnGrid(t, t.FindById(23), At(t, 1), true);
    // The question comes before the refusal, so the user confirms the move first and only then
    // learns that the object is protected.
    EXPECT_EQ(talk->Questions, QStringList{"Перемещение объекта Защищенный! Продолжить?"});
    EXPECT_EQ(talk->Boxes, QStringList{"Данный объект нельзя переносить! Обратитесь к администратору!"});
    EXPECT_EQ(Scalar("SELECT IdFrom FROM Objects WHERE Id = 23").toInt(), 24);
    // The mark is lifted in the database only and the window is not reloaded. The move that
    // follows succeeds, so the decision does not rest on the rows the window read earlier.
    srv.Exec("UPDATE Objects SET IsNoDelete = 0 WHERE Id = 23");
    talk->Clear();
    Focus(t, 23);
    f.ToRootItem->trigger();
    EXPECT_EQ(talk->Questions, QStringList{"Перемещение варианта Защищенный в корень дерева. Продолжить?"});
    EXPECT_TRUE(talk->Boxes.isEmpty());
    EXPECT_EQ(Scalar("SELECT IdFrom FROM Objects WHERE Id = 23").toInt(), 0);
    EXPECT_EQ(Children(t, 0).last(), 23);
}

// Switches from object 1 to 24, then back, then loads 1 once more. Globals, contour, layers,
// bookmarks and the stored last object are checked after the first switch; the later ones look at
// what happens to the active contour.
TEST_F(WindowsFixture, LoadingAnObjectSwitchesEverythingThatDependsOnIt)
{
    // Object 24 with a contour, a layer and a bookmark of its own.
    srv.Exec("INSERT INTO Objects (Id, IdFrom, OPar, Caption, IsARMJournal, IdSC) VALUES (24, 0, 0, 'Второй', 1, 1)");
    srv.Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (24, 1)");
    srv.Exec("INSERT INTO SchemLayers (Id, IdObject, IdFrom, Tip, Caption) VALUES (40, 24, 0, 0, 'Слой второго')");
    srv.Exec("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption, IdLayer) VALUES (41, 24, 0, 'Контур второго', 40)");
    srv.Exec("INSERT INTO HotPoints (IdObject, Caption, dX, dY, Scale) VALUES (24, 'Закладка второго', 1, 2, 3)");
    // One message is queued beforehand, otherwise the check for an empty queue would pass without
    // anything being emptied.
    ServerMsgs << TServerMsg{};
    // Drops what the start of the session recorded, so the list compared below holds only the
    // calls made by this load, in their order.
    Loads.clear();
    TObjectsForm f(form.get());
    f.show();
    Focus(*f.ObjectsVST, 24);
    f.acSelect->trigger();
    EXPECT_EQ(talk->Questions.last(), QStringLiteral("Загрузка выбранного объекта. Продолжить?"));
    EXPECT_EQ(f.result(), TObjectsForm::mrYes);
    EXPECT_EQ(f.Tag, 24);
    EXPECT_TRUE(ServerMsgs.isEmpty()) << "the server-message queue is emptied";
    EXPECT_EQ(CurrObjectId, 24);
    EXPECT_EQ(ObjectsManadger->ActiveObject.Id, 24);
    EXPECT_EQ(ObjectsManadger->ActiveObject.Caption, QStringLiteral("Второй"));
    EXPECT_TRUE(IsBaseObject);
    EXPECT_TRUE(IsARMJournal);
    EXPECT_EQ(Loads, (QStringList{"ClearSchem", "LoadSchem 0"}));
    // Contour 1 is not one of object 24's.
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, -1);
    EXPECT_EQ(form->KonturEdit->text(), QStringLiteral("НЕ НАЙДЕН"));
    EXPECT_EQ(ObjectsManadger->ActiveIstok.Id, -1);
    // Stored as the user's last object before its layers were read; layers and bookmarks are its own.
    EXPECT_EQ(Scalar("SELECT LastObject FROM Users WHERE Id = 1").toInt(), 24);
    ASSERT_NE(LayersManadger, nullptr);
    EXPECT_NE(LayersManadger->GetLayerById(40), nullptr);
    // Layer 1 must be gone, which shows that the layers were replaced and not added to the earlier
    // ones.
    EXPECT_EQ(LayersManadger->GetLayerById(1), nullptr);
    // ASSERT and not EXPECT, since the next line reads the first element.
    ASSERT_EQ(HotPointsManadger.HotPoints.size(), 1);
    EXPECT_EQ(HotPointsManadger.HotPoints[0].Caption, QStringLiteral("Закладка второго"));
    EXPECT_EQ(HotPointsManadger.Tree->TopCount(), 1);

    // Back to object 1 with contour 41 active: the contour is not carried over.
    form->SetActiveKontur(41, QStringLiteral("Контур второго"), false);
    // Each load gets a new window, because accepting the choice finishes the one before it.
    TObjectsForm back(form.get());
    back.show();
    Focus(*back.ObjectsVST, 1);
    back.acSelect->trigger();
    EXPECT_EQ(CurrObjectId, 1);
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, -1);
    // The same object again with its own contour active: carried over.
    form->SetActiveKontur(2, QStringLiteral("Микрорайон Северный"), false);
    TObjectsForm again(form.get());
    again.show();
    Focus(*again.ObjectsVST, 1);
    again.acSelect->trigger();
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 2);
    EXPECT_EQ(form->KonturEdit->text(), QStringLiteral("Микрорайон Северный"));
    EXPECT_TRUE(form->Action("acEditObjMode")->isEnabled());
}

// Two ways out without an object: refused while there is something to choose, allowed with its own
// result once the list is empty.
TEST_F(WindowsFixture, TheWindowCannotBeLeftWithoutAnObject)
{
    TObjectsForm f(form.get());
    f.show();
    // Puts the window into the state without an object; after the usual start Tag holds the id of
    // the loaded one.
    f.Tag = -1;
    f.reject();
    EXPECT_EQ(talk->Boxes, QStringList{"Вы не сможете выйти, пока не выберете объект!!!"});
    EXPECT_TRUE(f.isVisible());
    // Takes away the last objects the role can see. The window notices only after LoadTree reads
    // the list again, and reject() must then let the user out, as no choice is possible.
    srv.Exec("DELETE FROM ObjectRoles WHERE IdRole = 1");
    f.LoadTree();
    f.reject();
    EXPECT_EQ(talk->Boxes.last(), QStringLiteral("У Вас нет ни одного доступного объекта! Выход из программы!"));
    EXPECT_EQ(f.result(), TObjectsForm::mrNo);
}

// Follows one variant through its whole life. The order matters at the end: a loaded object cannot
// be deleted, so object 1 is loaded again before the variant is removed.
TEST_F(WindowsFixture, AVariantOfTheActiveContourIsMadeListedLoadedAndDeleted)
{
    // The active contour decides which elements the variant receives, so it is set before the
    // dialog opens.
    form->SetActiveKontur(2, QStringLiteral("Микрорайон Северный"), false);
    TObjectsForm f(form.get());
    f.show();
    Focus(*f.ObjectsVST, 1);
    {
        ModalDriver dialog([](QWidget *w) {
            auto *d = static_cast<TObjEditForm *>(w);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Новый вариант"));
            EXPECT_EQ(d->CaptionEdit->text(), QStringLiteral("Тепловые сети г. Велмор(вариант)"));
            // Choice 1 is preselected and the test leaves it. With it the variant takes elements
            // 10 and 11 of contour 2 and not element 12 of contour 1.
            EXPECT_EQ(d->CopyIstsRG->checkedId(), 1);
            EXPECT_EQ(d->NetworksCheckLB->count(), 3);
            d->btnOk->click();
        });
        f.acNewSubKon->trigger();
        EXPECT_EQ(dialog.seen, QByteArray("TObjEditForm"));
    }
    // The dialog's proposed name was accepted unchanged, so the new object can be found by it. A
    // missing row would give 0 and stop the test at the next check.
    const int id = Scalar("SELECT Id FROM Objects WHERE Caption = 'Тепловые сети г. Велмор(вариант)'").toInt();
    ASSERT_GT(id, 1);
    EXPECT_EQ(Children(*f.ObjectsVST, 1), QList<int>{id});
    // The copies keep the ids of the originals and differ by object, so a query on Schem needs
    // IdObject as well. The inner ORDER BY fixes the order in which the ids are joined.
    EXPECT_EQ(Scalar("SELECT group_concat(Id) FROM (SELECT Id FROM Schem WHERE IdObject = ? ORDER BY Id)", {id}).toString(),
              QStringLiteral("10,11"))
        << "exactly the contour's elements";
    // Loads; then back to the base and the variant deleted.
    Focus(*f.ObjectsVST, id);
    f.acSelect->trigger();
    EXPECT_EQ(CurrObjectId, id);
    EXPECT_FALSE(IsBaseObject);
    // The main window marks a loaded variant with a prefix before its name.
    EXPECT_EQ(form->InformerObject, QStringLiteral("[В] Тепловые сети г. Велмор(вариант)"));
    TObjectsForm back(form.get());
    back.show();
    Focus(*back.ObjectsVST, 1);
    back.acSelect->trigger();
    TObjectsForm del(form.get());
    del.show();
    Focus(*del.ObjectsVST, id);
    del.acDelKon->trigger();
    EXPECT_EQ(del.ObjectsVST->FindById(id), nullptr);
    EXPECT_FALSE(Scalar("SELECT 1 FROM Objects WHERE Id = ?", {id}).isValid());
    // The elements go with the variant. The filter on the object is essential, as the originals
    // with the same ids stay.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Schem WHERE IdObject = ?", {id}).toInt(), 0);
}

// Three failures in the dialog: a refused variant, a save that breaks halfway, and a name already
// in use. In each the dialog must stay open for the user to correct or cancel.
TEST_F(WindowsFixture, TheObjectDialogRefusesCleanlyAndNeverMakesTwo)
{
    // Set before the dialog is opened, as the request for a variant by source uses the active one.
    ObjectsManadger->ActiveIstok.Id = 999999; // no such source
    TObjectsForm f(form.get());
    f.show();
    Focus(*f.ObjectsVST, 1);
    // By a source the object lacks: the server's reason in the message; nothing made; the dialog stays.
    const QByteArray before = DbChecksum(srv);
    {
        ModalDriver dialog([&](QWidget *w) {
            auto *d = static_cast<TObjEditForm *>(w);
            // Button 3 selects the copy by source, the choice that depends on the id set above.
            d->CopyIstsRG->button(3)->setChecked(true);
            d->btnOk->click();
            EXPECT_TRUE(d->isVisible());
            // The failed save leaves the dialog open, so the test has to leave it; otherwise
            // trigger() would hang until the driver's guard closes the window.
            d->reject();
        });
        f.acNewSubKon->trigger();
    }
    // Stops here unless there is exactly one message, because the checks below index the list.
    ASSERT_EQ(talk->Boxes.size(), 1);
    EXPECT_TRUE(talk->Boxes[0].startsWith(QStringLiteral("Произошла ошибка при создании варианта!: \n"))) << talk->Boxes[0].toStdString();
    EXPECT_TRUE(talk->Boxes[0].contains(QStringLiteral("Источник варианта не найден")));
    EXPECT_EQ(DbChecksum(srv), before);

    // A new object whose second write fails: a second "Готово" repeats only that write.
    srv.Exec("CREATE TRIGGER FailAddr BEFORE UPDATE OF AddrParams ON Objects WHEN NEW.AddrParams = 'сбой' "
             "BEGIN SELECT RAISE(ABORT, 'сбой'); END");
    talk->Clear();
    {
        ModalDriver dialog([&](QWidget *w) {
            auto *d = static_cast<TObjEditForm *>(w);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Новый объект"));
            d->CaptionEdit->setText(QStringLiteral("Третий"));
            // This value makes the trigger fail. The trigger watches updates of AddrParams and not
            // inserts, so the object itself is created and only the write after it breaks.
            d->AddrParams = QStringLiteral("сбой");
            d->btnOk->click();
            EXPECT_TRUE(d->isVisible()) << "the second write failed";
            // The id is kept in the dialog after the first write. It is what lets the second click
            // finish the same object and not create another.
            EXPECT_GT(d->CreatedId(), 0);
            d->AddrParams = QStringLiteral("{}");
            d->btnOk->click();
            EXPECT_FALSE(d->isVisible());
        });
        f.acNewKon->trigger();
    }
    EXPECT_EQ(talk->Boxes, QStringList{"Проблемы при сохранении объекта!"});
    // One row after two clicks, and the next check shows it carries the corrected parameters.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Objects WHERE Caption = 'Третий'").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT AddrParams FROM Objects WHERE Caption = 'Третий'").toString(), QStringLiteral("{}"));
    EXPECT_NE(f.ObjectsVST->FindById(Scalar("SELECT Id FROM Objects WHERE Caption = 'Третий'").toInt()), nullptr);
    // A taken name: said, and the name box has the focus.
    talk->Clear();
    {
        ModalDriver dialog([&](QWidget *w) {
            auto *d = static_cast<TObjEditForm *>(w);
            // The name was stored by the block above, so this block cannot run on its own.
            d->CaptionEdit->setText(QStringLiteral("Третий"));
            d->btnOk->click();
            EXPECT_TRUE(d->isVisible());
            d->reject();
        });
        f.acNewKon->trigger();
    }
    EXPECT_EQ(talk->Boxes, QStringList{"Объект с таким наименованием уже существует!"});
}

// Stores two views as bookmarks, then renames, jumps to, deletes and finally fails to save one,
// checking the manager's list, the grid and the database along the way.
TEST_F(WindowsFixture, BookmarksAreAddedRenamedDeletedAndJumpedTo)
{
    ASSERT_NE(Schem, nullptr);
    auto *frame = form->BookMarksPanel->findChild<THotPointsFrame *>();
    ASSERT_NE(frame, nullptr);
    // The manager fills the grid that the frame shows, so the tests can act on either and see the
    // same bookmarks.
    ASSERT_EQ(HotPointsManadger.Tree, frame->HotPointsVST);
    // Two views stored in contours 1 and 2.
    Schem->View.DeltaX = -100;
    Schem->View.DeltaY = 250;
    Schem->View.iScale = 2000;
    frame->AddBtn->click();
    // A bookmark stores the contour active when it is added, so the switch gives the second one
    // contour 2.
    form->SetActiveKontur(2, QStringLiteral("Микрорайон Северный"), false);
    Schem->View = TSchemViewParams{};
    Schem->View.iScale = 500;
    frame->AddBtn->click();
    ASSERT_EQ(HotPointsManadger.HotPoints.size(), 2);
    EXPECT_EQ(frame->HotPointsVST->TopCount(), 2);
    // Each bookmark reads as dX:dY:Scale:IdKontur. The first gives -100:250:2000:1; the second has
    // a reset view with only the scale set, hence 0:0:500:2.
    EXPECT_EQ(Scalar("SELECT group_concat(dX || ':' || dY || ':' || Scale || ':' || IdKontur, ',') FROM HotPoints WHERE IdObject = 1")
                  .toString(),
              QStringLiteral("-100:250:2000:1,0:0:500:2"));
    // Rename in place.
    TTreeNode *first = frame->HotPointsVST->TopNode(0);
    // Calls the grid's handler for an edited cell directly, so no editor has to be opened. The
    // grid and the database must both take the new text.
    frame->HotPointsVST->OnNewText(first, 0, QStringLiteral("Котельная"));
    EXPECT_EQ(frame->HotPointsVST->Text(first, 0), QStringLiteral("Котельная"));
    EXPECT_EQ(Scalar("SELECT Caption FROM HotPoints WHERE Id = ?", {HotPointsManadger.HotPoints[0].Id}).toString(), QStringLiteral("Котельная"));
    // The jump: the first view back, the active contour kept.
    frame->HotPointsVST->SetFocusedNode(first);
    // The view is at 0, 0 with scale 500 before the jump, so the values below can only come from
    // the bookmark. It was stored in contour 1, yet contour 2 stays active.
    frame->GoToBtn->click();
    EXPECT_EQ(Schem->View.iScale, 2000);
    EXPECT_EQ(Schem->View.DeltaX, -100);
    EXPECT_EQ(Schem->View.DeltaY, 250);
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 2);
    // Delete after the question; nothing without a focused bookmark.
    frame->DeleteBtn->click();
    EXPECT_EQ(talk->Questions.last(), QStringLiteral("Удалить выбранную закладку?"));
    ASSERT_EQ(HotPointsManadger.HotPoints.size(), 1);
    // Scale 500 identifies the survivor as the second bookmark, so the focused one was deleted.
    EXPECT_EQ(HotPointsManadger.HotPoints[0].Scale, 500);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM HotPoints").toInt(), 1);
    frame->HotPointsVST->SetFocusedNode(nullptr);
    // Counted beforehand because talk is not cleared; an unchanged count means the button did not
    // even ask.
    const int questions = int(talk->Questions.size());
    frame->DeleteBtn->click();
    EXPECT_EQ(talk->Questions.size(), questions);
    // A save the server refuses: one message, the list still grows.
    srv.Exec("CREATE TRIGGER FailBookmark BEFORE UPDATE OF dX ON HotPoints BEGIN SELECT RAISE(ABORT, 'сбой'); END");
    talk->Clear();
    // The trigger has no condition on the value, so any update of dX fails; an insert still
    // passes. The list goes from one bookmark to two despite the message.
    Schem->View.DeltaX = 7;
    frame->AddBtn->click();
    EXPECT_EQ(talk->Boxes, QStringList{"Ошибка сохранения!"});
    EXPECT_EQ(HotPointsManadger.HotPoints.size(), 2);
}

// Uses the plain fixture, because the server has to be configured without access to all contours
// when it is constructed, before the session starts. The seeded contour 6 is therefore absent
// here.
TEST_F(StateFixture, ContourRightsDecideWhatTheContoursWindowAllows)
{
    // Contour 3 is only viewed by the role, 8 is not open to it; the change rules check the contour.
    TestServer srv([](ServerConfig &c) { c.allKontursAccess = false; });
    srv.Exec("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption, IdLayer) VALUES (8, 1, 0, 'Котельная №2', 0)");
    // Contours 1 and 2 are fully open, 3 has the view-only flag, and 8 gets no row at all, which
    // is what closes it.
    srv.Exec("INSERT INTO KonturRoles (IdKontur, IdRole, ViewOnly) VALUES (1, 1, 0), (2, 1, 0), (3, 1, 1)");
    srv.Exec("UPDATE AccRules SET CheckKontur = 1 WHERE IdRole = 1 AND ObjName IN ('Dat_Kont_Del', 'Dat_Kont_Edit')");
    srv.Exec("UPDATE Users SET LastKontur = 1 WHERE Id = 1");
    ASSERT_TRUE(Start(srv));
    // What a schematic load reads along: the contours the role only views.
    VeiwKonturs.Load(0);
    // VeiwKonturs is global and outlives the test. The guard empties it on every way out,
    // including a failed ASSERT, so contour 3 does not stay view-only for later tests.
    const auto forget = qScopeGuard([] { VeiwKonturs.items.clear(); });
    ASSERT_TRUE(VeiwKonturs.Has(3));
    TUserTalk talk;
    TKontursForm f(form.get());
    f.show();
    TTreeGrid &t = *f.KontursVST;
    ASSERT_EQ(t.FocusedNode(), t.FindById(1));
    // Asks the grid's style callback for the text colour, so nothing has to be painted. Grey marks
    // a contour closed to the role; a view-only one keeps its normal colour, since it can still be
    // chosen.
    const auto grey = [&t](int id) {
        TTreeCellStyle s;
        t.OnGetCellStyle(t.FindById(id), 0, s);
        return s.TextColor == QColor(0x80, 0x80, 0x80);
    };
    EXPECT_FALSE(grey(2));
    EXPECT_FALSE(grey(3));
    EXPECT_TRUE(grey(8));
    // One row per level of access, with the expected state of each command once that contour has
    // the focus.
    struct Case
    {
        int kontur;
        bool select, del, edit, drag;
        const char *why;
    };
    const Case cases[] = {
        {2, true, true, true, true, "open to the role"},
        {3, true, false, false, false, "only viewed: chosen, not changed"},
        {8, false, false, false, true, "not open: nothing but the drag its rule allows (the server refuses the move)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Focus(t, c.kontur);
        // Tag follows the focus, which confirms that the command states below belong to this
        // contour.
        EXPECT_EQ(f.Tag, c.kontur);
        EXPECT_EQ(f.acSelect->isEnabled(), c.select);
        EXPECT_EQ(f.acDelKon->isEnabled(), c.del);
        EXPECT_EQ(f.acEditKon->isEnabled(), c.edit);
        EXPECT_EQ(f.KontursVSTDragAllowed(t.FindById(c.kontur)), c.drag);
    }
    // A closed contour is not chosen even when asked directly.
    f.acSelectExecute();
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 1);
    EXPECT_TRUE(f.isVisible());
    // The server keeps a closed contour where it is.
    DragOnGrid(t, t.FindById(8), At(t, 2), true);
    EXPECT_EQ(talk.Boxes, QStringList{"Ошибка при редактировании дерева Контуров!"});
    // The drag is allowed in the window and refused by the server, so both the stored parent and
    // the tree must stay as they were.
    EXPECT_EQ(srv.Scalar("SELECT IdFrom FROM Konturs WHERE Id = 8").toInt(), 0);
    EXPECT_EQ(Children(t, 0), (QList<int>{1, 8}));

    // Header clicks: by caption, first descending, then reversed; by layer id.
    const auto click = [&t](int col) {
        QTest::mouseClick(t.header()->viewport(), Qt::LeftButton, {}, QPoint(t.header()->sectionViewportPosition(col) + 5, 5));
    };
    click(0);
    EXPECT_EQ(Children(t, 0), (QList<int>{8, 1}));
    // Sorting works within each parent: the children of contour 1 change places but stay below it.
    EXPECT_EQ(Children(t, 1), (QList<int>{3, 2}));
    click(0);
    EXPECT_EQ(Children(t, 0), (QList<int>{1, 8}));
    EXPECT_EQ(Children(t, 1), (QList<int>{2, 3}));
    // Another column starts descending again. Contour 8 has layer 0, so it goes last.
    click(1);
    EXPECT_EQ(Children(t, 0), (QList<int>{1, 8}));
    EXPECT_EQ(Children(t, 1), (QList<int>{3, 2}));
}

TEST_F(WindowsFixture, WithAccessToAllContoursEveryContourIsOpen)
{
    // Contour 8 has no role rows: still open when the login grants every contour.
    TKontursForm f(form.get());
    f.show();
    Focus(*f.KontursVST, 8);
    // Without the all-contours grant the same contour, also without role rows, leaves this command
    // disabled.
    EXPECT_TRUE(f.acSelect->isEnabled());
    f.acSelect->trigger();
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 8);
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

// Runs the main window's command from start to end, once with a choice and once cancelled. Object
// 24 has no contours, so the contour active before cannot be found in it.
TEST_F(WindowsFixture, TheObjectCommandSwitchesAndSaysWhenTheContourIsGone)
{
    srv.Exec("INSERT INTO Objects (Id, IdFrom, OPar, Caption) VALUES (24, 0, 0, 'Второй')");
    srv.Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (24, 1)");
    ASSERT_NE(Schem, nullptr);
    // Compared as "more than before", since the number of repaints during a switch is not fixed.
    const int repaints = Schem->Repaints;
    {
        // Works inside the window the command opens: the row is focused and chosen there, and the
        // command returns once that window has closed.
        ModalDriver pick([](QWidget *w) {
            auto *f = static_cast<TObjectsForm *>(w);
            Focus(*f->ObjectsVST, 24);
            f->acSelect->trigger();
        });
        form->Action("acSelectObject")->trigger();
        EXPECT_EQ(pick.seen, QByteArray("TObjectsForm"));
    }
    EXPECT_EQ(CurrObjectId, 24);
    EXPECT_GT(Schem->Repaints, repaints);
    EXPECT_EQ(talk->Lines, QStringList{"Варианта контура не обнаружено! Перейдите в необходимый контур!"});
    // Closed without a choice: the object stays, and so does the contour line's verdict.
    talk->Clear();
    {
        // Cancelling is possible here because an object is loaded; without one the window would
        // refuse to close.
        ModalDriver close([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        form->Action("acSelectObject")->trigger();
    }
    EXPECT_EQ(CurrObjectId, 24);
    EXPECT_TRUE(talk->Boxes.isEmpty());
}

// Keyboard handling of the search bar in both windows. Keys pressed there must stay with the bar,
// although Escape and Enter would normally close a dialog.
TEST_F(WindowsFixture, SearchBarsOfTheContoursAndObjectsWindowsFindRows)
{
    // Contours: hidden by Escape, back by Ctrl+H, Enter finds a contour under a collapsed branch.
    {
        TKontursForm f(form.get());
        f.show();
        f.activateWindow();
        // Shortcuts and focus need an active window, so the keys are sent only after activation.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        TTreeGrid &t = *f.KontursVST;
        // Contour 6 sits two levels down, below 3 and 1, so with everything collapsed the search
        // has to reach a row that is not visible.
        t.collapseAll();
        QTest::keyClick(f.SearchFrame->SearchEdit, Qt::Key_Escape);
        EXPECT_FALSE(f.SearchFrame->isVisible());
        EXPECT_TRUE(f.isVisible());
        // The search box is hidden by now, so the focus goes to the grid, which receives the
        // shortcut.
        t.setFocus();
        QTest::keyClick(&t, Qt::Key_H, Qt::ControlModifier);
        ASSERT_TRUE(f.SearchFrame->isVisible());
        // Typed in lower case while the caption is "Квартал 6", so the search must ignore case and
        // accept a part of the name.
        TypeText(f.SearchFrame->SearchEdit, QStringLiteral("квартал"));
        QTest::keyClick(f.SearchFrame->SearchEdit, Qt::Key_Return);
        EXPECT_EQ(t.FocusedNode(), t.FindById(6));
        EXPECT_TRUE(f.isVisible()) << "Enter in the search box does not close the window";
    }
    // Objects: the second object found by a part of its name.
    srv.Exec("INSERT INTO Objects (Id, IdFrom, OPar, Caption, IsNoDelete) VALUES (24, 0, 0, 'Второй объект', 0)");
    // Without the role row the object would not be listed and the search would have nothing to
    // find. Both rows are added before the window loads its tree.
    srv.Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (24, 1)");
    TObjectsForm f(form.get());
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    f.ObjectsVST->setFocus();
    QTest::keyClick(f.ObjectsVST, Qt::Key_H, Qt::ControlModifier);
    TypeText(f.SearchFrame->SearchEdit, QStringLiteral("второй"));
    QTest::keyClick(f.SearchFrame->SearchEdit, Qt::Key_Return);
    EXPECT_EQ(f.ObjectsVST->FocusedNode(), f.ObjectsVST->FindById(24));
}
