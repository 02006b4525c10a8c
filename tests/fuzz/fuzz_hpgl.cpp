// The HP-GL reader on arbitrary bytes: it either refuses with a reason and an empty drawing, or
// gives entities on existing layers with finite vertices.
#include "geo/vector/CadDrawing.h"
#include "geo/vector/HPGLReader.h"
#include <QtGlobal>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TCadDrawing d;
    QString error;
    if (!ReadHPGL(bytes, d, error)) {
        if (error.isEmpty() || !d.Entities.empty())
            std::abort();
        return 0;
    }
    for (const TCadEntity &e : d.Entities) {
        if (e.Layer < 0 || size_t(e.Layer) >= d.Layers.size() || e.Parts.empty())
            std::abort();
        for (const TCadPoints &part : e.Parts)
            for (const TCadPoint &p : part)
                if (!std::isfinite(p.X) || !std::isfinite(p.Y))
                    std::abort();
    }
    d.Extents();
    return 0;
}
