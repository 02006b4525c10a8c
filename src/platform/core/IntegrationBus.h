#pragma once
// The integration bus behind the dispatching marks (GetNSI_MUID): a server that cannot reach it
// answers with a fault whose text begins with this, so that the client can tell it from other
// faults of the server.
#include <QString>

inline QString BusUnreachablePrefix()
{
    return QStringLiteral("Интеграционная шина недоступна");
}
