#pragma once
// The window "Элементы схемы": one operation applied to many elements at once. Pending
// operations (move, scale, colours, styles, symbols, line width) change the loaded elements
// only, enable the save/cancel panel and pause the synchronisation until "Сохранить" stores them
// in one server call or "Отменить" reloads them; immediate operations (into a contour, into a
// network, deletion, buffer zones) go to the server at once. Each opening makes a new window,
// shown without blocking, that frees itself when closed; the editor state holds mdGroupEdit while
// any such window is open.
#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// What the window needs of the windows above it, filled by the main window.
struct TObjActionsLinks
{
    // The contour dialog in selection mode: true with the chosen contour's id and name.
    std::function<bool(QWidget *Parent, int &Id, QString &Caption)> ChooseKontur;
    // The main window's "Групповое редактирование", "Инфо" and "Редактор" enabled or not.
    std::function<void(bool Enabled)> EnableMainActions;
    // The main window's "Снять выделение".
    std::function<void()> Unselect;
};
extern TObjActionsLinks ObjActionsLinks;

class TObjActionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TObjActionsForm(QWidget *parent = nullptr);
    ~TObjActionsForm() override;

    // The page indexes of GroupElemsPG.
    enum TPage { pgMove, pgScale, pgKontur, pgNetwork, pgStyle, pgSymbols, pgDelete, pgBuffer };

    QTabWidget *GroupElemsPG;
    QLineEdit *XMoveEdit, *YMoveEdit;
    QPushButton *MoveViewBtn;
    QLineEdit *XScaleEdit, *YScaleEdit;
    QPushButton *ScaleViewBtn;
    QLineEdit *KonturEdit;
    QPushButton *ChooseKonturBtn;
    QCheckBox *KonturUnselectCB;
    QPushButton *ToKonturBtn;
    QComboBox *NetworksCB;
    QCheckBox *NetworkUnselectCB;
    QPushButton *ToNetworkBtn;
    QPushButton *StyleColorBtn, *FillColorBtn, *BorderColorBtn;
    QComboBox *LineStyleCB, *FillStyleCB;
    QPushButton *LineStyleBtn, *FillStyleBtn;
    QLineEdit *WidthEdit;
    QPushButton *WidthBtn;
    QComboBox *TypeCB, *SymbolCB;
    QPushButton *SymbolBtn;
    QPushButton *DeleteBtn;
    QComboBox *LayerCB;
    QLineEdit *RadiusEdit;
    QPushButton *BufferColorBtn;
    QPushButton *BufferBtn;
    QWidget *SaveCancelPanel;
    QPushButton *CancelBtn, *SaveBtn;

    // The contour chosen for "В контур" (-1 none) and the colours of the swatches.
    int fIdKontur = -1;
    int fStyleColor = 0;
    int fBufferColor = 0xFF;
    // The move edits hold an entered offset.
    int XMoveTag = 0, YMoveTag = 0;

    // Changes wait for "Сохранить" or "Отменить".
    bool Pending() const;
    // The page "Перемещение" is shown and enabled: a Ctrl-drag moves the operation set.
    bool MovePageActive() const;
    // A Ctrl-drag moved the operation set by (dX, dY): the move edits take the amounts.
    void GroupMovedBy(double dX, double dY);

    void MoveViewClick();
    void ScaleViewClick();
    void FillColorClick();
    void BorderColorClick();
    void LineStyleClick();
    void FillStyleClick();
    void SymbolClick();
    void WidthClick();
    void SaveClick();
    void CancelClick();
    void ChooseKonturClick();
    void ToKonturClick();
    void ToNetworkClick();
    void DeleteClick();
    void BufferClick();

    // The page's lists, filled at its first activation.
    void FillPage(int Page);
    void FillSymbols();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // A pending operation: run inside the wait window; what it returns, or the error text when it
    // fails, is shown afterwards; then the panel is enabled and the synchronisation paused.
    void RunPending(const QString &ErrorText, bool Repaint, const std::function<QString()> &Work);
    void SetPending(bool On);
    void MoveEditChanged(QLineEdit *Edit, int &Tag);
    bool fShown = false;
    bool fFilled[pgBuffer + 1] = {};
};

// Opens a new window (the main window's "Групповое редактирование" after its checks).
TObjActionsForm *ShowObjActionsForm(QWidget *Owner);
