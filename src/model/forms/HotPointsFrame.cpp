/*
 * Shows the saved bookmarks in a one-column grid and turns button clicks, double clicks and
 * in-place renames into calls on the global HotPointsManadger. The grid keeps no text of its own:
 * a node's Id is an index into HotPointsManadger.HotPoints, and the caption is looked up through
 * it whenever the grid asks. The click handlers run the manager's calls inside RunShowingErrors
 * and leave the grid's nodes alone.
 */
#include "model/forms/HotPointsFrame.h"
#include "model/HotPoints.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/dialogs/RequestForm.h"
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

THotPointsFrame::THotPointsFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("HotPointsFrame"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 0, 2, 0);
    // The field is taken by reference, so one call creates the button and fills the member that
    // the connects below rely on.
    auto button = [this, buttons](QToolButton *&b, const char *name, const char *hint, QStyle::StandardPixmap icon) {
        b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        buttons->addWidget(b);
    };
    button(AddBtn, "AddBtn", "Добавить новую закладку", QStyle::SP_FileDialogNewFolder);
    button(DeleteBtn, "DeleteBtn", "Удалить текущую закладку", QStyle::SP_TrashIcon);
    button(GoToBtn, "GoToBtn", "Перейти к выбранной закладке", QStyle::SP_ArrowRight);
    buttons->addStretch(1);
    v->addLayout(buttons);

    HotPointsVST = new TTreeGrid(this);
    HotPointsVST->setObjectName(QStringLiteral("HotPointsVST"));
    HotPointsVST->SetColumns({{QStringLiteral("Наименование"), 200, TGridColumnType::Text, Qt::AlignLeft | Qt::AlignVCenter, true}});
    HotPointsVST->setHeaderHidden(true);
    HotPointsVST->setRootIsDecorated(false);
    HotPointsVST->HeaderSorting = false;
    v->addWidget(HotPointsVST, 1);

    // The Id is checked against the list as it is now: with 3 bookmarks left, a node with Id 3
    // gives nullptr and an empty caption instead of a read past the end. The pointer leads into
    // the list itself, so it must not be kept across a change of the list.
    auto entry = [](TTreeNode *n) -> const THotPoint * {
        const int i = n ? n->Id : -1;
        return i >= 0 && i < HotPointsManadger.HotPoints.size() ? &HotPointsManadger.HotPoints[i] : nullptr;
    };
    HotPointsVST->OnGetText = [entry](TTreeNode *n, int) {
        const THotPoint *p = entry(n);
        return p ? p->Caption : QString();
    };
    HotPointsVST->OnGetCellStyle = [](TTreeNode *, int, TTreeCellStyle &s) { s.TextColor = Qt::black; };
    HotPointsVST->OnNewText = [](TTreeNode *n, int, const QString &text) {
        RunShowingErrors([&] { HotPointsManadger.RenameHotPoint(n->Id, text); });
    };
    // A double click on empty space has no node and does nothing.
    HotPointsVST->OnDblClick = [this](const TTreeHitInfo &hit) {
        if (hit.Node)
            GoToBtnClick();
    };
    connect(AddBtn, &QToolButton::clicked, this, &THotPointsFrame::AddBtnClick);
    connect(DeleteBtn, &QToolButton::clicked, this, &THotPointsFrame::DeleteBtnClick);
    connect(GoToBtn, &QToolButton::clicked, this, &THotPointsFrame::GoToBtnClick);
}

int THotPointsFrame::FocusedIndex() const
{
    const TTreeNode *n = HotPointsVST->FocusedNode();
    return n ? n->Id : -1;
}

void THotPointsFrame::AddBtnClick()
{
    RunShowingErrors([] { HotPointsManadger.AddHotPoint(); });
}

void THotPointsFrame::DeleteBtnClick()
{
    const int i = FocusedIndex();
    // The index was taken before the question and is captured by value below, so the deletion goes
    // to the bookmark that was focused when the button was pressed.
    if (i < 0 || !ShowRequest(QStringLiteral("Удалить выбранную закладку?"), true, true))
        return;
    RunShowingErrors([i] { HotPointsManadger.DeleteHotPoint(i); });
}

void THotPointsFrame::GoToBtnClick()
{
    const int i = FocusedIndex();
    RunShowingErrors([i] { HotPointsManadger.GoToHotPoint(i); });
}
