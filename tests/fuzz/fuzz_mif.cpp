// A MapInfo pair from bytes: four little-endian bytes give the length of the MIF text, the MID
// text follows it. Whatever the reader accepts must write and read back to as many objects.
#include "exchange/VLMapInfo.h"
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
    if (size < 4)
        return 0;
    quint32 n = 0;
    std::memcpy(&n, data, 4);
    n = quint32(std::min<size_t>(n, size - 4));
    const QByteArray mif(reinterpret_cast<const char *>(data) + 4, qsizetype(n));
    const QByteArray mid(reinterpret_cast<const char *>(data) + 4 + n, qsizetype(size - 4 - n));

    TMapInfoFile f(nullptr, QStringLiteral(","));
    if (!f.ReadFromBytes(mif, mid)) {
        if (f.ErrorText().isEmpty())
            std::abort();
        return 0;
    }
    for (int i = 0; i < f.ObjectsCount(); ++i) {
        const TMI_Object *o = f.GetObject(i);
        for (int p = -1; p <= o->PartsCount(); ++p) {
            o->Center(p);
            o->PointsToPolygon(p);
        }
        for (int c = 0; c < f.FieldsCount(); ++c)
            o->GetValueByCod(f.GetField(c).name);
    }
    f.IsGeografic();
    QByteArray mif2, mid2;
    f.SaveToBytes(mif2, mid2);
    TMapInfoFile again(nullptr, QStringLiteral(","));
    if (!again.ReadFromBytes(mif2, mid2) || again.ObjectsCount() != f.ObjectsCount())
        std::abort();
    return 0;
}
