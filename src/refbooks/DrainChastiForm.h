#pragma once
// Suspended particles of each drainage type ("Количество взвешенных частиц"): the "Значение"
// column edited in place, "Сохранить" stores every row as one JSON text (UchDiametrs mode 21)
// after a question, "Готово" closes without storing. Storing needs full access of
// "Spravochnik_DrainChasti".
#include <QDialog>

class QPushButton;
class TTreeGrid;
class TTreeNode;

class TDrainChastiForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDrainChastiForm(QWidget *Owner);

    TTreeGrid *ValuesVST;
    QPushButton *SaveBtn, *OkBtn;

    void FormShow();
    void FillValuesGrid();
    // Stores the rows; false, with the rows kept and the reason shown, when the store failed.
    bool SaveValues();
    void SaveBtnClick();
    // The JSON text of the rows in grid order: {"Elems":[{"Id":…,"Value":…},…]}, {} without rows.
    QString ValuesJson() const;
    // A typed value: an integer is taken, an empty text changes nothing, anything else is refused
    // with a message and the cell keeps its value.
    void ValuesVSTNewText(TTreeNode *Node, int Column, const QString &Text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool fShown = false;
};
