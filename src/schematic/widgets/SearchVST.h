#pragma once
// Search bars at the bottom edge of a table window: a text looked for in one column, stepping
// down or up from the current row without wrapping, the first match selected. TSearchBarFrame
// holds what both bars share; TSearchVSTFrame serves a tree grid (SearchGrid.h: a grid panel).
// Ctrl+H on the host shows a hidden bar again with the focus in its search box.
#include <QFrame>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;
class TTreeGrid;
class TTreeNode;

// The comparison of the bars: upper case both unless CaseSensitive; Whole compares the whole
// cell, else T must occur in C (an empty T then never matches).
bool SearchTextMatches(const QString &T, const QString &C, bool CaseSensitive, bool Whole);

class TSearchBarFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TSearchBarFrame(QWidget *parent = nullptr);

    QLineEdit *SearchEdit;
    QToolButton *SearchDownBtn;
    QToolButton *SearchUpBtn;
    QToolButton *HomeBtn;
    QCheckBox *SensetiveCB; // "Регистр"
    QCheckBox *WholeCB;     // "Целиком"
    QToolButton *CloseSBtn;

    // Shows the bar with the focus in its search box.
    void Show();
    // Ctrl+H on Host shows the bar.
    void InstallShortcut(QWidget *Host);
    bool Matches(const QString &Cell) const;

    virtual void SearchDownBtnClick() = 0;
    virtual void SearchUpBtnClick() = 0;
    virtual void HomeBtnClick() = 0;
    void CloseSBtnClick() { hide(); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    class QHBoxLayout *fRow;
};

class TSearchVSTFrame : public TSearchBarFrame
{
    Q_OBJECT
public:
    explicit TSearchVSTFrame(QWidget *parent = nullptr);

    QComboBox *ColumnCBox;

    // The tree searched; fills the column list with its visible columns (a blank caption is
    // offered by the column's index).
    void SetParTree(TTreeGrid *Tree);

    void SearchDownBtnClick() override;
    void SearchUpBtnClick() override;
    void HomeBtnClick() override;

private:
    void Select(TTreeNode *Node);
    TTreeGrid *fParTree = nullptr;
};
