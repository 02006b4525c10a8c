#pragma once
// The input-data window of heat sources and substations: per source of the area the heads of the
// active network at the period of the last fill and the network's temperature schedule.
#include "calc/SourceDat.h"

class TSourceCTPForm : public TSourceDatForm
{
    Q_OBJECT
public:
    explicit TSourceCTPForm(QWidget *Owner = nullptr);

    void FillGrid() override;
    // The period's date as taken at the last fill ("yyyy-MM-dd"), sent with every read and save.
    const QString &Period() const { return fPeriod; }

protected:
    QString OwnCellText(int Column, TClientDataSet &ds) const override;
    void OpenSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds) override;
    QString PrintTitle() const override;

private:
    QString fPeriod;
};
