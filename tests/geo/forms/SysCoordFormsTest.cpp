// The coordinate-system windows driven through their handlers against the stand-in server.
#include "TestDM.h"
#include "shell/Globals.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include "shell/server/SysCoordLoader.h"
#include "db/SqlDb.h"
#include "geo/forms/EditSCCatForm.h"
#include "geo/forms/EditSCForm.h"
#include "geo/forms/GetProjectForm.h"
#include "geo/forms/SCTransformForm.h"
#include "geo/forms/SysCoordBaseForm.h"
#include "geo/forms/SystemCoordinatesForm.h"
#include "geo/SystemCoordinates.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Acts on the next modal window once it is up (modal loops block the test's own code).
void WhenModal(std::function<void(QWidget *)> f)
{
    // Qt still delivers timer events inside a dialog's own event loop, so polling from there
    // reaches a window while the code that opened it is blocked. WhenModal must therefore be
    // called before the call that opens the window, and one window has to follow each call,
    // because the timer keeps running until it finds one.
    auto *t = new QTimer(qApp);
    t->setInterval(5);
    // Both captures are by value: WhenModal has returned long before the timer fires.
    QObject::connect(t, &QTimer::timeout, [t, f] {
        QWidget *w = QApplication::activeModalWidget();
        // A window can be the active modal one before it is on screen, so the timer waits for
        // visibility too. Handlers then see a form whose show code has had its chance to run.
        if (!w || !w->isVisible())
            return;
        // The timer stops before the callback runs. A click in f may start another event loop, and
        // a live timer would then call f a second time. deleteLater is used because the timer is
        // still emitting its own signal here.
        t->stop();
        t->deleteLater();
        f(w);
    });
    t->start();
}

// Answers the next question dialog.
void AnswerRequest(bool yes)
{
    // The button is found by its visible caption, so the helper does not depend on the dialog's
    // class, but it does depend on the exact Russian words.
    WhenModal([yes](QWidget *w) {
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == (yes ? QStringLiteral("Да") : QStringLiteral("Нет"))) {
                b->click();
                return;
            }
        // This records the failure but leaves the dialog open, so the call that opened it does not
        // return through this helper.
        ADD_FAILURE() << "no answer button in " << w->metaObject()->className();
    });
}

// Fixture that gives each test its own server and resets the program's globals around it. Tests
// change rows directly with Exec, drive a form's handlers, then check the tables with Scalar and
// the user-visible texts in messages.
struct SCForms : ::testing::Test
{
    void SetUp() override
    {
        // The connection comes first, because the access rules loaded below are read from the
        // server's tables.
        ConnectTestDM(srv);
        CurrObjectId = 1;
        CurrRoleId = 1;
        IsBaseObject = false;
        LoadAccRules();
        InstallSysCoordServices();
        // Texts meant for the user are collected instead of shown, so a refusal does not block a
        // test with a message box. The hook holds this and must be removed before the fixture is
        // destroyed.
        MessageHook = [this](const QString &t) { messages << t; };
    }
    void TearDown() override
    {
        MessageHook = nullptr;
        // Replacing the whole set drops whatever callbacks a test installed, including ones that
        // refer to that test's local variables.
        SystemCoordServices = TSystemCoordServices();
        // The storage and view systems are globals that outlive a test. Both go back to the local
        // system with id 0, the second copied from the first, so no projection carries over into
        // the next test.
        SystemCoord->UpdateFromSC(TSystemCoord(0, QStringLiteral("Локальная"), QString(), 0, 1));
        ViewSystemCoord->UpdateFromSC(*SystemCoord);
        delete DM;
        // DM is cleared after the delete so that the global does not point at a destroyed module.
        // srv is a member and is destroyed after TearDown, so it outlives the module that was
        // connected to it.
        DM = nullptr;
        AccRules.clear();
        IsBaseObject = true;
    }
    QVariant Scalar(const QString &sql, const QVariantList &params = {}) { return srv.Scalar(sql, params); }
    void Exec(const QString &sql, const QVariantList &params = {}) { srv.Exec(sql, params); }
    // The Captions overloads return texts in display order, so comparing with a list checks the
    // sorting as well as the content.
    static QStringList Captions(const QListWidget *l)
    {
        QStringList r;
        for (int i = 0; i < l->count(); ++i)
            r << l->item(i)->text();
        return r;
    }
    static QStringList Captions(const QTreeWidget *t, int col = 0)
    {
        QStringList r;
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            r << t->topLevelItem(i)->text(col);
        return r;
    }
    static QStringList Captions(const QComboBox *c)
    {
        QStringList r;
        for (int i = 0; i < c->count(); ++i)
            r << c->itemText(i);
        return r;
    }
    TestServer srv;
    // Texts caught by MessageHook, in order of arrival. Steps that compare the full list clear it
    // first, or they would also see the messages of earlier steps.
    QStringList messages;
};

// Captions of the categories with ids 1 and 2. They are also in alphabetical order, which is the
// order the forms list them in.
const QString Cat1 = QStringLiteral("Местные системы координат");
const QString Cat2 = QStringLiteral("Общероссийские");

} // namespace

TEST_F(SCForms, ObjectAndReferenceBookSystemsLoadFromTheServer)
{
    // The correction is stored as JSON text in the row. The dX of 10 written here must come back
    // as eDx of the loaded transform.
    Exec(QStringLiteral("UPDATE SysCoords SET UseAffine = 1, AffineParams = ? WHERE Id = 3"),
         {QStringLiteral(R"({"M11":1,"M22":1,"dX":10,"dY":20,"XOffset":0,"YOffset":0})")});
    Exec(QStringLiteral("UPDATE Objects SET IdSC = 3 WHERE Id = 1"));
    SystemCoord->SetByObject(1);
    EXPECT_EQ(SystemCoord->Id, 3);
    EXPECT_EQ(SystemCoord->Caption, QStringLiteral("WGS 84 / UTM zone 37N"));
    EXPECT_EQ(SystemCoord->EPSG, 32637);
    EXPECT_TRUE(SystemCoord->UseAffine);
    EXPECT_EQ(SystemCoord->Affine.GetTransform().eDx, 10);
    // An ASSERT, because the comparisons of projected points below mean nothing without a working
    // projection.
    ASSERT_TRUE(SystemCoord->HasValidProjection());
    // the view system follows the object's
    EXPECT_EQ(ViewSystemCoord->Id, 3);
    EXPECT_EQ(ViewSystemCoord->ToXY(37.6, 55.7), SystemCoord->ToXY(37.6, 55.7));

    // A separate object loaded by id. Row 2 has no affine flag, so the correction set on row 3
    // must not appear here.
    TSystemCoord sc(0, QStringLiteral("Локальная"), QString(), 0, 1);
    sc.SetById(2);
    EXPECT_EQ(sc.EPSG, 3857);
    EXPECT_FALSE(sc.UseAffine);
    EXPECT_TRUE(sc.HasValidProjection());
    // switching the view system re-projects what is loaded from the old one into the new one
    QStringList steps;
    // Stands in for the step that converts loaded elements. The point starts in the old system,
    // and after ReprojectPoint it must match the direct projection of the same longitude and
    // latitude in the new one. The tolerance of 1e-3 allows for rounding on the way through
    // geographic coordinates.
    SystemCoordServices.ReprojectSteps.Elements = [&steps](const TSystemCoord &o, TSystemCoord &n) {
        steps << QStringLiteral("%1->%2").arg(o.Id).arg(n.Id);
        TRealPoint p = o.ToXY(37.6, 55.7);
        ASSERT_TRUE(o.ReprojectPoint(n, p));
        EXPECT_NEAR(p.X, n.ToXY(37.6, 55.7).X, 1e-3);
    };
    ChangeViewSystemCoord(2);
    // The repeated call asks for the system already in view and must do nothing: steps holds one
    // entry, "3->2", and no "2->2".
    ChangeViewSystemCoord(2);
    EXPECT_EQ(steps, QStringList{QStringLiteral("3->2")});
    EXPECT_EQ(ViewSystemCoord->EPSG, 3857);
    EXPECT_EQ(SystemCoord->Id, 3);   // the storage system stays
    // The callback refers to the local list steps, so it is removed as soon as the last check that
    // needs it is done.
    SystemCoordServices.ReprojectSteps.Elements = nullptr;

    // an object without a system is local
    Exec(QStringLiteral("UPDATE Objects SET IdSC = NULL WHERE Id = 1"));
    // A NULL IdSC is not an error: loading replaces system 3 with the local one, id 0, caption
    // included.
    SystemCoord->SetByObject(1);
    EXPECT_TRUE(SystemCoord->IsLocal());
    EXPECT_EQ(SystemCoord->Id, 0);
    EXPECT_EQ(SystemCoord->Caption, QStringLiteral("Локальная"));
}

TEST_F(SCForms, ASystemIsReadOnceByIdWhileAReadOnceScopeLives)
{
    // Each call loads into a new object, so a repeated old caption can't come from the object
    // itself; it has to come from what the scope remembers.
    auto caption = [](int id) {
        TSystemCoord sc(0, QStringLiteral("Локальная"), QString(), 0, 1);
        sc.SetById(id);
        return sc.Caption;
    };
    // Both rows are read before the scope opens. Row 3 must still show its new caption inside the
    // scope, which proves that earlier reads are not remembered.
    const QString first2 = caption(2), first3 = caption(3);
    {
        // The object does its work by existing: the remembered rows last until the closing brace
        // destroys it.
        const TSysCoordReadOnce once;
        EXPECT_EQ(caption(2), first2);
        // a row changed after its first read in the scope reads as it was; another id is read
        Exec(QStringLiteral("UPDATE SysCoords SET Caption = 'Другая' WHERE Id IN (2, 3)"));
        EXPECT_EQ(caption(2), first2);
        EXPECT_EQ(caption(3), QStringLiteral("Другая"));
    }
    // out of the scope every read goes to the server
    EXPECT_EQ(caption(2), QStringLiteral("Другая"));
    // Confirms that the stored caption differed before the update. Without this the checks above
    // could pass with nothing changed.
    EXPECT_NE(first3, QStringLiteral("Другая"));
}

// Handlers are called directly on a form that is never put on screen. That is why the checks use
// isHidden: isVisible would be false for the panels of an unshown window whatever the access
// rights.
TEST_F(SCForms, ReferenceBookListsCategoriesAndSystemsAndSorts)
{
    TSystemCoordinatesForm f;
    f.FormShow();
    EXPECT_FALSE(f.pnlCatButtons->isHidden());
    EXPECT_FALSE(f.pnlSCButtons->isHidden());
    EXPECT_EQ(Captions(f.lbCategories), (QStringList{Cat1, Cat2}));
    EXPECT_EQ(f.CurrentCategoryId(), 1);
    EXPECT_EQ(Captions(f.tvSC), (QStringList{QStringLiteral("МСК-50 зона 2"), QStringLiteral("Условная (план в метрах)")}));

    f.lbCategories->setCurrentRow(1);
    f.lbCategoriesClick();
    // The tree's Tag property holds the id of the category whose systems it shows, here 2 after
    // the second row was chosen.
    EXPECT_EQ(f.tvSC->property("Tag").toInt(), 2);
    // An ASSERT, because the next lines dereference the first item.
    ASSERT_EQ(f.tvSC->topLevelItemCount(), 3);
    const QTreeWidgetItem *first = f.tvSC->topLevelItem(0);
    EXPECT_EQ(first->text(0), QStringLiteral("Pulkovo 1942 / Gauss-Kruger zone 7"));
    EXPECT_EQ(first->text(1), QStringLiteral("28407"));
    EXPECT_EQ(first->text(2), QStringLiteral("+"));
    EXPECT_EQ(first->toolTip(1), QStringLiteral("28407"));

    // header clicks: descending first, then ascending
    f.tvSCHeaderClick(1);
    // The codes sort as numbers. Descending gives 32637, 28407, 3857, while a text sort would put
    // "3857" first because its second character is the largest.
    EXPECT_EQ(Captions(f.tvSC, 1), (QStringList{QStringLiteral("32637"), QStringLiteral("28407"), QStringLiteral("3857")}));
    f.tvSCHeaderClick(1);
    EXPECT_EQ(Captions(f.tvSC, 1), (QStringList{QStringLiteral("3857"), QStringLiteral("28407"), QStringLiteral("32637")}));
    Exec(QStringLiteral("UPDATE SysCoords SET IsVisible = 0 WHERE Id = 2"));
    // The row was changed behind the form's back, so the tree has to be reloaded before its third
    // column can show the change.
    f.LoadSystems();
    f.tvSCHeaderClick(2);
    EXPECT_EQ(f.tvSC->topLevelItem(2)->text(2), QString());   // hidden rows last when descending

    // without full access the buttons are hidden
    Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE ObjName = 'Spravochnik_SysCoord'"));
    // The rules are held in memory, so the changed table row counts after a reload. With access
    // type 1 the lists still fill and just the button panels disappear.
    LoadAccRules();
    TSystemCoordinatesForm ro;
    ro.FormShow();
    EXPECT_TRUE(ro.pnlCatButtons->isHidden());
    EXPECT_TRUE(ro.pnlSCButtons->isHidden());
    EXPECT_EQ(ro.lbCategories->count(), 2);
}

// Takes one category through adding, a cancelled edit, a saved edit and then the deletion rules.
// Each WhenModal or AnswerRequest is set up just before the handler that opens its window, since
// that handler returns after the window has closed.
TEST_F(SCForms, CategoriesCreatedEditedAndDeleted)
{
    TSystemCoordinatesForm f;
    f.FormShow();
    // an empty caption is refused and the editor stays open; then a real one is saved
    WhenModal([this](QWidget *w) {
        auto *ed = qobject_cast<TEditSCCatForm *>(w);
        // A failed ASSERT leaves this lambda alone, not the test, and the window then stays open.
        ASSERT_NE(ed, nullptr);
        // Id 0 marks a new category. The system editor uses -1 for the same purpose.
        EXPECT_EQ(ed->Id, 0);
        // Three spaces: a caption of blanks must count as empty, so a plain test for an empty
        // string would not be enough.
        ed->edCaption->setText(QStringLiteral("   "));
        ed->btnOkClick();
        EXPECT_TRUE(ed->isVisible());
        EXPECT_EQ(messages, QStringList{QStringLiteral("Не задано наименование!")});
        ed->edCaption->setText(QStringLiteral("Зарубежные"));
        ed->cbVisible->setChecked(false);
        // Ctrl+Enter must work as OK. It closes the window, which lets btnAddCatClick return.
        QTest::keyClick(ed, Qt::Key_Return, Qt::ControlModifier);
    });
    f.btnAddCatClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoordCats WHERE Caption = 'Зарубежные' AND IsVisible = 0")).toInt(), 1);
    EXPECT_TRUE(Captions(f.lbCategories).contains(QStringLiteral("Зарубежные")));
    // The id is kept so that the later check proves the edit changed this same row.
    const int newId = Scalar(QStringLiteral("SELECT Id FROM SysCoordCats WHERE Caption = 'Зарубежные'")).toInt();

    // editing shows the stored values; Cancel changes nothing
    f.lbCategories->setCurrentRow(Captions(f.lbCategories).indexOf(QStringLiteral("Зарубежные")));
    WhenModal([](QWidget *w) {
        auto *ed = qobject_cast<TEditSCCatForm *>(w);
        ASSERT_NE(ed, nullptr);
        EXPECT_EQ(ed->edCaption->text(), QStringLiteral("Зарубежные"));
        EXPECT_FALSE(ed->cbVisible->isChecked());
        ed->edCaption->setText(QStringLiteral("Не сохранится"));
        QTest::keyClick(ed, Qt::Key_Escape);
    });
    f.btnEditCatClick();
    f.lbCategories->setCurrentRow(Captions(f.lbCategories).indexOf(QStringLiteral("Зарубежные")));
    WhenModal([](QWidget *w) {
        auto *ed = qobject_cast<TEditSCCatForm *>(w);
        ASSERT_NE(ed, nullptr);
        ed->edCaption->setText(QStringLiteral("Иностранные"));
        ed->cbVisible->setChecked(true);
        ed->btnOk->click();
    });
    f.btnEditCatClick();
    // Joining the two columns checks both in one comparison: the caption "Иностранные" followed by
    // IsVisible 1.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption || IsVisible FROM SysCoordCats WHERE Id = ?"), {newId}).toString(),
              QStringLiteral("Иностранные1"));
    // The two original categories and the new one: the edit updated a row and did not insert
    // another.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoordCats")).toInt(), 3);

    // a category whose system an object uses is kept
    messages.clear();
    // Object 1 uses system 1, which belongs to this category. The refusal comes even though the
    // question is answered with yes.
    f.lbCategories->setCurrentRow(Captions(f.lbCategories).indexOf(Cat1));
    AnswerRequest(true);
    f.btnDelCatClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Удаление не возможно по причине наличия объектов с проекциями данной категории!")});
    // Both systems are still there, so a refused deletion does not remove part of the category.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoords WHERE IdCat = 1")).toInt(), 2);
    // "no" keeps it too
    messages.clear();
    f.lbCategories->setCurrentRow(Captions(f.lbCategories).indexOf(Cat2));
    AnswerRequest(false);
    f.btnDelCatClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoordCats WHERE Id = 2")).toInt(), 1);
    // a free category goes with its systems
    AnswerRequest(true);
    // The selection is still on the second category after the "no", so the same handler can be
    // called again without choosing a row.
    f.btnDelCatClick();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoordCats WHERE Id = 2")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoords WHERE IdCat = 2")).toInt(), 0);
    // The renamed category now comes first, as И sorts before М.
    EXPECT_EQ(Captions(f.lbCategories), (QStringList{QStringLiteral("Иностранные"), Cat1}));
}

// Covers the system editor opened from the reference book: adding, reading back, switching to
// local, the effect on the view system, and deletion.
TEST_F(SCForms, SystemsCreatedEditedAndDeleted)
{
    TSystemCoordinatesForm f;
    f.FormShow();
    f.lbCategories->setCurrentRow(1);   // Общероссийские
    f.lbCategoriesClick();
    // Rows are selected by id, because their positions change whenever the tree is reloaded in
    // sorted order. If no row has the id, the old selection stays and the check at the end fails.
    auto focus = [&f](int id) {
        for (int i = 0; i < f.tvSC->topLevelItemCount(); ++i)
            if (static_cast<TSCNode *>(f.tvSC->topLevelItem(i))->Id == id)
                f.tvSC->setCurrentItem(f.tvSC->topLevelItem(i));
        ASSERT_EQ(f.FocusedNode()->Id, id);
    };

    // a new projected system with an affine correction typed in the locale's notation
    WhenModal([](QWidget *w) {
        auto *ed = qobject_cast<TEditSCForm *>(w);
        ASSERT_NE(ed, nullptr);
        EXPECT_EQ(ed->Id, -1);
        // The new system takes its category from the one selected in the reference book, id 2.
        EXPECT_EQ(ed->IdCat, 2);
        EXPECT_TRUE(ed->cbVisible->isChecked());
        EXPECT_EQ(ed->edKoef->text(), QStringLiteral("1"));
        EXPECT_EQ(ed->edM11->text(), QStringLiteral("1"));
        EXPECT_EQ(ed->edDX->text(), QStringLiteral("0"));
        ed->edCaption->setText(QStringLiteral("WGS 84 / UTM zone 38N"));
        ed->edEPSG->setText(QStringLiteral("32638"));
        ed->edProj4->setText(QStringLiteral("+proj=utm +zone=38 +datum=WGS84 +units=m +no_defs"));
        ed->cbUseAffine->setChecked(true);
        // The field is emptied and then typed into, because setText does not go through key
        // handling, where the separator is replaced and the letter refused.
        ed->edDX->clear();
        QTest::keyClicks(ed->edDX, QStringLiteral("12.5x"));   // "." becomes the separator, "x" is dropped
        EXPECT_EQ(ed->edDX->text(), QStringLiteral("12,5"));
        ed->edM12->setText(QStringLiteral("0"));
        ed->edM21->setText(QStringLiteral("0"));
        ed->btnOkClick();
    });
    f.btnAddSCClick();
    // The row is found by its code, since its id is not known until it has been saved.
    const int newId = Scalar(QStringLiteral("SELECT Id FROM SysCoords WHERE Code = 32638")).toInt();
    ASSERT_GT(newId, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdCat FROM SysCoords WHERE Id = ?"), {newId}).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UseAffine FROM SysCoords WHERE Id = ?"), {newId}).toInt(), 1);
    const QJsonObject aff = QJsonDocument::fromJson(Scalar(QStringLiteral("SELECT AffineParams FROM SysCoords WHERE Id = ?"), {newId})
                                                        .toString().toUtf8()).object();
    // The field shows "12,5" in the locale's notation, but the stored JSON holds the number 12.5,
    // so the stored text does not depend on the locale.
    EXPECT_EQ(aff.value(QStringLiteral("dX")).toDouble(), 12.5);
    EXPECT_EQ(aff.value(QStringLiteral("M11")).toDouble(), 1);
    EXPECT_EQ(aff.value(QStringLiteral("YOffset")).toDouble(), 0);
    // Zero values such as YOffset are written out too, which is why the count is fixed at eight.
    EXPECT_EQ(aff.size(), 8);
    EXPECT_TRUE(Captions(f.tvSC).contains(QStringLiteral("WGS 84 / UTM zone 38N")));

    // the editor reads it back; a local system stores code 0 and no definition whatever the fields hold
    WhenModal([](QWidget *w) {
        auto *ed = qobject_cast<TEditSCForm *>(w);
        ASSERT_NE(ed, nullptr);
        EXPECT_EQ(ed->edEPSG->text(), QStringLiteral("32638"));
        EXPECT_EQ(ed->edDX->text(), QStringLiteral("12,5"));
        EXPECT_TRUE(ed->cbUseAffine->isChecked());
        EXPECT_FALSE(ed->cbLocal->isChecked());
        // The code 32638 and its definition are still in their fields when the box is ticked, so
        // the save itself has to discard them.
        ed->cbLocal->setChecked(true);
        ed->edKoef->setText(QStringLiteral("0,5"));
        ed->btnOkClick();
    });
    focus(newId);
    f.btnEditSCClick();
    // The three columns read as code 0, an empty definition and the coefficient 0.5, which was
    // typed as "0,5".
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Code || '|' || Proj4 || '|' || Koef FROM SysCoords WHERE Id = ?"), {newId}).toString(),
              QStringLiteral("0||0.5"));

    // editing the view system reloads it at once; another system leaves it alone
    ViewSystemCoord->SetById(3);
    // The point is taken before the row changes. Longitude 39 is the central meridian of UTM zone
    // 37 (37 * 6 - 183), so its easting is 500000. In zone 38, centred on 45, the same point has a
    // much smaller easting, so the two results can't be equal by chance.
    const TRealPoint before = ViewSystemCoord->ToXY(39, 55);
    Exec(QStringLiteral("UPDATE SysCoords SET Proj4 = '+proj=utm +zone=38 +datum=WGS84 +units=m +no_defs' WHERE Id = 3"));
    focus(newId);
    // The row of system 3 has already changed, but the editor is opened for another system, so the
    // view must keep its old projection.
    WhenModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    f.btnEditSCClick();
    EXPECT_EQ(ViewSystemCoord->ToXY(39, 55), before);
    focus(3);
    // The editor is cancelled here too: the reload follows the editor's closing, not a save. The
    // new definition comes from the SQL update above.
    WhenModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    f.btnEditSCClick();
    EXPECT_NE(ViewSystemCoord->ToXY(39, 55), before);
    EXPECT_EQ(ViewSystemCoord->ProjSTR, QStringLiteral("+proj=utm +zone=38 +datum=WGS84 +units=m +no_defs"));

    // delete: refused while an object uses the system, done otherwise and the row leaves the tree
    Exec(QStringLiteral("UPDATE Objects SET IdSC = 3 WHERE Id = 1"));
    messages.clear();
    focus(3);
    AnswerRequest(true);
    f.btnDelSCClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Удаление не возможно по причине наличия объектов с выбранной проекцией!")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoords WHERE Id = 3")).toInt(), 1);
    focus(newId);
    // Counted before the deletion, so the last check shows that exactly one row left the tree.
    const int rows = f.tvSC->topLevelItemCount();
    AnswerRequest(true);
    f.btnDelSCClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoords WHERE Id = ?"), {newId}).toInt(), 0);
    EXPECT_EQ(f.tvSC->topLevelItemCount(), rows - 1);
}

// Each case spoils one field of an otherwise acceptable system, so the single message can be
// traced to that field.
TEST_F(SCForms, SystemEditorRefusesBadInput)
{
    struct Case
    {
        // Short key that selects the edit to spoil; anything other than the three keys tested
        // below means the EPSG field.
        const char *field;
        QString value;
        QString message;
    };
    const Case cases[] = {
        {"koef", QStringLiteral("1,2,3"), QStringLiteral("\"1,2,3\" не является допустимым числом")},
        {"m22", QStringLiteral("-"), QStringLiteral("\"-\" не является допустимым числом")},
        {"proj", QStringLiteral("+proj=nosuch +ellps=WGS84"), QStringLiteral("Неверное определение проекции!\nProj4: Projection system is not valid.")},
        {"epsg", QString(), QStringLiteral("Не задан код EPSG!")},
    };
    // The row count is compared at the end. A refused form must stop before it asks the server for
    // a new row.
    const int before = Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoords")).toInt();
    for (const Case &c : cases) {
        messages.clear();
        TEditSCForm ed;
        ed.Id = -1;
        ed.IdCat = 2;
        // FormShow fills the fields with defaults, so the sample values have to be set after it or
        // they would be overwritten.
        ed.FormShow();
        ed.edCaption->setText(QStringLiteral("Проба"));
        ed.edEPSG->setText(QStringLiteral("4326"));
        ed.edProj4->setText(QStringLiteral("+proj=longlat +datum=WGS84 +no_defs"));
        const QString field = QString::fromLatin1(c.field);
        (field == QLatin1String("koef") ? ed.edKoef : field == QLatin1String("m22") ? ed.edM22
                                                   : field == QLatin1String("proj") ? ed.edProj4 : ed.edEPSG)->setText(c.value);
        ed.btnOkClick();
        ASSERT_EQ(messages.size(), 1) << c.field;
        // A prefix is enough for the number errors, whose text may continue after the quoted
        // value. The projection case is compared in full below.
        EXPECT_TRUE(messages[0].startsWith(c.message)) << messages[0].toStdString();
        // PROJ's own reason goes to the log, not to the user.
        if (field == QLatin1String("proj")) {
            EXPECT_EQ(messages[0], c.message);
        }
        EXPECT_NE(ed.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoords")).toInt(), before);   // nothing reached the server
}

// A failure of a library shows the program's own sentence; a failure with our text shows it.
TEST_F(SCForms, GuardedWorkShowsOnlyRussianTexts)
{
    messages.clear();
    // SCGuarded catches the exception and returns false, so the caller can stop. The English text
    // of a standard exception is replaced by a general sentence, while the text of an ETextError
    // reaches the user unchanged.
    EXPECT_FALSE(SCGuarded([] { throw std::logic_error("coordinate-system loader is not installed"); }));
    EXPECT_FALSE(SCGuarded([] { throw ETextError(QStringLiteral("Проекция не найдена!")); }));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Непредвиденная ошибка программы. Подробности записаны в журнал."),
                                     QStringLiteral("Проекция не найдена!")}));
}

// IdProj is both input and output of the chooser: it is set before FormShow to preselect a system
// and read after OK. The blocks use separate forms so that no choice carries over.
TEST_F(SCForms, ChooserPreselectsSearchesAndReturns)
{
    {
        // IdProj 0: the first system of the first category stays selected and is returned
        TGetProjectForm g;
        g.IdProj = 0;
        g.FormShow();
        EXPECT_EQ(Captions(g.cbCategory), (QStringList{Cat1, Cat2}));
        EXPECT_EQ(g.cbProj->currentText(), QStringLiteral("МСК-50 зона 2"));
        EXPECT_TRUE(g.edProjText->text().startsWith(QLatin1String("+proj=tmerc")));
        g.btnOkClick();
        EXPECT_EQ(g.IdProj, 1);
        EXPECT_EQ(g.CapProj, QStringLiteral("МСК-50 зона 2"));
    }
    {
        // a given system: its category and entry; a cleared field returns the local system
        TGetProjectForm g;
        g.IdProj = 3;
        g.FormShow();
        EXPECT_EQ(g.cbCategory->currentText(), Cat2);
        EXPECT_EQ(g.cbProj->currentText(), QStringLiteral("WGS 84 / UTM zone 37N"));
        EXPECT_EQ(g.edProjText->text(), QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs"));
        // The text is the beginning of a real caption but equals none of them, so the definition
        // is cleared at once and OK gives id 0 instead of keeping 3 or guessing the nearest entry.
        g.cbProj->setEditText(QStringLiteral("WGS 84 / UTM"));
        EXPECT_EQ(g.edProjText->text(), QString());
        g.btnOkClick();
        EXPECT_EQ(g.IdProj, 0);
        EXPECT_EQ(g.CapProj, QStringLiteral("Локальная"));
    }
    {
        // EPSG search, a shared code picks the first row, an unknown one is reported
        Exec(QStringLiteral("INSERT INTO SysCoords (Id, IdCat, Caption, Proj4, Code) VALUES (9, 1, 'Копия Меркатора', "
                            "'+proj=merc +a=6378137 +b=6378137 +units=m +no_defs', 3857)"));
        // Created after the insert, because the form has to find the new row when it loads its
        // lists.
        TGetProjectForm g;
        g.IdProj = 1;
        g.FormShow();
        g.edEPSG->setText(QStringLiteral("32637"));
        // Enter in the code field must start the search; the next searches call the button's
        // handler instead.
        QTest::keyClick(g.edEPSG, Qt::Key_Return);
        // The form opened on system 1 of the first category, so finding 32637 also has to switch
        // the category.
        EXPECT_EQ(g.cbCategory->currentText(), Cat2);
        EXPECT_EQ(g.cbProj->currentText(), QStringLiteral("WGS 84 / UTM zone 37N"));
        g.edEPSG->setText(QStringLiteral("3857"));
        g.btnSearchClick();
        // Code 3857 now belongs to rows 2 and 9, and row 2 is taken. IdProj changes with the
        // search itself, before OK is pressed.
        EXPECT_EQ(g.IdProj, 2);
        EXPECT_EQ(g.cbProj->currentText(), QStringLiteral("WGS 84 / Pseudo-Mercator"));
        g.edEPSG->setText(QStringLiteral("4326"));
        g.btnSearchClick();
        EXPECT_EQ(messages, QStringList{QStringLiteral("Проекция не найдена!")});
        // A failed search leaves the previous choice in place.
        EXPECT_EQ(g.cbProj->currentText(), QStringLiteral("WGS 84 / Pseudo-Mercator"));
        // changing the category reloads its systems
        g.cbCategory->setCurrentIndex(0);
        EXPECT_EQ(Captions(g.cbProj), (QStringList{QStringLiteral("Копия Меркатора"), QStringLiteral("МСК-50 зона 2"),
                                                  QStringLiteral("Условная (план в метрах)")}));
    }
    // the modal helper returns the choice on OK only
    int id = 3;
    QString cap;
    // The cast is unchecked, as the chooser is the window that ChooseProjection opens.
    WhenModal([](QWidget *w) { static_cast<TGetProjectForm *>(w)->btnOk->click(); });
    EXPECT_TRUE(ChooseProjection(nullptr, id, cap));
    EXPECT_EQ(id, 3);
    EXPECT_EQ(cap, QStringLiteral("WGS 84 / UTM zone 37N"));
    WhenModal([](QWidget *w) { static_cast<TGetProjectForm *>(w)->btnCancel->click(); });
    id = 2;
    EXPECT_FALSE(ChooseProjection(nullptr, id, cap));
    // On Cancel the caller's id must keep the value it was given.
    EXPECT_EQ(id, 2);
}

namespace {
// Writes control points as rows of X, Y, longitude and latitude. QString::number uses a point
// whatever the locale, and nine decimals keep a degree to about a tenth of a millimetre on the
// ground. The table owns its items and deletes the ones it replaces.
void FillGrid(QTableWidget *g, const std::vector<std::array<double, 4>> &rows)
{
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 4; ++c)
            g->setItem(r, c, new QTableWidgetItem(QString::number(rows[size_t(r)][size_t(c)], 'f', 9)));
}
} // namespace

TEST_F(SCForms, ReprojectionDialogFitsControlPointsAndCallsTheServer)
{
    // Allocated with new because the form deletes itself when closed at the end; an object on the
    // stack would be destroyed twice.
    auto *f = new TSCTransformForm;
    EXPECT_FALSE(f->btnCalc->isEnabled());
    EXPECT_FALSE(f->btnReproject->isEnabled());
    EXPECT_EQ(f->PointsGrid->rowCount(), 1);
    f->btnAddRowClick();
    EXPECT_EQ(f->PointsGrid->rowCount(), 2);

    WhenModal([](QWidget *w) {
        auto *g = qobject_cast<TGetProjectForm *>(w);
        ASSERT_NE(g, nullptr);
        // Nothing has been chosen yet, so the chooser opens without a preselected system.
        EXPECT_EQ(g->IdProj, 0);
        g->edEPSG->setText(QStringLiteral("32637"));
        g->btnSearchClick();
        g->btnOkClick();
    });
    f->btnProjCalcClick();
    EXPECT_EQ(f->IdProjCalc(), 3);
    EXPECT_EQ(f->edProjCalc->text(), QStringLiteral("WGS 84 / UTM zone 37N"));
    // A choice on the calculation page is copied to the re-projection page. The opposite does not
    // hold, as checked further down.
    EXPECT_EQ(f->edProjRep->text(), QStringLiteral("WGS 84 / UTM zone 37N"));
    EXPECT_TRUE(f->btnCalc->isEnabled());
    EXPECT_TRUE(f->btnReproject->isEnabled());

    // control points that differ from the projected ones by a shift only
    TSystemCoord utm(0, QString(), QString(), 0, 1);
    utm.SetById(3);
    std::vector<std::array<double, 4>> rows;
    for (auto [lon, lat] : {std::pair{37.60, 55.70}, {37.65, 55.72}, {37.62, 55.76}}) {
        const TRealPoint p = utm.ToXY(lon, lat);
        // The fit maps grid coordinates to projected ones. Since X here is the projected value
        // minus 409000 and Y is the projected value plus 6172000, the fit must return the opposite
        // shifts, +409000 and -6172000, with no rotation or scale.
        rows.push_back({p.X - 409000, p.Y + 6172000, lon, lat});
    }
    FillGrid(f->PointsGrid, rows);
    f->btnCalcClick();
    const TXForm &xf = f->AffTr.GetTransform();
    EXPECT_NEAR(xf.eM11, 1, 1e-6);
    EXPECT_NEAR(xf.eM22, 1, 1e-6);
    EXPECT_NEAR(xf.eM12, 0, 1e-6);
    EXPECT_NEAR(xf.eM21, 0, 1e-6);
    EXPECT_NEAR(xf.eDx, 409000, 0.5);
    EXPECT_NEAR(xf.eDy, -6172000, 0.5);
    const QStringList memo = f->mmResult->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(memo.size(), 6);
    EXPECT_TRUE(memo[0].startsWith(QLatin1String("M11: ")));
    // Comparing the leading digits of -6172000 leaves room for small rounding in the fitted value.
    EXPECT_TRUE(memo[5].startsWith(QLatin1String("dY: -617")));
    EXPECT_EQ(memo[4], QStringLiteral("dX: ") + f->edDX->text());

    // a shear gives the best similarity, not the shear
    rows.clear();
    for (auto [lon, lat] : {std::pair{37.60, 55.70}, {37.70, 55.70}, {37.60, 55.80}, {37.70, 55.80}}) {
        const TRealPoint p = utm.ToXY(lon, lat);
        // X is shifted by -0.3 of Y, which turns the rectangle of points into a parallelogram. A
        // similarity has M11 equal to M22 and M12 equal to -M21, so it can't reproduce this
        // exactly, and the fit has to settle on the nearest one.
        rows.push_back({p.X - 0.3 * p.Y, p.Y, lon, lat});
    }
    FillGrid(f->PointsGrid, rows);
    f->btnCalcClick();
    EXPECT_NEAR(f->AffTr.GetTransform().eM11, f->AffTr.GetTransform().eM22, 1e-6);
    EXPECT_NEAR(f->AffTr.GetTransform().eM12, -f->AffTr.GetTransform().eM21, 1e-6);
    // a control point without a position in the system stops the fit with a message: the
    // matrix and the fields keep the last fit
    const TXForm lastFit = f->AffTr.GetTransform();
    const QString lastM11 = f->edM11->text();
    // Latitude 95 lies beyond the pole, so the point has no projected position. It is the fifth
    // row after the four above, and the message counts rows from 1.
    rows.push_back({1000, 1000, 37.6, 95});
    FillGrid(f->PointsGrid, rows);
    messages.clear();
    f->btnCalcClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Контрольная точка 5 "))) << messages[0].toStdString();
    EXPECT_EQ(f->AffTr.GetTransform(), lastFit);
    EXPECT_EQ(f->edM11->text(), lastM11);
    messages.clear();
    // no rows: the matrix stays the identity
    f->PointsGrid->setRowCount(0);
    // An empty grid must replace the previous fit with the identity, not keep it as a failed fit
    // does.
    f->btnCalcClick();
    EXPECT_EQ(f->AffTr.GetTransform(), TXForm());
    EXPECT_EQ(f->edM11->text(), QStringLiteral("1"));

    // the page reads metres per pixel from the settings file
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VLclient.ini"));
    {
        // The inner block closes the file, so its content is on disk before the form reads it.
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Grid]\nScale=0.5\n");
    }
    // The path is a global option; it is put back below so that later tests read their own
    // settings.
    const QString oldIni = StartOptions.iniPath;
    StartOptions.iniPath = ini;
    // Changing the tab runs the page's show handler, which displays 0.5 as "0,5".
    f->pcPages->setCurrentIndex(1);
    EXPECT_EQ(f->edMP->text(), QStringLiteral("0,5"));
    StartOptions.iniPath = dir.filePath(QStringLiteral("missing.ini"));
    // Called directly because the page is already current and setting the same index again sends
    // no signal. With no file the default 0.23 is used.
    f->ReprojectPageShow();
    EXPECT_EQ(f->edMP->text(), QStringLiteral("0,23"));
    StartOptions.iniPath = oldIni;

    // the re-projection page's own choice leaves the calculation page alone
    WhenModal([](QWidget *w) {
        auto *g = qobject_cast<TGetProjectForm *>(w);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->IdProj, 3);   // preselected from the calculation page
        g->edEPSG->setText(QStringLiteral("3857"));
        g->btnSearchClick();
        g->btnOkClick();
    });
    f->btnProjRepClick();
    EXPECT_EQ(f->IdProjRep(), 2);
    EXPECT_EQ(f->IdProjCalc(), 3);

    // hand-edited fields are what is sent; "no" sends nothing
    f->edM11->setText(QStringLiteral("2"));
    f->edM12->setText(QStringLiteral("0"));
    f->edM21->setText(QStringLiteral("0"));
    f->edM22->setText(QStringLiteral("2"));
    f->edDX->setText(QStringLiteral("1,5"));
    f->edDY->setText(QStringLiteral("abc"));
    AnswerRequest(false);
    f->btnReprojectClick();
    // The object still has its original system 1, so the "no" stopped the request before it
    // reached the server.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdSC FROM Objects WHERE Id = 1")).toInt(), 1);
    EXPECT_TRUE(messages.isEmpty());
    AnswerRequest(true);
    f->btnReprojectClick();
    // The object now refers to system 2, the choice of the re-projection page, and not to system 3
    // of the calculation page.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdSC FROM Objects WHERE Id = 1")).toInt(), 2);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Необходимо перезагрузить текущий объект!")});
    // The fields have not changed since the request, so building the parameters again gives the
    // same values. MP is 0.23, left from the missing settings file.
    const QJsonObject sent = QJsonDocument::fromJson(f->ReprojectParams().toUtf8()).object();
    EXPECT_EQ(sent.value(QStringLiteral("M11")).toDouble(), 2);
    EXPECT_EQ(sent.value(QStringLiteral("dX")).toDouble(), 1.5);
    EXPECT_EQ(sent.value(QStringLiteral("dY")).toDouble(), 0);   // unreadable counts as 0
    EXPECT_EQ(sent.value(QStringLiteral("MP")).toDouble(), 0.23);

    // a server failure is reported, then the reload hint
    messages.clear();
    // Makes certain that no row has id 9, so the request below names a system that does not exist.
    Exec(QStringLiteral("DELETE FROM SysCoords WHERE Id = 9"));
    f->SetProjRep(9, QStringLiteral("Удалённая"));
    AnswerRequest(true);
    f->btnReprojectClick();
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Во время перепроецирования объекта возникла ошибка! Необходимо перезагрузить программу!"),
                                     QStringLiteral("Необходимо перезагрузить текущий объект!")}));
    // The failed request leaves the object with system 2 from the successful one.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdSC FROM Objects WHERE Id = 1")).toInt(), 2);

    // the local system disables both buttons
    f->SetProjCalc(0, QStringLiteral("Локальная"));
    EXPECT_FALSE(f->btnCalc->isEnabled());
    // The re-projection page had its own choice, yet choosing the local system on the calculation
    // page disables its button as well.
    EXPECT_FALSE(f->btnReproject->isEnabled());
    f->close();   // frees itself
}

// Calls the server's procedure directly, without the forms' own checks. The last argument selects
// the mode of the request, as the case with 99 shows.
TEST_F(SCForms, ServerRefusesMalformedRequests)
{
    struct Case
    {
        QVariantList args;
        const char *fault;
    };
    // In order: a category that is not a number, one that does not exist, incomplete parameters,
    // parameters that are not JSON, an unknown system and an unknown mode.
    const Case cases[] = {
        {{-1, QStringLiteral("x"), 3}, "категория"},
        {{-1, QStringLiteral("77"), 3}, "Категория 77 не найдена"},
        {{3, QStringLiteral("{\"M11\":1}"), 30}, "Параметр перепроецирования"},
        {{3, QStringLiteral("not json"), 30}, "Неверные параметры"},
        {{0, QStringLiteral("{}"), 30}, "не найдена"},
        {{1, 0, 99}, "режим 99"},
    };
    for (const Case &c : cases) {
        try {
            QVector<TServerArg> args;
            for (const QVariant &v : c.args)
                args << TServerArg(v);
            DM->AppServer(QStringLiteral("SysCoord"), args);
            // Reached when the server raised no error, which counts as a failure of that case.
            ADD_FAILURE() << "accepted: " << c.fault;
        } catch (const EServerError &e) {
            EXPECT_TRUE(e.Text().contains(QString::fromUtf8(c.fault))) << e.Text().toStdString();
        }
    }
    // A request refused in opening mode must not leave a row with an empty caption behind.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoords WHERE Caption = ''")).toInt(), 0);

    // rows opened for saves that never came do not pile up
    DM->AppServer(QStringLiteral("SysCoord"), {-1, QStringLiteral("2"), 3});
    // These two requests open rows that no save follows. One blank system is left, and the real
    // saves below must clear it away.
    DM->AppServer(QStringLiteral("SysCoord"), {0, 0, 13});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoords WHERE Caption = ''")).toInt(), 1);
    TEditSCCatForm cat;
    cat.edCaption->setText(QStringLiteral("Новая"));
    cat.btnOkClick();
    TEditSCForm sys;
    sys.IdCat = 2;
    sys.edCaption->setText(QStringLiteral("Новая местная"));
    // A local system needs no EPSG code, so the editor saves with that field empty.
    sys.cbLocal->setChecked(true);
    sys.btnOkClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoords WHERE Caption = ''")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoordCats WHERE Caption = ''")).toInt(), 0);
    // After the save the form's Id holds the id of the new row.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM SysCoords WHERE Id = ?"), {sys.Id}).toString(), QStringLiteral("Новая местная"));
    EXPECT_TRUE(messages.isEmpty());
}

// A save the server refuses is reported once, with the editors' own message, and the editor
// still closes with OK.
TEST_F(SCForms, RefusedSaveIsReportedOnce)
{
    // The triggers abort updates and leave inserts alone, so the refusal comes at the moment an
    // existing row is saved.
    Exec(QStringLiteral("CREATE TRIGGER refuse_cats BEFORE UPDATE ON SysCoordCats BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Exec(QStringLiteral("CREATE TRIGGER refuse_systems BEFORE UPDATE ON SysCoords BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QStringList general;
    // The general reporter is replaced by one that notes each call. It must stay silent, because
    // the editors show their own message and the user would otherwise see two. It refers to a
    // local list, so the old reporter is put back before the test ends.
    auto saved = std::exchange(TClientDataSet::ApplyErrorReporter,
                               [&general](const TClientDataSet &, int, const QStringList &) { general << QStringLiteral("общий отчёт"); });
    TEditSCCatForm cat;
    cat.Id = 1;
    cat.edCaption->setText(QStringLiteral("Не сохранится"));
    cat.btnOkClick();
    EXPECT_EQ(cat.result(), QDialog::Accepted);
    TEditSCForm sys;
    sys.Id = 5;
    sys.IdCat = 1;
    sys.edCaption->setText(QStringLiteral("Не сохранится"));
    sys.cbLocal->setChecked(true);
    sys.btnOkClick();
    EXPECT_EQ(sys.result(), QDialog::Accepted);
    TClientDataSet::ApplyErrorReporter = std::move(saved);
    // Two editors, one message each.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Ошибка сохранения!"), QStringLiteral("Ошибка сохранения!")}));
    EXPECT_TRUE(general.isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoords WHERE Caption = 'Не сохранится'")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SysCoordCats WHERE Caption = 'Не сохранится'")).toInt(), 0);
}
