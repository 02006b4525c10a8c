// The temperature regime of a condition.
#include "analysis/energy/TempUslForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/WindowPlace.h"
#include "shell/TempRezhim.h"
#include "shell/server/ClientDataModul.h"
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <QVBoxLayout>

// The view owns the chart, and the chart owns the axes and series added to it, so nothing here
// needs deleting. DrawUslTempGraph finds the curves by position and the axes by orientation and
// class, so a change of series order or axis class has to be made there too.
QChartView *NewUslTempChart(QWidget *Parent)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    const std::tuple<const char *, QColor, int> series[] = {
        {"Темп-ра сетевой воды на выходе из источника", QColor(128, 0, 0), 2},
        {"Темп-ра на входе в систему отопления", QColor(Qt::yellow), 2},
        {"Темп-ра сетевой воды возвращ. на источник", QColor(Qt::blue), 1}};
    auto *x = new QCategoryAxis;
    // Puts a label at its own value; the default would centre it in the interval that ends there.
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setTitleText(QStringLiteral("tн, °С"));
    auto *y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (const auto &[name, colour, width] : series) {
        auto *s = new QLineSeries;
        s->setName(QString::fromUtf8(name));
        QPen pen(colour);
        pen.setWidth(width);
        s->setPen(pen);
        chart->addSeries(s);
        // A series can be attached only when both it and the axis already belong to the chart,
        // hence after addAxis and addSeries.
        s->attachAxis(x);
        s->attachAxis(y);
    }
    auto *view = new QChartView(chart, Parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

void DrawUslTempGraph(PUslNode Node, QChart *Chart)
{
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    // The call gets references to local copies, so anything written back through them does not
    // reach Node.
    int id = Node->Id, access = Node->Access;
    QString prim = Node->Prim, cap = Node->Cap;
    DM->AppServer(QStringLiteral("EnergyCond"), {VarRef(id), 0, 0, 0, VarRef(access), VarRef(prim), VarRef(cap), 0, 0, 2});
    ds.Open();
    if (ds.FieldByName("Tnvoz").AsFloat() == 0) {
        ShowMessage(QStringLiteral("Для построения температурного графика условия - \"%1\" не достаточно данных").arg(Node->Cap));
        return;
    }
    // Cleared after the check above but before the calculation: a condition without Tnvoz leaves
    // the earlier curves standing, while one that yields no points leaves the chart empty.
    const QList<QAbstractSeries *> all = Chart->series();
    for (QAbstractSeries *s : all)
        static_cast<QLineSeries *>(s)->clear();
    TTempRezhim regime;
    regime.Calc(ds, static_cast<float>(TempRezhim.Tn), true);
    regime.UseF = false;
    const QVector<TUslTempPoint> points = UslTempPoints(TTempRezhim::RowOf(ds));
    if (points.isEmpty()) {
        ShowMessage(QStringLiteral("Не указаны параметры для расчета температурного режима."));
        return;
    }
    auto *x = qobject_cast<QCategoryAxis *>(Chart->axes(Qt::Horizontal).value(0));
    if (x) {
        // The loop runs over a copy of the labels, so removing inside it is fine. Old labels must
        // go first: QCategoryAxis ignores an append whose label exists or whose value is not above
        // the last one. For the same reason the points have to come in rising X.
        for (const QString &l : x->categoriesLabels())
            x->remove(l);
        x->setRange(points.first().X, points.last().X);
    }
    for (const TUslTempPoint &p : points) {
        static_cast<QLineSeries *>(all[0])->append(p.X, p.Tau1);
        // The indexes cross here: series 1 is the heating system inlet and takes Tau3, series 2 is
        // the return and takes Tau2.
        static_cast<QLineSeries *>(all[1])->append(p.X, p.Tau3);
        static_cast<QLineSeries *>(all[2])->append(p.X, p.Tau2);
        // Every whole fifth degree named on the axis.
        if (x && std::fmod(p.X, 5.0) == 0)
            x->append(p.Label, p.X);
    }
    if (auto *y = qobject_cast<QValueAxis *>(Chart->axes(Qt::Vertical).value(0)))
        y->setRange(0, ds.FieldByName("Tvod_p").AsFloat());
}

TTempUslForm::TTempUslForm(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Температурный режим текущего условия"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    GChart = NewUslTempChart(this);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(GChart);
    resize(467, 379);
    CenterOnScreen(this);
}

void TTempUslForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // actUsl has to be set before the dialog is shown; with null no drawing is attempted.
    if (actUsl)
        RunShowingErrors([this] { DrawUslTempGraph(actUsl, GChart->chart()); });
}
