/*
 * Shows and edits the temperature schedule of one heat source and network, period by period, and
 * draws its curves, flows and table. Loading runs from FormShow through LoadPeriods and LoadRezhim
 * to Redraw, which saves the edits and then builds the curves from the stored row. The "Tag"
 * property of PeriodCB names the period whose values the controls hold, which can differ from the
 * one selected while a switch is under way. The texts remembered at loading decide what has been
 * changed. DM->cdsDop is shared by these steps, so each must close it before the next one opens
 * it.
 */
#include "calc/RezhimForm.h"
#include "cards/common/ChartCopy.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "print/report/VLReportDataSource.h"
#include "print/report/VLReportImageObject.h"
#include "print/report/VLReportShablon.h"
#include "print/report/VLReportTextObject.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/TempRezhim.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/SetPeriodForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

namespace {

const QString kFactSuffix = QStringLiteral(" (Факт)");
const QColor kReadOnlyGrey(235, 235, 235);

// The schedule fields of the nine edits, in the order of the row.
struct TRezhimEditField
{
    // A pointer to member, so that one table serves for loading, saving, locking and key filtering
    // through this->*f.Edit.
    QLineEdit *TRezhimForm::*Edit;
    const char *Field;
};
// A line added here is loaded, saved, locked for readers and key-filtered without further code;
// the field name must exist in the schedule row, because SaveRezhim writes by it.
const TRezhimEditField kRezhimEdits[] = {
    {&TRezhimForm::TnvozEdit, "Tnvoz"},   {&TRezhimForm::TvvozEdit, "Tvvoz"},         {&TRezhimForm::Tvod_pEdit, "Tvod_p"},
    {&TRezhimForm::Tvod_oEdit, "Tvod_o"}, {&TRezhimForm::Tvod_vhodEdit, "Tvod_vhod"}, {&TRezhimForm::Tvod_nsEdit, "Tvod_ns"},
    {&TRezhimForm::Tvod_vsEdit, "Tvod_vs"}, {&TRezhimForm::TfactEdit, "Tfact"},       {&TRezhimForm::TnfactEdit, "Tnfact"},
};
// The order must match the climate arrays in FormShow and CloseForm, which pair edits with these
// names by index.
const char *const kClimateFieldNames[] = {"Veter", "KoefGrunt", "TempGrunt", "TempHV"};

// A number typed with either decimal mark; empty text is 0.
bool RezhimNumber(const QString &Text, double &Value)
{
    QString t = Text.trimmed();
    if (t.isEmpty()) {
        Value = 0;
        return true;
    }
    bool ok = false;
    // The user's locale is tried first, then the text with a point in the C locale. Where the
    // locale's mark is a comma, "-3.5" fails the first reading and passes the second. Value is
    // overwritten even when both fail, so the result has to be checked before Value is relied on.
    Value = QLocale().toDouble(t, &ok);
    if (!ok) {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        Value = QLocale::c().toDouble(t, &ok);
    }
    return ok;
}

// A missing field and a null one both give empty text. The result is both shown and remembered, so
// an untouched edit compares equal later and its rounding to 12 digits is never written back.
QString RezhimFieldText(TClientDataSet &Ds, const char *Field)
{
    TField *f = Ds.FindField(QLatin1String(Field));
    if (!f || f->IsNull())
        return QString();
    return QLocale().toString(f->AsFloat(), 'g', 12);
}

// Formats with a point whatever the locale: 12.34 gives "12.3". Cells of the actual-value grid
// start editing from such text, and RezhimNumber's second reading accepts it.
QString OneDecimal(double V)
{
    return QString::asprintf("%.1f", V);
}

// A swatch icon: solid while its series is shown, diagonally hatched while hidden.
QIcon SwatchIcon(const QColor &Colour, bool Shown)
{
    QPixmap pm(24, 12);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Colour.darker());
    p.setBrush(QBrush(Colour, Shown ? Qt::SolidPattern : Qt::BDiagPattern));
    // Drawn one pixel smaller, 23 by 11, because the outline adds a pixel at the right and bottom
    // and would otherwise fall outside the 24 by 12 picture.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}

QLineSeries *RezhimSeries(QChart *Chart, const QString &Title, const QColor &Colour)
{
    auto *s = new QLineSeries(Chart);
    s->setName(Title);
    s->setColor(Colour);
    Chart->addSeries(s);
    return s;
}

} // namespace

// Builds the window without loading anything: ShowRezhimForm sets the source, contour and network
// after construction, so the data waits for the first show.
TRezhimForm::TRezhimForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("RezhimForm"));
    setWindowTitle(QStringLiteral("Температурный график регулирования отпуска тепловой энергии"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    BuildUi();
    CenterOnMonitor(this, ParamSet.WindMonitors.TempGraf);
}

// Creates the controls, charts and series, then the connections. The series must exist before the
// axes and the legend buttons, which are made by going through them; the signals are connected
// last, so filling the tabs calls no handler.
void TRezhimForm::BuildUi()
{
    resize(1100, 720);
    auto *root = new QHBoxLayout(this);
    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    ParamPC = new QTabWidget(left);
    ParamPC->setObjectName(QStringLiteral("ParamPC"));
    auto *params = new QWidget(ParamPC);
    auto *form = new QFormLayout(params);
    // Takes the member pointer by reference, creates the edit into it and adds it with its caption
    // as a row. The object name is set for each one.
    const auto edit = [&](QLineEdit *&E, const char *Name, const char *Caption, QWidget *Parent, QFormLayout *Layout) {
        E = new QLineEdit(Parent);
        E->setObjectName(QString::fromLatin1(Name));
        auto *l = new QLabel(QString::fromUtf8(Caption), Parent);
        l->setWordWrap(true);
        Layout->addRow(l, E);
    };
    edit(TnsEdit, "TnsEdit", "Температура наружного воздуха на границе нижней срезки, °С", params, form);
    edit(TvsEdit, "TvsEdit", "Температура наружного воздуха на границе верхней срезки, °С", params, form);
    TnsEdit->setReadOnly(true);
    TvsEdit->setReadOnly(true);
    edit(TnvozEdit, "TnvozEdit", "Расчетная температура наруж. воздуха для систем отопления, °С", params, form);
    edit(TvvozEdit, "TvvozEdit", "Усредненная расчетная темпе- ратура внутреннего воздуха, °С", params, form);
    edit(Tvod_pEdit, "Tvod_pEdit", "Расчетная температура сетевой воды в подающей магистрали сети, °С", params, form);
    edit(Tvod_oEdit, "Tvod_oEdit", "Расчетная температура сетевой воды в обратной магистрали сети, °С", params, form);
    edit(Tvod_vhodEdit, "Tvod_vhodEdit", "Расчетная температура сетевой воды на входе системы отопления, °С", params, form);
    edit(Tvod_nsEdit, "Tvod_nsEdit", "Температура сетевой воды на нижней срезке температурного режима, °С", params, form);
    edit(Tvod_vsEdit, "Tvod_vsEdit", "Температура сетевой воды на верхней срезке температурного режима, °С", params, form);
    UsetFactCB = new QCheckBox(QStringLiteral("Фактическая температура воды"), params);
    UsetFactCB->setObjectName(QStringLiteral("UsetFactCB"));
    form->addRow(UsetFactCB);
    edit(TfactEdit, "TfactEdit", "в подающей магистрали,  °С", params, form);
    edit(TnfactEdit, "TnfactEdit", "при температуре наружного воздуха,  °С", params, form);
    // The nine schedule edits get the key filter. The climate edits do not, so their text is
    // checked when the window closes.
    for (const TRezhimEditField &f : kRezhimEdits)
        (this->*f.Edit)->installEventFilter(this);
    ParamPC->addTab(params, QStringLiteral("Параметры"));

    auto *legend = new QWidget(ParamPC);
    auto *legendLayout = new QVBoxLayout(legend);
    LegTempPanel = new QWidget(legend);
    LegTempPanel->setObjectName(QStringLiteral("LegTempPanel"));
    LegRashodPanel = new QWidget(legend);
    LegRashodPanel->setObjectName(QStringLiteral("LegRashodPanel"));
    // Constructing a layout with the panel as its parent installs it there; the legend buttons are
    // later added through Panel->layout().
    new QVBoxLayout(LegTempPanel);
    new QVBoxLayout(LegRashodPanel);
    legendLayout->addWidget(LegTempPanel);
    legendLayout->addWidget(LegRashodPanel);
    legendLayout->addStretch();
    LegRashodPanel->hide();
    ParamPC->addTab(legend, QStringLiteral("Легенда"));
    leftLayout->addWidget(ParamPC, 1);

    auto *losses = new QGroupBox(QStringLiteral("Тепловые потери"), left);
    auto *lossForm = new QFormLayout(losses);
    edit(VeterEdit, "VeterEdit", "Усредненная скорость ветра для региона, м/с", losses, lossForm);
    edit(KoefGruntEdit, "KoefGruntEdit", "Коэффициент теплопроводности грунта, Вт/(м*к)", losses, lossForm);
    edit(TempGruntEdit, "TempGruntEdit", "Усредненная температура грунта на оси заложения, °С", losses, lossForm);
    edit(TempHVEdit, "TempHVEdit", "Температура холодной воды, °С", losses, lossForm);
    leftLayout->addWidget(losses);

    auto *periods = new QGroupBox(QStringLiteral("Период работы"), left);
    auto *periodLayout = new QHBoxLayout(periods);
    PeriodCB = new QComboBox(periods);
    PeriodCB->setObjectName(QStringLiteral("PeriodCB"));
    // -1 stands for "no period loaded" and makes SaveRezhim return at once, so the first
    // LoadPeriods writes nothing.
    PeriodCB->setProperty("Tag", -1);
    periodLayout->addWidget(PeriodCB, 1);
    const auto button = [this](QWidget *Parent, const char *Name, const char *Caption, const char *Hint) {
        auto *b = new QPushButton(QString::fromUtf8(Caption), Parent);
        b->setObjectName(QString::fromLatin1(Name));
        b->setToolTip(QString::fromUtf8(Hint));
        // Push buttons in a dialog are auto-default, and Enter in an edit would press one of them.
        b->setAutoDefault(false);
        return b;
    };
    AddPeriodBtn = button(periods, "AddPeriodBtn", "+", "Добавить новый период");
    DelPeriodBtn = button(periods, "DelPeriodBtn", "-", "Удалить текущий период");
    EditPeriodBtn = button(periods, "EditPeriodBtn", "...", "Редактировать текущий период");
    for (QPushButton *b : {AddPeriodBtn, DelPeriodBtn, EditPeriodBtn})
        periodLayout->addWidget(b);
    leftLayout->addWidget(periods);
    root->addWidget(left, 2);

    MainPC = new QTabWidget(this);
    MainPC->setObjectName(QStringLiteral("MainPC"));
    root->addWidget(MainPC, 5);
    auto *ras = new QWidget(MainPC);
    auto *rasLayout = new QVBoxLayout(ras);
    ChartPC = new QTabWidget(ras);
    rasLayout->addWidget(ChartPC);
    auto *graph = new QWidget(ChartPC);
    auto *graphLayout = new QVBoxLayout(graph);
    auto *graphBar = new QHBoxLayout;
    CalcBtn = button(graph, "CalcBtn", "Построить", "Записать изменения параметров температурного режима и отобразить новый график");
    CalcBtn->setEnabled(false);
    CopyBtn = button(graph, "CopyBtn", "В память", "Вставить изображение температурного графика в буфер обмена");
    PrintBtn = button(graph, "PrintBtn", "Печать", "Печать");
    RasChartCB = new QCheckBox(QStringLiteral("расчетный"), graph);
    RasChartCB->setObjectName(QStringLiteral("RasChartCB"));
    RasChartCB->setChecked(true);
    FactChartCB = new QCheckBox(QStringLiteral("фактический"), graph);
    FactChartCB->setObjectName(QStringLiteral("FactChartCB"));
    for (QWidget *w : std::initializer_list<QWidget *>{CalcBtn, CopyBtn, PrintBtn, RasChartCB, FactChartCB})
        graphBar->addWidget(w);
    graphBar->addStretch();
    graphLayout->addLayout(graphBar);
    CopyMenu = new QMenu(CopyBtn);
    CopyMenu->setObjectName(QStringLiteral("CopyMenu"));
    connect(CopyMenu->addAction(QStringLiteral("Растровый файл (BitMap)")), &QAction::triggered, this, [this] { CopyBitmap(); });
    connect(CopyMenu->addAction(QStringLiteral("Векторный файл (Metafile)")), &QAction::triggered, this, [this] { CopyMetafile(); });

    auto *gchart = new QChart;
    gchart->legend()->hide();
    GChart = new QChartView(gchart, graph);
    GChart->setObjectName(QStringLiteral("GChart"));
    GChart->setRenderHint(QPainter::Antialiasing);
    graphLayout->addWidget(GChart, 1);
    ChartPC->addTab(graph, QStringLiteral("График"));

    auto *table = new QWidget(ChartPC);
    auto *tableLayout = new QVBoxLayout(table);
    ExcelBtn = button(table, "ExcelBtn", "Excel", "Записать данные в файл формата MS Excel");
    tableLayout->addWidget(ExcelBtn, 0, Qt::AlignLeft);
    TempsVST = new TTreeGrid(table);
    TempsVST->setObjectName(QStringLiteral("TempsVST"));
    {
        QVector<TGridColumn> cols;
        // The ten columns follow the indexes of the line array in BuildRezhimCurves and the field
        // names given to the report in PrintBtnClick. A new column has to be added in all three
        // places, and in the counts of TableTexts.
        for (const char *c : {"Наруж. воздуха", "В подающ. магистр.", "В систем. отопл.", "Из систем отопл.", "Из ГВС  парал. вкл.",
                              "Из ГВС 2-ступ. смеш.", "Из ГВС откр.", "Из вентил. НВ", "Из вентил. ВВ", "Суммарная в обрат. магистр."})
            cols.append({QString::fromUtf8(c), 80, TGridColumnType::Text, Qt::AlignRight | Qt::AlignVCenter, false});
        TempsVST->SetColumns(cols);
    }
    tableLayout->addWidget(TempsVST, 1);
    ChartPC->addTab(table, QStringLiteral("Таблица"));
    MainPC->addTab(ras, QStringLiteral("Расчетные значения"));

    auto *flows = new QWidget(MainPC);
    auto *flowsLayout = new QVBoxLayout(flows);
    auto *rchart = new QChart;
    rchart->legend()->hide();
    RasChart = new QChartView(rchart, flows);
    RasChart->setObjectName(QStringLiteral("RasChart"));
    flowsLayout->addWidget(RasChart);
    MainPC->addTab(flows, QStringLiteral("График плановых расходов"));

    auto *fact = new QWidget(MainPC);
    auto *factLayout = new QVBoxLayout(fact);
    auto *factBar = new QHBoxLayout;
    ExportFactChartBtn = button(fact, "ExportFactChartBtn", "Excel", "Записать данные в файл формата MS Excel");
    NewFactBtn = button(fact, "NewFactBtn", "Новый", "Добавить новую запись");
    DelFactBtn = button(fact, "DelFactBtn", "Удалить", "Удалить текущую запись");
    UseFactCB = new QCheckBox(QStringLiteral("Использовать"), fact);
    UseFactCB->setObjectName(QStringLiteral("UseFactCB"));
    for (QWidget *w : std::initializer_list<QWidget *>{ExportFactChartBtn, NewFactBtn, DelFactBtn, UseFactCB})
        factBar->addWidget(w);
    factBar->addStretch();
    factLayout->addLayout(factBar);
    FactChartVST = new TTreeGrid(fact);
    FactChartVST->setObjectName(QStringLiteral("FactChartVST"));
    {
        QVector<TGridColumn> cols;
        for (const char *c : {"Наруж. воздуха", "В подающей магистрали", "В систем. отопл.", "В обратной магистрали"})
            cols.append({QString::fromUtf8(c), 120, TGridColumnType::Text, Qt::AlignRight | Qt::AlignVCenter, true});
        FactChartVST->SetColumns(cols);
    }
    // Keeps readers from opening a cell editor; FactNewText tests the access again before it
    // changes a point.
    FactChartVST->OnEditing = [this](TTreeNode *, int) { return accType == 2; };
    FactChartVST->OnNewText = [this](TTreeNode *n, int c, const QString &t) { FactNewText(n, c, t); };
    FactChartVST->installEventFilter(this);
    factLayout->addWidget(FactChartVST, 1);
    MainPC->addTab(fact, QStringLiteral("Фактические значения"));

    // The series of both charts.
    SupplySer = RezhimSeries(gchart, QStringLiteral("Темп-ра сетевой воды на выходе из источника"), Qt::red);
    InletSer = RezhimSeries(gchart, QStringLiteral("Темп-ра на входе в систему отопления"), QColor(255, 128, 0));
    ReturnSer = RezhimSeries(gchart, QStringLiteral("Темп-ра сетевой воды возвращ. на источник"), Qt::blue);
    SumReturnSer = RezhimSeries(gchart, QStringLiteral("Суммарная темп-ра в обратной магистрали"), QColor(0, 128, 0));
    GvpReturnSer = RezhimSeries(gchart, QStringLiteral("Темп-ра после ГВС паралл. вкл."), Qt::magenta);
    Gvs2ReturnSer = RezhimSeries(gchart, QStringLiteral("Темп-ра после ГВС 2-ступ. смеш."), Qt::darkCyan);
    VentNvSer = RezhimSeries(gchart, QStringLiteral("Темп-ра после вентиляции НВ"), Qt::darkYellow);
    VentVvSer = RezhimSeries(gchart, QStringLiteral("Темп-ра после вентиляции ВВ"), Qt::darkGray);
    // Carries the vertical line at the design outdoor temperature. It is in neither legend list,
    // so it has no button.
    MarkerSer = RezhimSeries(gchart, QStringLiteral("Расчетная температура"), Qt::black);
    const auto bubbles = [&](const QColor &c) {
        auto *s = new QScatterSeries(gchart);
        s->setColor(c);
        s->setMarkerSize(10);
        gchart->addSeries(s);
        return s;
    };
    BubbleRedSer = bubbles(Qt::red);
    BubbleGreenSer = bubbles(Qt::green);
    BubbleYellowSer = bubbles(Qt::yellow);
    FactPodSer = RezhimSeries(gchart, QStringLiteral("Темп-ра сетевой воды в подающей магистрали") + kFactSuffix, Qt::darkRed);
    FactOInSer = RezhimSeries(gchart, QStringLiteral("Темп-ра на входе в систему отопления") + kFactSuffix, QColor(160, 80, 0));
    FactObrSer = RezhimSeries(gchart, QStringLiteral("Темп-ра сетевой воды в обратной магистрали") + kFactSuffix, Qt::darkBlue);
    TotalFlowSer = RezhimSeries(rchart, QStringLiteral("Суммарный расход"), Qt::red);
    OtopFlowSer = RezhimSeries(rchart, QStringLiteral("Расход на отопление"), Qt::blue);
    GvpFlowSer = RezhimSeries(rchart, QStringLiteral("Расход на ГВС паралл. вкл."), Qt::magenta);
    Gvs2FlowSer = RezhimSeries(rchart, QStringLiteral("Расход на ГВС 2-ступ. смеш."), Qt::darkCyan);
    VentNvFlowSer = RezhimSeries(rchart, QStringLiteral("Расход на вентиляцию НВ"), Qt::darkYellow);
    VentVvFlowSer = RezhimSeries(rchart, QStringLiteral("Расход на вентиляцию ВВ"), Qt::darkGray);
    // Both charts get one horizontal and one vertical axis, which later code finds as the first of
    // each direction. An axis must be added to the chart before a series can be attached to it,
    // and a series created after this loop would have to be attached separately.
    for (QChart *c : {gchart, rchart}) {
        auto *x = new QValueAxis(c);
        x->setObjectName(QStringLiteral("BottomAxis"));
        auto *y = new QValueAxis(c);
        y->setObjectName(QStringLiteral("LeftAxis"));
        c->addAxis(x, Qt::AlignBottom);
        c->addAxis(y, Qt::AlignLeft);
        for (QAbstractSeries *s : c->series()) {
            s->attachAxis(x);
            s->attachAxis(y);
        }
    }
    const auto swatches = [this](QWidget *Panel, QVector<QToolButton *> &Btns, const QList<QLineSeries *> &Series) {
        for (QLineSeries *s : Series) {
            auto *b = new QToolButton(Panel);
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setAutoRaise(true);
            b->setText(s->name());
            // Holds the button's shown state for LegendClick, which toggles it.
            b->setProperty("Shown", true);
            b->setIcon(SwatchIcon(s->color(), true));
            Panel->layout()->addWidget(b);
            Btns.append(b);
            connect(b, &QToolButton::clicked, this, [this, b] { LegendClick(b); });
        }
    };
    // The order must be the same as in the two lists of LegendSeries, where a button finds its
    // series by position.
    swatches(LegTempPanel, LegTempBtns, {SupplySer, InletSer, ReturnSer, SumReturnSer, GvpReturnSer, Gvs2ReturnSer, VentNvSer, VentVvSer});
    swatches(LegRashodPanel, LegRashodBtns, {TotalFlowSer, OtopFlowSer, GvpFlowSer, Gvs2FlowSer, VentNvFlowSer, VentVvFlowSer});
    // These stand for the two-stage hot water and both ventilation series, to which this window
    // adds no points; the next loop hides their flow counterparts.
    for (int i : {5, 6, 7})
        LegTempBtns[i]->hide();
    for (int i : {3, 4, 5})
        LegRashodBtns[i]->hide();

    // This signal also fires when the code clears, fills or moves the list, which is why those
    // places set fSwitching around the change.
    connect(PeriodCB, &QComboBox::currentIndexChanged, this, [this] { PeriodCBChange(); });
    connect(AddPeriodBtn, &QPushButton::clicked, this, [this] { AddPeriodBtnClick(); });
    connect(EditPeriodBtn, &QPushButton::clicked, this, [this] { EditPeriodBtnClick(); });
    connect(DelPeriodBtn, &QPushButton::clicked, this, [this] { DelPeriodBtnClick(); });
    // The two curve check boxes have no handler of their own; Redraw reads them, so a change shows
    // at the next build.
    connect(CalcBtn, &QPushButton::clicked, this, [this] { Redraw(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyMenu->popup(CopyBtn->mapToGlobal(QPoint(0, CopyBtn->height()))); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    connect(ExcelBtn, &QPushButton::clicked, this, [this] { ExportVSTToExcel(TempsVST, {}, false, false); });
    connect(ExportFactChartBtn, &QPushButton::clicked, this, [this] { ExportVSTToExcel(FactChartVST, {}, false, false); });
    connect(NewFactBtn, &QPushButton::clicked, this, [this] { NewFactBtnClick(); });
    connect(DelFactBtn, &QPushButton::clicked, this, [this] { DelFactBtnClick(); });
    connect(MainPC, &QTabWidget::currentChanged, this, [this] { ShowPageLegend(); });
}

void TRezhimForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (fShown)
        return;
    // Set before FormShow, so that another show event, even one arriving while a message box is
    // open, does not load the data again over the user's edits.
    fShown = true;
    RunShowingErrors([this] { FormShow(); });
}

// Access type 2 may edit; with any other the edits turn read-only and grey and the buttons and
// boxes are disabled. The grey is not taken back here, which suits a single call per window.
void TRezhimForm::ApplyAccess()
{
    const bool edit = accType == 2;
    for (QPushButton *b : {CalcBtn, NewFactBtn, DelFactBtn})
        b->setEnabled(edit);
    for (QPushButton *b : {AddPeriodBtn, DelPeriodBtn, EditPeriodBtn})
        b->setEnabled(edit);
    QList<QLineEdit *> edits{TnsEdit, TvsEdit, VeterEdit, KoefGruntEdit, TempGruntEdit, TempHVEdit};
    for (const TRezhimEditField &f : kRezhimEdits)
        edits << this->*f.Edit;
    for (QLineEdit *e : edits) {
        // The two cut-off temperatures are read-only for editors as well: they are results that
        // BuildRezhimCurves calculates.
        e->setReadOnly(!edit || e == TnsEdit || e == TvsEdit);
        QPalette p = e->palette();
        if (!edit)
            p.setColor(QPalette::Base, kReadOnlyGrey);
        e->setPalette(p);
    }
    for (QCheckBox *c : {UsetFactCB, UseFactCB})
        c->setEnabled(edit);
}

void TRezhimForm::FormShow()
{
    // The access type comes first because loading ends in SaveRezhim and BuildRezhimCurves, and
    // both decide by it whether they may write.
    accType = GetAccType(QStringLiteral("TempRezhim"), IdKontur);
    ApplyAccess();
    // The climate data the caller opened.
    TClientDataSet &sp = DM->cdsSpisok;
    QLineEdit *climate[] = {VeterEdit, KoefGruntEdit, TempGruntEdit, TempHVEdit};
    for (int i = 0; i < 4; ++i) {
        const QString t = sp.Active() && !sp.IsEmpty() ? RezhimFieldText(sp, kClimateFieldNames[i]) : QString();
        climate[i]->setText(t);
        // Remembered so that CloseForm writes just the climate values that were changed. Without
        // an open row the texts are empty.
        fLoadedClimate.insert(QString::fromLatin1(kClimateFieldNames[i]), t);
    }
    DM->cdsDop.Close();
    // The returned number is the period to select first. If the list has no such period,
    // LoadPeriods falls back to its first entry.
    const int shown = DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, 0, 51}).toInt();
    LoadPeriods(shown);
}

// Writes the changed values of the loaded period, the one in "Tag", not the one selected in the
// list. True means the caller may go on, also when there was nothing to write; false means a
// number did not parse or the row could not be written, and the caller must leave the period as it
// is.
bool TRezhimForm::SaveRezhim()
{
    const int period = PeriodCB->property("Tag").toInt();
    // A reader's window writes nothing.
    if (period < 0 || accType != 2)
        return true;
    QMap<QString, QVariant> writes;
    for (const TRezhimEditField &f : kRezhimEdits) {
        QLineEdit *e = this->*f.Edit;
        const QString field = QString::fromLatin1(f.Field);
        // Texts are compared, not numbers, so an untouched edit is skipped. Retyping 70 as 70.0
        // counts as a change.
        if (fLoaded.value(field) == e->text())
            continue;
        double v = 0;
        if (!RezhimNumber(e->text(), v)) {
            ShowMessage(QStringLiteral("\"%1\" не является числом!").arg(e->text().trimmed()));
            e->setFocus();
            return false;
        }
        // An emptied edit arrives here as 0, since RezhimNumber reads empty text so; the climate
        // edits differ and store null.
        writes.insert(field, v);
    }
    // QString::number of a bool gives "1" or "0", the same form LoadRezhim remembers.
    if (fLoaded.value(QStringLiteral("UseTfact")) != QString::number(UsetFactCB->isChecked()))
        writes.insert(QStringLiteral("UseTfact"), UsetFactCB->isChecked() ? 1 : 0);
    if (fLoaded.value(QStringLiteral("UseFact")) != QString::number(UseFactCB->isChecked()))
        writes.insert(QStringLiteral("UseFact"), UseFactCB->isChecked() ? 1 : 0);
    const QString facts = aFactRezhim.AsJSON();
    if (facts != fLoadedFacts)
        writes.insert(QStringLiteral("FactChart"), facts);
    if (writes.isEmpty())
        return true;
    // The row is opened only when something changed, and the closer shuts it on each way out,
    // leaving the shared data set free for the caller.
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, period, 8});
    ds.Open();
    TCloseOnExit closer{ds};
    if (ds.IsEmpty()) {
        ShowMessage(QStringLiteral("Проблемы при записи данных температурного графика!"));
        return false;
    }
    // On failure the remembered texts stay as they were, so the next attempt sees the same changes
    // again.
    if (!WriteFieldsOrShow(ds, writes, QStringLiteral("Проблемы при записи данных температурного графика!")))
        return false;
    // Written: the controls now hold the stored values.
    for (const TRezhimEditField &f : kRezhimEdits)
        fLoaded.insert(QString::fromLatin1(f.Field), (this->*f.Edit)->text());
    fLoaded.insert(QStringLiteral("UseTfact"), QString::number(UsetFactCB->isChecked()));
    fLoaded.insert(QStringLiteral("UseFact"), QString::number(UseFactCB->isChecked()));
    fLoadedFacts = facts;
    return true;
}

// Rebuilds the period list, selects SelectId and loads that period. Pending edits are saved first;
// if that is refused, the list stays untouched so the faulty value can be corrected.
void TRezhimForm::LoadPeriods(int SelectId)
{
    if (!SaveRezhim())
        return;
    // Clearing the list changes its current index; without the flag PeriodCBChange would try to
    // save and load in the middle of the rebuild.
    fSwitching = true;
    PeriodCB->clear();
    fSwitching = false;
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, 0, 20});
    ds.Open();
    if (ds.IsEmpty()) {
        ds.Close();
        ShowMessage(QStringLiteral("Для данного источника нет записей по текущему типу сетей!"));
        // With no period at all the window closes with 2. Resetting the tag keeps a later
        // SaveRezhim from writing, and fClosing lets reject pass without another save.
        PeriodCB->setProperty("Tag", -1);
        fClosing = true;
        done(2);
        return;
    }
    fSwitching = true;
    int select = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int id = ds.FieldByName("IdPeriod").AsInteger();
        const auto date = [&](const char *f) {
            // The first ten characters are the date part: "2024-03-01T00:00:00" becomes
            // "2024-03-01" and is shown as 01.03.2024.
            return QDate::fromString(ds.FieldByName(f).AsString().left(10), Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy"));
        };
        // The period number is kept as the item's data; number 0 is the open-ended present one,
        // which cannot be edited or deleted.
        PeriodCB->addItem(id == 0 ? QStringLiteral("Настоящее время") : date("DateB") + QStringLiteral(" - ") + date("DateE"), id);
        if (id == SelectId)
            select = PeriodCB->count() - 1;
    }
    ds.Close();
    PeriodCB->setCurrentIndex(select);
    fSwitching = false;
    // The change handler was held off by fSwitching, so the tag is set and the period loaded
    // explicitly.
    PeriodCB->setProperty("Tag", PeriodCB->currentData().toInt());
    LoadRezhim();
}

// Fills the controls from the stored row of the period in "Tag" and remembers each text for
// SaveRezhim. Without a row the nine edits become empty and both boxes unticked.
void TRezhimForm::LoadRezhim()
{
    const int period = PeriodCB->property("Tag").toInt();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, period, 8});
    ds.Open();
    {
        // The inner block closes the data set before Redraw, which opens the same one again.
        TCloseOnExit closer{ds};
        fLoaded.clear();
        for (const TRezhimEditField &f : kRezhimEdits) {
            const QString t = ds.IsEmpty() ? QString() : RezhimFieldText(ds, f.Field);
            (this->*f.Edit)->setText(t);
            fLoaded.insert(QString::fromLatin1(f.Field), t);
        }
        const bool useT = !ds.IsEmpty() && ds.FieldByName("UseTfact").AsInteger() != 0;
        const bool useF = !ds.IsEmpty() && ds.FieldByName("UseFact").AsInteger() != 0;
        UsetFactCB->setChecked(useT);
        UseFactCB->setChecked(useF);
        fLoaded.insert(QStringLiteral("UseTfact"), QString::number(useT));
        fLoaded.insert(QStringLiteral("UseFact"), QString::number(useF));
        aFactRezhim.LoadFromJSON(ds.IsEmpty() ? QString() : ds.FieldByName("FactChart").AsString());
        // The points are turned back into text here instead of keeping the stored string, so a
        // mere difference in formatting does not look like an edit.
        fLoadedFacts = aFactRezhim.AsJSON();
        if (!ds.IsEmpty()) {
            TnsEdit->setText(ds.FieldByName("Tnvoz_ns").IsNull() ? QString() : QString::asprintf("%.3f", ds.FieldByName("Tnvoz_ns").AsFloat()));
            TvsEdit->setText(ds.FieldByName("Tnvoz_vs").IsNull() ? QString() : QString::asprintf("%.3f", ds.FieldByName("Tnvoz_vs").AsFloat()));
        }
    }
    FillFactGrid(-1);
    // Redraw begins with a save, which finds nothing to write because the remembered texts have
    // just been taken from the same values.
    Redraw();
}

// At this moment the list already shows the new period while "Tag" still names the old one, so
// SaveRezhim writes the edits to the period they belong to.
void TRezhimForm::PeriodCBChange()
{
    if (fSwitching)
        return;
    // A shown period that cannot be written stays shown.
    if (!SaveRezhim()) {
        // Going back to the old entry changes the index once more; the flag keeps that from
        // starting a second save.
        fSwitching = true;
        PeriodCB->setCurrentIndex(PeriodCB->findData(PeriodCB->property("Tag")));
        fSwitching = false;
        return;
    }
    PeriodCB->setProperty("Tag", PeriodCB->currentData().toInt());
    RunShowingErrors([this] { LoadRezhim(); });
}

// Saves first, since the curves are calculated from the stored row and not from the edits. A
// refused save leaves the old curves in place.
void TRezhimForm::Redraw()
{
    if (!SaveRezhim())
        return;
    // All the series are emptied, including the bubbles and the marker line, as the code below
    // appends to them.
    for (QChartView *v : {GChart, RasChart})
        for (QAbstractSeries *s : v->chart()->series())
            if (auto *xy = qobject_cast<QXYSeries *>(s))
                xy->clear();
    TempsVST->BeginUpdate();
    TempsVST->Clear();
    TempsVST->EndUpdate();
    if (RasChartCB->isChecked())
        BuildRezhimCurves();
    if (FactChartCB->isChecked()) {
        try {
            for (const TFactTemp &p : aFactRezhim.temps) {
                // The outdoor temperature is negated so that the cold end lies on the right: -26
                // is drawn at x = 26.
                FactPodSer->append(-p.NV, p.Pod);
                FactOInSer->append(-p.NV, p.OIn);
                FactObrSer->append(-p.NV, p.Obr);
            }
            // The height is set here as well, because BuildRezhimCurves may be switched off or may
            // have returned early.
            double top = 0;
            RezhimNumber(Tvod_pEdit->text(), top);
            if (auto *y = qobject_cast<QValueAxis *>(GChart->chart()->axes(Qt::Vertical).value(0)))
                y->setRange(0, top);
        } catch (const std::exception &) {
            ShowMessage(QStringLiteral("Ошибка построения графика! Некорректные данные!"));
        }
    }
    // The bottom axis spans the points drawn, colder to the right.
    double minX = 0, maxX = 0;
    bool any = false;
    for (QAbstractSeries *s : GChart->chart()->series())
        if (auto *xy = qobject_cast<QXYSeries *>(s))
            for (const QPointF &p : xy->points()) {
                // The first point sets both ends; starting from 0 would stretch the axis to zero
                // even where no point lies. Points of series hidden through the legend count too.
                minX = any ? std::min(minX, p.x()) : p.x();
                maxX = any ? std::max(maxX, p.x()) : p.x();
                any = true;
            }
    // Both charts get the same range, so a temperature is found at the same place on the flow
    // chart.
    if (any)
        for (QChartView *v : {GChart, RasChart})
            if (auto *x = qobject_cast<QValueAxis *>(v->chart()->axes(Qt::Horizontal).value(0)))
                x->setRange(minX, maxX);
}

// Calculates the cut-offs, the curves, the flows and the table from the stored row. It may return
// early at several points and then leaves whatever has been drawn so far.
void TRezhimForm::BuildRezhimCurves()
{
    TempsVST->BeginUpdate();
    // Ends the grid's update in its destructor, so the early returns and an exception cannot leave
    // the grid in update mode.
    struct TEndUpdate
    {
        TTreeGrid *g;
        ~TEndUpdate() { g->EndUpdate(); }
    } endUpdate{TempsVST};
    TempsVST->Clear();
    const int period = PeriodCB->property("Tag").toInt();
    TClientDataSet &ds = DM->cdsDop;
    try {
        ds.Close();
        DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, period, 8});
        ds.Open();
        TCloseOnExit closer{ds};
        if (ds.IsEmpty())
            return;
        TTempGraphRow row = TTempRezhim::RowOf(ds);
        // Zero in any of these three counts as not filled in, and nothing is calculated without
        // them.
        if (row.Tnvoz == 0 || row.Tvod_p == 0 || row.Tvod_o == 0) {
            ShowMessage(QStringLiteral("Для построения графика не достаточно данных"));
            return;
        }
        int istok = IdIstok, network = IdNetwork;
        const double N_otop = DM->AppServer(QStringLiteral("GetSumNagr"), {QString(), VarRef(istok), VarRef(network), 3}).toDouble();
        const double N_gvp = DM->AppServer(QStringLiteral("GetSumNagr"), {QString(), VarRef(istok), VarRef(network), 4}).toDouble();
        if (UsetFactCB->isChecked()) {
            // Stays set through Calc and is cleared before the loop, whose curves are calculated
            // without the actual point. The bubbles mark the supply, return and inlet temperatures
            // at the actual outdoor temperature.
            aTempRezhim.UseF = true;
            BubbleRedSer->append(-row.Tnfact, TTempRezhimCalc::GetTauO1(row, true, row.Tnfact));
            BubbleGreenSer->append(-row.Tnfact, TTempRezhimCalc::GetTauO2(row, aTempRezhim.UseF, row.Tnfact));
            BubbleYellowSer->append(-row.Tnfact, TTempRezhimCalc::GetTauO3(row, aTempRezhim.UseF, row.Tnfact));
        }
        // Zero means success; then Tn_izl and Tn_vs hold the two cut-offs, which go to the row and
        // the read-only edits.
        if (aTempRezhim.Calc(row, row.Tnvoz) == 0) {
            const double ns = aTempRezhim.Tn_izl, vs = aTempRezhim.Tn_vs;
            // The break point and the upper cut-off go back into the row (an editor's window only).
            const bool changed = ds.FieldByName("Tnvoz_ns").IsNull() || ds.FieldByName("Tnvoz_vs").IsNull()
                                 || ds.FieldByName("Tnvoz_ns").AsFloat() != ns || ds.FieldByName("Tnvoz_vs").AsFloat() != vs;
            if (accType == 2 && changed) {
                ds.Edit();
                ds.FieldByName("Tnvoz_ns").SetAsFloat(ns);
                ds.FieldByName("Tnvoz_vs").SetAsFloat(vs);
                ds.Post();
                if (ds.ApplyUpdates(-1) > 0)
                    ShowMessage(QStringLiteral("Ошибка записи данных температурного графика!"));
            }
            TnsEdit->setText(QString::asprintf("%.3f", ns));
            TvsEdit->setText(QString::asprintf("%.3f", vs));
        }
        aTempRezhim.UseF = false;
        double tn = 0;
        RezhimNumber(TnvozEdit->text(), tn);
        // The table starts at a whole degree: -26.4 gives -26. A value that rounds to zero, such
        // as an empty edit or -0.4, is taken as not filled in.
        const double t0 = std::nearbyint(tn);
        if (t0 == 0) {
            ShowMessage(QStringLiteral("Не указаны параметры для расчета температурного режима."));
            return;
        }
        double nsEdit = 0;
        RezhimNumber(Tvod_nsEdit->text(), nsEdit);
        // Hot water is calculated only with a load for it and a lower cut-off water temperature of
        // at least 65.
        const bool gvs = nsEdit >= 65 && N_gvp > 0;
        // Both stay 0 without hot water, so the sums below reduce to heating alone: R becomes tau2
        // and the total flow G_otop.
        double G_gvp = 0, T_gvp = 0;
        for (int k = 0;; ++k) {
            // Half-degree steps up to and including 10: from -26 that makes 73 points. A start
            // above 10 gives none.
            const double t = t0 + 0.5 * k;
            if (t > 10)
                break;
            // One table row, indexed by column. Cells not assigned below, such as columns 5 to 8,
            // are shown as 0.0.
            QVector<double> line(10, 0.0);
            const double tau1 = TTempRezhimCalc::GetTauO1(row, false, t);
            const double tau3 = TTempRezhimCalc::GetTauO3(row, false, t);
            line[1] = tau1;
            SupplySer->append(-t, tau1);
            const double tau2 = TTempRezhimCalc::GetTauO2(row, false, t);
            ReturnSer->append(-t, tau2);
            InletSer->append(-t, tau3);
            // Without a heating load the two columns stay 0.0, although the curves themselves are
            // drawn.
            if (N_otop > 0) {
                line[3] = tau2;
                line[2] = tau3;
            }
            if (gvs) {
                // Hands its results back through the last two arguments, which the mixing below
                // uses.
                aTempRezhim.GetTau2GVP(row, t, N_gvp, T_gvp, G_gvp);
                GvpReturnSer->append(-t, T_gvp);
                line[4] = T_gvp;
            }
            const double G_otop = aTempRezhim.GetG_otop(row, t, N_otop);
            // The mean of both return temperatures weighted by flow: 30 at 50 degrees and 10 at 30
            // degrees give 1800 / 40 = 45. The test for a positive sum also avoids dividing by
            // zero when both flows are 0.
            double R = G_otop * tau2 + G_gvp * T_gvp;
            if (R > 0)
                R = R / (G_otop + G_gvp);
            line[9] = R;
            SumReturnSer->append(-t, R);
            TotalFlowSer->append(-t, G_otop + G_gvp);
            if (N_otop > 0)
                OtopFlowSer->append(-t, G_otop);
            if (gvs)
                GvpFlowSer->append(-t, G_gvp);
            line[0] = t;
            TTreeNode *n = TempsVST->AddChild(nullptr);
            for (int c = 0; c < 10; ++c)
                TempsVST->SetValue(n, c, OneDecimal(line[c]));
        }
        // The flow axis: the series' range, or 1 % around a constant flow; then 5 % above.
        auto *ry = qobject_cast<QValueAxis *>(RasChart->chart()->axes(Qt::Vertical).value(0));
        // The upper end comes from the total flow, which contains the parts; the lower one also
        // looks at the separate flows, which can lie below it.
        double lo = 0, hi = 0;
        const QList<QPointF> totals = TotalFlowSer->points();
        for (int i = 0; i < totals.size(); ++i) {
            lo = i == 0 ? totals[i].y() : std::min(lo, totals[i].y());
            hi = i == 0 ? totals[i].y() : std::max(hi, totals[i].y());
        }
        for (QLineSeries *s : {OtopFlowSer, GvpFlowSer})
            for (const QPointF &p : s->points())
                lo = std::min(lo, p.y());
        // A constant flow of 100 gives the range 99 to 106.05, so the line does not lie on an axis
        // of no height. With flows from 40 to 200 the range is 0 to 210.
        if (hi - lo < 0.00001)
            ry->setRange(hi - hi / 100, (hi + hi / 100) * 1.05);
        else
            ry->setRange(std::min(0.0, lo), hi * 1.05);
        double top = 0;
        RezhimNumber(Tvod_pEdit->text(), top);
        if (auto *gy = qobject_cast<QValueAxis *>(GChart->chart()->axes(Qt::Vertical).value(0)))
            gy->setRange(0, top);
        // A vertical line over the full height, at the temperature as typed and not rounded: for
        // -26.4 it stands at 26.4, just beyond the first curve point at 26.
        MarkerSer->append(-tn, 0);
        MarkerSer->append(-tn, top);
        // Legend entries of the loads present.
        LegTempBtns[2]->setVisible(N_otop > 0);
        LegRashodBtns[1]->setVisible(N_otop > 0);
        LegTempBtns[4]->setVisible(N_gvp > 0);
        LegRashodBtns[2]->setVisible(N_gvp > 0);
    } catch (const ETextError &e) {
        // The user sees a general message and the details go to the log. Points added before the
        // failure remain on the charts.
        ShowMessage(QStringLiteral("Ошибка построения графика! Некорректные данные!"));
        qWarning("schedule curves: %s", qPrintable(e.Text()));
    }
}

// Rebuilds the grid from aFactRezhim so that row i is point i; editing and deleting rely on that
// to find a point by its node's index. A Focus outside the rows, such as -1, focuses nothing.
void TRezhimForm::FillFactGrid(int Focus)
{
    FactChartVST->BeginUpdate();
    FactChartVST->Clear();
    for (int i = 0; i < aFactRezhim.Count(); ++i) {
        const TFactTemp &p = aFactRezhim.temps[i];
        TTreeNode *n = FactChartVST->AddChild(nullptr, i);
        const double v[] = {p.NV, p.Pod, p.OIn, p.Obr};
        for (int c = 0; c < 4; ++c)
            FactChartVST->SetValue(n, c, OneDecimal(v[c]));
    }
    FactChartVST->EndUpdate();
    if (Focus >= 0 && Focus < FactChartVST->TopCount()) {
        TTreeNode *n = FactChartVST->TopNode(Focus);
        FactChartVST->SetFocusedNode(n);
        FactChartVST->scrollTo(FactChartVST->IndexOf(n), QAbstractItemView::PositionAtTop);
    }
}

void TRezhimForm::FactNewText(TTreeNode *Node, int Column, const QString &Text)
{
    TFactTemp *p = aFactRezhim.Temp(Node ? Node->Index() : -1);
    double v = 0;
    if (!p || accType != 2)
        return;
    if (!RezhimNumber(Text, v)) {
        ShowMessage(QStringLiteral("\"%1\" не является числом!").arg(Text.trimmed()));
        return;
    }
    // In the order of the grid's four columns, so the column number picks the field to change.
    double *fields[] = {&p->NV, &p->Pod, &p->OIn, &p->Obr};
    *fields[Column] = v;
    int focus = Node->Index();
    // The point moves to its place by outdoor temperature.
    if (Column == 0)
        focus = aFactRezhim.Update(focus);
    // Delayed until the handler has returned, because refilling clears the grid and with it the
    // node still being edited. The change stays in aFactRezhim until the next SaveRezhim.
    QTimer::singleShot(0, this, [this, focus] { FillFactGrid(focus); });
}

void TRezhimForm::NewFactBtnClick()
{
    if (accType != 2)
        return;
    // The new point's index comes back from Add and becomes the focused row.
    FillFactGrid(aFactRezhim.Add());
}

void TRezhimForm::DelFactBtnClick()
{
    TTreeNode *n = FactChartVST->FocusedNode();
    if (accType != 2 || !n || !ShowRequest(QStringLiteral("Удалить текущую запись?")))
        return;
    const int i = n->Index();
    aFactRezhim.Delete(i);
    // The next point takes the focus, or the last one if the end was deleted: removing index 4 of
    // five leaves four and focuses 3. Removing the sole point gives -1, so nothing is focused.
    FillFactGrid(std::min(i, aFactRezhim.Count() - 1));
}

void TRezhimForm::AddPeriodBtnClick()
{
    // Saved before the dates are asked for, so that a value that does not parse is reported before
    // a new period is begun.
    if (accType != 2 || !SaveRezhim())
        return;
    TSetPeriodForm dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        RunShowingErrors([&] { PeriodDates(0, 21, &dialog); });
}

void TRezhimForm::EditPeriodBtnClick()
{
    const int id = PeriodCB->currentData().toInt();
    // The present period, number 0, has no dates to edit.
    if (accType != 2 || id <= 0 || !SaveRezhim())
        return;
    RunShowingErrors([&] { PeriodDates(id, 22, nullptr); });
}

// Opens the period's row in the given mode, writes the dates and reloads the list with that period
// selected. With Dates null the user is asked here, once the row is open and its stored dates can
// be preset.
void TRezhimForm::PeriodDates(int IdPeriod, int Mode, TSetPeriodForm *Dates)
{
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, IdPeriod, Mode});
    ds.Open();
    {
        TCloseOnExit closer{ds};
        // Read back from the row because a new period comes in as 0; LoadPeriods needs the real
        // number to select it.
        IdPeriod = ds.FieldByName("IdPeriod").AsInteger();
        // A period's dates are asked for with the stored ones preset.
        TSetPeriodForm asked(this);
        if (!Dates) {
            asked.DateBDTP->setDate(QDate::fromString(ds.FieldByName("DateB").AsString().left(10), Qt::ISODate));
            asked.DateEDTP->setDate(QDate::fromString(ds.FieldByName("DateE").AsString().left(10), Qt::ISODate));
            if (asked.exec() != QDialog::Accepted)
                return;
            Dates = &asked;
        }
        if (!WriteFieldsOrShow(ds,
                               {{QStringLiteral("DateB"), Dates->DateBDTP->date().toString(Qt::ISODate)},
                                {QStringLiteral("DateE"), Dates->DateEDTP->date().toString(Qt::ISODate)}},
                               QStringLiteral("Проблемы сохранения данных по периоду!")))
            return;
    }
    // Outside the block, after the closer has shut the data set that LoadPeriods opens again.
    LoadPeriods(IdPeriod);
}

void TRezhimForm::DelPeriodBtnClick()
{
    const int id = PeriodCB->currentData().toInt();
    if (accType != 2 || id <= 0 || !ShowRequest(QStringLiteral("Удаление текущей записи по периоду. Продолжить?")))
        return;
    RunShowingErrors([&] {
        DM->cdsDop.Close();
        DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, id, 23});
        // The deleted period's edits are not saved.
        PeriodCB->setProperty("Tag", -1);
        LoadPeriods(0);
    });
}

void TRezhimForm::CopyBitmap()
{
    CopyChartOnWhite(GChart);
}

void TRezhimForm::CopyMetafile()
{
    CopyChartMetafile(GChart);
}

void TRezhimForm::PrintBtnClick()
{
    TReportShablon rs;
    rs.LoadResource(QStringLiteral("RezhimReport"), QStringLiteral("Температурный режим в системе теплоснабжения "));
    // A template without this object, or with another type under the name, is printed without the
    // picture; setText treats missing texts likewise.
    if (auto *pic = dynamic_cast<TReportImageObject *>(rs.FindObject(QStringLiteral("RezhimChart"))))
        pic->SetBitmap(ChartImageOnWhite(GChart));
    const std::pair<const char *, QLineEdit *> texts[] = {
        {"TempOtop", TnvozEdit},     {"TempVozd", TvvozEdit},   {"TempP", Tvod_pEdit},    {"TempO", Tvod_oEdit}, {"TempVh", Tvod_vhodEdit},
        {"TempNSrez", Tvod_nsEdit}, {"TempVSrez", Tvod_vsEdit}, {"TempVNSrez", TnsEdit}, {"TempVVSrez", TvsEdit}};
    const auto setText = [&](const char *Name, const QString &Text) {
        if (auto *t = dynamic_cast<TReportTextObject *>(rs.FindObject(QString::fromLatin1(Name))))
            t->SetText(Text);
    };
    for (const auto &t : texts)
        setText(t.first, t.second->text());
    // The actual-value block only with an actual point.
    const bool fact = UsetFactCB->isChecked();
    setText("FTempP", fact ? TfactEdit->text() : QString());
    setText("FTempV", fact ? TnfactEdit->text() : QString());
    // The block's fixed captions are blanked along with the values, so no empty heading is
    // printed.
    if (!fact)
        for (const char *m : {"FMemo1", "FMemo2", "FMemo3"})
            setText(m, QString());
    // The ten names stand in the order of the table's columns, as TableTexts delivers each row by
    // position.
    if (TReportDataSource *ds = rs.FindDataSource(QStringLiteral("Температуры")))
        ds->Feed = ReportTableFeed({QStringLiteral("TempV"), QStringLiteral("Pod"), QStringLiteral("OtopIn"), QStringLiteral("Obr"),
                                    QStringLiteral("GPar"), QStringLiteral("GSm"), QStringLiteral("Gopen"), QStringLiteral("Vnv"),
                                    QStringLiteral("Vvv"), QStringLiteral("SummObr")},
                                   TableTexts());
    rs.Preview();
}

QXYSeries *TRezhimForm::LegendSeries(QToolButton *Btn) const
{
    const QList<QXYSeries *> temp{SupplySer, InletSer, ReturnSer, SumReturnSer, GvpReturnSer, Gvs2ReturnSer, VentNvSer, VentVvSer};
    const QList<QXYSeries *> flow{TotalFlowSer, OtopFlowSer, GvpFlowSer, Gvs2FlowSer, VentNvFlowSer, VentVvFlowSer};
    // indexOf gives -1 for a button of the other panel, so at most one of the two is valid; a
    // button in neither gives null.
    const int t = LegTempBtns.indexOf(Btn), r = LegRashodBtns.indexOf(Btn);
    return t >= 0 ? temp[t] : r >= 0 ? flow[r] : nullptr;
}

// Keeps three things in step: the series' visibility, the button's "Shown" property and its icon.
void TRezhimForm::SetSeriesShown(QToolButton *Btn, bool Shown)
{
    QXYSeries *s = LegendSeries(Btn);
    if (!s)
        return;
    s->setVisible(Shown);
    Btn->setProperty("Shown", Shown);
    Btn->setIcon(SwatchIcon(s->color(), Shown));
}

void TRezhimForm::LegendClick(QToolButton *Btn)
{
    SetSeriesShown(Btn, !Btn->property("Shown").toBool());
}

void TRezhimForm::ShowPageLegend()
{
    // Page 1 is the flow page because of the order in which BuildUi adds the tabs. The other two
    // pages share the temperature legend.
    const bool flows = MainPC->currentIndex() == 1;
    LegRashodPanel->setVisible(flows);
    LegTempPanel->setVisible(!flows);
}

// Takes the texts as the grid shows them, so the printout has the same rounding. If no curves were
// built, the list is empty.
QList<QStringList> TRezhimForm::TableTexts() const
{
    QList<QStringList> rows;
    for (int i = 0; i < TempsVST->TopCount(); ++i) {
        QStringList r;
        for (int c = 0; c < 10; ++c)
            r << TempsVST->Text(TempsVST->TopNode(i), c);
        rows << r;
    }
    return rows;
}

// Returning true swallows a key, false passes it on to the control. The grid and the schedule
// edits follow separate rules.
bool TRezhimForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(Watched, Event);
    auto *k = static_cast<QKeyEvent *>(Event);
    const QString sep = QLocale().decimalPoint();
    if (Watched == FactChartVST) {
        TTreeNode *n = FactChartVST->FocusedNode();
        if (accType != 2 || !n)
            return false;
        const int col = std::max(0, FactChartVST->currentIndex().column());
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            FactChartVST->EditNode(n, col);
            return true;
        }
        const QString t = k->text();
        // Typing a digit, a minus or the locale's decimal mark starts editing and replaces the old
        // value, as in a spreadsheet.
        if (t == QStringLiteral("-") || (t.size() == 1 && t[0].isDigit()) || t == sep) {
            // EditNode opens the editor but does not hand it over, so it is looked up as the
            // visible line edit in the viewport. The typed character becomes its text, with the
            // cursor behind it.
            if (FactChartVST->EditNode(n, col))
                for (auto *line : FactChartVST->viewport()->findChildren<QLineEdit *>())
                    if (line->isVisible()) {
                        line->setText(t);
                        line->setCursorPosition(int(t.size()));
                    }
            return true;
        }
        return false;
    }
    // The schedule edits take digits, a minus, backspace and either decimal mark.
    const QString t = k->text();
    // Arrows, Ctrl combinations and the like carry no printable text and pass. Pasting therefore
    // passes too, which is one reason SaveRezhim still has to check each number.
    if (t.isEmpty() || k->key() == Qt::Key_Backspace || !t[0].isPrint())
        return false;
    if (t == QStringLiteral(",") || t == QStringLiteral(".")) {
        // Either mark is inserted as the locale's own and the key is swallowed, so it does not
        // arrive a second time. A read-only edit takes neither.
        if (auto *e = qobject_cast<QLineEdit *>(Watched))
            if (!e->isReadOnly())
                e->insert(sep);
        return true;
    }
    if (t == QStringLiteral("-") || t[0].isDigit())
        return false;
    return true;
}

// Esc and the window's close button end up here, so both go through the saving in CloseForm unless
// closing has already been decided.
void TRezhimForm::reject()
{
    if (fClosing) {
        QDialog::reject();
        return;
    }
    CloseForm();
}

void TRezhimForm::CloseForm()
{
    // The climate data first; a refusal closes without saving the period.
    bool climateOk = true;
    TClientDataSet &sp = DM->cdsSpisok;
    // Climate values are written when the user may edit and the row is open and not empty;
    // otherwise closing goes straight on to the period.
    if (accType == 2 && sp.Active() && !sp.IsEmpty()) {
        QLineEdit *climate[] = {VeterEdit, KoefGruntEdit, TempGruntEdit, TempHVEdit};
        QMap<QString, QVariant> writes;
        for (int i = 0; i < 4; ++i) {
            const QString field = QString::fromLatin1(kClimateFieldNames[i]);
            if (fLoadedClimate.value(field) == climate[i]->text())
                continue;
            double v = 0;
            if (!RezhimNumber(climate[i]->text(), v)) {
                ShowMessage(QStringLiteral("\"%1\" не является числом!").arg(climate[i]->text().trimmed()));
                climate[i]->setFocus();
                // A number that does not parse keeps the window open, and nothing has been written
                // yet.
                return;
            }
            // An emptied climate edit stores null, whereas an emptied schedule edit stores 0.
            writes.insert(field, climate[i]->text().trimmed().isEmpty() ? QVariant() : QVariant(v));
        }
        if (!writes.isEmpty()) {
            const QString failed = QStringLiteral("Проблемы при записи данных температурного графика (Тепловые потери)!");
            try {
                climateOk = WriteFieldsOrShow(sp, writes, failed);
            } catch (const ETextError &e) {
                qWarning("schedule climate save: %s", qPrintable(e.Text()));
                ShowMessage(failed);
                climateOk = false;
            }
            // The refused values are dropped from the data set, which may belong to the caller and
            // stay open after this window.
            if (!climateOk)
                sp.CancelUpdates();
        }
    }
    // Starts as true, so that only a false from SaveRezhim keeps the window open.
    bool saved = true;
    if (climateOk)
        RunShowingErrors([&] { saved = SaveRezhim(); });
    if (!saved)
        return;
    fClosing = true;
    done(1);
}

void ShowRezhimForm(int IdIstok, int IdKontur, int IdNetwork)
{
    TClientDataSet &sp = DM->cdsSpisok;
    // Opened by the window itself when its caller did not.
    const bool own = !sp.Active();
    if (own) {
        // Mode 9 prepares the climate row that FormShow reads and CloseForm writes.
        DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, 0, 9});
        sp.Open();
    }
    TRezhimForm form(QApplication::activeWindow());
    // Set before exec, because showing the window starts the loading, which needs all three.
    form.IdIstok = IdIstok;
    form.IdKontur = IdKontur;
    form.IdNetwork = IdNetwork;
    form.exec();
    // A data set the caller had opened is left open for it.
    if (own)
        sp.Close();
}
