/*
 * Draws one source's reserve as coloured bars by spreading the values over three stacked sets, one
 * per colour band. The constructor makes the sets and hands them to the chart through Series1;
 * SetData empties and refills them and builds new axes, so it can be called again with other
 * dates.
 */
#include "analysis/energy/IstBalanceGraphForm.h"
#include "analysis/energy/IstokBalancesForm.h"
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

TIstBalanceGraphForm::TIstBalanceGraphForm(QWidget *Owner, const QString &IstokCap)
    : TIstGraphBase(Owner, QStringLiteral("Резерв тепловой мощности"), IstokCap)
{
    Series1 = new QStackedBarSeries;
    Series1->setName(QStringLiteral("Отопление"));
    Series1->setBarWidth(1.0);
    Series1->setLabelsVisible(true);
    Series1->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    // The set's colour comes from a sample reserve run through ReserveColor: 0, 5 and 20 fall into
    // the three bands. SetData later finds the set by comparing that colour.
    const auto set = [&](double Reserve) {
        auto *s = new QBarSet(QStringLiteral("Отопление"));
        s->setColor(TIstokBalancesForm::ReserveColor(Reserve));
        s->setBorderColor(Qt::black);
        s->setLabelColor(Qt::black);
        Series1->append(s);
        return s;
    };
    RedSet = set(0);
    YellowSet = set(5);
    GreenSet = set(20);
    QChart *c = Chart->chart();
    c->addSeries(Series1);
    c->legend()->hide();
}

void TIstBalanceGraphForm::SetData(const QStringList &Dates, const QVector<double> &aData)
{
    QChart *c = Chart->chart();
    for (QAbstractAxis *a : c->axes())
        c->removeAxis(a);
    for (QBarSet *s : {RedSet, YellowSet, GreenSet})
        s->remove(0, s->count());
    // Each set gets an entry for each date, or the bars would slip out of line with the captions:
    // 7 goes in as 0, 7, 0. A date without a value counts as 0.
    for (int i = 0; i < Dates.size(); ++i) {
        const double v = i < aData.size() ? aData[i] : 0;
        const QColor band = TIstokBalancesForm::ReserveColor(v);
        for (QBarSet *s : {RedSet, YellowSet, GreenSet})
            s->append(s->color() == band ? v : 0);
    }
    auto *x = new QBarCategoryAxis;
    x->append(Dates);
    c->addAxis(x, Qt::AlignBottom);
    Series1->attachAxis(x);
    auto *y = new QValueAxis;
    y->setTitleText(QStringLiteral("%"));
    double lo = 0, hi = 0;
    for (double v : aData) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The scale includes zero, and lo equals hi just when both are 0, which gives 0 to 1. Values
    // 12 and 30 give 0 to 33.
    y->setRange(lo, hi > lo ? hi * 1.1 : lo + 1);
    c->addAxis(y, Qt::AlignLeft);
    Series1->attachAxis(y);
}
