#pragma once
// Flow velocity limits of drainage pipes ("Скорости"): for the chosen pipe material and drainage
// type, the minimal and maximal velocity of every diameter row, edited in place at full access of
// "Spravochnik_Velocity" and stored as one JSON text (PipesVelocity mode 1). Switching the
// material or type first stores the values on screen for the pair they were read for, when
// they were edited and the user has full access.
#include <QDialog>

class QComboBox;
class QPushButton;
class TTreeGrid;
class TTreeNode;

class TVelocityForm : public QDialog
{
    Q_OBJECT
public:
    explicit TVelocityForm(QWidget *Owner);

    QComboBox *MaterialsCB, *TypesCB;
    TTreeGrid *ValuesVST;
    QPushButton *SaveBtn;
    bool Acc = false;  // full access
    int LastMater = 0; // the pair the grid was read for
    int LastType = 0;
    bool Edited = false; // a value changed since that read

    void FormShow();
    void FillMaterials();
    void FillDrainTypes();
    void FillValuesGrid();
    // Stores the grid for the last read pair; false, with "Проблемы при сохранении!", when the
    // store failed (the values stay).
    bool SaveValues();
    void SaveBtnClick();
    // {"Diams":[{"Id":…,"VMin":…,"VMax":…},…]} in grid order, {} without rows.
    QString ValuesJson() const;
    // A typed velocity: "." and "," both read as the separator; an empty text changes nothing;
    // a text that is not a number is refused with a message and the cell keeps its value.
    void ValuesVSTNewText(TTreeNode *Node, int Column, const QString &Text);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool fShown = false;
    bool fFilling = false;
};
