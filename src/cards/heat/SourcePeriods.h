#pragma once
// The group "Период работы" of the source dialogs that keep a record per period of validity of a
// source in a network (heads and flows, hot-water temperatures): the period list ("dd.MM.yyyy -
// dd.MM.yyyy", "Настоящее время" for the open-ended current record) and the buttons that add,
// date and delete a period through "Период действия". The record shown is written before another
// is shown; the owner writes and reads it through SaveShown and LoadShown.
#include <QDate>
#include <QGroupBox>
#include <QMap>
#include <QVariant>
#include <QVector>
#include <functional>

class QComboBox;
class QToolButton;
class TClientDataSet;
class TServerArg;
class TSetPeriodForm;

// The IstokNetworkParams modes of one kind of period record.
struct TSourcePeriodModes
{
    int List = 10, Create = 11, Dates = 12, Delete = 13;
};

class TSourcePeriodsBox : public QGroupBox
{
public:
    TSourcePeriodsBox(QWidget *Parent, TSourcePeriodModes Modes);

    // The list from the server; the period IdPeriod selected, or with Inside valid the last one
    // holding that date strictly inside; the first when none matches. Then its record is read.
    // Returns the number of periods.
    int FillPeriods(int IdPeriod, QDate Inside = QDate());
    // Writes the shown record, then shows the selected one; a refused write keeps the shown one.
    void PeriodCBChange();
    void AddPeriodBtnClick();
    // The dates of a dated period; "Настоящее время" cannot be edited or deleted.
    void EditPeriodBtnClick();
    void DelPeriodBtnClick();
    int SelectedPeriod() const;

    int IdIstok = 0, IdNetwork = 0;
    // The period whose record the owner's controls hold (-1 none); the owner sets it in LoadShown.
    int Shown = -1;
    // Writes the shown record; false keeps it shown (the owner has told why).
    std::function<bool()> SaveShown;
    // Reads the selected period's record into the owner's controls.
    std::function<void(int IdPeriod)> LoadShown;

    QComboBox *PeriodCB;
    QToolButton *AddPeriodBtn, *EditPeriodBtn, *DelPeriodBtn;

private:
    // Dates a period: made by the create mode with the dates given, or the dates mode's row with
    // the dates asked for; the list refilled with it after the server took them.
    void DatePeriod(int IdPeriod, int Mode, TSetPeriodForm *Dates);
    void SelectShown();
    TSourcePeriodModes fModes;
    bool fSwitching = false;
};

// A period's list text: its two dates, or "Настоящее время" for the current record.
QString SourcePeriodText(int IdPeriod, const QString &DateB, const QString &DateE);

// Positions a source's record with Method(Args) in Ds and writes Values (field, value) into it;
// false, with Failed told, when there is no record or the server refuses it.
bool WriteSourceRecord(TClientDataSet &Ds, const QString &Method, const QVector<TServerArg> &Args, const QMap<QString, QVariant> &Values,
                       const QString &Failed);
