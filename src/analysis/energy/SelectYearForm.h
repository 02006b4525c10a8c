#pragma once
// "Год": the range of years of the chamber radii shown on the schematic.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TSelectYearForm : public QDialog
{
public:
    explicit TSelectYearForm(QWidget *Owner);

    // Reads the years of the two texts into Min and Max: the message to show, empty when both are
    // integers from 1900 to 3000 and Min <= Max.
    static QString CheckYears(const QString &From, const QString &To, int &Min, int &Max);
    // "Готово" (also Ctrl+Enter): closes with OK when the years pass, else shows why.
    void OkBtnClick();

    int aYearMin = 0, aYearMax = 0;
    QLineEdit *YearFromEdit, *YearToEdit; // "Период": "С", "По"
    QPushButton *OkBtn;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
};
