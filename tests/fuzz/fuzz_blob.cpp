// Feeds arbitrary bytes to every reader of the geometry field; whatever a reader accepts must
// write back to the same points and read again to the same result.
#include "model/blob/GeomSQL.h"
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy: a read past the end is a read past the allocation.
    const QByteArray field(reinterpret_cast<const char *>(data), qsizetype(size));

    geomblob::TLayout layout;
    const bool parsed = geomblob::Parse(field, layout);

    TRealPoint p;
    if (ReadPointFromBytes(field, p)) {
        TRealPoint again;
        if (!parsed || !ReadPointFromBytes(SavePointToBytes(p), again) || !(again == p))
            std::abort();
    }
    TRealPointsArr pts;
    if (ReadPolylineFromBytes(field, pts)) {
        TRealPointsArr again;
        if (!parsed || !ReadPolylineFromBytes(SavePolylineToBytes(pts), again) || again != pts)
            std::abort();
    }
    TGeometryPolygon g;
    if (g.ReadFromBytes(field)) {
        TGeometryPolygon again;
        if (!parsed || !again.ReadFromBytes(g.SaveToBytes()) || again.pix != g.pix || again.figs != g.figs ||
            again.shapes != g.shapes)
            std::abort();
    }
    return 0;
}
