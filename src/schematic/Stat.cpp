/*
 * Shows totals for the active network in three grids (element counts, pipe lengths by diameter,
 * consumer loads by system) and exports them to a workbook. The first show fixes which tabs are
 * visible from the network's Base, then Refresh queries the server for the visible ones with the
 * chosen source. The three fills run one after another over the shared dataset DM->cdsDop, closing
 * it before and after use. The export sends no requests of its own: it copies the grids' displayed
 * text, so it holds what the last refresh left there.
 */
#include "schematic/Stat.h"
#include "schemcore/ObjTypeParams.h"
#include "model/ObjectsManadger.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <numbers>

// The order here is the order of rows in the consumer grid. The last number is the query number
// RefreshPotrs sends for the system; the two zeros are the load and the count, which stay 0 when
// the server returns no row.
QVector<TSystemRec> StatSystems()
{
    return {
        {QStringLiteral("Независимая система отопления"), 0, 0, 19},
        {QStringLiteral("Зав. система отопления (элев.)"), 0, 0, 10},
        {QStringLiteral("Зав. система отопления (прямое)"), 0, 0, 11},
        {QStringLiteral("ГВС предвключенная"), 0, 0, 14},
        {QStringLiteral("ГВС параллельного включения"), 0, 0, 12},
        {QStringLiteral("ГВС 2-ступенчатая смешанная"), 0, 0, 13},
        {QStringLiteral("ГВС 2-ступ. последоват. + ЗСО"), 0, 0, 15},
        {QStringLiteral("ГВС 2-ступ. последоват. + НСО"), 0, 0, 22},
        {QStringLiteral("ГВС открытая"), 0, 0, 16},
        {QStringLiteral("Вентиляция НВ"), 0, 0, 17},
        {QStringLiteral("Вентиляция ВВ"), 0, 0, 18},
    };
}

// Values other than 1 and 2, 0 included, read as the inner diameter.
QString DiamKindName(int IspDiam)
{
    switch (IspDiam) {
    case 1: return QStringLiteral("условный");
    case 2: return QStringLiteral("наружный");
    default: return QStringLiteral("внутренний");
    }
}

TLoadUnit LoadUnit(int EdIzm)
{
    // Anything but 1 falls back to unit 0 before the lookups, so name, factor and decimals belong
    // to the same unit: an EdIzm of 7 gives unit 0 with 2 decimals.
    const int unit = EdIzm == 1 ? 1 : 0;
    return TLoadUnit{EdIzmCaps(unit), EdIzmKoefs(unit), unit == 1 ? 4 : 2};
}

namespace {

// The general float form with the locale's separator and no group separators.
QString GeneralFloat(double v)
{
    // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 reads 0.3, and the 'g'
    // form drops trailing zeros. QString::number writes a point whatever the locale, hence the
    // replacement below.
    QString s = QString::number(v, 'g', 15);
    const QChar sep = GetDecimalSeparator();
    if (sep != u'.')
        s.replace(u'.', sep);
    return s;
}

TTreeGrid *StatGrid(QWidget *parent, const char *name, const QVector<TGridColumn> &columns)
{
    auto *g = new TTreeGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->SetColumns(columns);
    g->setRootIsDecorated(false);
    g->SetSelectionColor(QColor(159, 255, 215));
    g->OnGetCellStyle = [](TTreeNode *, int, TTreeCellStyle &s) {
        s.TextColor = Qt::black;
    };
    return g;
}

// Columns of the pipe and consumer grids, by position.
enum { pcDiam, pcDlina, pcShare };
// These positions must agree with the column lists in the constructor. The export also relies on
// both grids having three columns.
enum { ccCap, ccNagr, ccKol };

} // namespace

TStatForm::TStatForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StatForm"));
    setWindowTitle(QStringLiteral("Общие показатели"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 420);
    auto *row = new QHBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    row->addWidget(PageControl, 1);

    QuantsPage = new QWidget;
    auto *qv = new QVBoxLayout(QuantsPage);
    QuantsVST = StatGrid(QuantsPage, "QuantsVST",
                         {{QStringLiteral("Тип элемента"), 260}, {QStringLiteral("Количество"), 100, TGridColumnType::Integer}});
    QuantsVST->OnGetText = [](TTreeNode *n, int c) { return n->Value(c).toString(); };
    qv->addWidget(QuantsVST);
    PageControl->addTab(QuantsPage, QStringLiteral("Кол-во элементов"));

    PipesPage = new QWidget;
    auto *pv = new QVBoxLayout(PipesPage);
    PipesVST = StatGrid(PipesPage, "PipesVST",
                        {{QStringLiteral("Диаметр (внутренний), мм"), 170, TGridColumnType::Float},
                         {QStringLiteral("Длина, м"), 120, TGridColumnType::Float},
                         {QStringLiteral("%"), 80, TGridColumnType::Float}});
    // Nodes keep plain numbers and become text only here: the share with two decimals, diameter
    // and length in the general form. The export reads this text, so a change of format here
    // changes the workbook too.
    PipesVST->OnGetText = [this](TTreeNode *n, int c) {
        const double v = n->Value(c).toDouble();
        return c == pcShare ? FixedWithSeparator(v, 2) : GeneralFloat(v);
    };
    pv->addWidget(PipesVST, 1);
    auto *totals = new QFormLayout;
    DlinAllEdit = new QLineEdit(PipesPage);
    DlinAllEdit->setObjectName(QStringLiteral("DlinAllEdit"));
    DlinAllEdit->setReadOnly(true);
    ObemEdit = new QLineEdit(PipesPage);
    ObemEdit->setObjectName(QStringLiteral("ObemEdit"));
    ObemEdit->setReadOnly(true);
    totals->addRow(QStringLiteral("Длина, м"), DlinAllEdit);
    totals->addRow(new QLabel(QStringLiteral("Объём, м<sup>3</sup>"), PipesPage), ObemEdit);
    pv->addLayout(totals);
    PageControl->addTab(PipesPage, QStringLiteral("Трубопроводы"));

    PotrsPage = new QWidget;
    auto *cv = new QVBoxLayout(PotrsPage);
    PotrsVST = StatGrid(PotrsPage, "PotrsVST",
                        {{QStringLiteral("Наименование системы"), 250},
                         {QStringLiteral("Нагрузка, МКал/ч"), 120, TGridColumnType::Float},
                         {QStringLiteral("Количество, шт."), 110, TGridColumnType::Integer}});
    // Only the load needs a fixed number of decimals, 2 or 4 by unit; the name and the whole count
    // are shown as stored.
    PotrsVST->OnGetText = [](TTreeNode *n, int c) {
        if (c == ccNagr)
            return FixedWithSeparator(n->Value(c).toDouble(), LoadUnit(ParamSet.Tables.EdIzm).Decimals);
        return n->Value(c).toString();
    };
    cv->addWidget(PotrsVST);
    PageControl->addTab(PotrsPage, QStringLiteral("Потребители"));

    auto *side = new QVBoxLayout;
    auto *sources = new QGroupBox(QStringLiteral("Источник"), this);
    sources->setObjectName(QStringLiteral("KontursRG"));
    auto *sv = new QVBoxLayout(sources);
    CurrentRB = new QRadioButton(QStringLiteral("Текущий"), sources);
    DependRB = new QRadioButton(QStringLiteral("Зависимые"), sources);
    AllRB = new QRadioButton(QStringLiteral("Все"), sources);
    // Set before the first Refresh, which reads these buttons through SourceArg. No handler is
    // connected to them here, so another choice takes effect with the next press of the refresh
    // button.
    CurrentRB->setChecked(true);
    for (QRadioButton *b : {CurrentRB, DependRB, AllRB})
        sv->addWidget(b);
    side->addWidget(sources);
    RefreshBtn = new QPushButton(QStringLiteral("Обновить"), this);
    RefreshBtn->setObjectName(QStringLiteral("RefreshBtn"));
    RefreshBtn->setToolTip(QStringLiteral("Обновить данные"));
    ExportBtn = new QPushButton(QStringLiteral("Экспорт"), this);
    ExportBtn->setObjectName(QStringLiteral("ExportBtn"));
    ExportBtn->setToolTip(QStringLiteral("Записать данные в файл формата MS Excel"));
    side->addWidget(RefreshBtn);
    side->addWidget(ExportBtn);
    side->addStretch(1);
    row->addLayout(side);
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { Refresh(); }); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { ExportClick(); }); });
}

void TStatForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later show events, such as a return from the minimised state, do not query the server again.
    if (!fShown) {
        fShown = true;
        RunShowingErrors([this] { FormShow(); });
    }
}

// Together with PotrsShown this decides tabs, queries and export sections alike. Base 1 shows
// pipes and consumers, 3 only pipes, 4 neither; the -1 set without an ObjectsManadger passes both
// tests.
bool TStatForm::PipesShown() const
{
    return fBase < 4;
}

bool TStatForm::PotrsShown() const
{
    return fBase < 2;
}

void TStatForm::FormShow()
{
    // fBase has to be set first: the two tab tests below and the queries in Refresh depend on it.
    fBase = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Base : -1;
    PageControl->setTabVisible(PageControl->indexOf(PotrsPage), PotrsShown());
    PageControl->setTabVisible(PageControl->indexOf(PipesPage), PipesShown());
    PageControl->setCurrentIndex(0);
    Refresh();
}

// Packs the source choice into one number. With active source 12, "current" gives 12, "dependent"
// gives -12 and "all" gives 0; the sign and the zero carry the meaning, so source ids must be
// positive.
int TStatForm::SourceArg() const
{
    const int istok = ObjectsManadger ? ObjectsManadger->ActiveIstok.Id : 0;
    if (AllRB->isChecked())
        return 0;
    return DependRB->isChecked() ? -istok : istok;
}

void TStatForm::Refresh()
{
    if (!ObjectsManadger)
        return;
    TWaitScope wait;
    const int network = ObjectsManadger->ActiveNetwork.Id, s = SourceArg();
    // The element counts are filled in any case; the other two only when their tab is visible,
    // which spares the server queries nobody would see.
    RefreshQuants(network, s);
    if (PipesShown())
        RefreshPipes(network, s);
    if (PotrsShown())
        RefreshPotrs(network, s);
}

void TStatForm::RefreshQuants(int Network, int S)
{
    QuantsVST->BeginUpdate();
    QuantsVST->Clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    // ActiveTKO is passed only for a network of Base 4; the others send 0 in its place.
    const int waste = fBase == 4 ? ObjectsManadger->ActiveTKO.Id : 0;
    // The last argument selects the query: 100 here, 1 for the pipes and the system's own number
    // for consumers. The third differs in meaning between them.
    DM->AppServer(QStringLiteral("Stat"), {Network, S, waste, 0, 100});
    ds.Open();
    // The field references are taken once after opening and give the values of the current row as
    // the loop moves on.
    TField &tip = ds.FieldByName("Tip");
    TField &count = ds.FieldByName("Count");
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // Rows whose type is 0 or negative are left out before the type is looked up in ObjTypes.
        if (tip.AsInteger() <= 0)
            continue;
        TTreeNode *n = QuantsVST->AddChild(nullptr);
        QuantsVST->SetValue(n, 0, ObjTypes()[GetObjTypeByTypeInd(tip.AsInteger())].Cap);
        QuantsVST->SetValue(n, 1, count.AsInteger());
    }
    ds.Close();
    QuantsVST->EndUpdate();
}

void TStatForm::RefreshPipes(int Network, int S)
{
    // The same setting names the column and goes to the server as the third argument, so the
    // heading matches the kind of diameter asked for.
    const int kind = ParamSet.Tables.IspDiam;
    QVector<TGridColumn> columns;
    // The column definitions are copied and set again as a whole, with just the caption replaced;
    // widths and types come from the existing columns.
    for (int c = 0; c < PipesVST->ColumnCount(); ++c)
        columns << PipesVST->Column(c);
    columns[pcDiam].Caption = QStringLiteral("Диаметр (%1), мм").arg(DiamKindName(kind));
    PipesVST->BeginUpdate();
    PipesVST->Clear();
    PipesVST->SetColumns(columns);
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("Stat"), {Network, S, kind, 0, 1});
    ds.Open();
    TField &diam = ds.FieldByName("Diam");
    TField &dlina = ds.FieldByName("Dlina");
    // Two passes are needed, because a row's share cannot be computed until the total length is
    // known. The dataset therefore stays open until after the second loop.
    double total = 0, volume = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // Diameter in millimetres to radius in metres: 200 gives 0.1, and 100 m of such pipe adds
        // about 3.14 cubic metres to the volume.
        const double r = diam.AsFloat() / 2 / 1000;
        total += dlina.AsFloat();
        volume += std::numbers::pi * r * r * dlina.AsFloat();
    }
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TTreeNode *n = PipesVST->AddChild(nullptr);
        PipesVST->SetValue(n, pcDiam, diam.AsFloat());
        PipesVST->SetValue(n, pcDlina, dlina.AsFloat());
        // With a total of 1000 m, a row of 250 m gets 25. A zero total gives 0 for the row instead
        // of a division by zero.
        PipesVST->SetValue(n, pcShare, total != 0 ? 100 * dlina.AsFloat() / total : 0.0);
    }
    ds.Close();
    PipesVST->EndUpdate();
    DlinAllEdit->setText(FixedWithSeparator(total, 1));
    ObemEdit->setText(FixedWithSeparator(volume, 1));
}

void TStatForm::RefreshPotrs(int Network, int S)
{
    const TLoadUnit unit = LoadUnit(ParamSet.Tables.EdIzm);
    QVector<TGridColumn> columns;
    for (int c = 0; c < PotrsVST->ColumnCount(); ++c)
        columns << PotrsVST->Column(c);
    columns[ccNagr].Caption = QStringLiteral("Нагрузка, ") + unit.Name;
    PotrsVST->BeginUpdate();
    PotrsVST->Clear();
    PotrsVST->SetColumns(columns);
    // A fresh copy of the table on each refresh, so loads and counts from an earlier one cannot
    // remain.
    QVector<TSystemRec> systems = StatSystems();
    double nagr = 0;
    int kol = 0;
    TClientDataSet &ds = DM->cdsDop;
    // One request per system, with the dataset closed between them. A system without a result row
    // still gets its line, with zeros.
    for (TSystemRec &sys : systems) {
        ds.Close();
        DM->AppServer(QStringLiteral("Stat"), {Network, S, 0, 0, sys.ZaprN});
        ds.Open();
        ds.First();
        if (!ds.Eof()) {
            sys.Nagr = float(ds.FieldByName("Nagr").AsFloat());
            sys.Kol = ds.FieldByName("Kol").AsInteger();
        }
        ds.Close();
        TTreeNode *n = PotrsVST->AddChild(nullptr);
        PotrsVST->SetValue(n, ccCap, sys.Cap);
        PotrsVST->SetValue(n, ccNagr, sys.Nagr * unit.Factor);
        PotrsVST->SetValue(n, ccKol, sys.Kol);
        // The sum takes the loads before conversion; the factor is applied once, to the total
        // below. Adding the converted values instead and keeping that factor would convert twice.
        nagr += sys.Nagr;
        kol += sys.Kol;
    }
    // The total is an ordinary last node, so the export writes it along with the systems and needs
    // no separate step.
    TTreeNode *n = PotrsVST->AddChild(nullptr);
    PotrsVST->SetValue(n, ccCap, QStringLiteral("ИТОГО:"));
    PotrsVST->SetValue(n, ccNagr, nagr * unit.Factor);
    PotrsVST->SetValue(n, ccKol, kol);
    PotrsVST->EndUpdate();
}

// Cell positions are given as column, then row, both from 0: the title at (2, 0) stands in the
// third column of the first row. The variable row is the next free row throughout, and the lambdas
// below advance it by reference.
void TStatForm::FillWorkbook(TWorkbook &Book) const
{
    Book.SetText(2, 0, QStringLiteral("Статистика схемы"));
    Book.SetRowBold(0, true);
    Book.SetRowFontSize(0, 14);
    Book.SetText(0, 1, QStringLiteral("Количество элементов"));
    Book.SetRowBold(1, true);
    Book.SetRowFontSize(1, 12);
    int row = 2;
    for (TTreeNode *n : QuantsVST->Nodes()) {
        Book.SetText(0, row, QuantsVST->Text(n, 0));
        Book.SetText(1, row, QuantsVST->Text(n, 1));
        ++row;
    }
    // If the next free row is 7, it stays empty, the heading goes to row 8 and the content starts
    // at 9.
    auto heading = [&](const QString &text) {
        ++row; // one empty row
        Book.SetText(0, row, text);
        Book.SetRowBold(row, true);
        Book.SetRowFontSize(row, 12);
        ++row;
    };
    auto gridRows = [&](const TTreeGrid *g) {
        for (TTreeNode *n : g->Nodes()) {
            for (int c = 0; c < 3; ++c)
                SetExcelCellValue(Book, c, row, g->Text(n, c));
            ++row;
        }
    };
    // The same test as for the tab, so a hidden page leaves no section in the workbook.
    if (PipesShown()) {
        heading(QStringLiteral("Диаметры"));
        Book.SetText(0, row, QStringLiteral("Диаметр, мм"));
        Book.SetText(1, row, QStringLiteral("Длина, м"));
        Book.SetText(2, row, QStringLiteral("%"));
        ++row;
        gridRows(PipesVST);
        Book.SetText(0, row, QStringLiteral("Длина (сумм), м"));
        // Taken from the edit box, so the workbook has the total as shown, rounded to one decimal.
        SetExcelCellValue(Book, 1, row, DlinAllEdit->text());
        ++row;
        Book.SetText(0, row, QStringLiteral("Объем, м3"));
        SetExcelCellValue(Book, 1, row, ObemEdit->text());
        ++row;
    }
    Book.FitColumn(0);
    if (PotrsShown()) {
        heading(QStringLiteral("Потребители"));
        Book.SetText(0, row, QStringLiteral("Наименование системы"));
        Book.SetText(1, row, QStringLiteral("Нагрузка, ") + LoadUnit(ParamSet.Tables.EdIzm).Name);
        Book.SetText(2, row, QStringLiteral("Количество, шт."));
        Book.SetRowWrap(row, true);
        ++row;
        gridRows(PotrsVST);
    }
}

void TStatForm::ExportClick()
{
    // An empty name ends the export before a workbook is built.
    QString name = AskExcelFileName(this, kExcelFilter);
    if (name.isEmpty())
        return;
    TWorkbook book;
    FillWorkbook(book);
    SaveWorkbookShowingErrors(book, name);
}

void ShowStatForm(QWidget *Owner)
{
    // Each call makes a new window, so several can be open together; WA_DeleteOnClose frees it,
    // which is why no pointer is kept.
    auto *f = new TStatForm(Owner);
    f->show();
}
