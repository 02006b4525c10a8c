// Window services of the main window (MDI children, tab strip, side panels) and its ribbon and
// action conventions; no server needed.
#include "app/MainCForm.h"
#include "model/ObjectsManadger.h"
#include "shell/MainHooks.h"
#include "shell/settings/VLSettings.h"
#include "shell/SchemFormBase.h"
#include "app/ribbon/MainActions.h"
#include "platform/Ribbon.h"
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A minimal schematic window for these tests. Being a TSchemFormBase makes the main window count
// it among its schematic children, while PlainChild widgets are not counted. Its drawing area is a
// separate child widget, so a test can check that a cursor was set on that area and not just on
// the window.
class FakeSchemForm : public TSchemFormBase
{
public:
    explicit FakeSchemForm(QWidget *owner) : TSchemFormBase(owner)
    {
        setWindowTitle(QStringLiteral("Схема"));
        // Area is a child of the form, so Qt deletes it with the window and the pointer is good
        // only while the form lives.
        Area = new QWidget(this);
    }
    QWidget *DrawArea() override { return Area; }
    QWidget *Area;
};

// Used inside the creators handed to OpenMDIForm. The title has to be set before the widget is
// returned, because the tests expect it as the text of the new tab.
QWidget *PlainChild(QWidget *owner, const QString &title)
{
    auto *w = new QWidget(owner);
    w->setWindowTitle(title);
    return w;
}

// Gives each test a new shown main window with no hooks installed. Tests that need a hook either
// set it after SetUp, or build a second window when the hook has to be there at construction.
struct ServicesFixture : ::testing::Test
{
    void SetUp() override
    {
        // MainHooks is global and the window wires its action handlers while it is being
        // constructed, so the hooks are emptied before make_unique. A hook left from an earlier
        // test could refer to that test's dead locals.
        MainHooks = TMainHooks{};
        form = std::make_unique<TMainCForm>();
        form->resize(1000, 700);
        form->show();
    }
    void TearDown() override
    {
        // The window goes first, while the objects manager and the hooks still exist. The manager
        // and the hooks are then cleared, so the next test inherits no global state.
        form.reset();
        FreeObjectsManadger();
        MainHooks = TMainHooks{};
    }
    // processEvents alone does not reliably deliver the deletions queued by deleteLater, so
    // DeferredDelete events are sent explicitly. Without that, a QPointer check after a close
    // could still see the old window.
    void Settle() { QCoreApplication::processEvents(); QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Returns the captions from left to right. Comparing the whole list catches a wrong order or a
    // leftover tab as well as a missing one.
    QStringList Tabs() const
    {
        QStringList t;
        for (int i = 0; i < form->FormsTabSet->count(); ++i)
            t << form->FormsTabSet->tabText(i);
        return t;
    }
    std::unique_ptr<TMainCForm> form;
};

// What a made ribbon page shows, group by group in layout order: the group's state, each
// button with its action, style and list, each control with its caption.
QStringList PageItems(const TRibbonPage *Page)
{
    QStringList out;
    // A std::function and not a plain auto lambda, because the body calls itself for nested
    // layouts. Nested items go into the same flat list, so the result reflects layout order and
    // not nesting depth.
    std::function<void(const QLayout *)> walk = [&](const QLayout *l) {
        for (int i = 0; i < l->count(); ++i) {
            QLayoutItem *item = l->itemAt(i);
            if (item->layout()) {
                walk(item->layout());
                continue;
            }
            QWidget *w = item->widget();
            // Spacer items have neither a layout nor a widget and add nothing to the list.
            if (!w)
                continue;
            // Tool buttons are tested before the label search, so a button is always written in
            // the long form. Other widgets containing a QLabel are listed by the label text and
            // the name of its buddy control, and whatever is left by its object name.
            if (auto *b = qobject_cast<QToolButton *>(w)) {
                QStringList list;
                // A separator in the button's list is written as "-", so a list of two actions
                // with a separator between them reads "first,-,second" and a lost separator shows
                // up in the comparison.
                if (b->menu())
                    for (const QAction *a : b->menu()->actions())
                        list << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
                // isHidden reads the button's own hidden flag, whereas isVisible would also depend
                // on its parents. The line therefore comes out the same whether or not the
                // button's page is the current one, which the comparison of lazily and eagerly
                // made pages relies on.
                out << QStringLiteral("  %1 %2 style %3 popup %4 hidden %5 [%6]")
                           .arg(b->objectName(), b->defaultAction() ? b->defaultAction()->objectName() : QString())
                           .arg(int(b->toolButtonStyle()))
                           .arg(int(b->popupMode()))
                           .arg(b->isHidden())
                           .arg(list.join(QLatin1Char(',')));
            } else if (auto *label = w->findChild<QLabel *>()) {
                out << QStringLiteral("  %1: %2").arg(label->text(), label->buddy() ? label->buddy()->objectName() : QString());
            } else {
                out << QStringLiteral("  %1").arg(w->objectName());
            }
        }
    };
    for (const TRibbonGroup *g : Page->Groups()) {
        // The group's line precedes those of its items, so an item that ends up in another group
        // changes the result even if the item itself is the same.
        out << QStringLiteral("%1 shown %2 enabled %3").arg(g->objectName()).arg(g->Shown()).arg(g->isEnabled());
        walk(g->layout());
    }
    return out;
}

} // namespace

// Follows three MDI children and one free window through opening, re-opening, tab selection and
// the three ways of closing. The steps build on each other: later expectations depend on which
// window was left active and on its state.
TEST_F(ServicesFixture, OpenMDIFormIsSingleInstanceAndKeepsTheTabStripInStep)
{
    int created = 0;
    auto make = [&](const QString &title) {
        // The creator holds its own copy of the title and shares the counter by reference, so
        // created counts the calls of every creator made here.
        return [&, title](QWidget *owner) {
            ++created;
            return PlainChild(owner, title);
        };
    };
    // Window actions are disabled until a child window exists.
    EXPECT_FALSE(form->Action("acCloseAll")->isEnabled());
    QWidget *a = form->OpenMDIForm(QStringLiteral("DiamSpravForm"), make(QStringLiteral("Диаметры труб")));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->objectName(), QStringLiteral("DiamSpravForm"));
    EXPECT_TRUE(form->Action("acCloseAll")->isEnabled());
    EXPECT_TRUE(form->Action("WindowCascade1")->isEnabled());
    // A null result means the name was already open. The creator with the other title must not
    // run, which is why the counter and the subwindow count both stay at 1.
    EXPECT_EQ(form->OpenMDIForm(QStringLiteral("DiamSpravForm"), make(QStringLiteral("другое"))), nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(form->MdiArea->subWindowList().size(), 1);
    // The first window fills the frame; the next takes the state of the active one.
    auto *subA = qobject_cast<QMdiSubWindow *>(a->parentWidget());
    ASSERT_NE(subA, nullptr);
    EXPECT_TRUE(subA->isMaximized());
    QWidget *b = form->OpenMDIForm(QStringLiteral("NormsHVSForm"), make(QStringLiteral("Коэффициенты водопотребления")));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Tabs(), (QStringList{"Диаметры труб", "Коэффициенты водопотребления"}));
    EXPECT_EQ(form->FormsTabSet->currentIndex(), 1);

    auto *subB = qobject_cast<QMdiSubWindow *>(b->parentWidget());
    ASSERT_NE(subB, nullptr);
    EXPECT_TRUE(subB->isMaximized());
    // Subwindow b is active and now restored, so the next window has to open restored too. Had b
    // stayed maximized, the check on c could not tell an inherited state from a fixed default.
    subB->showNormal();
    QWidget *c = form->OpenMDIForm(QStringLiteral("NormsDrainForm"), make(QStringLiteral("Коэффициенты водоотведения")));
    EXPECT_FALSE(qobject_cast<QMdiSubWindow *>(c->parentWidget())->isMaximized());

    // Re-opening an existing window brings it forward and selects its tab.
    EXPECT_EQ(form->OpenMDIForm(QStringLiteral("DiamSpravForm"), make(QString())), nullptr);
    EXPECT_EQ(form->MdiArea->activeSubWindow(), subA);
    EXPECT_EQ(form->FormsTabSet->currentIndex(), 0);

    // Selecting a tab brings its window to the front.
    form->FormsTabSet->setCurrentIndex(1);
    EXPECT_EQ(form->MdiArea->activeSubWindow(), subB);

    // A top-level window is shown as a free window, not as an MDI child.
    QWidget *free = form->OpenMDIForm(QStringLiteral("TeploRaschetForm"), [](QWidget *owner) {
        auto *w = new QWidget(owner, Qt::Window);
        w->setWindowTitle(QStringLiteral("Тепловые потери"));
        return w;
    });
    ASSERT_NE(free, nullptr);
    EXPECT_TRUE(free->isVisible());
    // The three are a, b and c. The free window adds no MDI child, yet the next line shows that
    // opening by the same name still finds it.
    EXPECT_EQ(form->MdiArea->subWindowList().size(), 3);
    EXPECT_EQ(form->OpenMDIForm(QStringLiteral("TeploRaschetForm"), make(QString())), nullptr);
    // Deleted directly, without passing through CloseForm. The tab lists checked below must hold
    // no trace of it.
    delete free;

    // Closing: by the service, by the window's own close, all at once.
    QPointer<QWidget> pa = a, pb = b, pc = c;
    // The QPointers turn null only when the widget is really destroyed, so they tell a closed
    // window from one that is merely hidden. Settle comes before the check because the deletion
    // may be deferred.
    form->CloseForm(a);
    Settle();
    EXPECT_TRUE(pa.isNull());
    EXPECT_EQ(Tabs(), (QStringList{"Коэффициенты водопотребления", "Коэффициенты водоотведения"}));
    subB->close();
    Settle();
    EXPECT_TRUE(pb.isNull());
    EXPECT_EQ(Tabs(), QStringList{"Коэффициенты водоотведения"});
    form->Action("acCloseAll")->trigger();
    Settle();
    EXPECT_TRUE(pc.isNull());
    EXPECT_TRUE(Tabs().isEmpty());
    // With the last window gone the window actions return to the disabled state they had at the
    // start.
    EXPECT_FALSE(form->Action("acCloseAll")->isEnabled());
}

// Runs the same refusal through both kinds of window, an MDI child opened by the service and a
// free window registered with AddForm. Neither may lose its tab while its closeEvent ignores the
// close.
TEST_F(ServicesFixture, AWindowThatRefusesToCloseKeepsItsTab)
{
    // A window that asks about unsaved changes and is told to stay open.
    struct Refusing : QWidget
    {
        using QWidget::QWidget;
        // Switched by the test, so the same window first refuses to close and later accepts.
        bool keep = true;
        void closeEvent(QCloseEvent *e) override { keep ? e->ignore() : e->accept(); }
    };
    Refusing *child = nullptr;
    form->OpenMDIForm(QStringLiteral("PrinForm"), [&](QWidget *owner) {
        child = new Refusing(owner);
        child->setWindowTitle(QStringLiteral("Организации"));
        return child;
    });
    auto *free = new Refusing(form.get(), Qt::Window);
    // A free window is not opened through OpenMDIForm here, so the attribute is what makes an
    // accepted close delete it and lets pFree turn null.
    free->setAttribute(Qt::WA_DeleteOnClose);
    free->setWindowTitle(QStringLiteral("Поиск"));
    free->show();
    // An empty caption makes the tab fall back to the window title, here "Поиск".
    form->AddForm(free, QString());
    QPointer<QWidget> pChild = child, pFree = free;
    // Both pointers and the full tab list are checked after each attempt, so a refusal by one
    // window must not disturb the other either.
    for (Refusing *w : {child, free}) {
        form->CloseForm(w);
        Settle();
        ASSERT_FALSE(pChild.isNull());
        ASSERT_FALSE(pFree.isNull());
        EXPECT_EQ(Tabs(), (QStringList{"Организации", "Поиск"}));
    }
    // Both closes are requested before a single Settle. Each pointer is used only up to its own
    // CloseForm call, as the window may be gone afterwards.
    for (Refusing *w : {child, free}) {
        w->keep = false;
        form->CloseForm(w);
    }
    Settle();
    EXPECT_TRUE(pChild.isNull());
    EXPECT_TRUE(pFree.isNull());
    EXPECT_TRUE(Tabs().isEmpty());
}

// Covers the caption rules of the tab strip: trimming, ignoring a repeated add, falling back to
// the window title, and dropping the tab when the window is deleted.
TEST_F(ServicesFixture, AddFormUpdateFormAndActiveForm)
{
    auto *w = new QWidget(form.get(), Qt::Window);
    w->setWindowTitle(QStringLiteral("Собственный заголовок"));
    form->ActiveForm(nullptr); // no schematic window: nothing happens
    form->AddForm(w, QStringLiteral("  Окно  "));
    // The window already has a tab, so this call neither adds a second one nor changes the
    // caption, which stays "Окно" as trimmed by the first call.
    form->AddForm(w, QStringLiteral("Ещё раз"));
    EXPECT_EQ(Tabs(), QStringList{"Окно"});
    form->UpdateForm(w, QStringLiteral("Новое имя"));
    EXPECT_EQ(Tabs(), QStringList{"Новое имя"});
    // A caption of blanks counts as empty after trimming, so the tab goes back to the window's own
    // title.
    form->UpdateForm(w, QStringLiteral("   "));
    EXPECT_EQ(Tabs(), QStringList{"Собственный заголовок"});
    auto *other = new QWidget(form.get(), Qt::Window);
    form->AddForm(other, QString());
    // The second window has neither a caption nor a title; it still gets a tab, with empty text.
    EXPECT_EQ(Tabs(), (QStringList{"Собственный заголовок", ""}));
    form->ActiveForm(w);
    EXPECT_EQ(form->FormsTabSet->currentIndex(), 0);
    form->UpdateForm(new QWidget(form.get()), QStringLiteral("без вкладки")); // no tab: nothing
    EXPECT_EQ(form->FormsTabSet->count(), 2);
    // Deleting w moves the tab of other from index 1 to index 0, so the strip and the list behind
    // TabForm have to shift together.
    delete w;
    EXPECT_EQ(form->FormsTabSet->count(), 1);
    EXPECT_EQ(form->TabForm(0), other);
}

// The order of opening matters here: Refbook, then s1, then s2. The last opened is active, and s1
// is the first schematic window the fallback finds.
TEST_F(ServicesFixture, SchematicWindowsActiveOneCursorAndRepaint)
{
    EXPECT_EQ(form->GetActiveSchemForm(), nullptr);
    form->OpenMDIForm(QStringLiteral("Refbook"), [](QWidget *o) { return PlainChild(o, QStringLiteral("Справочник")); });
    EXPECT_EQ(form->GetActiveSchemForm(), nullptr);
    auto *s1 = static_cast<FakeSchemForm *>(form->OpenMDIForm(QStringLiteral("SchemForm1"), [](QWidget *o) { return new FakeSchemForm(o); }));
    auto *s2 = static_cast<FakeSchemForm *>(form->OpenMDIForm(QStringLiteral("SchemForm2"), [](QWidget *o) { return new FakeSchemForm(o); }));
    EXPECT_EQ(form->GetActiveSchemForm(), s2);
    // The name is already open, so the window is only brought forward and the empty creator is not
    // called.
    form->OpenMDIForm(QStringLiteral("Refbook"), {});
    EXPECT_EQ(form->GetActiveSchemForm(), s1) << "a non-schematic child is active: the first schematic window";
    form->ActiveForm(nullptr);
    // ActiveForm with null selects the tab of the schematic window that GetActiveSchemForm gives,
    // which is s1 here although the reference book was in front.
    EXPECT_EQ(form->FormsTabSet->currentIndex(), form->TabIndexOf(s1));

    SetSchemWindowsCursor(true, QCursor(Qt::WaitCursor));
    EXPECT_EQ(s1->Area->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(s2->Area->cursor().shape(), Qt::WaitCursor);
    SetSchemWindowsCursor(false, QCursor(Qt::WaitCursor));
    // The attribute is checked and not the shape, because a widget without its own cursor reports
    // the one inherited from its parent. Passing false must unset the cursor whatever cursor is
    // given with it.
    EXPECT_FALSE(s1->Area->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(form->SchemForms().size(), 2);
    form->UpdateSchemWindows(); // repaint request only; must not touch anything else
}

// Collapsing stores the current height in Tag and shrinks the panel to 20; expanding restores the
// stored value. Both calls must do nothing when the panel is already in the asked state.
TEST_F(ServicesFixture, CollapsiblePanelsKeepTheirHeight)
{
    TCollapsePanel *p = form->PropertiesPanel;
    ASSERT_EQ(p->PanelHeight(), 120);
    form->ShowPropertiesPanel(true); // already expanded: nothing changes
    EXPECT_EQ(p->PanelHeight(), 120);
    form->ShowPropertiesPanel(false);
    EXPECT_EQ(p->PanelHeight(), 20);
    EXPECT_EQ(p->Tag, 120);
    form->ShowPropertiesPanel(false); // already collapsed: the stored height stays
    // Had the second collapse stored the height again, Tag would now hold 20 and the panel could
    // not return to 120.
    EXPECT_EQ(p->Tag, 120);
    form->ShowPropertiesPanel(true);
    EXPECT_EQ(p->PanelHeight(), 120);
    TCollapsePanel *b = form->BookMarksPanel;
    // A height other than the initial one shows that expanding restores what the panel had, not a
    // fixed default.
    b->SetPanelHeight(150);
    form->ShowBookmarksPanel(false);
    form->ShowBookmarksPanel(true);
    EXPECT_EQ(b->PanelHeight(), 150);

    // The function-window panel follows the user setting it toggles.
    const bool before = ParamSet.ShowFuncPanel;
    // The handler is called twice because ParamSet outlives the test: the second call puts the
    // setting back as it was found.
    form->ViewFuncPanelBtnClick();
    EXPECT_NE(ParamSet.ShowFuncPanel, before);
    EXPECT_EQ(form->FuncWindowsPanel->isVisible(), !before);
    form->ViewFuncPanelBtnClick();
    EXPECT_EQ(ParamSet.ShowFuncPanel, before);
    EXPECT_EQ(form->FuncWindowsPanel->isVisible(), before);

    // The message panel follows its action.
    QAction *msg = form->Action("acMsgForm");
    // The trigger toggles the action, so it must start checked for the first trigger to mean
    // hiding the panel.
    ASSERT_TRUE(msg->isChecked());
    msg->trigger();
    EXPECT_FALSE(form->LogsPanel->isVisible());
    msg->trigger();
    EXPECT_TRUE(form->LogsPanel->isVisible());
}

TEST_F(ServicesFixture, RibbonLayoutShortcutsAndRadioGroups)
{
    TRibbon *r = form->MainMenuRibbon;
    const QStringList tabs = {"Схема", "Редактор", "Расчет", "Отходы", "Водоотведение", "ХВС", "Теплоснабжение",
                              "Электроснабжение", "ГВС", "Вид", "Тепловые потери", "Справочники", "Надежность", "ZEZI",
                              "Данные", "Схема теплоснабжения", "Окна", "Помощь"};
    // The count is asserted before the loop, which indexes the ribbon's tabs by position in the
    // expected list.
    ASSERT_EQ(r->Count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(r->TabCaption(i), tabs[i]);
    QStringList editorGroups;
    for (TRibbonGroup *g : r->Page(1)->Groups())
        editorGroups << g->Caption();
    EXPECT_EQ(editorGroups.size(), 21);
    EXPECT_EQ(editorGroups.first(), QStringLiteral("Опции"));
    EXPECT_EQ(editorGroups.last(), QStringLiteral("Изолиния"));
    ASSERT_NE(r->ApplicationButton()->menu(), nullptr);
    EXPECT_EQ(r->ApplicationButton()->text(), QStringLiteral("Прошлые объекты"));
    EXPECT_TRUE(r->ApplicationButton()->menu()->actions().contains(form->Action("acParams")));

    const std::pair<const char *, const char *> shortcuts[] = {
        {"Ctrl+E", "acChangeMode"}, {"Ctrl+F", "acSearch"}, {"Ctrl+H", "acShowSelection"}, {"Ctrl+L", "acUnselect"},
        {"Ctrl+M", "acMarkerElems"}, {"Ctrl+P", "acPrivyazka"}, {"Ctrl+Q", "acSelElems"}, {"Ctrl+R", "acObjActions"}};
    for (const auto &[keys, name] : shortcuts)
        EXPECT_EQ(form->Action(QString::fromLatin1(name))->shortcut(), QKeySequence(QString::fromLatin1(keys))) << name;

    // Every action has a unique name, a caption and a category; every ribbon item names an action.
    QSet<QString> names;
    for (const TActionDef &d : MainActionDefs()) {
        // The check comes before the insert; afterwards every name would find itself.
        EXPECT_FALSE(names.contains(QString::fromLatin1(d.Name))) << d.Name;
        names.insert(QString::fromLatin1(d.Name));
        // Dereferencing reads the first character, so an empty string counts as a missing caption.
        EXPECT_TRUE(*d.Caption) << d.Name;
        EXPECT_TRUE(*d.Category) << d.Name;
    }
    for (const TRibbonItemDef &it : MainRibbonItems()) {
        EXPECT_TRUE(names.contains(QString::fromLatin1(it.Action))) << it.Action;
        const int tab = r->IndexOf(QString::fromUtf8(it.Tab));
        // Stops the test on an unknown tab name, because the index is used to fetch the page on
        // the next line.
        ASSERT_GE(tab, 0) << it.Tab;
        EXPECT_NE(r->Page(tab)->Group(QString::fromUtf8(it.Group)), nullptr) << it.Tab << " / " << it.Group;
    }

    // Actions of one group index are radio items.
    QAction *info = form->Action("acInfoObjMode");
    QAction *edit = form->Action("acEditObjMode");
    ASSERT_NE(info->actionGroup(), nullptr);
    EXPECT_EQ(info->actionGroup(), edit->actionGroup());
    EXPECT_TRUE(info->isChecked());
    // The actions share an exclusive group, so checking one unchecks the other without any handler
    // being run for that purpose.
    edit->setChecked(true);
    EXPECT_FALSE(info->isChecked());
    info->setChecked(true);
}

TEST_F(ServicesFixture, LeavingTheEditorTabAsksTheEditorAndReturnsToInfoMode)
{
    bool allow = false;
    int shown = 0, asked = 0;
    // Reads allow at the time of the call, so the test can change the editor's answer between two
    // attempts to leave the tab.
    MainHooks.EditorClose = [&] { ++asked; return allow; };
    MainHooks.EditorShow = [&] { ++shown; };
    TRibbon *r = form->MainMenuRibbon;
    // An action is enabled only if both the access layer and the state layer permit it. Both are
    // opened here, because there is no server to supply the rights and trigger does nothing on a
    // disabled action.
    form->SetActionEnabled(TMainCForm::TActionLayer::Access, QStringLiteral("acEditObjMode"), true);
    form->SetActionEnabled(TMainCForm::TActionLayer::State, QStringLiteral("acEditObjMode"), true);
    form->Action("acEditObjMode")->trigger();
    EXPECT_EQ(r->CurrentIndex(), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(form->Action("acEditObjMode")->isChecked());
    r->SetCurrentIndex(2); // the editor refuses: stay
    EXPECT_EQ(r->CurrentIndex(), 1);
    EXPECT_TRUE(form->Action("acEditObjMode")->isChecked());
    allow = true;
    r->SetCurrentIndex(2);
    EXPECT_EQ(r->CurrentIndex(), 2);
    EXPECT_TRUE(form->Action("acInfoObjMode")->isChecked());
    // One question for the refused attempt and one for the accepted one. Only a lower bound is
    // checked, so asking more than once per attempt is tolerated.
    EXPECT_GE(asked, 2);
}

TEST_F(ServicesFixture, SubsystemHandlersWireTheirActions)
{
    int runs = 0;
    MainHooks.Actions.insert(QStringLiteral("acEditPrin"), [&] { ++runs; });
    // A second window is needed because the fixture's own was built before the handler was
    // inserted.
    TMainCForm second;
    QAction *a = second.Action("acEditPrin");
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(second.Action("acEditNazn")->isEnabled()) << "no handler yet: disabled";
    // A wired handler does not override access: closing one layer is enough to disable the action.
    second.SetActionEnabled(TMainCForm::TActionLayer::Access, QStringLiteral("acEditPrin"), false);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(a->statusTip(), QString());
    EXPECT_EQ(second.Action("acSearch")->statusTip(), QStringLiteral("Найти на схеме объект"));
}

// The recorded names are the keys given to OpenMDIForm, which become the object names of the
// windows.
TEST_F(ServicesFixture, TabChangesHideAndShowTheCardsOfTheWindowsConcerned)
{
    QStringList calls;
    MainHooks.ShowFormCards = [&](QWidget *f, bool visible) { calls << f->objectName() + (visible ? "+" : "-"); };
    form->OpenMDIForm(QStringLiteral("ElemSchemForm1"), [](QWidget *o) { return PlainChild(o, QStringLiteral("Внутренняя схема")); });
    form->OpenMDIForm(QStringLiteral("SchemForm"), [](QWidget *o) { return PlainChild(o, QStringLiteral("Схема")); });
    // Drops the calls made while the windows were opening, so only the tab change is judged. It
    // must hide the cards of the window left before showing those of the window entered.
    calls.clear();
    form->FormsTabSet->setCurrentIndex(0);
    EXPECT_EQ(calls, (QStringList{"SchemForm-", "ElemSchemForm1+"}));
}

// Records every page as it is made on demand, then builds a second window whose pages are all made
// up front, and compares the two page by page.
TEST_F(ServicesFixture, ARibbonPageMadeOnFirstShowHasTheItemsOfOneMadeAtOnce)
{
    TRibbon *r = form->MainMenuRibbon;
    Settle();
    // Only the page in sight is made with the window; the others' actions work meanwhile.
    EXPECT_TRUE(r->Page(0)->Made());
    for (int t = 1; t < r->Count(); ++t)
        EXPECT_FALSE(r->Page(t)->Made()) << r->TabCaption(t).toStdString();
    EXPECT_TRUE(form->actions().contains(form->Action("acSearch")));
    EXPECT_FALSE(form->Action("acSearch")->shortcut().isEmpty());

    // Each page made as a user reaches it: its tab selected, then shown.
    QList<QStringList> lazy;
    for (int t = 0; t < r->Count(); ++t) {
        r->SetCurrentIndex(t);
        Settle();
        ASSERT_TRUE(r->Page(t)->Made());
        for (const TRibbonGroup *g : r->Page(t)->Groups())
            if (g->OnPage() && !g->IsCollapsed()) {
                EXPECT_TRUE(g->isVisible()) << g->objectName().toStdString();
            }
        lazy << PageItems(r->Page(t));
    }
    // The editor's page comes with its element panels put away.
    QStringList editorShown;
    for (const TRibbonGroup *g : r->Page(r->IndexOf(QStringLiteral("Редактор")))->Groups())
        if (g->Shown())
            editorShown << g->Caption();
    EXPECT_EQ(editorShown, (QStringList{QStringLiteral("Опции"), QStringLiteral("Операции"), QStringLiteral("Типы элементов")}));
    // Every item of the table is a button of its action in its group, in the table's order.
    for (const TRibbonItemDef &it : MainRibbonItems()) {
        const TRibbonGroup *g = r->Page(r->IndexOf(QString::fromUtf8(it.Tab)))->Group(QString::fromUtf8(it.Group));
        ASSERT_NE(g, nullptr) << it.Tab << " / " << it.Group;
        bool found = false;
        // Compares action pointers, so a button that merely has the same caption does not count.
        for (const QToolButton *b : g->Buttons())
            found = found || b->defaultAction() == form->Action(QString::fromLatin1(it.Action));
        EXPECT_TRUE(found) << it.Action;
    }
    r->SetCurrentIndex(0);
    // The first window can go now, since lazy holds only strings.
    form.reset();

    // The same window with every page made at once, before it is first shown.
    form = std::make_unique<TMainCForm>();
    form->MainMenuRibbon->MakePages();
    form->resize(1000, 700);
    form->show();
    Settle();
    r = form->MainMenuRibbon;
    for (int t = 0; t < r->Count(); ++t) {
        SCOPED_TRACE(r->TabCaption(t).toStdString());
        // value gives an empty list for a missing index, so an extra page in the second window
        // appears as a failed comparison and not as an invalid access.
        EXPECT_EQ(PageItems(r->Page(t)), lazy.value(t));
    }
}

// Visits every tab at three window widths and checks which groups are collapsed and where they
// lie.
TEST_F(ServicesFixture, TheRibbonFitsItsWindow)
{
    TRibbon *r = form->MainMenuRibbon;
    for (const int width : {1024, 1280, 1920}) {
        SCOPED_TRACE(width);
        form->resize(width, 800);
        Settle();
        for (int t = 0; t < r->Count(); ++t) {
            SCOPED_TRACE(r->TabCaption(t).toStdString());
            r->SetCurrentIndex(t);
            Settle();
            TRibbonPage *p = r->Page(t);
            ASSERT_EQ(r->CurrentIndex(), t);
            // Makes sure the page was really laid out at the new width before any geometry is
            // read; at 1024 it has to be wider than 984.
            ASSERT_GT(p->width(), width - 40);
            bool folded = false;
            // Setting this variable saves a picture of each tab for viewing by eye; it has no
            // effect on the checks.
            if (qEnvironmentVariableIsSet("RIBBON_SHOTS"))
                r->grab().save(QStringLiteral("/tmp/ribbon_%1_%2.png").arg(width).arg(t));
            for (TRibbonGroup *g : p->Groups()) {
                if (!g->OnPage()) {
                    EXPECT_FALSE(g->isVisible()) << "a group with nothing to show takes no room";
                    continue;
                }
                // Collapsed groups are the rightmost ones; everything lies inside the page.
                if (folded) {
                    EXPECT_TRUE(g->IsCollapsed()) << g->objectName().toStdString();
                }
                // Once set, the flag stays set for the rest of the page, so any expanded group to
                // the right of a collapsed one fails the check above.
                folded = folded || g->IsCollapsed();
                // A collapsed group is represented on the page by its button, so the button's
                // geometry is the one that must lie inside the page.
                const QWidget *w = g->IsCollapsed() ? static_cast<QWidget *>(g->CollapsedButton()) : g;
                EXPECT_TRUE(w->isVisible()) << g->objectName().toStdString();
                EXPECT_LE(w->geometry().right(), p->width()) << g->objectName().toStdString();
            }
            if (p->FullWidth() <= p->width()) {
                EXPECT_FALSE(folded) << "nothing collapses while everything fits";
            }
            if (width == 1920 && r->TabCaption(t) == QStringLiteral("Схема")) {
                EXPECT_FALSE(folded) << "the schematic tab fits a wide window";
            }
            if (width == 1920 && r->TabCaption(t) == QStringLiteral("Справочники")) {
                const TRibbonGroup *styles = p->Group(QStringLiteral("Стили"));
                ASSERT_NE(styles, nullptr);
                EXPECT_TRUE(styles->isVisible() && !styles->IsCollapsed()) << "the styles stay in sight";
            }
        }
        r->SetCurrentIndex(0);
    }
}
