#pragma once
// "Отчет об оповещении": the dialling system's report of a damage, by subscriber and contact.
#include "analysis/damage/DamageCall.h"
#include <QDialog>

class QPushButton;
class TTreeGrid;
class TTreeNode;

class TDispCallOtchetForm : public QDialog
{
public:
    explicit TDispCallOtchetForm(QWidget *Owner);

    int Id = 0;
    TCallOtchet Otchet;

    // Reads the report of Id into the tree (empty when there is none).
    void LoadOtchet();
    // The cell text of a node (subscriber or contact).
    QString CellText(TTreeNode *Node, int Column) const;

    TTreeGrid *OtchetVST;
    QPushButton *ExportBtn;

protected:
    void showEvent(QShowEvent *Event) override;
};
