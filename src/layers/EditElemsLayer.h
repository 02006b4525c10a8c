#pragma once
// The element layer dialog "Слой элементов": the scale limits of an element layer, read from and
// stored into the layer's row.
#include "layers/LayerDialog.h"

class QLineEdit;
class TVLElemsLayer;

class TEditElemsLayerForm : public TLayerDialog
{
    Q_OBJECT
public:
    explicit TEditElemsLayerForm(QWidget *parent = nullptr);

    TVLElemsLayer *Layer = nullptr; // not owned; set before showing

    QLineEdit *MinScaleEdit;
    QLineEdit *MaxScaleEdit;

    // Fills the limits from the layer's row.
    void FormShow() override;
    // Stores the limits; closes with mrYes when the row is stored, stays open otherwise.
    void OkBtnClick() override;
};
