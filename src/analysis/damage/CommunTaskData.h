#pragma once
// What the cut-off task windows share: the valves and buildings of the cut-off data, the
// documents the damage record stores (valve lists, buildings, the valve ids sent back to the
// server) and the window arithmetic (drain volumes, repair and work times, cooling times).
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

// One valve of a list (used, drain) or of the candidate tree; Path holds the valve's code.
struct TZadInfo
{
    bool TKSchem = false;
    int Id = 0;
    int IdTK = 0;
    QString TKCap;
    bool isPod = true;
    QString Caption;
    QString Path;
};

// One building cut off; loads as stored (Mcal/h), water flow in t/h.
struct TPotrRec
{
    int Id = 0, Tip = 0;
    QString Caption;
    int People = 0, Category = 0;
    double OtopR = 0, OtopT = 0, GVSR = 0, GVST = 0, VentR = 0, VentT = 0, Z = 0, Rashod = 0;
    QString Contacts;
};

// The cut-off data's text as an object; an empty object for a text that is empty or no object.
QJsonObject CutOffObject(const QString &Text);
// A valve object of the cut-off data (IsPod given by the caller: its array or its own key).
TZadInfo ZadOf(const QJsonObject &O, bool IsPod);
// The buildings of the cut-off data's "Potr" array.
QVector<TPotrRec> PotrsOf(const QJsonObject &Data);
// Item text of a valve: "Caption (Cod)".
QString ZadText(const TZadInfo &Z);

// The valve-list document: ZadsP/ZadsO of valve objects (a side without valves has no key).
QString ValveListDoc(const QVector<TZadInfo> &Zads);
// The valve-ids document sent with given valves (ZadsP/ZadsO of {Id}; no key for an empty side).
QString ValveIdsDoc(const QVector<TZadInfo> &Zads);
// The buildings document: "Potr" of the buildings with an id above 0 (water: Rashod, no loads).
QString BuildingsDoc(const QVector<TPotrRec> &Potrs, bool Water);

// Volume of the drained pipes (m3 from Diam in mm and Dlina in m); Length gets the summed length.
double DrainVolume(const QJsonArray &Sliv, double *Length = nullptr);
// Repair time of a line, hours: 6 x (1 + (0.5 + 0.0015 L) x (D/1000)^1.2); 0 when the power
// has no value (a negative diameter).
double RepairTime(double D, double L);
// Whole minutes between the two moments (seconds dropped), in either order, as hours.
double WorkTimeHours(const QDateTime &Begin, const QDateTime &End);
// The shortest cooling time of the buildings counted: not of category 1, with a design heating
// load; a Z of 0 counted first leaves the minimum to the next; 0 when none.
double MinCoolingTime(const QVector<TPotrRec> &Potrs);
// A number through a printf format ("%.2f", "%5.3f") with the locale's decimal separator.
QString FloatText(const char *Format, double V);
// The shortest decimal text of a number in the locale's format.
QString ShortestText(double V);
// A typed number in the locale's format (a point taken as well); 0 for an empty text; false
// when it is no number.
bool TypedNumber(const QString &Text, double &Value);
