// vlserver: the stand-in application server.
//   vlserver [--config vlserver.ini] [--port N] [--database FILE] [--port-file FILE] [--no-console]
//   vlserver --set-password USER [--config ...] [--database FILE]   (the password is read from
//                                                                    standard input)
//   vlserver --generate N [--config ...] --database FILE   (a new database whose demo object holds
//                                                            N generated elements and a chamber
//                                                            scheme of 10,000)
#include <malloc.h>
#include "AdminConsole.h"
#include "ServerEngine.h"
#include "ServerLog.h"
#include "SchemDemoData.h"
#include "methods/CalcResultModes.h"
#include "methods/ConsumerCards.h"
#include "platform/core/EpollDispatcher.h"
#include <QCommandLineParser>
#include <QSaveFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <csignal>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

void Say(const QString &text) { std::cerr << text.toStdString() << std::endl; }

// One line of standard input, without echo when it is a terminal.
QString ReadSecretLine()
{
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty && tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << std::endl;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const QString text = QString::fromStdString(line);
    std::fill(line.begin(), line.end(), ' ');
    return text;
}

int SetPassword(ServerEngine &engine, const QString &user)
{
    std::cerr << "Новый пароль пользователя " << user.toStdString() << ": " << std::flush;
    QString password = ReadSecretLine();
    if (password.isEmpty()) {
        Say(QStringLiteral("Пароль не изменён: пустой пароль не допускается"));
        return 2;
    }
    try {
        engine.OpenDatabase();
        const QVariant id = engine.Db().Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = ? COLLATE NOCASE"), {user});
        if (!id.isValid()) {
            Say(QStringLiteral("Пользователь \"%1\" не найден в базе данных %2").arg(user, engine.Config().databasePath));
            return 1;
        }
        engine.SetPassword(id.toInt(), password);
    } catch (const SqlError &e) {
        Say(QStringLiteral("Пароль не изменён: %1").arg(DbErrorText(e)));
        return 1;
    } catch (const StartError &e) {
        Say(e.Text());
        return 1;
    }
    password.fill(QLatin1Char(' '));
    Say(QStringLiteral("Пароль пользователя \"%1\" изменён").arg(user));
    return 0;
}

// A new database whose demo object holds count generated elements of a realistic mix.
int Generate(ServerEngine &engine, const QString &countText)
{
    bool ok = false;
    const int count = countText.trimmed().toInt(&ok);
    if (!ok || count < 1 || count > 10000000) {
        Say(QStringLiteral("Неверное число элементов: \"%1\" (от 1 до 10000000)").arg(countText));
        return 2;
    }
    const QFileInfo file(engine.Config().databasePath);
    if (file.exists() && file.size() > 0) {
        Say(QStringLiteral("Файл %1 уже существует: элементы записываются только в новую базу данных").arg(file.filePath()));
        return 2;
    }
    try {
        engine.OpenDatabase();
        GenerateElements(engine.Db(), 1, count);
        GenerateCalcResults(engine.Db(), 1);
        GenerateConsumerAddresses(engine.Db(), 1);
        GenerateChamberScheme(engine.Db(), 1, 10000);
    } catch (const SqlError &e) {
        Say(QStringLiteral("Элементы не записаны: %1").arg(DbErrorText(e)));
        return 1;
    } catch (const StartError &e) {
        Say(e.Text());
        return 1;
    } catch (const std::runtime_error &e) {
        Say(QString::fromStdString(e.what()));
        return 1;
    }
    Say(QStringLiteral("Записано элементов: %1 (база данных %2)").arg(count).arg(file.filePath()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The database, its journal files and anything else written here are the owner's only.
    umask(077);
    // Buffers of 4 MB and more (large frames, packets) are mapped on their own and go back
    // to the system when freed; glibc's sliding threshold would keep them in the arenas for good
    // after the first large one, so a few huge frames would leave the server tens of MB bigger.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    // Every connection is served on this thread: one epoll set rather than a poll over them all.
    QCoreApplication::setEventDispatcher(new EpollDispatcher);
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("vlserver"));
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-category}%{category}: %{endif}%{message}"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Сервер приложений \"Вельмор\" (учебная замена)"));
    parser.addHelpOption();
    QCommandLineOption configOpt(QStringLiteral("config"), QStringLiteral("Файл настроек сервера."), QStringLiteral("file"), QStringLiteral("vlserver.ini"));
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Порт (0 - любой свободный)."), QStringLiteral("port"));
    QCommandLineOption dbOpt(QStringLiteral("database"), QStringLiteral("Файл базы данных."), QStringLiteral("file"));
    QCommandLineOption portFileOpt(QStringLiteral("port-file"), QStringLiteral("Записать занятый порт в файл."), QStringLiteral("file"));
    QCommandLineOption noConsoleOpt(QStringLiteral("no-console"), QStringLiteral("Не читать команды со стандартного ввода."));
    QCommandLineOption setPasswordOpt(QStringLiteral("set-password"),
                                      QStringLiteral("Задать пароль пользователя (читается со стандартного ввода) и завершить работу."),
                                      QStringLiteral("user"));
    QCommandLineOption generateOpt(QStringLiteral("generate"),
                                   QStringLiteral("Создать новую базу данных с N сгенерированными элементами схемы и завершить работу."),
                                   QStringLiteral("count"));
    parser.addOptions({configOpt, portOpt, dbOpt, portFileOpt, noConsoleOpt, setPasswordOpt, generateOpt});
    parser.process(app);

    ServerConfig config;
    QString error;
    const QString configFile = parser.value(configOpt);
    if (QFileInfo::exists(configFile) || parser.isSet(configOpt)) {
        if (!config.Load(configFile, &error)) {
            Say(error);
            return 2;
        }
    } else {
        qCInfo(lcServer).noquote() << "no settings file" << configFile << ": the defaults are used";
    }
    if (parser.isSet(portOpt) && !ServerConfig::ParsePort(parser.value(portOpt), 0, config.port, &error)) {
        Say(QStringLiteral("Неверное значение параметра --port: \"%1\" (%2)").arg(parser.value(portOpt), error));
        return 2;
    }
    if (parser.isSet(dbOpt))
        config.databasePath = parser.value(dbOpt);

    std::unique_ptr<ServerEngine> engine;
    try {
        engine = std::make_unique<ServerEngine>(config);
        if (parser.isSet(setPasswordOpt))
            return SetPassword(*engine, parser.value(setPasswordOpt));
        if (parser.isSet(generateOpt))
            return Generate(*engine, parser.value(generateOpt));
        engine->Start();
    } catch (const std::exception &e) {
        Say(QString::fromUtf8(e.what()));
        return 1;
    }
    std::cout << "vlserver: " << config.listenAddress.toStdString() << ':' << engine->Port() << std::endl;
    if (parser.isSet(portFileOpt)) {
        // Written whole or not at all: a reader polling for the file never sees it empty.
        QSaveFile f(parser.value(portFileOpt));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(QByteArray::number(engine->Port()));
            f.commit();
        }
    }
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    AdminConsole console(*engine);
    if (!parser.isSet(noConsoleOpt))
        console.StartReadingStdin();
    return app.exec();
}
