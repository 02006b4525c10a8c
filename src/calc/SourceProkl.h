#pragma once
// The input-data window of the heating pipes' laying and heat-loss data: the pipe window read and
// saved through SourceDat with its table type, a double click editing the cell.
#include "calc/SourceUch.h"

class TSourceProklForm : public TSourceUchForm
{
    Q_OBJECT
public:
    explicit TSourceProklForm(QWidget *Owner = nullptr);

protected:
    void ReadArea(const TIstokRec &Entry, TClientDataSet &ds) override;
    void OpenSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds) override;
    QString PrintTitle() const override;
};
