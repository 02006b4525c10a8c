#pragma once
// The input-data window of heating and water pipe sections: the window of point elements with
// the start and end node of each section, the sections in the order the server keeps them, and
// the route mode listing only the sections of the route picked on the schematic.
#include "calc/SourceDat.h"
#include <QVector>

class TSourceUchForm : public TSourceDatForm
{
    Q_OBJECT
public:
    explicit TSourceUchForm(QWidget *Owner = nullptr);

    // "Гидравлика": table 200 on a heating network, 201 on a water network, nothing otherwise.
    static void OpenForNetwork();
    // Opens (or brings forward) the window of a pipe table under "SourceUchForm_<code>".
    static void Open(int TableType);

    void FillGrid() override;
    void AddDataSetRows(TClientDataSet &ds, TTreeNode *Group) override;

    QToolButton *ShowByMarshrutBtn;
    // The area part of the caption.
    QString Kontur_Name;

protected:
    QString OwnCellText(int Column, TClientDataSet &ds) const override;
    void OpenSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds) override;
    QString PrintTitle() const override;

private:
    // The section ids of the route (empty outside route mode).
    QVector<int> fRoute;
    bool fRouteMode = false;
};
