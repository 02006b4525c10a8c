// A table of the national address database from bytes, read from a file as the import reads it:
// opened, every field of every record read, the region list and the statement lines made. A
// refused file must say why.
#include "addresses/FiasTable.h"
#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QDir::tempPath() + QStringLiteral("/fuzz_fias_%1.DBF").arg(getpid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TFiasTable t;
    if (!t.Open(path)) {
        if (t.ErrorText().isEmpty())
            std::abort();
        return 0;
    }
    QString v;
    const char *const fields[] = {"AOGUID", "PARENTGUID", "AOLEVEL", "FORMALNAME", "SHORTNAME", "LIVESTATUS", "REGIONCODE"};
    for (int r = 0; r < t.RecordCount() && r < 10000; ++r) {
        t.IsDeleted(r);
        for (const char *f : fields)
            if (!t.Read(r, t.FieldIndex(f), v) && t.ErrorText().isEmpty())
                std::abort();
        TFiasImport::AddrObjLines(v, v, r, v, v);
    }
    QStringList codes;
    QString error;
    if (!TFiasImport::RegionCodes(path, codes, error) && error.isEmpty())
        std::abort();
    return 0;
}
