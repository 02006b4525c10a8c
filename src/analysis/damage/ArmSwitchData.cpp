/*
 * Turns a switching event and the journal's filter into the JSON text the server takes, and
 * formats journal values for the screen and for print. Openings come in two scales: whole per cent
 * in the event structure, fractions in the JSON and the stored rows. Dates are day serials. The
 * functions keep no state, so they can be called in any order.
 */
#include "analysis/damage/ArmSwitchData.h"
#include "platform/core/OrderedJson.h"
#include "shell/settings/VLSettings.h"
#include <QDateTime>
#include <cmath>

QString ArmSwitchEventJson(const TArmSwitchEventData &E)
{
    // Dividing by 100.0 keeps the fraction, 29 becoming 0.29; an integer 100 would turn every
    // opening below 100 into 0. MasterId is written as a constant -1.
    TOrderedJson j = TOrderedJson::Object();
    j.Add(QStringLiteral("IdArm"), E.IdArm)
        .Add(QStringLiteral("IdTK"), E.IdTK)
        .Add(QStringLiteral("IdObject"), E.IdObject)
        .Add(QStringLiteral("IdUser"), E.IdUser)
        .Add(QStringLiteral("Reason"), E.Reason)
        .Add(QStringLiteral("MasterId"), -1)
        .Add(QStringLiteral("FIOFact"), E.FIOFact)
        .Add(QStringLiteral("DateFact"), E.DateFact)
        .Add(QStringLiteral("Old"), E.OldSost / 100.0)
        .Add(QStringLiteral("New"), E.NewSost / 100.0)
        .Add(QStringLiteral("Info"), E.Info)
        .Add(QStringLiteral("InSchem"), E.InSchem)
        .Add(QStringLiteral("IsPod"), E.IsPod);
    return j.ToText();
}

int ArmPercentOf(double Fraction)
{
    // In binary 0.29 * 100 falls just short of 29, so plain truncation would give 28. NaN and
    // infinity have no valid lround result and become 0.
    return std::isfinite(Fraction) ? int(std::lround(Fraction * 100)) : 0;
}

QString ArmJournalFilterJson(const TArmJournalFilter &F)
{
    TOrderedJson j = TOrderedJson::Object();
    // The dates are written even when their bounds are off, so the From and To flags must go with
    // them.
    j.Add(QStringLiteral("From"), F.From)
        .Add(QStringLiteral("To"), F.To)
        .Add(QStringLiteral("DFrom"), F.DFrom)
        .Add(QStringLiteral("DTo"), F.DTo)
        .Add(QStringLiteral("FromF"), F.FromF)
        .Add(QStringLiteral("ToF"), F.ToF)
        .Add(QStringLiteral("DFromF"), F.DFromF)
        .Add(QStringLiteral("DToF"), F.DToF)
        .Add(QStringLiteral("Reason"), F.Reason)
        .Add(QStringLiteral("FIOF"), F.FIOF)
        .Add(QStringLiteral("FIOP"), F.FIOP)
        .Add(QStringLiteral("TKCap"), F.TKCap)
        .Add(QStringLiteral("ZadCap"), F.ZadCap)
        .Add(QStringLiteral("TipSeti"), F.TipSeti)
        .Add(QStringLiteral("Predpr"), F.Predpr)
        .Add(QStringLiteral("Filial"), F.Filial)
        .Add(QStringLiteral("Magistral"), F.Magistral)
        .Add(QStringLiteral("Istok"), F.Istok)
        .Add(QStringLiteral("Diam"), F.Diam)
        .Add(QStringLiteral("OldSost"), F.OldSost)
        .Add(QStringLiteral("NewSost"), F.NewSost);
    return j.ToText();
}

QString ArmJournalPeriodLine(bool From, bool To, const QDate &DFrom, const QDate &DTo)
{
    const QString f = DFrom.toString(QStringLiteral("dd.MM.yyyy")), t = DTo.toString(QStringLiteral("dd.MM.yyyy"));
    QString line = QStringLiteral("период: ");
    // The closed period is tested first; otherwise it would print as its start alone.
    if (From && To)
        return line + f + QStringLiteral(" - ") + t;
    if (From)
        return line + QStringLiteral("с ") + f;
    if (To)
        return line + QStringLiteral("по ") + t;
    return line + QStringLiteral("за все время");
}

QString ArmJournalPercentText(double Fraction)
{
    // Unlike ArmPercentOf this keeps parts of a per cent: 0.125 gives "12.50".
    return QString::number(Fraction * 100, 'f', 2);
}

QString ArmJournalDiamText(double Diam)
{
    // Up to 15 significant digits without trailing zeros: 150 gives "150" and 32.5 gives "32.5".
    return QString::number(Diam, 'g', 15);
}

QString ArmJournalDateText(double Serial)
{
    return Serial > 0 ? SerialToDateTime(Serial).toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QString();
}

double ArmJournalDaySerial(const QDate &D)
{
    // Midnight makes the serial a whole number of days.
    return DateTimeToSerial(QDateTime(D, QTime(0, 0)));
}
