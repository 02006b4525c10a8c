#pragma once
// "Характеристика насосной группы": the head against flow of a pumping station's pump group as the
// server builds it for the flow range, number of points, head and direction the user chooses,
// with a vertical line at the station's actual flow. Non-modal, stay-on-top, freed when closed;
// several may be open.
#include <QDialog>

class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TNasosGraphicForm : public QDialog
{
public:
    explicit TNasosGraphicForm(QWidget *Owner);

    // Reads the station's state (NasosChart 1) and fills the heads, flows and the flow range.
    void FormShow();
    // The excess head: the head typed less the station's elevation; 0 while it is no number.
    void HEditChange();
    // Direction: the head caption, the head and the end of the flow range of that line.
    void TypeCBChange();
    // "Построить": the curves replaced by the server's answer; a range, number of points or head
    // that cannot be read is told ("Неверное значение параметра!") and nothing is drawn.
    void BtnClick();
    // "В память": the chart on white to the clipboard.
    void CopyBtnClick();
    // The request text of the present inputs; empty (told, the field focused) when one is bad.
    QString RequestText();

    int Id = 0;
    int IdObject = 0;
    double Geo = 0, NP = 0, NO = 0, GFP = 0, GFO = 0;
    QLineEdit *StartGEdit, *EndGEdit, *PointsEdit, *HEdit, *HIzbEdit, *GfPEdit, *GfOEdit;
    QLabel *NaporLabel;
    QComboBox *TypeCB;
    QPushButton *Btn, *CopyBtn;
    QChartView *NasosChart;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    bool fShown = false;
};
