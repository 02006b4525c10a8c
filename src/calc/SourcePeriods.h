#pragma once
// The input-data window of the elements' life periods: every element of the area with its start
// and end date; rows of the point and area elements, then of the edges, under each entry.
#include "calc/SourceDat.h"

class TSourcePeriodsForm : public TSourceDatForm
{
    Q_OBJECT
public:
    explicit TSourcePeriodsForm(QWidget *Owner = nullptr);

    void FillGrid() override;
    void AddDataSetRows(TClientDataSet &ds, TTreeNode *Group) override;

protected:
    int LoadedRows(TClientDataSet &ds) const override;
    QString OwnCellText(int Column, TClientDataSet &ds) const override;
    void OpenSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds) override;
};
