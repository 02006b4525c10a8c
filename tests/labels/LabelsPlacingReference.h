/*
 * Gives each label one of five rectangles around its anchor, trying to keep labels apart. Add
 * builds the candidates and links overlapping ones to each other. Process then places what simple
 * rules can decide and, when they stall, discards a heavily contested candidate and tries the
 * rules again. The points own the candidates, while labels is the shrinking list of work. Add
 * finds earlier points by their index in labels, so it must not follow Process.
 */
#pragma once
// Label placement written out the plain way: every new label compared with every earlier one,
// conflict lists stored both ways and edited in place. The placer is checked against it and the
// benchmark runs it beside the placer.
#include "labels/VLLabelsPlacing.h"
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace plain {

struct TCand
{
    int number = 0;
    int owner = 0;
    TRealRect rect;
    std::vector<TCand *> conflicts;
};

struct TPoint
{
    // cands and the conflict lists point into this array, so a filled TPoint must not be moved or
    // copied.
    std::array<TCand, 5> all;
    std::vector<TCand *> cands;
    TRealRect rect;
    bool ready = false;
    TRealRect placed;
    // Order in which the points were placed (-1: not yet).
    int order = -1;
};

// The last entry fills the gap, so order is lost: removing a from a, b, c leaves c, b.
inline void RemoveRef(std::vector<TCand *> &List, const TCand *C)
{
    for (size_t k = 0; k < List.size(); ++k)
        if (List[k] == C) {
            List[k] = List.back();
            List.pop_back();
            return;
        }
}

class TPlacer
{
public:
    std::vector<std::unique_ptr<TPoint>> points;
    std::vector<TPoint *> labels, checkLabels;
    int placedCount = 0;
    size_t pairs = 0;

    // A label of size W x H at screen anchor (X, Y).
    void Add(double X, double Y, double W, double H)
    {
        auto p = std::make_unique<TPoint>();
        const int self = int(points.size());
        // Centred first, then right and left above the anchor, then right and left below. For X
        // 100, Y 50, W 20, H 10 the second spans 101 to 121 across and 39 to 49 down.
        const double left[5] = {X - W / 2, X + 1, X - W - 1, X + 1, X - W - 1};
        const double top[5] = {Y - H / 2, Y - H - 1, Y - H - 1, Y + 1, Y + 1};
        for (int n = 0; n < 5; ++n) {
            TCand &c = p->all[size_t(n)];
            c.number = n;
            c.owner = self;
            c.rect.Left = left[n];
            c.rect.Top = top[n];
            c.rect.Right = left[n] + W;
            c.rect.Bottom = top[n] + H;
            p->cands.push_back(&c);
        }
        p->rect = p->all[0].rect;
        for (const TCand &c : p->all) {
            p->rect.Left = std::min(p->rect.Left, c.rect.Left);
            p->rect.Top = std::min(p->rect.Top, c.rect.Top);
            p->rect.Right = std::max(p->rect.Right, c.rect.Right);
            p->rect.Bottom = std::max(p->rect.Bottom, c.rect.Bottom);
        }
        TPoint *np = p.get();
        points.push_back(std::move(p));
        labels.push_back(np);
        for (int j = self - 1; j >= 0; --j) {
            TPoint *e = labels[size_t(j)];
            // rect encloses all five candidates, so when these two do not overlap, none of the 25
            // pairs can.
            if (!LabelRectsOverlap(np->rect, e->rect))
                continue;
            for (TCand *a : np->cands)
                for (TCand *b : e->cands)
                    if (LabelRectsOverlap(a->rect, b->rect)) {
                        a->conflicts.push_back(b);
                        b->conflicts.push_back(a);
                        ++pairs;
                    }
        }
    }

    void SetPosition(TPoint *P, const TRealRect &R)
    {
        P->placed = R;
        P->order = placedCount++;
        // Neighbours stop counting P's candidates. P's own lists keep their entries but are not
        // read again.
        for (TCand *c : P->cands)
            for (TCand *d : c->conflicts)
                RemoveRef(d->conflicts, c);
        P->ready = true;
    }

    bool TryRules(TPoint *L)
    {
        for (TCand *c : L->cands)
            if (c->conflicts.empty()) {
                SetPosition(L, c->rect);
                return true;
            }
        // Places two labels at once: if candidate 1 of L meets only candidate 2 of M, and
        // candidate 3 of M meets only candidate 4 of L, then M takes 3 and L takes 1.
        for (TCand *c : L->cands) {
            if (c->conflicts.size() != 1)
                continue;
            TCand *d = c->conflicts[0];
            TPoint *M = points[size_t(d->owner)].get();
            for (TCand *e : M->cands)
                if (e->number != d->number && e->conflicts.size() == 1 && points[size_t(e->conflicts[0]->owner)].get() == L &&
                    e->conflicts[0]->number != c->number) {
                    const TRealRect er = e->rect, cr = c->rect;
                    SetPosition(M, er);
                    SetPosition(L, cr);
                    return true;
                }
        }
        // The last candidate left is taken even if it still has conflicts, so labels can overlap
        // in the result.
        if (L->cands.size() == 1) {
            SetPosition(L, L->cands[0]->rect);
            return true;
        }
        return false;
    }

    void ApplyRules()
    {
        bool fired = true;
        while (fired) {
            fired = false;
            size_t i = 0;
            while (i < labels.size()) {
                // The label swapped in here is not tried in this pass. After a success i stays
                // put, so the next step removes the placed label.
                if (labels[i]->ready) {
                    labels[i] = labels.back();
                    labels.pop_back();
                    ++i;
                } else if (TryRules(labels[i])) {
                    fired = true;
                } else {
                    ++i;
                }
            }
        }
    }

    void ResolveConflicts()
    {
        for (;;) {
            checkLabels.clear();
            if (labels.empty())
                return;
            while (labels[0]->ready) {
                labels[0] = labels.back();
                labels.pop_back();
                if (labels.empty())
                    return;
            }
            TPoint *P = labels[0];
            if (P->cands.size() != 5) {
                size_t i = 1;
                while (i < labels.size()) {
                    TPoint *q = labels[i];
                    if (q->ready) {
                        labels[i] = labels.back();
                        labels.pop_back();
                        continue;
                    }
                    if (q->cands.size() == 5) {
                        P = q;
                        break;
                    }
                    if (q->cands.size() > P->cands.size())
                        P = q;
                    ++i;
                }
            }
            checkLabels.push_back(P);
            // On equal counts the earlier candidate goes: with 3, 5, 5 and 2 conflicts it is the
            // second.
            size_t worst = 0;
            for (size_t c = 1; c < P->cands.size(); ++c)
                if (P->cands[c]->conflicts.size() > P->cands[worst]->conflicts.size())
                    worst = c;
            TCand *w = P->cands[worst];
            for (TCand *d : w->conflicts) {
                TPoint *o = points[size_t(d->owner)].get();
                if (checkLabels.back() != o)
                    checkLabels.push_back(o);
                RemoveRef(d->conflicts, w);
            }
            w->conflicts.clear();
            P->cands[worst] = P->cands.back();
            P->cands.pop_back();
            // P comes first and cannot run out of candidates: with one left, TryRules places it. A
            // try may also place a label further down this list, hence the ready test.
            for (size_t k = 0; k < checkLabels.size(); ++k)
                if (!checkLabels[k]->ready)
                    TryRules(checkLabels[k]);
        }
    }

    // Returns only when labels is empty, and a point leaves that list only once placed, so every
    // point ends with a rectangle and an order.
    void Process()
    {
        ApplyRules();
        ResolveConflicts();
    }
};

} // namespace plain
