#include "ServerConfig.h"
#include "platform/core/IniFile.h"
#include <QDir>
#include <QFileInfo>

bool ServerConfig::Load(const QString &fileName, QString *error)
{
    if (!QFileInfo::exists(fileName)) {
        if (error)
            *error = QStringLiteral("Файл настроек %1 не найден").arg(fileName);
        return false;
    }
    TIniFile ini(fileName);
    listenAddress = ini.ReadString("Server", "Address", listenAddress);
    port = quint16(ini.ReadInteger("Server", "Port", port));
    databasePath = ini.ReadString("Server", "Database", databasePath);
    if (QFileInfo(databasePath).isRelative())
        databasePath = QFileInfo(fileName).absoluteDir().filePath(databasePath);
    clientVersion = ini.ReadInteger("Server", "ClientVersion", clientVersion);
    pingInterval = ini.ReadInteger("Server", "PingInterval", pingInterval);
    dynamicLoad = ini.ReadBool("Server", "DynamicLoad", dynamicLoad);
    allKontursAccess = ini.ReadBool("Server", "AllKontursAccess", allKontursAccess);
    baseEditAllowed = ini.ReadBool("Server", "BaseEditAllowed", baseEditAllowed);
    testHooks = ini.ReadBool("Server", "TestHooks", testHooks);
    demoUser = ini.ReadString("Demo", "User", demoUser);
    demoPassword = ini.ReadString("Demo", "Password", demoPassword);
    viewerUser = ini.ReadString("Demo", "ViewerUser", viewerUser);
    viewerPassword = ini.ReadString("Demo", "ViewerPassword", viewerPassword);
    seedDemo = ini.ReadBool("Demo", "Seed", seedDemo);
    return true;
}
