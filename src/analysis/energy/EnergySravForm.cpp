// The window "Сравнительный анализ".
#include "analysis/energy/EnergySravForm.h"
#include "analysis/energy/TempUslForm.h"
#include "analysis/energy/UslGrafikForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/WindowPlace.h"
#include "print/ReportJson.h"
#include "print/report/VLReportImageObject.h"
#include "print/report/VLReportShablon.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

// Builds the comparison window and its printout. Showing the window or pressing "Обновить" runs
// CalcSrav, which checks both nodes, reads each condition through ReadInput, passes the pair to
// UslSravCalc and spreads the result over the edits and charts. SravReport lays out a report, then
// takes its figures back from those edits and its pictures from the charts, so it prints what the
// window last showed. Both paths share the dataset DM->cdsSpisok, reopened for each condition, so
// its values must be copied out before the next query. The caller sets firstNode and secondNode
// before the window is shown.
TEnergySravForm *EnergySravForm = nullptr;

namespace {

// %1 takes the condition's ordinal in the genitive, "первого" or "второго", to agree with
// "условия".
const QString kSravNoParams = QStringLiteral(
    "Не заданы параметры %1 условия (Тепловой КПД источника,КПД насосной установки,Количество часов работы системы,Стоимость ГКал теплоты, "
    "Стоимость кВт*ч электроэнергии)");
// The report's resolution of the chart pictures, dots per inch.
constexpr double kSravPictureDpi = 300;

// SetSravBars relies on the shape built here: one bar series with a single set, and one vertical
// value axis. The set starts empty. The chart takes over the series and axes, the series its set
// and the view the chart, so Parent owning the view is enough to free them all.
QChartView *SravBarChart(QWidget *Parent, const QString &AxisTitle, const QColor &Colour)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    auto *series = new QBarSeries;
    auto *set = new QBarSet(QString());
    set->setColor(Colour);
    series->append(set);
    series->setLabelsVisible(true);
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append({QStringLiteral("усл. 1"), QStringLiteral("усл. 2")});
    auto *y = new QValueAxis;
    y->setTitleText(AxisTitle);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // An axis can be attached only once the series and the axis both belong to the same chart, so
    // this follows addSeries and addAxis.
    series->attachAxis(x);
    series->attachAxis(y);
    auto *view = new QChartView(chart, Parent);
    view->setMinimumHeight(150);
    return view;
}

// Replaces the pair of bars, A for condition 1 and B for condition 2, and refits the vertical axis
// to them.
void SetSravBars(QChartView *View, double A, double B)
{
    // The unchecked cast holds only for a view made by SravBarChart, whose first series is the bar
    // series.
    auto *series = static_cast<QBarSeries *>(View->chart()->series().value(0));
    QBarSet *set = series->barSets().value(0);
    // Old values go first, otherwise each recalculation would add two more bars beyond the two
    // categories.
    set->remove(0, set->count());
    set->append(A);
    set->append(B);
    if (auto *y = qobject_cast<QValueAxis *>(View->chart()->axes(Qt::Vertical).value(0))) {
        // Zero stays in the range so that the bars grow from it. 40 and 50 give 0 to 57.5, with 15
        // % left above the higher bar; -10 and -20 give -20 to 0; two zeros give 0 to 1, as a
        // range must not be empty.
        const double lo = std::min({0.0, A, B}), hi = std::max({0.0, A, B});
        y->setRange(lo, hi > lo ? hi * 1.15 : lo + 1);
    }
}

// The user cannot type into these edits, which lets SravReport read their text back as computed
// results.
QLineEdit *SravEdit(QWidget *Parent, const QString &Text = QString())
{
    auto *e = new QLineEdit(Text, Parent);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

// The row label of a comparison row (UslLoadKinds index, kUslKinds the total).
QString SravRowLabel(int Row)
{
    // kUslKinds is one past the end of the table, so the total has to be told apart before
    // indexing.
    return Row < kUslKinds ? QString::fromUtf8(UslLoadKinds[size_t(Row)].SravLabel) : QStringLiteral("- СУММАРНАЯ");
}

// First part of the names of a row's report objects. SravReport appends F, P or K and the
// condition's number, or U1, U2 or D, both when it places an object and when it fills it, so the
// two uses must agree.
QString SravRowStem(int Row)
{
    return Row < kUslKinds ? QString::fromLatin1(UslLoadKinds[size_t(Row)].PrintStem) : QStringLiteral("Summ");
}

// The rows in the window's order: the kinds, then the total.
QVector<int> SravRows()
{
    QVector<int> rows(UslSravOrder.begin(), UslSravOrder.end());
    // The total's index is also the last slot of the edit arrays, which hold kUslKinds + 1
    // entries.
    rows << kUslKinds;
    return rows;
}

// The chart as a picture of W × H millimetres at the report's resolution.
QImage SravChartPicture(QChartView *View, double W, double H)
{
    // 25.4 mm make an inch: a 55 × 36 mm picture becomes 650 × 425 pixels at 300 dpi.
    const QSize px(qRound(W / 25.4 * kSravPictureDpi), qRound(H / 25.4 * kSravPictureDpi));
    QImage img(px, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and render keeps the aspect ratio, so a thin strip may
    // stay unpainted.
    img.fill(Qt::white);
    const QSize saved = View->size();
    // The chart is laid out at its printed size at 96 dpi and then scaled up, which keeps fonts
    // and lines in proportion to the picture. 55 × 36 mm is laid out as 208 × 136 and enlarged
    // about 3.1 times.
    View->resize(qRound(W / 25.4 * 96), qRound(H / 25.4 * 96));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    View->render(&p, QRectF(QPointF(0, 0), QSizeF(px)), View->rect());
    p.end();
    // The view still belongs to the window, so it gets its screen size back.
    View->resize(saved);
    return img;
}

} // namespace

// Creates the widgets without any results; the edits are filled by CalcSrav. The edit arrays are
// indexed by load kind, not by position on the screen, and Qt parents own the widgets, so the
// destructor deletes none of them.
TEnergySravForm::TEnergySravForm(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Сравнительный анализ"));
    PerepadChart = SravBarChart(this, QStringLiteral("Рабочий перепад, м"), QColor(13, 134, 107));
    Chart1 = SravBarChart(this, QStringLiteral("Расход, т/ч"), QColor(135, 25, 198));
    Chart21 = SravBarChart(this, QStringLiteral("Коэф. исп. подведенной Q  "), QColor(199, 201, 7));
    auto *left = new QVBoxLayout;
    left->addWidget(PerepadChart);
    left->addWidget(Chart1);
    left->addWidget(Chart21);

    PageControl = new QTabWidget(this);
    auto *diff = new QWidget(PageControl);
    auto *dl = new QVBoxLayout(diff);
    auto *dg = new QGroupBox(QStringLiteral(" Разнородная нагрузка, МКал/ч "), diff);
    auto *dgl = new QGridLayout(dg);
    dgl->addWidget(new QLabel(QStringLiteral("Условия 1"), dg), 0, 0);
    dgl->addWidget(new QLabel(QStringLiteral("Условия 2"), dg), 0, 2);
    int line = 1;
    for (int row : SravRows()) {
        U1Ed[size_t(row)] = SravEdit(dg);
        U2Ed[size_t(row)] = SravEdit(dg);
        DEd[size_t(row)] = SravEdit(dg);
        dgl->addWidget(U1Ed[size_t(row)], line, 0);
        dgl->addWidget(new QLabel(QStringLiteral("-"), dg), line, 1);
        dgl->addWidget(U2Ed[size_t(row)], line, 2);
        dgl->addWidget(new QLabel(QStringLiteral("="), dg), line, 3);
        dgl->addWidget(DEd[size_t(row)], line, 4);
        dgl->addWidget(new QLabel(SravRowLabel(row), dg), line++, 5);
    }
    dl->addWidget(dg);
    PageControl->addTab(diff, QStringLiteral("Разница"));
    // c is 0 for condition 1 and 1 for condition 2. The order of the five parameters is repeated
    // in CalcSrav and in paramNames of SravReport, and all must change together.
    for (int c = 0; c < 2; ++c) {
        auto *page = new QWidget(PageControl);
        auto *pl = new QGridLayout(page);
        const char *const names[] = {"Тепловой КПД источника", "КПД насосной установки", "Количество часов работы системы",
                                     "Стоимость ГКал теплоты, руб", "Стоимость кВт*ч электроэнергии, руб."};
        const char *const edits[] = {"KPDIst%1Ed", "KPDNas%1Ed", "KolHours%1Ed", "TopPrice%1Ed", "EnergyPrice%1Ed"};
        for (int i = 0; i < 5; ++i) {
            pl->addWidget(new QLabel(QString::fromUtf8(names[i]), page), i, 0);
            ParamEd[size_t(c)][size_t(i)] = SravEdit(page);
            // Condition number goes into the object name: c = 0, i = 0 gives KPDIst1Ed.
            ParamEd[size_t(c)][size_t(i)]->setObjectName(QString::fromLatin1(edits[i]).arg(c + 1));
            pl->addWidget(ParamEd[size_t(c)][size_t(i)], i, 1);
        }
        auto *g = new QGroupBox(QStringLiteral("        Разнородная нагрузка, МКал/ч "), page);
        auto *gl = new QGridLayout(g);
        QToolButton *graph = new QToolButton(g);
        graph->setText(QStringLiteral("График"));
        graph->setToolTip(QStringLiteral("Показать график"));
        (c == 0 ? ShowGraph1Btn : ShowGraph2Btn) = graph;
        gl->addWidget(graph, 0, 0);
        gl->addWidget(new QLabel(QStringLiteral("Факт"), g), 0, 1);
        gl->addWidget(new QLabel(QStringLiteral("План"), g), 0, 3);
        gl->addWidget(new QLabel(QStringLiteral("Отношение"), g), 0, 5);
        int r = 1;
        for (int row : SravRows()) {
            FactEd[size_t(c)][size_t(row)] = SravEdit(g);
            PlanEd[size_t(c)][size_t(row)] = SravEdit(g);
            RatioEd[size_t(c)][size_t(row)] = SravEdit(g);
            gl->addWidget(FactEd[size_t(c)][size_t(row)], r, 1);
            gl->addWidget(new QLabel(QStringLiteral("/"), g), r, 2);
            gl->addWidget(PlanEd[size_t(c)][size_t(row)], r, 3);
            gl->addWidget(new QLabel(QStringLiteral("="), g), r, 4);
            gl->addWidget(RatioEd[size_t(c)][size_t(row)], r, 5);
            gl->addWidget(new QLabel(SravRowLabel(row), g), r++, 6);
        }
        pl->addWidget(g, 5, 0, 1, 2);
        PageControl->addTab(page, c == 0 ? QStringLiteral("Условия 1") : QStringLiteral("Условия 2"));
    }
    // These charts get tabs of their own and are drawn by CalcSrav.
    GChart1 = NewUslTempChart(PageControl);
    GChart2 = NewUslTempChart(PageControl);
    PageControl->addTab(GChart1, QStringLiteral("Темп. график - условие 1"));
    PageControl->addTab(GChart2, QStringLiteral("Темп. график - условие 2"));

    auto *savings = new QGroupBox(this);
    auto *sl = new QGridLayout(savings);
    // Puts the label in Col and its edit in the next column, and returns the edit for the member.
    // The "0" is what the user sees while no computation has succeeded.
    const auto saving = [&](int Row, int Col, const QString &Label) {
        QLineEdit *e = SravEdit(savings, QStringLiteral("0"));
        sl->addWidget(new QLabel(Label, savings), Row, Col);
        sl->addWidget(e, Row, Col + 1);
        return e;
    };
    dQt = saving(0, 0, QStringLiteral("Количество сэкономленной тепловой энергии, ГКал"));
    TopEdit = saving(1, 0, QStringLiteral("Количество сэкономленного условного топлива, т"));
    EnerE = saving(2, 0, QStringLiteral("Количество сэкономленной электроэнергии, кВт"));
    // Row 3 is a heading without an edit, so the money values start at row 4.
    sl->addWidget(new QLabel(QStringLiteral("В денежном выражении"), savings), 3, 0);
    TopD = saving(4, 0, QStringLiteral("Условное топливо, руб."));
    EnerD = saving(5, 0, QStringLiteral("Электроэнергия, руб"));
    SumEdit = saving(6, 0, QStringLiteral("Суммарный экономический эффект, руб."));
    SpeedButton5 = new QPushButton(QStringLiteral("Печать"), this);
    SpeedButton5->setToolTip(QStringLiteral("Распечатать сравнительный анализ"));
    RefreshSB = new QPushButton(QStringLiteral("Обновить"), this);
    RefreshSB->setToolTip(QStringLiteral("Обновить результаты расчета"));
    // In a QDialog push buttons are auto-default, and Enter would otherwise press one of them.
    for (QPushButton *b : {SpeedButton5, RefreshSB})
        b->setAutoDefault(false);
    auto *right = new QVBoxLayout;
    right->addWidget(PageControl, 1);
    right->addWidget(savings);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton5);
    buttons->addWidget(RefreshSB);
    right->addLayout(buttons);
    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 2);
    main->addLayout(right, 3);
    resize(618, 622);
    CenterOnScreen(this);
    // Qt does not support exceptions leaving a slot, so the work that queries data runs inside
    // RunShowingErrors.
    connect(RefreshSB, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { CalcSrav(); }); });
    connect(SpeedButton5, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { SravReport()->Preview(); }); });
    // Opens a modal chart window whose GrafikType selects the condition: 2 for condition 1 and 3
    // for condition 2. The lambda is copied into both slots, since the local one ends with the
    // constructor.
    const auto graph = [this](int Type) {
        TUslGrafikForm f(this);
        f.GrafikType = quint8(Type);
        f.exec();
    };
    connect(ShowGraph1Btn, &QToolButton::clicked, this, [graph] { graph(2); });
    connect(ShowGraph2Btn, &QToolButton::clicked, this, [graph] { graph(3); });
    // The window constructed last becomes the one the global pointer names.
    EnergySravForm = this;
}

TEnergySravForm::~TEnergySravForm()
{
    // Another window may have replaced the pointer since, and closing this one must not clear
    // that.
    if (EnergySravForm == this)
        EnergySravForm = nullptr;
}

// Recomputes on each show event, so the nodes have to be set earlier; with either one null
// CalcSrav does nothing.
void TEnergySravForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    RunShowingErrors([this] { CalcSrav(); });
}

// Joins two sources: efficiencies, hours and prices come from the node, while head, flow and loads
// come from the queried row. The result holds plain values, so the next call may reuse the
// dataset. On return cdsSpisok stays open on this condition.
TUslSravInput TEnergySravForm::ReadInput(const TUslNode &N)
{
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    // N is const, so the call gets a local copy and the node's own Id stays untouched.
    int id = N.Id;
    DM->AppServer(QStringLiteral("EnergyCond"), {VarRef(id), 0, 0, 0, 0, QString(), QString(), 0, 0, 2});
    ds.Open();
    TUslSravInput in;
    in.KPDIst = N.KPDIst;
    in.KPDNas = N.KPDNas;
    in.KolChasov = N.KolChasov;
    in.PriceT = N.PriceT;
    in.PriceE = N.PriceE;
    in.Perepad = ds.FieldByName("Perepad").AsFloat();
    in.Rashod = ds.FieldByName("Rashod").AsFloat();
    in.Plan = UslLoads(ds, true);
    in.Fact = UslLoads(ds, false);
    return in;
}

// Validates both conditions before anything in the window changes, so an early return leaves the
// previous figures, charts and Srav in place. After that the parameters are shown, both rows are
// read, and every result is filled from the one Srav.
void TEnergySravForm::CalcSrav()
{
    if (!firstNode || !secondNode)
        return;
    // Zero means "not entered". The check also protects UslSravCalc, which divides by both
    // efficiencies without testing them.
    const auto complete = [](const TUslNode &n) { return n.KPDIst != 0 && n.KPDNas != 0 && n.KolChasov != 0 && n.PriceT != 0 && n.PriceE != 0; };
    // Only one message appears at a time: the second condition is checked once the first is
    // complete.
    if (!complete(*firstNode)) {
        ShowMessage(kSravNoParams.arg(QStringLiteral("первого")));
        return;
    }
    if (!complete(*secondNode)) {
        ShowMessage(kSravNoParams.arg(QStringLiteral("второго")));
        return;
    }
    const TUslNode *nodes[2] = {firstNode, secondNode};
    for (int c = 0; c < 2; ++c) {
        const TUslNode &n = *nodes[c];
        ParamEd[size_t(c)][0]->setText(UslGeneralText(n.KPDIst));
        ParamEd[size_t(c)][1]->setText(UslGeneralText(n.KPDNas));
        ParamEd[size_t(c)][2]->setText(QString::number(n.KolChasov));
        ParamEd[size_t(c)][3]->setText(UslGeneralText(n.PriceT));
        ParamEd[size_t(c)][4]->setText(UslGeneralText(n.PriceE));
    }
    // The two reads go one after another through the same dataset; a keeps its values when the
    // second query replaces the row.
    const TUslSravInput a = ReadInput(*firstNode);
    const TUslSravInput b = ReadInput(*secondNode);
    Srav = UslSravCalc(a, b);
    const TUslSrav &s = Srav;
    SetSravBars(PerepadChart, s.Per_1, s.Per_2);
    SetSravBars(Chart1, s.Ras_1, s.Ras_2);
    // The third chart shows total actual load per unit of flow; a condition with zero flow gets a
    // bar of 0.
    SetSravBars(Chart21, UslUseKoef(s.SumNagr_F_1, s.Ras_1), UslUseKoef(s.SumNagr_F_2, s.Ras_2));
    // Hides that the total lives in a field of its own: the per-kind arrays have kUslKinds
    // entries, so indexing them with the total's row would run past the end.
    const auto fact = [&](int c, int row) -> float {
        return row == kUslKinds ? (c == 0 ? s.SumNagr_F_1 : s.SumNagr_F_2) : (c == 0 ? s.F1 : s.F2)[size_t(row)];
    };
    const auto plan = [&](int c, int row) -> float {
        return row == kUslKinds ? (c == 0 ? s.SumNagr_P_1 : s.SumNagr_P_2) : (c == 0 ? s.P1 : s.P2)[size_t(row)];
    };
    for (int row : SravRows()) {
        U1Ed[size_t(row)]->setText(FixedWithSeparator(fact(0, row), 2));
        U2Ed[size_t(row)]->setText(FixedWithSeparator(fact(1, row), 2));
        // Widened before subtracting, so the difference is not rounded to float first: 120.5 and
        // 100.25 give 20.25. It is negative when condition 2 has the larger load.
        DEd[size_t(row)]->setText(FixedWithSeparator(static_cast<long double>(fact(0, row)) - fact(1, row), 2));
    }
    dQt->setText(UslMoneyText(s.dQt()));
    TopEdit->setText(UslMoneyText(s.Top_e));
    EnerE->setText(UslMoneyText(s.Ener_e));
    TopD->setText(UslMoneyText(s.td));
    EnerD->setText(UslMoneyText(s.ed));
    SumEdit->setText(UslMoneyText(s.Sum()));
    for (int c = 0; c < 2; ++c)
        for (int row : SravRows()) {
            FactEd[size_t(c)][size_t(row)]->setText(FixedWithSeparator(fact(c, row), 2));
            PlanEd[size_t(c)][size_t(row)]->setText(FixedWithSeparator(plan(c, row), 2));
            RatioEd[size_t(c)][size_t(row)]->setText(UslSravRatioText(fact(c, row), plan(c, row)));
        }
    // Each temperature chart is drawn only for a node whose NetBase is 0; otherwise this call
    // leaves the chart as it is.
    if (firstNode->NetBase == 0)
        DrawUslTempGraph(firstNode, GChart1->chart());
    if (secondNode->NetBase == 0)
        DrawUslTempGraph(secondNode, GChart2->chart());
}

// Works in two stages. First it describes the page as JSON, where texts to be filled later have a
// name and no value, and fixed texts have a value and no name. Then it builds the report and fills
// the objects by name. A name changed in one stage must be changed in the other. The caller owns
// the returned report.
std::unique_ptr<TReportShablon> TEnergySravForm::SravReport()
{
    // Width of a 297 mm page between its margins; each condition takes one half.
    const double w = 297 - 2 * kReportMargin, half = w / 2;
    // Each text is 4.5 high, which is also the step between the parameter rows and between the
    // load rows.
    const auto text = [](QJsonArray &o, const QString &Name, double L, double T, double W, const QString &V, bool Bold = false, int H = 0) {
        o.append(ReportTextJson(Name, L, T, W, 4.5, V, 8, Bold, H, false, false));
    };
    // Starts from a text object's JSON for the common position fields, drops the keys that concern
    // text and turns it into an empty picture. The bitmap is set after the report is built, when
    // the object can tell its size.
    const auto picture = [](QJsonArray &o, const QString &Name, double L, double T, double W, double H) {
        QJsonObject p = ReportTextJson(Name, L, T, W, H, QString(), 8, false, 0, true);
        for (const char *k : {"Text", "FontName", "FontColor", "FontHeight", "IsAutoHeight", "IsBold", "IsItalic", "IsUnderline", "Vertically",
                              "Horizontally", "IsWordWrap"})
            p.remove(QLatin1String(k));
        p.insert(QStringLiteral("type"), 1);
        p.insert(QStringLiteral("IsDefSize"), false);
        p.insert(QStringLiteral("IsRatio"), false);
        p.insert(QStringLiteral("BitMap"), QString());
        o.append(p);
    };
    QJsonArray title, first, second, third;
    text(title, QString(), 0, 1, 150, QStringLiteral("Оценка энергоэффективности"), true);
    text(title, QString(), w - 80, 1, 80, QStringLiteral("Распечатано: [$дата]"), false, 2);
    // Both columns have the same rows, so the height left by the second pass fits the first as
    // well. Five parameters, the 39 block and eleven load rows bring y to 125, and the band to
    // 127.
    double firstHeight = 0;
    for (int c = 0; c < 2; ++c) {
        const double x = c * half + (c ? 2 : 0);
        const QString n = QString::number(c + 1);
        double y = 0;
        text(first, QString(), x, y, 30, QStringLiteral("Условия ") + n, true);
        text(first, QString(), x + 30, y, 20, QStringLiteral("Примечание:"));
        text(first, QStringLiteral("Prim") + n, x + 50, y, half - 52, QString());
        y += 5;
        const std::pair<const char *, const char *> params[] = {{"Тепловой КПД источника:", "KPDIst"},
                                                                 {"КПД насосной установки:", "KPDNasos"},
                                                                 {"Количество часов работы системы:", "KolChasov"},
                                                                 {"Стоимость ГКал теплоты, руб:", "PriceTEnergy"},
                                                                 {"Стоимость кВт*ч электроэнергии, руб.:", "PriceEEnergy"}};
        for (const auto &[label, name] : params) {
            text(first, QString(), x, y, 80, QString::fromUtf8(label));
            text(first, QString::fromLatin1(name) + n, x + 80, y, 40, QString(), false, 2);
            y += 4.5;
        }
        // The chart ends at y + 37 and the temperature texts beside it at y + 30.5, both inside
        // the 39 by which y then moves.
        picture(first, QStringLiteral("GChart") + n, x, y + 1, 55, 36);
        const std::pair<const char *, const char *> temps[] = {{"расч. темп. сетевой воды в под. магистрали, °С", "TempP"},
                                                                {"расч. темп. сетевой воды в обр. магистрали, °С", "TempO"},
                                                                {"факт. темп. сетевой воды в под. магистрали, °С", "RTempP"},
                                                                {"Рабочий перепад, м", "Perepad"},
                                                                {"Установившийся расход, т/ч", "Rashod"}};
        double ty = y + 2;
        for (const auto &[label, name] : temps) {
            text(first, QString(), x + 57, ty, 60, QString::fromUtf8(label));
            text(first, QString::fromLatin1(name) + n, x + 117, ty, half - 120, QString(), false, 2);
            ty += 6;
        }
        y += 39;
        text(first, QString(), x, y, 60, QStringLiteral("Разнородная нагрузка, МКал/ч"), true);
        y += 4.5;
        text(first, QString(), x, y, 18, QStringLiteral("факт"), true, 2);
        text(first, QString(), x + 22, y, 18, QStringLiteral("план"), true, 2);
        text(first, QString(), x + 44, y, 18, QStringLiteral("отношение"), true, 2);
        y += 4.5;
        for (int row : SravRows()) {
            const QString stem = SravRowStem(row);
            text(first, stem + QStringLiteral("F") + n, x, y, 18, QString(), false, 2);
            text(first, QString(), x + 18, y, 4, QStringLiteral("/"), false, 1);
            text(first, stem + QStringLiteral("P") + n, x + 22, y, 18, QString(), false, 2);
            text(first, QString(), x + 40, y, 4, QStringLiteral("="), false, 1);
            text(first, stem + QStringLiteral("K") + n, x + 44, y, 18, QString(), false, 2);
            text(first, QString(), x + 64, y, half - 66, SravRowLabel(row));
            y += 4.5;
        }
        firstHeight = y + 2;
    }
    text(second, QString(), 0, 0, w, QStringLiteral("СРАВНЕНИЕ"), true, 1);
    // Three equal columns with a gap of 3 between them; they end at 51, above the table that
    // starts at 53.
    for (int i = 0; i < 3; ++i)
        picture(second, QStringLiteral("Graphik%1").arg(i + 1), i * (w / 3), 6, w / 3 - 3, 45);
    double y = 53;
    text(second, QString(), 0, y, 60, QStringLiteral("Разнородная нагрузка, МКал/ч"), true);
    y += 4.5;
    text(second, QString(), 0, y, 20, QStringLiteral("условия 1"), true, 2);
    text(second, QString(), 24, y, 20, QStringLiteral("условия 2"), true, 2);
    text(second, QString(), 48, y, 20, QStringLiteral("разница"), true, 2);
    y += 4.5;
    for (int row : SravRows()) {
        const QString stem = SravRowStem(row);
        text(second, stem + QStringLiteral("U1"), 0, y, 20, QString(), false, 2);
        text(second, QString(), 20, y, 4, QStringLiteral("-"), false, 1);
        text(second, stem + QStringLiteral("U2"), 24, y, 20, QString(), false, 2);
        text(second, QString(), 44, y, 4, QStringLiteral("="), false, 1);
        text(second, stem + QStringLiteral("D"), 48, y, 20, QString(), false, 2);
        text(second, QString(), 70, y, 80, SravRowLabel(row));
        y += 4.5;
    }
    const double secondHeight = y + 2;
    // An empty name marks a heading: it is printed bold and gets no value object.
    const std::pair<const char *, const char *> economy[] = {{"Кол-во сэкономленной тепловой энергии, ГКал", "EconomTEnergy"},
                                                              {"Кол-во сэкономленного условного топлива, т", "EconomToplivo"},
                                                              {"Кол-во сэкономленной электроэнергии, кВт", "EconomEEnergy"},
                                                              {"В денежном выражении", ""},
                                                              {"Условное топливо, руб.", "Toplivo"},
                                                              {"Электроэнергия, руб.", "EEnergy"},
                                                              {"Суммарный экономический эффект, руб.:", "SummEffect"}};
    // y starts again because coordinates are relative to the band; seven lines of 5 give 35, and
    // the band is 37 high.
    y = 0;
    for (const auto &[label, name] : economy) {
        text(third, QString(), 0, y, 90, QString::fromUtf8(label), !*name);
        if (*name)
            text(third, QString::fromLatin1(name), 90, y, 50, QString(), false, 2);
        y += 5;
    }
    QJsonObject r = ReportPageJson(false);
    r.insert(QStringLiteral("reportTitleBand"), ReportBandJson(0, w, 8, title));
    r.insert(QStringLiteral("pageFooterBand"), ReportFooterBandJson(w));
    r.insert(QStringLiteral("bands"), QJsonArray{ReportBandJson(4, w, firstHeight, first), ReportBandJson(4, w, secondHeight, second),
                                                 ReportBandJson(4, w, y + 2, third)});
    r.insert(QStringLiteral("ds"), QJsonArray());
    auto rs = ReportFromJson(r, QStringLiteral("Оценка энергоэффективности"));
    const auto set = [&](const QString &Name, const QString &Value) { SetReportText(*rs, Name, Value); };
    const char *const paramNames[] = {"KPDIst", "KPDNasos", "KolChasov", "PriceTEnergy", "PriceEEnergy"};
    const TUslNode *nodes[2] = {firstNode, secondNode};
    TClientDataSet &ds = DM->cdsSpisok;
    for (int c = 0; c < 2; ++c) {
        const QString n = QString::number(c + 1);
        // The parameters come from the window, so they are set even when the node is null; only
        // the rest needs a node.
        for (int i = 0; i < 5; ++i)
            set(QString::fromLatin1(paramNames[i]) + n, ParamEd[size_t(c)][size_t(i)]->text());
        if (!nodes[c])
            continue;
        // The row is queried again because ReadInput kept neither the note nor the temperatures,
        // and the dataset holds one condition at a time.
        ds.Close();
        int id = nodes[c]->Id, access = nodes[c]->Access;
        // Local copies again: whatever the call does with them, the node keeps its values. The
        // printed note is taken from the dataset, not from prim.
        QString prim = nodes[c]->Prim, cap = nodes[c]->Cap;
        DM->AppServer(QStringLiteral("EnergyCond"), {VarRef(id), 0, 0, 0, VarRef(access), VarRef(prim), VarRef(cap), 0, 0, 2});
        ds.Open();
        set(QStringLiteral("Prim") + n, ds.FieldByName("Prim").AsString());
        set(QStringLiteral("TempP") + n, ds.FieldByName("Tvod_p").AsString());
        set(QStringLiteral("TempO") + n, ds.FieldByName("Tvod_o").AsString());
        set(QStringLiteral("RTempP") + n, ds.FieldByName("Tfact").AsString());
        set(QStringLiteral("Perepad") + n, ds.FieldByName("Perepad").AsString());
        set(QStringLiteral("Rashod") + n, ds.FieldByName("Rashod").AsString());
        // Loads and ratios are copied as text, so the paper shows the same rounding as the screen.
        for (int row : SravRows()) {
            const QString stem = SravRowStem(row);
            set(stem + QStringLiteral("F") + n, FactEd[size_t(c)][size_t(row)]->text());
            set(stem + QStringLiteral("P") + n, PlanEd[size_t(c)][size_t(row)]->text());
            set(stem + QStringLiteral("K") + n, RatioEd[size_t(c)][size_t(row)]->text());
        }
    }
    for (int row : SravRows()) {
        const QString stem = SravRowStem(row);
        set(stem + QStringLiteral("U1"), U1Ed[size_t(row)]->text());
        set(stem + QStringLiteral("U2"), U2Ed[size_t(row)]->text());
        set(stem + QStringLiteral("D"), DEd[size_t(row)]->text());
    }
    set(QStringLiteral("EconomTEnergy"), dQt->text());
    set(QStringLiteral("EconomToplivo"), TopEdit->text());
    set(QStringLiteral("EconomEEnergy"), EnerE->text());
    set(QStringLiteral("Toplivo"), TopD->text());
    set(QStringLiteral("EEnergy"), EnerD->text());
    set(QStringLiteral("SummEffect"), SumEdit->text());
    // Pairs the picture names given in the layout with the views that draw them.
    const std::pair<const char *, QChartView *> pictures[] = {
        {"GChart1", GChart1}, {"GChart2", GChart2}, {"Graphik1", PerepadChart}, {"Graphik2", Chart1}, {"Graphik3", Chart21}};
    // A name that is not found, or is not a picture, gives null in the cast and is skipped.
    for (const auto &[name, view] : pictures)
        if (auto *p = dynamic_cast<TReportImageObject *>(rs->FindObject(QString::fromLatin1(name))))
            p->SetBitmap(SravChartPicture(view, p->GetWidthMM(), p->GetHeightMM()));
    return rs;
}
