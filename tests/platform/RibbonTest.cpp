// The ribbon widget: tabs, groups, buttons over actions, drop-downs and the tab-change veto.
#include "platform/Ribbon.h"
#include <QAction>
#include <QLabel>
#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

// The actions are locals declared after the ribbon, so they are destroyed first, while the buttons
// built over them still exist.
TEST(Ribbon, TabsGroupsAndButtonsFollowTheirActions)
{
    TRibbon r;
    TRibbonPage *p1 = r.AddTab(QStringLiteral("Схема"), QStringLiteral("1"));
    TRibbonPage *p2 = r.AddTab(QStringLiteral("Окна"));
    EXPECT_EQ(r.Count(), 2);
    EXPECT_EQ(r.IndexOf(QStringLiteral("Окна")), 1);
    EXPECT_EQ(r.IndexOf(QStringLiteral("Нет")), -1);
    EXPECT_EQ(r.CurrentIndex(), 0);

    TRibbonGroup *named = p1->AddGroup(QStringLiteral("Режимы"));
    // With no caption, the group is found by its second argument instead; Group() on the page
    // accepts either, and Caption() stays empty rather than showing the key.
    TRibbonGroup *unnamed = p1->AddGroup(QString(), QStringLiteral("#view"));
    EXPECT_EQ(p1->Group(QStringLiteral("Режимы")), named);
    EXPECT_EQ(p1->Group(QStringLiteral("#view")), unnamed);
    EXPECT_EQ(p2->Group(QStringLiteral("Режимы")), nullptr);
    EXPECT_TRUE(unnamed->Caption().isEmpty());

    QAction big(QStringLiteral("Поиск")), s1(QStringLiteral("А")), s2(QStringLiteral("Б")), s3(QStringLiteral("В")), s4(QStringLiteral("Г"));
    big.setObjectName(QStringLiteral("acSearch"));
    QToolButton *b = named->AddLargeButton(&big);
    EXPECT_EQ(b->defaultAction(), &big);
    // The button takes its object name from the action's, prefixed with "btn_", so the action must
    // be named before the button is added.
    EXPECT_EQ(b->objectName(), QStringLiteral("btn_acSearch"));
    QList<QToolButton *> small;
    for (QAction *a : {&s1, &s2, &s3, &s4})
        small << named->AddSmallButton(a);
    // Positions need a laid-out ribbon, and isVisible() is true only when every ancestor is shown,
    // so sizing and showing come before the checks below.
    r.resize(800, 140);
    r.show();
    // Three small buttons to a column: the fourth starts a new one.
    EXPECT_EQ(small[0]->x(), small[2]->x());
    EXPECT_LT(small[0]->y(), small[1]->y());
    EXPECT_GT(small[3]->x(), small[0]->x());
    // A hidden or disabled action hides or disables its button.
    s2.setVisible(false);
    // No events are processed between the change to the action and this check, so the button has
    // to follow at once.
    EXPECT_FALSE(small[1]->isVisible());
    s2.setVisible(true);
    EXPECT_TRUE(small[1]->isVisible());
    s3.setEnabled(false);
    EXPECT_FALSE(small[2]->isEnabled());

    QAction drop(QStringLiteral("Выделение")), i1(QStringLiteral("Снять")), i2(QStringLiteral("Показать"));
    QToolButton *d = unnamed->AddDropDown(&drop, {&i1, &i2}, false, true);
    ASSERT_NE(d->menu(), nullptr);
    EXPECT_EQ(d->menu()->actions(), (QList<QAction *>{&i1, &i2}));
    EXPECT_EQ(d->popupMode(), QToolButton::MenuButtonPopup);
    auto *edit = new QLineEdit;
    // AddControl returns the row that holds both the label and the control, not the control
    // itself.
    QWidget *row = unnamed->AddControl(edit, QStringLiteral("Контур"));
    EXPECT_TRUE(row->isAncestorOf(edit));
    ASSERT_NE(row->findChild<QLabel *>(), nullptr);
    EXPECT_EQ(row->findChild<QLabel *>()->text(), QStringLiteral("Контур"));
}

TEST(Ribbon, TabChangeCanBeRefusedAndTabsHidden)
{
    TRibbon r;
    r.AddTab(QStringLiteral("А"));
    r.AddTab(QStringLiteral("Б"));
    r.AddTab(QStringLiteral("В"));
    QList<std::pair<int, int>> asked;
    bool allow = false;
    // The hook gets the new index, then the old one, and its answer decides whether the change
    // goes ahead. It captures allow by reference, so setting the flag later changes the answer
    // without installing a new hook.
    r.OnTabChange = [&](int n, int o) {
        asked << std::make_pair(n, o);
        return allow;
    };
    r.SetCurrentIndex(1);
    EXPECT_EQ(r.CurrentIndex(), 0);
    allow = true;
    r.SetCurrentIndex(2);
    EXPECT_EQ(r.CurrentIndex(), 2);
    // The refused change left the current index at 0, so the second request is reported as {2, 0}
    // and not {2, 1}.
    EXPECT_EQ(asked, (QList<std::pair<int, int>>{{1, 0}, {2, 0}}));
    r.SetTabVisible(1, false);
    EXPECT_FALSE(r.IsTabVisible(1));
    EXPECT_TRUE(r.IsTabVisible(2));
    // There are three tabs, so 7 is out of range and simply counts as not visible.
    EXPECT_FALSE(r.IsTabVisible(7));
}

TEST(Ribbon, ScreenTips)
{
    // The mnemonic ampersand is dropped, and without a description the tip is the bare caption
    // with no markup.
    EXPECT_EQ(TRibbon::ScreenTip(QStringLiteral("&Каскад"), QString()), QStringLiteral("Каскад"));
    // A description turns the tip into rich text, so its angle brackets must be escaped or they
    // would be read as a tag.
    EXPECT_EQ(TRibbon::ScreenTip(QStringLiteral("Поиск"), QStringLiteral("Найти <объект>")),
              QStringLiteral("<b>Поиск</b><br/>Найти &lt;объект&gt;"));
}

namespace {
// A page of groups of large buttons, each group about as wide as its buttons.
struct FitPage
{
    FitPage()
    {
        page = ribbon.AddTab(QStringLiteral("Схема"));
        for (int g = 0; g < 6; ++g) {
            TRibbonGroup *group = page->AddGroup(g == 2 ? QString() : QStringLiteral("Группа %1").arg(g), QStringLiteral("#g%1").arg(g));
            for (int b = 0; b < 4; ++b) {
                // The ribbon owns the actions. They are appended group by group, so action b of
                // group g is actions[g * 4 + b]; for example, group 5 starts at actions[20].
                auto *a = new QAction(QStringLiteral("Команда %1-%2").arg(g).arg(b), &ribbon);
                a->setObjectName(QStringLiteral("ac%1_%2").arg(g).arg(b));
                group->AddLargeButton(a);
                actions << a;
            }
        }
        empty = page->AddGroup(QStringLiteral("Пустая"), QStringLiteral("#empty"));
    }
    void Width(int w)
    {
        ribbon.resize(w, 140);
        if (!ribbon.isVisible())
            ribbon.show();
        // Pending show and resize events are delivered before the explicit Relayout, so the checks
        // see the layout for the new width.
        QCoreApplication::processEvents();
        page->Relayout();
    }
    // Groups off the page are skipped, so an index here matches one in Groups() only while no
    // earlier group has left the page. The empty group comes last and does not shift the others.
    QList<bool> Collapsed() const
    {
        QList<bool> c;
        for (TRibbonGroup *g : page->Groups())
            if (g->OnPage())
                c << g->IsCollapsed();
        return c;
    }
    TRibbon ribbon;
    TRibbonPage *page;
    TRibbonGroup *empty;
    QList<QAction *> actions;
};

// Every group on the page lies inside it, as itself or as its collapsed button.
void ExpectInside(const TRibbonPage *page)
{
    for (TRibbonGroup *g : page->Groups()) {
        if (!g->OnPage())
            continue;
        const QWidget *w = g->IsCollapsed() ? static_cast<QWidget *>(g->CollapsedButton()) : g;
        EXPECT_TRUE(w->isVisible()) << g->objectName().toStdString();
        EXPECT_LE(w->geometry().right(), page->width()) << g->objectName().toStdString();
    }
}
} // namespace

TEST(Ribbon, GroupsThatDoNotFitCollapseFromTheRightAndComeBack)
{
    FitPage f;
    const int full = f.page->FullWidth();
    f.Width(full + 20);
    EXPECT_EQ(f.Collapsed(), QList<bool>(6, false));
    EXPECT_FALSE(f.empty->isVisible()) << "a group without items takes no room";
    ExpectInside(f.page);

    // Narrower: the rightmost groups collapse, and only they.
    f.Width(full * 2 / 3);
    const QList<bool> c = f.Collapsed();
    ASSERT_TRUE(c.contains(true));
    EXPECT_FALSE(c.first());
    // From the first collapsed group on, every later one must be collapsed too: false, false,
    // true, true passes, while a false after a true fails.
    for (int i = int(c.indexOf(true)); i < c.size(); ++i)
        EXPECT_TRUE(c[i]) << "collapsed groups are the rightmost ones: " << i;
    ExpectInside(f.page);
    TRibbonGroup *last = f.page->Groups()[5];
    EXPECT_TRUE(last->CollapsedButton()->text().startsWith(QStringLiteral("Группа 5")));
    EXPECT_FALSE(last->isVisible());

    // Very narrow: everything that can collapse does; the unnamed group shows its first item.
    f.Width(200);
    EXPECT_EQ(f.Collapsed(), QList<bool>(6, true));
    // Group 2 was created without a caption, so its collapsed button borrows the text of its first
    // item, "Команда 2-0".
    EXPECT_TRUE(f.page->Groups()[2]->CollapsedButton()->text().startsWith(QStringLiteral("Команда")));

    // Wide again: all back.
    f.Width(full + 20);
    EXPECT_EQ(f.Collapsed(), QList<bool>(6, false));
    ExpectInside(f.page);
}

TEST(Ribbon, ACollapsedGroupDropsDownWithItsOwnItemsAndReturns)
{
    FitPage f;
    f.Width(f.page->FullWidth() / 2);
    TRibbonGroup *last = f.page->Groups()[5];
    ASSERT_TRUE(last->IsCollapsed());
    // The control is added while the group is already collapsed, so it must still end up inside
    // the group's drop-down frame.
    auto *edit = new QLineEdit;
    last->AddControl(edit, QStringLiteral("Поле"));
    f.page->Relayout();

    last->CollapsedButton()->click();
    ASSERT_NE(last->DropDownFrame(), nullptr);
    EXPECT_TRUE(last->DropDownFrame()->isVisible());
    EXPECT_TRUE(last->isVisible());
    EXPECT_TRUE(last->DropDownFrame()->isAncestorOf(edit)) << "controls drop down with their group";
    int runs = 0;
    // Index 20 is 5 * 4 + 0, the first action of the last group with buttons, so clicking that
    // group's first button must trigger it exactly once.
    QObject::connect(f.actions[20], &QAction::triggered, [&runs] { ++runs; });
    last->Buttons().first()->click();
    EXPECT_EQ(runs, 1);

    last->DropDownFrame()->close();
    // The frame is expected to be gone, and the group back under the page, only after events have
    // been processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(last->DropDownFrame(), nullptr);
    EXPECT_EQ(last->parentWidget(), f.page);
    EXPECT_FALSE(last->isVisible());
    EXPECT_TRUE(last->CollapsedButton()->isVisible());

    // Widening while it is collapsed puts the group itself back on the page.
    f.Width(f.page->FullWidth() + 20);
    EXPECT_TRUE(last->isVisible());
    EXPECT_FALSE(last->CollapsedButton()->isVisible());
}

TEST(Ribbon, HiddenActionsAndHiddenGroupsGiveTheirRoomBack)
{
    FitPage f;
    // Ten pixels too few is enough to collapse the last group, and hiding any whole group frees
    // more than that.
    f.Width(f.page->FullWidth() - 10);
    ASSERT_TRUE(f.page->Groups()[5]->IsCollapsed());
    // A group whose actions are all hidden leaves the page; the others fit again.
    for (int b = 0; b < 4; ++b)
        f.actions[4 + b]->setVisible(false);
    // Unlike Width(), nothing here calls Relayout: processing events alone must bring the page up
    // to date.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.page->Groups()[1]->OnPage());
    EXPECT_FALSE(f.page->Groups()[1]->isVisible());
    EXPECT_FALSE(f.page->Groups()[5]->IsCollapsed());
    // The owner hides a group.
    f.page->Groups()[1]->SetShown(false);
    // The group has a visible action again, yet it stays hidden, because SetShown(false) outweighs
    // the state of its items.
    f.actions[4]->setVisible(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.page->Groups()[1]->isVisible());
    f.page->Groups()[1]->SetShown(true);
    QCoreApplication::processEvents();
    // One visible action out of four is enough to bring the group back once its owner shows it.
    EXPECT_TRUE(f.page->Groups()[1]->isVisible());
}
