/*
 * Shows the objects and their variants as a tree and switches the client to the one chosen. Rows
 * from the server become records keyed by id, and tree nodes find their record by that id. Access
 * levels are read first, then the tree; a focus change fetches the details and decides which
 * actions are enabled. Editing and moving patch the record in place, while creating and deleting
 * read the list again. Loading changes the client's global state in a set order and closes the
 * window, which otherwise refuses to close while there are objects but none has been loaded.
 */
#include "model/forms/ObjectsForm.h"
#include "geo/SystemCoordinates.h"
#include "layers/VLLayers.h"
#include "model/HotPoints.h"
#include "model/Konturs.h"
#include "model/ObjectsManadger.h"
#include "model/forms/ObjEditForm.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/SearchVST.h"
#include "platform/WindowPlace.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Caption given to the active contour, together with id 0, when the loaded object has no matching
// contour.
const QString NotFound = QStringLiteral("НЕ НАЙДЕН");

// LoadObject passes DoLoad as false in all its calls, because it starts the schematic loading
// itself at the points where the state is ready.
void SetActiveKontur(int Id, const QString &Caption, bool DoLoad)
{
    CallHook(MainServices.SetActiveKontur, Id, Caption, DoLoad);
}

} // namespace

TObjectsForm::TObjectsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ObjectsForm"));
    setWindowTitle(QStringLiteral("Объекты"));
    resize(640, 600);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [this, bar](QAction *&a, const char *name, const char *caption) {
        a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        bar->addAction(a);
    };
    action(acSelect, "acSelect", "Выбрать");
    action(acNewKon, "acNewKon", "Новый объект");
    action(acNewSubKon, "acNewSubKon", "Новый вариант");
    action(acEditKon, "acEditKon", "Редактировать");
    action(acDelKon, "acDelKon", "Удалить");
    v->addWidget(bar);
    ObjectsVST = new TTreeGrid(this);
    ObjectsVST->setObjectName(QStringLiteral("ObjectsVST"));
    ObjectsVST->SetColumns({{QStringLiteral("Наименование"), 380}, {QStringLiteral("Проекция"), 200}});
    ObjectsVST->FirstSortOrder = Qt::DescendingOrder;
    ObjectsVST->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(ObjectsVST, 1);
    SearchFrame = new TSearchVSTFrame(this);
    SearchFrame->setObjectName(QStringLiteral("SearchFrame"));
    SearchFrame->SetParTree(ObjectsVST);
    SearchFrame->InstallShortcut(this);
    v->addWidget(SearchFrame);
    auto *details = new QFormLayout;
    DopInfoMemo = new QPlainTextEdit(this);
    DopInfoMemo->setObjectName(QStringLiteral("DopInfoMemo"));
    DopInfoMemo->setReadOnly(true);
    DopInfoMemo->setMaximumHeight(60);
    OwnerEdit = new QLineEdit(this);
    OwnerEdit->setObjectName(QStringLiteral("OwnerEdit"));
    OwnerEdit->setReadOnly(true);
    CreateDateEdit = new QLineEdit(this);
    CreateDateEdit->setObjectName(QStringLiteral("CreateDateEdit"));
    CreateDateEdit->setReadOnly(true);
    details->addRow(QStringLiteral("Примечание"), DopInfoMemo);
    details->addRow(QStringLiteral("Создал"), OwnerEdit);
    details->addRow(QStringLiteral("Дата создания"), CreateDateEdit);
    v->addLayout(details);
    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    v->addWidget(StatusBar);
    PopupMenu = new QMenu(this);
    ToRootItem = PopupMenu->addAction(QStringLiteral("Перенести в корень"));
    connect(ObjectsVST, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu->popup(ObjectsVST->viewport()->mapToGlobal(p)); });
    // The handlers run inside RunShowingErrors because an exception must not escape from a Qt
    // slot; a failed server call ends as a message and the window stays open.
    connect(ToRootItem, &QAction::triggered, this, [this] { RunShowingErrors([this] { ToRootItemClick(); }); });
    connect(acSelect, &QAction::triggered, this, [this] { RunShowingErrors([this] { acSelectExecute(); }); });
    connect(acNewKon, &QAction::triggered, this, [this] { RunShowingErrors([this] { acNewKonExecute(); }); });
    connect(acNewSubKon, &QAction::triggered, this, [this] { RunShowingErrors([this] { acNewSubKonExecute(); }); });
    connect(acEditKon, &QAction::triggered, this, [this] { RunShowingErrors([this] { acEditKonExecute(); }); });
    connect(acDelKon, &QAction::triggered, this, [this] { RunShowingErrors([this] { acDelKonExecute(); }); });

    // A node without a record gives empty text. The lookup goes through fNodes on each call, so a
    // changed record shows after a repaint without touching the node.
    ObjectsVST->OnGetText = [this](TTreeNode *n, int column) {
        const TNodeRec *r = NodeData(n);
        return r ? (column == 0 ? r->Cap : r->CapProj) : QString();
    };
    // The underline marks the focused node, which is why ObjectsVSTFocusChanged has to ask for a
    // repaint.
    ObjectsVST->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &s) {
        s.TextColor = Qt::black;
        s.FontSize = 8;
        s.FontName = QStringLiteral("MS Sans Serif");
        s.Underline = n == ObjectsVST->FocusedNode();
    };
    ObjectsVST->OnEditing = [](TTreeNode *, int) { return false; };
    // Nodes without a record compare as equal, so sorting leaves them without a defined order
    // instead of reading a null record.
    ObjectsVST->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int column) {
        const TNodeRec *ra = NodeData(a), *rb = NodeData(b);
        if (!ra || !rb)
            return 0;
        return column == 0 ? CompareStrValues(ra->Cap, rb->Cap) : CompareStrValues(ra->CapProj, rb->CapProj);
    };
    ObjectsVST->OnFocusChanged = [this](TTreeNode *n) { RunShowingErrors([&] { ObjectsVSTFocusChanged(n); }); };
    ObjectsVST->OnDragAllowed = [this](TTreeNode *) { return accEdit == 2; };
    // While dragging, any node other than the source is accepted as a target; a drop into the
    // source's own branch is turned down later, in ObjectsVSTDragDrop.
    ObjectsVST->OnDragOver = [](TTreeNode *source, TTreeNode *target) { return target && target != source; };
    ObjectsVST->OnDragDrop = [this](TTreeNode *source, TTreeNode *target) {
        RunShowingErrors([&] { ObjectsVSTDragDrop(source, target); });
    };
    CenterOnMonitor(this, ParamSet.WindMonitors.KontObj);
}

TObjectsForm::~TObjectsForm()
{
    // The tree reads the node data, which goes before the base class would delete the tree.
    delete ObjectsVST;
}

// The tree is read at the first showing, not in the constructor, and fShown keeps a later hide and
// show from reading it again.
void TObjectsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

// The access levels must be set before LoadTree, since focusing a node runs
// ObjectsVSTFocusChanged, which combines them with the node's own state. Level 2 is the one that
// enables an action; any other value leaves it disabled.
void TObjectsForm::FormShow()
{
    const auto level = [](const char *key) { return quint8(GetAccType(QString::fromLatin1(key))); };
    accNew = level("Dat_Obj_New");
    accVer = level("Dat_Obj_Versions");
    accEdit = level("Dat_Obj_Edit");
    accDel = level("Dat_Obj_Del");
    accNewAcc = level("Dat_Obj_Acc") == 2;
    acNewKon->setEnabled(accNew == 2);
    acNewSubKon->setEnabled(accVer == 2);
    acEditKon->setEnabled(accEdit == 2);
    acDelKon->setEnabled(accDel == 2);
    RunShowingErrors([this] { LoadTree(); });
    // Tag starts from the object already loaded, so a user who merely looks at the list can close
    // the window without loading anything.
    Tag = CurrObjectId;
    if (TTreeNode *n = ObjectsVST->FindById(CurrObjectId)) {
        ObjectsVST->clearSelection();
        ObjectsVST->SetFocusedNode(n);
    }
}

// The pointer goes into fNodes and is valid only until that hash changes. Callers that go on to
// LoadTree must copy what they need first.
const TNodeRec *TObjectsForm::NodeData(const TTreeNode *Node) const
{
    if (!Node)
        return nullptr;
    const auto it = fNodes.constFind(Node->Id);
    return it == fNodes.constEnd() ? nullptr : &it.value();
}

void TObjectsForm::LoadTree()
{
    // The parent id is copied out before the tree and fNodes are cleared, because the focused
    // record does not survive that.
    const TNodeRec *focused = NodeData(ObjectsVST->FocusedNode());
    const int focusParent = focused ? focused->IdFrom : 0;
    QVector<TNodeRec> rows;
    {
        TWaitScope wait;
        ObjectsVST->BeginUpdate();
        ObjectsVST->Clear();
        fNodes.clear();
        TClientDataSet &ds = DM->cdsPotrSystem;
        ds.Close();
        // BeginUpdate has to be paired with EndUpdate even when the request fails; the error then
        // goes on to the caller, with the tree left empty.
        try {
            DM->AppServer(QStringLiteral("DB_Objects"), {0, 0, 0, 0, 0, QString::number(CurrRoleId), -1, 10});
            ds.Open();
        } catch (...) {
            ObjectsVST->EndUpdate();
            throw;
        }
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TNodeRec r;
            r.Id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
            r.IdFrom = ds.FieldByName(QStringLiteral("IdFrom")).AsInteger();
            r.IsARMJournal = ds.FieldByName(QStringLiteral("IsARMJournal")).AsBoolean();
            r.Cap = ds.FieldByName(QStringLiteral("Caption")).AsString();
            r.Attr = ds.FieldByName(QStringLiteral("Atribut")).AsInteger();
            r.IdProj = ds.FieldByName(QStringLiteral("IdSC")).AsInteger();
            r.CapProj = ds.FieldByName(QStringLiteral("SCCap")).AsString();
            rows << r;
        }
        ds.Close();
        // All ids are collected before any root is chosen, as a parent may come later in the rows
        // than its variant.
        QSet<int> ids;
        fBaseCount = 0;
        for (const TNodeRec &r : rows) {
            ids.insert(r.Id);
            if (r.IdFrom == 0)
                ++fBaseCount;
        }
        // Without a base object among the rows, the variants whose parents are not visible are
        // the roots.
        const auto isRoot = [&](const TNodeRec &r) { return fBaseCount > 0 ? r.IdFrom == 0 : !ids.contains(r.IdFrom); };
        FillTreeByParent(*ObjectsVST, rows, isRoot, [&](const TNodeRec &r, TTreeNode *) { fNodes.insert(r.Id, r); });
        ObjectsVST->EndUpdate();
    }
    // A focused base object has parent 0, so nothing is focused again here and the choice is left
    // to the caller.
    if (focusParent > 0)
        if (TTreeNode *n = ObjectsVST->FindById(focusParent)) {
            ObjectsVST->clearSelection();
            ObjectsVST->SetFocusedNode(n);
        }
    acSelect->setEnabled(ObjectsVST->TopCount() > 0);
    // The counts come from the nodes in the tree: 10 nodes, 3 of them with IdFrom 0, give 3 base
    // objects and 7 variants.
    const int total = int(ObjectsVST->Nodes().size());
    int base = 0;
    for (TTreeNode *n : ObjectsVST->Nodes())
        if (const TNodeRec *r = NodeData(n); r && r->IdFrom == 0)
            ++base;
    StatusBar->setText(QStringLiteral("Всего объектов : %1; из них Базовых : %2; Вариантов: %3").arg(total).arg(base).arg(total - base));
}

// Details are fetched for one object at a time, as the list rows do not carry them. With no record
// for the node it returns early, leaving the details and the enabled actions as they were.
void TObjectsForm::ObjectsVSTFocusChanged(TTreeNode *Node)
{
    ObjectsVST->InvalidateNode();
    const TNodeRec *r = NodeData(Node);
    if (!r)
        return;
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("DB_Objects"), {r->Id, 0, 0, 0, 0, 0, -1, 3});
    ds.Open();
    if (ds.RecordCount() > 0) {
        DopInfoMemo->setPlainText(ds.FieldByName(QStringLiteral("DopInfo")).AsString());
        OwnerEdit->setText(ds.FieldByName(QStringLiteral("FIOUser")).AsString());
        const TField &date = ds.FieldByName(QStringLiteral("CreateDate"));
        CreateDateEdit->setText(date.IsNull() ? QString() : date.AsDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm")));
    } else {
        DopInfoMemo->clear();
        OwnerEdit->clear();
        CreateDateEdit->clear();
    }
    ds.Close();
    // A base object is changed only where the login grants it; variants by the rules.
    const bool changeable = r->IdFrom != 0 || BaseEditAllowed;
    acNewKon->setEnabled(BaseEditAllowed && accNew == 2);
    acEditKon->setEnabled(changeable && accEdit == 2);
    acDelKon->setEnabled(changeable && accDel == 2);
    // A new variant is made from the loaded object's contour or source, so the action needs the
    // focus to be on the object that is loaded now.
    acNewSubKon->setEnabled(r->Id == CurrObjectId && accVer == 2);
}

// The id and the operation are set before exec. Journal and Caption are optional and are written
// only after acceptance, so on a cancel the caller's variables keep their values.
bool TObjectsForm::RunEditDialog(int Id, int OperType, bool *Journal, QString *Caption)
{
    TObjEditForm dialog(this);
    dialog.Id = Id;
    dialog.OperType = quint8(OperType);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (Journal)
        *Journal = dialog.IsArmJournalCB->isChecked();
    if (Caption)
        *Caption = dialog.CaptionEdit->text();
    return true;
}

void TObjectsForm::acNewKonExecute()
{
    if (RunEditDialog(-1, 1))
        LoadTree();
}

void TObjectsForm::acNewSubKonExecute()
{
    const TNodeRec *r = NodeData(ObjectsVST->FocusedNode());
    if (!r || !RunEditDialog(r->Id, 3))
        return;
    try {
        LoadTree();
    } catch (const std::exception &) {
        HideWait();
        ShowMessage(QStringLiteral("Произошла ошибка при создании варианта!"));
    }
}

void TObjectsForm::acEditKonExecute()
{
    if (ObjectsVST->TopCount() == 0) {
        ShowMessage(QStringLiteral("Не найдено ни одного объекта!"));
        return;
    }
    // An id of 0 or less is treated like no selection, so the edit dialog is not opened for it.
    const TNodeRec *r = NodeData(ObjectsVST->FocusedNode());
    if (!r || r->Id <= 0) {
        ShowMessage(QStringLiteral("Объект для редактирования не выбран!"));
        return;
    }
    bool journal = false;
    QString caption;
    if (!RunEditDialog(r->Id, 2, &journal, &caption))
        return;
    // The record is patched instead of reading the list again, which keeps the focus and the
    // expanded branches. If the edited object is the loaded one, the global journal mark must
    // follow, since the rest of the client reads it from there.
    TNodeRec &node = fNodes[r->Id];
    node.Cap = caption;
    node.IsARMJournal = journal;
    if (node.Id == CurrObjectId)
        IsARMJournal = journal;
    ObjectsVST->InvalidateNode();
}

void TObjectsForm::acDelKonExecute()
{
    TTreeNode *node = ObjectsVST->FocusedNode();
    const TNodeRec *r = NodeData(node);
    if (!r)
        return;
    // The children and the loaded object are checked before the question, so the user is not asked
    // to confirm a deletion that will be refused.
    if (node->ChildCount() > 0) {
        ShowMessage(QStringLiteral("Данный объект/вариант имеет наследников - удаление невозможно!"));
        return;
    }
    if (r->Id == CurrObjectId) {
        ShowMessage(QStringLiteral("Удаление текущего загруженного объекта невозможно!"));
        return;
    }
    if (!ShowRequest(QStringLiteral("Удаление объекта/варианта. Продолжить?"), true, true))
        return;
    // Copied because LoadTree clears fNodes and leaves r pointing at nothing.
    const int id = r->Id, parent = r->IdFrom;
    int result = 0;
    {
        TWaitScope wait;
        result = DM->AppServer(QStringLiteral("DeleteObject"), {id}).toInt();
    }
    // The server decides again: it answers -2 for children, which may include ones this user's
    // tree does not show, and -1 for a refusal. Other values count as success.
    if (result == -2) {
        ShowMessage(QStringLiteral("Данный объект/вариант имеет наследников - удаление невозможно!"));
        return;
    }
    if (result == -1) {
        ShowMessage(QStringLiteral("Удаление данного объекта/варианта запрещено! Обратитесь к администратору!"));
        return;
    }
    if (id == Tag)
        Tag = -1;
    LoadTree();
    if (TTreeNode *p = ObjectsVST->FindById(parent)) {
        ObjectsVST->clearSelection();
        ObjectsVST->SetFocusedNode(p);
    }
}

// The server is asked first, and the record and the tree change only once it has agreed, so a
// refusal or an error leaves both as they were. Moving node 7 under 3 sends 7 and 3 and sets
// IdFrom to 3; without a target, 0 is sent and stored, which makes the node a base object.
void TObjectsForm::MoveObject(TTreeNode *Node, TTreeNode *Target)
{
    int result = 0;
    try {
        result = DM->AppServer(QStringLiteral("DB_Objects"), {Node->Id, Target ? Target->Id : 0, 0, 0, 0, 0, -1, 14}).toInt();
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Ошибка при редактировании дерева Объектов!"));
        return;
    }
    if (result == -1) {
        ShowMessage(QStringLiteral("Данный объект нельзя переносить! Обратитесь к администратору!"));
        return;
    }
    fNodes[Node->Id].IdFrom = Target ? Target->Id : 0;
    ObjectsVST->MoveTo(Node, Target);
}

void TObjectsForm::ObjectsVSTDragDrop(TTreeNode *Source, TTreeNode *Target)
{
    const TNodeRec *r = NodeData(Source);
    if (!r || !Target)
        return;
    if (GetAccType(QStringLiteral("Dat_Obj_Edit")) != 2) {
        ShowMessage(QStringLiteral("Редактирование объектов и вариантов запрещено! Обратитесь к администратору!"));
        return;
    }
    // Dropping a node into its own branch would make a loop: if 9 is a child of 7, putting 7 under
    // 9 leaves neither reachable from the root.
    if (Target->IsInBranchOf(Source)) {
        ShowMessage(QStringLiteral("Перемещение в дочерний объект запрещено ввиду нарушения структуры дерева объектов!"));
        return;
    }
    if (!ShowRequest(QStringLiteral("Перемещение объекта %1! Продолжить?").arg(r->Cap), true, true))
        return;
    MoveObject(Source, Target);
}

void TObjectsForm::ToRootItemClick()
{
    TTreeNode *node = ObjectsVST->FocusedNode();
    const TNodeRec *r = NodeData(node);
    if (!r)
        return;
    if (GetAccType(QStringLiteral("Dat_Obj_Edit")) != 2) {
        ShowMessage(QStringLiteral("Данная функция закрыта администратором!"));
        return;
    }
    if (!ShowRequest(QStringLiteral("Перемещение варианта %1 в корень дерева. Продолжить?").arg(r->Cap), true, true))
        return;
    MoveObject(node, nullptr);
}

void TObjectsForm::acSelectExecute()
{
    const TNodeRec *r = NodeData(ObjectsVST->FocusedNode());
    if (!r || !ShowRequest(QStringLiteral("Загрузка выбранного объекта. Продолжить?"), true, true))
        return;
    LoadObject(*r);
}

void TObjectsForm::LoadObject(const TNodeRec &Node)
{
    // A copy, since the argument refers into fNodes and the load calls many hooks before the
    // record is last used.
    const TNodeRec node = Node;
    // Runs on success and on failure alike. By the time a step fails CurrObjectId may already be
    // the new object, so Tag follows it and the source of the previous object is dropped; the
    // window can then be closed after the error message.
    const auto settle = [this, &node] {
        Tag = node.Id;
        CallHook(MainServices.SetActiveIstok, nullptr, 0);
    };
    try {
        TWaitScope wait;
        ClearServerMsgs();
        CurrObjectId = node.Id;
        if (ObjectsManadger) {
            ObjectsManadger->ActiveObject.Id = node.Id;
            ObjectsManadger->ActiveObject.Caption = node.Cap;
        }
        // The server works in the stored last object: new layers and the like go there.
        DM->AppServer(QStringLiteral("SaveUserParams"), {1, node.Id});
        SystemCoord->SetByObject(node.Id);
        if (ObjectsManadger)
            ObjectsManadger->ClearPassports();
        LoadKonts.Reset();
        CallHook(MainHooks.ClearSchem);
        IsBaseObject = node.IdFrom == 0;
        IsARMJournal = node.IsARMJournal;
        if (QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acViewNil")) : nullptr)
            a->trigger();
        // Without dynamic loading the schematic is loaded here. With it, loading waits until the
        // active contour is known, further down.
        if (!DynamicLoad)
            CallHook(MainHooks.LoadSchem, 0);

        // The contour active in the previous object is looked up for the new one. With contour 12
        // active, a returned row with Id 40 makes 40 active; no row gives id 0 and the not-found
        // caption.
        const int kontur = ObjectsManadger ? ObjectsManadger->ActiveKontur.Id : -1;
        if (kontur <= 0) {
            SetActiveKontur(0, NotFound, false);
        } else {
            TClientDataSet &ds = DM->cdsPotrSystem;
            ds.Close();
            KontursCall(kontur, 0, 0, 0, nullptr, node.Id);
            ds.Open();
            const bool found = ds.RecordCount() > 0;
            const int id = found ? ds.FieldByName(QStringLiteral("Id")).AsInteger() : 0;
            const QString caption = found ? ds.FieldByName(QStringLiteral("Caption")).AsString() : NotFound;
            ds.Close();
            SetActiveKontur(id, caption, false);
        }
        if (DynamicLoad) {
            LoadKonts.Reset();
            LoadKonturSchem();
        }
        // The rules are read after CurrObjectId and the contour have been switched, then applied
        // to the main window; the contour is set once more after that.
        LoadAccRules();
        CallHook(MainServices.ApplyAccessRules);
        if (ObjectsManadger && ObjectsManadger->ActiveKontur.Id > 0)
            SetActiveKontur(ObjectsManadger->ActiveKontur.Id, ObjectsManadger->ActiveKontur.Caption, false);
        CallHook(MainServices.UpdateSchemWindows);
        settle();
        if (LayersManadger)
            LayersManadger->Load();
        HotPointsManadger.LoadHotPoints();
    } catch (...) {
        settle();
        throw;
    }
    done(mrYes);
}

// A result other than mrYes is checked here, including Esc and the close button, which reach done
// through reject. An empty tree turns the result into mrNo, which ends the program; with objects
// present and Tag still -1 the call returns and the dialog stays open. LoadObject passes mrYes and
// skips both checks.
void TObjectsForm::done(int r)
{
    if (r != mrYes) {
        if (ObjectsVST->TopCount() == 0) {
            ShowMessage(QStringLiteral("У Вас нет ни одного доступного объекта! Выход из программы!"));
            r = mrNo;
        } else if (Tag == -1) {
            ShowMessage(QStringLiteral("Вы не сможете выйти, пока не выберете объект!!!"));
            return;
        }
    }
    QDialog::done(r);
}
