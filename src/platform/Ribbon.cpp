/*
 * Builds a tabbed ribbon whose pages fold their groups into drop-down buttons when the width runs
 * short. Buttons follow their actions: a change reaches the group as ItemsChanged, which posts one
 * Relayout on the page, and Relayout decides which groups stay open and places everything by hand.
 * A folded group is moved into a popup frame while it is dropped down and returns to its page when
 * the frame hides. Pages can be filled late by a maker, which runs when the page is shown or first
 * asked for its groups. Tab changes go through TabBarChanged, where a callback may refuse them.
 */
#include "platform/Ribbon.h"
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int SmallPerColumn = 3;
constexpr int LargeIcon = 32;
constexpr int SmallIcon = 16;

// A long caption of a large button goes on two lines, split at the space nearest its middle.
QString WrapCaption(const QString &text)
{
    // Captions of up to 12 characters, or without a space, stay on one line. "Save all documents"
    // has 18, so its middle is 9; of the spaces at 4 and 8 the second is nearer, and the break
    // goes after "all". On a tie the left space wins.
    if (text.size() <= 12)
        return text;
    int best = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') && (best < 0 || qAbs(i - text.size() / 2) < qAbs(best - text.size() / 2)))
            best = i;
    if (best < 0)
        return text;
    QString out = text;
    out[best] = QLatin1Char('\n');
    return out;
}

// The ribbon's colours are palettes, not a style sheet: under a style sheet every button goes
// through the style-sheet style when it is created, polished and drawn (most of building the
// ribbon's hundreds of buttons).
void SetRibbonColor(QWidget *w, QPalette::ColorRole role, QRgb color, bool fill = false)
{
    QPalette p = w->palette();
    // Sets the role for the active, inactive and disabled groups alike; the colour comes out
    // opaque, as QColor ignores the alpha byte of a QRgb.
    p.setColor(role, QColor(color));
    w->setPalette(p);
    if (fill)
        w->setAutoFillBackground(true);
}

// Button texts: dark, light grey when disabled.
const QPalette &RibbonButtonPalette()
{
    // Built once, on first use, and shared by the ribbon's buttons; the disabled group needs its
    // own entry to look grey.
    static const QPalette palette = [] {
        QPalette p;
        p.setColor(QPalette::Active, QPalette::ButtonText, QColor(0x202020));
        p.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0x202020));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a9a9a));
        return p;
    }();
    return palette;
}

QToolButton *MakeRibbonToolButton(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setPalette(RibbonButtonPalette());
    return b;
}

QToolButton *MakeButton(QAction *action, bool large, QWidget *parent)
{
    auto *b = MakeRibbonToolButton(parent);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    if (large) {
        // The style is chosen once, from the icon the action has now; an icon set on the action
        // later does not change it.
        b->setToolButtonStyle(action->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(LargeIcon, LargeIcon));
        b->setMinimumHeight(66);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    } else {
        b->setToolButtonStyle(action->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(SmallIcon, SmallIcon));
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    // The name is taken from the action here, so the action needs its object name before its
    // button is made.
    b->setObjectName(QStringLiteral("btn_") + action->objectName());
    // A hidden action hides its button; a large button keeps its caption wrapped.
    if (!action->isVisible())
        b->setVisible(false);
    auto sync = [b, action, large] {
        // isHidden() is the button's own flag, not its page's, so the comparison also holds on a
        // page that is not shown. setVisible runs only on a real difference.
        if (b->isHidden() == action->isVisible())
            b->setVisible(action->isVisible());
        // The tool button takes over the action's plain text whenever the action changes, so the
        // wrapped form has to be put back each time.
        if (large)
            b->setText(WrapCaption(action->text()));
    };
    sync();
    // With the button as context, the connection ends when the button is destroyed.
    QObject::connect(action, &QAction::changed, b, sync);
    return b;
}
} // namespace

TRibbonGroup::TRibbonGroup(const QString &caption, QWidget *parent) : QFrame(parent), fCaption(caption)
{
    setFrameShape(QFrame::NoFrame);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 1);
    outer->setSpacing(1);
    fItems = new QHBoxLayout;
    fItems->setSpacing(2);
    fItems->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the items the spare height and keeps the caption at the bottom edge.
    outer->addLayout(fItems, 1);
    auto *label = new QLabel(caption, this);
    label->setObjectName(QStringLiteral("RibbonGroupCaption"));
    SetRibbonColor(label, QPalette::WindowText, 0x505050);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    outer->addWidget(label);
}

QVBoxLayout *TRibbonGroup::Column()
{
    // Small items fill a column from the top, three to a column: of five, three go in the first
    // and two in the second.
    if (!fColumn || fInColumn >= SmallPerColumn) {
        fColumn = new QVBoxLayout;
        fColumn->setSpacing(1);
        fColumn->setContentsMargins(0, 0, 0, 0);
        fColumn->setAlignment(Qt::AlignTop);
        fItems->addLayout(fColumn);
        fInColumn = 0;
    }
    return fColumn;
}

void TRibbonGroup::NewColumn()
{
    // Only forgets the column, which stays in the layout with its items; the next small item opens
    // a new one.
    fColumn = nullptr;
    fInColumn = 0;
}

QWidget *TRibbonGroup::PlaceSmall(QWidget *w)
{
    Column()->addWidget(w);
    ++fInColumn;
    return w;
}

void TRibbonGroup::Track(QToolButton *b)
{
    fButtons << b;
    // Any change of the action, its visibility or text included, may alter the group's width, so
    // it is passed on to the page. The default action must already be set when a button gets here.
    connect(b->defaultAction(), &QAction::changed, this, &TRibbonGroup::ItemsChanged);
    emit ItemsChanged();
}

QToolButton *TRibbonGroup::AddLargeButton(QAction *action)
{
    auto *b = MakeButton(action, true, this);
    fItems->addWidget(b);
    // Small items added later then stand to the right of the large button instead of filling up a
    // column on its left.
    NewColumn();
    Track(b);
    return b;
}

QToolButton *TRibbonGroup::AddSmallButton(QAction *action)
{
    auto *b = MakeButton(action, false, this);
    PlaceSmall(b);
    Track(b);
    return b;
}

QToolButton *TRibbonGroup::AddDropDown(QAction *action, const QList<QAction *> &items, bool large, bool split)
{
    auto *b = MakeButton(action, large, this);
    // The menu belongs to the button and goes with it; adding the actions does not make the menu
    // their owner.
    auto *menu = new QMenu(b);
    menu->addActions(items);
    b->setMenu(menu);
    // Split: the main part triggers the action and only the arrow opens the menu. Otherwise a
    // press anywhere opens the menu and the action itself is not triggered.
    b->setPopupMode(split ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    if (large) {
        fItems->addWidget(b);
        NewColumn();
    } else {
        PlaceSmall(b);
    }
    Track(b);
    return b;
}

QWidget *TRibbonGroup::AddControl(QWidget *control, const QString &label)
{
    control->setParent(this);
    // The count is not lowered again, so a group that has been given a control counts as having
    // visible items from then on, whatever the control's own visibility.
    ++fControls;
    QWidget *placed = control;
    if (!label.isEmpty()) {
        placed = new QWidget(this);
        auto *h = new QHBoxLayout(placed);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        auto *l = new QLabel(label, placed);
        l->setBuddy(control);
        h->addWidget(l);
        h->addWidget(control, 1);
    }
    PlaceSmall(placed);
    emit ItemsChanged();
    // With a label this is the wrapper around both, so hiding the returned widget hides the label
    // too; without one it is the control itself.
    return placed;
}

void TRibbonGroup::SetShown(bool shown)
{
    if (fShown == shown)
        return;
    fShown = shown;
    emit ItemsChanged();
}

bool TRibbonGroup::HasVisibleItems() const
{
    if (fControls > 0)
        return true;
    for (const QToolButton *b : fButtons)
        if (b->defaultAction() && b->defaultAction()->isVisible())
            return true;
    return false;
}

QString TRibbonGroup::CollapsedCaption() const
{
    if (!fCaption.isEmpty())
        return fCaption;
    // A group without a caption borrows the text of its first visible action, with the mnemonic
    // mark removed; with no such action the result is empty.
    for (const QToolButton *b : fButtons)
        if (b->defaultAction() && b->defaultAction()->isVisible())
            return b->defaultAction()->text().remove(QLatin1Char('&'));
    return QString();
}

void TRibbonGroup::SetCollapsed(bool collapsed)
{
    // Set before the frame is closed, because closing runs CloseDropDown, which lays out the page
    // again while this call is still under way.
    fCollapsed = collapsed;
    if (!collapsed && fDropDown)
        fDropDown->close();
}

void TRibbonGroup::RefreshCollapsedButton()
{
    if (fCollapsedButton)
        fCollapsedButton->setText(WrapCaption(CollapsedCaption()) + QStringLiteral(" ▾"));
}

namespace {
// The frame a collapsed group drops down in; tells when it closes.
class TRibbonDropDown : public QFrame
{
public:
    TRibbonDropDown(QWidget *parent, std::function<void()> onClose) : QFrame(parent, Qt::Popup), fOnClose(std::move(onClose))
    {
        setObjectName(QStringLiteral("RibbonDropDown"));
        setFrameShape(QFrame::StyledPanel);
        SetRibbonColor(this, QPalette::Window, 0xe8e8e8, true);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(1, 1, 1, 1);
    }

protected:
    void hideEvent(QHideEvent *event) override
    {
        QFrame::hideEvent(event);
        // The callback is taken out before it runs, so a second hide of the same frame does not
        // call it again.
        if (auto f = std::exchange(fOnClose, nullptr))
            f();
    }

private:
    std::function<void()> fOnClose;
};
} // namespace

void TRibbonGroup::OpenDropDown()
{
    // A click does nothing while the group is unfolded or already dropped down.
    if (!fCollapsed || fDropDown || !fCollapsedButton)
        return;
    QWidget *page = parentWidget();
    auto *frame = new TRibbonDropDown(page, [this] { CloseDropDown(); });
    // Set before the group moves, so that a Relayout meanwhile sees the frame and leaves the group
    // shown.
    fDropDown = frame;
    setParent(frame);
    frame->layout()->addWidget(this);
    // Changing the parent hides a widget, so the group has to be shown again, and before the frame
    // is sized around it.
    show();
    frame->adjustSize();
    frame->move(fCollapsedButton->mapToGlobal(QPoint(0, fCollapsedButton->height())));
    frame->show();
}

void TRibbonGroup::CloseDropDown()
{
    QFrame *frame = fDropDown;
    // Cleared first: the Relayout below must find the group without a frame, and a repeated call
    // returns at once.
    fDropDown = nullptr;
    if (!frame)
        return;
    auto *page = qobject_cast<TRibbonPage *>(frame->parentWidget());
    hide();
    // The group leaves the frame before the frame is deleted, or it would be deleted with it as
    // its child.
    setParent(page);
    // Deferred, because this runs from the frame's own hideEvent.
    frame->deleteLater();
    // The group is hidden now; the layout shows it again if there is room for it, or else its
    // folded button.
    if (page)
        page->Relayout();
}

TRibbonPage::TRibbonPage(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
}

TRibbonGroup *TRibbonPage::AddGroup(const QString &caption, const QString &key)
{
    auto *g = new TRibbonGroup(caption, this);
    // The name serves as the key that MadeGroup compares; without a key the caption does.
    g->setObjectName(key.isEmpty() ? caption : key);
    auto *b = MakeRibbonToolButton(this);
    b->setObjectName(QStringLiteral("collapsed_") + g->objectName());
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumHeight(66);
    b->hide();
    // The group is built without this button, so its text can only be filled in from here on.
    g->fCollapsedButton = b;
    g->RefreshCollapsedButton();
    connect(b, &QToolButton::clicked, g, &TRibbonGroup::OpenDropDown);
    connect(g, &TRibbonGroup::ItemsChanged, this, &TRibbonPage::RelayoutLater);
    auto *sep = new QFrame(this);
    sep->setObjectName(QStringLiteral("RibbonSeparator"));
    sep->setFrameShape(QFrame::VLine);
    SetRibbonColor(sep, QPalette::WindowText, 0xb8b8b8);
    // Groups and separators are appended in pairs, since Relayout finds a group's separator by the
    // group's index.
    fGroups << g;
    fSeparators << sep;
    RelayoutLater();
    return g;
}

void TRibbonPage::SetMaker(std::function<void(TRibbonPage &)> Maker)
{
    fMaker = std::move(Maker);
    // A page already on screen gets no show event to run the maker, so it runs at once.
    if (isVisible())
        Make();
}

void TRibbonPage::Make() const
{
    if (!fMaker)
        return;
    // taken first: the maker's own look-ups find the page made
    const auto make = std::move(fMaker);
    // A moved-from std::function may still hold something, so it is emptied outright; the maker
    // runs once.
    fMaker = nullptr;
    auto *self = const_cast<TRibbonPage *>(this);
    make(*self);
    // A page that is not visible gets its layout from showEvent instead.
    if (isVisible())
        self->Relayout();
}

QList<TRibbonGroup *> TRibbonPage::Groups() const
{
    Make();
    return fGroups;
}

TRibbonGroup *TRibbonPage::Group(const QString &key) const
{
    Make();
    return MadeGroup(key);
}

TRibbonGroup *TRibbonPage::MadeGroup(const QString &key) const
{
    // Does not run the maker, so null can also mean that the page is not made yet. With equal keys
    // the first group added is found.
    for (TRibbonGroup *g : fGroups)
        if (g->objectName() == key)
            return g;
    return nullptr;
}

namespace {
constexpr int PageMargin = 2;
constexpr int SeparatorWidth = 2;

int GroupWidth(const TRibbonGroup *g)
{
    return qMax(g->sizeHint().width(), g->minimumSizeHint().width());
}
} // namespace

int TRibbonPage::FullWidth() const
{
    // Measures the groups as if none were folded, the same sum Relayout starts from. It does not
    // run the maker, so an unmade page counts only its margins.
    int w = 2 * PageMargin;
    for (const TRibbonGroup *g : fGroups)
        if (g->OnPage())
            w += GroupWidth(g) + SeparatorWidth;
    return w;
}

QSize TRibbonPage::sizeHint() const
{
    return QSize(FullWidth(), 90);
}

QSize TRibbonPage::minimumSizeHint() const
{
    // Lets the window become narrower than the groups need, which is what makes them fold.
    return QSize(0, 0);
}

void TRibbonPage::RelayoutLater()
{
    // Many changes in a row, such as a page being filled, end in one layout. The queued call is
    // dropped if the page is destroyed first.
    if (fRelayoutPosted)
        return;
    fRelayoutPosted = true;
    QMetaObject::invokeMethod(this, [this] { Relayout(); }, Qt::QueuedConnection);
}

// Works in passes: measure each group open and folded, fold from the right until the sum fits,
// then place from left to right. If it does not fit even with all groups folded, the rest runs
// past the right edge.
void TRibbonPage::Relayout()
{
    fRelayoutPosted = false;
    // A page without groups has nothing to place (and the sizes below are never negative).
    const int n = int(fGroups.size());
    if (n <= 0)
        return;
    QVector<int> full(n, 0), collapsed(n, 0);
    int total = 2 * PageMargin;
    for (int i = 0; i < n; ++i) {
        TRibbonGroup *g = fGroups[i];
        if (!g->OnPage())
            continue;
        // The folded caption may come from an action's text, so it is refreshed before the button
        // is measured.
        g->RefreshCollapsedButton();
        full[i] = GroupWidth(g) + SeparatorWidth;
        collapsed[i] = g->CollapsedButton()->sizeHint().width() + SeparatorWidth;
        total += full[i];
    }
    // The rightmost groups give way first.
    QVector<bool> folded(n, false);
    // Example: three groups of 120 with folded buttons of 50 on a page 300 wide. The total is 4 +
    // 3 * 122 = 370; folding the last saves 122 - 52 = 70, and at 300 the loop stops with two
    // groups open.
    for (int i = n - 1; i >= 0 && total > width(); --i) {
        if (!fGroups[i]->OnPage())
            continue;
        folded[i] = true;
        total -= full[i] - collapsed[i];
    }
    const int h = height();
    int x = PageMargin;
    for (int i = 0; i < n; ++i) {
        TRibbonGroup *g = fGroups[i];
        QToolButton *b = g->CollapsedButton();
        QFrame *sep = fSeparators[i];
        const bool dropped = g->DropDownFrame() != nullptr;
        if (!g->OnPage()) {
            // Closing brings the group back to the page and runs a Relayout inside this one; the
            // group is then hidden below.
            if (dropped)
                g->DropDownFrame()->close();
            g->SetCollapsed(false);
            g->hide();
            b->hide();
            sep->hide();
            continue;
        }
        // Must come before the group is placed: unfolding closes an open drop-down, which makes
        // the page the group's parent again, and setGeometry counts from the parent.
        g->SetCollapsed(folded[i]);
        int w;
        if (folded[i]) {
            // A dropped-down group sits in the popup, so hiding it here would empty the open
            // frame.
            if (!g->DropDownFrame())
                g->hide();
            w = collapsed[i] - SeparatorWidth;
            b->setGeometry(x, 0, w, h);
            b->show();
        } else {
            b->hide();
            w = full[i] - SeparatorWidth;
            g->setGeometry(x, 0, w, h);
            g->show();
        }
        x += w;
        // Four pixels are left free above and below; on a page lower than 8 the height stays at 0
        // instead of going negative.
        sep->setGeometry(x, 4, SeparatorWidth, qMax(0, h - 8));
        sep->show();
        x += SeparatorWidth;
    }
}

void TRibbonPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TRibbonPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Make();
    // Needed besides Make(), which returns without a layout when the page was made earlier or has
    // no maker.
    Relayout();
}

TRibbon::TRibbon(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainMenuRibbon"));
    SetRibbonColor(this, QPalette::Window, 0x535353, true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    fAppButton = new QToolButton(this);
    fAppButton->setObjectName(QStringLiteral("RibbonAppButton"));
    fAppButton->setStyleSheet(QStringLiteral("#RibbonAppButton { background: #2f5f8f; color: white; padding: 4px 10px; border: none; }"));
    fAppButton->setPopupMode(QToolButton::InstantPopup);
    fAppButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Stays hidden until SetApplicationMenu gives it a menu.
    fAppButton->hide();
    top->addWidget(fAppButton);
    fTabs = new QTabBar(this);
    fTabs->setObjectName(QStringLiteral("RibbonTabs"));
    fTabs->setDrawBase(false);
    fTabs->setExpanding(false);
    fTabs->setFocusPolicy(Qt::NoFocus);
    top->addWidget(fTabs, 1);
    v->addLayout(top);
    fStack = new QStackedWidget(this);
    fStack->setObjectName(QStringLiteral("RibbonPages"));
    fStack->setFixedHeight(96);
    SetRibbonColor(fStack, QPalette::Window, 0xe8e8e8, true);
    v->addWidget(fStack);
    connect(fTabs, &QTabBar::currentChanged, this, &TRibbon::TabBarChanged);
    // The tab bar alone keeps a style sheet: it has no buttons under it.
    fTabs->setStyleSheet(QStringLiteral(
        "#RibbonTabs::tab { background: #535353; color: #f0f0f0; padding: 4px 8px; border: none; }"
        "#RibbonTabs::tab:selected { background: #e8e8e8; color: #202020; }"
        "#RibbonTabs::tab:hover:!selected { background: #6a6a6a; }"));
}

TRibbonPage *TRibbon::AddTab(const QString &caption, const QString &keyTip)
{
    auto *page = new TRibbonPage(fStack);
    fStack->addWidget(page);
    // The page is registered before its tab, because the first tab added to an empty bar becomes
    // current at once and TabBarChanged then looks for its page.
    fPages << page;
    fCaptions << caption;
    const int i = fTabs->addTab(caption);
    if (!keyTip.isEmpty())
        fTabs->setTabToolTip(i, QStringLiteral("%1 (%2)").arg(caption, keyTip));
    return page;
}

QString TRibbon::TabCaption(int index) const
{
    // An index out of range gives an empty string.
    return fCaptions.value(index);
}

int TRibbon::IndexOf(const QString &caption) const
{
    return fCaptions.indexOf(caption);
}

void TRibbon::SetCurrentIndex(int index)
{
    if (index >= 0 && index < fPages.size())
        fTabs->setCurrentIndex(index);
}

void TRibbon::SetTabVisible(int index, bool visible)
{
    if (index < 0 || index >= fPages.size())
        return;
    fTabs->setTabVisible(index, visible);
}

bool TRibbon::IsTabVisible(int index) const
{
    return index >= 0 && index < fPages.size() && fTabs->isTabVisible(index);
}

void TRibbon::MakePages() const
{
    for (const TRibbonPage *p : fPages)
        p->Make();
}

QToolButton *TRibbon::MakeButtonOf(const QAction *Action) const
{
    auto find = [&]() -> QToolButton * {
        // An action can have tool buttons elsewhere too; only one inside this ribbon counts.
        for (QObject *o : Action->associatedObjects())
            if (auto *b = qobject_cast<QToolButton *>(o); b && isAncestorOf(b))
                return b;
        return nullptr;
    };
    QToolButton *b = find();
    // Makes unmade pages one at a time and stops as soon as the button turns up, so later pages
    // stay unmade. Null comes back only after every page has been made.
    for (int i = 0; !b && i < fPages.size(); ++i)
        if (!fPages[i]->Made()) {
            fPages[i]->Make();
            b = find();
        }
    return b;
}

void TRibbon::SetApplicationMenu(const QString &caption, QMenu *menu)
{
    fAppButton->setText(caption);
    // The button does not take ownership of the menu; a null menu hides the button.
    fAppButton->setMenu(menu);
    fAppButton->setVisible(menu != nullptr);
}

QString TRibbon::ScreenTip(const QString &caption, const QString &hint)
{
    QString c = caption;
    c.remove(QLatin1Char('&'));
    // Example: caption "&Open" with hint "Open" gives just "Open", while the hint "Open a file"
    // gives a bold "Open" with the hint on a second line.
    if (hint.isEmpty() || hint == c)
        return c;
    return QStringLiteral("<b>%1</b><br/>%2").arg(c.toHtmlEscaped(), hint.toHtmlEscaped());
}

void TRibbon::TabBarChanged(int index)
{
    // Putting the old tab back makes the bar report a change again; that report must neither ask
    // OnTabChange nor switch the page.
    if (fReverting)
        return;
    const int old = fCurrent;
    // Not asked when there was no tab before. On a refusal fCurrent and the page shown are still
    // the old ones, so only the tab bar has to go back.
    if (OnTabChange && old >= 0 && index != old && !OnTabChange(index, old)) {
        fReverting = true;
        fTabs->setCurrentIndex(old);
        fReverting = false;
        return;
    }
    fCurrent = index;
    // made before it is shown: its children then show with it
    if (TRibbonPage *p = Page(index))
        p->Make();
    fStack->setCurrentIndex(index);
    // Sent last, so that receivers find the page made and already switched to.
    emit CurrentChanged(index);
}
