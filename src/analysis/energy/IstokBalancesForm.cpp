/*
 * Shows heat balances of the chosen sources as a tree: a source row with its reserve per date and
 * six quantity rows below it. A refresh runs LoadRows inside LoadResultGrid; it first asks the
 * server for balance dates, turns them into columns, then fetches one balance per source and
 * column. The results live in fRows, the grid nodes point at them, and cell text, colours and both
 * charts read from there. Column c of the grid shows entry c - 1 of a row's QArr.
 */
#include "analysis/energy/IstokBalancesForm.h"
#include "analysis/energy/IstBalanceGraphForm.h"
#include "analysis/energy/IstNagrsGraphForm.h"
#include "analysis/energy/HeatSupplyTables.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Also the key by which ColumnDates merges dates, so a format with a time part could split one day
// into several columns.
const QString kDateCaption = QStringLiteral("dd.MM.yyyy");

// The six quantity rows of a source: caption and decimals.
struct TQuantityDef
{
    const char *Cap;
    quint8 DecN;
};
// The order is bound to QuantityOf: entry t - 1 describes quantity t. Zero decimals makes CellText
// use FloatToLocaleStr instead of a fixed number of decimals.
const TQuantityDef kQuantities[6] = {
    {"Установленная мощность, ГКал/ч", 0},
    {"Располагаемая мощность, ГКал/ч", 0},
    {"Собственные нужды, ГКал/ч", 0},
    {"Тепловая мощность (нетто), ГКал/ч", 0},
    {"Отношение СН к располагаемой тепловой мощности, %", 4},
    {"Присоединенная тепловая мощность, ГКал/ч", 3},
};

} // namespace

TIstokBalancesForm::TIstokBalancesForm(QWidget *Owner) : QWidget(Owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("IstokBalancesForm"));
    setWindowTitle(QStringLiteral("Тепловые балансы"));
    resize(860, 420);
    BuildControls();
    PlaceResultWindow(this);
}

TIstokBalancesForm::~TIstokBalancesForm()
{
    // The grid's nodes point at the rows.
    delete IstokVST;
}

void TIstokBalancesForm::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    IstokVST = MakeResultGrid(this, "IstokVST");
    IstokVST->setRootIsDecorated(true);
    IstokVST->FirstSortOrder = Qt::DescendingOrder;
    IstokVST->SetColumns({{QStringLiteral("Наименование"), 320}});
    layout->addWidget(IstokVST, 1);

    auto *panel = new QWidget(this);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    ExcelBtn = AddResultButton(panel, row, "ExcelBtn", QStringLiteral("Экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    RefreshBtn = AddResultButton(panel, row, "RefreshBtn", QStringLiteral("Обновить"), QString());
    ShowBtn = AddResultButton(panel, row, "ShowBtn", QStringLiteral("Показать"), QStringLiteral("Показать на схеме текущий элемент"));
    const QString chartHint = QStringLiteral("Показать график для выбранного в таблице источника");
    GraphBtn = AddResultButton(panel, row, "GraphBtn", QStringLiteral("График резерва"), chartHint);
    NagrGraphBtn = AddResultButton(panel, row, "NagrGraphBtn", QStringLiteral("График баланса"), chartHint);

    auto *period = new QGroupBox(QStringLiteral("Период"), panel);
    period->setObjectName(QStringLiteral("PeriodGB"));
    auto *periodRow = new QHBoxLayout(period);
    FromCB = new QCheckBox(QStringLiteral("С"), period);
    FromCB->setObjectName(QStringLiteral("FromCB"));
    ToCB = new QCheckBox(QStringLiteral("По"), period);
    ToCB->setObjectName(QStringLiteral("ToCB"));
    FromDate = new QDateEdit(QDate::currentDate(), period);
    FromDate->setObjectName(QStringLiteral("FromDate"));
    ToDate = new QDateEdit(QDate::currentDate(), period);
    ToDate->setObjectName(QStringLiteral("ToDate"));
    for (QDateEdit *d : {FromDate, ToDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(kDateCaption);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{FromCB, FromDate, ToCB, ToDate})
        periodRow->addWidget(w);
    // Connected before the boxes are ticked, so the date fields follow them from the start. An
    // unticked box disables its date, and LoadRows then leaves that bound out.
    connect(FromCB, &QCheckBox::toggled, FromDate, &QWidget::setEnabled);
    connect(ToCB, &QCheckBox::toggled, ToDate, &QWidget::setEnabled);
    FromCB->setChecked(true);
    ToCB->setChecked(true);
    row->addWidget(period);

    Istoks = std::make_unique<TIstoksChoice>(panel, row);
    row->addStretch(1);
    layout->addWidget(panel);

    IstokVST->OnGetText = [this](TTreeNode *n, int c) { return CellText(n, c); };
    IstokVST->OnGetHint = [this](TTreeNode *n, int c) { return CellText(n, c); };
    IstokVST->OnGetCellStyle = [this](TTreeNode *n, int c, TTreeCellStyle &s) {
        const TResNode *r = Row(n);
        s.Background = Qt::white;
        if (r && r->isIstok && c > 0 && c - 1 < r->QArr.size())
            s.Background = ReserveColor(r->QArr[c - 1]);
        s.Underline = n == IstokVST->FocusedNode();
    };
    // The underline moves from one row to another, so the whole viewport is redrawn, not just the
    // newly focused row.
    IstokVST->OnFocusChanged = [this](TTreeNode *) { IstokVST->viewport()->update(); };
    // Only the names order the rows; the date columns keep them as they are.
    IstokVST->OnCompareNodes = [](TTreeNode *a, TTreeNode *b, int c) {
        const TResNode *x = Row(a), *y = Row(b);
        return c == 0 && x && y ? CompareStrValues(x->Cap, y->Cap) : 0;
    };
    IstokVST->OnDblClick = [this](const TTreeHitInfo &h) {
        if (h.Node)
            ShowBtnClick();
    };
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RefreshBtnClick(); }); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(); });
    connect(ExcelBtn, &QPushButton::clicked, this, [this] { ExcelBtnClick(); });
    connect(GraphBtn, &QPushButton::clicked, this, [this] { GraphBtnClick(); });
    connect(NagrGraphBtn, &QPushButton::clicked, this, [this] { NagrGraphBtnClick(); });
}

// The share of net capacity still free, in percent. With RaspQ 100, Nugdu 20 and PrisoedQ 60 the
// net is 80 and the reserve 25; a load of 100 gives -25. A net of 0 or less returns 0, which
// avoids the division.
double TIstokBalancesForm::Reserve(const TBalance &B)
{
    const double netto = B.RaspQ - B.Nugdu;
    return netto > 0 ? 100 - 100 * B.PrisoedQ / netto : 0;
}

// Tip counts from 1 in the order of kQuantities. Quantity 5 is a percentage: Nugdu 20 of RaspQ 100
// gives 20, and 0 stands in when RaspQ isn't positive.
double TIstokBalancesForm::QuantityOf(int Tip, const TBalance &B)
{
    switch (Tip) {
    case 1: return B.SetupQ;
    case 2: return B.RaspQ;
    case 3: return B.Nugdu;
    case 4: return B.RaspQ - B.Nugdu;
    case 5: return B.RaspQ > 0 ? 100 * B.Nugdu / B.RaspQ : 0;
    case 6: return B.PrisoedQ;
    default: return 0;
    }
}

// The limits belong to the lower band: 0 is in the first, 10 in the middle one, 10.1 in the last.
// TIstBalanceGraphForm matches bars to sets by these colours, so the three must stay distinct.
QColor TIstokBalancesForm::ReserveColor(double Reserve)
{
    if (Reserve <= 0)
        return ColorToQColor(0xD2C5FC);
    if (Reserve > 10)
        return ColorToQColor(0xCEED8F);
    return ColorToQColor(0xAAFFFF);
}

QVector<QDateTime> TIstokBalancesForm::ColumnDates(const QDateTime &From, const QVector<QDateTime> &ServerDates, const QDateTime &To)
{
    // Keyed by the day's text, so a day occurs once and the last date added for it wins: a server
    // date of 14.01 becomes 15.01 and merges with a From of 15.01.
    QMap<QString, QDateTime> byText;
    const auto add = [&](const QDateTime &d) {
        if (d.isValid())
            byText.insert(d.toString(kDateCaption), d);
    };
    // An invalid date, which stands for a bound not chosen, is skipped by add.
    add(From);
    for (const QDateTime &d : ServerDates)
        add(d.addSecs(24 * 3600));
    add(To);
    QVector<QDateTime> out(byText.cbegin(), byText.cend());
    // The map is ordered by text, where 01.02 comes before 15.01, so the dates need sorting by
    // time.
    std::sort(out.begin(), out.end());
    return out;
}

TIstokBalancesForm::TResNode *TIstokBalancesForm::Row(const TTreeNode *Node)
{
    return Node ? Node->DataAs<TResNode>() : nullptr;
}

QString TIstokBalancesForm::CellText(TTreeNode *Node, int Column) const
{
    const TResNode *r = Row(Node);
    if (!r)
        return QString();
    if (Column == 0)
        return r->Cap;
    if (Column - 1 >= r->QArr.size())
        return QString();
    const double v = r->QArr[Column - 1];
    return r->DecN == 0 ? FloatToLocaleStr(v) : QLocale().toString(v, 'f', r->DecN);
}

// Skips the name column, so caption i belongs to QArr[i], as the chart windows expect.
QStringList TIstokBalancesForm::DateCaptions() const
{
    QStringList out;
    for (int c = 1; c < IstokVST->ColumnCount(); ++c)
        out << IstokVST->Column(c).Caption;
    return out;
}

// Searches by Tip and not by position, so the result doesn't depend on the order of the child
// nodes.
TIstokBalancesForm::TResNode *TIstokBalancesForm::ChildRow(TTreeNode *IstokNode, int Tip) const
{
    if (!IstokNode)
        return nullptr;
    for (int i = 0; i < IstokNode->ChildCount(); ++i)
        if (TResNode *r = Row(IstokNode->Child(i)); r && r->Tip == Tip)
            return r;
    return nullptr;
}

void TIstokBalancesForm::RefreshBtnClick()
{
    LoadResultGrid(IstokVST, DM->cdsSpisok, [this] { LoadRows(); });
}

void TIstokBalancesForm::LoadRows()
{
    IstokVST->Clear();
    fRows.clear();
    fDates.clear();
    // Drops the old date columns at once, so the early return below leaves an empty table with the
    // name column.
    IstokVST->SetColumns({IstokVST->Column(0)});
    if (!ObjectsManadger)
        return;
    const TIstsList istoks = ObjectsManadger->GetIstoks(Istoks->ListType(), ObjectsManadger->ActiveIstok);
    int network = ObjectsManadger->ActiveNetwork.Id;
    TClientDataSet &ds = DM->cdsSpisok;

    // The dates: the bounds and each source's balance dates, a day later.
    QVector<QDateTime> server;
    for (const TIstokRec &ist : istoks) {
        int id = ist.Id;
        double from = FromCB->isChecked() ? DateTimeToSerial(FromDate->date().startOfDay()) : 0;
        double to = ToCB->isChecked() ? DateTimeToSerial(ToDate->date().startOfDay()) : 0;
        ds.Close();
        // The last argument 0 asks for the dates of the balances in the period, where 0 is sent
        // for a bound not ticked; the second pass uses 1 to get the balance on one date.
        DM->AppServer(QStringLiteral("IstokBalance"), {VarRef(id), VarRef(network), VarRef(from), VarRef(to), 0});
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            server << ds.FieldByName("aDate").AsDateTime();
        ds.Close();
    }
    // Dates from different sources share one set of columns, so a source is also asked for dates
    // that came from another.
    fDates = ColumnDates(FromCB->isChecked() ? FromDate->date().startOfDay() : QDateTime(), server,
                         ToCB->isChecked() ? ToDate->date().startOfDay() : QDateTime());
    QVector<TGridColumn> columns{IstokVST->Column(0)};
    for (const QDateTime &d : fDates)
        columns << TGridColumn{d.toString(kDateCaption), 85, TGridColumnType::Text, Qt::AlignRight | Qt::AlignVCenter};
    IstokVST->SetColumns(columns);

    // QArr gets its full length of zeros before the node exists, so no date cell lacks a value.
    // fRows takes ownership, and the node's pointer survives the move of the unique_ptr.
    const auto addRow = [&](TTreeNode *Parent, int Id, bool IsIstok, quint8 Tip, const QString &Cap, quint8 DecN) {
        auto r = std::make_unique<TResNode>();
        r->Id = Id;
        r->isIstok = IsIstok;
        r->Tip = Tip;
        r->Cap = Cap;
        r->DecN = DecN;
        r->QArr.fill(0, fDates.size());
        TTreeNode *n = IstokVST->AddChild(Parent, Id, r.get());
        fRows.push_back(std::move(r));
        return n;
    };
    for (const TIstokRec &ist : istoks) {
        TTreeNode *top = addRow(nullptr, ist.Id, true, 0, ist.Cap, 2);
        QVector<TResNode *> children;
        // Child rows carry the source's Id, so ShowBtnClick works from them too.
        for (int t = 1; t <= 6; ++t)
            children << Row(addRow(top, ist.Id, false, quint8(t), QString::fromUtf8(kQuantities[t - 1].Cap), kQuantities[t - 1].DecN));
        IstokVST->SetExpanded(top, false);
        // One server call per source and column: 3 sources with 5 dates make 15.
        for (int c = 0; c < fDates.size(); ++c) {
            int id = ist.Id;
            ds.Close();
            DM->AppServer(QStringLiteral("IstokBalance"), {VarRef(id), VarRef(network), DateTimeToSerial(fDates[c]), 0, 1});
            ds.Open();
            TBalance b;
            // Without a balance row the quantities keep the zeros from addRow.
            if (!ds.Eof()) {
                b.SetupQ = ds.FieldByName("SetupQ").AsFloat();
                b.RaspQ = ds.FieldByName("RaspQ").AsFloat();
                b.Nugdu = ds.FieldByName("Nugdu").AsFloat();
                b.PrisoedQ = ds.FieldByName("PrisoedQ").AsFloat();
                for (TResNode *r : children)
                    r->QArr[c] = QuantityOf(r->Tip, b);
            }
            Row(top)->QArr[c] = Reserve(b);
            ds.Close();
        }
    }
}

void TIstokBalancesForm::ShowBtnClick()
{
    if (const TResNode *r = Row(IstokVST->FocusedNode()))
        ShowIstokOnSchem(r->Id);
}

void TIstokBalancesForm::ExcelBtnClick()
{
    ExportVSTToExcel(IstokVST, {0}, false, true);
}

void TIstokBalancesForm::GraphBtnClick()
{
    TTreeNode *n = IstokVST->FocusedNode();
    const TResNode *r = Row(n);
    // A quantity row's QArr holds no reserves, so the chart opens for source rows alone.
    if (!r || !r->isIstok || r->Id == 0)
        return;
    TIstBalanceGraphForm f(this, r->Cap);
    f.SetData(DateCaptions(), r->QArr);
    f.exec();
}

void TIstokBalancesForm::NagrGraphBtnClick()
{
    TTreeNode *n = IstokVST->FocusedNode();
    const TResNode *r = Row(n);
    if (!r || !r->isIstok || r->Id == 0)
        return;
    TIstNagrsGraphForm f(this, r->Cap);
    // 4 is the net capacity and 6 the connected load in QuantityOf. A row not found passes null,
    // and SetData then draws nothing.
    const TResNode *netto = ChildRow(n, 4), *prisoed = ChildRow(n, 6);
    f.SetData(DateCaptions(), netto ? &netto->QArr : nullptr, prisoed ? &prisoed->QArr : nullptr);
    f.exec();
}
