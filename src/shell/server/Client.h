#pragma once
// The callback object: runs the server's seven callback operations on the main thread.
#include "platform/protocol/Messages.h"
#include <QString>
#include <functional>

class TClient
{
public:
    // What the operations reach in the rest of the program; the main window fills these at start.
    struct THooks
    {
        // Calculation progress window: texts ("-1" keeps a label) and whether it stays open.
        std::function<void(const QString &msg, const QString &dopMsg, bool keepOpen)> UpdateProgress;
        // Stage line of the progress window; false when no progress window exists.
        std::function<bool(int id, const QString &caption, const QString &dopInfo, int mode)> UpdateStage;
        // Message-panel line, linked to an element when id is not 0.
        std::function<void(const QString &msg, int id, int objType)> AddMsg;
        // Modal message box with the application title.
        std::function<void(const QString &text)> ShowMessage;
        // Shutdown order: the seconds of the countdown, or -1000 to close without asking.
        std::function<void(int tag, bool startTimer)> ShutDown;
        // Lets pending window messages run (painting during a long server call).
        std::function<void()> ProcessMessages;
    };

    TClient();
    THooks Hooks;

    // Runs one operation (1 to 7); an exception becomes an error result for the server.
    vlproto::CallbackResultMsg Execute(const vlproto::CallbackMsg &call);

    // The operations, by slot.
    void Progress(const QString &msg, const QString &dopMsg, bool keepOpen);
    void ShowMsg(const QString &text);
    void AddMsgLine(const QString &msg, const QString &id, const QString &objType);
    void QueueServerMsg(qint32 msg, qint32 idUser, qint32 idObject, qint32 objId, quint8 objType);
    bool ShowServerMsg(const QString &text);
    void ShutDownOrder(const QString &text, qint32 seconds);
    void Stage(qint32 id, const QString &caption, const QString &dopInfo, qint32 mode);

private:
    void Pump();
};
