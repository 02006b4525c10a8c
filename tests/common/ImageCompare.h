#pragma once
// Two drawings of the same figures compared pixel by pixel: how many pixels differ, and how
// many of those are far: a pixel the reference does not have within one pixel, or a pixel of the
// reference the drawing does not have within one pixel.
#include <QImage>
#include <QRect>

struct TImageDiff
{
    int Differ = 0;
    int Far = 0;
    int Drawn = 0; // pixels of the reference other than the background

    void Add(const TImageDiff &D)
    {
        Differ += D.Differ;
        Far += D.Far;
        Drawn += D.Drawn;
    }
};

inline TImageDiff CompareImages(const QImage &Ref, const QImage &Own, QRgb Background = qRgb(255, 255, 255))
{
    TImageDiff d;
    const QRect all = Ref.rect();
    for (int y = 0; y < Ref.height(); ++y) {
        const auto *ref = reinterpret_cast<const QRgb *>(Ref.constScanLine(y));
        const auto *own = reinterpret_cast<const QRgb *>(Own.constScanLine(y));
        for (int x = 0; x < Ref.width(); ++x) {
            const QRgb r = ref[x], o = own[x];
            d.Drawn += r != Background;
            if (r == o)
                continue;
            ++d.Differ;
            // Near: the pixel drawn here lies next to it in the reference, or the reference's
            // pixel next to it in the drawing (where later figures cover the neighbours).
            const QRgb want = r != Background ? r : o;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = (dx || dy) && all.contains(x + dx, y + dy)
                        && (Ref.pixel(x + dx, y + dy) == want || (r != Background && Own.pixel(x + dx, y + dy) == r));
            d.Far += !near;
        }
    }
    return d;
}

// How many pixels of an image have the colour C.
inline int CountColour(const QImage &Img, QRgb C)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            n += Img.pixel(x, y) == C;
    return n;
}
