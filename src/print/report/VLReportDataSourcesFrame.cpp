/*
 * Shows a report's data sources as a two-level tree, top-level sources with their dependent ones
 * below, and lets the user add, edit and delete them. The nodes point directly at the report's
 * source objects, so tree and report are changed together in the button handlers. Fill rebuilds
 * the tree from the report, and UpdateButtons follows the focused node and must run after changes
 * that may move the focus.
 */
#include "print/report/VLReportDataSourcesFrame.h"
#include "platform/TreeGrid.h"
#include "print/report/VLReportShablon.h"
#include "shell/dialogs/RequestForm.h"
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TReportDataSourcesFrame::TReportDataSourcesFrame(QWidget *AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("ReportDataSourcesFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    auto button = [&](const char *Name, const QString &Caption, const QString &Hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setText(Caption);
        b->setToolTip(Hint);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    AddBtn = button("AddBtn", QStringLiteral("Добавить"), QStringLiteral("Добавить новый источник данных"));
    AddChildBtn = button("AddChildBtn", QStringLiteral("Зависимый"), QStringLiteral("Добавить новый зависимый источник данных"));
    EditBtn = button("EditBtn", QStringLiteral("Изменить"), QStringLiteral("Редактировать выбранный источник данных"));
    DeleteBtn = button("DeleteBtn", QStringLiteral("Удалить"), QStringLiteral("Удалить текущий источник данных"));
    bar->addStretch(1);
    layout->addLayout(bar);
    DataSourcesVST = new TTreeGrid(this);
    DataSourcesVST->setObjectName(QStringLiteral("DataSourcesVST"));
    DataSourcesVST->SetColumns({{QStringLiteral("Наименование"), 205}});
    DataSourcesVST->HeaderSorting = false;
    DataSourcesVST->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DataSourcesVST->SetSelectionColor(QColor(0xC6, 0xD3, 0xEF));
    // The name is read from the source whenever the text is asked for and no copy is kept in the
    // node, so a renamed source needs just a repaint.
    DataSourcesVST->OnGetText = [](TTreeNode *Node, int) {
        const auto *ds = Node->DataAs<TReportDataSource>();
        return ds ? ds->Name : QString();
    };
    DataSourcesVST->OnGetCellStyle = [](TTreeNode *, int, TTreeCellStyle &Style) { Style.TextColor = QColor(Qt::black); };
    DataSourcesVST->OnFocusChanged = [this](TTreeNode *) { UpdateButtons(); };
    DataSourcesVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        if (Hit.Node)
            EditBtnClick();
    };
    layout->addWidget(DataSourcesVST, 1);
    connect(AddBtn, &QToolButton::clicked, this, [this] { AddBtnClick(); });
    connect(AddChildBtn, &QToolButton::clicked, this, [this] { AddChildBtnClick(); });
    connect(EditBtn, &QToolButton::clicked, this, [this] { EditBtnClick(); });
    connect(DeleteBtn, &QToolButton::clicked, this, [this] { DeleteBtnClick(); });
    UpdateButtons();
}

TReportDataSourcesFrame::~TReportDataSourcesFrame()
{
    // Emptied while the buttons still exist, because a focus change runs UpdateButtons, which uses
    // them.
    DataSourcesVST->Clear();
}

TTreeNode *TReportDataSourcesFrame::AddNode(TTreeNode *Parent, TReportDataSource *DS)
{
    return DataSourcesVST->AddChild(Parent, 0, DS);
}

void TReportDataSourcesFrame::Fill()
{
    DataSourcesVST->BeginUpdate();
    DataSourcesVST->Clear();
    // Without a report the loop does not start and the tree stays empty. Children are added one
    // level deep, matching AddChildBtnClick, which refuses a node that has a parent.
    for (int i = 0; report && i < report->dsCount(); ++i) {
        TReportDataSource *ds = report->GetDataSource(i);
        TTreeNode *n = AddNode(nullptr, ds);
        for (int c = 0; c < ds->ChildsCount(); ++c)
            AddNode(n, ds->GetChild(c));
    }
    DataSourcesVST->EndUpdate();
    DataSourcesVST->expandAll();
    UpdateButtons();
}

void TReportDataSourcesFrame::UpdateButtons()
{
    TTreeNode *n = DataSourcesVST->FocusedNode();
    AddBtn->setEnabled(report != nullptr);
    // A dependent source cannot get dependents of its own, so the button needs a focused top-level
    // node.
    AddChildBtn->setEnabled(n && !n->Parent());
    EditBtn->setEnabled(n != nullptr);
    DeleteBtn->setEnabled(n != nullptr);
}

void TReportDataSourcesFrame::AddBtnClick()
{
    if (!report)
        return;
    // If the report creates no source, the tree is left as it was.
    if (TReportDataSource *ds = report->CreateDataSource())
        DataSourcesVST->SetFocusedNode(AddNode(nullptr, ds));
    UpdateButtons();
}

void TReportDataSourcesFrame::AddChildBtnClick()
{
    TTreeNode *n = DataSourcesVST->FocusedNode();
    if (!n || n->Parent())
        return;
    if (TReportDataSource *ds = n->DataAs<TReportDataSource>()->CreateChild()) {
        TTreeNode *child = AddNode(n, ds);
        // Expanded before the focus moves, so that the new child is visible when it becomes the
        // focused node.
        DataSourcesVST->SetExpanded(n, true);
        DataSourcesVST->SetFocusedNode(child);
    }
    UpdateButtons();
}

// Works on the focused node, for the button and for a double click alike. The node keeps its
// pointer to the source, and the repaint at the end shows a changed name.
void TReportDataSourcesFrame::EditBtnClick()
{
    TTreeNode *n = DataSourcesVST->FocusedNode();
    if (!n)
        return;
    DataSourcesVST->BeginUpdate();
    n->DataAs<TReportDataSource>()->Edit();
    DataSourcesVST->EndUpdate();
    DataSourcesVST->InvalidateNode(n);
}

void TReportDataSourcesFrame::DeleteBtnClick()
{
    TTreeNode *n = DataSourcesVST->FocusedNode();
    // The question is asked last, so it appears just when there is a node to delete and a report
    // to delete it from.
    if (!n || !report || !ShowRequest(QStringLiteral("Удалить выбранный источник данных?")))
        return;
    // The source is reached through the node, so the node has to be removed second.
    report->DeleteDataSource(n->DataAs<TReportDataSource>());
    DataSourcesVST->DeleteNode(n);
    UpdateButtons();
}
