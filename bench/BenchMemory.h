#pragma once
// The process's resident memory for the benchmarks: a field of /proc/self/status, and a new
// resident high-water mark started after freed memory went back to the system.
#include <QFile>
#include <malloc.h>

// A field of a /proc status file in kB (this process's by default).
inline qint64 StatusKb(const QString &path, const char *key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

inline qint64 StatusKb(const char *key)
{
    return StatusKb(QStringLiteral("/proc/self/status"), key);
}

// Returns freed memory to the system and starts a new resident high-water mark; the resident
// size (kB) at that moment.
inline qint64 ResetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    return StatusKb("VmRSS:");
}
