#pragma once
// Admin commands read line by line from the server's standard input:
//   sessions                         list connected sessions
//   callback <user|0> <op> [args...] send a callback operation (numbers become integers,
//                                    true/false booleans, "quoted text" keeps its blanks)
//   shutdown <seconds> <text>        order the logged-in clients to shut down
#include <QObject>
#include <QStringList>

class ServerEngine;

class AdminConsole : public QObject
{
    Q_OBJECT
public:
    explicit AdminConsole(ServerEngine &engine, QObject *parent = nullptr);
    // Runs one command line and returns the answer text.
    QString Execute(const QString &line);
    static QStringList SplitArgs(const QString &line);
    void StartReadingStdin();

private:
    ServerEngine &fEngine;
};
