/*
 * Lets the user keep, rename, apply and delete named element sets in one modeless window, whose
 * wording, server modes and element callbacks come from a TElemsSetKind. Reading and editing share
 * the dataset DM->cdsSpisok: it is closed, the ElemsSet request is sent, then it is opened and
 * finally closed by a guard, so two such uses must not overlap. Adding and deleting end by
 * reloading the list, while an in-place edit changes its own cell. The ribbon actions reach the
 * window through the hooks filled at the end.
 */
#include "schematic/SelectionSets.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "schematic/MarkersSets.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The callbacks test ObjectsManadger when they are called, so the kind may be built before that
// object exists; without it, taking gives an empty text and applying does nothing.
TElemsSetKind SelectionSetKind()
{
    return {QStringLiteral("Набор выделения"),
            0,
            QStringLiteral("Нет выделенных элементов!"),
            QStringLiteral("Сохранить выделенные элементы в набор"),
            QStringLiteral("Выделить"),
            QStringLiteral("Выделить элементы из выбранного набора"),
            [] { return ObjectsManadger ? ObjectsManadger->GetSelectionSet() : QString(); },
            [](const QString &Elems) {
                if (ObjectsManadger)
                    ObjectsManadger->LoadSelectionSet(Elems);
            }};
}

namespace {

// Offsets added to Kind.ListMode. The selection kind has base 0, so its modes are 0 for the list
// and 1, 2 and 3 here; another kind needs a base whose four modes do not overlap these.
enum { ssNew = 1, ssRecord = 2, ssDelete = 3 };

// The set's row for editing (cdsSpisok, open).
TClientDataSet &OpenSet(int Id, int Mode)
{
    TClientDataSet &ds = DM->cdsSpisok;
    // The dataset may still hold the result of an earlier request, so it is closed before the new
    // one. It is returned open: the caller has to close it, which the callers here do with
    // TCloseOnExit.
    ds.Close();
    DM->AppServer(QStringLiteral("ElemsSet"), {Id, QString(), Mode});
    ds.Open();
    return ds;
}

} // namespace

TSelectionSetsForm::TSelectionSetsForm(const TElemsSetKind &Kind_, QWidget *parent) : QDialog(parent), Kind(Kind_)
{
    setWindowTitle(Kind.Caption);
    // Closing destroys the window, so a pointer from ShowElemsSetsForm must not be kept past that;
    // the next call finds no child of the name and builds a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    resize(420, 300);
    auto *v = new QVBoxLayout(this);
    RecordsVST = new TTreeGrid(this);
    RecordsVST->setObjectName(QStringLiteral("RecordsVST"));
    RecordsVST->setRootIsDecorated(false);
    RecordsVST->SetColumns({{QStringLiteral("Наименование"), 200, TGridColumnType::Text, Qt::AlignLeft | Qt::AlignVCenter, true},
                            {QStringLiteral("Примечание"), 180, TGridColumnType::Text, Qt::AlignLeft | Qt::AlignVCenter, true}});
    RecordsVST->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    RecordsVST->OnNewText = [this](TTreeNode *Node, int Column, const QString &Text) {
        RunShowingErrors([&] { SaveText(Node, Column, Text); });
    };
    RecordsVST->OnGetHint = [this](TTreeNode *Node, int Column) { return RecordsVST->Text(Node, Column); };
    RecordsVST->OnGetCellStyle = [this](TTreeNode *Node, int Column, TTreeCellStyle &S) {
        S.TextColor = Qt::black;
        // Both node and column have to match, so the highlight marks the focused cell and not its
        // whole row.
        S.Background = Node == RecordsVST->FocusedNode() && Column == RecordsVST->currentIndex().column() ? QColor(0xE0, 0xF0, 0xFF)
                                                                                                        : QColor(Qt::white);
    };
    v->addWidget(RecordsVST, 1);
    auto *h = new QHBoxLayout;
    v->addLayout(h);
    AddBtn = new QPushButton(QStringLiteral("Добавить"), this);
    AddBtn->setToolTip(Kind.AddHint);
    ApplyBtn = new QPushButton(Kind.ApplyCaption, this);
    ApplyBtn->setToolTip(Kind.ApplyHint);
    DeleteBtn = new QPushButton(QStringLiteral("Удалить"), this);
    DeleteBtn->setToolTip(QStringLiteral("Удалиьт выбранный набор"));
    h->addWidget(AddBtn);
    h->addWidget(ApplyBtn);
    h->addStretch(1);
    h->addWidget(DeleteBtn);
    connect(AddBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { AddClick(); }); });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { ApplyClick(); }); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { DeleteClick(); }); });
}

void TSelectionSetsForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (fShown)
        return;
    // Qt sends a show event again when a hidden or minimised window returns; the flag limits
    // centring and loading to the first. It is set before the load, so a failed load is not
    // repeated by a later event.
    fShown = true;
    CenterOnScreen(this);
    RunShowingErrors([this] { FillList(); });
}

void TSelectionSetsForm::FillList(int FocusId)
{
    TWaitScope wait;
    RecordsVST->Clear();
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    // Closes the dataset on the early return below and when an exception leaves the method, too.
    TCloseOnExit guard{ds};
    DM->AppServer(QStringLiteral("ElemsSet"), {0, QString(), Kind.ListMode});
    ds.Open();
    TField *id = ds.FindField(u"Id"), *cap = ds.FindField(u"Caption"), *prim = ds.FindField(u"Prim");
    if (!id || !cap || !prim)
        return;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TTreeNode *n = RecordsVST->AddChild(nullptr, id->AsInteger());
        RecordsVST->SetValue(n, 0, cap->AsString());
        RecordsVST->SetValue(n, 1, prim->AsString());
        // Id 0 stands for "focus nothing", which is what the default argument gives.
        if (FocusId && n->Id == FocusId)
            RecordsVST->SetFocusedNode(n);
    }
}

void TSelectionSetsForm::AddClick()
{
    const QString elems = Kind.TakeElems ? Kind.TakeElems() : QString();
    // A text under six characters counts as holding no elements: an empty JSON array "[]" has two,
    // and a kind without TakeElems gives none.
    if (elems.size() < 6) {
        ShowMessage(Kind.NothingMessage);
        return;
    }
    int id = 0;
    {
        // The inner block matters: its guard closes cdsSpisok before FillList opens the same
        // dataset again. The id is copied out for that call, so that the new row gets the focus.
        TClientDataSet &ds = OpenSet(0, Kind.ListMode + ssNew);
        TCloseOnExit guard{ds};
        if (ds.Eof()) {
            ShowMessage(QStringLiteral("Ошибка сохранения!"));
            return;
        }
        ds.Edit();
        id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
        ds.FieldByName(QStringLiteral("Elems")).SetAsString(elems);
        ds.Post();
        ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка сохранения!"));
    }
    FillList(id);
}

void TSelectionSetsForm::SaveText(TTreeNode *Node, int Column, const QString &Text)
{
    RecordsVST->SetValue(Node, Column, Text);
    TClientDataSet &ds = OpenSet(Node->Id, Kind.ListMode + ssRecord);
    TCloseOnExit guard{ds};
    if (ds.Eof()) {
        ShowMessage(QStringLiteral("Ошибка сохранения!"));
        return;
    }
    ds.Edit();
    // Column 0 is the name and any other column the note, matching the order in which the
    // constructor and FillList lay them out.
    ds.FieldByName(Column == 0 ? QStringLiteral("Caption") : QStringLiteral("Prim")).SetAsString(Text);
    ds.Post();
    ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка сохранения!"));
}

void TSelectionSetsForm::DeleteClick()
{
    if (!ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?")))
        return;
    TTreeNode *n = RecordsVST->FocusedNode();
    if (!n)
        return;
    DM->AppServer(QStringLiteral("ElemsSet"), {n->Id, QString(), Kind.ListMode + ssDelete});
    // The reload clears the grid and with it the node, so n must not be used after this.
    FillList();
}

void TSelectionSetsForm::ApplyClick()
{
    TTreeNode *n = RecordsVST->FocusedNode();
    if (!n)
        return;
    TWaitScope wait;
    // The text is copied out and the dataset closed before ApplyElems runs, which leaves cdsSpisok
    // free for the callback. A missing row or an empty text means the callback is not called.
    QString elems;
    {
        TClientDataSet &ds = OpenSet(n->Id, Kind.ListMode + ssRecord);
        TCloseOnExit guard{ds};
        if (!ds.Eof())
            elems = ds.FieldByName(QStringLiteral("Elems")).AsString();
    }
    if (!elems.isEmpty() && Kind.ApplyElems)
        Kind.ApplyElems(elems);
}

TSelectionSetsForm *ShowElemsSetsForm(QWidget *Owner, const QString &Name, const TElemsSetKind &Kind)
{
    // Without an owner there is nowhere to search, so a new window is made. When one is found,
    // Kind is ignored and the window keeps the kind it was built with.
    auto *f = Owner ? Owner->findChild<TSelectionSetsForm *>(Name, Qt::FindDirectChildrenOnly) : nullptr;
    if (!f) {
        f = new TSelectionSetsForm(Kind, Owner);
        f->setObjectName(Name);
    }
    f->show();
    f->raise();
    return f;
}

QWidget *ActionOwnerWindow(const QString &Action)
{
    if (MainServices.Action)
        if (QAction *a = MainServices.Action(Action))
            if (auto *w = qobject_cast<QWidget *>(a->parent()))
                return w->window();
    return QApplication::activeWindow();
}

void InstallElemsSets()
{
    // The owner is looked up when the action fires, not at installation.
    MainHooks.Actions.insert(QStringLiteral("acSelectionSets"), [] {
        ShowElemsSetsForm(ActionOwnerWindow(QStringLiteral("acSelectionSets")), QStringLiteral("SelectionSetsForm"), SelectionSetKind());
    });
    MainHooks.Actions.insert(QStringLiteral("acMarkersSets"), [] { ShowMarkersSetsForm(ActionOwnerWindow(QStringLiteral("acMarkersSets"))); });
}
