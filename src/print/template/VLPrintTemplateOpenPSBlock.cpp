/*
 * Lists the stored blocks in a grid and lets the user pick or delete one. Each time the dialog is
 * shown, FillGrid reads the list from the server through the data module's cdsDop dataset and
 * makes one TBlockNode per record. The form owns these records in fRows, while the grid nodes
 * carry plain pointers to them, so the grid must be emptied before fRows. Loading only notes the
 * chosen id and kind and accepts; the caller reads them from the form.
 */
#include "print/template/VLPrintTemplateOpenPSBlock.h"
#include "platform/ClientDataSet.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kFocusedRow(0x9F, 0xFF, 0xD7);  // 0xD7FF9F as $BBGGRR

QToolButton *ImageButton(QWidget *Parent, const char *Name, const QString &Text, const QString &Hint, QStyle::StandardPixmap Icon)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(QLatin1String(Name));
    b->setText(Text);
    b->setToolTip(Hint);
    b->setIcon(Parent->style()->standardIcon(Icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}
} // namespace

TPrintOpenBlockForm::TPrintOpenBlockForm(QWidget *Owner) : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("PrintOpenBlockForm"));
    setWindowTitle(QStringLiteral("Открыть блок"));
    blockVST = new TTreeGrid(this);
    blockVST->setObjectName(QStringLiteral("blockVST"));
    blockVST->SetColumns({{QStringLiteral("Наименование"), 250}, {QStringLiteral("Тип"), 237}});
    blockVST->header()->setFixedHeight(30);
    blockVST->HeaderSorting = true;
    blockVST->FirstSortOrder = Qt::DescendingOrder;
    // Called for the text of a cell; a node without a record gives an empty string, and columns
    // other than 0 show the kind.
    blockVST->OnGetText = [this](TTreeNode *n, int col) {
        const TBlockNode *r = NodeData(n);
        if (!r)
            return QString();
        return col == 0 ? r->Caption : GetTypeStr(r->typeBlock);
    };
    blockVST->OnGetHint = [this](TTreeNode *n, int col) { return blockVST->Text(n, col); };
    // The background depends on the focused node at the moment of painting, so the highlight
    // follows the focus without any stored state.
    blockVST->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &s) {
        s.TextColor = Qt::black;
        s.Background = n == blockVST->FocusedNode() ? kFocusedRow : QColor(Qt::white);
    };
    blockVST->OnDblClick = [this](const TTreeHitInfo &) { btnOpenClick(); };
    LoadBtn = ImageButton(this, "LoadBtn", QStringLiteral("Загрузить"), QStringLiteral("Загрузить выбранный в списке блок"),
                          QStyle::SP_DialogOpenButton);
    DeleteBtn = ImageButton(this, "DeleteBtn", QStringLiteral("Удалить"), QStringLiteral("Удалить выбранный в списке блок"),
                            QStyle::SP_TrashIcon);
    connect(LoadBtn, &QToolButton::clicked, this, &TPrintOpenBlockForm::btnOpenClick);
    connect(DeleteBtn, &QToolButton::clicked, this, &TPrintOpenBlockForm::DelBtnClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(LoadBtn);
    buttons->addWidget(DeleteBtn);
    auto *main = new QVBoxLayout(this);
    main->addWidget(blockVST, 1);
    main->addLayout(buttons);
    setFixedSize(491, 308);
    CenterOnScreen(this);
}

TPrintOpenBlockForm::~TPrintOpenBlockForm() = default;

void TPrintOpenBlockForm::showEvent(QShowEvent *Event)
{
    // Filled before the base handler and on every showing, so a reopened dialog reads the list
    // afresh.
    FillGrid();
    QDialog::showEvent(Event);
}

TBlockNode *TPrintOpenBlockForm::NodeData(TTreeNode *Node) const
{
    return Node ? Node->DataAs<TBlockNode>() : nullptr;
}

QString TPrintOpenBlockForm::GetTypeStr(int Type)
{
    // Kinds count from 1 and the array from 0, so 6 picks names[5], the line; the range check
    // keeps the index inside the array.
    static const char *const names[] = {"Схема", "Текстовый", "Изображение", "Геометрия", "Группа", "Линия"};
    return Type >= 1 && Type <= 6 ? QString::fromUtf8(names[Type - 1]) : QString();
}

void TPrintOpenBlockForm::FillGrid()
{
    TWaitScope wait;
    blockVST->BeginUpdate();
    // Ends the update in its destructor, so the grid is released even when a server or dataset
    // call below throws.
    struct TEnd
    {
        TTreeGrid *G;
        ~TEnd() { G->EndUpdate(); }
    } end{blockVST};
    // The nodes go before the records they point to; in the other order the grid would briefly
    // hold dangling pointers.
    blockVST->Clear();
    fRows.clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("PrintShablons"), {0, 11});
    ds.Open();
    // The fields are looked up once, after Open, and then read for whichever record is current in
    // the loop.
    const TField &id = ds.FieldByName(u"Id");
    const TField &caption = ds.FieldByName(u"Caption");
    const TField &tip = ds.FieldByName(u"Tip");
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // Each record is allocated separately, so its address stays the same when the vector grows
        // and the grid can keep the raw pointer.
        fRows.push_back(std::make_unique<TBlockNode>(TBlockNode{id.AsInteger(), caption.AsString(), tip.AsInteger()}));
        blockVST->AddChild(nullptr, fRows.back()->Id, fRows.back().get());
    }
    ds.Close();
}

void TPrintOpenBlockForm::btnOpenClick()
{
    const TBlockNode *r = NodeData(blockVST->FocusedNode());
    if (!r)
        return;
    // Set before accept, so both values are in place when the dialog's exec returns.
    Id = r->Id;
    typeBlock = r->typeBlock;
    accept();
}

void TPrintOpenBlockForm::DelBtnClick()
{
    if (!ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?")))
        return;
    TTreeNode *n = blockVST->FocusedNode();
    const TBlockNode *r = NodeData(n);
    if (!r)
        return;
    DM->AppServer(QStringLiteral("PrintShablons"), {r->Id, 15});
    // Only the node is removed, without reading the list again; its record stays in fRows until
    // the next FillGrid. A server call that throws leaves the row in the grid.
    blockVST->DeleteNode(n);
}
