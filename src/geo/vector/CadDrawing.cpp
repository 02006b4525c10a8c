/*
 * Finds or appends layers by name, measures a drawing's extent and breaks arcs into vertices;
 * entities refer to layers by index, so new layers go to the end and earlier indices stay valid.
 */
#include "geo/vector/CadDrawing.h"

#include <algorithm>
#include <cmath>

int TCadDrawing::LayerIndex(const QString &Name, int Color)
{
    for (size_t i = 0; i < Layers.size(); ++i)
        if (Layers[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return int(i);
    TCadLayer l;
    l.Name = Name;
    l.Color = Color;
    Layers.push_back(l);
    return int(Layers.size()) - 1;
}

TCadRect TCadDrawing::Extents() const
{
    return Stated.IsEmpty() ? Bounds() : Stated;
}

TCadRect TCadDrawing::Bounds() const
{
    double l = INFINITY, r = -INFINITY, b = INFINITY, t = -INFINITY;
    for (const TCadEntity &e : Entities)
        for (const TCadPoints &part : e.Parts)
            for (const TCadPoint &p : part) {
                l = std::min(l, p.X);
                r = std::max(r, p.X);
                b = std::min(b, p.Y);
                t = std::max(t, p.Y);
            }
    // Without vertices the limits stay infinite, r is below l, and the fixed rectangle satisfies
    // IsEmpty().
    if (!(r >= l))
        return TCadRect{0, -1, -1, 0};
    return TCadRect{l, t, r, b};
}

std::vector<int> TCadDrawing::CountsPerLayer() const
{
    std::vector<int> n(Layers.size(), 0);
    for (const TCadEntity &e : Entities)
        if (e.Layer >= 0 && size_t(e.Layer) < n.size())
            ++n[size_t(e.Layer)];
    return n;
}

void AppendArc(TCadPoints &Out, TCadPoint C, double R, double StartDeg, double EndDeg, int MaxSegs)
{
    double sweep = std::fmod(EndDeg - StartDeg, 360.0);
    // From 350 to 10 degrees fmod gives -340, which becomes 20; equal angles give 0, which becomes
    // a whole turn.
    if (sweep <= 0)
        sweep += 360.0;
    if (!std::isfinite(sweep) || !std::isfinite(R))
        return;
    const int n = std::max(2, int(std::ceil(sweep / 360.0 * MaxSegs)));
    const double a0 = StartDeg * M_PI / 180.0, step = sweep * M_PI / 180.0 / n;
    // n segments need n + 1 vertices, so a whole circle ends on its first point again.
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + step * i;
        Out.push_back({C.X + R * std::cos(a), C.Y + R * std::sin(a)});
    }
}
