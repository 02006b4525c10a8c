/*
 * Turns order tests into -1, 0 or 1.
 */
#include "platform/GridCompare.h"
#include <cmath>

int CompareStrValues(QStringView A, QStringView B)
{
    const int c = A.compare(B, Qt::CaseSensitive);
    return (c > 0) - (c < 0);
}

int CompareFloatValues(double A, double B)
{
    const bool nanA = std::isnan(A), nanB = std::isnan(B);
    // NaN against 5 gives 0 - 1 = -1, two NaNs 0; the last line would call NaN equal to
    // everything.
    if (nanA || nanB)
        return int(nanB) - int(nanA);
    return (A > B) - (A < B);
}

int CompareIntValues(qint32 A, qint32 B)
{
    return (A > B) - (A < B);
}

int CompareBoolValues(bool A, bool B)
{
    return int(A) - int(B);
}
