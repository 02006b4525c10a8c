#pragma once
// The equipment cards of heat source schemes with the tabs "Основное" and "Дополнительно": the
// boiler "Паспорт - Котел" (powers in the user's heat-power unit), the heat exchanger, the sensor
// (its four limits over a scale of red, yellow, green, yellow, red bands), the tank and the
// universal card of the seventeen kinds with only a make. "Дополнительно" is the same on all:
// factory number, the responsible person of the source register, dates and notes.
#include "internal_schemes/cards/BasePassports.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class TElRefList;

class TESP_IST_TabbedForm : public TGostBasePassportForm
{
public:
    ~TESP_IST_TabbedForm() override;

    QTabWidget *Tabs;
    QWidget *MainSheet;         // "Основное" (the main panel)
    QWidget *OtherSheet;        // "Дополнительно"
    QLineEdit *DBEdit1;         // "Заводской номер"
    std::unique_ptr<TElRefList> Otvet;  // "Ответственный:"
    QLineEdit *DBEdit4;         // "Дата установки"
    QLineEdit *DBEdit5;         // "Дата посл. ремонта"
    QPlainTextEdit *DBMemo1;    // "Причина и характер ремонта"
    QLineEdit *MarkaEdit;       // "Марка"

protected:
    TESP_IST_TabbedForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode, const QString &Caption);
    // An edit of the main tab bound to a kind-row field: a number, digits or date filter by kind.
    QLineEdit *AddEdit(const QString &Label, const QString &Field, TCardFieldKind Kind);
    // A drop-down list of the main tab whose item index is stored.
    QComboBox *AddList(const QString &Label, const QString &Field, const QStringList &Items);
    // The make's row, last of the main tab.
    void AddMarka();
};

class TESP_IST_KotelForm : public TESP_IST_TabbedForm
{
public:
    TESP_IST_KotelForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);

    QComboBox *KotTipCB;        // "Тип"
    QLineEdit *SoprDB, *RashodEdit;
    QLabel *PowerLabel, *NomPowerLabel;
    QLineEdit *PowerEdit, *NomPowerEdit;   // in the unit of the user's setting
    QCheckBox *UseSetRashodCB;
    QLineEdit *SetRashodEdit, *StanNomDB, *RegNomDB, *IzgDateEdit;

protected:
    void LoadOwn(TClientDataSet &Kind) override;
    bool CheckOwn() override;
    void WriteOwn(TClientDataSet &Kind, const std::function<void()> &Edit) override;
    void SavedOwn() override;

private:
    // The powers as shown by the load or the last stored save.
    QString fLoadedPower, fLoadedNomPower;
    double fPower = 0, fNomPower = 0;
};

class TESP_IST_TeploobmenForm : public TESP_IST_TabbedForm
{
public:
    TESP_IST_TeploobmenForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    QLineEdit *DBEdit10, *DBEdit9, *DBEdit8, *DBEdit7, *DBEdit6, *DBEdit3, *DBEdit2;
};

class TESP_IST_DatchikForm : public TESP_IST_TabbedForm
{
public:
    TESP_IST_DatchikForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    QComboBox *TypeCBox;        // "Тип прибора"
    // Left to right over the scale: the warning band's low, the normal band's low and high, the
    // warning band's high.
    QLineEdit *DBEdit6, *DBEdit9, *DBEdit10, *DBEdit11;
    QWidget *Scale;
};

class TESP_IST_BakForm : public TESP_IST_TabbedForm
{
public:
    TESP_IST_BakForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    QLineEdit *NaporEdit, *VolumeEdit, *MaterialEdit;
};

class TIstok_UniForm : public TESP_IST_TabbedForm
{
public:
    TIstok_UniForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
};

// The power unit of the user's setting: its name and the factor from stored Mcal/h to shown
// values (an unknown setting: Mcal/h).
QString IstokPowerUnit();
double IstokPowerFactor();
