#pragma once
// The input-data window of consumers: their heating, hot-water and ventilation systems, cold
// water, inlets, drainage outlets and buildings, one table type per window; a row is one
// consumer's system (or record) named by the consumer's address.
#include "calc/SourceDat.h"

class TSourcePotrNewForm : public TSourceDatForm
{
    Q_OBJECT
public:
    explicit TSourcePotrNewForm(QWidget *Owner = nullptr);

protected:
    QString OwnCellText(int Column, TClientDataSet &ds) const override;
};
