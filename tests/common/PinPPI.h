#pragma once
// The screen resolution pinned for a test's length.
#include "geo/VLGeometry.h"

struct PinPPI
{
    explicit PinPPI(double ppi) { SetScreenPixelsPerInch(ppi); }
    ~PinPPI() { SetScreenPixelsPerInch(0); }
};
