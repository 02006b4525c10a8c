#pragma once
// The dialog of one metering instrument of a metering node: its kind, make, place, inventory
// number, responsible person, diameter, length, dates and note; a save works out its hydraulic
// resistance and writes the row straight to the server (SchetchikPribors 2 new, 3 existing).
#include <QDialog>
#include <QVariant>
#include <QVector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TEditPriborForm : public QDialog
{
public:
    explicit TEditPriborForm(QWidget *Owner);

    // Fills the controls: a new instrument (Id below 1) only its two lists; else the stored row.
    void LoadPribor();
    // Writes the instrument: a new one whole, a stored one only what the user changed, with the
    // resistance worked out again. False, with nothing written, when a text is no value of its
    // field ("Некорректное значение поля "…"!", the control focused) or the server refuses.
    bool SavePribor();
    // The resistance of the diameter and length typed (0 for texts that are no numbers).
    double CalcSopr() const;
    // The makes of the chosen kind after "Не указано" (0); the last row of id Wanted is chosen,
    // else "Не указано".
    void FillMarks(int Wanted);
    // The responsible persons after "Не указано" (0), chosen as FillMarks does.
    void FillOtvet(int Wanted);
    // Saves; stored: result 1. Else "Ошибка сохранения" where nothing else was told; the dialog stays.
    void OkBtnClick();
    // Result 7; nothing written.
    void CancelBtnClick();
    void TypeCBChange();

    int Id = 0;          // the instrument; 0 for a new one
    int IdParent = 0;    // its metering node
    int IdObject = 0;

    QComboBox *TypeCB, *PlaceCB, *MarkaCB, *OtvetCBox;
    QLineEdit *InventEdit, *DiamEdit, *DlinaEdit, *SetupDateEdit, *PoverkaDateEdit;
    QPlainTextEdit *DopInfoMemo;
    QPushButton *OkBtn, *CancelBtn;

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    // A control, the row's field and the label named when its text is no value of the field.
    struct TPriborField
    {
        QWidget *Control;
        const char *Field;
        QString Label;
        QVariant Loaded;   // the control's state after the load
    };
    QVector<TPriborField> fFields;
    double fLoadedSopr = 0;
    bool fTold = false;   // the last save told the user why it stopped
    bool fShown = false;
};
