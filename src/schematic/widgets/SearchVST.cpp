/*
 * Builds the search bar and runs the search over a tree grid. Buttons and the Enter key lead to
 * the virtual click methods, so one bar serves different tables; the derived class walks its rows
 * and asks Matches about each cell. Matches reads the text and the two check boxes at that moment,
 * so a changed option takes effect at the next step. The focused node is the only search position:
 * a search starts beside it and a match moves it. SetParTree must be called before a search can
 * find anything.
 */
#include "schematic/widgets/SearchVST.h"
#include "platform/TreeGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

bool SearchTextMatches(const QString &T, const QString &C, bool CaseSensitive, bool Whole)
{
    // With Whole an empty T equals an empty cell, so blank cells can be searched for.
    if (Whole)
        return CaseSensitive ? T == C : T.toUpper() == C.toUpper();
    // QString::contains is true for an empty string, so without this test every cell would match.
    if (T.isEmpty())
        return false;
    return CaseSensitive ? C.contains(T) : C.toUpper().contains(T.toUpper());
}

namespace {

QToolButton *FlatButton(QWidget *Parent, QStyle::StandardPixmap Icon, const QString &Hint, const char *Name)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(QLatin1String(Name));
    b->setAutoRaise(true);
    b->setIcon(Parent->style()->standardIcon(Icon));
    b->setToolTip(Hint);
    // A click leaves the keyboard focus in the search box, so typing and Enter go on working.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TSearchBarFrame::TSearchBarFrame(QWidget *parent) : QFrame(parent)
{
    setFixedHeight(28);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xC8, 0xC8, 0xC8)); // 13158600
    setPalette(p);
    // Kept as a member so that a derived bar can insert its own controls into the row.
    fRow = new QHBoxLayout(this);
    fRow->setContentsMargins(4, 2, 4, 2);
    fRow->setSpacing(4);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setToolTip(QStringLiteral("Область ввода искомого текста"));
    SearchEdit->installEventFilter(this);
    SearchDownBtn = FlatButton(this, QStyle::SP_ArrowDown, QStringLiteral("Поиск вниз по таблице от текущей строки"), "SearchDownBtn");
    SearchUpBtn = FlatButton(this, QStyle::SP_ArrowUp, QStringLiteral("Поиск вверх по таблице от текущей строки"), "SearchUpBtn");
    HomeBtn = FlatButton(this, QStyle::SP_MediaSkipBackward, QStringLiteral("Вернуться к началу таблицы"), "HomeBtn");
    SensetiveCB = new QCheckBox(QStringLiteral("Регистр"), this);
    SensetiveCB->setObjectName(QStringLiteral("SensetiveCB"));
    SensetiveCB->setToolTip(QStringLiteral("Поиск с учетом регистра"));
    WholeCB = new QCheckBox(QStringLiteral("Целиком"), this);
    WholeCB->setObjectName(QStringLiteral("WholeCB"));
    WholeCB->setToolTip(QStringLiteral("Искать текст целиком"));
    CloseSBtn = FlatButton(this, QStyle::SP_TitleBarCloseButton, QStringLiteral("Закрыть панель поиска"), "CloseSBtn");
    fRow->addWidget(SearchEdit, 1);
    fRow->addWidget(SearchDownBtn);
    fRow->addWidget(SearchUpBtn);
    fRow->addWidget(HomeBtn);
    fRow->addWidget(SensetiveCB);
    fRow->addWidget(WholeCB);
    fRow->addWidget(CloseSBtn);
    // The lambdas make a virtual call at the time of the click, when the derived class is
    // complete; the constructor itself calls none of these methods.
    connect(SearchDownBtn, &QToolButton::clicked, this, [this] { SearchDownBtnClick(); });
    connect(SearchUpBtn, &QToolButton::clicked, this, [this] { SearchUpBtnClick(); });
    connect(HomeBtn, &QToolButton::clicked, this, [this] { HomeBtnClick(); });
    connect(CloseSBtn, &QToolButton::clicked, this, [this] { CloseSBtnClick(); });
}

void TSearchBarFrame::Show()
{
    show();
    SearchEdit->setFocus(Qt::ShortcutFocusReason);
}

void TSearchBarFrame::InstallShortcut(QWidget *Host)
{
    // The shortcut belongs to Host and not to the bar, as it has to work while the bar is hidden.
    // Its context covers Host and its child widgets.
    auto *s = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), Host);
    s->setContext(Qt::WidgetWithChildrenShortcut);
    connect(s, &QShortcut::activated, this, [this] { Show(); });
}

bool TSearchBarFrame::Matches(const QString &Cell) const
{
    return SearchTextMatches(SearchEdit->text(), Cell, SensetiveCB->isChecked(), WholeCB->isChecked());
}

// Enter searches down and Escape hides the bar. Returning true stops the key here, so it does not
// also reach the edit box.
bool TSearchBarFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == SearchEdit && Event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(Event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            SearchDownBtnClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            hide();
            return true;
        }
    }
    return QFrame::eventFilter(Watched, Event);
}

TSearchVSTFrame::TSearchVSTFrame(QWidget *parent) : TSearchBarFrame(parent)
{
    setObjectName(QStringLiteral("SearchVSTFrame"));
    ColumnCBox = new QComboBox(this);
    ColumnCBox->setObjectName(QStringLiteral("ColumnCBox"));
    ColumnCBox->setEditable(false);
    ColumnCBox->setFocusPolicy(Qt::NoFocus);
    // Position 1 puts the column list between the search box and the down button.
    fRow->insertWidget(1, ColumnCBox);
    CloseSBtn->setVisible(false); // Escape closes the tree's bar
}

// Each item carries the real column index, because skipped columns shift the positions: with
// column 1 of three hidden, list rows 0 and 1 stand for columns 0 and 2. A null Tree leaves the
// list empty, which the search methods take as nothing to do.
void TSearchVSTFrame::SetParTree(TTreeGrid *Tree)
{
    fParTree = Tree;
    ColumnCBox->clear();
    if (!Tree)
        return;
    for (int c = 0; c < Tree->ColumnCount(); ++c) {
        if (Tree->isColumnHidden(c))
            continue;
        const QString caption = Tree->Column(c).Caption;
        ColumnCBox->addItem(caption.trimmed().isEmpty() ? QString::number(c) : caption, c);
    }
    if (ColumnCBox->count() > 0)
        ColumnCBox->setCurrentIndex(0);
}

// Needs a tree; the callers have tested fParTree before.
void TSearchVSTFrame::Select(TTreeNode *Node)
{
    fParTree->SetFocusedNode(Node);
}

void TSearchVSTFrame::SearchDownBtnClick()
{
    if (!fParTree || ColumnCBox->currentIndex() < 0)
        return;
    const int column = ColumnCBox->currentData().toInt();
    const QVector<TTreeNode *> nodes = fParTree->Nodes();
    TTreeNode *focused = fParTree->FocusedNode();
    // Starts behind the focused node, so repeated clicks go from match to match. With no focus the
    // search begins at node 0.
    const qsizetype start = focused ? nodes.indexOf(focused) + 1 : 0;
    for (qsizetype i = start; i < nodes.size(); ++i)
        if (Matches(fParTree->Text(nodes[i], column))) {
            Select(nodes[i]);
            return;
        }
}

void TSearchVSTFrame::SearchUpBtnClick()
{
    if (!fParTree || ColumnCBox->currentIndex() < 0)
        return;
    const int column = ColumnCBox->currentData().toInt();
    const QVector<TTreeNode *> nodes = fParTree->Nodes();
    TTreeNode *focused = fParTree->FocusedNode();
    // Mirrors the downward search: with the third node focused (index 2) it begins at index 1,
    // with no focus at the last node. On the first node the start is -1 and the loop does not run.
    const qsizetype start = focused ? nodes.indexOf(focused) - 1 : nodes.size() - 1;
    for (qsizetype i = start; i >= 0; --i)
        if (Matches(fParTree->Text(nodes[i], column))) {
            Select(nodes[i]);
            return;
        }
}

void TSearchVSTFrame::HomeBtnClick()
{
    if (fParTree && fParTree->TopCount() > 0)
        Select(fParTree->TopNode(0));
}
