#pragma once
// Logs every call of the named server methods as "Method(args)" (a JSON text argument as
// "{...}") and passes each on.
#include "TestServer.h"
#include <QStringList>
#include <initializer_list>

inline void LogMethodCalls(TestServer &Srv, std::initializer_list<const char *> Names, QStringList &Calls)
{
    const std::vector<const char *> names(Names);
    Srv.Run([&Calls, names](ServerEngine &e) {
        for (const char *name : names) {
            const ServerMethod original = e.Methods().Find(QString::fromLatin1(name))->method;
            e.Methods().Replace(QString::fromLatin1(name), [&Calls, name, original](MethodContext &c) {
                QStringList args;
                for (const QVariant &a : c.Args())
                    args << (a.typeId() == QMetaType::QString && a.toString().startsWith(QLatin1Char('{')) ? QStringLiteral("{...}") : a.toString());
                Calls << QStringLiteral("%1(%2)").arg(QLatin1String(name), args.join(QLatin1Char(',')));
                return original(c);
            });
        }
    });
}
