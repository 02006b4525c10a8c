#pragma once
// One diameter row of a price list: the stored costs and coefficients (number edits), the service
// life (digits, "20" at first). OK only when all eight convert.
#include "shell/dialogs/EditDialog.h"
#include <QVector>

class QLineEdit;

class TEditPriceValueForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TEditPriceValueForm(QWidget *Owner);

    QLineEdit *DiamEdit;
    QLineEdit *NewBuildEdit, *KapRemPEdit, *KapRemKEdit, *TekRemPEdit, *TekRemKEdit, *ReconstrPEdit, *ReconstrKEdit;
    QLineEdit *WorkYearsEdit;

    void FormShow() override {}
    void btnOkClick() override;
    // The first edit that does not convert, after "Неверное значение параметра!" (focused); none
    // when all do.
    QLineEdit *CheckValues();
    // The seven numbers in the row's order: NewBuild, KapRemP, TekRemP, RekonstrP, KapRemK,
    // TekRemK, RekonstrK.
    QVector<double> Values() const;
    int WorkYears() const;
};
