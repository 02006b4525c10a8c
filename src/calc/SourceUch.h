#pragma once
// The input-data window of heating and water pipe sections: the window of point elements with
// the start and end node of each section, the sections in the order the server keeps them, and
// the route mode listing only the sections of the route picked on the schematic.
#include "calc/SourceDat.h"
#include <QVector>

// The start (column 0) or end (column 1) node caption of the section at the dataset's record;
// empty for another column.
QString SectionNodeCellText(int Column, TClientDataSet &ds);

class TSourceUchForm : public TSourceDatForm
{
    Q_OBJECT
public:
    explicit TSourceUchForm(QWidget *Owner = nullptr);


    void FillGrid() override;
    void AddDataSetRows(TClientDataSet &ds, TTreeNode *Group) override;

    QToolButton *ShowByMarshrutBtn;
    // The area part of the caption.
    QString Kontur_Name;

protected:
    // Reads the rows of one area entry into ds.
    virtual void ReadArea(const TIstokRec &Entry, TClientDataSet &ds);
    QString OwnCellText(int Column, TClientDataSet &ds) const override;
    void OpenSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds) override;
    QString PrintTitle() const override;
    // Several rows of a cell whose save changes nothing else go to the server in one call.
    void SaveRows(const QVector<TTreeNode *> &Rows, int Column, const TIshValue &NewVal, const std::function<void(TIshNode &)> &Saved) override;
    // The rows are saved through the pipe table's own record (SourceUchDat), so a group of them
    // can be saved in one call.
    bool fSavesPipeRecords = true;

    // The caption before the area part.
    QString fCaptionHead = QStringLiteral("Исходные данные - Трубопроводы ");

private:
    // The section ids of the route (empty outside route mode).
    QVector<int> fRoute;
    bool fRouteMode = false;
};
