// The window "Данные по НУР".
#include "analysis/energy/IstokNURForm.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/settings/TextHelpers.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Serves both as the grid's selection colour and as the background painted by the cell style
// handler, so a focused cell looks the same whichever of the two draws it.
QColor NURFocusColor()
{
    return QColor(159, 255, 215);
}

namespace {

// The key filter of the number fields: either separator becomes the locale's; backspace, "-"
// and digits pass; other characters are dropped.
class TNURNumberFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key before the edit sees it, and false lets it through. Only key
    // presses are judged; whether the finished text is a number is decided later, when
    // ControlsToData converts it.
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(Event);
        const QString t = k->text();
        // Arrows, Delete, Backspace and Ctrl shortcuts give either no text or a non-printable
        // character, so they leave here and keep their usual effect in the field.
        if (t.size() != 1 || !t[0].isPrint())
            return false;
        const QChar c = t[0];
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            // insert() puts the separator at the cursor and replaces selected text, as typing
            // would. The original key must then be swallowed, or a second separator would follow
            // the inserted one.
            if (auto *e = qobject_cast<QLineEdit *>(Watched))
                e->insert(QString(GetDecimalSeparator()));
            return true;
        }
        return !(c.isDigit() || c == QLatin1Char('-'));
    }
};

// Indexed by month number minus one. The texts are UTF-8 bytes and have to be read with
// QString::fromUtf8.
const char *const kNURMonths[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                  "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

// Paints both grids: white cells, the focused cell in the focus colour, black text.
void NURPaintCells(TTreeGrid *Grid, bool BoldGroups, const std::function<bool(TTreeNode *)> &IsGroup)
{
    // Items rather than rows are selected because the column of the current cell matters: it picks
    // the cell to highlight and, on deletion, the period to remove.
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->SetSelectionColor(NURFocusColor());
    // The handler is stored in the grid and outlives this call, so IsGroup is captured by value; a
    // captured reference would dangle.
    Grid->OnGetCellStyle = [Grid, BoldGroups, IsGroup](TTreeNode *Node, int Column, TTreeCellStyle &Style) {
        const QModelIndex cur = Grid->currentIndex();
        const bool focused = Node == Grid->FocusedNode() && cur.isValid() && cur.column() == Column;
        Style.Background = focused ? NURFocusColor() : QColor(Qt::white);
        Style.TextColor = QColor(Qt::black);
        // IsGroup may be empty, as it is for the results grid, and calling an empty std::function
        // throws, hence the test before the call.
        Style.Bold = BoldGroups && IsGroup && IsGroup(Node);
    };
    // The hint repeats the cell's own text, which lets a caption or number cut off by the column
    // width be read in full.
    Grid->OnGetHint = [Grid](TTreeNode *Node, int Column) { return Grid->Text(Node, Column); };
    Grid->header()->setMinimumHeight(40);
    // The two flags belong to different Qt enums, so they are joined as integers before the
    // alignment is built from them.
    Grid->header()->setDefaultAlignment(Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    Grid->header()->setSectionsMovable(false);
    Grid->HeaderSorting = false;
    Grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

} // namespace

// Builds the fixed controls and connects the handlers. The document is still empty here: field
// values, period columns and parameter rows appear only when LoadData runs.
TIstokNURForm::TIstokNURForm(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Данные по НУР"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // One filter object serves all the number fields, since it keeps no state and acts on the
    // widget passed to it. The window owns it.
    auto *filter = new TNURNumberFilter(this);
    const auto number = [this, filter] {
        auto *e = new QLineEdit(this);
        e->installEventFilter(filter);
        return e;
    };
    const auto digits = [this] {
        auto *e = new QLineEdit(this);
        // The validator limits the field to 0 through the largest 32-bit int, the range the int
        // members of the document can hold. It is a child of the edit and is destroyed with it.
        e->setValidator(new QIntValidator(0, 2147483647, e));
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    // Top panel
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Наименование"), this));
    CaptionEdit = new QLineEdit(this);
    top->addWidget(CaptionEdit, 1);
    top->addWidget(new QLabel(QStringLiteral("Год"), this));
    YearEdit = digits();
    YearEdit->setMaximumWidth(80);
    top->addWidget(YearEdit);
    CalcBtn = new QPushButton(QStringLiteral("Расчет"), this);
    top->addWidget(CalcBtn);
    // Parameters of the source
    PageControl = new QTabWidget(this);
    ParamsTS = new QWidget;
    auto *params = new QFormLayout(ParamsTS);
    TempEdit = number();
    params->addRow(QStringLiteral("Температура наружного воздуха, °С"), TempEdit);
    GeoplaceCB = new QComboBox(this);
    // The order must follow TNURGeoPlace, because the combo index is stored as GeoPlace directly:
    // index 1 is ngpSevPoyas.
    GeoplaceCB->addItems({QStringLiteral("южный пояс"), QStringLiteral("северный пояс"), QStringLiteral("сибирь")});
    params->addRow(QStringLiteral("Георасположение"), GeoplaceCB);
    IsPodogrSVCB = new QCheckBox(QStringLiteral("Наличие подогревателя сырой воды"), this);
    IsOhlVuparCB = new QCheckBox(QStringLiteral("Наличие охладителя выпара"), this);
    IsBakVzruhCB = new QCheckBox(QStringLiteral("Наличие бака взрыхления"), this);
    params->addRow(IsPodogrSVCB);
    params->addRow(IsOhlVuparCB);
    params->addRow(IsBakVzruhCB);
    // The table holds addresses of the member pointers, so the loop below both creates each edit
    // and stores it in its member. The order of entries is the order of rows on the tab.
    const std::pair<QLineEdit **, const char *> numbers[] = {
        {&I_ViparEdit, "Энтальпия выпара, ккал/кг"},
        {&I_IshVodaEdit, "Энтальпия исходной воды, ккал/кг"},
        {&I_parEdit, "Энтальпия пара, ккал/кг"},
        {&I_pitvodaEdit, "Энтальпия питательной воды, ккал/кг"},
        {&TW_BefBakEdit, "Температура воды до подогревателя, °С"},
        {&TW_AftBakEdit, "Температура воды после подогревателя, °С"},
        {&K_HVOEdit, "Удельный расход воды на собственные нужды ХВО, т/ч"},
        {&DutiePercentEdit, "Процент расхода тепловой энергии на дутье под решетки слоевых топок котлов, работающих на углях"}};
    for (const auto &[edit, label] : numbers) {
        *edit = number();
        auto *l = new QLabel(QString::fromUtf8(label), this);
        l->setWordWrap(true);
        params->addRow(l, *edit);
    }
    HBNGB = new QGroupBox(QStringLiteral("Хозяйственно-бытовые нужды"), this);
    auto *hbn = new QFormLayout(HBNGB);
    HBN_PersonalCountEdit = digits();
    HBN_PersonalCountEdit->installEventFilter(filter);
    hbn->addRow(QStringLiteral("Численность работающих человек в сутки"), HBN_PersonalCountEdit);
    HBN_DushCountEdit = digits();
    HBN_DushCountEdit->installEventFilter(filter);
    hbn->addRow(QStringLiteral("Количество душевых сеток"), HBN_DushCountEdit);
    HBN_KdushEdit = number();
    hbn->addRow(QStringLiteral("Коэффициент использования душевых"), HBN_KdushEdit);
    HBN_AlfaEdit = number();
    hbn->addRow(QStringLiteral("Норма расхода горячей воды, м3/чел в сутки"), HBN_AlfaEdit);
    HBN_TgvEdit = number();
    hbn->addRow(QStringLiteral("Температура горячей воды, °С"), HBN_TgvEdit);
    params->addRow(HBNGB);
    PageControl->addTab(ParamsTS, QStringLiteral("Параметры источника"));
    // Source figures
    SourceTS = new QWidget;
    auto *source = new QVBoxLayout(SourceTS);
    PeriodsVST = new TTreeGrid(SourceTS);
    source->addWidget(PeriodsVST, 1);
    auto *periodsPanel = new QHBoxLayout;
    NewPeriodBtn = new QPushButton(QStringLiteral("Новый"), SourceTS);
    NewPeriodBtn->setToolTip(QStringLiteral("Добавить новую запись"));
    DelPeriodBtn = new QPushButton(QStringLiteral("Удалить"), SourceTS);
    DelPeriodBtn->setToolTip(QStringLiteral("Удалить текущую запись"));
    periodsPanel->addWidget(NewPeriodBtn);
    periodsPanel->addStretch();
    periodsPanel->addWidget(DelPeriodBtn);
    source->addLayout(periodsPanel);
    PageControl->addTab(SourceTS, QStringLiteral("Исходные"));
    ResultsTS = new QWidget;
    auto *results = new QVBoxLayout(ResultsTS);
    ResultsVST = new TTreeGrid(ResultsTS);
    results->addWidget(ResultsVST);
    PageControl->addTab(ResultsTS, QStringLiteral("Результаты"));
    // Bottom panel
    auto *bottom = new QHBoxLayout;
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setToolTip(QStringLiteral("Закрыть форму без сохранения изменений"));
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setToolTip(QStringLiteral("Записать изменения и закрыть форму"));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a text field
    // could press one of them and start a calculation or close the window.
    for (QPushButton *b : {CalcBtn, NewPeriodBtn, DelPeriodBtn, CancelBtn, OkBtn})
        b->setAutoDefault(false);
    bottom->addWidget(CancelBtn);
    bottom->addStretch();
    bottom->addWidget(OkBtn);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(PageControl, 1);
    main->addLayout(bottom);
    resize(900, 640);

    NURPaintCells(PeriodsVST, true, [this](TTreeNode *n) {
        const TNURNode *d = NodeOf(n);
        return d && d->tipRow == rtCap;
    });
    NURPaintCells(ResultsVST, false, nullptr);
    PeriodsVST->OnGetText = [this](TTreeNode *n, int c) { return CellText(n, c); };
    // Only parameter rows can be edited, and only in period columns; column 0 holds captions, and
    // the group and object rows carry no figures.
    PeriodsVST->OnEditing = [this](TTreeNode *n, int c) {
        const TNURNode *d = NodeOf(n);
        return c > 0 && d && d->tipRow == rtParam;
    };
    // Grid column c stands for period c - 1. The object index comes from the parent row, and is -1
    // for the period's own parameters, whose parent is a group. Typing in column 3 on parameter 1
    // of the first boiler calls SetStrValue(netKotel, 2, 0, 1, Text). The value goes straight into
    // NURData, without waiting for ControlsToData.
    PeriodsVST->OnNewText = [this](TTreeNode *n, int c, const QString &Text) {
        const TNURNode *d = NodeOf(n);
        if (c < 1 || !d || d->tipRow != rtParam)
            return;
        const TNURNode *parent = n->Parent() ? NodeOf(n->Parent()) : nullptr;
        const int obj = parent && parent->tipRow == rtObj ? parent->pIndex : -1;
        NURData.SetStrValue(d->tipObj, c - 1, obj, d->pIndex, Text);
    };
    // Results rows have no TNURNode; the row Id is itself the index of the heat item. The figures
    // are fetched from NURData whenever the grid asks for text.
    ResultsVST->OnGetText = [this](TTreeNode *n, int c) {
        return c == 0 ? TIstokNURData::ResultParamCaption(n->Id) : NURData.GetResultStrValue(c - 1, n->Id);
    };
    // The highlight depends on which cell is current, so a move has to repaint both the cell left
    // and the cell entered; updating the whole viewport covers both.
    for (TTreeGrid *g : {PeriodsVST, ResultsVST})
        connect(g->selectionModel(), &QItemSelectionModel::currentChanged, g->viewport(), [g] { g->viewport()->update(); });
    connect(NewPeriodBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { NewBtnClick(); }); });
    connect(DelPeriodBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(CalcBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { CalcBtnClick(); }); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { OkBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The grid nodes hold raw pointers into fNodes, and the grid handlers read NURData. Both members
// are destroyed before the QDialog base deletes the child grids, so the grids are emptied first.
TIstokNURForm::~TIstokNURForm()
{
    PeriodsVST->Clear();
    ResultsVST->Clear();
}

// Both ids must be set before NURData.LoadData, which uses them to find the document. ReadOnly
// must also be set before this call, as the state of the finish button is taken from it here. The
// results grid stays without rows until the first calculation.
void TIstokNURForm::LoadData(int _Id, int _IdIstok)
{
    NURData.Id = _Id;
    NURData.IdIstok = _IdIstok;
    NURData.LoadData();
    OkBtn->setEnabled(!ReadOnly);
    FillControls();
    BuildColumns();
    BuildRows();
}

// The counterpart of ControlsToData: a field added to one has to be added to the other, or its
// edits are lost or its stored value is never shown.
void TIstokNURForm::FillControls()
{
    const TIstokNURData &d = NURData;
    CaptionEdit->setText(d.Caption);
    YearEdit->setText(QString::number(d.Year));
    HBN_PersonalCountEdit->setText(QString::number(d.HBN_PersonalCount));
    HBN_DushCountEdit->setText(QString::number(d.HBN_DushCount));
    GeoplaceCB->setCurrentIndex(d.GeoPlace);
    IsPodogrSVCB->setChecked(d.IsPodogrSV);
    IsOhlVuparCB->setChecked(d.IsOhlVupar);
    IsBakVzruhCB->setChecked(d.IsBakVzruh);
    const std::pair<QLineEdit *, double> numbers[] = {
        {TempEdit, d.Temp},           {I_ViparEdit, d.I_Vipar},     {I_IshVodaEdit, d.I_IshVoda},
        {I_parEdit, d.I_par},         {I_pitvodaEdit, d.I_pitvoda}, {TW_BefBakEdit, d.TW_BefBak},
        {TW_AftBakEdit, d.TW_AftBak}, {K_HVOEdit, d.K_HVO},         {DutiePercentEdit, d.DutiePercent},
        {HBN_KdushEdit, d.HBN_Kdush}, {HBN_AlfaEdit, d.HBN_Alfa},   {HBN_TgvEdit, d.HBN_Tgv}};
    for (const auto &[e, v] : numbers)
        e->setText(NURFloatText(v));
}

// Collects the controls outside the grids; grid cells have already written their values through
// OnNewText. It must run before each save or calculation, which otherwise would work with the old
// figures.
void TIstokNURForm::ControlsToData()
{
    TIstokNURData &d = NURData;
    d.Caption = CaptionEdit->text();
    const std::pair<QLineEdit *, int *> ints[] = {
        {YearEdit, &d.Year}, {HBN_PersonalCountEdit, &d.HBN_PersonalCount}, {HBN_DushCountEdit, &d.HBN_DushCount}};
    // toInt gives 0 for text that is not an integer, so an emptied year or count is stored as 0.
    for (const auto &[e, v] : ints)
        *v = e->text().trimmed().toInt();
    const std::pair<QLineEdit *, double *> numbers[] = {
        {TempEdit, &d.Temp},           {I_ViparEdit, &d.I_Vipar},     {I_IshVodaEdit, &d.I_IshVoda},
        {I_parEdit, &d.I_par},         {I_pitvodaEdit, &d.I_pitvoda}, {TW_BefBakEdit, &d.TW_BefBak},
        {TW_AftBakEdit, &d.TW_AftBak}, {K_HVOEdit, &d.K_HVO},         {DutiePercentEdit, &d.DutiePercent},
        {HBN_KdushEdit, &d.HBN_Kdush}, {HBN_AlfaEdit, &d.HBN_Alfa},   {HBN_TgvEdit, &d.HBN_Tgv}};
    for (const auto &[e, v] : numbers)
        NURTextToFloat(e->text(), *v);
    // A combo box without a selection reports -1, which is raised to 0, the first enum value.
    d.GeoPlace = std::max(0, GeoplaceCB->currentIndex());
    d.IsPodogrSV = IsPodogrSVCB->isChecked();
    d.IsOhlVupar = IsOhlVuparCB->isChecked();
    d.IsBakVzruh = IsBakVzruhCB->isChecked();
}

// Month 1 outside the heating season gives "Январь (н/о)", and in the season just "Январь". A
// month outside 1 to 12 leaves the name part blank, and an index without a period gives an empty
// title.
QString TIstokNURForm::PeriodColumnTitle(int Period) const
{
    const TNURPeriod *p = NURData.GetPeriod(Period);
    if (!p)
        return QString();
    const QString month = p->Month >= 1 && p->Month <= 12 ? QString::fromUtf8(kNURMonths[p->Month - 1]) : QString();
    return p->IsOtop ? month : month + QStringLiteral(" (н/о)");
}

// Column 0 holds the names and column i + 1 holds period i; the cell handlers and DelBtnClick rely
// on this shift. Three periods make four columns. It has to run again whenever periods are added
// or removed, and both grids get the same list so that their columns match.
void TIstokNURForm::BuildColumns()
{
    QVector<TGridColumn> cols;
    cols << TGridColumn{QStringLiteral("Наименование"), 200, TGridColumnType::Text, Qt::AlignLeft | Qt::AlignVCenter, false};
    for (int i = 0; i < NURData.PeriodsCount(); ++i)
        cols << TGridColumn{PeriodColumnTitle(i), 100, TGridColumnType::Text, Qt::AlignRight | Qt::AlignVCenter, true};
    PeriodsVST->BeginUpdate();
    PeriodsVST->SetColumns(cols);
    PeriodsVST->EndUpdate();
    // The results grid edits nothing.
    for (TGridColumn &c : cols)
        c.Editable = false;
    ResultsVST->BeginUpdate();
    ResultsVST->SetColumns(cols);
    ResultsVST->EndUpdate();
}

// Rebuilds the tree from the document: the period's parameters directly under their group, and for
// equipment a group, its objects and then their parameters. Any TTreeNode or TNURNode pointer
// taken before the call is invalid after it.
void TIstokNURForm::BuildRows()
{
    PeriodsVST->BeginUpdate();
    // The grid is cleared before fNodes, because its nodes point at the records about to be freed.
    PeriodsVST->Clear();
    fNodes.clear();
    const auto add = [this](TTreeNode *Parent, TRowType Row, TNURElemType Kind, const QString &Caption, int Index) {
        // Each record is allocated separately, so its address stays valid for the grid when the
        // vector grows. Index means the object's position on an object row and the parameter's
        // position on a parameter row; group rows carry 0.
        fNodes.push_back(std::make_unique<TNURNode>(TNURNode{Row, Kind, Caption, Index}));
        return PeriodsVST->AddChild(Parent, 0, fNodes.back().get());
    };
    const auto addParams = [&](TTreeNode *Parent, TNURElemType Kind) {
        for (int i = 0; i < TIstokNURData::ParamsCount(Kind); ++i)
            add(Parent, rtParam, Kind, TIstokNURData::ParamCaption(Kind, i), i);
    };
    // With no object row in between, the parent of these parameters is a group, which is how the
    // cell handlers recognise period figures and pass -1 as the object.
    addParams(add(nullptr, rtCap, netPeriod, QStringLiteral("Период"), 0), netPeriod);
    const std::pair<TNURElemType, const char *> groups[] = {{netKotel, "Котлы"},
                                                            {netMazProv, "Мазутопроводы"},
                                                            {netBak, "Баки"},
                                                            {netTankStor, "Резервуары хранения"},
                                                            {netTankDeliv, "Резервуары доставки"}};
    for (const auto &[kind, caption] : groups) {
        // The group row is added even when it has no objects, since NewBtnClick needs a focused
        // group row to know which kind to add.
        TTreeNode *g = add(nullptr, rtCap, kind, QString::fromUtf8(caption), 0);
        for (int i = 0; i < NURData.ObjectsCount(kind); ++i)
            addParams(add(g, rtObj, kind, NURData.ObjectName(kind, i), i), kind);
    }
    for (TTreeNode *n : PeriodsVST->Nodes())
        PeriodsVST->SetExpanded(n, true);
    PeriodsVST->EndUpdate();
}

// Creates one row per heat item, with Ids 0 to 14, and stores no figures in them. Having rows also
// marks that a calculation has been shown, which DelBtnClick checks.
void TIstokNURForm::FillResults()
{
    ResultsVST->BeginUpdate();
    ResultsVST->Clear();
    for (int i = 0; i < TIstokNURData::ResultParamsCount(); ++i)
        ResultsVST->AddChild(nullptr, i);
    ResultsVST->EndUpdate();
}

// Meant for nodes of PeriodsVST only. A null node gives null, so callers can pass an absent focus
// or parent and test just the result.
TIstokNURForm::TNURNode *TIstokNURForm::NodeOf(TTreeNode *Node) const
{
    return Node ? Node->DataAs<TNURNode>() : nullptr;
}

QString TIstokNURForm::CellText(TTreeNode *Node, int Column) const
{
    const TNURNode *d = NodeOf(Node);
    if (!d)
        return QString();
    if (Column == 0)
        return d->Caption;
    if (d->tipRow != rtParam)
        return QString();
    const TNURNode *parent = Node->Parent() ? NodeOf(Node->Parent()) : nullptr;
    // The same parent rule as in OnNewText; the two must agree, or a cell would show one value and
    // edit another.
    const int obj = parent && parent->tipRow == rtObj ? parent->pIndex : -1;
    return NURData.GetStrValue(d->tipObj, Column - 1, obj, d->pIndex);
}

// Acts only when a group row is focused, as the group's kind decides what is added; on object and
// parameter rows, or with no focus, it does nothing.
void TIstokNURForm::NewBtnClick()
{
    const TNURNode *d = NodeOf(PeriodsVST->FocusedNode());
    if (!d || d->tipRow != rtCap)
        return;
    if (d->tipObj == netPeriod) {
        // A new period adds a column but no rows, so the tree is left as it is and keeps its
        // focus.
        if (NURData.AddPeriod())
            BuildColumns();
        return;
    }
    const bool added = d->tipObj == netTankDeliv ? NURData.AddTankDelivery() : NURData.AddElement(d->tipObj);
    if (!added)
        return;
    // The kind is copied out because BuildRows frees the record d points to, and the search below
    // still needs it.
    const TNURElemType kind = d->tipObj;
    BuildColumns();
    BuildRows();
    // The focus stays on the group the element went to.
    for (TTreeNode *n : PeriodsVST->Nodes())
        if (const TNURNode *x = NodeOf(n); x && x->tipRow == rtCap && x->tipObj == kind)
            PeriodsVST->SetFocusedNode(n);
}

// An object row removes that object, while rows of the period group remove the period of the
// current column. Parameter rows of equipment and the equipment groups do nothing.
void TIstokNURForm::DelBtnClick()
{
    TTreeNode *node = PeriodsVST->FocusedNode();
    const TNURNode *d = NodeOf(node);
    if (!d)
        return;
    if (d->tipRow == rtObj) {
        // The kind and index are read from d before the rebuild. After BuildRows both d and node
        // dangle, hence the immediate return.
        NURData.DelElement(d->tipObj, d->pIndex);
        BuildColumns();
        BuildRows();
        return;
    }
    // A period goes from the "Период" group, by the column of the focused cell.
    const bool periodRow = d->tipObj == netPeriod;
    const int column = PeriodsVST->currentIndex().column();
    // The bounds are checked before the question is asked, so the user is prompted only when the
    // cell really belongs to a period. Column 2 removes period 1, and the name column removes
    // nothing.
    if (periodRow && column > 0 && column - 1 < NURData.PeriodsCount()
        && ShowRequest(QStringLiteral("Удаление периода. Продолжить?"))) {
        NURData.DelPeriod(column - 1);
        BuildColumns();
        // Results are refreshed only if they were already on show. Nothing is recalculated: each
        // remaining period holds its own results, and its column simply moves left.
        if (ResultsVST->TopCount() > 0)
            FillResults();
    }
}

// The typed fields are taken in first, so that both the save and the calculation see them.
void TIstokNURForm::CalcBtnClick()
{
    ControlsToData();
    // A read-only document skips the write and is still calculated in memory. Otherwise the
    // document is stored first, and a refused write stops here, leaving the earlier results on
    // screen. Because this saves, cancelling the window later does not undo what was written.
    if (!ReadOnly && !NURData.SaveData())
        return;
    NURData.Calc();
    FillResults();
}

void TIstokNURForm::OkBtnClick()
{
    // The name is checked before anything is copied, so a name made only of spaces leaves the
    // document untouched and puts the cursor back in the field.
    if (CaptionEdit->text().trimmed().isEmpty()) {
        CaptionEdit->setFocus();
        ShowMessage(QStringLiteral("Не задано наименование!"));
        return;
    }
    ControlsToData();
    // A refused write keeps the window and the user's figures.
    if (NURData.SaveData())
        accept();
}
