#pragma once
// Normative temperatures of the coolant and the surroundings ("Температуры теплоносителя и
// окружающей среды"): period groups and the periods of the focused group with their totals, the
// network purposes and, for the focused purpose and period, the temperature regimes. The three
// keys of the selection live in the Tags of PeriodVST (group), TempsVST (purpose) and GroupBox2
// (period); the fill routines enable the regime box while both a purpose and a period are chosen.
#include <QDialog>
#include <QHash>

class QGroupBox;
class QLineEdit;
class QPushButton;
class TTreeGrid;
class TTreeNode;

class TNormTempNosOkrForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNormTempNosOkrForm(QWidget *Owner);

    // A period as its dialog takes it.
    struct TPeriodNode
    {
        int MonthId = 0;
        QString Period;
        double GruntTemp = 0, VozduhTemp = 0, WaterTemp = 0;
        int Chasi = 0;
        bool IsTested = false, IsFilled = false, IsHeating = false;
    };
    // A regime as its dialog takes it.
    struct TTempNode
    {
        QString PodRezhim, ObrRezhim;
        double PodTemp = 0, ObrTemp = 0;
    };

    TTreeGrid *PeriodGroupVST;
    TTreeGrid *PeriodVST;
    TTreeGrid *MainVST;
    TTreeGrid *TempsVST;
    QGroupBox *GroupBox2; // "Значения температуры сетевой воды"
    QLineEdit *AllHoursEdit, *OtopHoursEdit, *NootopHoursEdit, *TGruntEdit, *TVozduhEdit, *THolodEdit;
    // Groups: refresh, add, edit, delete.
    QPushButton *SpeedButton15, *SpeedButton12, *SpeedButton13, *SpeedButton14;
    // Periods.
    QPushButton *SpRefreshSB, *SpeedButton1, *SpeedButton2, *SpeedButton3;
    // Purposes.
    QPushButton *SpeedButton11, *SpeedButton7, *SpeedButton8, *SpeedButton9;
    // Regimes.
    QPushButton *SpeedButton10, *SpeedButton4, *SpeedButton5, *SpeedButton6;
    bool Acc = false; // full access to the book

    // The selection keys.
    int PeriodTag() const;
    int PurposeTag() const;
    int RegimePeriodTag() const;

    void FormShow();
    void FillGroupGrid();
    void FillPeriodGrid();
    void FillNaznGrid();
    void FillTempsGrid();
    void ClearPeriodGrid();
    void ClearTempsGrid();
    void PeriodGroupVSTFocusChanged(TTreeNode *Node);
    void PeriodVSTFocusChanged(TTreeNode *Node);
    void MainVSTFocusChanged(TTreeNode *Node);
    void AddGroup();
    void EditGroup();
    void DelGroup();
    void AddPeriod();
    void EditPeriod();
    void DelPeriod();
    void AddNazn();
    void EditNazn();
    void DelNazn();
    void AddTemp();
    void EditTemp();
    void DelTemp();

    // The display text of a period (the month text, the name in parentheses after it).
    static QString PeriodText(int Month, const QString &Period);
    // The return value of a regime shown when none is stored, by the active network's base.
    static QString DefaultObrRezhim(int Base);

protected:
    void showEvent(QShowEvent *Event) override;

private:
    // Refills Grid from the mode's rows; the row count.
    int Fill(TTreeGrid *Grid, int Mode, const QMap<int, QVariant> &Values, const std::function<void(TTreeNode *)> &Row);
    bool AskDelete(TTreeGrid *Grid) const;

    QHash<int, TPeriodNode> fPeriods;
    QHash<int, TTempNode> fTemps;
    bool fShown = false;
};

// Registers "TNormTempNosOkrForm".
void RegisterNormTempBook();
