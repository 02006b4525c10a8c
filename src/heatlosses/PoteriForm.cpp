/*
 * Runs the two-pane window of normative loss tables and their rows. The constructor builds the
 * grids and connects the buttons; the first show calls LoadTables, which fills fTables and the
 * left grid. A focus change there goes to TableFocused, which copies the table's Id and kinds into
 * TableId, TipPoteri and TipTable and calls LoadRows. The row commands work from these copies,
 * while the table commands take the focused node. Both loads go through the shared data set
 * DM->cdsDop, and accepted edits and completed deletes end in a reload.
 */
#include "heatlosses/PoteriForm.h"
#include "heatlosses/DvuPoteriForm.h"
#include "heatlosses/EditPotTable.h"
#include "heatlosses/OdnoPoteriForm.h"
#include "heatlosses/VirtualTeploPoteriData.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "refbooks/RefBooks.h"
#include "refbooks/RefBooksInstall.h"
#include "schematic/widgets/SearchVST.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QVector<TGridColumn> NormTableColumns()
{
    using T = TGridColumnType;
    return {{QStringLiteral("Наименование"), 160, T::Text},
            {QStringLiteral("Тип прокладки"), 100, T::Text},
            {QStringLiteral("Период закладки (начало)"), 80, T::Integer},
            {QStringLiteral("Период закладки (конец)"), 80, T::Integer},
            {QStringLiteral("Продолж. работы. сист., час (начало)"), 90, T::Integer},
            {QStringLiteral("Продолж. работы. сист., час (конец)"), 90, T::Integer},
            {QStringLiteral("Темпер. окруж-й среды, °С"), 80, T::Float},
            {QStringLiteral("Доп. инфо"), 150, T::Text}};
}


} // namespace

TPoteriForm::TPoteriForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("TPoteriForm"));
    setWindowTitle(QStringLiteral("Нормативные тепловые потери на трубопроводах"));
    Acc = GetAccType(QStringLiteral("Spravochnik_NormTeplPoteri")) == 2;
    const auto button = [this](const char *Name, const QString &Caption) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QString::fromLatin1(Name));
        // Qt makes push buttons in a dialog auto-default, and then Enter in a search field could
        // press one of them.
        b->setAutoDefault(false);
        return b;
    };
    const auto glyph = [this](const char *Name, QStyle::StandardPixmap Icon, const QString &Hint) {
        auto *b = new QPushButton(style()->standardIcon(Icon), QString(), this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setToolTip(Hint);
        b->setAutoDefault(false);
        return b;
    };
    auto *tables = new QGroupBox(QStringLiteral("Список таблиц тепловых потерь"), this);
    TablesVST = new TTreeGrid(tables);
    TablesVST->setObjectName(QStringLiteral("TablesVST"));
    SetUpHeatLossBookGrid(TablesVST, NormTableColumns());
    TablesVST->header()->setDefaultAlignment(Qt::AlignCenter);
    TablesSearch = new TSearchVSTFrame(tables);
    TablesSearch->SetParTree(TablesVST);
    RefreshTablesBtn = button("RefreshTablesBtn", QStringLiteral("Обновить"));
    AddTableBtn = button("AddTableBtn", QStringLiteral("Добавить"));
    EditTableBtn = button("EditTableBtn", QStringLiteral("Редактировать"));
    PeriodsBtn = button("PeriodsBtn", QStringLiteral("Периоды"));
    DeleteTableBtn = button("DeleteTableBtn", QStringLiteral("Удалить"));
    PoteriGB = new QGroupBox(QStringLiteral("Удельные тепловые потери текущей таблицы"), this);
    PoteriGB->setObjectName(QStringLiteral("PoteriGB"));
    PoteriVST = new TTreeGrid(PoteriGB);
    PoteriVST->setObjectName(QStringLiteral("PoteriVST"));
    SetUpHeatLossBookGrid(PoteriVST, {});
    PoteriVST->header()->setDefaultAlignment(Qt::AlignCenter);
    PoteriSearch = new TSearchVSTFrame(PoteriGB);
    PoteriSearch->SetParTree(PoteriVST);
    RefreshRowsBtn = glyph("RefreshRowsBtn", QStyle::SP_BrowserReload, QStringLiteral("Обновить содержимое таблицы"));
    AddRowBtn = glyph("AddRowBtn", QStyle::SP_FileIcon, QStringLiteral("Добавить новую запись"));
    EditRowBtn = glyph("EditRowBtn", QStyle::SP_FileDialogDetailedView, QStringLiteral("Редактировать текущую запись"));
    DeleteRowBtn = glyph("DeleteRowBtn", QStyle::SP_TrashIcon, QStringLiteral("Удалить текущую запись"));
    const auto half = [](QGroupBox *Box, TTreeGrid *Grid, TSearchVSTFrame *Search, std::initializer_list<QPushButton *> Buttons) {
        auto *row = new QHBoxLayout;
        for (QPushButton *b : Buttons) {
            b->setParent(Box);
            row->addWidget(b);
        }
        row->addStretch();
        auto *lay = new QVBoxLayout(Box);
        lay->addWidget(Search);
        lay->addWidget(Grid, 1);
        lay->addLayout(row);
    };
    half(tables, TablesVST, TablesSearch, {RefreshTablesBtn, AddTableBtn, EditTableBtn, PeriodsBtn, DeleteTableBtn});
    half(PoteriGB, PoteriVST, PoteriSearch, {RefreshRowsBtn, AddRowBtn, EditRowBtn, DeleteRowBtn});
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(tables);
    splitter->addWidget(PoteriGB);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->addWidget(splitter);
    resize(1100, 560);
    // Without full access only the refreshes and the periods stay.
    for (QPushButton *b : {AddTableBtn, EditTableBtn, DeleteTableBtn, AddRowBtn, EditRowBtn, DeleteRowBtn})
        b->setVisible(Acc);

    // The texts come from the TTablesNode behind the node, not from the node's own values. The
    // column numbers here, in NormTableColumns and in the values array of LoadTables must stay in
    // step.
    TablesVST->OnGetText = [this](TTreeNode *Node, int Column) -> QString {
        const TTablesNode *t = Node->DataAs<TTablesNode>();
        if (!t)
            return QString();
        switch (Column) {
        case 0: return t->Caption;
        case 1: return t->Tip;
        case 2: return QString::number(t->PerB);
        case 3: return QString::number(t->PerE);
        case 4: return QString::number(t->ProdB);
        case 5: return QString::number(t->ProdE);
        case 6: return FloatToLocaleStr(t->Temp);
        default: return t->Note;
        }
    };
    // Rows have no data object behind them, so the text is made from the cell values LoadRows
    // sets, whatever number of columns the layout has.
    PoteriVST->OnGetText = [](TTreeNode *Node, int Column) { return FloatToLocaleStr(Node->Value(Column).toDouble()); };
    TablesVST->OnFocusChanged = [this](TTreeNode *) { RunShowingErrors([this] { TableFocused(); }); };
    // Hiding the edit buttons does not stop a double click, so Acc is checked again here and in
    // the handler of the rows grid.
    TablesVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        if (Hit.Node && Acc)
            RunShowingErrors([this] { EditTable(); });
    };
    PoteriVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        if (Hit.Node && Acc)
            RunShowingErrors([this] { EditRow(); });
    };
    // Each command runs inside RunShowingErrors, since an exception must not escape from a Qt
    // slot.
    const auto wire = [this](QPushButton *b, void (TPoteriForm::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] { RunShowingErrors([this, f] { (this->*f)(); }); });
    };
    wire(RefreshTablesBtn, &TPoteriForm::LoadTables);
    wire(AddTableBtn, &TPoteriForm::AddTable);
    wire(EditTableBtn, &TPoteriForm::EditTable);
    wire(DeleteTableBtn, &TPoteriForm::DeleteTable);
    wire(RefreshRowsBtn, &TPoteriForm::LoadRows);
    wire(AddRowBtn, &TPoteriForm::AddRow);
    wire(EditRowBtn, &TPoteriForm::EditRow);
    wire(DeleteRowBtn, &TPoteriForm::DeleteRow);
    connect(PeriodsBtn, &QPushButton::clicked, this, [this] { ShowRefBook(QStringLiteral("TPeriodSetForm"), this); });
}

void TPoteriForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (fShown)
        return;
    // Set before loading, so a load that fails is not repeated at each later show;
    // RefreshTablesBtn runs it again on demand.
    fShown = true;
    RunShowingErrors([this] { LoadTables(); });
}

void TPoteriForm::LoadTables()
{
    TWaitScope wait;
    TClientDataSet &ds = DM->cdsDop;
    TCloseOnExit closing{ds};
    TablesVST->BeginUpdate();
    // Ends the grid update also when the server call or a field read throws.
    struct TEnd
    {
        TTreeGrid *Grid;
        ~TEnd() { Grid->EndUpdate(); }
    } end{TablesVST};
    // The nodes go before fTables is emptied, because they hold raw pointers to its elements.
    TablesVST->Clear();
    fTables.clear();
    ds.Close();
    DM->AppServer(QStringLiteral("NormUchTeploPoteriList"), {0, 0, 10, true});
    ds.Open();
    // All records are copied before the first node is made: push_back may move the elements, which
    // would leave pointers held by earlier nodes dangling.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TTablesNode t;
        t.Id = ds.FieldByName("Id").AsInteger();
        t.Caption = ds.FieldByName("Cap").AsString();
        t.Tip = NormProklNames().value(ds.FieldByName("TipProkl").AsInteger());
        t.PerB = ds.FieldByName("GodMin").AsInteger();
        t.PerE = ds.FieldByName("GodMax").AsInteger();
        t.ProdB = ds.FieldByName("KolChasovMin").AsInteger();
        t.ProdE = ds.FieldByName("KolChasovMax").AsInteger();
        t.Temp = ds.FieldByName("TemperOkrSreda").AsFloat();
        t.Note = ds.FieldByName("DopInfo").AsString();
        t.TipTemper = ds.FieldByName("TipTemper").AsInteger();
        t.TipTable = ds.FieldByName("TipTable").AsInteger();
        t.TipPoteri = ds.FieldByName("TipPoteri").AsInteger();
        t.Koef = ds.FieldByName("Koef").AsFloat();
        fTables.push_back(t);
    }
    // The nodes point into the finished list; their values sort the columns.
    for (TTablesNode &t : fTables) {
        // The table's Id becomes the node's Id, which EditTable and DeleteTable later pass on.
        TTreeNode *n = TablesVST->AddChild(nullptr, t.Id, &t);
        const QVariant values[] = {t.Caption, t.Tip, t.PerB, t.PerE, t.ProdB, t.ProdE, t.Temp, t.Note};
        for (int c = 0; c < 8; ++c)
            TablesVST->SetValue(n, c, values[c]);
    }
    // With no tables there is nothing to focus, so the rows and columns of the former table are
    // removed here and the right-hand group is disabled below.
    if (fTables.empty()) {
        PoteriVST->Clear();
        PoteriVST->SetColumns({});
    }
    PoteriGB->setEnabled(!fTables.empty());
}

// Empties the right grid first, so that with nothing focused, or with a table whose Id is 0, no
// rows of another table stay on show. Otherwise it stores the three values before calling
// LoadRows, which takes its layout and its server arguments from them.
void TPoteriForm::TableFocused()
{
    PoteriVST->Clear();
    PoteriVST->SetColumns({});
    const TTreeNode *n = TablesVST->FocusedNode();
    const TTablesNode *t = n ? n->DataAs<TTablesNode>() : nullptr;
    if (!t || t->Id == 0)
        return;
    TableId = t->Id;
    TipPoteri = t->TipPoteri;
    TipTable = t->TipTable;
    LoadRows();
}

void TPoteriForm::LoadRows()
{
    PoteriVST->Clear();
    // The fields and the columns both come from this layout. Value c of a row is read from
    // fields[c] and lands in column c, so the two lists must keep the same order.
    const TNormRowLayout layout = Layout();
    const QStringList fields = NormRowFields(layout);
    PoteriVST->SetColumns(NormRowColumns(layout, NormRowColumnWidth(PoteriVST->viewport()->width(), int(fields.size()))));
    PoteriSearch->SetParTree(PoteriVST);
    // Checked after the grid has been cleared and its columns replaced, so a layout of None leaves
    // no old rows behind and makes no server call.
    if (layout == TNormRowLayout::None || TableId == 0)
        return;
    TClientDataSet &ds = DM->cdsDop;
    TCloseOnExit closing{ds};
    ds.Close();
    QVariant serverLayout = NormServerLayout(layout);
    // The last argument picks the operation: 1 lists the rows of TableId, while DeleteRow calls
    // the same procedure with 4.
    DM->AppServer(QStringLiteral("NormUchTeploPoteri"), {0, TableId, VarRef(serverLayout), 1});
    ds.Open();
    PoteriVST->BeginUpdate();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // The record's Id is kept as the node's Id for EditRow and DeleteRow.
        TTreeNode *n = PoteriVST->AddChild(nullptr, ds.FieldByName("Id").AsInteger());
        for (int c = 0; c < fields.size(); ++c)
            PoteriVST->SetValue(n, c, ds.FieldByName(fields[c]).AsFloat());
    }
    PoteriVST->EndUpdate();
}

// Id 0 opens the dialog for a new table, where EditTable passes the Id of the focused one. A
// cancelled dialog leaves both grids as they are.
void TPoteriForm::AddTable()
{
    TEditPotTable d(this, 0);
    if (d.exec() == QDialog::Accepted)
        LoadTables();
}

void TPoteriForm::EditTable()
{
    const TTreeNode *n = TablesVST->FocusedNode();
    if (!n)
        return;
    TEditPotTable d(this, n->Id);
    if (d.exec() == QDialog::Accepted)
        LoadTables();
}

void TPoteriForm::DeleteTable()
{
    const TTreeNode *n = TablesVST->FocusedNode();
    // The question is asked only when a table is focused, because || stops at the first true
    // operand.
    if (!n || !ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?")))
        return;
    QVariant id = n->Id;
    // Operation 14 of the procedure that lists the tables with 10. If the call throws, LoadTables
    // is not reached and the grid keeps its present rows.
    DM->AppServer(QStringLiteral("NormUchTeploPoteriList"), {VarRef(id), 0, 14, true});
    LoadTables();
}

// Shared by AddRow, which passes 0, and EditRow, which passes the focused record's Id. The layout
// picks the dialog class: OnePipe gets TOdnoPoteriForm, the remaining layouts get TDvuPoteriForm
// with a flag for Summed. Without a layout or a table no dialog opens.
void TPoteriForm::RowDialog(int RowId)
{
    const TNormRowLayout layout = Layout();
    if (layout == TNormRowLayout::None || TableId == 0)
        return;
    const QString caption = RowId == 0 ? QStringLiteral("Новая запись") : QStringLiteral("Редактирование записи");
    int result = QDialog::Rejected;
    if (layout == TNormRowLayout::OnePipe) {
        TOdnoPoteriForm d(this, TableId, RowId);
        d.setWindowTitle(caption);
        result = d.exec();
    } else {
        TDvuPoteriForm d(this, TableId, RowId, layout == TNormRowLayout::Summed);
        d.setWindowTitle(caption);
        result = d.exec();
    }
    if (result == QDialog::Accepted)
        LoadRows();
}

void TPoteriForm::AddRow()
{
    RowDialog(0);
}

void TPoteriForm::EditRow()
{
    if (const TTreeNode *n = PoteriVST->FocusedNode())
        RowDialog(n->Id);
}

void TPoteriForm::DeleteRow()
{
    const TTreeNode *n = PoteriVST->FocusedNode();
    if (!n || !ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?")))
        return;
    // The layout the rows were listed in (1 for a summed table).
    QVariant id = n->Id;
    // The row's Id goes first, where LoadRows sends 0. Layout() still describes the listed rows,
    // because this class changes TipPoteri and TipTable only in TableFocused, which lists the rows
    // anew at once.
    DM->AppServer(QStringLiteral("NormUchTeploPoteri"), {VarRef(id), TableId, NormServerLayout(Layout()), 4});
    LoadRows();
}

void InstallNormPoteriBook()
{
    // The window is registered as a factory under its class name, so nothing is built until the
    // book is opened. The unnamed int argument is not used.
    RegisterRefBookWindow(QStringLiteral("TPoteriForm"), [](QWidget *Owner, int) -> QDialog * { return new TPoteriForm(Owner); });
    WireRefBookActions();
}
