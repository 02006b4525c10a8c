#pragma once
// Editor of one coordinate system of the reference book.
#include "geo/forms/SysCoordBaseForm.h"

class QLineEdit;
class QCheckBox;
class QGroupBox;
class QPushButton;

class TEditSCForm : public TSCDialog
{
    Q_OBJECT
public:
    explicit TEditSCForm(QWidget *parent = nullptr);

    int Id = -1;     // -1 = a new system
    int IdCat = 0;   // category of a new system

    QLineEdit *edCaption;
    QCheckBox *cbVisible;
    QLineEdit *edEPSG;
    QLineEdit *edProj4;
    QLineEdit *edKoef;
    QCheckBox *cbLocal;
    QGroupBox *gbAffine;
    QCheckBox *cbUseAffine;
    QLineEdit *edM11, *edM12, *edM21, *edM22, *edDX, *edDY, *edXOffset, *edYOffset;
    void FormShow() override;
    void btnOkClick() override;
};
