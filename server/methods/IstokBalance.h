#pragma once
// The heat balances of a source over the periods of its network record (IstokBalance).
#include <QDate>
#include <QVariant>

class MethodRegistry;

// A day number (days since 30.12.1899, the time of day as the fraction) as a date; invalid for
// 0, a negative or non-finite number, or one past 31.12.9999.
QDate BalanceDayDate(const QVariant &Days);

// IstokBalance(&IdIstok, &IdNetwork, A, B, Mode) of the session's object:
// 0 positions dspSpisok on aDate, the day before the start of every dated period of the source's
//   network record (the open-ended current row from 1900 has no start), between the day numbers
//   A and B (0: no bound), ascending;
// 1 positions dspSpisok on the period holding day A (the latest start on or before it; the current
//   row when no dated one holds it): SetupQ, RaspQ, Nugdu as stored and PrisoedQ = the design
//   loads of the consumers and substations the source feeds, Gcal/h; no row without a record.
// Any logged-in user of the object reads.
void RegisterIstokBalanceMethods(MethodRegistry &r);
