#pragma once
// The open-template dialog: the stored templates by name, to open or delete one.
#include <QDialog>

class QComboBox;
class QPushButton;
class QToolButton;

class TPrintOpenShablon : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintOpenShablon(QWidget *Owner);

    // Id 0 and the list filled (done when the dialog is shown).
    void FormShow();
    void LoadData();
    // The stored templates; the first chosen.
    void FillShablons();
    // Closes with OK on the chosen template; without one the list gets the focus.
    void OpenBtnClick();
    // Deletes the chosen template after a question and fills the list again.
    void DeleteBtnClick();

    QComboBox *CaptionCB;
    QPushButton *OpenBtn;
    QToolButton *DeleteBtn;
    // The chosen template's id; 0 when none was chosen.
    int Id = 0;

protected:
    void showEvent(QShowEvent *Event) override;
};
