/*
 * Fills a two-level grid from the server's "Labels" call and runs the add, edit and delete
 * commands on its focused row. A change is made first in the editor or on the server; then
 * RefreshList rereads the whole grid, and last the main label manager is told the id so that its
 * own list follows. Grid nodes carry raw pointers to records owned by fNodes, so rows and records
 * are rebuilt together and a record pointer taken before a refresh is dead after it.
 */
#include "labels/VLLabels.h"
#include "labels/VLLabelEdit.h"
#include "labels/VLLabelObject.h"
#include "platform/ClientDataSet.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "schemcore/ObjTypeParams.h"
#include "schematic/VLFormulaPage.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

std::function<bool(TLabelEditForm &Form)> TLabelsForm::RunEditor = [](TLabelEditForm &Form) { return Form.exec() == QDialog::Accepted; };

TLabelsForm::TLabelsForm(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Метки"));
    // Closing destroys the form and its records, so a pointer to it must not be kept past the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(509, 311);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    LabelsVST = new TTreeGrid(this);
    LabelsVST->setObjectName(QStringLiteral("LabelsVST"));
    LabelsVST->SetColumns({TGridColumn{QStringLiteral("Наименование"), 250}, TGridColumn{QStringLiteral("Тип сетей"), 150},
                           TGridColumn{QStringLiteral("Глобальная"), 80}});
    LabelsVST->header()->setMinimumHeight(35);
    v->addWidget(LabelsVST, 1);
    auto *panel = new QWidget(this);
    panel->setFixedHeight(31);
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(2, 2, 2, 2);
    AddBtn = CaptionedToolButton(panel, "AddBtn", QStringLiteral("Добавить"), QStringLiteral("Добавить новую запись"));
    EditBtn = CaptionedToolButton(panel, "EditBtn", QStringLiteral("Редактировать"), QStringLiteral("Редактировать текущую запись"));
    DelBtn = CaptionedToolButton(panel, "DelBtn", QStringLiteral("Удаление"), QStringLiteral("Удалить текущую запись"));
    for (QToolButton *b : {AddBtn, EditBtn, DelBtn})
        b->setAutoRaise(true);
    h->addWidget(AddBtn);
    h->addWidget(EditBtn);
    h->addStretch(1);
    h->addWidget(DelBtn);
    v->addWidget(panel);

    // Group rows have just a caption; their network and shared values are fillers, so the other
    // columns come back blank for them.
    LabelsVST->OnGetText = [](TTreeNode *n, int c) {
        const auto *d = n->DataAs<TLabelNode>();
        if (!d)
            return QString();
        if (c == 0)
            return d->Caption;
        if (d->IsCat)
            return QString();
        return c == 1 ? d->NetCap : (d->IsGlobal ? QStringLiteral("*") : QString());
    };
    LabelsVST->OnGetHint = [this](TTreeNode *n, int c) { return LabelsVST->Text(n, c); };
    LabelsVST->OnGetCellStyle = [](TTreeNode *n, int, TTreeCellStyle &st) {
        st.TextColor = Qt::black;
        st.Bold = n->DataAs<TLabelNode>() && n->DataAs<TLabelNode>()->IsCat;
    };
    // Both nodes must carry a record, which RefreshList ensures by passing one to each AddChild.
    LabelsVST->OnCompareNodes = [](TTreeNode *a, TTreeNode *b, int c) {
        return CompareNodes(*a->DataAs<TLabelNode>(), *b->DataAs<TLabelNode>(), c);
    };
    // The hit just tells that a row was struck; the set edited is the focused one.
    LabelsVST->OnDblClick = [this](const TTreeHitInfo &hit) {
        if (hit.Node)
            EditBtnClick();
    };
    LabelsVST->installEventFilter(this);
    connect(AddBtn, &QToolButton::clicked, this, &TLabelsForm::AddBtnClick);
    connect(EditBtn, &QToolButton::clicked, this, &TLabelsForm::EditBtnClick);
    connect(DelBtn, &QToolButton::clicked, this, &TLabelsForm::DelBtnClick);
    RefreshList();
}

TLabelsForm::~TLabelsForm() = default;

bool TLabelsForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == LabelsVST && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditBtnClick();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// Column 1 shows the network's name but sorts by its id: sets of one network stand together,
// though the names need not run alphabetically.
int TLabelsForm::CompareNodes(const TLabelNode &A, const TLabelNode &B, int Column)
{
    switch (Column) {
    case 0: return CompareStrValues(A.Caption, B.Caption);
    case 1: return CompareIntValues(A.IdNet, B.IdNet);
    case 2: return CompareBoolValues(A.IsGlobal, B.IsGlobal);
    default: return 0;
    }
}

void TLabelsForm::RefreshList()
{
    const TWaitScope wait;
    LabelsVST->BeginUpdate();
    // Rows go before their records, because the nodes point into fNodes.
    LabelsVST->Clear();
    fNodes.clear();
    try {
        TClientDataSet &ds = DM->cdsSpisok;
        ds.Close();
        TCloseOnExit guard{ds};
        // The last parameter picks the operation: 0 reads the list here, 3 deletes a set in
        // DelBtnClick.
        DM->AppServerThenOpen(QStringLiteral("Labels"), {0, QString(), 0}, {&ds});
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int type = ds.FieldByName(u"ObjType").AsInteger();
            // Groups are found by search, so rows may come in any order: types 2, 5, 2 give two
            // groups, with the third set under the first.
            TTreeNode *group = nullptr;
            for (int i = 0; i < LabelsVST->TopCount() && !group; ++i)
                if (LabelsVST->TopNode(i)->DataAs<TLabelNode>()->ObjType == type)
                    group = LabelsVST->TopNode(i);
            if (!group) {
                // Each record is allocated on its own, so its address stays good when the vector
                // grows. A group stores the type as its Id as well.
                fNodes.push_back(std::make_unique<TLabelNode>(
                    TLabelNode{true, type, ObjTypes()[ObjTypes().GetObjTypeByTypeInd(type)].Cap, type, -1, -1, false, QString()}));
                group = LabelsVST->AddChild(nullptr, type, fNodes.back().get());
            }
            fNodes.push_back(std::make_unique<TLabelNode>(TLabelNode{
                false, ds.FieldByName(u"Id").AsInteger(), ds.FieldByName(u"Caption").AsString(), type, ds.FieldByName(u"IdNetwork").AsInteger(),
                ds.FieldByName(u"IdUser").AsInteger(), ds.FieldByName(u"IsGlobal").AsBoolean(), ds.FieldByName(u"CapNetwork").AsString()}));
            LabelsVST->AddChild(group, fNodes.back()->Id, fNodes.back().get());
        }
    } catch (const std::exception &e) {
        // Rows read before the failure stay in the grid, and the code below still runs, so
        // BeginUpdate gets its EndUpdate.
        qWarning("label set list not read: %s", e.what());
        ShowMessage(QStringLiteral("Не удалось прочитать список меток."));
    }
    for (TTreeNode *n : LabelsVST->Nodes())
        LabelsVST->SetExpanded(n, true);
    LabelsVST->EndUpdate();
}

// Null when nothing is focused or a group row is. The record belongs to fNodes and lives until the
// next RefreshList.
const TLabelNode *TLabelsForm::FocusedSet() const
{
    const TTreeNode *n = LabelsVST->FocusedNode();
    const auto *d = n ? n->DataAs<TLabelNode>() : nullptr;
    return d && !d->IsCat ? d : nullptr;
}

void TLabelsForm::AddBtnClick()
{
    // An id of -1 opens the editor for a new set; after acceptance f.Id names the set handed to
    // the manager.
    TLabelEditForm f(this, -1);
    if (!RunEditor(f))
        return;
    RefreshList();
    if (TLabelsManadger *m = MainLabelsManadger())
        m->AddLabel(f.Id);
}

void TLabelsForm::EditBtnClick()
{
    const TLabelNode *d = FocusedSet();
    if (!d)
        return;
    if (d->OwnerUser != CurrUserId) {
        ShowMessage(QStringLiteral("Нельзя редактировать метку, созданную другим пользователем!"));
        return;
    }
    // Copied because RefreshList below frees the record d points to.
    const int id = d->Id;
    TLabelEditForm f(this, id);
    if (!RunEditor(f))
        return;
    // Passed on as IsData, which tells the manager's set how to reload.
    const bool isData = f.FieldsChanged;
    RefreshList();
    if (TLabelsManadger *m = MainLabelsManadger())
        m->UpdateLabel(id, isData);
}

void TLabelsForm::DelBtnClick()
{
    const TLabelNode *d = FocusedSet();
    if (!d)
        return;
    if (d->OwnerUser != CurrUserId) {
        ShowMessage(QStringLiteral("Нельзя удалить метку, созданную другим пользователем!"));
        return;
    }
    if (!ShowRequest(QStringLiteral("Удаление текущей записи! Продолжить?")))
        return;
    // A copy that outlives the record: RefreshList frees d before DeleteLabel needs the id.
    int id = d->Id;
    try {
        DM->AppServer(QStringLiteral("Labels"), {VarRef(id), QString(), 3});
    } catch (const std::exception &e) {
        qWarning("label set %d not deleted: %s", id, e.what());
        ShowMessage(QStringLiteral("Не удалось удалить метку."));
        // The grid is reread after a failed delete too, while the manager keeps its set because
        // the return comes first.
        RefreshList();
        return;
    }
    RefreshList();
    if (TLabelsManadger *m = MainLabelsManadger())
        m->DeleteLabel(id);
}

void OpenLabelsForm()
{
    CallHook(MainServices.OpenMDIForm, QStringLiteral("LabelsForm"), [](QWidget *Owner) -> QWidget * { return new TLabelsForm(Owner); });
}
