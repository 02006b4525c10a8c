#include "exchange/VLShape.h"
#include "exchange/ExchangeIO.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <QSet>
#include <QtEndian>
#include <shapefil.h>

#include <QDate>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstring>
#include <new>

namespace {

// A damaged file; the text says what is wrong.
struct EShapeFormat
{
    QString Text;
};

[[noreturn]] void Fail(const QString &Text)
{
    throw EShapeFormat{Text};
}

QString RecordText(int Ordinal)
{
    return QStringLiteral("Файл SHP повреждён: запись %1 ").arg(Ordinal);
}

void PutBig(QByteArray &Out, qint32 V)
{
    const qint32 be = qToBigEndian(V);
    Out.append(reinterpret_cast<const char *>(&be), 4);
}

void PutLittle(QByteArray &Out, qint32 V)
{
    const qint32 le = qToLittleEndian(V);
    Out.append(reinterpret_cast<const char *>(&le), 4);
}

void PutDouble(QByteArray &Out, double V)
{
    const double le = qToLittleEndian(V);
    Out.append(reinterpret_cast<const char *>(&le), 8);
}

bool IsZType(int Tip)
{
    return Tip == 11 || Tip == 13 || Tip == 15 || Tip == 18;
}

bool IsMType(int Tip)
{
    return Tip == 21 || Tip == 23 || Tip == 25 || Tip == 28;
}

bool IsPolygonType(int Tip)
{
    return Tip == 5 || Tip == 15 || Tip == 25;
}

// Twice the signed area; negative for a clockwise ring with Y up.
double SignedArea2(const TVLShapeCoordPointsArr &R)
{
    double a = 0;
    const size_t n = R.size();
    for (size_t i = 0; i < n; ++i) {
        const TVLShapeCoordPoint &p = R[i];
        const TVLShapeCoordPoint &q = R[(i + 1) % n];
        a += p.X * q.Y - q.X * p.Y;
    }
    return a;
}

bool PointInRing(double X, double Y, const TVLShapeCoordPointsArr &R)
{
    bool in = false;
    const size_t n = R.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const TVLShapeCoordPoint &a = R[i];
        const TVLShapeCoordPoint &b = R[j];
        if ((a.Y > Y) != (b.Y > Y) && X < (b.X - a.X) * (Y - a.Y) / (b.Y - a.Y) + a.X)
            in = !in;
    }
    return in;
}

// ---------------------------------------------------------------------------------------------
// The table in memory through shapelib's file hooks: the file name carries the address of the
// buffer ("vlmem<address>.dbf"); the .cpg file is never opened here (the caller reads it).

struct TMemHandle
{
    QByteArray *Data;
    qsizetype Pos;
};

thread_local QByteArray gDbfError;

SAFile MemOpen(const char *Name, const char *Access)
{
    const char *p = std::strstr(Name, "vlmem");
    if (!p)
        return nullptr;
    char *end = nullptr;
    const auto addr = static_cast<quintptr>(std::strtoull(p + 5, &end, 10));
    if (!addr || !end || qstricmp(end, ".dbf") != 0)
        return nullptr;
    auto *data = reinterpret_cast<QByteArray *>(addr);
    if (Access[0] == 'w')
        data->clear();
    return reinterpret_cast<SAFile>(new TMemHandle{data, 0});
}

SAOffset MemRead(void *P, SAOffset Size, SAOffset Count, SAFile File)
{
    auto *h = reinterpret_cast<TMemHandle *>(File);
    if (Size == 0)
        return 0;
    const qsizetype avail = std::max<qsizetype>(0, h->Data->size() - h->Pos);
    const SAOffset n = std::min<SAOffset>(Count, SAOffset(avail) / Size);
    std::memcpy(P, h->Data->constData() + h->Pos, n * Size);
    h->Pos += qsizetype(n * Size);
    return n;
}

SAOffset MemWrite(void *P, SAOffset Size, SAOffset Count, SAFile File)
{
    auto *h = reinterpret_cast<TMemHandle *>(File);
    const qsizetype bytes = qsizetype(Size * Count);
    if (h->Pos + bytes > h->Data->size())
        h->Data->resize(h->Pos + bytes);
    std::memcpy(h->Data->data() + h->Pos, P, size_t(bytes));
    h->Pos += bytes;
    return Count;
}

SAOffset MemSeek(SAFile File, SAOffset Offset, int Whence)
{
    auto *h = reinterpret_cast<TMemHandle *>(File);
    qsizetype base = 0;
    if (Whence == SEEK_CUR)
        base = h->Pos;
    else if (Whence == SEEK_END)
        base = h->Data->size();
    const qsizetype pos = base + qsizetype(Offset);
    if (pos < 0)
        return SAOffset(-1);
    h->Pos = pos;
    return 0;
}

SAOffset MemTell(SAFile File)
{
    return SAOffset(reinterpret_cast<TMemHandle *>(File)->Pos);
}

int MemFlush(SAFile)
{
    return 0;
}

int MemClose(SAFile File)
{
    delete reinterpret_cast<TMemHandle *>(File);
    return 0;
}

int MemRemove(const char *)
{
    return 0;
}

void MemError(const char *Message)
{
    gDbfError = Message;
}

double MemAtof(const char *Text)
{
    double v = 0;
    return ParseNumber(QByteArrayView(Text), v) ? v : 0;
}

SAHooks MemHooks()
{
    SAHooks h;
    h.FOpen = MemOpen;
    h.FRead = MemRead;
    h.FWrite = MemWrite;
    h.FSeek = MemSeek;
    h.FTell = MemTell;
    h.FFlush = MemFlush;
    h.FClose = MemClose;
    h.Remove = MemRemove;
    h.Error = MemError;
    h.Atof = MemAtof;
    return h;
}

QByteArray MemName(QByteArray *Data)
{
    return "vlmem" + QByteArray::number(quintptr(Data)) + ".dbf";
}

struct TDbfCloser
{
    void operator()(DBFInfo *h) const { DBFClose(h); }
};
using TDbfPtr = std::unique_ptr<DBFInfo, TDbfCloser>;

// The table header checked against the bytes before shapelib reads it: field descriptors inside
// the header, fields inside the record, rows inside the file.
void CheckTableLayout(const QByteArray &Dbf)
{
    const QString bad = QStringLiteral("Таблица атрибутов (DBF) повреждена: ");
    if (Dbf.size() < 33)
        Fail(bad + QStringLiteral("заголовок неполон."));
    const auto *b = reinterpret_cast<const uchar *>(Dbf.constData());
    const qint64 rows = qFromLittleEndian<quint32>(b + 4);
    const int headerLen = qFromLittleEndian<quint16>(b + 8);
    const int recordLen = qFromLittleEndian<quint16>(b + 10);
    if (headerLen < 33 || headerLen > Dbf.size() || recordLen < 1)
        Fail(bad + QStringLiteral("неверная длина заголовка или строки."));
    int width = 1; // the deletion mark
    int fields = 0;
    for (int off = 32; off + 32 <= headerLen && b[off] != 0x0D; off += 32) {
        const uchar type = b[off + 11];
        const int size = type == 'C' ? b[off + 16] + 256 * b[off + 17] : b[off + 16];
        width += size;
        ++fields;
    }
    if (fields == 0 && rows > 0)
        Fail(bad + QStringLiteral("нет описаний столбцов."));
    if (width > recordLen)
        Fail(bad + QStringLiteral("столбцы длиннее строки."));
    if (qint64(headerLen) + rows * recordLen > Dbf.size())
        Fail(bad + QStringLiteral("строк меньше, чем указано в заголовке."));
}

QVariant NumberValue(const char *Text, bool Integer)
{
    double v = 0;
    if (!ParseNumber(QByteArrayView(Text), v))
        return {};
    if (Integer && std::floor(v) == v && std::fabs(v) < 9.0e15) {
        const auto i = qint64(v);
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
            return int(i);
        return qlonglong(i);
    }
    return v;
}

// A number right-aligned in the Width characters at Field: fixed with Decimals digits, else the
// shortest form; false, with Field untouched, when even that does not fit.
bool FormatNumberInto(char *Field, double V, int Width, int Decimals)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::fixed, Decimals);
    if (r.ec != std::errc() || r.ptr - buf > Width) {
        if (V == 0)
            V = 0; // no "-0"
        r = std::to_chars(buf, buf + sizeof buf, V);
        if (r.ec != std::errc() || r.ptr - buf > Width)
            return false;
    }
    const int len = int(r.ptr - buf);
    std::memset(Field, ' ', size_t(Width - len));
    std::memcpy(Field + Width - len, buf, size_t(len));
    return true;
}

constexpr int IntWidth = 11;
constexpr int FloatWidth = 24;
constexpr int FloatDecimals = 10;

} // namespace

// ---------------------------------------------------------------------------------------------

void TShapeStreamReader::Need(qsizetype Bytes) const
{
    if (Bytes < 0 || Bytes > fSize - fPos)
        Fail(QStringLiteral("данные обрываются."));
}

qint32 TShapeStreamReader::BigInt()
{
    Need(4);
    const qint32 v = qFromBigEndian<qint32>(fData + fPos);
    fPos += 4;
    return v;
}

qint32 TShapeStreamReader::LittleInt()
{
    Need(4);
    const qint32 v = qFromLittleEndian<qint32>(fData + fPos);
    fPos += 4;
    return v;
}

double TShapeStreamReader::LittleDouble()
{
    Need(8);
    const double v = qFromLittleEndian<double>(fData + fPos);
    fPos += 8;
    return v;
}

void TShapeStreamReader::Skip(qsizetype Bytes)
{
    Need(Bytes);
    fPos += Bytes;
}

TShapeStreamReader TShapeStreamReader::Sub(qsizetype Bytes)
{
    Need(Bytes);
    TShapeStreamReader r(fData + fPos, Bytes);
    fPos += Bytes;
    return r;
}

// ---------------------------------------------------------------------------------------------

void TVLShapeHeader::Init()
{
    *this = TVLShapeHeader();
    Length = 0;
    IndexLength = 0;
}

void TVLShapeHeader::ReadFromFile(TShapeStreamReader &Stream, bool IsIndex)
{
    if (Stream.Remaining() < 100)
        Fail(QStringLiteral("Файл SHP повреждён: заголовок короче 100 байт."));
    Cod = Stream.BigInt();
    Stream.Skip(20);
    (IsIndex ? IndexLength : Length) = Stream.BigInt();
    Version = Stream.LittleInt();
    ShapeType = Stream.LittleInt();
    XMin = Stream.LittleDouble();
    YMin = Stream.LittleDouble();
    XMax = Stream.LittleDouble();
    YMax = Stream.LittleDouble();
    ZMin = Stream.LittleDouble();
    ZMax = Stream.LittleDouble();
    MMin = Stream.LittleDouble();
    MMax = Stream.LittleDouble();
}

void TVLShapeHeader::WriteInFile(QByteArray &Stream, bool IsIndex) const
{
    PutBig(Stream, Cod);
    for (int i = 0; i < 5; ++i)
        PutBig(Stream, 0);
    PutBig(Stream, IsIndex ? IndexLength : Length);
    PutLittle(Stream, Version);
    PutLittle(Stream, ShapeType);
    for (double v : {XMin, YMin, XMax, YMax, ZMin, ZMax, MMin, MMax})
        PutDouble(Stream, v);
}

// ---------------------------------------------------------------------------------------------

TVLShapeObject::TVLShapeObject(TVLShape *Owner, int Tip)
    : fOwner(Owner), fTip(Tip)
{
}

std::unique_ptr<TVLShapeObject> TVLShapeObject::Create(TVLShape *Owner, int Tip)
{
    std::unique_ptr<TVLShapeObject> r;
    switch (Tip) {
    case 0: r = std::make_unique<TVLShapeNull>(Owner, Tip); break;
    case 1:
    case 11:
    case 21: r = std::make_unique<TVLShapePoint>(Owner, Tip); break;
    case 8:
    case 18:
    case 28: r = std::make_unique<TVLShapeMultiPoint>(Owner, Tip); break;
    case 3:
    case 13:
    case 23:
    case 5:
    case 15:
    case 25: r = std::make_unique<TVLShapePartsObject>(Owner, Tip); break;
    default: return nullptr;
    }
    r->HasZ = IsZType(Tip);
    r->HasMeasure = IsMType(Tip);
    return r;
}

void TVLShapeObject::SaveToStream(QByteArray &Stream) const
{
    WriteRecordHeader(Stream);
}

void TVLShapeObject::LoadFromStream(TShapeStreamReader &Content)
{
    fTip = Content.LittleInt();
}

void TVLShapeObject::WriteRecordHeader(QByteArray &Stream) const
{
    PutBig(Stream, fNumber);
    PutBig(Stream, GetContentLength());
}

void TVLShapeObject::WriteBox(QByteArray &Stream) const
{
    PutDouble(Stream, fXMin);
    PutDouble(Stream, fYMin);
    PutDouble(Stream, fXMax);
    PutDouble(Stream, fYMax);
}

void TVLShapeObject::NotePoint(double X, double Y) const
{
    if (fOwner && !(X >= -180 && X <= 180 && Y >= -90 && Y <= 90))
        fOwner->fIsGeografic = false;
}

QString TVLShapeObject::GetValueByCod(const QString &Cod) const
{
    if (!fOwner)
        return {};
    const int i = fOwner->FieldIndex(Cod);
    if (i < 0 || size_t(i) >= DBValues.size())
        return {};
    return DBValues[size_t(i)].toString();
}

void TVLShapeNull::SaveToStream(QByteArray &Stream) const
{
    WriteRecordHeader(Stream);
    PutLittle(Stream, 0);
}

void TVLShapeNull::LoadFromStream(TShapeStreamReader &Content)
{
    fTip = Content.LittleInt();
}

qint32 TVLShapePoint::GetContentLength() const
{
    return (HasZ || HasMeasure) ? 14 : 10;
}

void TVLShapePoint::SaveToStream(QByteArray &Stream) const
{
    WriteRecordHeader(Stream);
    PutLittle(Stream, fTip);
    PutDouble(Stream, Value.X);
    PutDouble(Stream, Value.Y);
    if (HasZ)
        PutDouble(Stream, Value.Z);
    if (HasMeasure)
        PutDouble(Stream, Value.M);
}

void TVLShapePoint::LoadFromStream(TShapeStreamReader &Content)
{
    fTip = Content.LittleInt();
    TVLShapeCoordPoint p;
    p.X = Content.LittleDouble();
    p.Y = Content.LittleDouble();
    if (HasZ) {
        p.Z = Content.LittleDouble();
        // An M value may follow; it is not kept.
    } else if (HasMeasure)
        p.M = Content.LittleDouble();
    NotePoint(p.X, p.Y);
    SetPoint(p.X, p.Y, p.Z, p.M);
}

void TVLShapePoint::SetPoint(double X, double Y, double Z, double M)
{
    Value = {X, Y, Z, M};
    fXMin = fXMax = X;
    fYMin = fYMax = Y;
    fZMin = fZMax = Z;
    fMMin = fMMax = M;
}

qint32 TVLShapeMultiPoint::GetContentLength() const
{
    const qint64 n = qint64(fPoints.size());
    qint64 bytes = 40 + 16 * n;
    if (HasZ)
        bytes += 16 + 8 * n;
    if (HasMeasure)
        bytes += 16 + 8 * n;
    return qint32(bytes / 2);
}

void TVLShapeMultiPoint::SaveToStream(QByteArray &Stream) const
{
    WriteRecordHeader(Stream);
    PutLittle(Stream, fTip);
    WriteBox(Stream);
    PutLittle(Stream, qint32(fPoints.size()));
    for (const TVLShapeCoordPoint &p : fPoints) {
        PutDouble(Stream, p.X);
        PutDouble(Stream, p.Y);
    }
    if (HasZ) {
        PutDouble(Stream, fZMin);
        PutDouble(Stream, fZMax);
        for (const TVLShapeCoordPoint &p : fPoints)
            PutDouble(Stream, p.Z);
    }
    if (HasMeasure) {
        PutDouble(Stream, fMMin);
        PutDouble(Stream, fMMax);
        for (const TVLShapeCoordPoint &p : fPoints)
            PutDouble(Stream, p.M);
    }
}

void TVLShapeMultiPoint::LoadFromStream(TShapeStreamReader &Content)
{
    fTip = Content.LittleInt();
    fXMin = Content.LittleDouble();
    fYMin = Content.LittleDouble();
    fXMax = Content.LittleDouble();
    fYMax = Content.LittleDouble();
    const qint32 n = Content.LittleInt();
    if (n < 0 || n > Content.Remaining() / 16)
        Fail(QStringLiteral("неверное число точек (%1).").arg(n));
    fPoints.resize(size_t(n));
    for (TVLShapeCoordPoint &p : fPoints) {
        p.X = Content.LittleDouble();
        p.Y = Content.LittleDouble();
        NotePoint(p.X, p.Y);
    }
    if (HasZ) {
        fZMin = Content.LittleDouble();
        fZMax = Content.LittleDouble();
        for (TVLShapeCoordPoint &p : fPoints)
            p.Z = Content.LittleDouble();
    } else if (HasMeasure) {
        fMMin = Content.LittleDouble();
        fMMax = Content.LittleDouble();
        for (TVLShapeCoordPoint &p : fPoints)
            p.M = Content.LittleDouble();
    }
}

void TVLShapeMultiPoint::AddPoint(double X, double Y, double Z, double M)
{
    fPoints.push_back({X, Y, Z, M});
}

qint32 TVLShapePartsObject::PointsCount() const
{
    qint64 n = 0;
    for (const TVLShapePart &p : fParts)
        n += qint64(p.points.size());
    return qint32(n);
}

qint32 TVLShapePartsObject::GetContentLength() const
{
    const qint64 n = PointsCount();
    qint64 bytes = 44 + 4 * qint64(fParts.size()) + 16 * n;
    if (HasZ)
        bytes += 16 + 8 * n;
    if (HasMeasure)
        bytes += 16 + 8 * n;
    return qint32(bytes / 2);
}

TVLShapeCoordPointsArr TVLShapePartsObject::GetPart(int Index) const
{
    if (Index < 0 || size_t(Index) >= fParts.size())
        return {};
    return fParts[size_t(Index)].points;
}

void TVLShapePartsObject::SaveToStream(QByteArray &Stream) const
{
    WriteRecordHeader(Stream);
    PutLittle(Stream, fTip);
    WriteBox(Stream);
    PutLittle(Stream, qint32(fParts.size()));
    PutLittle(Stream, PointsCount());
    qint32 first = 0;
    for (const TVLShapePart &p : fParts) {
        PutLittle(Stream, first);
        first += qint32(p.points.size());
    }
    for (const TVLShapePart &part : fParts)
        for (const TVLShapeCoordPoint &p : part.points) {
            PutDouble(Stream, p.X);
            PutDouble(Stream, p.Y);
        }
    if (HasZ) {
        PutDouble(Stream, fZMin);
        PutDouble(Stream, fZMax);
        for (const TVLShapePart &part : fParts)
            for (const TVLShapeCoordPoint &p : part.points)
                PutDouble(Stream, p.Z);
    }
    if (HasMeasure) {
        PutDouble(Stream, fMMin);
        PutDouble(Stream, fMMax);
        for (const TVLShapePart &part : fParts)
            for (const TVLShapeCoordPoint &p : part.points)
                PutDouble(Stream, p.M);
    }
}

void TVLShapePartsObject::LoadFromStream(TShapeStreamReader &Content)
{
    fTip = Content.LittleInt();
    Content.Skip(32); // the stored box: the parts give the bounds
    const qint32 nParts = Content.LittleInt();
    const qint32 nPoints = Content.LittleInt();
    if (nParts < 0 || nPoints < 0 || qint64(nParts) * 4 + qint64(nPoints) * 16 > Content.Remaining())
        Fail(QStringLiteral("неверное число частей (%1) или точек (%2).").arg(nParts).arg(nPoints));
    std::vector<qint32> starts(static_cast<size_t>(nParts));
    for (qint32 &s : starts)
        s = Content.LittleInt();
    for (size_t k = 0; k < starts.size(); ++k) {
        const qint32 lo = k == 0 ? 0 : starts[k - 1];
        if ((k == 0 && starts[k] != 0 && nPoints > 0) || starts[k] < lo || starts[k] > nPoints)
            Fail(QStringLiteral("нарушен порядок частей."));
    }
    TVLShapeCoordPointsArr pts(static_cast<size_t>(nPoints));
    for (TVLShapeCoordPoint &p : pts) {
        p.X = Content.LittleDouble();
        p.Y = Content.LittleDouble();
        NotePoint(p.X, p.Y);
    }
    if (HasZ) {
        Content.Skip(16);
        for (TVLShapeCoordPoint &p : pts)
            p.Z = Content.LittleDouble();
    } else if (HasMeasure) {
        Content.Skip(16);
        for (TVLShapeCoordPoint &p : pts)
            p.M = Content.LittleDouble();
    }
    fParts.clear();
    fParts.reserve(starts.size());
    for (size_t k = 0; k < starts.size(); ++k) {
        const qint32 end = k + 1 < starts.size() ? starts[k + 1] : nPoints;
        AddPart(TVLShapeCoordPointsArr(pts.begin() + starts[k], pts.begin() + end));
    }
}

void TVLShapePartsObject::AddPart(const TVLShapeCoordPointsArr &Points)
{
    if (Points.empty())
        return;
    if (fParts.empty()) {
        const TVLShapeCoordPoint &p = Points.front();
        fXMin = fXMax = p.X;
        fYMin = fYMax = p.Y;
        fZMin = fZMax = p.Z;
        fMMin = fMMax = p.M;
    }
    for (const TVLShapeCoordPoint &p : Points) {
        fXMin = std::min(fXMin, p.X);
        fXMax = std::max(fXMax, p.X);
        fYMin = std::min(fYMin, p.Y);
        fYMax = std::max(fYMax, p.Y);
        fZMin = std::min(fZMin, p.Z);
        fZMax = std::max(fZMax, p.Z);
        fMMin = std::min(fMMin, p.M);
        fMMax = std::max(fMMax, p.M);
    }
    fParts.push_back({Points});
}

void TVLShapePartsObject::OrientRings()
{
    for (size_t i = 0; i < fParts.size(); ++i) {
        TVLShapeCoordPointsArr &ring = fParts[i].points;
        if (ring.size() < 3)
            continue;
        int depth = 0;
        for (size_t j = 0; j < fParts.size(); ++j)
            if (j != i && fParts[j].points.size() >= 3 && PointInRing(ring[0].X, ring[0].Y, fParts[j].points))
                ++depth;
        const bool clockwise = SignedArea2(ring) < 0;
        const bool wantClockwise = depth % 2 == 0;
        if (clockwise != wantClockwise)
            std::reverse(ring.begin(), ring.end());
    }
}

// ---------------------------------------------------------------------------------------------

TVLShape::TVLShape()
{
    fHeader.Init();
}

TVLShape::~TVLShape() = default;

void TVLShape::Clear()
{
    fHeader.Init();
    fFields.clear();
    fObjects.clear();
    fError.clear();
}

void TVLShape::CreateNew(const QString &FileName, int ObjType)
{
    Clear();
    fFileName = FileName;
    fHeader.ShapeType = ObjType;
}

void TVLShape::AddField(const TVLShapeDBField &Field)
{
    fFields.push_back(Field);
}

TVLShapeObject *TVLShape::AddObject(std::unique_ptr<TVLShapeObject> Object)
{
    if (!Object)
        return nullptr;
    Object->fOwner = this;
    fObjects.push_back(std::move(Object));
    fObjects.back()->fNumber = int(fObjects.size());
    return fObjects.back().get();
}

TVLShapeDBField TVLShape::GetField(int Index) const
{
    return Index >= 0 && size_t(Index) < fFields.size() ? fFields[size_t(Index)] : TVLShapeDBField();
}

TVLShapeObject *TVLShape::GetObject(int Index) const
{
    return Index >= 0 && size_t(Index) < fObjects.size() ? fObjects[size_t(Index)].get() : nullptr;
}

int TVLShape::FieldIndex(const QString &Name) const
{
    const QString key = Name.toUpper();
    for (size_t i = 0; i < fFields.size(); ++i)
        if (fFields[i].Name.toUpper() == key)
            return int(i);
    return -1;
}

QStringList TVLShape::DBFFieldNames() const
{
    QStringList names;
    QSet<QString> taken;
    for (size_t i = 0; i < fFields.size(); ++i) {
        QString base = fFields[i].Name.trimmed();
        if (base.isEmpty())
            base = QStringLiteral("F%1").arg(i + 1);
        QString name = base.left(10);
        for (int n = 1; taken.contains(name.toUpper()); ++n) {
            const QString suffix = QStringLiteral("_%1").arg(n);
            name = base.left(10 - suffix.size()) + suffix;
        }
        taken.insert(name.toUpper());
        names << name;
    }
    return names;
}

void TVLShape::ComputeHeader()
{
    const int type = fHeader.ShapeType;
    fHeader.Init();
    fHeader.ShapeType = type;
    qint64 length = 50;
    bool first = true;
    for (const auto &o : fObjects) {
        length += 4 + o->GetContentLength();
        if (o->ShapeType() == 0)
            continue; // a null record has no extent
        if (first) {
            fHeader.XMin = o->fXMin;
            fHeader.XMax = o->fXMax;
            fHeader.YMin = o->fYMin;
            fHeader.YMax = o->fYMax;
            fHeader.ZMin = o->fZMin;
            fHeader.ZMax = o->fZMax;
            fHeader.MMin = o->fMMin;
            fHeader.MMax = o->fMMax;
            first = false;
            continue;
        }
        fHeader.XMin = std::min(fHeader.XMin, o->fXMin);
        fHeader.XMax = std::max(fHeader.XMax, o->fXMax);
        fHeader.YMin = std::min(fHeader.YMin, o->fYMin);
        fHeader.YMax = std::max(fHeader.YMax, o->fYMax);
        fHeader.ZMin = std::min(fHeader.ZMin, o->fZMin);
        fHeader.ZMax = std::max(fHeader.ZMax, o->fZMax);
        fHeader.MMin = std::min(fHeader.MMin, o->fMMin);
        fHeader.MMax = std::max(fHeader.MMax, o->fMMax);
    }
    fHeader.Length = qint32(length);
    fHeader.IndexLength = qint32(50 + 4 * qint64(fObjects.size()));
}

QByteArray TVLShape::WriteTable()
{
    QByteArray dbf;
    SAHooks hooks = MemHooks();
    gDbfError.clear();
    TDbfPtr h(DBFCreateLL(MemName(&dbf).constData(), "LDID/201", &hooks));
    if (!h) {
        qCWarning(lcExchange) << "DBFCreateLL failed:" << gDbfError;
        Fail(QStringLiteral("Ошибка создания DBF файла - %1!").arg(fFileName));
    }
    const QDate today = QDate::currentDate();
    DBFSetLastModifiedDate(h.get(), today.year() - 1900, today.month(), today.day());
    if (fFields.empty()) {
        // Rows exist only with a column: a set without columns gets the record number, as other
        // writers do.
        if (DBFAddField(h.get(), "FID", FTInteger, IntWidth, 0) < 0)
            Fail(QStringLiteral("Ошибка создания DBF файла - %1!").arg(fFileName));
    }
    const QStringList names = DBFFieldNames();
    std::vector<int> column(fFields.size(), -1); // table column of each field, -1 when left out
    for (size_t i = 0; i < fFields.size(); ++i) {
        const TVLShapeDBField &f = fFields[i];
        const QByteArray name = ToCp1251(names[int(i)]);
        int c = -1;
        switch (f.Tip) {
        case 1: c = DBFAddField(h.get(), name.constData(), FTInteger, IntWidth, 0); break;
        case 2: c = DBFAddField(h.get(), name.constData(), FTDouble, FloatWidth, FloatDecimals); break;
        default: c = DBFAddField(h.get(), name.constData(), FTString, std::clamp(f.Width, 1, 254), 0); break;
        }
        if (c < 0) {
            qCWarning(lcExchange) << "DBFAddField failed for" << f.Name << gDbfError;
            ShowMessage(QStringLiteral("Столбец %1 («%2») не удалось добавить в таблицу DBF: он пропущен.")
                            .arg(i)
                            .arg(f.Name));
        }
        column[i] = c;
    }
    // The header by shapelib, the rows filled in place: a new row starts as blanks, a null value
    // is the column's null character ("*" in numbers), a text longer than its column is cut.
    const qsizetype headerLen = h->nHeaderLength;
    const qsizetype recordLen = h->nRecordLength;
    const int *offsets = h->panFieldOffset;
    const int *sizes = h->panFieldSize;
    if (fFields.empty())
        column.assign(1, 0);
    std::vector<char> nullChar(column.size(), ' ');
    for (size_t i = 0; i < column.size(); ++i)
        if (column[i] >= 0 && (h->pachFieldType[column[i]] == 'N' || h->pachFieldType[column[i]] == 'F'))
            nullChar[i] = '*';
    std::vector<int> fieldOffset(column.size(), 0), fieldSize(column.size(), 0);
    for (size_t i = 0; i < column.size(); ++i)
        if (column[i] >= 0) {
            fieldOffset[i] = offsets[column[i]];
            fieldSize[i] = sizes[column[i]];
        }
    const int columnsInFile = h->nFields;
    h.reset(); // writes the header of a table without rows
    if (dbf.size() < headerLen || columnsInFile < 0)
        Fail(QStringLiteral("Ошибка создания DBF файла - %1!").arg(fFileName));
    const qsizetype rows = qsizetype(fObjects.size());
    dbf.resize(headerLen + rows * recordLen + 1);
    char *row = dbf.data() + headerLen;
    std::memset(row, ' ', size_t(rows * recordLen));
    QByteArray text;
    for (size_t r = 0; r < fObjects.size(); ++r, row += recordLen) {
        if (fFields.empty()) {
            FormatNumberInto(row + fieldOffset[0], double(r + 1), fieldSize[0], 0);
            continue;
        }
        const TVLShapeObject &o = *fObjects[r];
        for (size_t i = 0; i < fFields.size(); ++i) {
            if (column[i] < 0)
                continue;
            char *field = row + fieldOffset[i];
            const int width = fieldSize[i];
            if (i >= o.DBValues.size() || o.DBValues[i].isNull()) {
                std::memset(field, nullChar[i], size_t(width));
                continue;
            }
            const QVariant &v = o.DBValues[i];
            const int tip = fFields[i].Tip;
            if (tip == 1 || tip == 2) {
                bool conv = false;
                const double d = v.toDouble(&conv);
                if (!conv || !std::isfinite(d)
                    || !(tip == 1 ? FormatNumberInto(field, std::round(d), width, 0) : FormatNumberInto(field, d, width, FloatDecimals)))
                    std::memset(field, nullChar[i], size_t(width));
            } else {
                text.clear();
                AppendCp1251(text, v.toString());
                // Up to the first zero byte, cut to the column width; a cut value is not a failure.
                const qsizetype len = std::min<qsizetype>(qstrnlen(text.constData(), text.size()), width);
                std::memcpy(field, text.constData(), size_t(len));
            }
        }
    }
    dbf[dbf.size() - 1] = '\x1A';
    dbf[1] = char(today.year() - 1900);
    dbf[2] = char(today.month());
    dbf[3] = char(today.day());
    qToLittleEndian<quint32>(quint32(rows), dbf.data() + 4);
    return dbf;
}

bool TVLShape::SaveToBytes(QByteArray &Shp, QByteArray &Shx, QByteArray &Dbf)
{
    fError.clear();
    try {
        if (IsPolygonType(fHeader.ShapeType))
            for (auto &o : fObjects)
                if (auto *p = dynamic_cast<TVLShapePartsObject *>(o.get()); p && IsPolygonType(p->ShapeType()))
                    p->OrientRings();
        ComputeHeader();
        Shp.clear();
        Shp.reserve(qsizetype(fHeader.Length) * 2);
        fHeader.WriteInFile(Shp, false);
        Shx.clear();
        Shx.reserve(qsizetype(fHeader.IndexLength) * 2);
        fHeader.WriteInFile(Shx, true);
        qint32 offset = 50;
        for (const auto &o : fObjects) {
            o->SaveToStream(Shp);
            const qint32 len = o->GetContentLength();
            PutBig(Shx, offset);
            PutBig(Shx, len);
            offset += 4 + len;
        }
        Dbf = WriteTable();
    } catch (const EShapeFormat &e) {
        fError = e.Text;
        return false;
    } catch (const std::bad_alloc &) {
        fError = QStringLiteral("Недостаточно памяти для записи набора %1.").arg(fFileName);
        return false;
    }
    return true;
}

bool TVLShape::Save()
{
    fError.clear();
    if (fObjects.empty())
        return true;
    QByteArray shp, shx, dbf;
    if (!SaveToBytes(shp, shx, dbf)) {
        ShowMessage(fError);
        return false;
    }
    TSideFiles files;
    const struct
    {
        const char *Ext;
        const char *Kind;
        const QByteArray &Data;
    } parts[] = {{".shp", "SHP", shp}, {".shx", "SHX", shx}, {".dbf", "DBF", dbf}};
    for (const auto &p : parts)
        if (!files.Add(fFileName + QLatin1String(p.Ext), p.Data)) {
            qCWarning(lcExchange) << files.ErrorText();
            fError = QStringLiteral("Ошибка создания %1 файла - %2!").arg(QLatin1String(p.Kind), fFileName);
            ShowMessage(fError);
            return false;
        }
    if (!files.Commit()) {
        fError = files.ErrorText();
        ShowMessage(fError);
        return false;
    }
    return true;
}

void TVLShape::ReadMain(const QByteArray &Shp)
{
    TShapeStreamReader r(Shp.constData(), Shp.size());
    fHeader.ReadFromFile(r, false);
    if (fHeader.Cod != 9994)
        Fail(QStringLiteral("Файл не является файлом SHP (неверный код файла)."));
    int ordinal = 0;
    while (r.Remaining() > 0) {
        ++ordinal;
        if (r.Remaining() < 8)
            Fail(RecordText(ordinal) + QStringLiteral("обрывается в заголовке."));
        r.BigInt(); // the record number: records are numbered as they are added
        const qint32 words = r.BigInt();
        if (words < 2 || qint64(words) * 2 > r.Remaining())
            Fail(RecordText(ordinal) + QStringLiteral("выходит за конец файла (длина %1).").arg(words));
        TShapeStreamReader content = r.Sub(qsizetype(words) * 2);
        TShapeStreamReader peek = content;
        const qint32 tip = peek.LittleInt();
        std::unique_ptr<TVLShapeObject> o = TVLShapeObject::Create(this, tip);
        if (!o)
            continue; // multipatch or unknown: skipped by its length
        try {
            o->LoadFromStream(content);
        } catch (const EShapeFormat &e) {
            Fail(RecordText(ordinal) + QStringLiteral("повреждена: ") + e.Text);
        }
        AddObject(std::move(o));
    }
}

void TVLShape::ReadTable(const QByteArray &Dbf, const QByteArray &Cpg)
{
    CheckTableLayout(Dbf);
    QByteArray copy = Dbf; // shapelib may write back on close; the caller's bytes stay as they are
    SAHooks hooks = MemHooks();
    gDbfError.clear();
    TDbfPtr h(DBFOpenLL(MemName(&copy).constData(), "rb", &hooks));
    if (!h) {
        qCWarning(lcExchange) << "DBFOpenLL failed:" << gDbfError;
        Fail(QStringLiteral("Таблица атрибутов (DBF) повреждена."));
    }
    QByteArray codePage = Cpg.trimmed();
    if (codePage.isEmpty()) {
        const auto ldid = static_cast<uchar>(Dbf.at(29));
        if (ldid)
            codePage = "LDID/" + QByteArray::number(ldid);
    }
    const TTextDecoder decoder(codePage);
    const int nFields = DBFGetFieldCount(h.get());
    for (int i = 0; i < nFields; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        const DBFFieldType type = DBFGetFieldInfo(h.get(), i, name, &width, &decimals);
        const char native = DBFGetNativeFieldType(h.get(), i);
        TVLShapeDBField f;
        f.Name = decoder.Decode(QByteArrayView(name, qstrnlen(name, sizeof name))).trimmed();
        f.Width = width;
        if ((native == 'N' || native == 'F') && type != FTInvalid)
            f.Tip = decimals == 0 ? 1 : 2;
        AddField(f);
    }
    const int rows = DBFGetRecordCount(h.get());
    if (rows < ObjectsCount())
        Fail(QStringLiteral("В таблице атрибутов (DBF) %1 строк, а в файле SHP %2 записей.").arg(rows).arg(ObjectsCount()));
    for (int r = 0; r < ObjectsCount(); ++r) {
        TVLShapeObject &o = *fObjects[size_t(r)];
        o.DBValues.assign(size_t(nFields), QVariant());
        for (int i = 0; i < nFields; ++i) {
            if (DBFIsAttributeNULL(h.get(), r, i))
                continue;
            const char *text = DBFReadStringAttribute(h.get(), r, i);
            if (!text)
                Fail(QStringLiteral("Таблица атрибутов (DBF) повреждена: строка %1 не читается.").arg(r + 1));
            const int tip = fFields[size_t(i)].Tip;
            o.DBValues[size_t(i)] = tip == 0 ? QVariant(decoder.Decode(QByteArrayView(text))) : NumberValue(text, tip == 1);
        }
    }
}

bool TVLShape::LoadFromBytes(const QByteArray &Shp, const QByteArray &Dbf, const QByteArray &Cpg)
{
    Clear();
    fIsGeografic = true;
    fGeoStated = false;
    try {
        ReadMain(Shp);
        ReadTable(Dbf, Cpg);
    } catch (const EShapeFormat &e) {
        fError = e.Text;
        qCWarning(lcExchange) << "shapefile set" << fFileName << "refused:" << e.Text;
        return false;
    } catch (const std::bad_alloc &) {
        fError = QStringLiteral("Недостаточно памяти для чтения набора.");
        return false;
    }
    return true;
}

bool TVLShape::LoadFromFile(const QString &FileName)
{
    fFileName = FileName;
    auto existing = [&](const char *ext) {
        const QString lower = FileName + QLatin1String(ext);
        if (QFile::exists(lower))
            return lower;
        const QString upper = FileName + QString::fromLatin1(ext).toUpper();
        return QFile::exists(upper) ? upper : lower;
    };
    Clear();
    QByteArray shp, dbf, cpg;
    if (!ReadWholeFile(existing(".shp"), shp, fError))
        return false;
    const QString shx = existing(".shx");
    if (!QFile::exists(shx)) {
        fError = QStringLiteral("Файл «%1» не найден.").arg(shx);
        return false;
    }
    if (!ReadWholeFile(existing(".dbf"), dbf, fError))
        return false;
    const QString cpgName = existing(".cpg");
    QString ignored;
    if (QFile::exists(cpgName))
        ReadWholeFile(cpgName, cpg, ignored, 256);
    if (!LoadFromBytes(shp, dbf, cpg))
        return false;
    // A projection file beside the set says what its coordinates are.
    const QString prjName = existing(".prj");
    QByteArray prj;
    if (QFile::exists(prjName) && ReadWholeFile(prjName, prj, ignored, 64 * 1024)) {
        const QByteArray kind = prj.trimmed().left(6).toUpper();
        if (kind == "GEOGCS" || kind == "PROJCS") {
            fIsGeografic = kind == "GEOGCS";
            fGeoStated = true;
        }
    }
    return true;
}
