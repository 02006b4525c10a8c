#pragma once
// The modal card of one valve record of a chamber ("Паспорт: Задвижка"): for the supply and the
// return pipe of a pipe end, whether a valve is installed, whether it is a working one, its name,
// degree of opening in per cent, catalogue type, diameter, connection, dates and note. A new
// record is made on the server when the card loads and removed again when the card is left
// without a save. With the object's switching journal on, a changed opening is saved only after
// its switching event was recorded.
#include "cards/common/ElemCardForm.h"
#include <QDialog>
#include <QVector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class TValveSideFrame;

class TTKZadDatForm : public QDialog
{
public:
    explicit TTKZadDatForm(QWidget *Owner);
    ~TTKZadDatForm() override;

    // Reads the record (a new one on the end of IdPipe when Id is 0); raises EAbort
    // "Не удалось найти данные по объекту Задвижка" when there is none; then the access levels.
    void LoadData();
    // Writes what the user changed; false when nothing was stored (told to the user).
    bool SaveData();
    void OkBtnClick();
    void ApplyBtnClick();
    void CancelBtnClick();
    void PodCheckClick();
    void ObrCBoxClick();
    void SpeedButton5Click();

    // The opening position of an edit's text: empty or no integer 0, above 100 100.
    static int PositionOf(const QString &Text);

    int Id = 0, IdPipe = 0, IdTK = 0, IdObject = 0, IdKontur = 0;
    QLineEdit *NaprEdit;
    QTabWidget *POPageControl;
    struct TSide
    {
        TValveSideFrame *Frame = nullptr;
        QCheckBox *IsWorkCB = nullptr;    // "Рабочая"
        QLineEdit *NameEdit = nullptr;    // "Наименование"
        QSlider *StepTB = nullptr;        // 0..100
        QLineEdit *StepEdit = nullptr;    // digits
        int OldStep = 0;                  // the position as loaded or last stored
        bool LoadedSetup = false;
    };
    TSide Pod, Obr;
    QPushButton *OkBtn, *ApplyBtn, *CancelBtn;

protected:
    void reject() override;
    // The text of a refused write.
    virtual QString RefusalText() const;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildSide(TSide &S, const QString &Suffix);
    void Toggle(TSide &S);
    void ApplyAccessRules();
    // The switching events of the changed openings; false when one was not recorded.
    bool AskSwitchEvents(bool &Recorded);
    QVector<TCardField> fFields;
    bool fCreated = false;   // the record was made by this card and not saved yet
};

// Shows Card modally for a valve record (Id 0: a new one on the end of IdPipe); EAbort of a
// missing record reaches the caller.
void RunValveCard(TTKZadDatForm &Card, int Id, int IdPipe, int IdTK, int IdObject);

// Fills EdgeLinks.ShowZadPassport: the chamber valve card on heating networks.
void InstallChamberValveCard();
