#include "platform/Ribbon.h"
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int SmallPerColumn = 3;
constexpr int LargeIcon = 32;
constexpr int SmallIcon = 16;

// A long caption of a large button goes on two lines, split at the space nearest its middle.
QString WrapCaption(const QString &text)
{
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

QToolButton *MakeButton(QAction *action, bool large, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    if (large) {
        b->setToolButtonStyle(action->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(LargeIcon, LargeIcon));
        b->setMinimumHeight(66);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    } else {
        b->setToolButtonStyle(action->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(SmallIcon, SmallIcon));
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    b->setObjectName(QStringLiteral("btn_") + action->objectName());
    // A hidden action hides its button; a large button keeps its caption wrapped.
    if (!action->isVisible())
        b->setVisible(false);
    auto sync = [b, action, large] {
        if (b->isHidden() == action->isVisible())
            b->setVisible(action->isVisible());
        if (large)
            b->setText(WrapCaption(action->text()));
    };
    sync();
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
    outer->addLayout(fItems, 1);
    auto *label = new QLabel(caption, this);
    label->setObjectName(QStringLiteral("RibbonGroupCaption"));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    outer->addWidget(label);
}

QVBoxLayout *TRibbonGroup::Column()
{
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
    fColumn = nullptr;
    fInColumn = 0;
}

QWidget *TRibbonGroup::PlaceSmall(QWidget *w)
{
    Column()->addWidget(w);
    ++fInColumn;
    return w;
}

QToolButton *TRibbonGroup::AddLargeButton(QAction *action)
{
    auto *b = MakeButton(action, true, this);
    fItems->addWidget(b);
    NewColumn();
    fButtons << b;
    return b;
}

QToolButton *TRibbonGroup::AddSmallButton(QAction *action)
{
    auto *b = MakeButton(action, false, this);
    PlaceSmall(b);
    fButtons << b;
    return b;
}

QToolButton *TRibbonGroup::AddDropDown(QAction *action, const QList<QAction *> &items, bool large, bool split)
{
    auto *b = MakeButton(action, large, this);
    auto *menu = new QMenu(b);
    menu->addActions(items);
    b->setMenu(menu);
    b->setPopupMode(split ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    if (large) {
        fItems->addWidget(b);
        NewColumn();
    } else {
        PlaceSmall(b);
    }
    fButtons << b;
    return b;
}

QWidget *TRibbonGroup::AddControl(QWidget *control, const QString &label)
{
    control->setParent(this);
    if (label.isEmpty())
        return PlaceSmall(control);
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    auto *l = new QLabel(label, row);
    l->setBuddy(control);
    h->addWidget(l);
    h->addWidget(control, 1);
    return PlaceSmall(row);
}

TRibbonPage::TRibbonPage(QWidget *parent) : QWidget(parent)
{
    fLayout = new QHBoxLayout(this);
    fLayout->setContentsMargins(2, 2, 2, 2);
    fLayout->setSpacing(0);
    fLayout->addStretch(1);
}

TRibbonGroup *TRibbonPage::AddGroup(const QString &caption, const QString &key)
{
    auto *g = new TRibbonGroup(caption, this);
    g->setObjectName(key.isEmpty() ? caption : key);
    fLayout->insertWidget(fLayout->count() - 1, g);
    auto *sep = new QFrame(this);
    sep->setObjectName(QStringLiteral("RibbonSeparator"));
    sep->setFrameShape(QFrame::VLine);
    fLayout->insertWidget(fLayout->count() - 1, sep);
    fGroups << g;
    return g;
}

TRibbonGroup *TRibbonPage::Group(const QString &key) const
{
    for (TRibbonGroup *g : fGroups)
        if (g->objectName() == key)
            return g;
    return nullptr;
}

TRibbon::TRibbon(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainMenuRibbon"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    fAppButton = new QToolButton(this);
    fAppButton->setObjectName(QStringLiteral("RibbonAppButton"));
    fAppButton->setPopupMode(QToolButton::InstantPopup);
    fAppButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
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
    v->addWidget(fStack);
    connect(fTabs, &QTabBar::currentChanged, this, &TRibbon::TabBarChanged);
    setStyleSheet(QStringLiteral(
        "#MainMenuRibbon { background: #535353; }"
        "#RibbonTabs::tab { background: #535353; color: #f0f0f0; padding: 4px 8px; border: none; }"
        "#RibbonTabs::tab:selected { background: #e8e8e8; color: #202020; }"
        "#RibbonTabs::tab:hover:!selected { background: #6a6a6a; }"
        "#RibbonAppButton { background: #2f5f8f; color: white; padding: 4px 10px; border: none; }"
        "#RibbonPages, #RibbonPages QScrollArea, #RibbonPages TRibbonPage { background: #e8e8e8; }"
        "#RibbonGroupCaption { color: #505050; }"
        "QToolButton { color: #202020; }"
        "QToolButton:disabled { color: #9a9a9a; }"
        "#RibbonSeparator { color: #b8b8b8; }"));
}

TRibbonPage *TRibbon::AddTab(const QString &caption, const QString &keyTip)
{
    // A page wider than the window is cut at the right edge rather than squeezed.
    auto *scroll = new QScrollArea(fStack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *page = new TRibbonPage;
    scroll->setWidget(page);
    fStack->addWidget(scroll);
    fPages << page;
    fCaptions << caption;
    const int i = fTabs->addTab(caption);
    if (!keyTip.isEmpty())
        fTabs->setTabToolTip(i, QStringLiteral("%1 (%2)").arg(caption, keyTip));
    return page;
}

QString TRibbon::TabCaption(int index) const
{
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

void TRibbon::SetApplicationMenu(const QString &caption, QMenu *menu)
{
    fAppButton->setText(caption);
    fAppButton->setMenu(menu);
    fAppButton->setVisible(menu != nullptr);
}

QString TRibbon::ScreenTip(const QString &caption, const QString &hint)
{
    QString c = caption;
    c.remove(QLatin1Char('&'));
    if (hint.isEmpty() || hint == c)
        return c;
    return QStringLiteral("<b>%1</b><br/>%2").arg(c.toHtmlEscaped(), hint.toHtmlEscaped());
}

void TRibbon::TabBarChanged(int index)
{
    if (fReverting)
        return;
    const int old = fCurrent;
    if (OnTabChange && old >= 0 && index != old && !OnTabChange(index, old)) {
        fReverting = true;
        fTabs->setCurrentIndex(old);
        fReverting = false;
        return;
    }
    fCurrent = index;
    fStack->setCurrentIndex(index);
    emit CurrentChanged(index);
}
