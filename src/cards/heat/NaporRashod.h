#pragma once
// The heads and flows of a heat source in one network type, per period of validity: whether it
// takes part in the calculation, the network's purpose, the fixed heads, the fixed or greatest
// flow and make-up, the capacities and the energy-efficiency figures. The shown period is
// written before another is shown; a period whose values fail a check stays shown.
#include "model/SchemObjectLinks.h"
#include <QDate>
#include <QDialog>
#include <QMap>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TSourcePeriodsBox;

class TNapornRashodForm : public QDialog, public TVLPassport
{
public:
    explicit TNapornRashodForm(QWidget *Owner);

    // Opened for an element: the source, the active network and the right "Kot_Dat_Ras".
    void Init(TSchemObject *_Element) override;
    int Id() const override { return IdIstok; }
    QWidget *Form() override { return this; }

    // The periods from the server, IdPeriod selected (the first filling: the period holding the
    // active date strictly inside, when a date is active), then its record shown.
    void FillPeriods(int IdPeriod);
    // Writes the shown record, then shows the selected one; a refused write keeps the shown one.
    void PeriodCBChange();
    // The purposes of networks, Id chosen (else the first).
    void FillTipSeti(int Id);
    // False after a refused check (told, focus on the edit); nothing written then.
    bool CheckValues();
    void OkBtnClick();
    void CancelBtnClick();
    void AddPeriodBtnClick();
    void EditPeriodBtnClick();
    void DelPeriodBtnClick();
    // The user's energy defaults into the five energy edits.
    void FillEnergyBrnClick();

    int IdIstok = 0, IdNetwork = 0, AccEdit = 0;

    TSourcePeriodsBox *Periods;
    QComboBox *PeriodCB, *InWorkCBox, *TipSeteiCB;
    QToolButton *AddPeriodBtn, *EditPeriodBtn, *DelPeriodBtn;
    QGroupBox *PeriodGB, *EnergyGB;
    QCheckBox *NaporPCB, *NaporOCB, *FixRashodCB, *FixPodpitkaCB;
    QLineEdit *NaporPEdit, *NaporOEdit, *FixRashodEdit, *MaxRashodEdit, *FixPodpitkaEdit, *MaxPodpitkaEdit;
    QLineEdit *SetupQEdit, *RaspQEdit, *NugduEdit;
    QLineEdit *KPDIstEd, *KPDNasEd, *OtopSezEd, *ToplivoEd, *EnergyEd;
    QPushButton *FillEnergyBtn, *OkBtn, *CancelBtn;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void FormShow();
    void ApplyAccess();
    // Reads the selected period's record into the controls.
    void LoadPeriodData();
    // Writes the shown record (Tag of the list 0 or above): the checks, then the changed values
    // only. False when a check refused it or the server did not take it.
    bool SavePeriodData();
    // What the controls hold now, as the stored record: a save writes only what differs.
    void RememberShown();
    int SelectedPeriod() const;

    QDate fDefData;       // chooses the first period shown; none afterwards
    bool fFirstShow = true;
    QMap<QString, QString> fLoaded;   // the shown record's texts and flags by field
};

// The dialog for a source and network with that right to change, shown modally.
void ShowNapornRashod(QWidget *Owner, int IdIstok, int IdNetwork, int AccEdit);
