#pragma once
// Small linear algebra in extended precision: growable vectors, row-sparse square matrices
// and Gaussian elimination with partial pivoting.
#include <QString>

#include <exception>
#include <string>
#include <vector>

// Failure of a vector, matrix or solver operation, with its message.
class ELespError : public std::exception
{
public:
    explicit ELespError(const QString &message);
    const QString &Message() const { return fMessage; }
    const char *what() const noexcept override { return fUtf8.c_str(); }

private:
    QString fMessage;
    std::string fUtf8;
};

// Index, count or capacity out of range.
inline const QString sListRangeError = QStringLiteral("Ошибка диапазона List");
// No usable pivot: the system has no single solution.
inline const QString sSingularSystem = QStringLiteral("Вырожденная система уравнений");

// Growable list of extended-precision values. Every access is range-checked.
class TVector
{
public:
    static constexpr int MaxListSize = 134217727;

    TVector() = default;
    virtual ~TVector() = default;
    TVector(const TVector &) = default;
    TVector &operator=(const TVector &) = default;
    TVector(TVector &&) noexcept = default;
    TVector &operator=(TVector &&) noexcept = default;

    virtual long double Get(int Index) const;
    virtual void Put(int Index, long double Item);

    int Count() const { return FCount; }
    // A larger count opens zero items.
    void SetCount(int NewCount);
    int Capacity() const { return int(FItems.size()); }
    void SetCapacity(int NewCapacity);

    void Exchange(int Index1, int Index2);
    // Index may equal Count (append).
    void Insert(int Index, long double Item);
    // Opens HowMuch zero items at Index.
    void InsertItems(int Index, int HowMuch);
    void Delete(int Index);
    void Move(int CurIndex, int NewIndex);
    int Add(long double Item);
    long double First() const;
    long double Last() const;
    // Sum of the squares of the items.
    long double Norm() const;
    // Dot product over this vector's indexes.
    long double Production(const TVector &Mult) const;
    void Clear();

protected:
    // Indexes this vector answers for (for a plain vector 0..Count-1).
    virtual int LowIndex() const { return 0; }
    virtual int HighIndex() const { return FCount - 1; }
    void CheckIndex(int Index) const;
    void Grow();

    std::vector<long double> FItems; // capacity slots, the first FCount in use
    int FCount = 0;
};

// Sparse row: stores only the items from Left to Right, the smallest and largest index ever
// written; reads outside that span give 0, writes outside it widen it.
class TBoundVector : public TVector
{
public:
    long double Get(int Index) const override;
    void Put(int Index, long double Item) override;
    // Span of stored items; Right < Left while nothing has been written.
    int Left() const { return FLeft; }
    int Right() const { return FLeft + FCount - 1; }

protected:
    int LowIndex() const override { return FLeft; }
    int HighIndex() const override { return Right(); }

private:
    int FLeft = 0;
};

// Square matrix of sparse rows.
class TMatrix
{
public:
    explicit TMatrix(int Dimension);

    int Dimension() const { return FDimension; }
    long double Get(int Row, int Col) const;
    void Put(int Row, int Col, long double Value);
    void ExchangeRows(int Index1, int Index2);
    const TBoundVector &Row(int Index) const;

private:
    void CheckIndex(int Index) const;

    int FDimension = 0;
    std::vector<TBoundVector> FRows;
};

// Solves A x = B in place by Gaussian elimination with partial pivoting: A is destroyed and
// B receives the solution. A pivot whose magnitude is not above PivotTolerance raises
// ELespError(sSingularSystem).
void Gauss(TMatrix &A, TVector &B, long double PivotTolerance = 0);
