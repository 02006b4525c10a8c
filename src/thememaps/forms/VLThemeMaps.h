#pragma once
// The list of the stored thematic maps grouped by element type: new maps by kind, editing and
// deleting of the user's own maps.
#include <QString>
#include <QWidget>
#include <vector>

class QToolButton;
class TTreeGrid;
class TTreeNode;

struct TThemeMapNode
{
    bool IsCat = false;
    int Id = 0;
    QString Caption;
    int ObjType = 0;
    int Tip = 0;
    int NetBase = 0;
    int OwnerUser = 0;
    bool IsGlobal = false;
};

class TThemeMapsForm : public QWidget
{
public:
    explicit TThemeMapsForm(QWidget *AOwner);

    TTreeGrid *ThemeMapsVST;
    QToolButton *AddBtn;
    QToolButton *EditBtn;
    QToolButton *DelBtn;
    std::vector<TThemeMapNode> Rows;

    void FillTable();
    // The focused map row; none for no row or a group row.
    const TThemeMapNode *FocusedMap() const;
    void AddMap(int Tip);
    void EditBtnClick();
    void DelBtnClick();

    // Opens the window in the main window, or brings the open one forward.
    static void Open();
    // The open window; none when closed.
    static TThemeMapsForm *Opened();
    // The caption of a map kind; empty outside 0..3.
    static QString KindCaption(int Tip);
    // The caption of a network kind 0..5, "Все" for -1, empty otherwise.
    static QString NetBaseCaption(int NetBase);

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool fFilled = false;
};
