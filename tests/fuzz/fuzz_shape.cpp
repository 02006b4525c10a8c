// A shapefile set from bytes: four little-endian bytes give the length of the main file, the
// table follows it. Whatever the reader accepts must write and read back to the same records.
#include "exchange/VLShape.h"
#include "platform/MessageBox.h"
#include <QtGlobal>
#include <cstdlib>
#include <cstring>

// Refusals are logged as warnings: not here, where nearly every input is refused.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MessageHook = [](const QString &) {};
    if (size < 4)
        return 0;
    quint32 n = 0;
    std::memcpy(&n, data, 4);
    n = quint32(std::min<size_t>(n, size - 4));
    // Exact-size copies: a read past the end is a read past the allocation.
    const QByteArray shp(reinterpret_cast<const char *>(data) + 4, qsizetype(n));
    const QByteArray dbf(reinterpret_cast<const char *>(data) + 4 + n, qsizetype(size - 4 - n));

    TVLShape s;
    if (!s.LoadFromBytes(shp, dbf)) {
        if (s.ErrorText().isEmpty())
            std::abort();
        return 0;
    }
    for (int i = 0; i < s.ObjectsCount(); ++i) {
        const TVLShapeObject *o = s.GetObject(i);
        for (int p = 0; p < o->PartsCount(); ++p)
            o->GetPart(p);
        for (int f = 0; f < s.FieldsCount(); ++f)
            o->GetValueByCod(s.GetField(f).Name);
    }
    QByteArray shp2, shx2, dbf2;
    if (!s.SaveToBytes(shp2, shx2, dbf2))
        return 0;
    TVLShape again;
    if (!again.LoadFromBytes(shp2, dbf2) || again.ObjectsCount() != s.ObjectsCount())
        std::abort();
    for (int i = 0; i < s.ObjectsCount(); ++i) {
        const TVLShapeObject *a = s.GetObject(i), *b = again.GetObject(i);
        if (a->ShapeType() != b->ShapeType() || a->PartsCount() != b->PartsCount())
            std::abort();
        for (int p = 0; p < a->PartsCount(); ++p)
            if (a->GetPart(p).size() != b->GetPart(p).size())
                std::abort();
    }
    return 0;
}
