#pragma once
// The two ventilation system cards of a consumer or substation, one card told apart by its
// options: "Паспорт: Вентиляция ВВ" computes its load from the air flow and the air
// temperatures before and after the heater (or the air flow from the load), "Паспорт: Вентиляция
// НВ" keeps the required indoor temperature. Both share the state list that mirrors the inlet's
// pipes, the date, the presenter, the notes and the device list.
#include "cards/consumer/SystemCardForm.h"
#include <QSet>

class QCheckBox;
class QPlainTextEdit;

// What differs between the two ventilation cards.
struct TVentOptions
{
    int Kind = 7;
    QString KeyPrefix;        // "Vvv" or "Vnv"
    QString ContractLabel;    // the contract load's label before the unit
    QString DiamLabel;        // the orifice diameter's label
    QString SystemApplyText, InletApplyText;
    bool AirFlow = false;     // the air flow with its load computation (ВВ)
    bool VolumeWithState = false;   // volume and notes under the state's key (НВ), else the heat's
};

class TVentForm : public TSystemCardForm
{
public:
    TVentForm(QWidget *Owner, const TVentOptions &Options);

    // Heat load shown (user's unit) of air flow L, m³/h, heated from T1 to T2, °C; 0 when the
    // temperatures leave no divisor.
    static double LoadOfAir(double L, double T1, double T2, double Factor);
    // The air flow that gives the shown load N; 0 when there is no divisor.
    static double AirOfLoad(double N, double T1, double T2, double Factor);

    // "Состояние" sets both inlet pipes; the inlet pipes set "Состояние".
    void SCboxChange();
    void IsPodCBClick();
    // Which of load and air flow is typed (never opening what access closed).
    void CalcNagrCBoxClick();
    void TempVhEditChange(QLineEdit *Edit);
    void ProizvEditChange();
    void NagrEditChange();
    void NagrESEditChange(QLineEdit *Edit);

    // How often each change handler ran.
    struct TRuns
    {
        int Temp = 0, Proizv = 0, Nagr = 0, NagrES = 0;
    } Runs;

    QLineEdit *KolShaibEdit, *DiamEdit, *SoprEdit, *DBEdit16, *DBEdit17;
    QPlainTextEdit *DBMemo1;
    QComboBox *SCbox;
    QCheckBox *CalcNagrCBox = nullptr;
    QLineEdit *ProizvEdit = nullptr, *TempVhEdit = nullptr, *TempVihEdit = nullptr;
    QLineEdit *TemperDBEdit = nullptr;

protected:
    void BeforeLoad() override;
    void LoadOwn() override;
    void ApplyAccessOwn() override;

private:
    double Value(const QLineEdit *Edit) const;
    // Writes Edit with its own change handler suspended.
    void Put(QLineEdit *Edit, const QString &Text);
    void ZeroIfEmpty(QLineEdit *Edit);
    void LoadFromAir();
    void AirFromLoad();
    bool Quiet(const QLineEdit *Edit) const { return fQuiet || fSuspended.contains(Edit); }

    TVentOptions fOptions;
    bool fQuiet = true;
    int fTeploLevel = 2;
    QSet<const QLineEdit *> fSuspended;
};

class TVvvForm : public TVentForm
{
public:
    explicit TVvvForm(QWidget *Owner);
    QLineEdit *NagrEdit, *NagrESEdit;
};

class TVnvForm : public TVentForm
{
public:
    explicit TVnvForm(QWidget *Owner);
    QLineEdit *KolShaibDBEdit, *DiamDBEdit, *SoprDBEdit;
};

// Registers "TVvvForm" and "TVnvForm".
void InstallVentCards();
