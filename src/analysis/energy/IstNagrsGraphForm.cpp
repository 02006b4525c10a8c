/*
 * Draws net capacity and connected load of one source as two stair lines over the same dates. The
 * constructor makes the series once; SetData clears them, turns each row into steps with
 * FillSteps, then builds fresh axes and attaches both lines to them.
 */
#include "analysis/energy/IstNagrsGraphForm.h"
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>

namespace {

// Adds a point at a value's position and another at the next one, which makes the flat tread; the
// jump follows from the next value. Values 5, 8 with Count 3 give (0,5), (1,5), (1,8), (2,8),
// (2,0), as a missing value counts as 0.
void FillSteps(QLineSeries *Series, const QVector<double> &Values, int Count)
{
    for (int i = 0; i < Count; ++i) {
        const double v = i < Values.size() ? Values[i] : 0;
        Series->append(i, v);
        if (i + 1 < Count)
            Series->append(i + 1, v);
    }
}

} // namespace

TIstNagrsGraphForm::TIstNagrsGraphForm(QWidget *Owner, const QString &IstokCap)
    : TIstGraphBase(Owner, QStringLiteral("Тепловой баланс источника"), IstokCap)
{
    const auto line = [&](const QString &Name, const QColor &Color) {
        auto *s = new QLineSeries;
        s->setName(Name);
        QPen pen(Color);
        pen.setWidth(2);
        s->setPen(pen);
        Chart->chart()->addSeries(s);
        return s;
    };
    NettoSeries = line(QStringLiteral("Тепловая мощность (нетто)"), Qt::green);
    PrisoedSeries = line(QStringLiteral("Присоединенная нагрузка"), Qt::red);
    Chart->chart()->legend()->setAlignment(Qt::AlignTop);
}

void TIstNagrsGraphForm::SetData(const QStringList &Dates, const QVector<double> *aNetto, const QVector<double> *aPrisoed)
{
    QChart *c = Chart->chart();
    for (QAbstractAxis *a : c->axes())
        c->removeAxis(a);
    NettoSeries->clear();
    PrisoedSeries->clear();
    // Comes after the clearing, so a missing row leaves an empty chart and not the previous lines.
    if (!aNetto || !aPrisoed)
        return;
    FillSteps(NettoSeries, *aNetto, int(Dates.size()));
    FillSteps(PrisoedSeries, *aPrisoed, int(Dates.size()));
    auto *x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int i = 0; i < Dates.size(); ++i)
        x->append(Dates[i], i);
    // One date would give the empty range 0 to 0, so the end is at least 1; four dates give 0 to
    // 3.
    x->setRange(0, std::max<qsizetype>(1, Dates.size() - 1));
    c->addAxis(x, Qt::AlignBottom);
    auto *y = new QValueAxis;
    y->setTitleText(QStringLiteral("ГКал/ч"));
    double lo = 0, hi = 0;
    for (const QVector<double> *v : {aNetto, aPrisoed})
        for (double d : *v) {
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    y->setRange(lo, hi > lo ? hi * 1.1 : lo + 1);
    c->addAxis(y, Qt::AlignLeft);
    for (QLineSeries *s : {NettoSeries, PrisoedSeries}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}
