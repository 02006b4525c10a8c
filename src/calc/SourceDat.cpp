/*
 * Shows an editable grid of source data, grouped by contour or source, and saves edits cell by
 * cell. SetTableType must come first: it sets ColArray, which the grid callbacks, editors, loading
 * and printing index by column. A fill then runs from FillGrid through FillArea to FillRows, which
 * loads one dataset per area entry and adds its rows. Where the dataset allows it, rows leave
 * their cells in the records, and the grid takes over that store. An edit goes from the delegate
 * to IshVSTEdited and SaveRow, and a refused value is put back.
 */
#include "calc/SourceDat.h"
#include "calc/VLTablesCatalogue.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "schematic/widgets/SearchVST.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An empty caption is replaced by the first 12 characters of the hint, so the button still shows
// some text.
QToolButton *PanelButton(QWidget *Parent, QHBoxLayout *Row, const QString &Name, const QString &Caption, const QString &Hint,
                         bool Toggle = false)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(Name);
    b->setText(Caption.isEmpty() ? Hint.left(12) : Caption);
    b->setToolTip(Hint);
    b->setCheckable(Toggle);
    Row->addWidget(b);
    return b;
}

} // namespace

TSourceDatForm::TSourceDatForm(QWidget *Owner) : QWidget(Owner)
{
    // Closing the window destroys the object, so a pointer held elsewhere must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(670);
    resize(762, 350);
    BuildControls();
    WireGrid();
    // FormCreate: a monitor of its own makes the window a normal one, centred there
    const int monitor = ParamSet.WindMonitors.Ish;
    const QList<QScreen *> screens = QGuiApplication::screens();
    Qt::WindowFlags flags = windowFlags();
    // The setting counts monitors from 1, so 2 picks screens[1]; 0 or a number above the screen
    // count leaves the position alone. On a screen 1920 wide that starts at x = 1920, a 762 wide
    // window lands at 1920 + (1920 - 762) / 2 = 2499.
    if (monitor != 0 && monitor > 0 && monitor <= screens.size()) {
        flags |= Qt::Window;
        const QRect g = screens[monitor - 1]->geometry();
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
    }
    if (ParamSet.WindMonitors.stIsh)
        flags |= Qt::WindowStaysOnTopHint;
    // Qt hides a widget when its window flags change, so they are gathered first and set once,
    // before the window is shown.
    setWindowFlags(flags);
    if (ObjectsManadger && ObjectsManadger->ActiveIstok.Id > 0)
        AreaIstok->setChecked(true);
}

TSourceDatForm::~TSourceDatForm()
{
    // the editor and the old value refer to rows of the grid; the grid's handlers to this
    // window's members, so the grid goes first
    fEditor.reset();
    Value_Old.reset();
    // Left to Qt, the grid would go in the QWidget destructor, which runs after this class's own
    // members are destroyed.
    delete IshVST;
}

void TSourceDatForm::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    IshVST = new TIshTree(this);
    IshVST->setObjectName(QStringLiteral("IshVST"));
    IshVST->header()->setMinimumHeight(55);
    IshVST->header()->setDefaultAlignment(Qt::AlignCenter);
    IshVST->setSelectionBehavior(QAbstractItemView::SelectItems);
    // A double click is not an edit trigger here; OnDblClick decides what it does.
    IshVST->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    IshVST->setDragDropMode(QAbstractItemView::NoDragDrop);
    IshVST->setContextMenuPolicy(Qt::CustomContextMenu);
    IshVST->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see Enter and the left and right arrows before the tree acts on them.
    IshVST->installEventFilter(this);
    layout->addWidget(IshVST, 1);

    SearchVSTFrame = new TSearchVSTFrame(this);
    SearchVSTFrame->setObjectName(QStringLiteral("SearchVSTFrame"));
    SearchVSTFrame->InstallShortcut(this);
    layout->addWidget(SearchVSTFrame);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(2, 2, 2, 2);
    RefreshBtn = PanelButton(Panel1, row, QStringLiteral("RefreshBtn"), QStringLiteral("обновить"), QStringLiteral("Обновить данные в таблице"));
    ShowSelBtn = PanelButton(Panel1, row, QStringLiteral("ShowSelBtn"), QStringLiteral("выделенные"),
                             QStringLiteral("Выводить в таблицу, только выделенные на схеме элементы"), true);
    ShowBtn = PanelButton(Panel1, row, QStringLiteral("ShowBtn"), QStringLiteral("показать"), QStringLiteral("Показать на схеме текущий счетчик"));
    GoKonturSB = PanelButton(Panel1, row, QStringLiteral("GoKonturSB"), QStringLiteral("в контур"), QStringLiteral("Перейти в контур элемента"));
    InfoBtn = PanelButton(Panel1, row, QStringLiteral("InfoBtn"), QStringLiteral("паспорт"), QStringLiteral("Открыть паспорт элемента"));
    SetSelectValuesBtn = PanelButton(Panel1, row, QStringLiteral("SetSelectValuesBtn"), QStringLiteral("группой"),
                                     QStringLiteral("Произвести изменения текущего параметра для всех выделенных строк"), true);
    AllSelectedBtn = PanelButton(Panel1, row, QStringLiteral("AllSelectedBtn"), QStringLiteral("равные"),
                                 QStringLiteral("Выделить все записи со значением параметров равным текущему"));
    UnSelInTablSB = PanelButton(Panel1, row, QStringLiteral("UnSelInTablSB"), QStringLiteral("снять"), QStringLiteral("Снять выделение со всех строк"));
    SelAllObjects = PanelButton(Panel1, row, QStringLiteral("SelAllObjects"), QStringLiteral("на схему"),
                                QStringLiteral("Выделить выбранные объекты на схеме"));
    UnselSB = PanelButton(Panel1, row, QStringLiteral("UnselSB"), QStringLiteral("со схемы"), QStringLiteral("Снять выделение объектов со схемы"));
    auto *area = new QGroupBox(QStringLiteral("Область сбора"), Panel1);
    area->setObjectName(QStringLiteral("AreaRG"));
    auto *areaRow = new QHBoxLayout(area);
    AreaKontur = new QRadioButton(QStringLiteral("контур"), area);
    AreaIstok = new QRadioButton(QStringLiteral("источник"), area);
    AreaKontur->setChecked(true);
    areaRow->addWidget(AreaKontur);
    areaRow->addWidget(AreaIstok);
    EmptyKontursCBox = new QCheckBox(QStringLiteral("пустые"), area);
    SubKontursCBox = new QCheckBox(QStringLiteral("зависимые"), area);
    SelectIstoksCBox = new QCheckBox(QStringLiteral("выделенные"), area);
    areaRow->addWidget(EmptyKontursCBox);
    areaRow->addWidget(SubKontursCBox);
    areaRow->addWidget(SelectIstoksCBox);
    row->addWidget(area);
    ExcelBtn = PanelButton(Panel1, row, QStringLiteral("ExcelBtn"), QStringLiteral("экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    PrintBtn = PanelButton(Panel1, row, QStringLiteral("PrintBtn"), QStringLiteral("печать"), QStringLiteral("Распечатать данные"));
    row->addStretch(1);
    layout->addWidget(Panel1);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("SBar1"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 1, 4, 1);
    SBarPanel0 = new QLabel(QStringLiteral("Элементов: 0"), bar);
    SBarPanel1 = new QLabel(bar);
    SBarPanel2 = new QLabel(QStringLiteral("Выделено: 0"), bar);
    SBarPanel0->setMinimumWidth(110);
    SBarPanel1->setMinimumWidth(80);
    SBarPanel2->setMinimumWidth(150);
    barRow->addWidget(SBarPanel0);
    barRow->addWidget(SBarPanel1);
    barRow->addWidget(SBarPanel2);
    barRow->addStretch(1);
    layout->addWidget(bar);

    CollapseMenu = new QMenu(this);
    CollapseMenu->setObjectName(QStringLiteral("CollapseMenu"));
    CollapseMenu->addAction(QStringLiteral("Развернуть все"), this, [this] {
        for (int i = 0; i < IshVST->TopCount(); ++i)
            IshVST->SetExpanded(IshVST->TopNode(i), true);
    });
    CollapseMenu->addAction(QStringLiteral("Свернуть все"), this, [this] {
        for (int i = 0; i < IshVST->TopCount(); ++i)
            IshVST->SetExpanded(IshVST->TopNode(i), false);
    });
    CollapseMenu->addSeparator();
    CollapseMenu->addAction(QStringLiteral("Отметить все"), this, [this] {
        Sel_Row = CheckAllRows(*IshVST);
        UpdateSelCount();
    });
    CollapseMenu->addAction(QStringLiteral("Снять все отметки"), this, [this] {
        Sel_Row = 0;
        UncheckAllRows(*IshVST);
        UpdateSelCount();
    });
    CollapseMenu->addSeparator();
    // The element count shows the number of checked rows from here on; the next fill writes
    // fElements again.
    CollapseMenu->addAction(QStringLiteral("Только отмеченные"), this, [this] {
        ShowOnlyChecked(*IshVST, ColArray);
        SBarPanel0->setText(QStringLiteral("Элементов: %1").arg(Sel_Row));
    });

    connect(RefreshBtn, &QToolButton::clicked, this, [this] { FillGrid(); });
    // The toggle is tested while records are turned into rows, so a change takes effect through a
    // reload.
    connect(ShowSelBtn, &QToolButton::clicked, this, [this] { FillGrid(); });
    connect(ShowBtn, &QToolButton::clicked, this, [this] { ShowRowOnSchem(TIshTree::Row(IshVST->FocusedNode()), fElemKind); });
    connect(GoKonturSB, &QToolButton::clicked, this, [this] {
        if (GoToRowKontur(*IshVST))
            ShowRowOnSchem(TIshTree::Row(IshVST->FocusedNode()), fElemKind);
    });
    connect(InfoBtn, &QToolButton::clicked, this, [this] { OpenRowPassport(*IshVST, fElemKind); });
    connect(AllSelectedBtn, &QToolButton::clicked, this, [this] {
        Sel_Row = CheckEqualRows(*IshVST, ColArray);
        UpdateSelCount();
    });
    connect(UnSelInTablSB, &QToolButton::clicked, this, [this] {
        Sel_Row = 0;
        UncheckAllRows(*IshVST);
        UpdateSelCount();
    });
    connect(SelAllObjects, &QToolButton::clicked, this, [this] { SelectCheckedOnSchem(*IshVST, fElemKind); });
    // Runs the main window's own unselect action and does nothing if the shell supplies none. The
    // check marks in the grid are not touched here.
    connect(UnselSB, &QToolButton::clicked, this, [] {
        if (MainServices.Action)
            if (QAction *a = MainServices.Action(QStringLiteral("acUnselect")))
                a->trigger();
    });
    connect(ExcelBtn, &QToolButton::clicked, this, [this] { ExcelBtnClick(); });
    connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
}

void TSourceDatForm::WireGrid()
{
    IshVST->OnGetText = [this](TTreeNode *n, int c) -> QString {
        const TIshNode *r = TIshTree::Row(n);
        // A row can have fewer cells than the grid has columns: EndKeeping empties Values when the
        // records cannot be moved. The size test makes such a row read as blank instead of
        // indexing past the end.
        if (!r || c < 0 || c >= ColArray.size() || !ColArray[c].isVisible || size_t(c) >= r->Values.size() || !r->Values[size_t(c)])
            return QString();
        // Group and totals rows show text just in the columns marked inParent.
        if (r->isKont && !ColArray[c].inParent)
            return QString();
        return r->Values[size_t(c)]->CapValue;
    };
    IshVST->OnGetHint = IshVST->OnGetText;
    IshVST->OnGetCellStyle = [](TTreeNode *n, int c, TTreeCellStyle &s) {
        s.TextColor = Qt::black;
        s.Background = GetCellColor(TIshTree::Row(n), c);
    };
    // Editing needs an element row and a cell with Access 2; group and totals rows are refused.
    // IshVSTEdited applies the same access test when it collects rows for a group change.
    IshVST->OnEditing = [this](TTreeNode *n, int c) {
        const TIshNode *r = TIshTree::Row(n);
        return r && !r->isKont && c >= 0 && c < ColArray.size() && ColArray[c].isVisible && size_t(c) < r->Values.size()
               && r->Values[size_t(c)] && r->Values[size_t(c)]->Access == 2;
    };
    // The totals row has ParId -1 and compares equal to whatever it meets, so sorting does not
    // decide its place; KeepTotalLast does that afterwards. Missing cells also compare equal.
    IshVST->OnCompareNodes = [](TTreeNode *a, TTreeNode *b, int c) {
        const TIshNode *x = TIshTree::Row(a), *y = TIshTree::Row(b);
        if (!x || !y || c < 0 || x->ParId == -1 || y->ParId == -1 || size_t(c) >= x->Values.size() || size_t(c) >= y->Values.size())
            return 0;
        // rows whose cells wait in their records compare without making them
        TIshSortKey u, v;
        return x->Values.SortKey(size_t(c), u) && y->Values.SortKey(size_t(c), v) ? CompareIshSortKeys(u, v) : 0;
    };
    // Sel_Row is stepped by one instead of recounted, so it stays right as long as this runs once
    // per change of a check mark.
    IshVST->OnChecked = [this](TTreeNode *n) {
        if (TIshNode *r = TIshTree::Row(n)) {
            r->isSel = n->Checked;
            Sel_Row += n->Checked ? 1 : -1;
            UpdateSelCount();
            IshVST->InvalidateNode(n);
        }
    };
    IshVST->OnDblClick = [this](const TTreeHitInfo &hit) {
        if (!fDblClickEdits)
            ShowRowOnSchem(TIshTree::Row(hit.Node), fElemKind);
        else if (hit.Node)
            IshVST->EditNode(hit.Node, hit.Column);
    };
    // the grid sorts on a header click; the totals row is put back last
    connect(IshVST->header(), &QHeaderView::sectionClicked, this, [this](int) { KeepTotalLast(); });
    connect(IshVST->header(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { ShowColumnsMenu(*IshVST, ColArray, IshVST->header()->mapToGlobal(p)); });
    // The row under the pointer takes the focus before the menu opens; a click on an empty spot
    // leaves the focus where it was.
    connect(IshVST, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (TTreeNode *n = IshVST->HitTest(p).Node)
            IshVST->SetFocusedNode(n);
        CollapseMenu->popup(IshVST->viewport()->mapToGlobal(p));
    });
}

// 0 stands for contours and 1 for sources. The number also goes to the server with the load query,
// so it must match the list that FillArea picks.
int TSourceDatForm::AreaIndex() const { return AreaIstok->isChecked() ? 1 : 0; }

void TSourceDatForm::UpdateSelCount() { SBarPanel2->setText(QStringLiteral("Выделено: %1").arg(Sel_Row)); }

// Rows built for the former columns are cleared before the new columns and editors go in. No data
// is loaded here, so a FillGrid must follow to show rows.
void TSourceDatForm::SetTableType(int Value)
{
    fTableType = Value;
    SetVLTableType(Value, ColArray);
    setWindowTitle(QStringLiteral("Исходные данные - ") + GetTableCaption(Value));
    IshVST->ClearRows();
    SetGridColumns(*IshVST, ColArray);
    InstallEditors();
    SearchVSTFrame->SetParTree(IshVST);
}

void TSourceDatForm::InstallEditors()
{
    // A Qt view does not own its delegates, so they are detached from the columns before being
    // deleted; otherwise the view would keep pointers to freed objects.
    for (int i = 0; i < IshVST->ColumnCount(); ++i)
        IshVST->setItemDelegateForColumn(i, nullptr);
    qDeleteAll(fDelegates);
    fDelegates.clear();
    for (int i = 0; i < ColArray.size(); ++i) {
        auto *d = new TCellEditorDelegate(IshVST, i);
        // Runs when a cell is about to be edited. A new editor replaces the former one, and
        // returning false stops the edit, as for a node without a row.
        d->OnPrepareEditor = [this](TTreeNode *n, int c, TCellEditor &cell) {
            TIshNode *r = TIshTree::Row(n);
            fEditor = std::make_unique<TIshVSTEditor>(ColArray);
            if (!r || !fEditor->PrepareEdit(r, c, cell))
                return false;
            // the value before the edit, to compare the edited one with
            Value_Old = r->Values[size_t(c)]->Clone();
            return true;
        };
        // IshVSTEdited reads the new value from the row's cell, so it relies on EndEdit having put
        // it there. If EndEdit returns false, nothing is saved.
        d->OnEditorValue = [this](TTreeNode *n, int c, const TCellEditor &cell) {
            if (fEditor && fEditor->EndEdit(cell))
                IshVSTEdited(n, c);
        };
        fDelegates << d;
    }
}

// Sorting from code sends no header click, so the totals row has to be moved back here as well.
void TSourceDatForm::SortGrid(int Column, Qt::SortOrder Order)
{
    IshVST->SortTree(Column, Order);
    KeepTotalLast();
}

// The loop stops after the move, because moving a top node shifts the indexes it runs over.
void TSourceDatForm::KeepTotalLast()
{
    for (int i = 0; i < IshVST->TopCount(); ++i)
        if (const TIshNode *r = TIshTree::Row(IshVST->TopNode(i)); r && r->isKont && r->ParId == -1) {
            IshVST->MoveTo(IshVST->TopNode(i), nullptr);
            break;
        }
}

// Guards a fill. Without columns or an objects manager it refuses silently; the source area also
// needs an active source, and there the user gets a message.
bool TSourceDatForm::AreaReadable() const
{
    if (ColArray.isEmpty() || !ObjectsManadger)
        return false;
    if (AreaIndex() == 1 && ObjectsManadger->ActiveIstok.Id < 1) {
        ShowMessage(QStringLiteral("Не выбран активный источник!"));
        return false;
    }
    return true;
}

// The box for dependent contours applies to both kinds of area, the box for selected sources to
// the source list alone. The records pass through the data module's cdsLoadSchem, which FillRows
// closes before each load.
void TSourceDatForm::FillArea(const std::function<void(const TIstokRec &, TClientDataSet &)> &Load)
{
    FillRows([&](TIstsList &list) {
        if (AreaIndex() == 0)
            GetKonturList(SubKontursCBox->isChecked(), list);
        else
            GetIstokList(SubKontursCBox->isChecked(), SelectIstoksCBox->isChecked(), list);
    }, Load, DM->cdsLoadSchem);
}

void TSourceDatForm::FillGrid()
{
    if (!AreaReadable())
        return;
    TWaitScope wait;
    const QString period = SerialToDateTime(ObjectsManadger->ActivePeriod.aDate).date().toString(QStringLiteral("yyyy-MM-dd"));
    FillArea([&](const TIstokRec &entry, TClientDataSet &ds) {
        DM->AppServerThenOpen(QStringLiteral("SourceDat"),
                              {ObjectsManadger->ActiveNetwork.Id, entry.Id, AreaIndex(), fTableType, 1, period, ObjectsManadger->ActiveNetwork.Base},
                              {&ds});
    });
}

// Builds the whole tree: Area lists the groups, Load opens the dataset for one of them, and the
// rows follow. Groups left without rows are dropped unless the box for empty ones is checked. The
// sums come last because they need the final set of rows.
void TSourceDatForm::FillRows(const std::function<void(TIstsList &)> &Area, const std::function<void(const TIstokRec &, TClientDataSet &)> &Load,
                              TClientDataSet &ds)
{
    // The editor and the old value refer to rows that the rebuild destroys, so they go first.
    // Access levels are also forgotten, so that a refill works them out afresh.
    fEditor.reset();
    Value_Old.reset();
    Sel_Row = 0;
    fElements = 0;
    fAccessByKontur.clear();
    const bool sub = SubKontursCBox->isChecked();
    const bool empty = EmptyKontursCBox->isChecked();
    QVector<TTreeNode *> expand;
    // A negative sort column means that no sorting was chosen; column 0 ascending then stands in.
    const auto sortColumn = IshVST->SortColumn() < 0 ? 0 : IshVST->SortColumn();
    const auto sortOrder = IshVST->SortColumn() < 0 ? Qt::AscendingOrder : IshVST->SortDirection();
    try {
        IshVST->RebuildRows([&] {
            TIstsList area;
            Area(area);
            for (const TIstokRec &entry : area) {
                ds.Close();
                TCloseOnExit closing{ds};
                Load(entry, ds);
                ds.First();
                const int loaded = LoadedRows(ds);
                SetWaitProgressMax(loaded);
                ResetWaitProgress();
                TTreeNode *group = nullptr;
                // With no records and the box for empty groups off, no group row is made. Rows are
                // added just when loaded is above 0, so they have a group to go under.
                if (loaded > 0 || empty) {
                    group = AddGroupRow(*IshVST, entry, ColArray);
                    // Groups are opened after the rebuild, and just when dependent contours are
                    // left out of the list.
                    if (!sub)
                        expand << group;
                }
                if (loaded > 0) {
                    StartKeeping(ds);
                    try {
                        AddDataSetRows(ds, group);
                    } catch (...) {
                        // Rows added before the failure already point into the kept store. It must
                        // be handed to the grid even now, or the next StartKeeping would free it
                        // while those rows still use it.
                        EndKeeping(ds);
                        throw;
                    }
                    EndKeeping(ds);
                }
            }
            // A group can be empty although its dataset was not: if 5 records load and none is
            // selected on the schematic, ShowSelBtn filters out all 5.
            if (!empty)
                DeleteEmptyGroups(*IshVST);
            AddTotalRow(*IshVST, ColArray);
            CalcAllSumms(*IshVST, ColArray);
        });
    } catch (...) {
        // A failed load still leaves the rows read so far in the grid, so they are sorted before
        // the error goes on to the caller.
        if (!fKeepReadOrder || IshVST->SortColumn() >= 0)
            SortGrid(sortColumn, sortOrder);
        throw;
    }
    // A remembered group may have been deleted as empty. Its pointer is therefore just compared
    // with the live top nodes and used after a match.
    for (TTreeNode *g : expand)
        for (int i = 0; i < IshVST->TopCount(); ++i)
            if (IshVST->TopNode(i) == g)
                IshVST->SetExpanded(g, true);
    // With fKeepReadOrder set and no sort column chosen, rows stay in the order they were read. In
    // the other cases the order taken before the rebuild is applied again.
    if (!fKeepReadOrder || IshVST->SortColumn() >= 0)
        SortGrid(sortColumn, sortOrder);
    SBarPanel0->setText(QStringLiteral("Элементов: %1").arg(fElements));
    UpdateSelCount();
}

// Looks the fields up once per dataset instead of once per record. Values and Caps have one entry
// per column; a null in Values marks a cell with no field to read, and Caps is set for link
// columns that name a caption field. The pointers belong to ds and do not serve another dataset.
TSourceDatForm::TRecordFields TSourceDatForm::RecordFields(TClientDataSet &ds) const
{
    TRecordFields f{&ds.FieldByName(fParIdField), &ds.FieldByName(fIdField), &ds.FieldByName("IdKontur"), &ds.FieldByName(fTipField), {}, {}};
    for (int i = 0; i < ColArray.size(); ++i) {
        const TColCapField &c = ColArray[i];
        f.Values.push_back(c.Field.isEmpty() || OwnsCell(i) ? nullptr : &ds.FieldByName(c.Field));
        f.Caps.push_back(c.fType == TFType::tpLink && !c.FieldCap.isEmpty() ? &ds.FieldByName(c.FieldCap) : nullptr);
    }
    return f;
}

// Default text for string columns without a bound field; a form with such columns overrides it, as
// TSourceCTPForm does for "Cod".
QString TSourceDatForm::OwnCellText(int, TClientDataSet &) const { return QString(); }

int TSourceDatForm::LoadedRows(TClientDataSet &ds) const { return ds.RecordCount(); }

// A row holds no id of its group, so this reads ParId from the parent node. During a save
// fSaveNode already points at the row's node, which spares a walk over the whole tree. The result
// is 0 for a row without a parent or not in the grid.
int TSourceDatForm::GroupIdOf(const TIshNode &Row) const
{
    if (fSaveNode && TIshTree::Row(fSaveNode) == &Row) {
        const TIshNode *g = fSaveNode->Parent() ? TIshTree::Row(fSaveNode->Parent()) : nullptr;
        return g ? g->ParId : 0;
    }
    for (TTreeNode *n : IshVST->Nodes())
        if (TIshTree::Row(n) == &Row) {
            const TIshNode *g = n->Parent() ? TIshTree::Row(n->Parent()) : nullptr;
            return g ? g->ParId : 0;
        }
    return 0;
}

// Turns the current record into a grid row under Group. It returns null, and counts nothing, when
// the record is filtered out by ShowSelBtn.
TTreeNode *TSourceDatForm::AddRecordRow(TClientDataSet &ds, const TRecordFields &f, TTreeNode *Group)
{
    // a row of a fixed element kind stands for its owner element (ParId) of that kind
    const bool selected = ObjectsManadger && (fElemKind == obNil ? ObjectsManadger->IsElemSelected(f.Id->AsInteger(), f.Tip->AsInteger())
                                                                 : ObjectsManadger->IsElemSelected(f.ParId->AsInteger(), ObjTypes()[fElemKind].TypeInd));
    if (!selected && ShowSelBtn->isChecked())
        return nullptr;
    auto row = std::make_unique<TIshNode>();
    row->ParId = f.ParId->AsInteger();
    row->ElemId = f.Id->AsInteger();
    row->IdKontur = f.Kontur->AsInteger();
    row->Tip = fElemKind == obNil ? f.Tip->AsInteger() : 0;
    row->isSel = selected;
    // The first record of a contour takes the slow path, since its access levels are not known
    // yet. If contour 7 has three records, the first builds its cells, runs UpdateAccess and
    // stores the levels; the other two can leave their cells in the record.
    const auto known = fAccessByKontur.constFind(row->IdKontur);
    if (fKeeping && &ds == fKeepingFrom && known != fAccessByKontur.constEnd()) {
        // the cells wait in the record; the texts the window makes are taken now
        const qint32 record = ds.RecNo();
        TIshKeptRows &kept = *fKeeping;
        // OwnTexts is one flat array, record by record, and RecNo counts from 1. With 2 own
        // columns, record 3 and k = 1 the slot is (3 - 1) * 2 + 1 = 5.
        for (size_t k = 0; k < kept.OwnCols.size(); ++k)
            kept.OwnTexts[qsizetype(size_t(record - 1) * kept.OwnCols.size() + k)] = OwnCellText(kept.OwnCols[k], ds);
        // The store holds one copy of the levels per contour; try_emplace leaves an existing entry
        // as it is.
        kept.Access.try_emplace(row->IdKontur, *known);
        row->Values.Keep(&kept, record, row.get());
        // A plain pointer is enough: the node moves into the grid below without changing its
        // address, and EndKeeping may have to clear its cells.
        fKeptRows.push_back(row.get());
    } else {
        row->Values.resize(size_t(ColArray.size()));
        for (int i = 0; i < ColArray.size(); ++i) {
            // A bound column reads its field and an unbound string column takes OwnCellText. An
            // unbound column of another type keeps the value as created.
            row->Values[size_t(i)] = TIshValue::Create(ColArray[i].fType, row.get());
            if (f.Values[size_t(i)])
                row->Values[size_t(i)]->ReadField(*f.Values[size_t(i)], f.Caps[size_t(i)], ColArray[i]);
            else if (ColArray[i].fType == TFType::tpString)
                row->CreateStrValue(i, OwnCellText(i, ds));
        }
        if (known != fAccessByKontur.constEnd()) {
            for (size_t i = 0; i < row->Values.size(); ++i)
                row->Values[i]->Access = (*known)[i];
        } else {
            row->UpdateAccess(ColArray);
            // The contour was not in the map, so this makes an empty list. It is filled in column
            // order, because later rows copy the levels by column index.
            std::vector<quint8> &levels = fAccessByKontur[row->IdKontur];
            for (const auto &v : row->Values)
                levels.push_back(v->Access);
        }
    }
    // The grid owns the node from here and row is empty, so whatever needs row must come before
    // this call.
    TTreeNode *n = IshVST->AddRow(Group, std::move(row));
    n->Checkable = fRowCheckBoxes;
    n->Checked = selected && fRowCheckBoxes;
    // A row selected on the schematic counts here even when the grid has no check boxes.
    Sel_Row += selected ? 1 : 0;
    ++fElements;
    return n;
}

// Prepares the store for one dataset. If the records cannot be moved, fKeeping stays null and
// AddRecordRow builds the cells of each row at once.
void TSourceDatForm::StartKeeping(TClientDataSet &ds)
{
    fKeeping.reset();
    fKeepingFrom = nullptr;
    fKeptRows.clear();
    if (!ds.RecordsMovable())
        return;
    fKeeping = std::make_unique<TIshKeptRows>(ColArray);
    fKeepingFrom = &ds;
    const TRecordFields f = RecordFields(ds);
    for (int i = 0; i < ColArray.size(); ++i)
        if (!f.Values[size_t(i)] && ColArray[i].fType == TFType::tpString)
            fKeeping->OwnCols.push_back(i);
    // There is a slot for each record and own column, so 100 records with 2 such columns give 200.
    // Slots of records that are filtered out or built directly stay empty.
    fKeeping->OwnTexts.resize(qsizetype(ds.RecordCount()) * qsizetype(fKeeping->OwnCols.size()));
}

// Completes what StartKeeping began. The members are moved into locals first, so they are clear
// for the next group whichever way this returns.
void TSourceDatForm::EndKeeping(TClientDataSet &ds)
{
    std::unique_ptr<TIshKeptRows> kept = std::move(fKeeping);
    fKeepingFrom = nullptr;
    const std::vector<TIshNode *> rows = std::move(fKeptRows);
    fKeptRows.clear();
    if (!kept || rows.empty())
        return;
    // The store is freed on return, so the rows have to let go of it here.
    if (!ds.RecordsMovable()) {
        // records that cannot be kept leave their rows without cells
        for (TIshNode *r : rows)
            r->Values.clear();
        return;
    }
    // The order matters: the records move first, then the fields are looked up again in the
    // dataset that now holds them. Handing over the unique_ptr leaves the store at its address, so
    // the pointers held by the rows stay valid, and the grid keeps it alive.
    ds.MoveRecordsTo(kept->DataSet());
    TRecordFields f = RecordFields(kept->DataSet());
    kept->SetFields(std::move(f.Values), std::move(f.Caps));
    IshVST->AddKeptRows(std::move(kept));
}

// Reads from the current record to the end, so the caller must call First beforehand. Progress
// also steps for filtered records, which keeps it in line with the maximum set from LoadedRows.
void TSourceDatForm::AddDataSetRows(TClientDataSet &ds, TTreeNode *Group)
{
    const TRecordFields f = RecordFields(ds);
    for (; !ds.Eof(); ds.Next()) {
        StepWaitProgress(1);
        AddRecordRow(ds, f, Group);
    }
}

// Opens the record behind one cell. The 2 asks for a single record to save, where FillGrid sends 1
// to load a list.
void TSourceDatForm::OpenSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds)
{
    DM->AppServerThenOpen(QStringLiteral("SourceDat"),
                          {CurrObjectId, Row.ParId, Row.ElemId, fTableType, 2, ColArray[Column].GetFieldForQuery(), 0}, {&ds});
}

// Sends the group's id where OpenSaveRecord sends ParId, and ParId where that one sends ElemId.
void TSourceDatForm::OpenGroupSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds)
{
    DM->AppServerThenOpen(QStringLiteral("SourceDat"),
                          {CurrObjectId, GroupIdOf(Row), Row.ParId, fTableType, 2, ColArray[Column].GetFieldForQuery(), 0}, {&ds});
}

// Writes one value to the server. False means the update was refused, so the caller can restore
// this row and go on; a missing or ambiguous record throws instead, which ends the whole save. The
// edited cell itself is left to the caller.
bool TSourceDatForm::SaveRow(TIshNode &Row, int Column, const TIshValue &NewVal)
{
    TClientDataSet &ds = DM->cdsPotrInfo;
    ds.Close();
    TCloseOnExit closing{ds};
    OpenSaveRecord(Row, Column, ds);
    if (ds.RecordCount() != 1)
        throw ETextError(QStringLiteral("Запись элемента не найдена."));
    ds.First();
    ds.Edit();
    // the bound cells refreshed by the routine are read from this record
    SaveCellValue(ds, NewVal, ColArray, Column, Row.Values);
    ds.Post();
    if (!ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы сохранения значения!")))
        return false;
    // the bound cells show what was stored with the cell
    RefreshBoundCells(ds, ColArray, Column, Row.Values);
    return true;
}

// Sets fSaveNode for GroupIdOf before each save and leaves clearing it to the caller. Saved runs
// just for rows that were stored; an exception leaves the remaining rows unsaved.
void TSourceDatForm::SaveRows(const QVector<TTreeNode *> &Rows, int Column, const TIshValue &NewVal, const std::function<void(TIshNode &)> &Saved)
{
    for (TTreeNode *n : Rows) {
        fSaveNode = n;
        if (TIshNode &r = *TIshTree::Row(n); SaveRow(r, Column, NewVal))
            Saved(r);
    }
}

// Called after an edit, when the row's cell already holds the new value. It saves that value to
// this row or to the checked ones, and puts the old one back where the save is refused.
void TSourceDatForm::IshVSTEdited(TTreeNode *Node, int Column)
{
    TIshNode *edited = TIshTree::Row(Node);
    if (!edited || Column < 0 || Column >= ColArray.size() || size_t(Column) >= edited->Values.size())
        return;
    std::unique_ptr<TIshValue> NewVal = edited->Values[size_t(Column)]->Clone();
    if (Value_Old && NewVal->IsEqual(*Value_Old))
        return;
    // the value as it was before this edit; a row that is not saved shows it again
    std::unique_ptr<TIshValue> before = Value_Old ? Value_Old->Clone() : nullptr;
    // A group change needs the button down, a column that allows it and the user's yes. A no still
    // saves the current row.
    bool all = SetSelectValuesBtn->isChecked() && ColArray[Column].GlobalReplace;
    if (all)
        all = ShowRequest(QStringLiteral("Изменение для ВСЕХ выделенных элементов. Продолжить? (Ответ \"Нет\" - изменение только в текущем)"));
    try {
        TWaitScope wait;
        if (all) {
            // The edited row takes part just if it is checked. Changing 5 to 7 in an unchecked row
            // while two others are checked stores 7 in those two, and the edited row goes back to
            // 5.
            bool editedSaved = false;
            QVector<TTreeNode *> rows;
            for (TTreeNode *n : IshVST->Nodes()) {
                const TIshNode *r = TIshTree::Row(n);
                if (r && !r->isKont && r->isSel && size_t(Column) < r->Values.size() && r->Values[size_t(Column)]->Access == 2)
                    rows << n;
            }
            // a refused row keeps its own value (only the edited row took the new one)
            SaveRows(rows, Column, *NewVal, [&](TIshNode &r) {
                r.Values[size_t(Column)]->CopyValue(*NewVal);
                editedSaved = editedSaved || &r == edited;
            });
            // the edited row, unchecked or refused, shows what is stored
            if (!editedSaved && before)
                edited->Values[size_t(Column)]->CopyValue(*before);
        } else {
            fSaveNode = Node;
            if (!SaveRow(*edited, Column, *NewVal) && before)
                edited->Values[size_t(Column)]->CopyValue(*before);
        }
        fSaveNode = nullptr;
        // The cell now shows the stored value, so entering the same value again ends at the
        // IsEqual test without a save.
        Value_Old = edited->Values[size_t(Column)]->Clone();
    } catch (const std::exception &) {
        // A node left here could be gone after the next fill, and GroupIdOf would then follow a
        // dangling pointer.
        fSaveNode = nullptr;
        if (before)
            edited->Values[size_t(Column)]->CopyValue(*before);
        ShowMessage(QStringLiteral("Ошибка записи - возможно введенное значение некорректно!"));
    }
    // Runs after failures too, since the cell may have been put back. Other columns show no sums
    // in their group rows.
    if (ColArray[Column].inParent)
        CalcColumnSumm(Column, *IshVST, ColArray[Column]);
    IshVST->InvalidateNode();
}

bool TSourceDatForm::eventFilter(QObject *Object, QEvent *Event)
{
    // While an editor is open its keys pass through, so Enter and the arrows work inside the text.
    if (Object == IshVST && Event->type() == QEvent::KeyPress && !IshVST->Editing()) {
        auto *k = static_cast<QKeyEvent *>(Event);
        const QModelIndex at = IshVST->currentIndex();
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Without a current cell the column is -1, and qMax turns that into column 0. Enter is
            // consumed even when no row has the focus.
            if (TTreeNode *n = IshVST->FocusedNode())
                IshVST->EditNode(n, qMax(0, at.column()));
            return true;
        }
        // In place of the tree's own expanding and collapsing, the arrows move between cells and
        // skip hidden columns. From column 2 with column 3 hidden, Right lands on 4; at the edge
        // the cell stays and the key is still consumed.
        if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right) {
            if (at.isValid()) {
                int c = at.column() + (k->key() == Qt::Key_Left ? -1 : 1);
                while (c >= 0 && c < ColArray.size() && IshVST->isColumnHidden(c))
                    c += k->key() == Qt::Key_Left ? -1 : 1;
                if (c >= 0 && c < ColArray.size())
                    IshVST->setCurrentIndex(at.siblingAtColumn(c));
            }
            return true;
        }
    }
    return QWidget::eventFilter(Object, Event);
}

// Must pick columns by the same test as PrintRows, or the captions would no longer stand over
// their cells.
QStringList TSourceDatForm::PrintCaptions() const
{
    QStringList caps;
    for (const TColCapField &c : ColArray)
        if (c.isVisible)
            caps << c.ColCap;
    return caps;
}

QList<QStringList> TSourceDatForm::PrintRows() const
{
    // rows keyed "P" + ParId (group and totals rows) or "E" + ElemId, in tree order; a key met
    // again fills the row it keyed first
    QList<QStringList> rows;
    QHash<QString, int> byKey;
    for (TTreeNode *n : IshVST->Nodes()) {
        const TIshNode *r = TIshTree::Row(n);
        if (!r)
            continue;
        // The letter keeps a group and an element with the same number apart: P5 and E5 are two
        // lines.
        const QString key = r->isKont ? QStringLiteral("P%1").arg(r->ParId) : QStringLiteral("E%1").arg(r->ElemId);
        QStringList line;
        for (int c = 0; c < ColArray.size(); ++c)
            if (ColArray[c].isVisible)
                line << IshVST->Text(n, c);
        // An element 12 found under two groups prints once, at the place of the first and with the
        // texts of the second.
        const auto it = byKey.constFind(key);
        if (it == byKey.constEnd()) {
            byKey.insert(key, int(rows.size()));
            rows << line;
        } else {
            rows[*it] = line;
        }
    }
    return rows;
}

void TSourceDatForm::PrintBtnClick()
{
    // The grid has no top rows before the first fill or just after SetTableType cleared it.
    if (IshVST->TopCount() == 0) {
        ShowMessage(QStringLiteral("Отсутствуют данные для печати!"));
        return;
    }
    TMainHooks::TTableReport table;
    table.Title = PrintTitle();
    table.Captions = PrintCaptions();
    table.Rows = PrintRows();
    CallHook(MainHooks.PrintTable, table);
}

QString TSourceDatForm::PrintTitle() const { return QStringLiteral("Исходные данные - ") + GetTableCaption(fTableType); }

// Ids are exported when both the form allows it and the user's export option asks for it.
void TSourceDatForm::ExcelBtnClick() { ExportGridToExcel(*IshVST, ColArray, fExportWithId && ParamSet.ExpOpt.IsId); }

