#pragma once
// The bookmarks panel of the main window: the list of the open object's bookmarks, with the
// buttons that add the current view, delete the focused bookmark and jump to it.
#include <QFrame>

class QToolButton;
class TTreeGrid;
class TTreeNode;

class THotPointsFrame : public QFrame
{
    Q_OBJECT
public:
    explicit THotPointsFrame(QWidget *parent = nullptr);

    TTreeGrid *HotPointsVST;
    QToolButton *AddBtn;
    QToolButton *DeleteBtn;
    QToolButton *GoToBtn;

    void AddBtnClick();
    // Asks first; nothing without a focused bookmark.
    void DeleteBtnClick();
    void GoToBtnClick();

private:
    // The focused bookmark's index; -1 when none.
    int FocusedIndex() const;
};
