// The ribbon widget: tabs, groups, buttons over actions, drop-downs and the tab-change veto.
#include "platform/Ribbon.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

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
    TRibbonGroup *unnamed = p1->AddGroup(QString(), QStringLiteral("#view"));
    EXPECT_EQ(p1->Group(QStringLiteral("Режимы")), named);
    EXPECT_EQ(p1->Group(QStringLiteral("#view")), unnamed);
    EXPECT_EQ(p2->Group(QStringLiteral("Режимы")), nullptr);
    EXPECT_TRUE(unnamed->Caption().isEmpty());

    QAction big(QStringLiteral("Поиск")), s1(QStringLiteral("А")), s2(QStringLiteral("Б")), s3(QStringLiteral("В")), s4(QStringLiteral("Г"));
    big.setObjectName(QStringLiteral("acSearch"));
    QToolButton *b = named->AddLargeButton(&big);
    EXPECT_EQ(b->defaultAction(), &big);
    EXPECT_EQ(b->objectName(), QStringLiteral("btn_acSearch"));
    QList<QToolButton *> small;
    for (QAction *a : {&s1, &s2, &s3, &s4})
        small << named->AddSmallButton(a);
    r.resize(800, 140);
    r.show();
    // Three small buttons to a column: the fourth starts a new one.
    EXPECT_EQ(small[0]->x(), small[2]->x());
    EXPECT_LT(small[0]->y(), small[1]->y());
    EXPECT_GT(small[3]->x(), small[0]->x());
    // A hidden or disabled action hides or disables its button.
    s2.setVisible(false);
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
    r.OnTabChange = [&](int n, int o) {
        asked << std::make_pair(n, o);
        return allow;
    };
    r.SetCurrentIndex(1);
    EXPECT_EQ(r.CurrentIndex(), 0);
    allow = true;
    r.SetCurrentIndex(2);
    EXPECT_EQ(r.CurrentIndex(), 2);
    EXPECT_EQ(asked, (QList<std::pair<int, int>>{{1, 0}, {2, 0}}));
    r.SetTabVisible(1, false);
    EXPECT_FALSE(r.IsTabVisible(1));
    EXPECT_TRUE(r.IsTabVisible(2));
    EXPECT_FALSE(r.IsTabVisible(7));
}

TEST(Ribbon, ScreenTips)
{
    EXPECT_EQ(TRibbon::ScreenTip(QStringLiteral("&Каскад"), QString()), QStringLiteral("Каскад"));
    EXPECT_EQ(TRibbon::ScreenTip(QStringLiteral("Поиск"), QStringLiteral("Найти <объект>")),
              QStringLiteral("<b>Поиск</b><br/>Найти &lt;объект&gt;"));
}
