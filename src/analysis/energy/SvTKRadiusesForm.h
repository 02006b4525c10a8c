#pragma once
// "Радиусы": per heat chamber and year the heat-supply radius of the active source with its
// load, pipe material, laying type, price book and admissible losses, over a range of years.
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;
class QToolButton;
class TSearchVSTFrame;
class TTreeGrid;
class TTreeNode;

class TSvTKRadiusesForm : public QWidget
{
public:
    struct TResNode
    {
        int Id = 0;
        int IdTK = 0;
        QString Cap;
        int Year = 0;
        double Nagr = 0;       // Gcal
        QString MatCap;
        int Prokl = 0;         // laying type, 1 to 5
        QString PricesCap;
        double DopTPoteri = 0; // %
        double DopGPoteri = 0; // %
        double R = 0;          // km
    };

    explicit TSvTKRadiusesForm(QWidget *Owner);
    ~TSvTKRadiusesForm() override;
    TSvTKRadiusesForm(const TSvTKRadiusesForm &) = delete;
    TSvTKRadiusesForm &operator=(const TSvTKRadiusesForm &) = delete;

    // The caption of a laying type: its name for 1 to 5, the number itself otherwise.
    static QString ProklCaption(int Prokl);
    // "Обновить данные": the records of the years of "с" and "по"; a year that is not an integer
    // is told and leaves the table empty.
    void RefreshBtnClick();
    // "Показать на схеме текущий элемент".
    void ShowBtnClick();
    void ExcelBtnClick();

    static TResNode *Row(const TTreeNode *Node);
    QString CellText(TTreeNode *Node, int Column) const;

    TTreeGrid *RadiusVST;
    TSearchVSTFrame *SearchVSTFrame;
    QLineEdit *YearFromEdit, *YearToEdit; // "Период, года": "с", "по"
    QPushButton *RefreshBtn, *ShowBtn, *ExcelBtn;
    QToolButton *ShowSelBtn; // "Выводить в таблицу, только выделенные на схеме элементы"

private:
    void BuildControls();
    void LoadRows();

    std::vector<std::unique_ptr<TResNode>> fRows;
};
