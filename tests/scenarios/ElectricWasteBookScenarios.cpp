// The waste and electric books as a user meets them: with the waste network chosen and "Пластик"
// in "Тип", "Отображение" -> the picture beside "Тип" -> "Пластик" -> "Редактировать" -> a colour
// -> Ctrl+Enter recolours the plastic routes at once and keeps "Тип"; "Добавить" -> "Отмена"
// leaves no waste type behind. "Электроснабжение" -> "Справочники" -> "Марки кабелей" ->
// "Добавить" stores a cable brand that the list then shows. "Приборы учета ЭЭ" -> "Добавить", a
// brand and a coefficient typed, "Готово": the meter is listed and stored; the demo subscriber's
// meter cannot be deleted. "УУ - место установки": the subscriber's place stays, a free one goes.
#include "ScenarioKit.h"
#include "TypeText.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/TKOElems.h"
#include "platform/TreeGrid.h"
#include "refbooks/RefBookDialog.h"
#include "refbooks/RefBookForm.h"
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

namespace {

using Scenario = TScenario;

// One value the sqlite3 tool reads from the server's database file.
QString SqliteValue(const QString &Db, const QString &Sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {Db, Sql});
    // The timeout text equals none of the numbers and captions expected below, so a stuck tool
    // shows up by name in the failure.
    if (!p.waitForFinished(20000))
        return QStringLiteral("sqlite3 did not finish");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Pixels of a colour in an image.
int PixelsOf(const QImage &Img, QColor C)
{
    // The comparison binds tighter than +=, so each pixel adds 1 or 0. Only exact matches count: a
    // pixel blended with its neighbour at a line's edge is not included. An empty image gives 0.
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            n += Img.pixelColor(x, y) == C;
    return n;
}

// Looks through the top-level rows only and returns the first whose text equals Text exactly, or
// nullptr. The caption's column depends on the book: 1 for the waste types, 0 for the meters and
// the places.
TTreeNode *RowWith(TTreeGrid *g, int Column, const QString &Text)
{
    for (int i = 0; i < g->TopCount(); ++i)
        if (g->Text(g->TopNode(i), Column) == Text)
            return g->TopNode(i);
    return nullptr;
}

// A click on the row's first cell, then on "Удаление"; true when the row is still listed after.
bool DeleteByMouse(TRefBookForm *f, TTreeNode *Row)
{
    // The id is copied first because Row may no longer exist after the deletion; the row is then
    // looked up by id. Callers should not use Row afterwards either.
    const int id = Row->Id;
    QTest::mouseClick(f->VirtualTree->viewport(), Qt::LeftButton, {}, f->VirtualTree->CellRect(Row, 0).center());
    QTest::mouseClick(f->DelBtn, Qt::LeftButton);
    return f->VirtualTree->FindById(id) != nullptr;
}

} // namespace

// Follows the new colour through three places: the route object's border colour, the pixels drawn
// on the map and the stored row. The routes of other types serve as the control group.
TEST_F(Scenario, AWasteTypesColourRecoloursItsRoutes)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Сеть сбора ТКО")));
    auto *cb = form->findChild<QComboBox *>(QStringLiteral("TKO_TypesCB"));
    ASSERT_NE(cb, nullptr);
    // "Пластик" chosen in "Тип" by keys.
    cb->setFocus();
    // At most count() key presses, so the loop ends even if the list has no such type; the check
    // after it then reports that.
    for (int i = 0; i < cb->count() && cb->currentText() != QStringLiteral("Пластик"); ++i)
        QTest::keyClick(cb, Qt::Key_Down);
    ASSERT_EQ(cb->currentText(), QStringLiteral("Пластик"));
    // The item's data is the type's id; it is compared with each route's SubType and later selects
    // the row in TKO_Types.
    const int plastic = cb->currentData().toInt();
    TSchemObjectsArr *routes = ObjectsManadger->Objects(obTKORoad);
    ASSERT_NE(routes, nullptr);
    TTKORoad *route = nullptr;
    // Each route of another type together with its border colour before the edit, to be compared
    // after it.
    QVector<std::pair<TTKORoad *, int>> others;
    // Elements of another class are skipped. The assignment is cast to void because both branches
    // of the conditional need one type and push_back returns void. With several plastic routes the
    // last one is kept.
    for (int i = 0; i < routes->Count(); ++i)
        if (auto *r = dynamic_cast<TTKORoad *>(routes->Elements(i)))
            r->SubType() == plastic ? void(route = r) : others.push_back({r, r->ColBorder()});
    ASSERT_NE(route, nullptr);
    // Without a route of another type the comparison loop further down would pass without checking
    // anything.
    ASSERT_FALSE(others.isEmpty());
    // The route is brought into view before the first pixel count, so both counts are taken with
    // it on the map.
    Bring(route);
    // Red and blue are equal here, so the packed number is the same in RGB and BGR order: 255 *
    // 65536 + 0 * 256 + 255 = 16711935, or 0xFF00FF.
    const QColor chosen(255, 0, 255);
    EXPECT_EQ(PixelsOf(BoxImage(), chosen), 0);

    // Set only inside the colour dialog, so the later check tells a dialog that never opened from
    // a colour that was not applied.
    bool picked = false;
    // Three windows are nested: the book, the record's dialog and the colour dialog. Each driver
    // is created before the click that opens its window, and the inner click returns before the
    // outer window goes on.
    ModalDriver list([&](QWidget *w) {
        list.guard.stop();
        auto *f = qobject_cast<TRefBookForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Типы отходов"));
        TTreeNode *row = RowWith(f->VirtualTree, 1, QStringLiteral("Пластик"));
        // Inside a lambda a failed ASSERT leaves only the lambda, not the test; the checks after
        // the ribbon click still run.
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(f->VirtualTree->viewport(), Qt::LeftButton, {}, f->VirtualTree->CellRect(row, 1).center());
        ModalDriver dialog([&](QWidget *d) {
            auto *e = static_cast<TRefBookDialog *>(d);
            ModalDriver colours([&](QWidget *c) {
                if (auto *cd = qobject_cast<QColorDialog *>(c)) {
                    // The colour is set through Qt's own dialog object instead of by mouse, so the
                    // test does not depend on that dialog's layout.
                    cd->setCurrentColor(chosen);
                    cd->accept();
                    picked = true;
                }
            });
            QTest::mouseClick(e->Control(QStringLiteral("Color")), Qt::LeftButton);
            // Runs after the colour dialog has closed, so the record is stored with the colour
            // already chosen.
            QTest::keyClick(e->Control(QStringLiteral("Caption")), Qt::Key_Return, Qt::ControlModifier);
        });
        QTest::mouseClick(f->EditBtn, Qt::LeftButton);
        EXPECT_FALSE(dialog.timedOut);
        QTest::keyClick(f->VirtualTree, Qt::Key_Escape);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Отходы"), QStringLiteral("Типы отходов"), QStringLiteral("Отображение")));
    EXPECT_FALSE(list.timedOut);
    ASSERT_TRUE(picked);
    // The plastic routes in the new colour at once; the others keep theirs; "Тип" keeps "Пластик".
    EXPECT_EQ(route->ColBorder(), 0xFF00FF);
    // The border colour alone would not prove a repaint; the count was 0 before the edit, so any
    // such pixel comes from the new colour.
    EXPECT_GT(PixelsOf(BoxImage(), chosen), 0);
    for (const auto &[r, colour] : others)
        EXPECT_EQ(r->ColBorder(), colour);
    // The book's edit must not reset the type chosen in the main window.
    EXPECT_EQ(cb->currentText(), QStringLiteral("Пластик"));
    const QString db = Server().DatabasePath();
    EXPECT_EQ(SqliteValue(db, QStringLiteral("SELECT Color FROM TKO_Types WHERE Id = %1").arg(plastic)), QStringLiteral("16711935"));

    // "Добавить" then "Отмена": no waste type is left behind.
    const QString before = SqliteValue(db, QStringLiteral("SELECT COUNT(*) FROM TKO_Types"));
    ModalDriver again([&](QWidget *w) {
        again.guard.stop();
        auto *f = qobject_cast<TRefBookForm *>(w);
        ASSERT_NE(f, nullptr);
        ModalDriver dialog([&](QWidget *d) {
            auto *e = static_cast<TRefBookDialog *>(d);
            TypeText(static_cast<QLineEdit *>(e->Control(QStringLiteral("Caption"))), QStringLiteral("Стекло"));
            // A name is typed before cancelling, so the dialog holds a record that could have been
            // stored.
            QTest::mouseClick(e->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(f->AddBtn, Qt::LeftButton);
        EXPECT_FALSE(dialog.timedOut);
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Отходы"), QStringLiteral("Типы отходов"), QStringLiteral("Отображение")));
    EXPECT_EQ(SqliteValue(db, QStringLiteral("SELECT COUNT(*) FROM TKO_Types")), before);
    EXPECT_EQ(cb->currentText(), QStringLiteral("Пластик"));
}

TEST_F(Scenario, ACableBrandIsAddedAndListed)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // Filled while the book is open and checked after it has closed, when the form's tree should
    // no longer be touched.
    QStringList listed;
    ModalDriver list([&](QWidget *w) {
        list.guard.stop();
        auto *f = qobject_cast<TRefBookForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Марки кабелей"));
        ModalDriver dialog([&](QWidget *d) {
            auto *e = static_cast<TRefBookDialog *>(d);
            TypeText(static_cast<QLineEdit *>(e->Control(QStringLiteral("Caption"))), QStringLiteral("АСБл 3х120"));
            TypeText(static_cast<QLineEdit *>(e->Control(QStringLiteral("Un"))), QStringLiteral("10"));
            // The control Rf is stored in the column R0, and Caption in Cap, as the query at the
            // end of the test shows.
            TypeText(static_cast<QLineEdit *>(e->Control(QStringLiteral("Rf"))), QStringLiteral("0.258"));
            QTest::keyClick(e->Control(QStringLiteral("Caption")), Qt::Key_Return, Qt::ControlModifier);
        });
        QTest::mouseClick(f->AddBtn, Qt::LeftButton);
        EXPECT_FALSE(dialog.timedOut);
        // Joins columns 0 and 2 of each row, so the new brand with Un = 10 must appear as "АСБл
        // 3х120/10".
        for (int i = 0; i < f->VirtualTree->TopCount(); ++i)
            listed << f->VirtualTree->Text(f->VirtualTree->TopNode(i), 0) + u'/' + f->VirtualTree->Text(f->VirtualTree->TopNode(i), 2);
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Электроснабжение"), QStringLiteral("Марки кабелей"), QStringLiteral("Справочники")));
    EXPECT_FALSE(list.timedOut);
    EXPECT_TRUE(listed.contains(QStringLiteral("АСБл 3х120/10"))) << listed.join(u'|').toStdString();
    // The calculation reads the phase resistance the dialog stored.
    EXPECT_EQ(SqliteValue(Server().DatabasePath(), QStringLiteral("SELECT R0 FROM Kabeli WHERE Cap = 'АСБл 3х120'")), QStringLiteral("0.258"));
}

// Adds one meter and tries to delete the used one in the same session of the book, then checks the
// list, the texts shown to the user and the table.
TEST_F(Scenario, AMeterIsAddedAndTheSubscribersMeterStays)
{
    // The demo subscriber's metering point names the first meter and the first place.
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const QString db = Server().DatabasePath();
    // The join yields the caption of the meter a subscriber refers to. It has to be a single row,
    // since a text of several lines would match no row in the list.
    const QString used = SqliteValue(db, QStringLiteral("SELECT p.Caption FROM EL_Pribors p JOIN PotrElectroInfo i ON i.IdPribor = p.Id"));
    ASSERT_FALSE(used.isEmpty());
    const QString meters = SqliteValue(db, QStringLiteral("SELECT COUNT(*) FROM EL_Pribors"));
    QString added, shownCoefficient;
    bool stays = false;
    ModalDriver list([&](QWidget *w) {
        list.guard.stop();
        auto *f = qobject_cast<TRefBookForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Приборы учета ЭЭ"));
        ModalDriver dialog([&](QWidget *d) {
            auto *e = static_cast<TRefBookDialog *>(d);
            EXPECT_EQ(e->windowTitle(), QStringLiteral("Прибор учета"));
            TypeText(static_cast<QLineEdit *>(e->Control(QStringLiteral("Caption"))), QStringLiteral("СЕ-301"));
            auto *koef = static_cast<QLineEdit *>(e->Control(QStringLiteral("Koef")));
            // Selecting the whole text makes the typed value replace what the field already holds
            // instead of being added to it.
            koef->setFocus();
            koef->selectAll();
            // Typed with a comma, stored as 1.5 with a point, and shown in the list in the format
            // of the current locale.
            QTest::keyClicks(koef, QStringLiteral("1,5"));
            QTest::mouseClick(e->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(f->AddBtn, Qt::LeftButton);
        EXPECT_FALSE(dialog.timedOut);
        // A missing row leaves both strings empty, so the failure is reported after the book has
        // closed and the deletion is still tried.
        if (TTreeNode *n = RowWith(f->VirtualTree, 0, QStringLiteral("СЕ-301"))) {
            added = f->VirtualTree->Text(n, 0);
            shownCoefficient = f->VirtualTree->Text(n, 3);
        }
        // The subscriber's meter: the question, then the refusal; it stays listed.
        TTreeNode *row = RowWith(f->VirtualTree, 0, used);
        ASSERT_NE(row, nullptr);
        stays = DeleteByMouse(f, row);
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Электроснабжение"), QStringLiteral("Приборы учета ЭЭ"), QStringLiteral("Справочники")));
    EXPECT_FALSE(list.timedOut);
    EXPECT_EQ(added, QStringLiteral("СЕ-301"));
    EXPECT_EQ(shownCoefficient, QLocale().toString(1.5));
    EXPECT_EQ(SqliteValue(db, QStringLiteral("SELECT Koef FROM EL_Pribors WHERE Caption = 'СЕ-301'")), QStringLiteral("1.5"));
    EXPECT_TRUE(stays);
    // Whole lists are compared: exactly one question and one message, so adding the meter must
    // have raised neither.
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удаление текущей записи. Продолжить?")});
    EXPECT_EQ(messages, QStringList{QStringLiteral("Данная запись используется!")});
    // One more than before: the new meter was added and the refused deletion took nothing away.
    EXPECT_EQ(SqliteValue(db, QStringLiteral("SELECT COUNT(*) FROM EL_Pribors")), QString::number(meters.toInt() + 1));
    EXPECT_EQ(SqliteValue(db, QStringLiteral("SELECT COUNT(*) FROM EL_Pribors WHERE Caption = '%1'").arg(used)), QStringLiteral("1"));
}

TEST_F(Scenario, APlaceInUseStaysAndAFreeOneGoes)
{
    // The demo subscriber's metering point names the first meter and the first place.
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const QString db = Server().DatabasePath();
    const QString used = SqliteValue(db, QStringLiteral("SELECT p.Caption FROM EL_PriborPlaces p JOIN PotrElectroInfo i ON i.IdPlace = p.Id"));
    // The inner NULL filter matters: with a NULL in its list, NOT IN is never true and no free
    // place would be found. LIMIT 1 keeps the answer to one caption.
    const QString free = SqliteValue(db, QStringLiteral("SELECT Caption FROM EL_PriborPlaces WHERE Id NOT IN "
                                                        "(SELECT IdPlace FROM PotrElectroInfo WHERE IdPlace IS NOT NULL) LIMIT 1"));
    ASSERT_FALSE(used.isEmpty());
    ASSERT_FALSE(free.isEmpty());
    // Both start at the opposite of what is expected, so a book that never opened fails both
    // checks.
    bool usedStays = false, freeStays = true;
    ModalDriver list([&](QWidget *w) {
        list.guard.stop();
        auto *f = qobject_cast<TRefBookForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Места установки узлов учета"));
        TTreeNode *row = RowWith(f->VirtualTree, 0, used);
        ASSERT_NE(row, nullptr);
        usedStays = DeleteByMouse(f, row);
        // Looked up afresh, and only after the first attempt, so no node from before that attempt
        // is used.
        row = RowWith(f->VirtualTree, 0, free);
        ASSERT_NE(row, nullptr);
        freeStays = DeleteByMouse(f, row);
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Электроснабжение"), QStringLiteral("УУ - место установки"), QStringLiteral("Справочники")));
    EXPECT_FALSE(list.timedOut);
    EXPECT_TRUE(usedStays);
    EXPECT_FALSE(freeStays);
    // Only the place in use may be refused; a second message would mean that the free one was
    // refused too.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Данная запись используется!")});
    EXPECT_EQ(SqliteValue(db, QStringLiteral("SELECT COUNT(*) FROM EL_PriborPlaces WHERE Caption = '%1'").arg(used)), QStringLiteral("1"));
    // The list alone could merely have dropped the row; this confirms that it is gone from the
    // table as well.
    EXPECT_EQ(SqliteValue(db, QStringLiteral("SELECT COUNT(*) FROM EL_PriborPlaces WHERE Caption = '%1'").arg(free)), QStringLiteral("0"));
}
