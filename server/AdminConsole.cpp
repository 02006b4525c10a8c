/*
 * Lets an operator drive the server by typing lines on its standard input. A detached thread does
 * nothing but read; it queues each line to the thread that owns the console object, where Execute
 * splits the line, picks a command by its first word, calls the engine and returns the text to
 * print. That thread must therefore run a Qt event loop, or typed lines stay unanswered.
 */
#include "AdminConsole.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include <QPointer>
#include <iostream>
#include <string>
#include <thread>

AdminConsole::AdminConsole(ServerEngine &engine, QObject *parent) : QObject(parent), fEngine(engine) {}

// Blanks outside quotes end an argument, and a quote only switches the quoted state, so it may
// stand in the middle of a word: shutdown 60 "a b"c gives shutdown, 60 and a bc. A quote left open
// runs to the end of the line.
QStringList AdminConsole::SplitArgs(const QString &line)
{
    QStringList out;
    QString cur;
    bool quoted = false, any = false;
    for (QChar ch : line) {
        if (ch == QLatin1Char('"')) {
            // Remembers that a quote was seen, so that "" yields an empty argument instead of
            // being dropped like extra blanks.
            quoted = !quoted;
            any = true;
        } else if (ch.isSpace() && !quoted) {
            if (any || !cur.isEmpty())
                out << cur;
            cur.clear();
            any = false;
        } else {
            cur += ch;
        }
    }
    if (any || !cur.isEmpty())
        out << cur;
    return out;
}

namespace {
// The quotes are gone by now, so a quoted 12 becomes an integer too. A number outside the range of
// int stays text, and only lower-case true and false become booleans.
QVariant ToValue(const QString &s)
{
    bool ok = false;
    const int i = s.toInt(&ok);
    if (ok)
        return i;
    if (s == QLatin1String("true") || s == QLatin1String("false"))
        return s == QLatin1String("true");
    return s;
}
} // namespace

QString AdminConsole::Execute(const QString &line)
{
    const QStringList a = SplitArgs(line);
    if (a.isEmpty())
        return {};
    const QString cmd = a[0].toLower();
    if (cmd == QLatin1String("sessions")) {
        QStringList rows;
        for (ServerSession *s : fEngine.Sessions())
            rows << QStringLiteral("пользователь %1, вход %2, обратный вызов %3").arg(s->UserId()).arg(s->LoggedIn()).arg(s->CallbackRegistered());
        return rows.isEmpty() ? QStringLiteral("нет подключений") : rows.join(QLatin1Char('\n'));
    }
    if (cmd == QLatin1String("callback") && a.size() >= 3) {
        QVariantList args;
        for (int i = 3; i < a.size(); ++i)
            args << ToValue(a[i]);
        const int n = fEngine.SendCallback(a[1].toInt(), a[2].toInt(), args);
        return QStringLiteral("отправлено клиентам: %1").arg(n);
    }
    if (cmd == QLatin1String("shutdown") && a.size() >= 3) {
        bool ok = false;
        const int seconds = a[1].toInt(&ok);
        if (!ok || seconds < 0)
            return QStringLiteral("число секунд должно быть целым и не меньше 0: %1").arg(a[1]);
        // The words are joined with single blanks; longer runs of blanks survive only inside
        // quotes.
        const int n = fEngine.OrderShutdown(seconds, a.mid(2).join(QLatin1Char(' ')));
        return QStringLiteral("отправлено клиентам: %1").arg(n);
    }
    return QStringLiteral("команды: sessions | callback <пользователь|0> <операция> [аргументы] | shutdown <секунды> <текст>");
}

void AdminConsole::StartReadingStdin()
{
    // The reader blocks in getline; it is detached so that the process can end while it waits.
    QPointer<AdminConsole> self(this);
    std::thread([self] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line);
            if (!self)
                return;
            // Queued calls run in the order the lines were read, one at a time on the object's
            // thread.
            QMetaObject::invokeMethod(self.data(), [self, text] {
                if (!self)
                    return;
                const QString answer = self->Execute(text);
                if (!answer.isEmpty())
                    std::cout << answer.toStdString() << std::endl;
            }, Qt::QueuedConnection);
        }
    }).detach();
}
