#pragma once
// Outage notification of a damage's subscribers through the dialling system's folders: the
// notification file written into [Disp] IncomingPath ("notify_<id>.csv"), its report read from
// OutgoingPath ("notify_<id>_report.csv") into the damage's CallStatus and the report window.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QTimeZone>


// What "Параметры оповещения" gives.
struct TCallParams
{
    QString text;
    QDateTime date;
    QString scenariy;
    bool IsPhone = true, IsSMS = true, IsEmail = true;
};

// One subscriber of the notification: a consumer with its contacts and addresses.
struct TCallSubscriber
{
    int Id = 0;
    QString Caption, GPhones, MPhones, Mailes; // ";"-separated lists
    QVector<QPair<int, QString>> Addresses;    // id, caption; each id once
};

// The zone's standard offset (no daylight saving) as the start field writes it: "+03:00", "-05:00".
QString StandardOffsetText(const QTimeZone &Zone, const QDateTime &At);
// The whole notification file: header and one line per contact, CR LF after each line; every
// field has ";" turned into "," and CR/LF into a blank.
QString NotifyFileText(const QVector<TCallSubscriber> &Subscribers, const TCallParams &Params, const QString &Offset);

// The report of the dialling system.
struct TCallContact
{
    QString Tip, Value, NotDT, NotStatus, NotSuccess; // upper case
};
struct TAbonentRec
{
    QString number, Name;
    bool IsCalled = false;
    QVector<TCallContact> Contacts;
    // Appends the contact of a report line's fields (2 to 6); its index.
    int AddContact(const QStringList &Fields);
};
struct TCallOtchet
{
    QVector<TAbonentRec> abonents;
    void Init() { abonents.clear(); }
    // False for a missing file; raises ETextError for a line of fewer than seven fields.
    bool Load(const QString &FileName);
    // The subscriber of that number (appended with the name when there is none).
    int GetAbonent(const QString &Number, const QString &Name);
    // Every subscriber reached by one contact at least (true for an empty report).
    bool IsAllCalled() const;
};
// The Russian text of a report status; "не известно" for any other.
QString CallStatusText(const QString &Status);

QString GetNotifyFileName(int Id);
QString GetCallOtchetFileName(int Id);

// Writes the notification of damage Id after "Параметры оповещения" and sets its CallStatus to
// 1; "Нет контактов для оповещения!" without subscribers; a file or status that cannot be
// written is said in a message naming the folder, CallStatus left as it was.
void DoDamageCall(int Id);
// Reads the damage's report and sets its CallStatus to 2 (every subscriber reached) or 3;
// nothing without a readable report.
void UpdateDamageCallStatus(int Id);
// "Отчет об оповещении" of the damage, modal.
void ShowDamageCallOtchet(int Id);
