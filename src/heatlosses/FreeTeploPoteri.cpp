/*
 * Shows groups of virtual pipes above the pipes of the focused group, and runs the edits and
 * deletes on both. Data flows from a server listing in DM->cdsDop through FillVirtualGrid into
 * tree nodes, and the grids' OnGetText handlers turn the raw cell values into text. Focusing a
 * group stores its id in GroupTag, which LoadPipes and the pipe dialogs then use. After an
 * accepted dialog the affected grid is read again from the server instead of being patched. The
 * numeric modes passed to CallVirtualTeploPoteri choose the operation: 0 and 10 list groups and
 * pipes, 3 and 13 delete them.
 */
#include "heatlosses/FreeTeploPoteri.h"
#include "heatlosses/EditVirtualTeploPoteriGroup.h"
#include "heatlosses/EditVirtualTeploPoteriPipe.h"
#include "heatlosses/VirtualTeploPoteriData.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The order of these columns is shared with the field list in LoadGroups and the column numbers in
// GroupsVST->OnGetText; a column moved here has to move in both.
QVector<TGridColumn> VirtualGroupGridColumns()
{
    using T = TGridColumnType;
    return {{QStringLiteral("Наименование"), 160, T::Text},
            {QStringLiteral("Источник"), 130, T::Text},
            {QStringLiteral("Коммуникационная сеть"), 150, T::Text},
            {QStringLiteral("Тип сетей"), 100, T::Integer},
            {QStringLiteral("Количество часов работы"), 90, T::Integer},
            {QStringLiteral("Температура грунта, С"), 90, T::Float},
            {QStringLiteral("Температура холодной воды"), 90, T::Float},
            {QStringLiteral("Примечание"), 150, T::Text}};
}

// Column positions must match the field list in LoadPipes and the cases in PipesVST->OnGetText.
// Column 7, for instance, is the supply insulation, filled from IsolCapP and shown as plain text.
QVector<TGridColumn> VirtualPipeGridColumns()
{
    using T = TGridColumnType;
    return {{QStringLiteral("Начальный узел"), 90, T::Text},          {QStringLiteral("Конечный узел"), 90, T::Text},
            {QStringLiteral("Год ввода"), 60, T::Integer},             {QStringLiteral("Прокладка"), 90, T::Integer},
            {QStringLiteral("Режим работы"), 110, T::Integer},         {QStringLiteral("Диаметр, мм под"), 70, T::Float},
            {QStringLiteral("Длина,м под"), 70, T::Float},             {QStringLiteral("Изоляция под"), 100, T::Text},
            {QStringLiteral("Коэф. норм потерь, под"), 80, T::Float}, {QStringLiteral("Диаметр, мм обр"), 70, T::Float},
            {QStringLiteral("Длина, м обр"), 70, T::Float},            {QStringLiteral("Изоляция обр"), 100, T::Text},
            {QStringLiteral("Коэф. норм потерь, обр"), 80, T::Float}};
}


// Returns an invalid QVariant for a null field, so the display handlers can tell a missing value
// from a stored 0 and leave the cell blank.
QVariant VirtualCell(TClientDataSet &Ds, const char *Field)
{
    TField &f = Ds.FieldByName(Field);
    return f.IsNull() ? QVariant() : f.Value();
}

// Refills a grid with the rows of a listing mode (none for a mode below 0), a row per record
// with the fields as its cells; the row focused before gets the focus back when it came again.
// True when any row came.
bool FillVirtualGrid(TTreeGrid *Grid, int IdGroup, int Mode, const QVector<const char *> &Fields)
{
    TTreeNode *focused = Grid->FocusedNode();
    // The id is remembered, not the node, because Clear below removes the nodes; -1 stands for no
    // focused row.
    const int keep = focused ? focused->Id : -1;
    Grid->BeginUpdate();
    TClientDataSet &ds = DM->cdsDop;
    // Ends the grid update and closes the shared dataset on every way out: the early return for a
    // negative mode, a failed server call and the normal end. Without it an exception would leave
    // the grid stuck in its update state.
    struct TEnd
    {
        TTreeGrid *Grid;
        TClientDataSet &Ds;
        ~TEnd()
        {
            Grid->EndUpdate();
            Ds.Close();
        }
    } end{Grid, ds};
    Grid->Clear();
    // Comes after Clear, so a negative mode empties the grid without asking the server.
    if (Mode < 0)
        return false;
    int id = 0;
    CallVirtualTeploPoteri(id, IdGroup, Mode);
    ds.Open();
    // The match is noted during the loop and focused only once the rows are in. If the remembered
    // record is gone, no focus is set here.
    TTreeNode *refocus = nullptr;
    for (; !ds.Eof(); ds.Next()) {
        TTreeNode *n = Grid->AddChild(nullptr, ds.FieldByName("Id").AsInteger());
        for (int c = 0; c < Fields.size(); ++c)
            Grid->SetValue(n, c, VirtualCell(ds, Fields[c]));
        if (n->Id == keep)
            refocus = n;
    }
    if (refocus)
        Grid->SetFocusedNode(refocus);
    return Grid->TopCount() > 0;
}

} // namespace

TFreeTeploPoteriForm::TFreeTeploPoteriForm(QWidget *Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("FreeTeploPoteriForm"));
    setWindowTitle(QStringLiteral("Тепловые потери - виртуальные сети"));
    // Qt deletes the window when it is closed, so a pointer kept to it does not outlive the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(550, 435);
    const auto button = [this](const char *Name, const QString &Caption) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setAutoDefault(false);
        return b;
    };
    auto *groups = new QGroupBox(QStringLiteral("Группы"), this);
    GroupsVST = new TTreeGrid(groups);
    GroupsVST->setObjectName(QStringLiteral("GroupsVST"));
    SetUpHeatLossBookGrid(GroupsVST, VirtualGroupGridColumns());
    RefreshTypesBtn = button("RefreshTypesBtn", QStringLiteral("Обновить"));
    AddTypeBtn = button("AddTypeBtn", QStringLiteral("Новый"));
    EditTypeBtn = button("EditTypeBtn", QStringLiteral("Редактировать"));
    DeleteTypeBtn = button("DeleteTypeBtn", QStringLiteral("Удалить"));
    ParamsGBox = new QGroupBox(QStringLiteral("Параметры трубопроводов"), this);
    ParamsGBox->setObjectName(QStringLiteral("ParamsGBox"));
    PipesVST = new TTreeGrid(ParamsGBox);
    PipesVST->setObjectName(QStringLiteral("PipesVST"));
    SetUpHeatLossBookGrid(PipesVST, VirtualPipeGridColumns());
    ParamsRefreshSB = button("ParamsRefreshSB", QStringLiteral("Обновить"));
    AddParamBtn = button("AddParamBtn", QStringLiteral("Новый"));
    EditParamBtn = button("EditParamBtn", QStringLiteral("Редактировать"));
    DeleteParamBtn = button("DeleteParamBtn", QStringLiteral("Удалить"));
    // Lays out one half of the window: the grid takes the spare height, with its buttons in a
    // left-aligned row below. The buttons were created as children of the window and move into the
    // box here, so disabling ParamsGBox disables the pipe buttons along with the grid.
    const auto half = [](QGroupBox *Box, TTreeGrid *Grid, std::initializer_list<QPushButton *> Buttons) {
        auto *row = new QHBoxLayout;
        for (QPushButton *b : Buttons) {
            b->setParent(Box);
            row->addWidget(b);
        }
        row->addStretch();
        auto *lay = new QVBoxLayout(Box);
        lay->addWidget(Grid, 1);
        lay->addLayout(row);
    };
    half(groups, GroupsVST, {RefreshTypesBtn, AddTypeBtn, EditTypeBtn, DeleteTypeBtn});
    half(ParamsGBox, PipesVST, {ParamsRefreshSB, AddParamBtn, EditParamBtn, DeleteParamBtn});
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(groups);
    splitter->addWidget(ParamsGBox);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->addWidget(splitter);
    resize(900, 560);

    // Formats the raw cells for display. A missing network type is looked up as -1, and missing
    // hours give an empty text instead of "0".
    GroupsVST->OnGetText = [](TTreeNode *Node, int Column) -> QString {
        const QVariant v = Node->Value(Column);
        switch (Column) {
        case 3: return VirtualTipSetiNames().value(v.isValid() ? v.toInt() : -1);
        case 4: return v.isNull() || !v.isValid() ? QString() : QString::number(v.toInt());
        case 5:
        case 6: return VirtualNumberText(v);
        default: return v.toString();
        }
    };
    // The laying and the operating mode are stored as codes and shown by name. The default branch
    // takes the numeric columns: diameters, lengths and loss coefficients.
    PipesVST->OnGetText = [](TTreeNode *Node, int Column) -> QString {
        const QVariant v = Node->Value(Column);
        switch (Column) {
        case 0:
        case 1:
        case 7:
        case 11: return v.toString();
        case 2: return v.isNull() || !v.isValid() ? QString() : QString::number(v.toInt());
        case 3: return v.isValid() && !v.isNull() ? VirtualProkladkaText(v.toInt()) : QString();
        case 4: return v.isValid() && !v.isNull() ? VirtualUchTypeText(v.toInt()) : QString();
        default: return VirtualNumberText(v);
        }
    };
    // Ignored during LoadGroups, where each focus move would otherwise start a server read of the
    // pipes.
    GroupsVST->OnFocusChanged = [this](TTreeNode *) {
        if (!fLoading)
            RunShowingErrors([this] { GroupFocused(); });
    };
    PipesVST->OnFocusChanged = [this](TTreeNode *Node) {
        EditParamBtn->setEnabled(Node != nullptr);
        DeleteParamBtn->setEnabled(Node != nullptr);
    };
    // A double click counts only on a row; one that hits no node opens nothing.
    GroupsVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        if (Hit.Node)
            RunShowingErrors([this] { EditTypeBtnClick(); });
    };
    PipesVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        if (Hit.Node)
            RunShowingErrors([this] { EditParamBtnClick(); });
    };
    // Connects a button to a member function with its errors shown to the user, so exceptions from
    // the server calls do not escape into Qt's event loop.
    const auto wire = [this](QPushButton *b, void (TFreeTeploPoteriForm::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] { RunShowingErrors([this, f] { (this->*f)(); }); });
    };
    wire(RefreshTypesBtn, &TFreeTeploPoteriForm::LoadGroups);
    wire(AddTypeBtn, &TFreeTeploPoteriForm::AddTypeBtnClick);
    wire(EditTypeBtn, &TFreeTeploPoteriForm::EditTypeBtnClick);
    wire(DeleteTypeBtn, &TFreeTeploPoteriForm::DeleteTypeBtnClick);
    wire(ParamsRefreshSB, &TFreeTeploPoteriForm::LoadPipes);
    wire(AddParamBtn, &TFreeTeploPoteriForm::AddParamBtnClick);
    wire(EditParamBtn, &TFreeTeploPoteriForm::EditParamBtnClick);
    wire(DeleteParamBtn, &TFreeTeploPoteriForm::DeleteParamBtnClick);
    // Nothing is focused yet; GroupFocused, LoadPipes and the pipe grid's focus handler enable
    // these later.
    for (QPushButton *b : {EditTypeBtn, DeleteTypeBtn, EditParamBtn, DeleteParamBtn})
        b->setEnabled(false);
}

// Loads the groups on the first show only. Later show events, such as after hiding the window,
// keep the rows; the flag is set before loading, so a failed first load is repeated through the
// refresh button.
void TFreeTeploPoteriForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    RunShowingErrors([this] { LoadGroups(); });
}

void TFreeTeploPoteriForm::LoadGroups()
{
    // The focus moves while the rows go and come: the pipes are read once, at the end.
    fLoading = true;
    // Resets fLoading if the fill throws; left set, it would make the window ignore later focus
    // changes in the group grid.
    struct TLoaded
    {
        bool &Flag;
        ~TLoaded() { Flag = false; }
    } loaded{fLoading};
    // Group 0 with mode 0 lists the groups themselves.
    const bool any = FillVirtualGrid(GroupsVST, 0, 0, {"Caption", "IstokCap", "NetworkCap", "TipSeti", "Hours", "TempG", "TempHV", "DopInfo"});
    // With no groups there is nothing to attach pipes to, so the whole lower half is disabled.
    ParamsGBox->setEnabled(any);
    // Cleared by hand before GroupFocused, so focus events count again while the pipes are loaded.
    fLoading = false;
    GroupFocused();
}

// Brings the buttons, GroupTag and the pipe grid in line with the focused group. With no focus it
// returns early and leaves GroupTag and the listed pipes as they were, which is why
// DeleteTypeBtnClick resets them itself.
void TFreeTeploPoteriForm::GroupFocused()
{
    TTreeNode *n = GroupsVST->FocusedNode();
    EditTypeBtn->setEnabled(n != nullptr);
    DeleteTypeBtn->setEnabled(n != nullptr);
    if (!n)
        return;
    GroupTag = n->Id;
    LoadPipes();
}

// Lists the pipes of GroupTag. For example, GroupTag 7 asks for mode 10 with group 7, while
// GroupTag 0 gives mode -1, which just clears the grid.
void TFreeTeploPoteriForm::LoadPipes()
{
    FillVirtualGrid(PipesVST, GroupTag, GroupTag > 0 ? 10 : -1,
                    {"NuselCap", "KuselCap", "Year", "Prokladka", "UchType", "DiamP", "DlinaP", "IsolCapP", "KoefNormPoteriP", "DiamO", "DlinaO",
                     "IsolCapO", "KoefNormPoteriO"});
    // Tests the focus, not the row count returned by the fill, because editing and deleting act on
    // the focused pipe.
    const bool any = PipesVST->FocusedNode() != nullptr;
    EditParamBtn->setEnabled(any);
    DeleteParamBtn->setEnabled(any);
}

void TFreeTeploPoteriForm::AddTypeBtnClick()
{
    TEditVirtualTeploPoteriGroupForm d(this);
    d.Id = 0;
    if (d.exec() == QDialog::Accepted)
        LoadGroups();
}

// An accepted edit reloads the groups; FillVirtualGrid finds the edited one by its id and focuses
// it again.
void TFreeTeploPoteriForm::EditTypeBtnClick()
{
    TTreeNode *n = GroupsVST->FocusedNode();
    if (!n)
        return;
    TEditVirtualTeploPoteriGroupForm d(this);
    d.Id = n->Id;
    if (d.exec() == QDialog::Accepted)
        LoadGroups();
}

// Deletes the focused group after a confirmation. A nonzero answer from mode 3 means the server
// refused because the group is in use, and both grids stay untouched.
void TFreeTeploPoteriForm::DeleteTypeBtnClick()
{
    TTreeNode *n = GroupsVST->FocusedNode();
    if (!n || !ShowRequest(QStringLiteral("Удаление текущей записи. Будут удалены и принадлежащие ей таблицы!!! Продолжить?")))
        return;
    int id = n->Id, group = 0;
    if (CallVirtualTeploPoteri(id, group, 3).toInt() != 0) {
        ShowMessage(QStringLiteral("Данная группа используется! Удаление не возможно!"));
        return;
    }
    // Has to precede LoadGroups: if the reload ends without a focused group, GroupFocused returns
    // early, and the deleted group's pipes would stay on show with GroupTag still naming it.
    if (GroupTag == id) {
        GroupTag = 0;
        LoadPipes();
    }
    LoadGroups();
}

void TFreeTeploPoteriForm::AddParamBtnClick()
{
    // A new pipe needs an owning group, which GroupTag supplies as IdTab; at 0 no dialog opens.
    if (GroupTag <= 0)
        return;
    TEditVirtualTeploPoteriPipeForm d(this);
    d.Id = 0;
    d.IdTab = GroupTag;
    if (d.exec() == QDialog::Accepted)
        LoadPipes();
}

void TFreeTeploPoteriForm::EditParamBtnClick()
{
    TTreeNode *n = PipesVST->FocusedNode();
    if (!n)
        return;
    TEditVirtualTeploPoteriPipeForm d(this);
    d.Id = n->Id;
    d.IdTab = GroupTag;
    if (d.exec() == QDialog::Accepted)
        LoadPipes();
}

// Deletes the focused pipe after a confirmation, through mode 13, where a nonzero answer again
// means a refusal.
void TFreeTeploPoteriForm::DeleteParamBtnClick()
{
    TTreeNode *n = PipesVST->FocusedNode();
    if (!n || !ShowRequest(QStringLiteral("Удаление текущей записи параметров трубопроводов! Продолжить?")))
        return;
    int id = n->Id, group = GroupTag;
    if (CallVirtualTeploPoteri(id, group, 13).toInt() != 0)
        ShowMessage(QStringLiteral("Данная запись используется! Удаление не возможно!"));
    else
        LoadGroups();
    // Runs after a refusal too, so the list then shows the server's current state.
    LoadPipes();
}

// The window is created on demand: the main program finds this maker by its key and passes the
// owner. Call this before the key is looked up.
void InstallVirtualTeploPoteri()
{
    MainHooks.WindowMakers.insert(QStringLiteral("TFreeTeploPoteriForm"),
                                  {[](QWidget *Owner) -> QWidget * { return new TFreeTeploPoteriForm(Owner); }, {}});
}
