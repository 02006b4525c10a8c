#pragma once
// The editor of one import template ("Редактор текста"): the memo, the tree of the calculator's
// functions and of the file's columns (a double click inserts one) and the colour swatch whose
// code can be inserted.
#include <QDialog>
#include <QStringList>
#include <memory>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TTreeGrid;
class TTreeNode;

// The tree's nodes (the report text editor has nodes of its own).
namespace importtext {
enum class TParamType { std, ds, fnc };

struct TParamNode
{
    bool isGroup = false;
    TParamType tip = TParamType::std;
    QString Caption;
    QString Cod;   // the text inserted
    int ind = 0;
};
} // namespace importtext

class TImportTextEditForm : public QDialog
{
    Q_OBJECT
public:
    explicit TImportTextEditForm(QWidget *parent = nullptr);
    ~TImportTextEditForm() override;

    QStringList params;   // the column names
    QString Gettext() const;
    void Settext(const QString &Value);
    // The swatch colour (red in the low byte).
    int Color() const { return fColor; }
    void SetColor(int Value);

    // The node's text at the caret, replacing the selection; nothing for a group.
    void InsertNode(TTreeNode *Node);
    void ColorBtnClick();
    void InsertColorBtnClick();

    QPlainTextEdit *Memo;
    TTreeGrid *ParamsVST;
    QToolButton *ColorBtn;        // "Цвет"
    QToolButton *InsertColorBtn;  // "Вставить код выбранного цвета в текст"
    QPushButton *OkBtn, *CancelBtn;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void FillParams();
    TTreeNode *AddNode(TTreeNode *Parent, const importtext::TParamNode &Node);
    std::vector<std::unique_ptr<importtext::TParamNode>> fNodes;
    int fColor = 0;
};
