#pragma once
// Re-projection of the current object: an affine transform fitted to control points, then the
// server re-projects the whole object into a chosen coordinate system.
#include "geo/AffineTransform.h"
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

class TSCTransformForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSCTransformForm(QWidget *parent = nullptr);

    TAffine AffTr;

    QTabWidget *pcPages;
    // Page "Расчет преобразования".
    QTableWidget *PointsGrid;
    QToolButton *btnAddRow, *btnDelRow;
    QLineEdit *edProjCalc;
    QToolButton *btnProjCalc;
    QPushButton *btnCalc;
    QPlainTextEdit *mmResult;
    // Page "Перепроецирование".
    QLineEdit *edM11, *edM12, *edM21, *edM22, *edDX, *edDY, *edMP;
    QLineEdit *edProjRep;
    QToolButton *btnProjRep;
    QPushButton *btnReproject;

    int IdProjCalc() const { return fIdProjCalc; }
    int IdProjRep() const { return fIdProjRep; }
    // The choices of the two projection buttons.
    void SetProjCalc(int id, const QString &caption);
    void SetProjRep(int id, const QString &caption);

    void btnAddRowClick();
    void btnDelRowClick();
    void btnProjCalcClick();
    void btnProjRepClick();
    void btnCalcClick();
    void ReprojectPageShow();
    void btnReprojectClick();
    // The JSON request of the re-projection built from the fields.
    QString ReprojectParams() const;

private:
    void UpdateButtons();
    int fIdProjCalc = 0;
    int fIdProjRep = 0;
};
