/*
 * Converts points, lines, figures and buses to and from the binary value of the XY column.
 * Coordinates are pixels in memory and millimetres in the bytes, with all numbers little-endian
 * whatever the machine. Each Write function lays out its fixed part first and the vertices last,
 * so the matching Read function takes the vertex count from the length of the value. The closing
 * functions search vertex lists and move a single point between a data set and memory.
 */
#include "internal_schemes/model/GostGeometryField.h"
#include "platform/ClientDataSet.h"
#include <cmath>
#include "exchange/ExchangeIO.h"
#include <QtEndian>
#include <cstring>

namespace {

void PutInt(QByteArray &B, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    B.append(b, 4);
}

void PutDouble(QByteArray &B, double v)
{
    quint64 u;
    // Copying the bits into an integer lets the byte order be set without reading a double through
    // a pointer of another type.
    std::memcpy(&u, &v, 8);
    char b[8];
    qToLittleEndian(u, b);
    B.append(b, 8);
}

qint32 GetInt(QByteArrayView V, qsizetype At)
{
    // There is no bounds check here; callers compare the size with the fixed part first.
    return qFromLittleEndian<qint32>(V.data() + At);
}

double GetDouble(QByteArrayView V, qsizetype At)
{
    const quint64 u = qFromLittleEndian<quint64>(V.data() + At);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

void PutVertex(QByteArray &B, const TRealPoint &P)
{
    PutDouble(B, PixToMM(P.X));
    PutDouble(B, PixToMM(P.Y));
}

TRealPoint GetVertex(QByteArrayView V, qsizetype At)
{
    return {MMToPix(GetDouble(V, At)), MMToPix(GetDouble(V, At + 8))};
}

void PutVertices(QByteArray &B, const TRealPointsArr &Pix)
{
    for (const TRealPoint &p : Pix)
        PutVertex(B, p);
}

// Whole vertices from At to the end; a shorter remainder is left.
TRealPointsArr GetVertices(QByteArrayView V, qsizetype At)
{
    TRealPointsArr r;
    for (; At + XYPointSize <= V.size(); At += XYPointSize)
        r.push_back(GetVertex(V, At));
    return r;
}

void PutNode(QByteArray &B, const TBindNode &N)
{
    PutInt(B, N.Id);
    PutInt(B, N.Pivot);
    // A node takes 14 bytes: two integers, a length byte and five bytes of code padded with zeros.
    // The code "AB" is stored as 2, 'A', 'B', 0, 0, 0.
    QByteArray cod = ToCp1251(N.Cod).left(5);
    char s[6] = {};
    s[0] = char(cod.size());
    std::memcpy(s + 1, cod.constData(), size_t(cod.size()));
    B.append(s, 6);
}

TBindNode GetNode(QByteArrayView V, qsizetype At)
{
    TBindNode n;
    n.Id = GetInt(V, At);
    n.Pivot = GetInt(V, At + 4);
    // The length byte is read unsigned and limited to 5, so a stored 200 still reads only the five
    // code bytes and not the data after them.
    const int len = qBound(0, int(quint8(V[At + 8])), 5);
    n.Cod = FromCp1251(V.sliced(At + 9, len));
    return n;
}

} // namespace

void TBindNode::SetBind(int _Id, int _Pivot, const QString &_Cod)
{
    Id = _Id;
    Pivot = _Pivot;
    // Cut to the five characters the stored node has room for, so the code in memory equals the
    // one read back.
    Cod = _Cod.left(5);
}

QByteArray WritePointXY(const TRealPoint &P)
{
    QByteArray b;
    PutVertex(b, P);
    return b;
}

bool ReadPointXY(QByteArrayView V, TRealPoint &P)
{
    // A value too short is refused before P is touched, so the caller keeps its old point.
    if (V.size() < XYPointSize)
        return false;
    P = GetVertex(V, 0);
    return true;
}

QByteArray WriteLineXY(const TBindNode &Nusel, const TBindNode &Kusel, const TRealPointsArr &Pix)
{
    QByteArray b;
    PutNode(b, Nusel);
    PutNode(b, Kusel);
    PutVertices(b, Pix);
    return b;
}

bool ReadLineXY(QByteArrayView V, TBindNode &Nusel, TBindNode &Kusel, TRealPointsArr &Pix)
{
    if (V.size() < XYLineFixedSize)
        return false;
    Nusel = GetNode(V, 0);
    Kusel = GetNode(V, XYBindNodeSize);
    Pix = GetVertices(V, XYLineFixedSize);
    return true;
}

QByteArray WriteFigureXY(const TFigureAttrs &A, const TRealPointsArr &Pix)
{
    QByteArray b;
    PutInt(b, A.BorderColor);
    PutInt(b, A.FillColor);
    PutDouble(b, A.BorderWidth);
    b.append(char(A.UseFill ? 1 : 0));
    b.append(char(A.IsClosed ? 1 : 0));
    // Twenty zero bytes end the fixed part, 4 + 4 + 8 + 1 + 1 + 20 = 38 in all. ReadFigureXY does
    // not look at them, but it starts the vertices at XYFigureFixedSize, so the two sizes must
    // agree.
    for (int i = 0; i < 5; ++i)
        PutInt(b, 0);
    PutVertices(b, Pix);
    return b;
}

bool ReadFigureXY(QByteArrayView V, TFigureAttrs &A, TRealPointsArr &Pix)
{
    if (V.size() < XYFigureFixedSize)
        return false;
    A.BorderColor = GetInt(V, 0);
    A.FillColor = GetInt(V, 4);
    A.BorderWidth = GetDouble(V, 8);
    A.UseFill = V[16] != 0;
    A.IsClosed = V[17] != 0;
    Pix = GetVertices(V, XYFigureFixedSize);
    return true;
}

QByteArray WriteBusXY(const TRealPointsArr &Pix)
{
    QByteArray b;
    PutVertices(b, Pix);
    return b;
}

bool ReadBusXY(QByteArrayView V, TRealPointsArr &Pix)
{
    // There is no fixed part, so an empty value is valid and gives an empty list.
    Pix = GetVertices(V, 0);
    return true;
}

int HitVertex(const TRealPointsArr &Pix, const TRealPoint &P, double Tol)
{
    for (size_t i = 0; i < Pix.size(); ++i)
        if (std::abs(Pix[i].X - P.X) < Tol && std::abs(Pix[i].Y - P.Y) < Tol)
            return int(i);
    return -1;
}

TRealPoint VertexAt(const TRealPointsArr &Pix, int Ind)
{
    return Ind >= 0 && Ind < int(Pix.size()) ? Pix[size_t(Ind)] : TRealPoint{};
}

bool AnyVertexIn(const TRealPointsArr &Pix, const TRect &R)
{
    // Only vertices count: a line crossing the rectangle with no vertex inside gives false.
    for (const TRealPoint &v : Pix) {
        const TPoint p = v.AsPoint();
        if (p.X >= R.Left && p.X < R.Right && p.Y >= R.Top && p.Y < R.Bottom)
            return true;
    }
    return false;
}

bool SavePointField(TClientDataSet &cdsGraph, const TRealPoint &P)
{
    TField *f = cdsGraph.FindField(u"XY");
    if (!f)
        return false;
    f->SetAsBytes(WritePointXY(P));
    return true;
}

bool LoadPointField(TClientDataSet &cdsGraph, TRealPoint &P)
{
    TField *f = cdsGraph.FindField(u"XY");
    // A missing column or a value shorter than one vertex gives false and leaves P unchanged.
    return f && ReadPointXY(f->AsBytes(), P);
}
