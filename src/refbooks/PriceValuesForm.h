#pragma once
// The values of one price list ("Стоимости руб./п.м."): for the chosen pipe material and laying
// method (codes 1…5), one row per diameter with the costs, the repair coefficients and the
// service life. "учитывать индекс и  рег. коэф." shows the four costs times IndDef and RegKoef.
// A row is edited in TEditPriceValueForm and stored as soon as it closes with OK (full access of
// "Spravochnik_Prices").
#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class TTreeGrid;

class TPriceValuesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPriceValuesForm(QWidget *Owner);

    QComboBox *MaterialsCB, *TypesCB;
    QCheckBox *WithIndexCB;
    QPushButton *EditBtn;
    TTreeGrid *ValuesVST;
    int IdPrice = 0;
    double IndDef = 1;  // the multiplier 1 + index / 100
    double RegKoef = 1; // the regional coefficient
    int LastMater = 0;  // the material and laying code of the last read
    int LastLaying = 0;

    void FormShow();
    void FillMaterials();
    void FillValuesGrid();
    void EditBtnClick();
    // Stores the focused row's values; false after "Ошибка сохранения!" (the grid read again).
    bool SavePriceValue(int IdDiam, const QVector<double> &Values, int WorkYears);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool fShown = false;
    bool fFilling = false;
};

// The text of an adjusted cost: Cost × IndDef × RegKoef rounded half up (on the double's exact
// value) to two decimals, with the locale's decimal separator and no grouping.
QString AdjustedCostText(double Cost, double IndDef, double RegKoef);
