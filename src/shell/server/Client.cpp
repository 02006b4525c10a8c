/*
 * Carries out callback messages from the server and builds the reply to each. Execute picks the
 * operation by number and converts its arguments; the operations then act through Hooks,
 * TSrvMsgForm or the shared ServerMsgs queue. Errors travel as std::exception up to Execute, which
 * sends their text back in a result with ok set to false. Operations that show or queue a message
 * finish with Pump, so pending window events are handled before the reply goes back.
 */
#include "shell/server/Client.h"
#include "shell/server/ClientDataModul.h"
#include "shell/server/SrvMsgForm.h"
#include <QCoreApplication>
#include <stdexcept>

namespace {

// Surrounding blanks are accepted, so " 12 " gives 12; "12a" or an empty text throws, with the
// name from what in the message.
int ToInt(const QString &text, const char *what)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("Неверное значение %1: \"%2\"").arg(QString::fromLatin1(what), text).toStdString());
    return v;
}

// The result refers into c.args and is valid only as long as the message is.
const QVariant &Arg(const vlproto::CallbackMsg &c, int i)
{
    if (i >= c.args.size())
        throw std::runtime_error(QStringLiteral("Операции %1 не хватает параметров").arg(c.operation).toStdString());
    return c.args[i];
}

} // namespace

TClient::TClient()
{
    Hooks.ProcessMessages = [] { QCoreApplication::processEvents(); };
}

void TClient::Pump()
{
    if (Hooks.ProcessMessages)
        Hooks.ProcessMessages();
}

vlproto::CallbackResultMsg TClient::Execute(const vlproto::CallbackMsg &c)
{
    vlproto::CallbackResultMsg r;
    r.id = c.id;
    // The reply starts with the arguments as received; operation 5 overwrites one of them as its
    // output.
    r.args = c.args;
    try {
        switch (c.operation) {
        case 1: Progress(Arg(c, 0).toString(), Arg(c, 1).toString(), Arg(c, 2).toBool()); break;
        case 2: ShowMsg(Arg(c, 0).toString()); break;
        case 3: AddMsgLine(Arg(c, 0).toString(), Arg(c, 1).toString(), Arg(c, 2).toString()); break;
        case 4:
            QueueServerMsg(Arg(c, 0).toInt(), Arg(c, 1).toInt(), Arg(c, 2).toInt(), Arg(c, 3).toInt(), quint8(Arg(c, 4).toUInt()));
            break;
        case 5: {
            // The answer goes into the third argument. A call that came with one argument is
            // padded with empty values until index 2 exists.
            const bool shown = ShowServerMsg(Arg(c, 0).toString());
            while (r.args.size() < 3)
                r.args << QVariant();
            r.args[2] = shown;
            break;
        }
        case 6: ShutDownOrder(Arg(c, 0).toString(), Arg(c, 1).toInt()); break;
        case 7: Stage(Arg(c, 0).toInt(), Arg(c, 1).toString(), Arg(c, 2).toString(), Arg(c, 3).toInt()); break;
        default: throw std::runtime_error(QStringLiteral("Неизвестная операция обратного вызова %1").arg(c.operation).toStdString());
        }
    } catch (const std::exception &e) {
        r.ok = false;
        // The messages thrown here were encoded by toStdString as UTF-8, hence the matching
        // decoding.
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}

void TClient::Progress(const QString &msg, const QString &dopMsg, bool keepOpen)
{
    if (Hooks.UpdateProgress)
        Hooks.UpdateProgress(msg, dopMsg, keepOpen);
}

void TClient::ShowMsg(const QString &text)
{
    if (Hooks.ShowMessage)
        Hooks.ShowMessage(text);
    Pump();
}

void TClient::AddMsgLine(const QString &msg, const QString &id, const QString &objType)
{
    // A blank or "0" id means a line without a link; objType is then not parsed and may be empty.
    const QString trimmed = id.trimmed();
    int linkId = 0, type = 0;
    if (!trimmed.isEmpty() && trimmed != QLatin1String("0")) {
        linkId = ToInt(id, "Id");
        type = ToInt(objType, "ObjType");
    }
    if (Hooks.AddMsg)
        Hooks.AddMsg(msg, linkId, type);
}

void TClient::QueueServerMsg(qint32 msg, qint32 idUser, qint32 idObject, qint32 objId, quint8 objType)
{
    {
        // The lock ends before Pump: an event handler run there may take the same mutex, as
        // ClearServerMsgs does, and would deadlock on this thread.
        QMutexLocker lock(&ServerMsgsLock);
        ServerMsgs.append(TServerMsg{msg, idUser, idObject, objId, objType});
    }
    Pump();
}

bool TClient::ShowServerMsg(const QString &text)
{
    TSrvMsgForm::ShowText(text);
    Pump();
    return true;
}

void TClient::ShutDownOrder(const QString &text, qint32 seconds)
{
    TSrvMsgForm::ShowText(text);
    // 30 seconds gives (30, true), a countdown; 0 gives (-1000, false), no timer.
    if (Hooks.ShutDown)
        Hooks.ShutDown(seconds != 0 ? seconds : -1000, seconds != 0);
    Pump();
}

void TClient::Stage(qint32 id, const QString &caption, const QString &dopInfo, qint32 mode)
{
    // Unlike the other hooks, a missing one here is an error, so the server learns that the stage
    // was not shown.
    if (!Hooks.UpdateStage || !Hooks.UpdateStage(id, caption, dopInfo, mode))
        throw std::runtime_error("Окно хода расчёта не открыто");
}
