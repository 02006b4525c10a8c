/*
 * Implements a growable vector, a row that stores only a span of its columns, a square matrix of
 * such rows, and a solver for linear systems built on them. The storage vector's size is the
 * capacity, while FCount says how many slots are in use. Gauss reads the spans of the rows to skip
 * work on entries known to be zero. Range errors and unusable pivots both surface as ELespError.
 */
#include "geo/lesp.h"

#include <algorithm>
#include <cmath>

// The UTF-8 copy is made here so that what() can return a pointer that stays valid as long as the
// exception does.
ELespError::ELespError(const QString &message) : fMessage(message), fUtf8(message.toStdString())
{
}

namespace {

[[noreturn]] void RangeError()
{
    throw ELespError(sListRangeError);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TVector
// ---------------------------------------------------------------------------------------------

void TVector::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= FCount)
        RangeError();
}

long double TVector::Get(int Index) const
{
    CheckIndex(Index);
    return FItems[size_t(Index)];
}

void TVector::Put(int Index, long double Item)
{
    CheckIndex(Index);
    FItems[size_t(Index)] = Item;
}

void TVector::SetCapacity(int NewCapacity)
{
    // A capacity below the count is refused rather than cutting off items in use.
    if (NewCapacity < FCount || NewCapacity > MaxListSize)
        RangeError();
    FItems.resize(size_t(NewCapacity));
}

void TVector::SetCount(int NewCount)
{
    if (NewCount < 0 || NewCount > MaxListSize)
        RangeError();
    if (NewCount > Capacity())
        SetCapacity(NewCount);
    // Slots past the old count may still hold values left by Delete or a smaller count, so they
    // are zeroed when they come back into use.
    if (NewCount > FCount)
        std::fill(FItems.begin() + FCount, FItems.begin() + NewCount, 0.0L);
    FCount = NewCount;
}

void TVector::Grow()
{
    const int cap = Capacity();
    // From empty, the capacity goes 4, 8, 16, 32, 48: doubling at first, then 16 more at a time,
    // up to MaxListSize.
    const int delta = cap < 5 ? 4 : (cap <= 8 ? 8 : 16);
    SetCapacity(std::min(cap + delta, MaxListSize));
}

void TVector::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
}

void TVector::Insert(int Index, long double Item)
{
    InsertItems(Index, 1);
    FItems[size_t(Index)] = Item;
}

void TVector::InsertItems(int Index, int HowMuch)
{
    // The limit is tested by subtraction, so a huge HowMuch cannot overflow int in FCount +
    // HowMuch.
    if (Index < 0 || Index > FCount || HowMuch < 0 || HowMuch > MaxListSize - FCount)
        RangeError();
    while (Capacity() < FCount + HowMuch)
        Grow();
    // The tail moves from its last item backwards because source and target overlap; a forward
    // copy would overwrite items not yet moved.
    std::move_backward(FItems.begin() + Index, FItems.begin() + FCount, FItems.begin() + FCount + HowMuch);
    std::fill(FItems.begin() + Index, FItems.begin() + Index + HowMuch, 0.0L);
    FCount += HowMuch;
}

void TVector::Delete(int Index)
{
    CheckIndex(Index);
    std::move(FItems.begin() + Index + 1, FItems.begin() + FCount, FItems.begin() + Index);
    --FCount;
}

// NewIndex is the item's final position, counted after its removal. With a, b, c, d, Move(0, 2)
// deletes a and inserts it at 2, giving b, c, a, d.
void TVector::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    const long double item = FItems[size_t(CurIndex)];
    Delete(CurIndex);
    Insert(NewIndex, item);
}

int TVector::Add(long double Item)
{
    const int index = FCount;
    Insert(index, Item);
    return index;
}

long double TVector::First() const
{
    // The qualified call goes by storage position, bypassing the override. In a TBoundVector this
    // gives the leftmost stored item, whatever its column; an empty vector raises a range error.
    return TVector::Get(0);
}

long double TVector::Last() const
{
    return TVector::Get(FCount - 1);
}

long double TVector::Norm() const
{
    long double sum = 0;
    for (int i = 0; i < FCount; ++i)
        sum += FItems[size_t(i)] * FItems[size_t(i)];
    return sum;
}

long double TVector::Production(const TVector &Mult) const
{
    long double sum = 0;
    // The virtual bounds and Get let a sparse row use its column numbers. Mult must answer for
    // each of them: a shorter plain vector raises a range error, a sparse one gives 0 outside its
    // span.
    for (int i = LowIndex(), hi = HighIndex(); i <= hi; ++i)
        sum += Get(i) * Mult.Get(i);
    return sum;
}

void TVector::Clear()
{
    FItems.clear();
    FCount = 0;
}

// ---------------------------------------------------------------------------------------------
// TBoundVector
// ---------------------------------------------------------------------------------------------

long double TBoundVector::Get(int Index) const
{
    if (Index < 0)
        RangeError();
    if (Index < FLeft || Index > Right())
        return 0;
    return FItems[size_t(Index - FLeft)];
}

void TBoundVector::Put(int Index, long double Item)
{
    if (Index < 0 || Index > MaxListSize)
        RangeError();
    // The first write fixes the span at one item. Later writes widen it, filling the gap with
    // zeros: with columns 3 to 5 stored, writing column 1 inserts two slots in front and makes
    // Left 1, leaving column 2 zero. Writing a zero outside the span widens it too.
    if (FCount == 0) {
        SetCount(1);
        FLeft = Index;
    } else if (Index < FLeft) {
        InsertItems(0, FLeft - Index);
        FLeft = Index;
    } else if (Index > Right()) {
        SetCount(Index - FLeft + 1);
    }
    FItems[size_t(Index - FLeft)] = Item;
}

// ---------------------------------------------------------------------------------------------
// TMatrix
// ---------------------------------------------------------------------------------------------

TMatrix::TMatrix(int Dimension)
{
    if (Dimension < 0 || Dimension > TVector::MaxListSize)
        RangeError();
    FDimension = Dimension;
    FRows.resize(size_t(Dimension));
}

void TMatrix::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= FDimension)
        RangeError();
}

long double TMatrix::Get(int Row, int Col) const
{
    // The rows don't know the matrix size and would answer 0 for a column beyond it, so both
    // indexes are checked here.
    CheckIndex(Row);
    CheckIndex(Col);
    return FRows[size_t(Row)].Get(Col);
}

void TMatrix::Put(int Row, int Col, long double Value)
{
    CheckIndex(Row);
    CheckIndex(Col);
    FRows[size_t(Row)].Put(Col, Value);
}

void TMatrix::ExchangeRows(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FRows[size_t(Index1)], FRows[size_t(Index2)]);
}

const TBoundVector &TMatrix::Row(int Index) const
{
    CheckIndex(Index);
    return FRows[size_t(Index)];
}

// ---------------------------------------------------------------------------------------------
// Solver
// ---------------------------------------------------------------------------------------------

namespace {

long double CheckedPivot(const TMatrix &A, int c, long double tolerance)
{
    const long double p = A.Get(c, c);
    if (!(std::fabs(p) > tolerance)) // zero, below the tolerance, or NaN
        throw ELespError(sSingularSystem);
    return p;
}

} // namespace

void Gauss(TMatrix &A, TVector &B, long double PivotTolerance)
{
    const int n = A.Dimension();
    // B may be longer than the matrix; the items past n are left alone.
    if (B.Count() < n)
        RangeError();
    for (int c = 0; c + 1 < n; ++c) {
        int pivotRow = c;
        long double best = std::fabs(A.Get(c, c));
        for (int r = c + 1; r < n; ++r) {
            // A row whose span starts to the right of column c holds zero there, so it can neither
            // be the pivot nor need elimination.
            if (A.Row(r).Left() > c)
                continue;
            const long double v = std::fabs(A.Get(r, c));
            if (v > best) {
                best = v;
                pivotRow = r;
            }
        }
        if (pivotRow != c) {
            // The right-hand side must move with its row, or the equations would be mixed up.
            A.ExchangeRows(c, pivotRow);
            B.Exchange(c, pivotRow);
        }
        const long double pivot = CheckedPivot(A, c, PivotTolerance);
        // Taken after the exchange, from the row now at c. Past its right end the pivot row is
        // zero, so subtracting it there would change nothing and only widen the other rows.
        const int last = A.Row(c).Right();
        for (int r = c + 1; r < n; ++r) {
            if (A.Row(r).Left() > c)
                continue;
            const long double f = A.Get(r, c) / pivot;
            if (f == 0)
                continue;
            // Column c itself is not cleared: the back substitution reads only entries right of
            // the diagonal, so stale values below it do no harm.
            for (int j = c + 1; j <= last; ++j)
                A.Put(r, j, A.Get(r, j) - f * A.Get(c, j));
            B.Put(r, B.Get(r) - f * B.Get(c));
        }
    }
    // Unknowns are found from the last up, each using those already in B. For 2x + y = 5 and x +
    // 3y = 10, elimination leaves 2.5y = 7.5, so y = 3 and then x = (5 - 3) / 2 = 1. The last
    // diagonal entry gets its pivot check here, as the loop above stops before it.
    for (int r = n - 1; r >= 0; --r) {
        long double v = B.Get(r);
        const int last = A.Row(r).Right();
        for (int j = r + 1; j <= last; ++j)
            v -= A.Get(r, j) * B.Get(j);
        B.Put(r, v / CheckedPivot(A, r, PivotTolerance));
    }
}
