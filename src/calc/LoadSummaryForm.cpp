/*
 * Builds the window of a load summary and fills its grid with rows that a derived form fetches.
 * FillGrid resets the total and the unit factor, drops the old lines, resolves the area and calls
 * FillLines, which comes back through AddGroupLine and AddDataSetLines to create lines and add up
 * loads. The grid's nodes hold bare pointers to lines owned by fLines. The totals line is marked
 * by Id -1 and goes back to the end after a sort.
 */
#include "calc/LoadSummaryForm.h"
#include "calc/VLTablesGrid.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "schematic/widgets/SearchVST.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *SummaryButton(QWidget *Parent, QHBoxLayout *Row, const QString &Name, const QString &Caption, const QString &Hint,
                           bool Toggle = false)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(Name);
    b->setText(Caption);
    b->setToolTip(Hint);
    b->setCheckable(Toggle);
    Row->addWidget(b);
    return b;
}

// Columns 1 to 4 of a line.
double SummaryValue(const TElemNode &n, int Column)
{
    // Column 0 is the name and carries no load, so it yields 0, as does a column past 4.
    switch (Column) {
    case 1: return n.Otop;
    case 2: return n.GVS;
    case 3: return n.Vent;
    case 4: return n.Summ;
    default: return 0;
    }
}

void AddSummaryLoads(TElemNode &To, const TElemNode &From)
{
    // Only the four loads are touched. Summ is added as it stands, so From must already carry its
    // own sum.
    To.Otop += From.Otop;
    To.GVS += From.GVS;
    To.Vent += From.Vent;
    To.Summ += From.Summ;
}

} // namespace

TLoadSummaryForm::TLoadSummaryForm(QWidget *Owner, const QString &GridName) : QWidget(Owner)
{
    // Closing the window deletes it, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 400);
    BuildControls();
    Grid->setObjectName(GridName);
    WireGrid();
    // a monitor of its own makes the window a normal one, centred there
    const int monitor = ParamSet.WindMonitors.Res;
    const QList<QScreen *> screens = QGuiApplication::screens();
    Qt::WindowFlags flags = windowFlags();
    // The setting counts monitors from 1, so 2 means screens[1]. With 0, or a number above the
    // count of screens, position and window type stay as they are.
    if (monitor > 0 && monitor <= screens.size()) {
        flags |= Qt::Window;
        const QRect g = screens[monitor - 1]->geometry();
        // On a screen that starts at x 1920 and is 1920 wide, the 720 wide window goes to 1920 +
        // (1920 - 720) / 2 = 2520.
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
    }
    if (ParamSet.WindMonitors.stRes)
        flags |= Qt::WindowStaysOnTopHint;
    // The flags are collected first and set once before the window is shown, since Qt hides a
    // visible widget when its flags change.
    setWindowFlags(flags);
    // Radio buttons of one parent exclude each other, so this also clears the contour choice made
    // in BuildControls.
    if (ObjectsManadger && ObjectsManadger->ActiveIstok.Id > 0)
        AreaIstok->setChecked(true);
}

// The members, fLines among them, are destroyed before the QWidget base deletes its children.
// Without the explicit delete the grid would outlive its lines.
TLoadSummaryForm::~TLoadSummaryForm()
{
    // the grid's nodes point at the lines
    delete Grid;
}

// Runs in the base constructor, so a derived constructor finds ExtraPanel and its layout ready to
// take its own controls.
void TLoadSummaryForm::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Grid = new TTreeGrid(this);
    Grid->header()->setMinimumHeight(40);
    Grid->header()->setDefaultAlignment(Qt::AlignCenter);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setDragDropMode(QAbstractItemView::NoDragDrop);
    Grid->setRootIsDecorated(true);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    Grid->SetColumns({{QStringLiteral("Наименование"), 200},
                      {QStringLiteral("Отопление"), 100, TGridColumnType::Text, right},
                      {QStringLiteral("ГВС"), 100, TGridColumnType::Text, right},
                      {QStringLiteral("Вентиляция"), 100, TGridColumnType::Text, right},
                      {QStringLiteral("Всего"), 100, TGridColumnType::Text, right}});
    layout->addWidget(Grid, 1);

    SearchVSTFrame = new TSearchVSTFrame(this);
    SearchVSTFrame->setObjectName(QStringLiteral("SearchVSTFrame"));
    SearchVSTFrame->InstallShortcut(this);
    SearchVSTFrame->SetParTree(Grid);
    layout->addWidget(SearchVSTFrame);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    RefreshBtn = SummaryButton(panel, row, QStringLiteral("RefreshBtn"), QStringLiteral("Обновить"), QStringLiteral("Обновить содержимое таблицы"));
    ToExcelBtn = SummaryButton(panel, row, QStringLiteral("ToExcelBtn"), QStringLiteral("Экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    ShowBtn = SummaryButton(panel, row, QStringLiteral("ShowBtn"), QStringLiteral("Показать"), QStringLiteral("Показать на схеме текущий элемент"));
    // The last argument makes this button stay down; AddDataSetLines reads its state for each
    // fill.
    ShowSelBtn = SummaryButton(panel, row, QStringLiteral("ShowSelBtn"), QStringLiteral("выделенные"),
                               QStringLiteral("Выводить в таблицу, только выделенные на схеме элементы"), true);
    PrintBtn = SummaryButton(panel, row, QStringLiteral("PrintBtn"), QStringLiteral("печать"), QStringLiteral("Распечатать данные"));
    InfoBtn = SummaryButton(panel, row, QStringLiteral("InfoBtn"), QStringLiteral("паспорт"), QStringLiteral("Открыть паспорт элемента"));
    auto *area = new QGroupBox(QStringLiteral("Область сбора"), panel);
    area->setObjectName(QStringLiteral("AreaRG"));
    auto *areaRow = new QHBoxLayout(area);
    AreaKontur = new QRadioButton(QStringLiteral("контур"), area);
    AreaIstok = new QRadioButton(QStringLiteral("источник"), area);
    AreaKontur->setChecked(true);
    SubKontursCBox = new QCheckBox(QStringLiteral("зависимые"), area);
    EmptyKontursCBox = new QCheckBox(QStringLiteral("пустые"), area);
    SelectIstoksCBox = new QCheckBox(QStringLiteral("выделенные"), area);
    // The list names QWidget * because radio buttons and check boxes give no common type to
    // deduce.
    for (QWidget *w : std::initializer_list<QWidget *>{AreaKontur, AreaIstok, SubKontursCBox, EmptyKontursCBox, SelectIstoksCBox})
        areaRow->addWidget(w);
    row->addWidget(area);
    ExtraPanel = new QWidget(panel);
    ExtraPanel->setObjectName(QStringLiteral("ExtraPanel"));
    auto *extra = new QHBoxLayout(ExtraPanel);
    extra->setContentsMargins(0, 0, 0, 0);
    row->addWidget(ExtraPanel);
    row->addStretch(1);
    layout->addWidget(panel);

    CollapseMenu = new QMenu(this);
    CollapseMenu->setObjectName(QStringLiteral("CollapseMenu"));
    CollapseMenu->addAction(QStringLiteral("Развернуть все"), this, [this] {
        // Walking the top nodes is enough, since element lines hang under the groups and have no
        // children of their own.
        for (int i = 0; i < Grid->TopCount(); ++i)
            Grid->SetExpanded(Grid->TopNode(i), true);
    });
    CollapseMenu->addAction(QStringLiteral("Свернуть все"), this, [this] {
        for (int i = 0; i < Grid->TopCount(); ++i)
            Grid->SetExpanded(Grid->TopNode(i), false);
    });

    // Server calls in a fill may throw. FillGrid completes the grid and passes the exception on,
    // and the wrapper here takes it.
    connect(RefreshBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { FillGrid(); }); });
    // Qt has already switched the button when clicked arrives, so the fill sees the new state.
    connect(ShowSelBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { FillGrid(); }); });
    connect(ShowBtn, &QToolButton::clicked, this, [this] { ShowFocused(); });
    connect(InfoBtn, &QToolButton::clicked, this, [this] { OpenFocusedPassport(); });
    connect(ToExcelBtn, &QToolButton::clicked, this, [this] { ExcelBtnClick(); });
    connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
}

void TLoadSummaryForm::WireGrid()
{
    // Texts are worked out from the line when the grid asks for them; no copy is kept here that
    // would need updating.
    Grid->OnGetText = [this](TTreeNode *n, int c) { return CellText(n, c); };
    Grid->OnGetHint = Grid->OnGetText;
    Grid->OnGetCellStyle = [](TTreeNode *n, int, TTreeCellStyle &s) {
        s.TextColor = Qt::black;
        const TElemNode *l = Line(n);
        s.Bold = l && l->isParent;
    };
    // the totals line is put back last after the grid sorted; names compare as ordinal strings,
    // loads as numbers
    Grid->OnCompareNodes = [](TTreeNode *a, TTreeNode *b, int c) {
        const TElemNode *x = Line(a), *y = Line(b);
        if (!x || !y)
            return 0;
        if (c == 0)
            return x->Cap < y->Cap ? -1 : x->Cap > y->Cap ? 1 : 0;
        const double u = SummaryValue(*x, c), v = SummaryValue(*y, c);
        // Compared rather than subtracted, because a difference of 0.3 would become 0 as an int
        // and make the loads look equal.
        return u < v ? -1 : u > v ? 1 : 0;
    };
    // The comparison does not treat Id -1 specially, so a sort mixes the totals line in among the
    // groups; this moves it out again.
    connect(Grid->header(), &QHeaderView::sectionClicked, this, [this](int) { KeepTotalLast(); });
    Grid->OnDblClick = [this](const TTreeHitInfo &) { ShowFocused(); };
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        CollapseMenu->popup(Grid->viewport()->mapToGlobal(p));
    });
}

// A null node gives a null line, so the result of FocusedNode can be passed in unchecked.
TElemNode *TLoadSummaryForm::Line(const TTreeNode *Node) { return Node ? Node->DataAs<TElemNode>() : nullptr; }

QString TLoadSummaryForm::CellText(const TTreeNode *Node, int Column) const
{
    const TElemNode *l = Line(Node);
    if (!l)
        return QString();
    // The substitute caption is for a group with Id 0 and no caption. A group with an id shows its
    // own caption even when that is empty.
    if (Column == 0)
        return l->isParent && l->Id == 0 && l->Cap.isEmpty() ? EmptyCaption() : l->Cap;
    // With 4 digits a load of 0.12346 shows as 0.1235, with 2 as 0.12, using the decimal sign of
    // the locale. The line itself keeps the full value.
    return QLocale().toString(SummaryValue(*l, Column), 'f', fDigits);
}

// The derived forms send this number to the server or choose a request mode by it, so the two
// values must not be swapped.
int TLoadSummaryForm::AreaIndex() const { return AreaIstok->isChecked() ? 1 : 0; }

void TLoadSummaryForm::KeepTotalLast()
{
    for (int i = 0; i < Grid->TopCount(); ++i)
        if (const TElemNode *l = Line(Grid->TopNode(i)); l && l->Id == -1) {
            // A null target puts the node last. The loop stops here because the move changes the
            // order it walks, and a fill adds just one totals line.
            Grid->MoveTo(Grid->TopNode(i), nullptr);
            break;
        }
}

TTreeNode *TLoadSummaryForm::AddGroupLine(int Id, int Tip, const QString &Cap)
{
    auto line = std::make_unique<TElemNode>();
    line->Id = Id;
    line->Tip = Tip;
    line->isParent = true;
    line->Cap = Cap;
    // The node gets the bare pointer, then fLines takes ownership. Moving the unique_ptr leaves
    // the object where it is, so the pointer holds even when the vector grows.
    TTreeNode *n = Grid->AddChild(nullptr, Id, line.get());
    fLines.push_back(std::move(line));
    return n;
}

void TLoadSummaryForm::AddDataSetLines(TClientDataSet &ds, TTreeNode *Group, const char *IdField, const char *TipField, const char *CodField,
                                       bool TypeOfTip)
{
    TElemNode *group = Line(Group);
    const bool selectedOnly = ShowSelBtn->isChecked();
    const auto text = [&ds](const char *f) { return ds.FieldByName(QString::fromLatin1(f)).AsString(); };
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int id = ds.FieldByName(QString::fromLatin1(IdField)).AsInteger();
        const int tip = ds.FieldByName(QString::fromLatin1(TipField)).AsInteger();
        // A row skipped here enters neither the group's sum nor the total, so both match the lines
        // on view. The test uses the server's code, before any conversion, and without
        // ObjectsManadger no row passes it.
        if (selectedOnly && !(ObjectsManadger && ObjectsManadger->IsElemSelected(id, tip)))
            continue;
        auto line = std::make_unique<TElemNode>();
        line->Id = id;
        // The caller's choice has to agree with its LineType: the cadastral form passes true and
        // casts Tip, the loads form passes false and converts the code there.
        line->Tip = TypeOfTip ? int(GetObjTypeByTypeInd(tip)) : tip;
        // Rows with code 1 are named by their address, so a dataset that holds them needs the
        // street and house fields too; other rows need only CodField. The raw code decides, even
        // when Tip gets converted.
        line->Cap = tip == 1 ? MakeAddressCaption(text("StreetCap").trimmed(), text("ShortCap").trimmed(), text("Number").trimmed(),
                                                  text("Block").trimmed(), text("Structure").trimmed(), text(CodField).trimmed(),
                                                  text("AbonNumber"))
                             : text(CodField);
        // The unit factor is applied once, here, so the group sums and the total are already in
        // the unit shown.
        line->Otop = ds.FieldByName(QStringLiteral("Otop")).AsFloat() * fKoef;
        line->GVS = ds.FieldByName(QStringLiteral("GVS")).AsFloat() * fKoef;
        line->Vent = ds.FieldByName(QStringLiteral("Vent")).AsFloat() * fKoef;
        // The sum is made from the converted loads, not read from the dataset: 1.5, 0.5 and 1 give
        // 3.
        line->Summ = line->Otop + line->GVS + line->Vent;
        // Without a group the line goes to the top level and counts in the total alone.
        if (group)
            AddSummaryLoads(*group, *line);
        AddSummaryLoads(fTotal, *line);
        Grid->AddChild(Group, id, line.get());
        fLines.push_back(std::move(line));
    }
}

void TLoadSummaryForm::KeepAlive() { DM->AppServer(QStringLiteral("IamLive")); }

void TLoadSummaryForm::FillGrid()
{
    if (!ObjectsManadger)
        return;
    // Checked before the grid is touched, so the previous lines stay in place when no source is
    // active.
    if (AreaIndex() == 1 && ObjectsManadger->ActiveIstok.Id < 1) {
        ShowMessage(QStringLiteral("Не выбран активный источник!"));
        return;
    }
    TWaitScope wait;
    // Without a fresh total a second refresh would add its loads to those of the first.
    fTotal = TElemNode{};
    // Factor and digits must be set before FillLines, since AddDataSetLines multiplies by the one;
    // CellText formats with the other. Unit setting 1 gets 4 digits, the rest 2.
    fKoef = EdIzmKoefs(ParamSet.Tables.EdIzm);
    fDigits = ParamSet.Tables.EdIzm == 1 ? 4 : 2;
    const QString unit = QStringLiteral(", ") + EdIzmCaps(ParamSet.Tables.EdIzm);
    QVector<TGridColumn> columns;
    for (int c = 0; c < Grid->ColumnCount(); ++c)
        columns << Grid->Column(c);
    // The captions start from the bare names, because adding the unit to the shown caption would
    // append it again at each refresh.
    const char *const names[] = {"Отопление", "ГВС", "Вентиляция", "Всего"};
    for (int c = 1; c <= 4; ++c)
        columns[c].Caption = QString::fromUtf8(names[c - 1]) + unit;
    // The matching EndUpdate is in finish, which runs both after a normal fill and after an
    // exception.
    Grid->BeginUpdate();
    // the lines go whatever happens; the grid shows what was read until then
    const auto finish = [this] {
        // Walks backwards because a deletion shifts the nodes after it. It has to run before the
        // totals line is added, which has no children and would be removed as well. The lines of
        // deleted nodes stay in fLines until the next fill.
        for (int i = Grid->TopCount() - 1; i >= 0; --i) {
            TTreeNode *n = Grid->TopNode(i);
            if (!EmptyKontursCBox->isChecked() && n->ChildCount() == 0)
                Grid->DeleteNode(n);
        }
        auto total = std::make_unique<TElemNode>(fTotal);
        total->Id = -1;
        total->isParent = true;
        total->Cap = QStringLiteral("ИТОГО:");
        Grid->AddChild(nullptr, -1, total.get());
        fLines.push_back(std::move(total));
        // A negative column means no sort is set, and the totals line is already last because it
        // was added last.
        if (Grid->SortColumn() >= 0) {
            Grid->SortTree(Grid->SortColumn(), Grid->SortDirection());
            KeepTotalLast();
        }
        Grid->EndUpdate();
    };
    try {
        // The nodes go before the lines they point at.
        Grid->Clear();
        fLines.clear();
        Grid->SetColumns(columns);
        TIstsList area;
        if (AreaIndex() == 0)
            GetKonturList(SubKontursCBox->isChecked(), area);
        else
            GetIstokList(SubKontursCBox->isChecked(), SelectIstoksCBox->isChecked(), area);
        FillLines(area);
        // Groups are opened only when dependent areas are left out. The totals line does not exist
        // yet, so the loop meets only what FillLines added.
        if (!SubKontursCBox->isChecked())
            for (int i = 0; i < Grid->TopCount(); ++i)
                Grid->SetExpanded(Grid->TopNode(i), true);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Gives null for groups, the totals line and lines with Id 0, so the callers may use Line of the
// result without a check.
TTreeNode *TLoadSummaryForm::FocusedElement() const
{
    TTreeNode *n = Grid->FocusedNode();
    const TElemNode *l = Line(n);
    return l && !l->isParent && l->Id != 0 ? n : nullptr;
}

void TLoadSummaryForm::ShowFocused()
{
    const TTreeNode *n = FocusedElement();
    // The schematic is looked up only for an element, so a double click on a group or the totals
    // shows nothing.
    TSchemFormBase *schem = n ? ActiveSchemForm() : nullptr;
    if (schem)
        schem->ShowObject(Line(n)->Id, LineType(*Line(n)));
}

void TLoadSummaryForm::OpenFocusedPassport()
{
    const TTreeNode *n = FocusedElement();
    if (!n)
        return;
    const TObjType t = LineType(*Line(n));
    // obNil means the line has no usable element type, so it must not be used as an index into
    // ObjTypes.
    if (t == obNil)
        return;
    // The type may have no object array and the array may lack this id; in both cases no card
    // opens.
    if (TSchemObjectsArr *arr = ObjTypes()[t].ObjectsArr.get())
        if (TSchemObject *o = arr->Find(Line(n)->Id))
            o->GetInfo();
}

void TLoadSummaryForm::PrintBtnClick()
{
    // A completed fill leaves at least the totals line, so this message is for a grid that has not
    // been filled. An empty area still prints its totals.
    if (Grid->TopCount() == 0) {
        ShowMessage(QStringLiteral("Отсутствуют данные для печати!"));
        return;
    }
    TMainHooks::TTableReport table;
    table.Title = PrintSubtitle();
    for (int c = 0; c < Grid->ColumnCount(); ++c)
        table.Captions << Grid->Column(c).Caption;
    // Groups, elements and totals go into one flat table. The texts come from CellText, so the
    // printout has the rounding and empty captions of the screen.
    for (TTreeNode *n : Grid->Nodes()) {
        QStringList line;
        for (int c = 0; c < Grid->ColumnCount(); ++c)
            line << CellText(n, c);
        table.Rows << line;
    }
    CallHook(MainHooks.PrintTable, table);
}

void TLoadSummaryForm::ExcelBtnClick() { ExportVSTToExcel(Grid, {0}, false, true); }
