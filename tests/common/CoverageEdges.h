#pragma once
// A filled figure drawn two ways, compared up to antialiasing at its edges: the pixels that differ
// by more than one level in a channel, and how many of those lie further than one pixel from an
// edge of the reference's figure (a pixel partly covered, or one beside a pixel of the other
// kind: background next to ink).
#include "ImageCompare.h"
#include <QImage>
#include <vector>

inline TImageDiff CompareCoverage(const QImage &Ref, const QImage &Own, QRgb Ink, QRgb Background = qRgb(255, 255, 255))
{
    const int w = Ref.width(), h = Ref.height();
    // 0 background, 1 ink, 2 between
    std::vector<int> kind(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb r = Ref.pixel(x, y);
            kind[size_t(y) * size_t(w) + size_t(x)] = r == Background ? 0 : r == Ink ? 1 : 2;
        }
    const auto at = [&](int x, int y) { return kind[size_t(y) * size_t(w) + size_t(x)]; };
    const auto edge = [&](int x, int y) {
        if (at(x, y) == 2)
            return true;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h && at(x + dx, y + dy) != at(x, y))
                    return true;
        return false;
    };
    TImageDiff d;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb r = Ref.pixel(x, y), o = Own.pixel(x, y);
            d.Drawn += r != Background;
            if (std::abs(qRed(r) - qRed(o)) <= 1 && std::abs(qGreen(r) - qGreen(o)) <= 1 && std::abs(qBlue(r) - qBlue(o)) <= 1)
                continue;
            ++d.Differ;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h && edge(x + dx, y + dy);
            d.Far += !near;
        }
    return d;
}

// The pixels whose channels differ by more than half the range: a figure moved or misshapen.
inline int StronglyDiffering(const QImage &Ref, const QImage &Own)
{
    int n = 0;
    for (int y = 0; y < Ref.height(); ++y)
        for (int x = 0; x < Ref.width(); ++x) {
            const QRgb r = Ref.pixel(x, y), o = Own.pixel(x, y);
            n += std::abs(qRed(r) - qRed(o)) > 127 || std::abs(qGreen(r) - qGreen(o)) > 127 || std::abs(qBlue(r) - qBlue(o)) > 127;
        }
    return n;
}
