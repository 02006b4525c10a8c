#pragma once
// The valve switching event and the journal filter as the server takes them (compact JSON, keys
// in a fixed order), and the texts the journal shows and prints.
#include <QDate>
#include <QString>

// One switching event; openings in whole per cent, DateFact a day serial (0: not given).
struct TArmSwitchEventData
{
    int IdArm = 0, IdTK = 0, IdObject = 0, IdUser = 0, Reason = 0;
    QString FIOFact;
    double DateFact = 0;
    int OldSost = 0, NewSost = 0;
    QString Info;
    bool InSchem = false, IsPod = true;
};
QString ArmSwitchEventJson(const TArmSwitchEventData &E);

// A stored opening (fraction) in whole per cent, rounded to the nearest (0.29 -> 29).
int ArmPercentOf(double Fraction);

// The journal's filter row; TipSeti -1 for no choice.
struct TArmJournalFilter
{
    bool From = false, To = false;
    double DFrom = 0, DTo = 0;
    bool FromF = false, ToF = false;
    double DFromF = 0, DToF = 0;
    int Reason = 0;
    QString FIOF, FIOP, TKCap, ZadCap;
    int TipSeti = -1;
    QString Predpr, Filial, Magistral, Istok, Diam, OldSost, NewSost;
};
QString ArmJournalFilterJson(const TArmJournalFilter &F);

// The printed period line: "период: " and the bounds that are on, or "за все время".
QString ArmJournalPeriodLine(bool From, bool To, const QDate &DFrom, const QDate &DTo);
// Cell texts: an opening fraction in per cent with two decimals, a diameter in general format,
// a day serial as "dd.MM.yyyy hh:mm" (empty for 0).
QString ArmJournalPercentText(double Fraction);
QString ArmJournalDiamText(double Diam);
QString ArmJournalDateText(double Serial);
// The day serial of a date (days since 30.12.1899).
double ArmJournalDaySerial(const QDate &D);
