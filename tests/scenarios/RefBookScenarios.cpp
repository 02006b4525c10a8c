// The reference books as a user meets them: "Справочники" -> "Организации" -> "Добавить" stores
// an organisation with its colour and two contacts by Ctrl+Enter, "Удалить" removes it after the
// question; in "Ответственные лица" Ctrl+H puts the caret into the search box; the viewer finds
// "Организации" disabled and "Материалы" open without editing.
#include "ScenarioKit.h"
#include "TypeText.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "shell/MainHooks.h"
#include "refbooks/RefBookDialog.h"
#include "refbooks/RefBookForm.h"
#include "refbooks/TeploPribForm.h"
#include "schematic/widgets/SearchVST.h"
#include <QColorDialog>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

namespace {

using Scenario = TScenario;

// A cell of the contact grid typed into as a user does: F2-style editing, the text, Enter.
void TypeContactCell(TTreeGrid *Grid, TTreeNode *Node, int Column, const QString &Text)
{
    // A failed ASSERT leaves only this helper; the test is marked as failed, but the caller goes
    // on to its next cell.
    Grid->SetFocusedNode(Node);
    ASSERT_TRUE(Grid->EditNode(Node, Column));
    // Takes the first line edit found under the viewport, which is the right one only if the
    // editor of the previous cell has already been destroyed.
    auto *editor = Grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    TypeText(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits from a queued call and goes away later.
    QCoreApplication::processEvents();
    // Deferred deletions are delivered explicitly, because processEvents() need not do so. Without
    // this the next call could find the old editor and type into it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs a script in a separate process and returns its trimmed standard output. Failures come back
// as text or as an empty string, so they show up in the caller's comparison.
QString Python(const QString &Script, const QStringList &Args)
{
    QProcess py;
    py.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), Script} + Args);
    // Also false when python3 could not be started, so that case gives the same message as
    // exceeding the 20 seconds.
    if (!py.waitForFinished(20000))
        return QStringLiteral("python3 did not finish");
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

} // namespace

// The steps run inside nested modal dialogs, each handled by a driver set up before the click that
// opens it. What they see is copied into locals and checked after the list has closed.
TEST_F(Scenario, AnOrganisationWithTwoContactsIsAddedAndRemoved)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // Set before the list opens, since deleting puts a question and the record has to go.
    answer = true;
    QString faces, phones, listed, afterDelete, contacts;
    int storedId = 0;
    // The ribbon click further down returns only when the modal list is closed, so the driver must
    // be in place before it. An ASSERT inside the handler leaves the handler alone, not the test.
    ModalDriver list([&](QWidget *w) {
        list.guard.stop(); // the steps below take their time on a busy machine
        auto *f = qobject_cast<TRefBookForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Список организаций"));
        // Must exist before "Добавить" is clicked, because that click opens the dialog and comes
        // back only after it has closed.
        ModalDriver dialog([&](QWidget *d) {
            dialog.guard.stop();
            auto *e = qobject_cast<TRefBookDialog *>(d);
            ASSERT_NE(e, nullptr);
            auto *cap = static_cast<QLineEdit *>(e->Control(QStringLiteral("Cap")));
            cap->setFocus();
            TypeText(cap, QStringLiteral("ООО «Новая сеть»"));
            TypeText(e->Control(QStringLiteral("Adres")), QStringLiteral("ул. Южная, 2"));
            // The colour dialog opened by a click on the swatch; green chosen.
            ModalDriver colour([](QWidget *c) {
                auto *cd = qobject_cast<QColorDialog *>(c);
                ASSERT_NE(cd, nullptr);
                // Only the green channel is set, which makes the stored number easy to predict:
                // 128 << 8 = 32768.
                cd->setCurrentColor(QColor(0, 128, 0));
                cd->accept();
            });
            QWidget *swatch = e->Control(QStringLiteral("Color"));
            QTest::mouseClick(swatch, Qt::LeftButton, {}, swatch->rect().center());
            QWidget *frame = e->Control(QStringLiteral("Контакты"));
            auto *grid = frame->findChild<TTreeGrid *>(QStringLiteral("ContactVST"));
            auto *add = frame->findChild<QPushButton *>(QStringLiteral("AddPivotBtn"));
            // Each click adds one row; the two rows are then addressed as top nodes 0 and 1.
            QTest::mouseClick(add, Qt::LeftButton);
            QTest::mouseClick(add, Qt::LeftButton);
            // Columns 0, 1 and 2 end up in the stored keys F, D and P. Column 1 is left empty for
            // the first contact, to show that a missing post is stored as an empty string.
            TypeContactCell(grid, grid->TopNode(0), 0, QStringLiteral("Смирнов"));
            TypeContactCell(grid, grid->TopNode(0), 2, QStringLiteral("101"));
            TypeContactCell(grid, grid->TopNode(1), 0, QStringLiteral("Орлова"));
            TypeContactCell(grid, grid->TopNode(1), 1, QStringLiteral("Инженер"));
            TypeContactCell(grid, grid->TopNode(1), 2, QStringLiteral("102"));
            // Focus leaves the contact grid before the storing key is sent to the caption field.
            cap->setFocus();
            QTest::keyClick(cap, Qt::Key_Return, Qt::ControlModifier);
        });
        QTest::mouseClick(f->AddBtn, Qt::LeftButton);
        TTreeGrid *g = f->VirtualTree;
        // The new row is looked up by its caption, so its place in the list does not matter. If it
        // is not there, storedId stays 0, the delete steps are skipped and the assertion after the
        // list fails.
        for (int i = 0; i < g->TopCount(); ++i)
            if (g->Text(g->TopNode(i), 0) == QStringLiteral("ООО «Новая сеть»")) {
                listed = g->Text(g->TopNode(i), 1);
                faces = g->Text(g->TopNode(i), 2);
                phones = g->Text(g->TopNode(i), 3);
                storedId = g->TopNode(i)->Id;
                // The delete button works on the focused row, so the new record is focused before
                // anything is removed.
                g->SetFocusedNode(g->TopNode(i));
            }
        if (storedId) {
            // The row is read straight from the database file while it still exists; the deletion
            // below would leave nothing to compare.
            const QString db = Server().DatabasePath();
            contacts = Python(QStringLiteral("import sqlite3,json,sys\n"
                                             "c=sqlite3.connect(sys.argv[1])\n"
                                             "r=c.execute('SELECT Cap, Color, Contacts FROM Prin WHERE Id=?',(int(sys.argv[2]),)).fetchone()\n"
                                             "print(r[0], r[1], ';'.join(x['F']+'/'+x['D']+'/'+x['P'] for x in json.loads(r[2])['C']))"),
                              {db, QString::number(storedId)});
            // Cleared so that the comparison covers only the question put by this deletion.
            questions.clear();
            QTest::mouseClick(f->DelBtn, Qt::LeftButton);
            EXPECT_EQ(questions, QStringList{QStringLiteral("Удаление текущей записи. Продолжить?")});
            // Two distinct words are used so that an empty string still means the step was never
            // reached.
            afterDelete = g->FindById(storedId) ? QStringLiteral("listed") : QStringLiteral("gone");
        }
        // Closes the modal list, which lets the ribbon click return.
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Справочники"), QStringLiteral("Организации")));
    EXPECT_FALSE(list.timedOut);
    ASSERT_GT(storedId, 0) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(listed, QStringLiteral("ул. Южная, 2"));
    EXPECT_EQ(faces, QStringLiteral("Смирнов,Орлова"));
    EXPECT_EQ(phones, QStringLiteral("101,102"));
    // The colour prints as 32768, and "Смирнов//101" has two slashes in a row because the post
    // between them is empty.
    EXPECT_EQ(contacts, QStringLiteral("ООО «Новая сеть» %1 Смирнов//101;Орлова/Инженер/102").arg(128 << 8));
    EXPECT_EQ(afterDelete, QStringLiteral("gone"));
    // The grid dropping the row is not enough; the table itself must no longer hold the id.
    EXPECT_EQ(Server().Scalar("SELECT COUNT(*) FROM Prin WHERE Id = ?", {storedId}).toInt(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// The shortcut and the search are checked separately: the text is sent to the search box directly,
// so the search can succeed even if Ctrl+H did not move the caret.
TEST_F(Scenario, CtrlHFindsAResponsiblePerson)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    bool caretInSearch = false;
    QString found;
    ModalDriver list([&](QWidget *w) {
        auto *f = qobject_cast<TRefBookForm *>(w);
        ASSERT_NE(f, nullptr);
        // Focus starts in the tree, so finding it in the search box afterwards can only be the
        // shortcut's doing.
        f->VirtualTree->setFocus();
        QTest::keyClick(f->VirtualTree, Qt::Key_H, Qt::ControlModifier);
        // The form's own focus widget is asked rather than the application's, so the check does
        // not depend on the window being active.
        caretInSearch = f->focusWidget() == f->SearchFrame->SearchEdit;
        TypeText(f->SearchFrame->SearchEdit, QStringLiteral("Петрова"));
        QTest::keyClick(f->SearchFrame->SearchEdit, Qt::Key_Return);
        // With no focused row the string stays empty and the comparison after the list fails,
        // without a null node being read.
        if (TTreeNode *n = f->VirtualTree->FocusedNode())
            found = f->VirtualTree->Text(n, 0);
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Справочники"), QStringLiteral("Ответственные лица")));
    EXPECT_TRUE(caretInSearch);
    EXPECT_EQ(found, QStringLiteral("Петрова А. С."));
}

// The disabled button is only inspected, while "Материалы" is really opened to look at its rows
// and its three editing buttons.
TEST_F(Scenario, TheViewerReadsMaterialsAndCannotOpenOrganisations)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    QToolButton *org = RibbonButton(QStringLiteral("Справочники"), QStringLiteral("Организации"));
    ASSERT_NE(org, nullptr);
    EXPECT_FALSE(org->isEnabled());
    // Both starting values would fail the checks below, so a list that never opened cannot pass
    // unnoticed.
    int rows = 0;
    bool editing = true;
    ModalDriver list([&](QWidget *w) {
        auto *f = qobject_cast<TRefBookForm *>(w);
        ASSERT_NE(f, nullptr);
        rows = f->VirtualTree->TopCount();
        // One enabled button is enough to count as editing; all three must be disabled for the
        // viewer.
        editing = f->AddBtn->isEnabled() || f->EditBtn->isEnabled() || f->DelBtn->isEnabled();
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Справочники"), QStringLiteral("Материалы")));
    EXPECT_GT(rows, 0);
    EXPECT_FALSE(editing);
}

// Each book of the ribbon opens its list; "Материалы" is open to everyone who may open the tab.
TEST_F(Scenario, EveryBookOfTheReferenceTabOpensItsList)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    struct TCase
    {
        const char *caption, *group, *list;
    };
    // The first two columns find the ribbon button and the third is the expected window title,
    // which often differs from the caption. A new book needs a row here to be covered.
    const TCase cases[] = {{"Организации", "Информационные", "Список организаций"},
                           {"Социальное назначение", "Информационные", "Список назначений"},
                           {"Ответственные лица", "Информационные", "Список ответственных лиц"},
                           {"Контакты для оповещения", "Информационные", "Контакты для оповещения"},
                           {"Материалы", "Технологические", "Список материалов"},
                           {"Тепловая изоляция", "Технологические", "Типы изоляционных покрытий"},
                           {"Запорная арматура", "Технологические", "Запорная арматура"},
                           {"Причины переключения ЗА", "Технологические", "Причины переключения запорной арматуры"},
                           {"Типы тепловых камер", "Технологические", "Типы тепловых камер"},
                           {"Датчики расхода", "Технологические", "Датчики расхода"},
                           {"Датчики давления", "Технологические", "Датчики давления"},
                           {"Датчики температуры", "Технологические", "Датчики температуры"},
                           {"Вычислители", "Технологические", "Вычислители"},
                           {"Водоподогреватели", "Технологические", "Водоподогреватели"},
                           {"Топливо", "Технологические", "Топливо"},
                           {"Теплообменные приборы", "Технологические", "Теплообменные приборы"}};
    for (const TCase &k : cases) {
        // Adds the book's caption to failure messages, since all the cases share the same checks.
        SCOPED_TRACE(k.caption);
        QString seen;
        // Reset for each book; it stays -1 when the window is neither of the two known forms, so
        // the row check fails for that book.
        int rows = -1;
        ModalDriver list([&](QWidget *w) {
            seen = w->windowTitle();
            if (auto *f = qobject_cast<TRefBookForm *>(w))
                rows = f->VirtualTree->TopCount();
            // The heating appliances book has a form class and a grid of its own, so its rows are
            // counted separately.
            if (auto *f = qobject_cast<TTeploPribForm *>(w))
                rows = f->PriborVST->TopCount();
            // Done for whatever dialog came up, even an unexpected one, so that the ribbon click
            // returns and the loop goes on to the next book.
            static_cast<QDialog *>(w)->reject();
        });
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Справочники"), QString::fromUtf8(k.caption), QString::fromUtf8(k.group)));
        EXPECT_EQ(seen, QString::fromUtf8(k.list));
        EXPECT_GT(rows, 0);
    }
}

// The waste-type selector: another type becomes active, the book's after-step keeps it while it
// exists and falls back to "Все типы" when it is gone.
TEST_F(Scenario, TheWasteTypeSelectorFollowsTheTypes)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    auto *cb = form->findChild<QComboBox *>(QStringLiteral("TKO_TypesCB"));
    ASSERT_NE(cb, nullptr);
    // Two Down presses must reach index 2, which takes at least three entries.
    ASSERT_GT(cb->count(), 2);
    EXPECT_EQ(cb->itemText(0), QStringLiteral("Все типы"));
    int hooks = 0;
    // Counts change notifications only. ActiveTKO is checked on its own, as it is updated without
    // any help from this handler.
    MainHooks.SetActiveTKO = [&](int, const QString &, int) { ++hooks; };
    // Another type chosen by keys becomes active; choosing the active one again does nothing.
    cb->setFocus();
    QTest::keyClick(cb, Qt::Key_Down);
    QTest::keyClick(cb, Qt::Key_Down);
    ASSERT_EQ(cb->currentIndex(), 2);
    const int id = cb->itemData(2).toInt();
    EXPECT_EQ(ObjectsManadger->ActiveTKO.Id, id);
    EXPECT_EQ(hooks, 2); // one change per key
    // Enter in the freshly opened list picks the entry that is already current, so the counter
    // must stay at 2.
    cb->showPopup();
    ASSERT_TRUE(Until([&] { return cb->view()->isVisible(); }));
    QTest::keyClick(cb->view(), Qt::Key_Return);
    ASSERT_TRUE(Until([&] { return !cb->view()->isVisible(); }));
    EXPECT_EQ(hooks, 2);
    EXPECT_EQ(ObjectsManadger->ActiveTKO.Id, id);
    // Refilling rebuilds the entries, and the previous choice has to be found again by its id
    // rather than lost.
    MainServices.FillTKOTypes(0);
    EXPECT_EQ(cb->currentData().toInt(), id);
    EXPECT_EQ(ObjectsManadger->ActiveTKO.Id, id);
    // The row is deleted behind the application's back, so the box learns of it only from the
    // refill that follows.
    Server().Exec("DELETE FROM TKO_Types WHERE Id = ?", {id});
    MainServices.FillTKOTypes(0);
    EXPECT_EQ(cb->currentText(), QStringLiteral("Все типы"));
    // Id 0 stands for "Все типы", that is, no particular type.
    EXPECT_EQ(ObjectsManadger->ActiveTKO.Id, 0);
}

// "Схема" -> the icon beside "Сеть": a network type added with Ctrl+Enter joins the "Сеть" box at
// once with the selection kept; chosen and then deleted in the book, it leaves the box and the
// first entry becomes active; no row is left.
TEST_F(Scenario, ANetworkTypeJoinsTheNetworkBoxAndLeavesItWhenDeleted)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    answer = true;
    QComboBox *box = form->NetworksCB;
    // Taken before the book opens; the later checks compare the selection with this text and the
    // count with this number, plus one while the new type exists.
    const QString selected = box->currentText();
    const int items = box->count();
    int storedId = 0;
    QString listedBase, boxTextWhileOpen, selectionWhileOpen;
    ModalDriver list([&](QWidget *w) {
        list.guard.stop();
        auto *f = qobject_cast<TRefBookForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Коммуникационные сети"));
        ModalDriver dialog([&](QWidget *d) {
            dialog.guard.stop();
            auto *e = qobject_cast<TRefBookDialog *>(d);
            ASSERT_NE(e, nullptr);
            auto *name = static_cast<QLineEdit *>(e->Control(QStringLiteral("Caption")));
            name->setFocus();
            TypeText(name, QStringLiteral("Ливневая канализация"));
            auto *base = static_cast<QComboBox *>(e->Control(QStringLiteral("IdBase")));
            base->setFocus();
            // Three presses lead to "Водоотведение", whose base id 3 is checked in the table
            // below; a different order of base types would need another count here.
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(base, Qt::Key_Down);
            QTest::keyClick(base, Qt::Key_Return, Qt::ControlModifier);
        });
        QTest::mouseClick(f->AddBtn, Qt::LeftButton);
        TTreeGrid *g = f->VirtualTree;
        for (int i = 0; i < g->TopCount(); ++i)
            if (g->Text(g->TopNode(i), 0) == QStringLiteral("Ливневая канализация")) {
                storedId = g->TopNode(i)->Id;
                listedBase = g->Text(g->TopNode(i), 1);
            }
        // Read while the book is still open, to show that the box is updated at once and not on
        // closing. If the id were missing, findData would give -1 and itemText an empty string,
        // failing the check.
        boxTextWhileOpen = box->itemText(box->findData(storedId));
        selectionWhileOpen = box->currentText();
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Типы коммуникационных сетей")));
    EXPECT_FALSE(list.timedOut);
    ASSERT_GT(storedId, 0) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(listedBase, QStringLiteral("Водоотведение"));
    EXPECT_EQ(boxTextWhileOpen, QStringLiteral("Ливневая канализация"));
    EXPECT_EQ(selectionWhileOpen, selected);
    EXPECT_EQ(box->count(), items + 1);
    EXPECT_EQ(Server().Scalar("SELECT IdBase FROM NetworkTypes WHERE Id = ?", {storedId}).toInt(), 3);

    // The new type is made active first, so that its deletion also has to change the active
    // network.
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Ливневая канализация")));
    EXPECT_EQ(ObjectsManadger->ActiveNetwork.Id, storedId);
    bool gone = false;
    ModalDriver again([&](QWidget *w) {
        again.guard.stop();
        auto *f = qobject_cast<TRefBookForm *>(w);
        ASSERT_NE(f, nullptr);
        // Found by id, so the row is the one stored in the first pass whatever its position now
        // is.
        f->VirtualTree->SetFocusedNode(f->VirtualTree->FindById(storedId));
        QTest::mouseClick(f->DelBtn, Qt::LeftButton);
        gone = f->VirtualTree->FindById(storedId) == nullptr;
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Типы коммуникационных сетей")));
    EXPECT_TRUE(gone);
    // findData gives -1 when no entry carries the id.
    EXPECT_EQ(box->findData(storedId), -1);
    EXPECT_EQ(box->count(), items);
    EXPECT_EQ(box->currentIndex(), 0);
    // The first entry has id 0, so the active network must follow the box and not keep the deleted
    // id.
    EXPECT_EQ(ObjectsManadger->ActiveNetwork.Id, 0);
    EXPECT_EQ(Server().Scalar("SELECT COUNT(*) FROM NetworkTypes WHERE Id = ?", {storedId}).toInt(), 0);
    // Rows linking objects to the deleted network must go too, not just the type itself.
    EXPECT_EQ(Server().Scalar("SELECT COUNT(*) FROM ObjectNetworks WHERE IdNetwork = ?", {storedId}).toInt(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// "Расчет" -> the icon beside "Тепл. коэф.": in the book a set is added, another renamed and the
// one chosen in the box deleted; once the book is closed the box offers the sets as they now are
// and falls back to "Не учитывать".
TEST_F(Scenario, TheCoefficientBoxFollowsTheSetsOfTheBook)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    answer = true;
    QComboBox *box = form->TeploKoefCB;
    EXPECT_EQ(box->itemText(0), QStringLiteral("Не учитывать"));
    const int winter = box->findText(QStringLiteral("Зимний режим"));
    // Rejects both a missing set (-1) and index 0, which belongs to "Не учитывать"; the key loop
    // below then has a real target.
    ASSERT_GT(winter, 0);
    box->setFocus();
    // Walks down one entry per key press, as a user would, until the winter set is current.
    while (box->currentIndex() < winter)
        QTest::keyClick(box, Qt::Key_Down);
    // Ids are taken before the book opens, because one set is about to lose its name and the other
    // its row.
    const int winterId = box->currentData().toInt();
    const int mainId = box->itemData(box->findText(QStringLiteral("Основной набор коэффициентов"))).toInt();
    bool listed = false, renamed = false, deleted = false;
    // The dialog of the next "Новый" or "Редактировать": the name typed over, Ctrl+Enter.
    const auto nameDialog = [](const QString &Name, const QString &Title) {
        // Name and Title are captured by value: the handler runs when the dialog opens, after this
        // function has returned and its parameters are gone.
        return [Name, Title](QWidget *d) {
            auto *e = qobject_cast<TRefBookDialog *>(d);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->windowTitle(), Title);
            auto *name = static_cast<QLineEdit *>(e->Control(QStringLiteral("Caption")));
            name->setFocus();
            // When a set is edited the field already holds its old name, which has to be replaced
            // as a whole.
            name->selectAll();
            TypeText(name, Name);
            QTest::keyClick(name, Qt::Key_Return, Qt::ControlModifier);
        };
    };
    ModalDriver list([&](QWidget *w) {
        list.guard.stop();
        auto *f = qobject_cast<TRefBookForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Коэффициенты теплопотребления"));
        TTreeGrid *g = f->VirtualTree;
        {
            // The inner braces end this driver's life before the next one is made, so each handles
            // just one dialog.
            ModalDriver dialog(nameDialog(QStringLiteral("Летний режим"), QStringLiteral("Режим -> Новый")));
            QTest::mouseClick(f->AddBtn, Qt::LeftButton);
        }
        {
            // Editing works on the focused row, so the main set is focused by id before the button
            // is clicked.
            g->SetFocusedNode(g->FindById(mainId));
            ModalDriver dialog(nameDialog(QStringLiteral("Основной (изм.)"), QStringLiteral("Режим -> Новый")));
            QTest::mouseClick(f->EditBtn, Qt::LeftButton);
        }
        g->SetFocusedNode(g->FindById(winterId));
        questions.clear();
        QTest::mouseClick(f->DelBtn, Qt::LeftButton);
        EXPECT_EQ(questions, QStringList{QStringLiteral("Удаление текущего набора коэффициентов теплопотребления! Продолжить?")});
        for (int i = 0; i < g->TopCount(); ++i) {
            // The flags are or-ed over the rows, so a match stays true whatever rows come after
            // it.
            listed = listed || g->Text(g->TopNode(i), 0) == QStringLiteral("Летний режим");
            renamed = renamed || g->Text(g->TopNode(i), 0) == QStringLiteral("Основной (изм.)");
        }
        deleted = g->FindById(winterId) == nullptr;
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("тепловые коэффициенты")));
    EXPECT_FALSE(list.timedOut);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(renamed);
    EXPECT_TRUE(deleted);
    EXPECT_GT(box->findText(QStringLiteral("Летний режим")), 0);
    // Looked up by the old id: the renamed set must be the same entry with a new text, not a new
    // one.
    EXPECT_EQ(box->itemText(box->findData(mainId)), QStringLiteral("Основной (изм.)"));
    EXPECT_EQ(box->findText(QStringLiteral("Зимний режим")), -1);
    EXPECT_EQ(box->currentText(), QStringLiteral("Не учитывать"));
    // Only a name was typed for the new set, so the sum of 2 comes from the values a fresh set is
    // stored with.
    EXPECT_EQ(Server().Scalar("SELECT ZSO + VentVV FROM TeploKoef WHERE Caption = 'Летний режим' AND IdObject = 1").toDouble(), 2.0);
    EXPECT_EQ(Server().Scalar("SELECT COUNT(*) FROM TeploKoef WHERE Id = ?", {winterId}).toInt(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
