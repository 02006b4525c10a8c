#pragma once
// The input-data window of the pipes of internal schemes: one row per pipe of the schemes of
// chambers or of heat sources, named by its owner and its start element; the form keeps its own
// caption.
#include "calc/SourceGOSTElems.h"

class TSourceGOSTEdgesForm : public TSourceGOSTElemsForm
{
    Q_OBJECT
public:
    explicit TSourceGOSTEdgesForm(QWidget *Owner = nullptr);

    void SetTableType(int Value) override;

protected:
    QString OwnCellText(int Column, TClientDataSet &ds) const override;
    QString PrintTitle() const override;
};
