/*
 * Builds a table with one row per heat source, comparing how the loads of its network are spread
 * around it. A refresh asks the server for each source's totals, load rows and network length,
 * derives the remaining figures from them and adds a grid node pointing at the finished row. The
 * rows are owned by the window while the grid keeps bare pointers, so the grid has to be emptied
 * or destroyed before the rows are. Cell texts are produced on demand from the row, and the same
 * text serves as the hint.
 */
#include "analysis/energy/SchemaTeplosnabForm.h"
#include "analysis/energy/HeatSupplyTables.h"
#include "geo/SystemCoordinates.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Keeps infinities and NaN out of the cells when a source has no load. The test is exact, so a
// tiny non-zero divisor still divides.
double Quotient(double A, double B)
{
    return B != 0 ? A / B : 0;
}

} // namespace

double TSchemaTeplosnabForm::Distance(double X1, double Y1, double X2, double Y2)
{
    const TRealPoint a{X1, Y1}, b{X2, Y2};
    return ViewSystemCoord ? ViewSystemCoord->Distance(TRealPoint{0, 0}, a, b) : std::hypot(X1 - X2, Y1 - Y2);
}

TSchemaTeplosnabForm::TSchemaTeplosnabForm(QWidget *Owner) : QWidget(Owner)
{
    // Closing the window destroys it, so a pointer kept elsewhere is dead after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("SchemaTeplosnabForm"));
    setWindowTitle(QStringLiteral("Схема теплоснабжения"));
    resize(1100, 360);
    BuildControls();
}

// Members are destroyed before the QWidget base deletes its children, so without this explicit
// delete the grid would outlive fRows and hold dangling pointers.
TSchemaTeplosnabForm::~TSchemaTeplosnabForm()
{
    // The grid's nodes point at the rows.
    delete IstokVST;
}

void TSchemaTeplosnabForm::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    IstokVST = MakeResultGrid(this, "IstokVST");
    IstokVST->setRootIsDecorated(false);
    IstokVST->HeaderSorting = false;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    QVector<TGridColumn> columns{{QStringLiteral("Наименование"), 200}};
    // The order of these nine titles must match the values array in CellText.
    for (const char *c : {"Суммарная материальная характеристика, м2", "Суммарная нагрузка, ГКал",
                          "Удельная суммарная материальная характеристика, м2 / Гкал", "Средний радиус, км",
                          "Максимальный фактический радиус, км", "Удельная длина, км/ГКал/ч", "Теорет. момент тепловой нагрузки, км*Гкал/ч ",
                          "Фактич. момент тепловой нагрузки, км*Гкал/ч", "Коэффициент конфигурации т/с"})
        columns << TGridColumn{QString::fromUtf8(c), 110, TGridColumnType::Text, right};
    IstokVST->SetColumns(columns);
    layout->addWidget(IstokVST, 1);

    auto *panel = new QWidget(this);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    Istoks = std::make_unique<TIstoksChoice>(panel, row);
    RefreshBtn = AddResultButton(panel, row, "RefreshBtn", QStringLiteral("Обновить"), QStringLiteral("Обновить данные"));
    ShowBtn = AddResultButton(panel, row, "ShowBtn", QStringLiteral("Показать"), QStringLiteral("Показать на схеме текущий элемент"));
    ExcelBtn = AddResultButton(panel, row, "ExcelBtn", QStringLiteral("Экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    row->addStretch(1);
    layout->addWidget(panel);

    IstokVST->OnGetText = [this](TTreeNode *n, int c) { return CellText(n, c); };
    IstokVST->OnGetHint = [this](TTreeNode *n, int c) { return CellText(n, c); };
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RefreshBtnClick(); }); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(); });
    connect(ExcelBtn, &QPushButton::clicked, this, [this] { ExcelBtnClick(); });
}

// SumMH and SumNagr must already be set. Example: SumNagr 4, length 2000 m and two loads, D 1,
// Nagr 1, Rf 2 and D 3, Nagr 3, Rf 2. Then L is 2 and UdL 0.5, TMoment is (1 + 9) / 4 = 2.5,
// FMoment is (2 + 6) / 4 = 2, Koef is 0.8 and Radius is 2.
void TSchemaTeplosnabForm::FillFigures(TItogNode &Node, double LengthM, const QVector<TLoadRow> &Loads)
{
    Node.UdSumMH = Quotient(Node.SumMH, Node.SumNagr);
    Node.L = LengthM / 1000;
    Node.UdL = Quotient(Node.L, Node.SumNagr);
    double sumD = 0, theor = 0, fact = 0;
    for (const TLoadRow &r : Loads) {
        sumD += r.D;
        if (r.D != 0)
            theor += r.Nagr * r.D;
        if (r.Rf != 0)
            fact += r.Nagr * r.Rf;
    }
    Node.TMoment = Quotient(theor, Node.SumNagr);
    Node.FMoment = Quotient(fact, Node.SumNagr);
    Node.Koef = Quotient(Node.FMoment, Node.TMoment);
    // A plain mean over the rows, not weighted by load; rows at zero distance count in the divisor
    // too.
    Node.Radius = Loads.isEmpty() ? 0 : sumD / Loads.size();
}

TSchemaTeplosnabForm::TItogNode *TSchemaTeplosnabForm::Row(const TTreeNode *Node)
{
    return Node ? Node->DataAs<TItogNode>() : nullptr;
}

QString TSchemaTeplosnabForm::CellText(TTreeNode *Node, int Column) const
{
    const TItogNode *r = Row(Node);
    if (!r)
        return QString();
    // Column 0 is the name, so column N shows element N - 1: column 4 is Radius, column 9 is Koef.
    // L has no column of its own.
    const double values[] = {r->SumMH, r->SumNagr, r->UdSumMH, r->Radius, r->FRadius, r->UdL, r->TMoment, r->FMoment, r->Koef};
    if (Column == 0)
        return r->Cap;
    return Column >= 1 && Column <= 9 ? QLocale().toString(values[Column - 1], 'f', 3) : QString();
}

void TSchemaTeplosnabForm::RefreshBtnClick()
{
    LoadResultGrid(IstokVST, DM->cdsSpisok, [this] { LoadRows(); });
}

void TSchemaTeplosnabForm::LoadRows()
{
    // The grid goes first, because its nodes point into the rows freed on the next line.
    IstokVST->Clear();
    fRows.clear();
    if (!ObjectsManadger)
        return;
    const TIstsList istoks = ObjectsManadger->GetIstoks(Istoks->ListType(), ObjectsManadger->ActiveIstok);
    int network = ObjectsManadger->ActiveNetwork.Id;
    TClientDataSet &ds = DM->cdsSpisok;
    for (const TIstokRec &ist : istoks) {
        int id = ist.Id;
        // Each row is allocated separately, so the pointer given to the grid stays valid when
        // fRows grows and reallocates.
        auto node = std::make_unique<TItogNode>();
        node->Id = id;
        node->Cap = ist.Cap;
        double fourth = 0;
        QVector<TLoadRow> loads;
        try {
            ds.Close();
            // The totals come back through the VarRef arguments straight into the row, while the
            // load rows are read from the data set. The value received in fourth is not used
            // afterwards.
            DM->AppServer(QStringLiteral("RadiusTeplo"),
                          {id, VarRef(id), VarRef(network), 1, VarRef(node->SumMH), VarRef(node->SumNagr), VarRef(node->FRadius), VarRef(fourth), 1});
            ds.Open();
            for (ds.First(); !ds.Eof(); ds.Next()) {
                TLoadRow r;
                // Distance gives metres and the row keeps kilometres: 1500 becomes 1.5.
                r.D = Distance(ds.FieldByName("Xi").AsFloat(), ds.FieldByName("Yi").AsFloat(), ds.FieldByName("X").AsFloat(),
                               ds.FieldByName("Y").AsFloat())
                      / 1000;
                r.Nagr = ds.FieldByName("Nagr").AsFloat();
                r.Rf = ds.FieldByName("Rf").AsFloat();
                loads << r;
            }
            ds.Close();
        } catch (const std::exception &) {
            // A source whose figures fail is left out.
            ds.Close();
            // Nothing has reached the grid or fRows yet, so the unfinished row is simply freed
            // with its unique_ptr.
            continue;
        }
        const double length = DM->AppServer(QStringLiteral("RadiusTeplo"), {0, VarRef(id), VarRef(network), 0, 0, 0, 0, 0, 2}).toDouble();
        // Runs after the totals have arrived, since SumNagr is the divisor of most figures.
        FillFigures(*node, length, loads);
        // The raw pointer has to be taken before the move below, which leaves node empty.
        IstokVST->AddChild(nullptr, node->Id, node.get());
        fRows.push_back(std::move(node));
    }
}

void TSchemaTeplosnabForm::ShowBtnClick()
{
    // Row returns null when no node is focused, and the button then does nothing.
    if (const TItogNode *r = Row(IstokVST->FocusedNode()))
        ShowIstokOnSchem(r->Id);
}

void TSchemaTeplosnabForm::ExcelBtnClick()
{
    ExportVSTToExcel(IstokVST, {0}, ParamSet.ExpOpt.IsId, true);
}
