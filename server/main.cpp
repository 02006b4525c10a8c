// vlserver: the stand-in application server.
//   vlserver [--config vlserver.ini] [--port N] [--database FILE] [--set-password USER]
#include "AdminConsole.h"
#include "ServerEngine.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <csignal>
#include <iostream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("vlserver"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Сервер приложений \"Вельмор\" (учебная замена)"));
    parser.addHelpOption();
    QCommandLineOption configOpt(QStringLiteral("config"), QStringLiteral("Файл настроек сервера."), QStringLiteral("file"), QStringLiteral("vlserver.ini"));
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Порт (0 - любой свободный)."), QStringLiteral("port"));
    QCommandLineOption dbOpt(QStringLiteral("database"), QStringLiteral("Файл базы данных."), QStringLiteral("file"));
    QCommandLineOption portFileOpt(QStringLiteral("port-file"), QStringLiteral("Записать занятый порт в файл."), QStringLiteral("file"));
    QCommandLineOption noConsoleOpt(QStringLiteral("no-console"), QStringLiteral("Не читать команды со стандартного ввода."));
    parser.addOptions({configOpt, portOpt, dbOpt, portFileOpt, noConsoleOpt});
    parser.process(app);

    ServerConfig config;
    QString error;
    if (QFileInfo::exists(parser.value(configOpt)) && !config.Load(parser.value(configOpt), &error)) {
        std::cerr << error.toStdString() << std::endl;
        return 2;
    }
    if (parser.isSet(portOpt))
        config.port = quint16(parser.value(portOpt).toUInt());
    if (parser.isSet(dbOpt))
        config.databasePath = parser.value(dbOpt);

    ServerEngine engine(config);
    try {
        engine.Start();
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    std::cout << "vlserver: " << config.listenAddress.toStdString() << ':' << engine.Port() << std::endl;
    if (parser.isSet(portFileOpt)) {
        QFile f(parser.value(portFileOpt));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::number(engine.Port()));
    }
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    AdminConsole console(engine);
    if (!parser.isSet(noConsoleOpt))
        console.StartReadingStdin();
    return app.exec();
}
