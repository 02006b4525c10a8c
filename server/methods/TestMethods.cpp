// Methods enabled only by the TestHooks setting: they let tests drive providers and callbacks.
#include "HeatCalc.h"
#include "MethodRegistry.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The calls of Test_Sleep held now, over all servers of the process.
struct TSleepers
{
    std::mutex mutex;
    std::condition_variable changed;
    int sleeping = 0;
    quint64 wakes = 0;
};

TSleepers &Sleepers()
{
    static TSleepers s;
    return s;
}

} // namespace

void RegisterTestMethods(MethodRegistry &r)
{
    // Test_Position(Provider, Sql, UpdateTable, KeyField): with an update table every column of it
    // may be updated, inserted and deleted.
    r.Add(QStringLiteral("Test_Position"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Need(2);
        const QString table = c.ArgCount() > 2 ? c.Str(2) : QString();
        if (table.isEmpty()) {
            c.Position(c.Str(0), c.Str(1));
            return QVariant();
        }
        const QString key = c.ArgCount() > 3 && !c.Str(3).isEmpty() ? c.Str(3) : QStringLiteral("Id");
        QStringList columns = c.Db().TableFields(table);
        if (columns.isEmpty())
            throw MethodError(QStringLiteral("Таблица %1 не найдена").arg(table));
        columns.removeAll(key);
        c.Position(c.Str(0), c.Str(1), {}, ProviderAccess::Table(table).KeyFields({key}).Update(columns).Insert({key}).Delete().CheckedByMethod());
        return QVariant();
    });
    // Test_Callbacks([[operation, args...], ...]): sends each callback before returning.
    r.Add(QStringLiteral("Test_Callbacks"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Need(1);
        const QVariantList list = c.Args()[0].toList();
        for (const QVariant &item : list) {
            QVariantList call = item.toList();
            if (call.isEmpty())
                continue;
            const int op = call.takeFirst().toInt();
            c.Callback(op, call);
        }
        return QVariant(int(list.size()));
    });
    // Test_Sleep(ms): holds its worker for ms (at most a minute) or until Test_Wake;
    // Test_Sleeping: how many are held now.
    r.Add(QStringLiteral("Test_Sleep"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        TSleepers &s = Sleepers();
        std::unique_lock lock(s.mutex);
        const quint64 wake = s.wakes;
        ++s.sleeping;
        s.changed.wait_for(lock, std::chrono::milliseconds(qBound(0, c.Int(0), 60000)), [&] { return s.wakes != wake; });
        --s.sleeping;
        return QVariant();
    });
    r.Add(QStringLiteral("Test_Wake"), MethodAccess::LoggedIn(), [](MethodContext &) {
        TSleepers &s = Sleepers();
        std::lock_guard lock(s.mutex);
        ++s.wakes;
        s.changed.notify_all();
        return QVariant();
    });
    r.Add(QStringLiteral("Test_Sleeping"), MethodAccess::LoggedIn(), [](MethodContext &) {
        TSleepers &s = Sleepers();
        std::lock_guard lock(s.mutex);
        return QVariant(s.sleeping);
    });
    // Test_SilentCalc: a calculation whose one step reports nothing until StopCalc (or a minute).
    r.Add(QStringLiteral("Test_SilentCalc"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        return RunCalc(c, 3, [](const TCalcProgress &p, const auto &) {
            p.progress(QStringLiteral("Проверка"), QStringLiteral("Шаг без отчетов"), true);
            for (int i = 0; i < 12000; ++i) {
                p.check();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return 0;
        });
    });
    r.Add(QStringLiteral("Test_ResetFDCount"), MethodAccess::LoggedIn(), [](MethodContext &c) { return QVariant(c.Session().ResetFDCount()); });
    // Test_Echo(var Data): the bytes come back as the by-reference output (a transfer's peer).
    r.Add(QStringLiteral("Test_Echo"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Need(1);
        c.Set(0, c.Args().at(0));
        return QVariant();
    });
    // Test_SetBy(var A, var B): writes the by-reference outputs.
    r.Add(QStringLiteral("Test_SetBy"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Need(2);
        c.Set(0, c.Str(0) + QStringLiteral("-сервер"));
        c.Set(1, c.Int(1) * 2);
        return QVariant(QStringLiteral("готово"));
    });
}
