#pragma once
// "Тепловой баланс источника": the net heat capacity (green) and the connected load (red) of a
// source per date as stair lines, legend on top, unit "ГКал/ч".
#include "analysis/energy/IstGraphBase.h"
#include <QVector>

class QLineSeries;

class TIstNagrsGraphForm : public TIstGraphBase
{
public:
    explicit TIstNagrsGraphForm(QWidget *Owner, const QString &IstokCap = QString());

    // One step per date caption at position 0, 1, 2 ...: each value holds from its position to
    // the next; nothing is drawn when either row is missing.
    void SetData(const QStringList &Dates, const QVector<double> *aNetto, const QVector<double> *aPrisoed);

    QLineSeries *NettoSeries, *PrisoedSeries;
};
