// The outage notification file (header, order and counters of the lines, record numbers,
// placeholder, addresses, escaping, CR LF without a byte-order mark, the start field's zone
// offset) read back by python3's csv, the dialling system's report read into the report window
// and the damage's state, and the dialog's 5-minute rule.
#include "ExternalTool.h"
#include "analysis/damage/DamageCall.h"
#include "analysis/damage/DamageCallForm.h"
#include "analysis/damage/DispCallOtchetForm.h"
#include "platform/TreeGrid.h"
#include "platform/core/TextError.h"
#include "shell/settings/VLSettings.h"
#include "styles/StyleFiles.h"
#include <QDir>
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <ctime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Three subscribers for the different paths: one with landline and mobile numbers and with
// separators inside its texts, one with mails only, one with two mobiles. Several numbers in one
// field are joined with semicolons.
QVector<TCallSubscriber> Subscribers()
{
    TCallSubscriber a;
    a.Id = 11;
    // The semicolon and the line break would split a line of the file. Expected back is "Дом,
    // корпус  2": a comma for the semicolon and one blank each for CR and LF, hence two blanks.
    a.Caption = QStringLiteral("Дом; корпус\r\n2");
    a.GPhones = QStringLiteral("8 (4822) 10-20-30;8 (4822) 10-20-31");
    a.MPhones = QStringLiteral("8 900 111 22 33");
    a.Mailes = QStringLiteral("a@velmor.ru");
    a.Addresses = {{1, QStringLiteral("ул. Северная, д. 1")}, {2, QStringLiteral("ул. Северная; д. 3")}};
    TCallSubscriber b; // only mails
    b.Id = 12;
    b.Caption = QStringLiteral("Почтовый");
    b.Mailes = QStringLiteral("b@velmor.ru");
    TCallSubscriber c;
    c.Id = 13;
    c.Caption = QStringLiteral("Школа");
    c.MPhones = QStringLiteral("8 900 222 33 44;8 900 222 33 45");
    c.Addresses = {{3, QStringLiteral("ул. Южная, д. 2")}};
    return {a, b, c};
}

} // namespace

// The text goes through NotifyFileText() and WriteWholeFile() and is then parsed by an independent
// csv reader, so the escaping is judged by what a consumer of the file gets.
TEST(NotifyFile, LinesCountersNumbersAndEscapingAsPython3CsvReadsThem)
{
    TCallParams p;
    // Two spellings of the placeholder, because it is replaced whatever the case of its letters,
    // plus a semicolon and a line break in the message itself.
    p.text = QStringLiteral("Отключение по адресу #ADDRESS#; подробности\nпо телефону (#Address#)");
    // The 45 seconds are there to be dropped: the start field is expected to say 09:07:00.
    p.date = QDateTime(QDate(2024, 12, 3), QTime(9, 7, 45));
    p.scenariy = QStringLiteral("Авария;ТС");
    p.IsEmail = false;
    // The offset is passed in, so the expected start field does not depend on the time zone of the
    // machine.
    const QByteArray text = NotifyFileText(Subscribers(), p, QStringLiteral("+03:00")).toUtf8();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notify_7.csv"));
    ASSERT_NO_THROW(WriteWholeFile(file, text));
    // Nothing else may be left in the folder, such as a temporary file from the writing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("notify_7.csv")});
    // The raw bytes are checked before parsing: no byte-order mark, and as many CR LF pairs as
    // line feeds, so no bare LF. A failed assert ends the script with a non-zero code, which the
    // ExitCode check reports.
    const auto out = RunExternalToolFull(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import csv, json, sys
raw = open(sys.argv[1], 'rb').read()
assert not raw.startswith(b'\xef\xbb\xbf')
assert raw.count(b'\r\n') == raw.count(b'\n')
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline=''), delimiter=';'))
print(json.dumps(rows, ensure_ascii=False))
)"), file});
    if (!out)
        GTEST_SKIP() << "python3 is absent";
    ASSERT_EQ(out->ExitCode, 0) << out->Err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(out->Out.toUtf8()).array();
    // The header, four lines for the first subscriber, none for the one with mails only since
    // IsEmail is off, and four for the third.
    ASSERT_EQ(rows.size(), 1 + 4 + 0 + 4);
    EXPECT_EQ(rows[0].toArray().size(), 10);
    EXPECT_EQ(rows[0].toArray()[9].toString(), QStringLiteral("Start datetime"));
    // Several addresses are joined with "|", and the semicolon inside the second one has become a
    // comma like any other.
    const QString msgA = QStringLiteral("Отключение по адресу ул. Северная, д. 1|ул. Северная, д. 3, подробности по телефону "
                                        "(ул. Северная, д. 1|ул. Северная, д. 3)");
    struct TLine
    {
        const char *number, *type;
        int order;
        const char *value;
    };
    // The mail-only subscriber writes nothing and keeps its number 2.
    const TLine lines[] = {{"1", "phone", 0, "8 (4822) 10-20-30"}, {"1", "phone", 1, "8 (4822) 10-20-31"}, {"1", "phone", 2, "8 900 111 22 33"},
                           {"1", "sms", 0, "8 900 111 22 33"},     {"3", "phone", 0, "8 900 222 33 44"},   {"3", "sms", 0, "8 900 222 33 44"},
                           {"3", "phone", 1, "8 900 222 33 45"},   {"3", "sms", 1, "8 900 222 33 45"}};
    // A landline gives a phone line; a mobile gives a phone line and then an sms line. The order
    // is counted per type within a subscriber: the first one's mobile is phone 2, after the two
    // landlines, but sms 0.
    for (int i = 0; i < 8; ++i) {
        const QJsonArray r = rows[i + 1].toArray();
        SCOPED_TRACE(i);
        ASSERT_EQ(r.size(), 10);
        EXPECT_EQ(r[0].toString(), QString::fromLatin1(lines[i].number));
        EXPECT_EQ(r[1].toString(), i < 4 ? QStringLiteral("Дом, корпус  2") : QStringLiteral("Школа"));
        EXPECT_EQ(r[2].toString(), QStringLiteral("0"));
        EXPECT_EQ(r[3].toString(), QString::fromLatin1(lines[i].type));
        EXPECT_EQ(r[4].toString(), QString::number(lines[i].order));
        EXPECT_EQ(r[5].toString(), QString::fromUtf8(lines[i].value));
        EXPECT_EQ(r[6].toString(), QStringLiteral("Авария,ТС"));
        if (i < 4)
            EXPECT_EQ(r[7].toString(), msgA);
        else
            EXPECT_EQ(r[7].toString(), QStringLiteral("Отключение по адресу ул. Южная, д. 2, подробности по телефону (ул. Южная, д. 2)"));
        EXPECT_EQ(r[8].toString(), QString());
        EXPECT_EQ(r[9].toString(), QStringLiteral("2024-12-03T09:07:00+03:00"));
    }
}

TEST(NotifyFile, TheStartFieldTakesTheZonesStandardOffsetUnderTZ)
{
    // The zone belongs to the whole process, so its former value is kept and put back at the end.
    const QByteArray before = qgetenv("TZ");
    struct TCase
    {
        const char *tz;
        QDateTime at;
        const char *offset;
    };
    // The two New York cases are the point of the table: in July the clock there is at -04:00, yet
    // -05:00 is expected, the same as in January.
    const TCase cases[] = {{"Europe/Moscow", QDateTime(QDate(2024, 1, 10), QTime(12, 0)), "+03:00"},
                           {"Asia/Vladivostok", QDateTime(QDate(2024, 7, 10), QTime(12, 0)), "+10:00"},
                           {"America/New_York", QDateTime(QDate(2024, 1, 10), QTime(12, 0)), "-05:00"},
                           // Summer time does not count.
                           {"America/New_York", QDateTime(QDate(2024, 7, 10), QTime(12, 0)), "-05:00"},
                           {"UTC", QDateTime(QDate(2024, 7, 10), QTime(12, 0)), "+00:00"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.tz);
        qputenv("TZ", c.tz);
        // The C library reads TZ again only when told to, so each change of the variable is
        // followed by this call.
        tzset();
        EXPECT_EQ(StandardOffsetText(QTimeZone::systemTimeZone(), c.at), QString::fromLatin1(c.offset));
    }
    // A null value means that TZ was not set at all. Setting it to an empty string instead would
    // not restore that state, since an empty TZ stands for UTC.
    if (before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
}

// Reads the same report twice, first through TCallOtchet and then through the window, and then a
// damaged one. The reports are found through OutgoingPath and the damage's Id, so the path has to
// be set first.
TEST(CallReport, ReadsSubscribersContactsStatusesAndTheState)
{
    QTemporaryDir dir;
    ParamSet.Disp.OutgoingPath = dir.path();
    const auto write = [&](int id, const QByteArray &text) {
        QFile f(GetCallOtchetFileName(id));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(5, "Record number;Full name;Type;Value;Time;Status;Success\r\n"
             "1;Дом;phone;8 900 1;2024-12-03 09:10;answer;yes\r\n"
             "1;Другое имя;sms;8 900 1;2024-12-03 09:11;DELIVERED;YES\r\n"
             "2;Школа;email;s@velmor.ru;2024-12-03 09:12;strange;no\r\n");
    TCallOtchet r;
    ASSERT_TRUE(r.Load(GetCallOtchetFileName(5)));
    // Three lines but two subscribers: lines with the same record number are gathered into one.
    ASSERT_EQ(r.abonents.size(), 2);
    EXPECT_EQ(r.abonents[0].Name, QStringLiteral("Дом")); // the first name read keeps the number
    EXPECT_EQ(r.abonents[0].Contacts.size(), 2);
    // The report has "answer" in small letters; the status is kept in capitals, the form in which
    // CallStatusText() is given its words below.
    EXPECT_EQ(r.abonents[0].Contacts[0].NotStatus, QStringLiteral("ANSWER"));
    EXPECT_TRUE(r.abonents[0].IsCalled);
    EXPECT_FALSE(r.abonents[1].IsCalled);
    EXPECT_FALSE(r.IsAllCalled());
    // A file that does not exist gives false and no exception, unlike the damaged report further
    // down.
    EXPECT_FALSE(r.Load(GetCallOtchetFileName(6)));
    // An empty report counts as all called, so the answer means something only after a Load() that
    // returned true.
    EXPECT_TRUE(TCallOtchet().IsAllCalled());

    TDispCallOtchetForm f(nullptr);
    f.Id = 5;
    f.LoadOtchet();
    ASSERT_EQ(f.OtchetVST->TopCount(), 2);
    TTreeNode *home = f.OtchetVST->TopNode(0), *school = f.OtchetVST->TopNode(1);
    EXPECT_EQ(f.OtchetVST->Text(home, 4), QStringLiteral("ДА"));
    EXPECT_EQ(f.OtchetVST->Text(school, 4), QStringLiteral("НЕТ"));
    EXPECT_EQ(f.OtchetVST->Text(home->Child(0), 0), QStringLiteral("телефон"));
    EXPECT_EQ(f.OtchetVST->Text(home->Child(0), 3), QStringLiteral("вызов принят"));
    EXPECT_EQ(f.OtchetVST->Text(home->Child(1), 0), QStringLiteral("смс"));
    EXPECT_EQ(f.OtchetVST->Text(home->Child(1), 3), QStringLiteral("доставлено"));
    EXPECT_EQ(f.OtchetVST->Text(school->Child(0), 0), QStringLiteral("почта"));
    // A status word outside the known list, here "strange", is shown as unknown instead of being
    // passed through.
    EXPECT_EQ(f.OtchetVST->Text(school->Child(0), 3), QStringLiteral("не известно"));
    EXPECT_EQ(f.OtchetVST->Text(school->Child(0), 4), QStringLiteral("НЕТ"));

    // A short line fails the whole report.
    write(8, "h\r\n1;Дом;phone;1;t;BUSY;YES\r\n2;Школа;phone;2;t\r\n");
    EXPECT_THROW(r.Load(GetCallOtchetFileName(8)), ETextError);
    // The first line was complete, yet it is not kept: after the exception the object holds no
    // half-read report.
    EXPECT_TRUE(r.abonents.isEmpty());
    const QStringList statuses{"BUSY", "CANCEL", "NOANSWER", "HANGUP", "CONGESTION", "CHANUNAVAIL", "NO_CALL_1", "SENT", "UNDELIV",
                               "ACCEPTD", "REJECTD", "EXPIRED", "RECEIVED_BY_SMPP", "SENDING ERROR"};
    for (const QString &s : statuses)
        EXPECT_NE(CallStatusText(s), QStringLiteral("не известно")) << s.toStdString();
    // ParamSet is global and the temporary folder goes away with this test.
    ParamSet.Disp.OutgoingPath.clear();
}

TEST(CallDialog, TheStartMustLieFiveWholeMinutesAhead)
{
    const QDateTime now(QDate(2024, 12, 3), QTime(10, 0, 30));
    // The limit itself is accepted: 300 seconds are five whole minutes, 299 are only four. A start
    // in the past is refused as well, however far away it is.
    EXPECT_TRUE(TDamageCallForm::StartFarEnough(now, now.addSecs(300)));
    EXPECT_FALSE(TDamageCallForm::StartFarEnough(now, now.addSecs(299)));
    EXPECT_FALSE(TDamageCallForm::StartFarEnough(now, now.addSecs(-600)));
    TDamageCallForm f(nullptr);
    EXPECT_TRUE(f.IsPhoneCB->isChecked() && f.IsSMSCB->isChecked() && f.IsEmailCB->isChecked());
    f.MsgMemo->setPlainText(QStringLiteral("Авария "));
    // setPlainText() leaves the cursor at the start of the text, and the button inserts at the
    // cursor. Without the move the placeholder would land before the word.
    f.MsgMemo->moveCursor(QTextCursor::End);
    f.AddressBtnClick();
    EXPECT_EQ(f.MsgMemo->toPlainText(), QStringLiteral("Авария #address#"));
}
