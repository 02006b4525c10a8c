/*
 * Shows the tree of one-line schemes for the active network and lets the user open, create, rename
 * and delete them. The tree is built from rows read through the shared dataset DM->cdsDop, and its
 * nodes keep pointers into the form's own row list, so both are rebuilt together by LoadSchems.
 * Opening and creating a scheme are passed to the callbacks in OneLineSchemLinks, while renaming
 * goes through a small edit dialog that talks to the server itself. Server work fills cdsDop with
 * a fresh call, so the dataset is closed before each new request and no rows are expected to
 * survive between operations.
 */
#include "schematic/OneLineSchems.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "schematic/SelectionSets.h"
#include "schematic/widgets/SearchVST.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TOneLineSchemLinks OneLineSchemLinks;

namespace {

// These values go to the server as the last ElemsSchems argument. olRecord serves both reading a
// scheme for editing and saving its new name.
enum { olList = 0, olNew = 1, olRecord = 2, olDelete = 3 };

// ElemsSchems for a scheme of the open object; the dataset of the rows is cdsDop.
void CallSchems(int Id, int IdNetwork, int Operation)
{
    DM->AppServer(QStringLiteral("ElemsSchems"), {Id, CurrObjectId, IdNetwork, 0, 0, Operation});
}

} // namespace

TOneLineSchemsForm::TOneLineSchemsForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OneLineSchemsForm"));
    setWindowTitle(QStringLiteral("Однолинейные схемы"));
    // Closing destroys the window, so the next opening builds a new one and reads the list again.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    v->addLayout(bar);
    const auto button = [this, bar](const QString &Text, const QString &Hint) {
        auto *b = new QPushButton(Text, this);
        b->setToolTip(Hint);
        bar->addWidget(b);
        return b;
    };
    SelectBtn = button(QStringLiteral("Открыть"), QStringLiteral("Открыть выбранную схему"));
    NewBtn = button(QStringLiteral("Новая"), QStringLiteral("Создание новой однолинейной схемы городских сетей"));
    EditBtn = button(QStringLiteral("Редактировать"), QStringLiteral("Изменить наименование выбранной схемы"));
    DelBtn = button(QStringLiteral("Удалить"), QStringLiteral("Удалить выбранную схему"));
    bar->addStretch(1);
    SchemsVST = new TTreeGrid(this);
    SchemsVST->setObjectName(QStringLiteral("SchemsVST"));
    SchemsVST->SetColumns({{QStringLiteral("Наименование"), 300}});
    SchemsVST->header()->setMinimumHeight(60);
    SchemsVST->FirstSortOrder = Qt::DescendingOrder;
    SchemsVST->OnCompareNodes = [](TTreeNode *A, TTreeNode *B, int) {
        const QString a = A->Value(0).toString(), b = B->Value(0).toString();
        return a < b ? -1 : a == b ? 0 : 1;
    };
    SchemsVST->OnGetCellStyle = [this](TTreeNode *Node, int, TTreeCellStyle &S) {
        if (Node == SchemsVST->FocusedNode()) {
            S.TextColor = Qt::black;
            S.Underline = true;
        }
    };
    // The hit only tells that a row was struck; the scheme opened is the focused one.
    SchemsVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        if (Hit.Node)
            SelectBtnClick();
    };
    v->addWidget(SchemsVST, 1);
    SearchVSTFrame = new TSearchVSTFrame(this);
    v->addWidget(SearchVSTFrame);
    connect(SelectBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { SelectBtnClick(); }); });
    connect(NewBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { NewBtnClick(); }); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { EditBtnClick(); }); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { DelBtnClick(); }); });
}

void TOneLineSchemsForm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    if (fShown)
        return;
    // Set before loading, so the list is read at the first show only, even if that read fails;
    // hiding and showing the window again does not refresh it.
    fShown = true;
    RunShowingErrors([this] { LoadSchems(); });
    SearchVSTFrame->SetParTree(SchemsVST);
}

void TOneLineSchemsForm::LoadSchems()
{
    TWaitScope wait;
    SchemsVST->BeginUpdate();
    // Ends the update on every way out, including the early return for missing fields and an
    // exception from the server call.
    struct TEnd
    {
        TTreeGrid *g;
        ~TEnd() { g->EndUpdate(); }
    } end{SchemsVST};
    // The nodes go before the rows because their Data points into fRows.
    SchemsVST->Clear();
    fRows.clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    {
        TCloseOnExit guard{ds};
        CallSchems(0, ActiveNetworkId(), olList);
        ds.Open();
        TField *id = ds.FindField(u"Id"), *from = ds.FindField(u"IdFrom"), *parent = ds.FindField(u"IdParent"), *cap = ds.FindField(u"Caption");
        // If one of the fields is missing, the tree stays empty.
        if (!id || !from || !parent || !cap)
            return;
        for (ds.First(); !ds.Eof(); ds.Next())
            fRows.push_back({id->AsInteger(), from->AsInteger(), parent->AsInteger(), cap->AsString()});
    }
    // A row is listed once: a scheme under itself, directly or through others, is passed over.
    FillTreeByParent(*SchemsVST, fRows, [](const TSchemNode &r) { return r.IdFrom == 0; },
                     [this](const TSchemNode &r, TTreeNode *n) {
                         // Data takes a non-const pointer; NodeRow hands it back as const, so the
                         // rows are not changed through it.
                         n->Data = const_cast<TSchemNode *>(&r);
                         SchemsVST->SetValue(n, 0, r.Caption);
                     });
    SchemsVST->expandAll();
}

const TSchemNode *TOneLineSchemsForm::NodeRow(TTreeNode *Node) const
{
    return Node ? Node->DataAs<TSchemNode>() : nullptr;
}

void TOneLineSchemsForm::SelectBtnClick()
{
    TTreeNode *n = SchemsVST->FocusedNode();
    const TSchemNode *r = NodeRow(n);
    if (!r || !OneLineSchemLinks.Open)
        return;
    // Nested schemes always open as one-line schemes.
    const bool substation = n->Level() == 0 && r->IdParent != 0;
    OneLineSchemLinks.Open(window(), substation, substation ? r->IdParent : 0, SchemsVST->Text(n, 0), r->Id);
}

void TOneLineSchemsForm::NewBtnClick()
{
    if (OneLineSchemLinks.NewSchem)
        OneLineSchemLinks.NewSchem(window());
    // The list is read again whether or not a scheme was created.
    LoadSchems();
}

void TOneLineSchemsForm::EditBtnClick()
{
    TTreeNode *n = SchemsVST->FocusedNode();
    if (!n)
        return;
    QString caption;
    bool ok = false;
    // EditName, when set, replaces the dialog and supplies both the answer and the new name.
    if (EditName) {
        ok = EditName(n->Id, caption);
    } else {
        TOneLineSchemEditForm f(this);
        f.Id = n->Id;
        ok = f.exec() == QDialog::Accepted;
        caption = f.CaptionEdit->text();
    }
    if (ok)
        SchemsVST->SetValue(n, 0, caption);
}

void TOneLineSchemsForm::DelBtnClick()
{
    TTreeNode *n = SchemsVST->FocusedNode();
    if (!n || !ShowRequest(QStringLiteral("Удалить выбранную схему?")))
        return;
    CallSchems(n->Id, 0, olDelete);
    LoadSchems();
}

TOneLineSchemEditForm::TOneLineSchemEditForm(QWidget *parent) : TEditDialog(parent)
{
    setWindowTitle(QStringLiteral("Однолинейная схема"));
    // The title bar has no close button, which leaves the dialog's own buttons to finish it.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Наименование"), this));
    CaptionEdit = new QLineEdit(this);
    v->addWidget(CaptionEdit);
    btnOk->setToolTip(QStringLiteral("Закрыть форму с сохранением изменений"));
    btnCancel->setToolTip(QStringLiteral("Закрыть не сохраняя изменения"));
    v->addLayout(ButtonRow());
    resize(360, 110);
}

void TOneLineSchemEditForm::FormShow()
{
    CenterOnScreen(this);
    // A new scheme has no record to read, so the name starts blank.
    if (Id <= 0)
        return;
    RunShowingErrors([this] {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        TCloseOnExit guard{ds};
        CallSchems(Id, 0, olRecord);
        ds.Open();
        if (!ds.Eof())
            CaptionEdit->setText(ds.FieldByName(QStringLiteral("Caption")).AsString());
    });
}

void TOneLineSchemEditForm::btnOkClick()
{
    // Trimming serves the check only: a name of spaces is refused, but an accepted one is stored
    // as typed.
    if (CaptionEdit->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не задано наименование!"));
        return;
    }
    bool saved = false;
    RunShowingErrors([this, &saved] {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        // An Id below 1 asks for a new record, for example -1 is sent as 0 with olNew; an Id of 5
        // is sent as 5 with olRecord.
        CallSchems(Id < 1 ? 0 : Id, ActiveNetworkId(), Id < 1 ? olNew : olRecord);
        ds.Open();
        if (ds.Eof()) {
            ds.Close();
            ShowMessage(QStringLiteral("Ошибка сохранения!"));
            return;
        }
        ds.Edit();
        // The Id is kept even if the name is then refused, so another press of OK works on the
        // record already returned instead of asking for a second one.
        Id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
        ds.FieldByName(QStringLiteral("Caption")).SetAsString(CaptionEdit->text());
        ds.Post();
        // A refused name is shown and dropped from the change log; the dialog stays open.
        if (!ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка сохранения!"))) {
            ds.CancelUpdates();
            ds.Close();
            return;
        }
        ds.Close();
        saved = true;
    });
    // saved stays false after an error or a refusal, which keeps the dialog open with the typed
    // name.
    if (saved)
        accept();
}

TOneLineSchemsForm *ShowOneLineSchemsForm(QWidget *Owner)
{
    // Finds an open window by the object name set in the constructor, so one owner has a single
    // window. Without an owner a new window is made each time.
    auto *f = Owner ? Owner->findChild<TOneLineSchemsForm *>(QStringLiteral("OneLineSchemsForm"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!f) {
        f = new TOneLineSchemsForm(Owner);
        // A widget with a parent would otherwise be drawn inside it; the flag makes it a separate
        // window.
        f->setWindowFlag(Qt::Window);
        f->resize(420, 520);
    }
    f->show();
    f->raise();
    f->activateWindow();
    return f;
}

void InstallOneLineSchems()
{
    // The owner is looked up when the action runs, not at installation.
    MainHooks.Actions.insert(QStringLiteral("acOneLineSchems"),
                             [] { ShowOneLineSchemsForm(ActionOwnerWindow(QStringLiteral("acOneLineSchems"))); });
}
