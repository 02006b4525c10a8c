/*
 * Loads server settings from an INI file over the values the object already holds, so a missing
 * key keeps its current value as the default. Integers pass through a range check that adds a
 * message to a shared list and carries on, so one run can report several bad keys together. Load
 * settles units and relative paths along the way and looks at the list only at the end. Fields are
 * assigned as they are read, so a failed load can leave the object partly updated.
 */
#include "ServerConfig.h"
#include "platform/core/IniFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// An integer key in [min, max]; a present value that is not one is an error naming the key.
bool ReadBounded(const TIniFile &ini, const char *section, const char *key, qint64 min, qint64 max, qint64 &target,
                 QStringList &errors)
{
    const QString s = QString::fromLatin1(section), k = QString::fromLatin1(key);
    // A missing key counts as success and leaves target untouched; a key that is present but empty
    // fails the conversion below and is reported.
    if (!ini.ValueExists(s, k))
        return true;
    const QString text = ini.ReadString(s, k, QString()).trimmed();
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < min || v > max) {
        errors << QStringLiteral("[%1] %2=\"%3\": ожидается целое число от %4 до %5").arg(s, k, text).arg(min).arg(max);
        return false;
    }
    target = v;
    return true;
}

template <typename T>
void ReadInt(const TIniFile &ini, const char *section, const char *key, qint64 min, qint64 max, T &target, QStringList &errors)
{
    // The value travels as qint64 so that the range is checked before narrowing. The cast loses
    // nothing only while min and max both fit T.
    qint64 v = target;
    if (ReadBounded(ini, section, key, min, max, v, errors))
        target = T(v);
}

} // namespace

// Writes port only on success, and error may be null. With min 0, " 8080 " gives 8080, while 70000
// and -1 are refused.
bool ServerConfig::ParsePort(const QString &text, int min, quint16 &port, QString *error)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < min || v > 65535) {
        if (error)
            *error = QStringLiteral("ожидается целое число от %1 до 65535").arg(min);
        return false;
    }
    port = quint16(v);
    return true;
}

bool ServerConfig::Load(const QString &fileName, QString *error)
{
    // Opening the file first gives a missing or unreadable one its own message before any field
    // has changed.
    QFile probe(fileName);
    if (!probe.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Файл настроек %1 не найден или не читается").arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    probe.close();
    TIniFile ini(fileName);
    QStringList errors;
    listenAddress = ini.ReadString("Server", "Address", listenAddress).trimmed();
    if (ini.ValueExists("Server", "Port")) {
        QString why;
        const QString text = ini.ReadString("Server", "Port", QString());
        if (!ParsePort(text, 0, port, &why))
            errors << QStringLiteral("[Server] Port=\"%1\": %2").arg(text.trimmed(), why);
    }
    databasePath = ini.ReadString("Server", "Database", databasePath).trimmed();
    // A relative path is resolved against the settings file's folder, not the working directory:
    // "data.db" in /etc/srv/server.ini becomes /etc/srv/data.db.
    if (databasePath.isEmpty())
        errors << QStringLiteral("[Server] Database: не задан файл базы данных");
    else if (QFileInfo(databasePath).isRelative())
        databasePath = QFileInfo(fileName).absoluteDir().filePath(databasePath);
    ReadInt(ini, "Server", "ClientVersion", INT_MIN, INT_MAX, clientVersion, errors);
    ReadInt(ini, "Server", "PingInterval", 1000, 3600000, pingInterval, errors);
    dynamicLoad = ini.ReadBool("Server", "DynamicLoad", dynamicLoad);
    allKontursAccess = ini.ReadBool("Server", "AllKontursAccess", allKontursAccess);
    baseEditAllowed = ini.ReadBool("Server", "BaseEditAllowed", baseEditAllowed);
    ReadInt(ini, "Server", "ObjectQuota", 0, INT_MAX, objectQuota, errors);
    testHooks = ini.ReadBool("Server", "TestHooks", testHooks);
    integrationBus = ini.ReadBool("Integration", "Bus", integrationBus);

    // The file holds seconds and the fields milliseconds. The division drops fractions, so a
    // default of 1500 ms becomes 1000 even without a key.
    int greetingS = greetingTimeoutMs / 1000, frameS = frameTimeoutMs / 1000;
    ReadInt(ini, "Limits", "GreetingTimeout", 1, 3600, greetingS, errors);
    ReadInt(ini, "Limits", "FrameTimeout", 1, 3600, frameS, errors);
    greetingTimeoutMs = greetingS * 1000;
    frameTimeoutMs = frameS * 1000;
    ReadInt(ini, "Limits", "MaxConnections", 1, 100000, maxConnections, errors);
    ReadInt(ini, "Limits", "MaxConnectionsPerAddress", 1, 100000, maxConnectionsPerAddress, errors);
    ReadInt(ini, "Limits", "MaxGreetings", 1, 100000, maxGreetings, errors);
    ReadInt(ini, "Limits", "MaxGreetingsPerAddress", 1, 100000, maxGreetingsPerAddress, errors);
    ReadInt(ini, "Limits", "Workers", 0, 256, workers, errors);
    // The largest CalcTimeout, 86400 s, gives 86,400,000 ms, which still fits a 32-bit int.
    int callS = callTimeoutMs / 1000, queryS = clientQueryTimeoutMs / 1000, calcS = calcTimeoutMs / 1000;
    ReadInt(ini, "Limits", "CallTimeout", 1, 3600, callS, errors);
    ReadInt(ini, "Limits", "ClientQueryTimeout", 1, 3600, queryS, errors);
    ReadInt(ini, "Limits", "CalcTimeout", 1, 86400, calcS, errors);
    callTimeoutMs = callS * 1000;
    clientQueryTimeoutMs = queryS * 1000;
    calcTimeoutMs = calcS * 1000;
    // Megabytes become bytes by a shift of 20 bits: 65 gives 68,157,440. The top total, 1 << 20
    // MB, is 2^40 bytes, hence the 64-bit locals.
    qint64 sessionMb = maxSessionBuffer >> 20, totalMb = maxTotalBuffer >> 20;
    ReadInt(ini, "Limits", "MaxSessionBufferMB", 65, 65536, sessionMb, errors);
    ReadInt(ini, "Limits", "MaxTotalBufferMB", 65, 1 << 20, totalMb, errors);
    maxSessionBuffer = sessionMb << 20;
    maxTotalBuffer = totalMb << 20;

    demoUser = ini.ReadString("Demo", "User", demoUser).trimmed();
    // Passwords are not trimmed, unlike the user names, since spaces may belong to them.
    demoPassword = ini.ReadString("Demo", "Password", demoPassword);
    viewerUser = ini.ReadString("Demo", "ViewerUser", viewerUser).trimmed();
    viewerPassword = ini.ReadString("Demo", "ViewerPassword", viewerPassword);
    secondUser = ini.ReadString("Demo", "SecondUser", secondUser).trimmed();
    secondPassword = ini.ReadString("Demo", "SecondPassword", secondPassword);
    seedDemo = ini.ReadBool("Demo", "Seed", seedDemo);
    seedDemoNetwork = ini.ReadBool("Demo", "Network", seedDemoNetwork);
    marvostDir = ini.ReadString("Import", "MarvostDir", marvostDir).trimmed();
    // An empty folder stays empty instead of being resolved to the settings file's own folder.
    if (!marvostDir.isEmpty() && QFileInfo(marvostDir).isRelative())
        marvostDir = QFileInfo(fileName).absoluteDir().filePath(marvostDir);
    if (!errors.isEmpty()) {
        if (error)
            *error = QStringLiteral("Неверные настройки в файле %1:\n%2").arg(QDir::toNativeSeparators(fileName), errors.join(QLatin1Char('\n')));
        return false;
    }
    return true;
}
