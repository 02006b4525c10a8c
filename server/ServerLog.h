#pragma once
// The stand-in server's log category: details of refused logins, database errors and closed
// connections go here (standard error of vlserver), never to the client.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcServer)
