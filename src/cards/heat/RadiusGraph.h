#pragma once
// The graph of a chamber's radius record: the load each diameter can carry against its supply
// radius, one line ascending by the radius, from the record's table of value pairs.
#include <QDialog>

class QChartView;
class QLineSeries;
class QPushButton;

class TRadiusGraphForm : public QDialog
{
public:
    explicit TRadiusGraphForm(QWidget *Owner);

    // The line from a table text {"Diams":[{"V":..,"R":..}, ...]}: one point per V (a later
    // element with the same V wins), ascending. An empty text leaves the chart empty; a text that
    // is no such table too, with "Нет данных для построения графика".
    void FillDiams(const QString &DiamsR);
    // "В память": the chart on white to the clipboard.
    void CopyBtnClick();

    QChartView *Chart1;
    QLineSeries *Series1;
    QPushButton *CopyBtn;
};
