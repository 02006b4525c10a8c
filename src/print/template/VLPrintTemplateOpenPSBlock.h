#pragma once
// The open-block dialog: the stored blocks with their kinds, to load or delete one.
#include <QDialog>
#include <memory>
#include <vector>

class QToolButton;
class TTreeGrid;
class TTreeNode;

// A row of the grid.
struct TBlockNode
{
    int Id = 0;
    QString Caption;
    int typeBlock = 0;
};

class TPrintOpenBlockForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintOpenBlockForm(QWidget *Owner);
    ~TPrintOpenBlockForm() override;

    // The stored blocks, one row each.
    void FillGrid();
    // The kind's name in the grid ("Схема" .. "Линия"); empty for another number.
    static QString GetTypeStr(int Type);
    // Closes with OK on the focused row; nothing without one.
    void btnOpenClick();
    // Deletes the focused row's block after a question.
    void DelBtnClick();

    TTreeGrid *blockVST;
    QToolButton *LoadBtn;
    QToolButton *DeleteBtn;
    // The chosen block's id and kind number.
    int Id = 0;
    int typeBlock = 0;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    TBlockNode *NodeData(TTreeNode *Node) const;
    std::vector<std::unique_ptr<TBlockNode>> fRows;
};
