#pragma once
// The dialog "Расчет тепловых потерь": asks the server to recalculate and store the heat losses of
// the pipe sections of the active source, of it and the sources it feeds, or of the selected
// ones, once per network layer, reports each layer's outcome in the message panel and then opens
// the heat-loss summary table. Nothing is computed here.
#include <QDialog>
#include <QJsonObject>
#include <QVector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TCalcTeploPoteriForm : public QDialog
{
    Q_OBJECT
public:
    // The choices of "Источники в расчет".
    enum TCalcArea { caActive, caActivePeriod, caDepends, caSelected };
    struct TLayer
    {
        int Id = 0, Base = 0;
        QString Cap;
    };
    // The settings the parameter object carries.
    struct TLossSettings
    {
        double Tn = 0;
        bool SetTemp = false;
        double TempPomesch = 0, TempPodval = 0;
        int UchVvod = 0;
        bool TPNullRash = false;
        double DolMasRash = 0, UtechKoef = 0;
        bool NeedSys = false;
    };

    explicit TCalcTeploPoteriForm(QWidget *Owner);

    QCheckBox *NormCB, *RaschCB;
    QGroupBox *PeriodGB;
    QComboBox *MonthCB, *YearCB;
    QRadioButton *ActiveRB, *ActivePeriodRB, *DependsRB, *SelectedRB;  // CalcAreaRG
    QPushButton *RaschetBtn;

    TCalcArea CalcArea() const;
    void FormShow();
    void CalcAreaRGClick();
    void RaschetBtnClick();

    // 10 both, 1 only the normative losses, 0 otherwise.
    static int Mode(bool Norm, bool Rasch);
    // The sources text of CalcAllUchTeploPoteri; the selected ones are boiler houses first.
    static QString SourcesText(TCalcArea Area, int ActiveId, const QVector<int> &Selected);
    // The parameter object: Month and Year only for the three choices after "Активный".
    static QJsonObject Params(TCalcArea Area, const TLossSettings &S, int Month, int Year);
    // The years of the list: 2005 to the current year + 5.
    static QStringList Years(int CurrentYear);
    // The layers: every network type when the active network stands for all of them.
    static QVector<TLayer> Layers();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool fShown = false;
};

// The main window's action "Расчет тепловых потерь".
void InstallCalcTeploPoteri();
