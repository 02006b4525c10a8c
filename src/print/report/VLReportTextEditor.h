#pragma once
// "Редактор текста": the text of a report text object, with a tree of what it may hold: the
// standard values, the functions of the formula language and the fields of the band's data
// source. A double click on an entry inserts its placeholder at the caret.
#include <QDialog>
#include <memory>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class TReportShablon;
class TReportTextObject;
class TTreeGrid;
class TTreeNode;

// A node of the tree: headings insert nothing.
struct TParamNode
{
    bool IsGroup = false;
    int Kind = 0; // 0 standard value, 1 data source field, 2 function
    QString Caption;
    QString Name;
    int Index = 0;
};

class TReportTextEditForm : public QDialog
{
    Q_OBJECT
public:
    explicit TReportTextEditForm(QWidget *AOwner = nullptr);
    ~TReportTextEditForm() override;

    TReportShablon *report = nullptr;
    // Setting the object loads its text into the memo.
    TReportTextObject *obj() const { return fObj; }
    void setObj(TReportTextObject *Value);
    QString text() const;

    // The tree built anew from the report and the object.
    void FillParams();
    // What a node inserts; empty for a heading.
    QString Placeholder(const TParamNode &Node) const;
    // A node's placeholder replaces the memo's selection (inserted at the caret without one).
    void InsertNode(TTreeNode *Node);

    QPlainTextEdit *Memo;
    TTreeGrid *ParamsVST;
    QPushButton *CancelBtn, *OkBtn;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    TParamNode *AddNode(TTreeNode *Parent, const TParamNode &Node);
    TReportTextObject *fObj = nullptr;
    std::vector<std::unique_ptr<TParamNode>> fNodes;
    QString fDSName;
    std::vector<TTreeNode *> fGroups;
};
