// Candidate positions, conflicts, the three rules and the greedy pass of label placement.
#include "labels/VLLabelsPlacing.h"
#include "labels/VLLabelObject.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjects.h"
#include "schematic/VLCaptionObject.h"
#include <algorithm>
#include <cmath>
#include <unordered_map>

void TLabelCandidat::Init(TLabelPoint *Label, std::uint8_t Number, const TRealPoint &P, double W, double H)
{
    owner = Label;
    number = Number;
    double left = 0, top = 0;
    switch (Number) {
    case 0: left = P.X - W / 2; top = P.Y - H / 2; break;
    case 1: left = P.X + 1; top = P.Y - H - 1; break;
    case 2: left = P.X - W - 1; top = P.Y - H - 1; break;
    case 3: left = P.X + 1; top = P.Y + 1; break;
    default: left = P.X - W - 1; top = P.Y + 1; break;
    }
    rect.Left = left;
    rect.Top = top;
    rect.Right = left + W;
    rect.Bottom = top + H;
    conflicts.clear();
}

void TLabelCandidat::RemoveConflict(const TLabelCandidat *Candidat)
{
    const auto it = std::find(conflicts.begin(), conflicts.end(), Candidat);
    if (it == conflicts.end())
        return;
    *it = conflicts.back();
    conflicts.pop_back();
}

namespace {
constexpr std::uint32_t kNoBack = UINT32_MAX;
}

void TLabelCandidat::SyncBacks()
{
    if (backs.size() != conflicts.size())
        backs.assign(conflicts.size(), kNoBack);
}

void TLabelCandidat::Link(TLabelCandidat *A, TLabelCandidat *B)
{
    A->SyncBacks();
    B->SyncBacks();
    const auto ia = std::uint32_t(A->conflicts.size()), ib = std::uint32_t(B->conflicts.size());
    A->conflicts.push_back(B);
    A->backs.push_back(ib);
    B->conflicts.push_back(A);
    B->backs.push_back(ia);
}

void TLabelCandidat::WithdrawFrom(size_t I)
{
    TLabelCandidat *d = conflicts[I];
    d->SyncBacks();
    std::vector<TLabelCandidat *> &list = d->conflicts;
    size_t p = I < backs.size() && backs.size() == conflicts.size() ? backs[I] : kNoBack;
    if (p >= list.size() || list[p] != this) {
        const auto it = std::find(list.begin(), list.end(), this);
        if (it == list.end())
            return;
        p = size_t(it - list.begin());
    }
    // As RemoveConflict: the last reference moves into the place; its partner learns the move.
    const size_t last = list.size() - 1;
    if (p != last) {
        TLabelCandidat *moved = list[last];
        const std::uint32_t mb = d->backs[last];
        list[p] = moved;
        d->backs[p] = mb;
        if (mb < moved->conflicts.size() && moved->backs.size() == moved->conflicts.size() && moved->conflicts[mb] == d)
            moved->backs[mb] = std::uint32_t(p);
    }
    list.pop_back();
    d->backs.pop_back();
}

// --- Points ------------------------------------------------------------------------------------

TLabelPoint::TLabelPoint(TLabelsPlacer *Owner, void *Obj, double Width, double Height)
    : owner(Owner), obj(Obj), width(Width), height(Height)
{
}

void TLabelPoint::Build()
{
    const TRealPoint a = GetAnchor();
    const TSchemViewParams &vp = owner->ViewParams;
    const TRealPoint p{a.X * vp.dScale - vp.DeltaX, a.Y * vp.dScale - vp.DeltaY};
    candidats.clear();
    for (std::uint8_t n = 0; n < 5; ++n) {
        fSlots[n].Init(this, n, p, width, height);
        candidats.push_back(&fSlots[n]);
    }
    rect = fSlots[0].rect;
    for (const TLabelCandidat *c : candidats) {
        rect.Left = std::min(rect.Left, c->rect.Left);
        rect.Top = std::min(rect.Top, c->rect.Top);
        rect.Right = std::max(rect.Right, c->rect.Right);
        rect.Bottom = std::max(rect.Bottom, c->rect.Bottom);
    }
}

void TLabelPoint::SetPosition(const TRealRect &)
{
    for (TLabelCandidat *c : candidats)
        owner->Withdraw(c);
    isReady = true;
    owner->PointChanged(this);
}

// --- The pair pre-test index -------------------------------------------------------------------

// A grid of 64-pixel cells over the union rectangles; a rectangle over more than 4096 cells is
// kept aside and compared with every point.
struct TLabelsPlacer::TGrid
{
    static constexpr double kCell = 64;
    static constexpr long long kMaxCells = 4096;
    std::unordered_map<std::uint64_t, std::vector<int>> cells;
    std::vector<int> large;
    std::vector<std::uint32_t> seen;
    std::uint32_t stamp = 0;
    std::vector<int> near;

    static std::uint64_t Key(long long x, long long y) { return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y); }
    static bool Range(const TRealRect &r, long long &x0, long long &y0, long long &x1, long long &y1)
    {
        if (!std::isfinite(r.Left) || !std::isfinite(r.Top) || !std::isfinite(r.Right) || !std::isfinite(r.Bottom))
            return false;
        const double lim = 1e12;
        x0 = (long long)std::floor(std::clamp(r.Left, -lim, lim) / kCell);
        y0 = (long long)std::floor(std::clamp(r.Top, -lim, lim) / kCell);
        x1 = (long long)std::floor(std::clamp(r.Right, -lim, lim) / kCell);
        y1 = (long long)std::floor(std::clamp(r.Bottom, -lim, lim) / kCell);
        return (x1 - x0 + 1) * (y1 - y0 + 1) <= kMaxCells && x1 - x0 < kMaxCells && y1 - y0 < kMaxCells;
    }
    // The earlier points whose union rectangles overlap r, latest first; false: scan them all.
    // Seen marks each point once per query (Stamp grows by one per query).
    bool Near(const TRealRect &r, const std::vector<TLabelPoint *> &Labels, std::vector<int> &out)
    {
        long long x0, y0, x1, y1;
        if (!Range(r, x0, y0, x1, y1))
            return false;
        out.clear();
        ++stamp;
        seen.resize(Labels.size() + 1, 0);
        auto take = [&](int j) {
            if (seen[size_t(j)] != stamp) {
                seen[size_t(j)] = stamp;
                if (LabelRectsOverlap(r, Labels[size_t(j)]->rect))
                    out.push_back(j);
            }
        };
        for (int j : large)
            take(j);
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y)
                if (const auto it = cells.find(Key(x, y)); it != cells.end())
                    for (int j : it->second)
                        take(j);
        std::sort(out.begin(), out.end(), std::greater<int>());
        return true;
    }
    void Add(const TRealRect &r, int index)
    {
        long long x0, y0, x1, y1;
        if (!Range(r, x0, y0, x1, y1)) {
            large.push_back(index);
            return;
        }
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y)
                cells[Key(x, y)].push_back(index);
    }
};

// --- Placer ------------------------------------------------------------------------------------

TLabelsPlacer::TLabelsPlacer(const TSchemViewParams &_ViewParams, TLabelsTypes Tip) : tip(Tip)
{
    ViewParams.Assign(_ViewParams);
    ViewParams.Cnv = _ViewParams.Cnv;
}

TLabelsPlacer::~TLabelsPlacer() = default;

void TLabelsPlacer::Clear()
{
    labels.clear();
    checkLabels.clear();
    fPoints.clear();
    fPairs = 0;
    fGrid.reset();
    fTree.reset();
}

void TLabelsPlacer::Process()
{
    Clear();
    CollectLabels();
    ApplyRules();
    ResolveConflicts();
}

void TLabelsPlacer::RecordPair(TLabelPoint *New, TLabelPoint *Earlier)
{
    if (!LabelRectsOverlap(New->rect, Earlier->rect))
        return;
    for (TLabelCandidat *a : New->candidats) {
        // Clear of the earlier point's union, a meets none of its candidates.
        if (!LabelRectsOverlap(a->rect, Earlier->rect))
            continue;
        for (TLabelCandidat *b : Earlier->candidats)
            if (LabelRectsOverlap(a->rect, b->rect)) {
                TLabelCandidat::Link(a, b);
                ++fPairs;
            }
    }
}

void TLabelsPlacer::Withdraw(TLabelCandidat *C)
{
    for (size_t i = 0; i < C->conflicts.size(); ++i) {
        if (UseIndex)
            C->WithdrawFrom(i);
        else
            C->conflicts[i]->RemoveConflict(C);
    }
    C->ClearConflicts();
}

void TLabelsPlacer::AddLabel(std::unique_ptr<TLabelPoint> Point)
{
    Point->Build();
    TLabelPoint *p = Point.get();
    if (fPoints.size() == fPoints.capacity())
        fPoints.reserve(fPoints.size() + 5000);
    fPoints.push_back(std::move(Point));
    if (labels.size() == labels.capacity())
        labels.reserve(labels.size() + 5000);
    labels.push_back(p);
    const int index = int(labels.size()) - 1;
    if (UseIndex) {
        if (!fGrid)
            fGrid = std::make_unique<TGrid>();
        if (fGrid->Near(p->rect, labels, fGrid->near)) {
            for (int j : fGrid->near)
                RecordPair(p, labels[size_t(j)]);
            fGrid->Add(p->rect, index);
            return;
        }
        fGrid->Add(p->rect, index);
    }
    for (int j = index - 1; j >= 0; --j)
        RecordPair(p, labels[j]);
}

bool TLabelsPlacer::TryRules(TLabelPoint *L)
{
    for (TLabelCandidat *c : L->candidats)
        if (c->conflicts.empty()) {
            L->SetPosition(c->rect);
            return true;
        }
    for (TLabelCandidat *c : L->candidats) {
        if (c->conflicts.size() != 1)
            continue;
        const TLabelCandidat *d = c->conflicts[0];
        TLabelPoint *M = d->owner;
        for (TLabelCandidat *e : M->candidats) {
            if (e->number == d->number || e->conflicts.size() != 1)
                continue;
            const TLabelCandidat *back = e->conflicts[0];
            if (back->owner == L && back->number != c->number) {
                const TRealRect er = e->rect, cr = c->rect;
                M->SetPosition(er);
                L->SetPosition(cr);
                return true;
            }
        }
    }
    if (L->candidats.size() == 1) {
        L->SetPosition(L->candidats[0]->rect);
        return true;
    }
    return false;
}

void TLabelsPlacer::ApplyRules()
{
    bool fired = true;
    while (fired) {
        fired = false;
        size_t i = 0;
        while (i < labels.size()) {
            if (labels[i]->isReady) {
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

TLabelPoint *TLabelsPlacer::ChooseScanned()
{
    if (labels.empty())
        return nullptr;
    while (labels[0]->isReady) {
        labels[0] = labels.back();
        labels.pop_back();
        if (labels.empty())
            return nullptr;
    }
    TLabelPoint *P = labels[0];
    if (P->candidats.size() == 5)
        return P;
    size_t i = 1;
    while (i < labels.size()) {
        TLabelPoint *q = labels[i];
        if (q->isReady) {
            labels[i] = labels.back();
            labels.pop_back();
            continue;
        }
        if (q->candidats.size() == 5)
            return q;
        if (q->candidats.size() > P->candidats.size())
            P = q;
        ++i;
    }
    return P;
}

// A tree over the working list's positions: whether a placed point or an unplaced one with all
// five candidates lies in a range, and the first unplaced point with the most candidates. The
// choice it gives and the order it leaves the list in are those of the scan.
struct TLabelsPlacer::TChoiceTree
{
    struct TNode
    {
        bool ready = false, five = false;
        int most = -1, at = -1;
    };
    size_t leaves = 1;
    std::vector<TNode> nodes;

    explicit TChoiceTree(size_t Count)
    {
        while (leaves < Count)
            leaves *= 2;
        nodes.assign(2 * leaves, TNode{});
    }
    static TNode Join(const TNode &a, const TNode &b)
    {
        TNode r;
        r.ready = a.ready || b.ready;
        r.five = a.five || b.five;
        const bool right = b.most > a.most;
        r.most = right ? b.most : a.most;
        r.at = right ? b.at : a.at;
        return r;
    }
    void Set(size_t Pos, const TLabelPoint *P)
    {
        TNode n;
        if (P && P->isReady)
            n.ready = true;
        else if (P) {
            n.five = P->candidats.size() == 5;
            n.most = int(P->candidats.size());
            n.at = int(Pos);
        }
        size_t k = Pos + leaves;
        nodes[k] = n;
        for (k /= 2; k >= 1; k /= 2)
            nodes[k] = Join(nodes[2 * k], nodes[2 * k + 1]);
    }
    // The first position from From on holding a placed point or a five-candidate one; -1: none.
    int FirstMarked(size_t From) const { return First(1, 0, leaves, From); }
    int First(size_t k, size_t lo, size_t hi, size_t From) const
    {
        if (hi <= From || !(nodes[k].ready || nodes[k].five))
            return -1;
        if (hi - lo == 1)
            return int(lo);
        const size_t mid = (lo + hi) / 2;
        const int l = First(2 * k, lo, mid, From);
        return l >= 0 ? l : First(2 * k + 1, mid, hi, From);
    }
};

void TLabelsPlacer::PointChanged(const TLabelPoint *P)
{
    if (fTree && P->listIndex >= 0)
        fTree->Set(size_t(P->listIndex), P);
}

void TLabelsPlacer::RemoveAt(size_t I)
{
    labels[I]->listIndex = -1;
    const size_t last = labels.size() - 1;
    if (I != last) {
        labels[I] = labels[last];
        labels[I]->listIndex = int(I);
        fTree->Set(I, labels[I]);
    }
    labels.pop_back();
    fTree->Set(last, nullptr);
}

TLabelPoint *TLabelsPlacer::ChooseIndexed()
{
    while (!labels.empty() && labels[0]->isReady)
        RemoveAt(0);
    if (labels.empty())
        return nullptr;
    if (labels[0]->candidats.size() == 5)
        return labels[0];
    for (int i; (i = fTree->FirstMarked(1)) >= 0;) {
        if (!labels[size_t(i)]->isReady)
            return labels[size_t(i)];
        RemoveAt(size_t(i));
    }
    return labels[size_t(fTree->nodes[1].at)];
}

void TLabelsPlacer::ResolveConflicts()
{
    if (UseIndex) {
        fTree = std::make_unique<TChoiceTree>(labels.size());
        for (size_t i = 0; i < labels.size(); ++i) {
            labels[i]->listIndex = int(i);
            fTree->Set(i, labels[i]);
        }
    }
    for (;;) {
        checkLabels.clear();
        TLabelPoint *P = UseIndex ? ChooseIndexed() : ChooseScanned();
        if (!P)
            break;
        if (P->candidats.size() <= 1) {
            TryRules(P);
            continue;
        }
        checkLabels.push_back(P);
        size_t worst = 0;
        for (size_t c = 1; c < P->candidats.size(); ++c)
            if (P->candidats[c]->conflicts.size() > P->candidats[worst]->conflicts.size())
                worst = c;
        TLabelCandidat *w = P->candidats[worst];
        for (TLabelCandidat *d : w->conflicts)
            if (checkLabels.back() != d->owner)
                checkLabels.push_back(d->owner);
        Withdraw(w);
        P->candidats[worst] = P->candidats.back();
        P->candidats.pop_back();
        PointChanged(P);
        for (size_t k = 0; k < checkLabels.size(); ++k)
            if (!checkLabels[k]->isReady)
                TryRules(checkLabels[k]);
    }
    fTree.reset();
}

// --- Data labels -------------------------------------------------------------------------------

void TObjLabelsPlacer::CollectLabels()
{
    if (!fManager)
        return;
    TCommonLabelElemParamsArr entries;
    fManager->GetViewLabels(ViewParams, entries);
    for (TCommonLabelElemParams *e : entries) {
        double w = 0, h = 0;
        e->GetViewSize(ViewParams, w, h);
        AddLabel(std::make_unique<TLabelObjLabelPoint>(this, e, w, h));
    }
}

TRealPoint TLabelObjLabelPoint::GetAnchor() const
{
    const auto *e = static_cast<const TCommonLabelElemParams *>(obj);
    return e->Elem ? e->Elem->CenterMass(-1) : e->Pos;
}

void TLabelObjLabelPoint::SetPosition(const TRealRect &Rect)
{
    auto *e = static_cast<TCommonLabelElemParams *>(obj);
    const TSchemViewParams &vp = owner->ViewParams;
    e->Pos = {(vp.DeltaX + (Rect.Left + Rect.Right) / 2) / vp.dScale, (vp.DeltaY + (Rect.Top + Rect.Bottom) / 2) / vp.dScale};
    TLabelPoint::SetPosition(Rect);
}

// --- Captions ----------------------------------------------------------------------------------

std::function<void(TObjCapsPlacer &Placer)> TObjCapsPlacer::ThemeMapCaptions;

void TObjCapsPlacer::CollectLabels()
{
    if (TCaptionsManadger *m = CaptionsManadger())
        CollectCaptions(*m);
    if (ThemeMapCaptions)
        ThemeMapCaptions(*this);
}

void TObjCapsPlacer::CollectCaptions(TCaptionsManadger &Manager)
{
    TCaptionsManadger *m = &Manager;
    const TRealRect world = ViewParams.ScreenToLocal(ViewParams.ClipR);
    for (const auto &c : m->Captions) {
        TSchemObject *parent = c->Parent();
        if (!parent || !c->Visible() || !parent->IsVisible(&ViewParams) || !ObjTypes()[parent->ObjType()].has_Cap)
            continue;
        if (tip == ltOperCaptions && !parent->IsInOpers())
            continue;
        const TRealRect fr = parent->FrameRect();
        if (fr.Right < world.Left || fr.Left > world.Right || fr.Bottom < world.Top || fr.Top > world.Bottom)
            continue;
        const TRealRect r = c->GetRect(ViewParams);
        const double w = r.Right - r.Left, h = r.Bottom - r.Top;
        if (RoundToInt(w) > 3 && RoundToInt(h) > 3)
            AddLabel(std::make_unique<TLabelObjCapPoint>(this, c.get(), parent, w, h));
    }
}

TRealPoint TLabelObjCapPoint::GetAnchor() const
{
    return fParent->CenterMass(-1);
}

void TLabelObjCapPoint::SetPosition(const TRealRect &Rect)
{
    const TSchemViewParams &vp = owner->ViewParams;
    const double x = (vp.DeltaX + Rect.Left) / vp.dScale, y = (vp.DeltaY + Rect.Top) / vp.dScale;
    static_cast<TCaptionObject *>(obj)->UpdatePos(false, {x - fParent->Xo(), y - fParent->Yo()});
    TLabelPoint::SetPosition(Rect);
}
