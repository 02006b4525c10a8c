#pragma once
// "Резерв тепловой мощности": the reserve of a source's heat capacity per date as bars with
// their values, each coloured by the table's thresholds, unit "%".
#include "analysis/energy/IstGraphBase.h"
#include <QVector>

class QBarSet;
class QStackedBarSeries;

class TIstBalanceGraphForm : public TIstGraphBase
{
public:
    explicit TIstBalanceGraphForm(QWidget *Owner, const QString &IstokCap = QString());

    // One bar per date caption at position 0, 1, 2 ... with the reserve of that column (aData).
    void SetData(const QStringList &Dates, const QVector<double> &aData);

    // The bars of one colour band each: light red (up to 0), light yellow, light green (above
    // 10); a bar stands in its band's set, the other sets hold 0 there.
    QStackedBarSeries *Series1;
    QBarSet *RedSet, *YellowSet, *GreenSet;
};
