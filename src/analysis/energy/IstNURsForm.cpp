// The window "НУР источника".
#include "analysis/energy/IstNURsForm.h"
#include "analysis/energy/IstokNURForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the list and its buttons but loads nothing: the source ids are set after construction,
// and showEvent fetches the rows.
TIstNURsForm::TIstNURsForm(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("НУР источника"));
    NURVST = new TTreeGrid(this);
    NURVST->SetColumns({{QStringLiteral("Наименование"), 199, TGridColumnType::Text, Qt::AlignLeft | Qt::AlignVCenter},
                        {QStringLiteral("Год"), 100, TGridColumnType::Integer, Qt::AlignRight | Qt::AlignVCenter},
                        {QStringLiteral("Примечание"), 300, TGridColumnType::Text, Qt::AlignLeft | Qt::AlignVCenter}});
    NURVST->header()->setMinimumHeight(30);
    NURVST->header()->setSortIndicatorShown(true);
    NURVST->header()->setStretchLastSection(false);
    NURVST->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    NURVST->setSelectionBehavior(QAbstractItemView::SelectRows);
    NURVST->setRootIsDecorated(false);
    NURVST->SetSelectionColor(NURFocusColor());
    // The first click on a title sorts descending.
    NURVST->FirstSortOrder = Qt::DescendingOrder;
    // DataAs returns the TNURNode given to AddChild in FillGrid, so years compare as numbers and
    // not as cell text; the name column falls to the default case.
    NURVST->OnCompareNodes = [](TTreeNode *A, TTreeNode *B, int Column) {
        const auto *a = A->DataAs<TNURNode>(), *b = B->DataAs<TNURNode>();
        switch (Column) {
        case 1: return CompareIntValues(a->Year, b->Year);
        case 2: return CompareStrValues(a->DopInfo, b->DopInfo);
        default: return CompareStrValues(a->Caption, b->Caption);
        }
    };
    NURVST->OnGetCellStyle = [this](TTreeNode *Node, int, TTreeCellStyle &Style) {
        Style.Background = Node == NURVST->FocusedNode() ? NURFocusColor() : QColor(Qt::white);
        Style.TextColor = QColor(Qt::black);
    };
    NURVST->OnGetHint = [this](TTreeNode *Node, int Column) { return NURVST->Text(Node, Column); };
    NURVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        // The id is copied out of the node because Edit may refill the grid and destroy that node.
        // A double click beside the rows has no node and does nothing.
        if (Hit.Node)
            RunShowingErrors([this, id = Hit.Node->Id] { Edit(id); });
    };
    FunctPanel = new QWidget(this);
    auto *panel = new QHBoxLayout(FunctPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    AddBtn = new QPushButton(QStringLiteral("Добавить"), FunctPanel);
    EditBtn = new QPushButton(QStringLiteral("Редактировать"), FunctPanel);
    DelBtn = new QPushButton(QStringLiteral("Удалить"), FunctPanel);
    // Buttons in a QDialog are auto-default, so Enter could press one of them while the user is in
    // the list.
    for (QPushButton *b : {AddBtn, EditBtn, DelBtn})
        b->setAutoDefault(false);
    panel->addWidget(AddBtn);
    panel->addWidget(EditBtn);
    panel->addStretch();
    panel->addWidget(DelBtn);
    auto *main = new QVBoxLayout(this);
    main->addWidget(NURVST, 1);
    main->addWidget(FunctPanel);
    resize(640, 360);
    connect(AddBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { Edit(0); }); });
    connect(EditBtn, &QPushButton::clicked, this, [this] {
        if (TTreeNode *n = NURVST->FocusedNode())
            RunShowingErrors([this, id = n->Id] { Edit(id); });
    });
    connect(DelBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { DelBtnClick(); }); });
}

TIstNURsForm::~TIstNURsForm()
{
    // The rows in fNodes are freed before the QDialog base deletes the grid, so the nodes pointing
    // at them go first.
    NURVST->Clear();
}

void TIstNURsForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Only who may change the source's data makes and deletes documents.
    const bool editor = GetAccType(QStringLiteral("Kot_Dat_Tehn")) >= 2;
    // EditBtn stays enabled without the right: Edit then opens the document read-only.
    AddBtn->setEnabled(editor);
    DelBtn->setEnabled(editor);
    RunShowingErrors([this] { FillGrid(); });
}

// Rebuilds the list through the dataset cdsDop. The local guards unwind in reverse order, also on
// an exception: the grid update ends, the dataset guard goes, then the wait window.
void TIstNURsForm::FillGrid()
{
    TWaitScope wait;
    TClientDataSet &ds = DM->cdsDop;
    TCloseOnExit close{ds};
    NURVST->BeginUpdate();
    struct TResume
    {
        TTreeGrid *g;
        ~TResume() { g->EndUpdate(); }
    } resume{NURVST};
    // Grid nodes hold raw pointers to the rows owned by fNodes, so the nodes must go before the
    // rows.
    NURVST->Clear();
    fNodes.clear();
    ds.Close();
    // VarRef gets local copies, so nothing the call may write back can change the window's own
    // ids.
    int istok = IdIstok, object = IdObject;
    DM->AppServer(QStringLiteral("GetIstokInfo"), {0, VarRef(istok), VarRef(object), 0, 20});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto d = std::make_unique<TNURNode>();
        d->Id = ds.FieldByName("Id").AsInteger();
        d->Caption = ds.FieldByName("Caption").AsString();
        d->Year = ds.FieldByName("Year").AsInteger();
        d->DopInfo = ds.FieldByName("DopInfo").AsString();
        TTreeNode *n = NURVST->AddChild(nullptr, d->Id, d.get());
        NURVST->SetValue(n, 0, d->Caption);
        NURVST->SetValue(n, 1, d->Year);
        NURVST->SetValue(n, 2, d->DopInfo);
        // Moving the unique_ptr leaves the row at the same address, so the pointer already given
        // to the node stays valid.
        fNodes.push_back(std::move(d));
    }
}

// Opens the document form for Id, or for a new document with 0, as the add button passes. The list
// reloads after the form is accepted; cancelling leaves the rows as they are.
void TIstNURsForm::Edit(int Id)
{
    auto f = std::make_unique<TIstokNURForm>(this);
    f->ReadOnly = GetAccType(QStringLiteral("Kot_Dat_Tehn")) < 2;
    f->LoadData(Id, IdIstok);
    const bool stored = f->exec() == QDialog::Accepted;
    f.reset();
    if (stored)
        FillGrid();
}

void TIstNURsForm::DelBtnClick()
{
    TTreeNode *n = NURVST->FocusedNode();
    if (!n || !ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?")))
        return;
    // The same server method as in FillGrid, told apart by the document id and the last number: 20
    // lists, 25 deletes. The id is copied because FillGrid destroys the node.
    int id = n->Id, istok = IdIstok, object = IdObject;
    DM->AppServer(QStringLiteral("GetIstokInfo"), {VarRef(id), VarRef(istok), VarRef(object), 0, 25});
    FillGrid();
}

void InstallIstokNURs()
{
    MainHooks.ShowIstokNURs = [](int IdIstok, int IdObject) {
        // The ids must be set before exec, because showing the dialog triggers the first FillGrid
        // with them.
        TIstNURsForm f(QApplication::activeWindow());
        f.IdIstok = IdIstok;
        f.IdObject = IdObject;
        f.exec();
    };
}
