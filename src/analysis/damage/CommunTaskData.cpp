/*
 * Reads the JSON of a cut-off task into valve and building records, writes such records back as
 * compact JSON text, and does the volume, time and number-text calculations around them. Reading
 * starts with CutOffObject, whose parts go to ZadOf and PotrsOf; writing shares one valve routine
 * for full and Id-only lists. The functions keep no state between calls. Missing or wrongly typed
 * JSON values become defaults, not errors.
 */
#include "analysis/damage/CommunTaskData.h"
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

QJsonObject CutOffObject(const QString &Text)
{
    // Broken text and a root that is not an object both come out as an empty object, so a caller
    // cannot tell them from "{}".
    const QJsonDocument d = QJsonDocument::fromJson(Text.toUtf8());
    return d.isObject() ? d.object() : QJsonObject();
}

TZadInfo ZadOf(const QJsonObject &O, bool IsPod)
{
    TZadInfo z;
    z.TKSchem = O.value(QStringLiteral("TKSchem")).toBool();
    z.Id = O.value(QStringLiteral("Id")).toInt();
    z.IdTK = O.value(QStringLiteral("IdTK")).toInt();
    z.TKCap = O.value(QStringLiteral("TKCap")).toString();
    z.Caption = O.value(QStringLiteral("Caption")).toString();
    z.Path = O.value(QStringLiteral("Cod")).toString();
    // The side is not in the valve's own JSON: the caller supplies it, since ZadsDoc separates the
    // sides by array, ZadsP or ZadsO.
    z.isPod = IsPod;
    return z;
}

QVector<TPotrRec> PotrsOf(const QJsonObject &Data)
{
    QVector<TPotrRec> out;
    for (const QJsonValue &v : Data.value(QStringLiteral("Potr")).toArray()) {
        const QJsonObject o = v.toObject();
        TPotrRec p;
        p.Id = o.value(QStringLiteral("Id")).toInt();
        p.Tip = o.value(QStringLiteral("Tip")).toInt();
        p.Caption = o.value(QStringLiteral("Caption")).toString();
        p.People = o.value(QStringLiteral("People")).toInt();
        p.Category = o.value(QStringLiteral("Category")).toInt();
        p.OtopR = o.value(QStringLiteral("OtopR")).toDouble();
        p.OtopT = o.value(QStringLiteral("OtopT")).toDouble();
        p.GVSR = o.value(QStringLiteral("GVSR")).toDouble();
        p.GVST = o.value(QStringLiteral("GVST")).toDouble();
        p.VentR = o.value(QStringLiteral("VentR")).toDouble();
        p.VentT = o.value(QStringLiteral("VentT")).toDouble();
        p.Z = o.value(QStringLiteral("Z")).toDouble();
        p.Rashod = o.value(QStringLiteral("Rashod")).toDouble();
        p.Contacts = o.value(QStringLiteral("Contacts")).toString();
        out << p;
    }
    return out;
}

QString ZadText(const TZadInfo &Z)
{
    return Z.Caption + QStringLiteral(" (") + Z.Path + QLatin1Char(')');
}

namespace {

QString Compact(const QJsonObject &O)
{
    return QString::fromUtf8(QJsonDocument(O).toJson(QJsonDocument::Compact));
}

QString ZadsDoc(const QVector<TZadInfo> &Zads, bool IdsOnly)
{
    QJsonObject out;
    for (const TZadInfo &z : Zads) {
        const QString key = z.isPod ? QStringLiteral("ZadsP") : QStringLiteral("ZadsO");
        // Qt hands out a copy of the array, so it has to be put back after the append or the valve
        // is lost. A side without valves gets no key.
        QJsonArray a = out.value(key).toArray();
        if (IdsOnly)
            a.append(QJsonObject{{QStringLiteral("Id"), z.Id}});
        else
            a.append(QJsonObject{{QStringLiteral("TKSchem"), z.TKSchem}, {QStringLiteral("Id"), z.Id},
                                 {QStringLiteral("IdTK"), z.IdTK},       {QStringLiteral("TKCap"), z.TKCap},
                                 {QStringLiteral("Caption"), z.Caption}, {QStringLiteral("Cod"), z.Path}});
        out.insert(key, a);
    }
    return Compact(out);
}

} // namespace

QString ValveListDoc(const QVector<TZadInfo> &Zads)
{
    return ZadsDoc(Zads, false);
}

QString ValveIdsDoc(const QVector<TZadInfo> &Zads)
{
    return ZadsDoc(Zads, true);
}

QString BuildingsDoc(const QVector<TPotrRec> &Potrs, bool Water)
{
    QJsonArray a;
    for (const TPotrRec &p : Potrs) {
        // Drops records without a positive Id, such as those PotrsOf makes from entries with no
        // Id.
        if (p.Id <= 0)
            continue;
        QJsonObject o{{QStringLiteral("Id"), p.Id},         {QStringLiteral("Caption"), p.Caption},
                      {QStringLiteral("Tip"), p.Tip},       {QStringLiteral("People"), p.People},
                      {QStringLiteral("Category"), p.Category}, {QStringLiteral("Contacts"), p.Contacts}};
        // Only the loads of the given network are written, and Z in neither case, so reading this
        // text back gives Z as 0.
        if (Water) {
            o.insert(QStringLiteral("Rashod"), p.Rashod);
        } else {
            o.insert(QStringLiteral("OtopR"), p.OtopR);
            o.insert(QStringLiteral("GVSR"), p.GVSR);
            o.insert(QStringLiteral("VentR"), p.VentR);
            o.insert(QStringLiteral("OtopT"), p.OtopT);
            o.insert(QStringLiteral("GVST"), p.GVST);
            o.insert(QStringLiteral("VentT"), p.VentT);
        }
        a.append(o);
    }
    QJsonObject out;
    if (!a.isEmpty())
        out.insert(QStringLiteral("Potr"), a);
    return Compact(out);
}

double DrainVolume(const QJsonArray &Sliv, double *Length)
{
    double v = 0, l = 0;
    for (const QJsonValue &x : Sliv) {
        const QJsonObject o = x.toObject();
        const double d = o.value(QStringLiteral("Diam")).toDouble(), len = o.value(QStringLiteral("Dlina")).toDouble();
        // Cylinder volume, in cubic metres for a diameter in millimetres and a length in metres:
        // 200 and 100 give about 3.14.
        v += len * M_PI * (d / 2) * (d / 2) / 1000000.0;
        l += len;
    }
    if (Length)
        *Length = l;
    return v;
}

double RepairTime(double D, double L)
{
    // A negative D makes the power NaN, which ends as 0 below. With D 1000 and L 100 the power is
    // 1 and the result 6 * 1.65 = 9.9.
    const double power = std::pow(D / 1000.0, 1.2);
    if (!std::isfinite(power))
        return 0;
    const double t = 6 * (1 + (0.5 + 0.0015 * L) * power);
    return std::isfinite(t) ? t : 0;
}

double WorkTimeHours(const QDateTime &Begin, const QDateTime &End)
{
    QDateTime b = Begin, e = End;
    // Seconds are cut from both ends first, so 10:00:59 to 10:01:00 counts as a full minute.
    // Swapped dates give the same positive time; 8:00 to 9:30 gives 1.5.
    b.setTime(QTime(b.time().hour(), b.time().minute(), 0, 0));
    e.setTime(QTime(e.time().hour(), e.time().minute(), 0, 0));
    const qint64 minutes = std::llabs(b.msecsTo(e)) / 60000;
    return std::max(0.0, double(minutes) / 60.0);
}

double MinCoolingTime(const QVector<TPotrRec> &Potrs)
{
    double minZ = 0;
    for (const TPotrRec &p : Potrs) {
        if (p.Category == 1 || p.OtopR <= 0)
            continue;
        // Zero marks that nothing has been taken yet, and is also the result when no building
        // qualifies.
        if (minZ == 0 || p.Z < minZ)
            minZ = p.Z;
    }
    return minZ;
}

QString FloatText(const char *Format, double V)
{
    // asprintf ignores the locale and writes a dot, hence the replacement. Format must take
    // exactly one double.
    return QString::asprintf(Format, V).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString ShortestText(double V)
{
    return QLocale().toString(V, 'g', QLocale::FloatingPointShortest);
}

bool TypedNumber(const QString &Text, double &Value)
{
    const QString t = Text.trimmed();
    // Set before the blank check, so an empty field is accepted as 0.
    Value = 0;
    if (t.isEmpty())
        return true;
    bool ok = false;
    // The locale's reading wins; the dot form is tried only when that fails.
    Value = QLocale().toDouble(t, &ok);
    if (!ok)
        Value = t.toDouble(&ok);
    // Text such as "inf" or "nan" can parse, so finiteness is checked too. Value is meaningful
    // only when this returns true.
    return ok && std::isfinite(Value);
}
