// The DXF reader on arbitrary bytes: it either refuses with a reason and an empty drawing, or
// gives entities whose layers exist and whose vertices are finite.
#include "geo/vector/CadDrawing.h"
#include "geo/vector/DXFReader.h"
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
    TDxfLimits limits;
    limits.MaxEntities = 2e5;
    limits.MaxVertices = 2e6;
    if (!ReadDXF(bytes, d, error, limits)) {
        if (error.isEmpty() || !d.Entities.empty() || !d.Layers.empty())
            std::abort();
        return 0;
    }
    if (double(d.Entities.size()) > limits.MaxEntities)
        std::abort();
    for (const TCadEntity &e : d.Entities) {
        if (e.Layer < 0 || size_t(e.Layer) >= d.Layers.size() || e.Parts.empty())
            std::abort();
        for (const TCadPoints &part : e.Parts)
            for (const TCadPoint &p : part)
                if (!std::isfinite(p.X) || !std::isfinite(p.Y))
                    std::abort();
    }
    d.Extents();
    d.CountsPerLayer();
    return 0;
}
