// A workbook from bytes (.xlsx archive or .xls compound file, told by the first bytes): the reader
// either refuses it or gives cells within the sheet's bounds.
#include "exchange/WorkbookReader.h"
#include <QtGlobal>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TWorkbookSheet sheet;
    QString error;
    if (!sheet.LoadBytes(bytes, error)) {
        if (error.isEmpty() || sheet.RowCount() != 0)
            std::abort();
        return 0;
    }
    if (sheet.RowCount() > TWorkbookSheet::MaxRows || sheet.ColCount() > TWorkbookSheet::MaxCols)
        std::abort();
    for (int r = 1; r <= std::min(sheet.RowCount(), 50); ++r)
        for (int c = 1; c <= std::min(sheet.ColCount(), 50); ++c)
            (void)sheet.Cell(r, c).size();
    return 0;
}
