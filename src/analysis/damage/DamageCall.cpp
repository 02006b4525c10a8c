/*
 * Writes a damage's notification file for the dialling system, reads the report that comes back
 * and keeps the damage's CallStatus in step. DoDamageCall asks the server for the damage's
 * buildings, then for their contacts, writes the file and sets status 1; UpdateDamageCallStatus
 * later loads the report through TCallOtchet and sets 2 or 3. The server calls here go through
 * CallUchDam, which reopens the one shared dataset DM->cdsPotrSystem, so the rows of one call must
 * be read before the next call is made.
 */
#include "analysis/damage/DamageCall.h"
#include "analysis/damage/CommunTaskData.h"
#include "analysis/damage/DamageCallForm.h"
#include "analysis/damage/DispCallOtchetForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/Globals.h"
#include "styles/StyleFiles.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace {

Q_LOGGING_CATEGORY(lcDamageCall, "velmor.damagecall")

QString Field(QString T)
{
    // Values are written without quotes, so a separator or line break inside one would shift the
    // fields or split the record: "a;b" becomes "a,b".
    T.replace(QLatin1Char(';'), QLatin1Char(','));
    T.replace(QLatin1Char('\r'), QLatin1Char(' '));
    T.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return T;
}

QStringList ListOf(const QString &T)
{
    // Blank entries are dropped and the rest trimmed, so " 12 ; ;34" gives "12" and "34" and no
    // contact line is written without a value.
    QStringList out;
    for (const QString &s : T.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!s.trimmed().isEmpty())
            out << s.trimmed();
    return out;
}

int DamageObject()
{
    return CurrObjectId;
}

// Positions cdsPotrSystem by UchDam in a mode over the damage (or the text's ids).
void CallUchDam(int Id, const QString &Text, int Mode)
{
    // Closing first discards the rows of the previous call. The callers pass either a damage id
    // with an empty Text, or an id of 0 with the list of building ids in Text.
    DM->cdsPotrSystem.Close();
    int idObject = DamageObject(), zero = 0, rec = Id;
    DM->AppServer(QStringLiteral("UchDam"), {VarRef(idObject), VarRef(zero), VarRef(rec), 0, 0, Text, Mode});
    DM->cdsPotrSystem.Open();
}

// Sets the damage's CallStatus; false when the server did not store it (said in a message).
bool SetCallStatus(int Id, int Status)
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    CallUchDam(Id, QString(), 30);
    TCloseOnExit closer{ds};
    // Without a row for the damage there is nothing to edit; this ends with false and shows no
    // message, unlike the failed store below.
    if (ds.IsEmpty())
        return false;
    ds.Edit();
    ds.FieldByName("CallStatus").SetAsInteger(Status);
    ds.Post();
    // A result above 0 is taken as a failure to store the row.
    if (ds.ApplyUpdates(-1) > 0) {
        ShowMessage(QStringLiteral("Ошибка сохранения состояния оповещения аварии!"));
        return false;
    }
    return true;
}

} // namespace

QString StandardOffsetText(const QTimeZone &Zone, const QDateTime &At)
{
    // Qt gives seconds east of UTC, so the sign is turned here and turned back in the text: 10800
    // gives -180 and h = -3, written "+03:00"; -18000 gives 300 and h = 5, written "-05:00". Zero
    // hours is written with a plus.
    const int bias = -Zone.standardTimeOffset(At) / 60; // minutes to add to local time for UTC
    const int h = bias / 60;
    return (h > 0 ? QStringLiteral("-") : QStringLiteral("+")) + QStringLiteral("%1:00").arg(std::abs(h), 2, 10, QLatin1Char('0'));
}

QString NotifyFileText(const QVector<TCallSubscriber> &Subscribers, const TCallParams &Params, const QString &Offset)
{
    // The placeholder is found in either letter case.
    static const QRegularExpression placeholder(QStringLiteral("#address#"), QRegularExpression::CaseInsensitiveOption);
    // Seconds are written as 00 whatever Params.date holds.
    const QString start = Params.date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + Params.date.toString(QStringLiteral("HH:mm")) +
                          QStringLiteral(":00") + Offset;
    QString out = QStringLiteral("Record number;Full name;Priority;Contact type;Contact order;Contact value;Scenario;Message;"
                                 "Confirmation PIN;Start datetime\r\n");
    for (qsizetype i = 0; i < Subscribers.size(); ++i) {
        const TCallSubscriber &s = Subscribers[i];
        QStringList caps;
        for (const auto &a : s.Addresses)
            caps << QString(a.second).replace(QLatin1Char(';'), QLatin1Char(','));
        // The message is built per subscriber from a fresh copy of the text, so each gets its own
        // addresses: captions A and B put "A|B" in place of the placeholder, and no addresses
        // leave nothing there.
        QString message = Params.text;
        message.replace(placeholder, caps.join(QLatin1Char('|')));
        // All lines of one subscriber carry the same record number, counted from 1; the report is
        // grouped by such a number again in GetAbonent. The PIN field stays empty.
        const auto line = [&](const char *type, int order, const QString &value) {
            out += QStringList{QString::number(i + 1), Field(s.Caption), QStringLiteral("0"), QString::fromLatin1(type), QString::number(order),
                               Field(value), Field(Params.scenariy), Field(message), QString(), start}
                       .join(QLatin1Char(';')) +
                   QStringLiteral("\r\n");
        };
        // Contact order runs from 0 separately for each type. Two numbers in GPhones and one in
        // MPhones give phone 0, 1 and 2, and the mobile number is sms 0 as well when both ways are
        // chosen.
        int phone = 0, sms = 0, mail = 0;
        if (Params.IsPhone)
            for (const QString &g : ListOf(s.GPhones))
                line("phone", phone++, g);
        for (const QString &m : ListOf(s.MPhones)) {
            if (Params.IsPhone)
                line("phone", phone++, m);
            if (Params.IsSMS)
                line("sms", sms++, m);
        }
        if (Params.IsEmail)
            for (const QString &e : ListOf(s.Mailes))
                line("email", mail++, e);
    }
    return out;
}

int TAbonentRec::AddContact(const QStringList &Fields)
{
    // value() gives an empty string for a missing index, so a short list cannot read out of range.
    // Upper case is needed by the "YES" test below and by the keys of CallStatusText.
    TCallContact c{Fields.value(2).toUpper(), Fields.value(3).toUpper(), Fields.value(4).toUpper(), Fields.value(5).toUpper(),
                   Fields.value(6).toUpper()};
    Contacts << c;
    // The flag is only ever raised: one successful contact is enough, and later failed ones do not
    // take it back.
    if (c.NotSuccess == QStringLiteral("YES"))
        IsCalled = true;
    return int(Contacts.size()) - 1;
}

int TCallOtchet::GetAbonent(const QString &Number, const QString &Name)
{
    // The number alone identifies a subscriber; a later line with another name keeps the first
    // name. An index is returned because appending may move the elements.
    for (qsizetype i = 0; i < abonents.size(); ++i)
        if (abonents[i].number == Number)
            return int(i);
    TAbonentRec a;
    a.number = Number;
    a.Name = Name;
    abonents << a;
    return int(abonents.size()) - 1;
}

bool TCallOtchet::Load(const QString &FileName)
{
    // A missing report is an ordinary result, false, and leaves the subscribers loaded before
    // untouched; a file that exists but cannot be opened raises.
    QFile f(FileName);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw ETextError(QStringLiteral("Не удалось прочитать отчет об оповещении \"%1\"").arg(FileName));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    abonents.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A line break at the end of the file leaves one empty string after the split. Only that
        // last one is let through; an empty line further up has a single field and raises below.
        if (lines[i].isEmpty() && i == lines.size() - 1)
            break;
        const QStringList fields = lines[i].split(QLatin1Char(';'));
        if (fields.size() < 7) {
            // Dropping what was read so far keeps a half-loaded report from being judged by
            // IsAllCalled. The number in the message counts from 1 with the header included.
            abonents.clear();
            throw ETextError(QStringLiteral("Строка %1 отчета об оповещении содержит меньше семи полей").arg(i + 1));
        }
        abonents[GetAbonent(fields[0], fields[1])].AddContact(fields);
    }
    return true;
}

bool TCallOtchet::IsAllCalled() const
{
    for (const TAbonentRec &a : abonents)
        if (!a.IsCalled)
            return false;
    return true;
}

QString CallStatusText(const QString &Status)
{
    // The lookup is exact, so the status has to come in upper case, as AddContact stores it.
    static const QHash<QString, QString> texts{
        {QStringLiteral("BUSY"), QStringLiteral("занято")},
        {QStringLiteral("CANCEL"), QStringLiteral("вызов отменен")},
        {QStringLiteral("NOANSWER"), QStringLiteral("нет ответа")},
        {QStringLiteral("HANGUP"), QStringLiteral("вызов сброшен")},
        {QStringLiteral("CONGESTION"), QStringLiteral("канал перегружен")},
        {QStringLiteral("CHANUNAVAIL"), QStringLiteral("канал недоступен")},
        {QStringLiteral("ANSWER"), QStringLiteral("вызов принят")},
        {QStringLiteral("NO_CALL_1"), QStringLiteral("вызов не был совершён")},
        {QStringLiteral("SENT"), QStringLiteral("отправлено")},
        {QStringLiteral("DELIVERED"), QStringLiteral("доставлено")},
        {QStringLiteral("UNDELIV"), QStringLiteral("недоставлено")},
        {QStringLiteral("ACCEPTD"), QStringLiteral("сообщение принято для последующей отправки")},
        {QStringLiteral("REJECTD"), QStringLiteral("доставка сообщения невозможна")},
        {QStringLiteral("EXPIRED"), QStringLiteral("не удалось доставить")},
        {QStringLiteral("RECEIVED_BY_SMPP"), QStringLiteral("SMS получено SMPP-сервером")},
        {QStringLiteral("SENDING ERROR"), QStringLiteral("ошибка при отправке")}};
    return texts.value(Status, QStringLiteral("не известно"));
}

QString GetNotifyFileName(int Id)
{
    // The id in the name ties the two files together: damage 17 is written as notify_17.csv and
    // its report is looked for as notify_17_report.csv.
    return ParamSet.Disp.IncomingPath + QStringLiteral("/notify_") + QString::number(Id) + QStringLiteral(".csv");
}

QString GetCallOtchetFileName(int Id)
{
    return ParamSet.Disp.OutgoingPath + QStringLiteral("/notify_") + QString::number(Id) + QStringLiteral("_report.csv");
}

void DoDamageCall(int Id)
{
    const QString offset = StandardOffsetText(QTimeZone::systemTimeZone(), QDateTime::currentDateTime());
    QVariantList ids;
    QString idText;
    {
        // The ids are copied into idText inside this block because the contacts call below reopens
        // the same dataset.
        TWaitScope wait;
        CallUchDam(Id, QString(), 3);
        TCloseOnExit closer{DM->cdsPotrSystem};
        QStringList t;
        if (!DM->cdsPotrSystem.IsEmpty())
            for (const TPotrRec &p : PotrsOf(CutOffObject(DM->cdsPotrSystem.FieldByName("Potrs").AsString())))
                t << QString::number(p.Id);
        idText = t.join(QLatin1Char(','));
    }
    QVector<TCallSubscriber> subs;
    TCallParams params;
    // With no buildings the dialog is not shown, and the empty list of subscribers leads to the
    // message below. Cancelling the dialog ends the call before anything is written.
    if (!idText.isEmpty()) {
        TDamageCallForm dlg(QApplication::activeWindow());
        if (dlg.exec() != QDialog::Accepted)
            return;
        params = dlg.CallParams;
        TWaitScope wait;
        CallUchDam(0, idText, 21);
        TClientDataSet &ds = DM->cdsPotrSystem;
        TCloseOnExit closer{ds};
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int id = ds.FieldByName("Id").AsInteger();
            // Rows may repeat a consumer, so they are gathered by Id: the first row gives the
            // caption and contacts, and further rows add only addresses.
            auto it = std::find_if(subs.begin(), subs.end(), [&](const TCallSubscriber &s) { return s.Id == id; });
            if (it == subs.end()) {
                TCallSubscriber s;
                s.Id = id;
                s.Caption = ds.FieldByName("Caption").AsString();
                s.GPhones = ds.FieldByName("GPhones").AsString();
                s.MPhones = ds.FieldByName("MPhones").AsString();
                s.Mailes = ds.FieldByName("Mailes").AsString();
                subs << s;
                it = subs.end() - 1;
            }
            const int addr = ds.FieldByName("IdAddr").AsInteger();
            // An address id is taken once, so rows 5/10, 5/11 and 5/10 (consumer/address) give one
            // subscriber with two addresses and the message names neither twice.
            if (std::none_of(it->Addresses.begin(), it->Addresses.end(), [&](const auto &a) { return a.first == addr; }))
                it->Addresses << qMakePair(addr, ds.FieldByName("PotrAddress").AsString());
        }
    }
    if (subs.isEmpty()) {
        ShowMessage(QStringLiteral("Нет контактов для оповещения!"));
        return;
    }
    const QString folder = ParamSet.Disp.IncomingPath;
    // Stays false for an empty folder setting, a folder that does not exist and a failed write
    // alike, so all three end in the same message and the status is not touched.
    bool written = false;
    {
        TWaitScope wait;
        // The file appears whole or not at all (written aside, renamed when complete).
        try {
            if (!folder.isEmpty() && QDir(folder).exists()) {
                WriteWholeFile(GetNotifyFileName(Id), NotifyFileText(subs, params, offset).toUtf8());
                written = true;
            }
        } catch (const ETextError &e) {
            qCWarning(lcDamageCall) << e.Text();
        }
    }
    if (!written) {
        ShowMessage(QStringLiteral("Не удалось записать файл оповещения в папку \"%1\"!").arg(folder));
        return;
    }
    // The status is set only once the file is in place; an error here is reported, but the file
    // stays and is not taken back.
    try {
        SetCallStatus(Id, 1);
    } catch (const ETextError &e) {
        ShowMessage(QStringLiteral("Ошибка сохранения состояния оповещения аварии!"));
        qCWarning(lcDamageCall) << e.Text();
    }
}

void UpdateDamageCallStatus(int Id)
{
    // Errors are only logged, with no message box from this handler. A report that cannot be read
    // raises in Load before SetCallStatus is reached, so the status keeps its value.
    try {
        TCallOtchet report;
        if (!report.Load(GetCallOtchetFileName(Id)))
            return;
        SetCallStatus(Id, report.IsAllCalled() ? 2 : 3);
    } catch (const std::exception &e) {
        qCWarning(lcDamageCall) << "report of damage" << Id << e.what();
    }
}

void ShowDamageCallOtchet(int Id)
{
    TDispCallOtchetForm f(QApplication::activeWindow());
    // The id has to be set before exec, which returns only when the window is closed.
    f.Id = Id;
    f.exec();
}
