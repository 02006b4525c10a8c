#pragma once
// Editor of one category of the coordinate-system reference book.
#include "geo/forms/SysCoordBaseForm.h"

class QLineEdit;
class QCheckBox;
class QPushButton;

class TEditSCCatForm : public TSCDialog
{
    Q_OBJECT
public:
    explicit TEditSCCatForm(QWidget *parent = nullptr);

    int Id = 0;   // 0 = a new category

    QLineEdit *edCaption;
    QCheckBox *cbVisible;
    void FormShow() override;
    void btnOkClick() override;
};
