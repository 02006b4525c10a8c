#pragma once
// The ribbon: a row of tabs, each a page of captioned groups holding large buttons, columns of
// small buttons, drop-downs and arbitrary controls. Buttons are views of QActions owned elsewhere
// (the main window); the ribbon owns no commands of its own. A page fits its width: when its
// groups do not fit, the rightmost ones collapse, each into one drop-down button with the group's
// caption that opens the group below it, and come back as the page widens.
#include <QFrame>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <functional>

class QStackedWidget;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;

class TRibbonGroup : public QFrame
{
    Q_OBJECT
public:
    TRibbonGroup(const QString &caption, QWidget *parent = nullptr);
    QString Caption() const { return fCaption; }

    // A tall button with the image above the caption.
    QToolButton *AddLargeButton(QAction *action);
    // A low button; small buttons stack three to a column.
    QToolButton *AddSmallButton(QAction *action);
    // A button with a drop-down list of further actions. Split: the button itself runs the action
    // and an arrow opens the list; otherwise the button only opens the list.
    QToolButton *AddDropDown(QAction *action, const QList<QAction *> &items, bool large, bool split);
    // A control with an optional caption to its left, stacked like small buttons.
    QWidget *AddControl(QWidget *control, const QString &label = QString());
    // Starts a new column for the following small items.
    void NewColumn();

    QList<QToolButton *> Buttons() const { return fButtons; }

    // Whether the owner shows the group (true from creation). The group is on its page when the
    // owner shows it and it has an item to show.
    void SetShown(bool shown);
    bool Shown() const { return fShown; }
    // A control, or a button whose action is visible.
    bool HasVisibleItems() const;
    bool OnPage() const { return fShown && HasVisibleItems(); }
    // Collapsed into its drop-down button for lack of room.
    bool IsCollapsed() const { return fCollapsed; }
    // The button the group collapses into; its caption is the group's, or for an unnamed group
    // the first item's.
    QToolButton *CollapsedButton() const { return fCollapsedButton; }
    QString CollapsedCaption() const;
    // The frame a collapsed group drops down in; none while it is closed.
    QWidget *DropDownFrame() const { return fDropDown; }

signals:
    // An item came or went (an action was shown or hidden, a control added).
    void ItemsChanged();

private:
    friend class TRibbonPage;
    QVBoxLayout *Column();
    QWidget *PlaceSmall(QWidget *w);
    void Track(QToolButton *b);
    void SetCollapsed(bool collapsed);
    void RefreshCollapsedButton();
    void OpenDropDown();
    void CloseDropDown();
    QString fCaption;
    QHBoxLayout *fItems;
    QVBoxLayout *fColumn = nullptr;
    int fInColumn = 0;
    int fControls = 0;
    QList<QToolButton *> fButtons;
    bool fShown = true;
    bool fCollapsed = false;
    QToolButton *fCollapsedButton = nullptr;
    QPointer<QFrame> fDropDown;
};

class TRibbonPage : public QWidget
{
    Q_OBJECT
public:
    explicit TRibbonPage(QWidget *parent = nullptr);
    // key names the group for look-ups; an unnamed group has an empty caption and a key of its own.
    TRibbonGroup *AddGroup(const QString &caption, const QString &key = QString());
    // The groups and items made on first need by Maker: when the page is about to be shown or its
    // groups are asked for. Until then the page holds none, and the actions alone stand for it.
    void SetMaker(std::function<void(TRibbonPage &)> Maker);
    bool Made() const { return !fMaker; }
    void Make() const;
    QList<TRibbonGroup *> Groups() const;
    TRibbonGroup *Group(const QString &key) const;
    // The group if the page is made; a page not made is not made by asking.
    TRibbonGroup *MadeGroup(const QString &key) const;
    // Places the groups for the page's width now (it happens by itself on resizing and on
    // changes of the groups' items).
    void Relayout();
    // Width of the groups when none is collapsed.
    int FullWidth() const;

    // The page takes whatever width it is given.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void RelayoutLater();
    mutable std::function<void(TRibbonPage &)> fMaker;
    QList<TRibbonGroup *> fGroups;
    QList<QFrame *> fSeparators;
    bool fRelayoutPosted = false;
};

class TRibbon : public QWidget
{
    Q_OBJECT
public:
    explicit TRibbon(QWidget *parent = nullptr);

    // Adds a tab; the key tip is shown after the caption as a hint of its number key.
    TRibbonPage *AddTab(const QString &caption, const QString &keyTip = QString());
    int Count() const { return int(fPages.size()); }
    TRibbonPage *Page(int index) const { return fPages.value(index); }
    QString TabCaption(int index) const;
    int IndexOf(const QString &caption) const;
    int CurrentIndex() const { return fTabs->currentIndex(); }
    // Selecting a tab runs OnTabChange first; a false answer keeps the current tab.
    void SetCurrentIndex(int index);
    void SetTabVisible(int index, bool visible);
    bool IsTabVisible(int index) const;
    // Makes every page not made yet (for look-ups by a button's name across the ribbon).
    void MakePages() const;
    // Makes pages in turn until one holds a button of Action; that button, or none.
    QToolButton *MakeButtonOf(const QAction *Action) const;

    // The application button at the left of the tabs and its menu.
    void SetApplicationMenu(const QString &caption, QMenu *menu);
    QToolButton *ApplicationButton() const { return fAppButton; }

    // (new index, old index) -> whether the change is allowed.
    std::function<bool(int, int)> OnTabChange;

    // Text of a screen tip: the caption as a header and the hint below it.
    static QString ScreenTip(const QString &caption, const QString &hint);

signals:
    void CurrentChanged(int index);

private:
    void TabBarChanged(int index);
    QTabBar *fTabs;
    QStackedWidget *fStack;
    QToolButton *fAppButton;
    QList<TRibbonPage *> fPages;
    QList<QString> fCaptions;
    int fCurrent = -1;
    bool fReverting = false;
};
