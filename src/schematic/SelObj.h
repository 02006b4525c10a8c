#pragma once
// "Выделяемые элементы": which element types the selection rectangle picks, whether manual
// selection keeps to the active contour, and three selections over the marked types (all
// visible elements, the active contour's, the active layer's).
#include <QDialog>

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

class TSelObjForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelObjForm(QWidget *AOwner = nullptr);

    void FormShow();
    void CurKontCBClick();
    void SelObjCLBClickCheck(QListWidgetItem *Item);
    void CheckAllSBClick() { SetAll(true); }
    void UnCheckAllSBClick() { SetAll(false); }
    void SelectAllBtnClick();
    void SelKonturBtnClick();
    void SelLayerBtnClick();

    QListWidget *SelObjCLB;
    QToolButton *CheckAllSB;
    QToolButton *UnCheckAllSB;
    QPushButton *SelKonturBtn;
    QPushButton *SelLayerBtn;
    QPushButton *SelectAllBtn;
    QCheckBox *CurKontCB;

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;

private:
    void SetAll(bool Checked);
    bool fFilling = false;
};

// Opens the dialog modally and repaints the schematic windows after (acSelectElemsParam).
void ShowSelObjForm(QWidget *Owner);
