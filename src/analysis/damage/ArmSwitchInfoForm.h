#pragma once
// "Событие переключения": one valve switching event, new or stored, written to the journal by
// "Готово" (ArmSwitchJournal 1); the dialog closes with OK only once it is stored.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The reason choice: None (id 0) first, then the book in the server's order; None chosen.
void FillArmSwitchReasons(QComboBox *Box, const QString &None);

class TArmSwitchInfoForm : public QDialog
{
    Q_OBJECT
public:
    explicit TArmSwitchInfoForm(QWidget *Owner);

    int Id = 0;           // 0: a new event
    int IdArm = 0, IdTK = 0, IdObject = 0;
    int OldSost = 0, NewSost = 0;   // per cent
    bool InSchem = false;
    bool IsPod = true;
    // Shows the swap button.
    void SetCanChange(bool Value);

    // Reads the stored event (Id > 0) and fills the boxes; done once, at the first show.
    void LoadEvent();
    // "Готово": true when the event was stored (the dialog is then accepted).
    bool SaveEvent();
    // The event's JSON text as "Готово" sends it.
    QString EventJson() const;

    QComboBox *ReasonCB;
    QLineEdit *MasterEdit, *OldEdit, *NewEdit;
    QCheckBox *DateFactCB;
    QDateTimeEdit *DateFactDTP;
    QToolButton *NowBtn, *SwapBtn;
    QPlainTextEdit *InfoMemo;
    QPushButton *OkBtn, *CancelBtn;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void ShowStates();
    bool fLoaded = false;
};
