// Feeds arbitrary text to the report template reader, then writes what it read and reads that
// back: the reader takes any text without crashing, and what it keeps survives a round trip.
#include "geo/VLGeometry.h"
#include "platform/core/TextError.h"
#include "print/report/VLReportShablon.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    SetScreenPixelsPerInch(96);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TReportShablon rs;
    try {
        rs.FromJSON(text);
    } catch (const ETextError &) {
        return 0;
    }
    rs.UpdateBandsPositions();
    const QString once = rs.AsJSON();
    TReportShablon back;
    back.FromJSON(once);
    if (back.AsJSON() != once)
        std::abort();
    return 0;
}
