/*
 * Shows the heat-supply radii of a range of years in a sortable grid and links each row to the
 * schematic. BuildControls creates the widgets and binds the grid callbacks, which read the
 * records through Row and CellText. A refresh runs LoadRows, which queries the server through the
 * shared dataset DM->cdsDop and stores one TResNode per accepted record. fRows owns these records
 * while the grid nodes hold plain pointers to them, so the nodes have to go before the records do.
 */
#include "analysis/energy/SvTKRadiusesForm.h"
#include "analysis/energy/HeatSupplyTables.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "schematic/widgets/SearchVST.h"
#include "shell/SchemFormBase.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Column numbers in the order of the SetColumns list in BuildControls; CellText and the comparison
// switch on them, so a column moved in one place must move in the other too.
enum : int { rcCap, rcYear, rcNagr, rcMat, rcProkl, rcPrices, rcDopT, rcDopG, rcR };

// Numerical order of a number column.
int CompareNumbers(double A, double B)
{
    // Sorting by value puts 2.5 before 10, where a plain text order would put "10" first.
    return A < B ? -1 : A > B ? 1 : 0;
}

} // namespace

TSvTKRadiusesForm::TSvTKRadiusesForm(QWidget *Owner) : QWidget(Owner)
{
    // Closing deletes the window, so it has to be created with new, and pointers to it end with
    // the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("SvTKRadiusesForm"));
    setWindowTitle(QStringLiteral("Радиусы"));
    resize(980, 420);
    BuildControls();
    PlaceResultWindow(this);
}

// Left to QWidget, the grid would be deleted in the base destructor, after the member fRows has
// already freed the records. Deleting it here reverses that order, and Qt takes a deleted child
// off its parent, so it is not deleted twice.
TSvTKRadiusesForm::~TSvTKRadiusesForm()
{
    // The grid's nodes point at the rows.
    delete RadiusVST;
}

void TSvTKRadiusesForm::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    RadiusVST = MakeResultGrid(this, "RadiusVST");
    RadiusVST->setRootIsDecorated(false);
    RadiusVST->FirstSortOrder = Qt::DescendingOrder;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    RadiusVST->SetColumns({{QStringLiteral("Тепловая камера"), 160},
                           {QStringLiteral("Год"), 60, TGridColumnType::Text, right},
                           {QStringLiteral("Нагрузка, ГКал"), 90, TGridColumnType::Text, right},
                           {QStringLiteral("Материал труб"), 130},
                           {QStringLiteral("Прокладка"), 100},
                           {QStringLiteral("Справочник стоимостей"), 140},
                           {QStringLiteral("Допустимые тепловые потери, %"), 90, TGridColumnType::Text, right},
                           {QStringLiteral("Допустимые гидр. потери, %"), 90, TGridColumnType::Text, right},
                           {QStringLiteral("Радиус, км"), 80, TGridColumnType::Text, right}});
    layout->addWidget(RadiusVST, 1);
    SearchVSTFrame = new TSearchVSTFrame(this);
    SearchVSTFrame->setObjectName(QStringLiteral("SearchVSTFrame"));
    SearchVSTFrame->InstallShortcut(this);
    SearchVSTFrame->SetParTree(RadiusVST);
    layout->addWidget(SearchVSTFrame);

    auto *panel = new QWidget(this);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    auto *period = new QGroupBox(QStringLiteral("Период, года"), panel);
    auto *periodRow = new QHBoxLayout(period);
    // Adds a label and its edit to the period row; the text given is the year the window starts
    // with.
    const auto year = [&](const char *Name, const QString &Label, const QString &Text) {
        periodRow->addWidget(new QLabel(Label, period));
        auto *e = new QLineEdit(Text, period);
        e->setObjectName(QString::fromLatin1(Name));
        e->setMaximumWidth(60);
        periodRow->addWidget(e);
        return e;
    };
    YearFromEdit = year("YearFromEdit", QStringLiteral("с"), QStringLiteral("2000"));
    YearToEdit = year("YearToEdit", QStringLiteral("по"), QStringLiteral("2020"));
    row->addWidget(period);
    RefreshBtn = AddResultButton(panel, row, "RefreshBtn", QStringLiteral("Обновить"), QStringLiteral("Обновить данные"));
    ShowBtn = AddResultButton(panel, row, "ShowBtn", QStringLiteral("Показать"), QStringLiteral("Показать на схеме текущий элемент"));
    ExcelBtn = AddResultButton(panel, row, "ExcelBtn", QStringLiteral("Экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    ShowSelBtn = new QToolButton(panel);
    ShowSelBtn->setObjectName(QStringLiteral("ShowSelBtn"));
    ShowSelBtn->setText(QStringLiteral("выделенные"));
    ShowSelBtn->setToolTip(QStringLiteral("Выводить в таблицу, только выделенные на схеме элементы"));
    ShowSelBtn->setCheckable(true);
    row->addWidget(ShowSelBtn);
    row->addStretch(1);
    layout->addWidget(panel);

    RadiusVST->OnGetText = [this](TTreeNode *n, int c) { return CellText(n, c); };
    RadiusVST->OnGetHint = [this](TTreeNode *n, int c) { return CellText(n, c); };
    // The underline follows the focus rather than the record, so the style is worked out again at
    // each paint.
    RadiusVST->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &s) { s.Underline = n == RadiusVST->FocusedNode(); };
    // A focus change alters the look of two rows, the one left and the one entered, so the whole
    // viewport is repainted.
    RadiusVST->OnFocusChanged = [this](TTreeNode *) { RadiusVST->viewport()->update(); };
    // Number columns compare the raw values of the records; the others compare the shown text. The
    // laying type goes by its code, so "Канальная" (1) sorts before "Воздушная" (2) although the
    // alphabet says otherwise. A node without a record counts as equal to its neighbour.
    RadiusVST->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int c) {
        const TResNode *x = Row(a), *y = Row(b);
        if (!x || !y)
            return 0;
        switch (c) {
        case rcYear: return CompareNumbers(x->Year, y->Year);
        case rcProkl: return CompareNumbers(x->Prokl, y->Prokl);
        case rcNagr: return CompareNumbers(x->Nagr, y->Nagr);
        case rcDopT: return CompareNumbers(x->DopTPoteri, y->DopTPoteri);
        case rcDopG: return CompareNumbers(x->DopGPoteri, y->DopGPoteri);
        case rcR: return CompareNumbers(x->R, y->R);
        default: return CompareStrValues(CellText(a, c), CellText(b, c));
        }
    };
    // A double click outside the rows has no node and is ignored.
    RadiusVST->OnDblClick = [this](const TTreeHitInfo &h) {
        if (h.Node)
            ShowBtnClick();
    };
    // LoadRows throws ETextError for a bad year, so the refresh runs inside RunShowingErrors.
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RefreshBtnClick(); }); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(); });
    connect(ExcelBtn, &QPushButton::clicked, this, [this] { ExcelBtnClick(); });
}

QString TSvTKRadiusesForm::ProklCaption(int Prokl)
{
    static const char *const names[] = {"Канальная", "Воздушная", "Бесканальная", "В подвале", "В помещении"};
    // Codes start at 1 and the array at 0: 3 reads names[2], "Бесканальная", while 0 or 6 falls
    // outside and is shown as a number.
    return Prokl >= 1 && Prokl <= 5 ? QString::fromUtf8(names[Prokl - 1]) : QString::number(Prokl);
}

TSvTKRadiusesForm::TResNode *TSvTKRadiusesForm::Row(const TTreeNode *Node)
{
    return Node ? Node->DataAs<TResNode>() : nullptr;
}

// Serves the cells, the hints and the sorting of text columns, so a change of format here shows in
// all three.
QString TSvTKRadiusesForm::CellText(TTreeNode *Node, int Column) const
{
    const TResNode *r = Row(Node);
    if (!r)
        return QString();
    switch (Column) {
    case rcCap: return r->Cap;
    case rcYear: return QString::number(r->Year);
    case rcNagr: return FloatToLocaleStr(r->Nagr);
    case rcMat: return r->MatCap;
    case rcProkl: return ProklCaption(r->Prokl);
    case rcPrices: return r->PricesCap;
    case rcDopT: return FloatToLocaleStr(r->DopTPoteri);
    case rcDopG: return FloatToLocaleStr(r->DopGPoteri);
    case rcR: return FloatToLocaleStr(r->R);
    default: return QString();
    }
}

void TSvTKRadiusesForm::RefreshBtnClick()
{
    LoadResultGrid(RadiusVST, DM->cdsDop, [this] { LoadRows(); });
}

void TSvTKRadiusesForm::LoadRows()
{
    // The nodes are dropped before the records they point at. Both are emptied before the years
    // are parsed, so a bad year leaves an empty table instead of rows of an earlier period.
    RadiusVST->Clear();
    fRows.clear();
    bool okFrom = false, okTo = false;
    const int from = YearFromEdit->text().trimmed().toInt(&okFrom), to = YearToEdit->text().trimmed().toInt(&okTo);
    // When both texts are bad, the message quotes the first: "abc" and "x" report "abc".
    if (!okFrom || !okTo)
        throw ETextError(QStringLiteral("\"%1\" не является целым числом").arg(!okFrom ? YearFromEdit->text() : YearToEdit->text()));
    if (!ObjectsManadger)
        return;
    int network = ObjectsManadger->ActiveNetwork.Id, istok = ObjectsManadger->ActiveIstok.Id;
    // IsElemSelected needs the type index of the chambers besides the id of the element.
    const int tkType = ObjectsManadger->GetObjsArray(obTKam).TypeInd;
    TClientDataSet &ds = DM->cdsDop;
    // The shared dataset may still be open from an earlier query; it is closed before the server
    // call and opened after it to read the new result.
    ds.Close();
    DM->AppServer(QStringLiteral("TKRadiuses"), {from, to, VarRef(network), VarRef(istok), 7});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto r = std::make_unique<TResNode>();
        r->Id = ds.FieldByName("Id").AsInteger();
        r->IdTK = ds.FieldByName("IdTK").AsInteger();
        // With "выделенные" pressed, chambers not selected on the schematic are skipped before the
        // remaining fields are read; the unique_ptr frees the unused record.
        if (ShowSelBtn->isChecked() && !ObjectsManadger->IsElemSelected(r->IdTK, tkType))
            continue;
        r->Cap = ds.FieldByName("Cap").AsString();
        r->Year = ds.FieldByName("aYear").AsInteger();
        r->Nagr = ds.FieldByName("Q").AsFloat();
        r->MatCap = ds.FieldByName("MaterialCap").AsString();
        r->Prokl = ds.FieldByName("ProklType").AsInteger();
        r->PricesCap = ds.FieldByName("PriceCap").AsString();
        r->DopTPoteri = ds.FieldByName("DopuskTP").AsFloat();
        r->DopGPoteri = ds.FieldByName("DopuskGP").AsFloat();
        r->R = ds.FieldByName("R").AsFloat();
        // The node gets the plain pointer before the move below. Moving the unique_ptr into fRows,
        // or growing the vector, does not move the record itself, so the pointer stays valid until
        // fRows is cleared.
        RadiusVST->AddChild(nullptr, r->Id, r.get());
        fRows.push_back(std::move(r));
    }
}

void TSvTKRadiusesForm::ShowBtnClick()
{
    const TResNode *r = Row(RadiusVST->FocusedNode());
    // Does nothing without a focused row or an active schematic window. The object shown is the
    // chamber, IdTK, not the record's own Id.
    if (TSchemFormBase *f = ActiveSchemForm(); r && f)
        f->ShowObject(r->IdTK, obTKam);
}

void TSvTKRadiusesForm::ExcelBtnClick()
{
    ExportVSTToExcel(RadiusVST, {0}, ParamSet.ExpOpt.IsId, true);
}
