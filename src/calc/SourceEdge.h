#pragma once
// The input-data window of overhead and cable line sections: one row per section named by its
// ends, saved with the group row's id.
#include "calc/SourceDat.h"

class TSourceEdgeForm : public TSourceDatForm
{
    Q_OBJECT
public:
    explicit TSourceEdgeForm(QWidget *Owner = nullptr);

    void FillGrid() override;

protected:
    QString OwnCellText(int Column, TClientDataSet &ds) const override;
    void OpenSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds) override;
};
