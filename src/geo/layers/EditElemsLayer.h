#pragma once
// The element layer dialog "Слой элементов": the scale limits of an element layer, read from and
// stored into the layer's row.
#include <QDialog>

class QLineEdit;
class QPushButton;
class TVLElemsLayer;

class TEditElemsLayerForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int mrCancel = 2;
    static constexpr int mrYes = 6;

    explicit TEditElemsLayerForm(QWidget *parent = nullptr);

    TVLElemsLayer *Layer = nullptr; // not owned; set before showing

    QLineEdit *MinScaleEdit;
    QLineEdit *MaxScaleEdit;
    QPushButton *CancelBtn;
    QPushButton *OkBtn;

    // Fills the limits from the layer's row.
    void FormShow();
    // Stores the limits; closes with mrYes when the row is stored, stays open otherwise.
    void OkBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool fShown = false;
};
