/*
 * Shows the report templates in a two-column grid with buttons to add, edit, preview and delete
 * them. FillTable reads the templates into Rows, and each grid node carries the index of its row,
 * so the text, compare and focus code go from node to template by that index. Sorting moves the
 * nodes and leaves Rows in reading order. Adding and editing go through ShowDesigner, which
 * disables the list until the designer is destroyed and then fills it again; a confirmed deletion
 * ends with the same refill.
 */
#include "print/report/VLReportShablonsTable.h"
#include "platform/ClientDataSet.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "print/report/ReportDesignForm.h"
#include "print/report/VLReportShablon.h"
#include "shell/Globals.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The captions and hints hold Cyrillic letters and need fromUtf8, while the object name has to
// stay plain Latin for fromLatin1. Parent owns the button.
QToolButton *MakeButton(QWidget *Parent, const char *Name, const char *Caption, const char *Hint)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(QString::fromUtf8(Caption));
    b->setToolTip(QString::fromUtf8(Hint));
    b->setAutoRaise(true);
    return b;
}
} // namespace

TReportShablonsForm::TReportShablonsForm(QWidget *AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("ReportShablonsForm"));
    setWindowTitle(QStringLiteral("Шаблоны отчетов"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(594, 311);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ShablonsVST = new TTreeGrid(this);
    ShablonsVST->setObjectName(QStringLiteral("ShablonsVST"));
    ShablonsVST->SetColumns({{QStringLiteral("Наименование"), 510}, {QStringLiteral("Глобальная"), 80}});
    ShablonsVST->setRootIsDecorated(false);
    ShablonsVST->FirstSortOrder = Qt::DescendingOrder;
    ShablonsVST->OnGetText = [this](TTreeNode *n, int c) {
        // The node's Id is an index into Rows, not a template's Id. at() throws on an index
        // outside Rows, so nodes and Rows have to be replaced together, as FillTable does.
        const TReportNode &r = Rows.at(size_t(n->Id));
        return c == 0 ? r.Caption : (r.IsGlobal ? QStringLiteral("*") : QString());
    };
    ShablonsVST->OnGetHint = [this](TTreeNode *n, int c) { return ShablonsVST->Text(n, c); };
    ShablonsVST->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int c) {
        const TReportNode &x = Rows.at(size_t(a->Id)), &y = Rows.at(size_t(b->Id));
        if (c == 0)
            return CompareStrValues(x.Caption, y.Caption);
        if (c == 1)
            return CompareBoolValues(x.IsGlobal, y.IsGlobal);
        return 0;
    };
    ShablonsVST->OnDblClick = [this](const TTreeHitInfo &h) {
        if (h.Node)
            EditBtnClick();
    };
    // The filter sees the grid's key presses before the grid does, which lets Enter open the
    // designer.
    ShablonsVST->installEventFilter(this);
    layout->addWidget(ShablonsVST, 1);

    auto *panel = new QWidget(this);
    auto *bar = new QHBoxLayout(panel);
    bar->setContentsMargins(2, 2, 2, 2);
    AddBtn = MakeButton(panel, "AddBtn", "Добавить", "Добавить новую запись");
    EditBtn = MakeButton(panel, "EditBtn", "Редактировать", "Редактировать текущую запись");
    PreviewBtn = MakeButton(panel, "PreviewBtn", "Просмотр", "Открыть предварительный просмотр");
    DelBtn = MakeButton(panel, "DelBtn", "Удаление", "Удалить текущую запись");
    bar->addWidget(AddBtn);
    bar->addWidget(EditBtn);
    bar->addWidget(PreviewBtn);
    bar->addStretch(1);
    bar->addWidget(DelBtn);
    layout->addWidget(panel);
    connect(AddBtn, &QToolButton::clicked, this, [this] { AddBtnClick(); });
    connect(EditBtn, &QToolButton::clicked, this, [this] { EditBtnClick(); });
    connect(PreviewBtn, &QToolButton::clicked, this, [this] { PreviewBtnClick(); });
    connect(DelBtn, &QToolButton::clicked, this, [this] { DelBtnClick(); });
}

void TReportShablonsForm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    if (!fFilled) {
        // Set before the reading starts, so a show event that arrives while the event loop runs
        // inside it does not begin a second fill. Later shows keep the list as it is.
        fFilled = true;
        FillTable();
    }
}

void TReportShablonsForm::FillTable()
{
    TWaitScope wait;
    ShablonsVST->BeginUpdate();
    ShablonsVST->Clear();
    Rows.clear();
    RunShowingErrors([this] {
        // If the reading throws, the assignment does not happen: Rows stays empty and no node is
        // added, so the two still agree.
        Rows = ReadReportShablons();
        for (size_t i = 0; i < Rows.size(); ++i)
            ShablonsVST->AddChild(nullptr, int(i));
    });
    ShablonsVST->EndUpdate();
    // The new nodes were added in reading order, so a sort column chosen earlier has to be applied
    // again.
    if (ShablonsVST->SortColumn() >= 0)
        ShablonsVST->SortTree(ShablonsVST->SortColumn(), ShablonsVST->SortDirection());
}

const TReportNode *TReportShablonsForm::FocusedRow() const
{
    TTreeNode *n = ShablonsVST->FocusedNode();
    // The pointer leads into Rows, so the next FillTable invalidates it; callers must take what
    // they need before refilling.
    return n ? &Rows.at(size_t(n->Id)) : nullptr;
}

void TReportShablonsForm::ShowDesigner(int Id)
{
    // A window of its own (the disabled list would disable it as its child).
    auto *designer = new TReportDesignForm(window() != this ? window() : nullptr, Qt::Window);
    // Id 0, passed by AddBtnClick, skips the load and leaves the designer with a new template.
    if (Id > 0)
        designer->Load(Id);
    // The list waits for the designer, then shows what it stored. Read once the designer is
    // gone: reading runs the event loop, which must not delete the designer's children again
    // while it is being destroyed.
    setEnabled(false);
    // Reads as null once the form is destroyed, so the handler does nothing if the list goes
    // first.
    QPointer<TReportShablonsForm> self(this);
    connect(
        designer, &QObject::destroyed, this,
        [self] {
            if (!self)
                return;
            self->setEnabled(true);
            self->FillTable();
        },
        Qt::QueuedConnection);
    designer->show();
    designer->activateWindow();
}

void TReportShablonsForm::AddBtnClick()
{
    ShowDesigner(0);
}

void TReportShablonsForm::EditBtnClick()
{
    const TReportNode *r = FocusedRow();
    if (!r)
        return;
    // The check sits in this method because the button, the double click and Enter all come
    // through it.
    if (r->IdUser != CurrUserId) {
        ShowMessage(QStringLiteral("Нельзя редактировать шаблон, созданный другим пользователем!"));
        return;
    }
    ShowDesigner(r->Id);
}

void TReportShablonsForm::DelBtnClick()
{
    const TReportNode *r = FocusedRow();
    if (!r)
        return;
    if (r->IdUser != CurrUserId) {
        ShowMessage(QStringLiteral("Нельзя удалить шаблон, созданный другим пользователем!"));
        return;
    }
    if (!ShowRequest(QStringLiteral("Удаление текущей записи! Продолжить?")))
        return;
    const int id = r->Id;
    RunShowingErrors([id] { DM->AppServer(QStringLiteral("ReportShablons"), {id, 5}); });
    // The whole list is read again because taking out a single row would shift the indices that
    // the other nodes hold.
    FillTable();
}

void TReportShablonsForm::PreviewBtnClick()
{
    const TReportNode *r = FocusedRow();
    if (!r)
        return;
    TReportShablon rs;
    rs.Load(r->Id);
    RunShowingErrors([&rs] { rs.Preview(); });
}

bool TReportShablonsForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ShablonsVST && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditBtnClick();
            // True ends the event here, so the grid does not act on Enter as well.
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
