#pragma once
// The input-data window of the point elements of internal schemes (valves, regulators, orifices,
// pumps): one row per element of the schemes of chambers or of heat sources (ParentType), named
// by its owner and its caption; the links to the schematic and the card act on the owner.
#include "calc/SourceDat.h"

class TSourceGOSTElemsForm : public TSourceDatForm
{
    Q_OBJECT
public:
    explicit TSourceGOSTElemsForm(QWidget *Owner = nullptr);

    // The owner kind of the listed schemes: obTKam (chambers) or obKotel (heat sources).
    void SetParentType(TObjType Value);
    TObjType ParentType() const { return fElemKind; }
    void FillGrid() override;

protected:
    bool OwnsCell(int Column) const override { return Column == 0; }
    QString OwnCellText(int Column, TClientDataSet &ds) const override;
    QString PrintTitle() const override;
};
