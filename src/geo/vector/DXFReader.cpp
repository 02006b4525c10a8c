/*
 * Turns the text of an ASCII DXF into flat layers and entities. A group reader hands code and
 * value pairs to the parser, which walks the sections once: the header picks the text decoding,
 * layer records fill the layer list, and entities gather in their block or in the model, with
 * inserts kept as references. When the sections are read, the cost of the inserts is checked
 * against the limits, and after that the model is expanded recursively into the drawing. Group
 * values are views into the input bytes, which must outlive the parser.
 */
#include "geo/vector/DXFReader.h"
#include "exchange/DXFExport.h"
#include "exchange/ExchangeIO.h"
#include "geo/vector/CadDrawing.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace {

// Colours that depend on context: ByLayer is the -1 that TCadEntity documents, while ByBlock,
// inside a block, is replaced in Expand by the colour of the insert.
constexpr int ByLayer = -1;
constexpr int ByBlock = -2;

// Val points into the input and owns nothing, so a group is cheap to copy but valid just as long
// as that data.
struct TGroup
{
    int Code = 0;
    QByteArrayView Val;
};
using TGroups = std::vector<TGroup>;

QByteArrayView Trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
        v.chop(1);
    return v;
}

// from_chars takes no leading plus sign, so it is cut first. Text after the number is ignored, and
// unreadable, out-of-range or non-finite values give 0, so callers get a finite number whatever
// the file holds.
double ToDouble(QByteArrayView v)
{
    v = Trimmed(v);
    if (!v.isEmpty() && v.front() == '+')
        v = v.sliced(1);
    double d = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    return r.ec == std::errc() && std::isfinite(d) ? d : 0.0;
}

long long ToInt(QByteArrayView v)
{
    v = Trimmed(v);
    if (!v.isEmpty() && v.front() == '+')
        v = v.sliced(1);
    long long i = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), i);
    if (r.ec == std::errc())
        return i;
    // Reached when the text starts with no integer or with one that is too large:
    // 99999999999999999999 is read as a double and clamped to 1e15, which keeps the cast defined.
    return (long long)(std::clamp(ToDouble(v), -1e15, 1e15));
}

// Group pairs of an ASCII DXF with one group of look-ahead.
class TGroupReader
{
public:
    explicit TGroupReader(const QByteArray &Data) : p(Data.constData()), end(Data.constData() + Data.size()) {}

    bool Next(TGroup &G)
    {
        if (fHasPeek) {
            fHasPeek = false;
            G = fPeek;
            return true;
        }
        QByteArrayView code, val;
        if (!Line(code))
            return false;
        if (!Line(val)) {
            // A last blank line is an ordinary end of the data; a code without its value line is
            // damage.
            fBad = !Trimmed(code).isEmpty();
            return false;
        }
        code = Trimmed(code);
        int c = 0;
        const auto r = std::from_chars(code.data(), code.data() + code.size(), c);
        // The whole trimmed line must be the number, so "10x" is damage and not code 10.
        if (r.ec != std::errc() || r.ptr != code.data() + code.size()) {
            fBad = true;
            return false;
        }
        G.Code = c;
        // Just the carriage return goes. Blanks may belong to a text, so callers that want none
        // use Trimmed.
        while (!val.isEmpty() && val.back() == '\r')
            val.chop(1);
        G.Val = val;
        return true;
    }
    // The next group without taking it; false at the end.
    bool Peek(TGroup &G)
    {
        if (!fHasPeek) {
            // fHasPeek is still false here, so Next reads from the data into fPeek; further peeks
            // then repeat that group until Next or Gather takes it.
            if (!Next(fPeek))
                return false;
            fHasPeek = true;
        }
        G = fPeek;
        return true;
    }
    // The groups up to the next group 0.
    void Gather(TGroups &Out)
    {
        Out.clear();
        TGroup g;
        // Clearing fHasPeek is what takes a peeked group. The closing group 0 stays peeked, so the
        // caller's next read starts the following record.
        while (Peek(g) && g.Code != 0) {
            Out.push_back(g);
            fHasPeek = false;
        }
    }
    bool Bad() const { return fBad; }

private:
    bool Line(QByteArrayView &L)
    {
        if (p >= end)
            return false;
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        // The last line may end with the data instead of a line feed.
        const char *e = nl ? nl : end;
        L = QByteArrayView(p, e - p);
        p = nl ? nl + 1 : end;
        return true;
    }
    const char *p;
    const char *end;
    TGroup fPeek;
    bool fHasPeek = false;
    bool fBad = false;
};

// A group list read by code.
struct TFields
{
    // A reference: refilling the list, as Gather does with fGroups, ends the use of a TFields
    // built over it.
    const TGroups &G;
    // The first match wins, which suits codes that occur once; readers of repeated codes, such as
    // polyline vertices, walk the list themselves.
    const TGroup *Find(int Code) const
    {
        for (const TGroup &g : G)
            if (g.Code == Code)
                return &g;
        return nullptr;
    }
    double D(int Code, double Def = 0) const
    {
        const TGroup *g = Find(Code);
        return g ? ToDouble(g->Val) : Def;
    }
    long long I(int Code, long long Def = 0) const
    {
        const TGroup *g = Find(Code);
        return g ? ToInt(g->Val) : Def;
    }
    bool Has(int Code) const { return Find(Code) != nullptr; }
    // The code of Y is that of X plus 10: P(11) reads groups 11 and 21, and a missing coordinate
    // is 0.
    TCadPoint P(int Code) const { return {D(Code), D(Code + 10)}; }
};

// 2D affine transform: x' = a x + b y + e, y' = c x + d y + f.
struct TXf
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    TCadPoint Apply(TCadPoint p) const { return {a * p.X + b * p.Y + e, c * p.X + d * p.Y + f}; }
    // If this scales by 2 and o shifts X by 5, x = 3 gives 11; the opposite order would give 16.
    // Expand relies on the inner transform acting first.
    TXf Then(const TXf &o) const // o after this
    {
        return {o.a * a + o.b * c, o.a * b + o.b * d, o.c * a + o.d * c, o.c * b + o.d * d, o.a * e + o.b * f + o.e,
                o.c * e + o.d * f + o.f};
    }
    bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
};

// A block reference as read. The block is looked up by name in Cost and Expand, so it may be
// defined later in the file, or nowhere.
struct TInsert
{
    QString Block; // upper-cased
    TCadPoint P;
    double Sx = 1, Sy = 1, Rot = 0;
    int Cols = 1, Rows = 1;
    double ColSp = 0, RowSp = 0;
    int Layer = 0;
    int Color = ByLayer;
};

// Content of one block, or of the model, in its own coordinates; an insert places Base at its own
// point P.
struct TBlock
{
    TCadPoint Base;
    std::vector<TCadEntity> Ents;
    std::vector<TInsert> Ins;
};

// Doubles, because nested arrays multiply: one insert can ask for 2^20 by 2^20 copies, and a few
// such levels would overflow an integer.
struct TCost
{
    double Ents = 0;
    double Verts = 0;
};

// Strips MTEXT formatting in one pass: "{\fArial|b0;Pipe}\P5" becomes "Pipe", a line break and
// "5". A code that lacks its closing semicolon takes the rest of the text with it.
QString PlainMText(const QString &S)
{
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S[i];
        if (c == QLatin1Char('{') || c == QLatin1Char('}'))
            continue;
        // A backslash at the very end has no code after it and is kept as text.
        if (c != QLatin1Char('\\') || i + 1 >= S.size()) {
            out.append(c);
            continue;
        }
        const QChar k = S[++i];
        switch (k.toLatin1()) {
        case 'P': out.append(QLatin1Char('\n')); break;
        case '~': out.append(QLatin1Char(' ')); break;
        case '\\': case '{': case '}': out.append(k); break;
        // Switches without an argument; in the default branch they would swallow the text up to
        // the next semicolon.
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': break;
        case 'S': { // stacked text a^b; or a/b;
            const qsizetype semi = S.indexOf(QLatin1Char(';'), i + 1);
            const QString part = S.mid(i + 1, (semi < 0 ? S.size() : semi) - i - 1);
            out.append(QString(part).replace(QLatin1Char('^'), QLatin1Char('/')).replace(QLatin1Char('#'), QLatin1Char('/')));
            i = semi < 0 ? S.size() : semi;
            break;
        }
        default: { // formatting codes up to ";"
            const qsizetype semi = S.indexOf(QLatin1Char(';'), i + 1);
            i = semi < 0 ? S.size() : semi;
        }
        }
    }
    return out;
}

class TDxfParser
{
public:
    TDxfParser(const QByteArray &Data, TCadDrawing &Drawing, const TDxfLimits &Limits) : r(Data), dr(Drawing), lim(Limits) {}

    bool Run(QString &Error);

private:
    QString Text(QByteArrayView V) const;
    void ReadHeader();
    void ReadLayer(const TGroups &G);
    void ReadEntity(QByteArrayView Type, TBlock &Into);
    int LayerOf(const TFields &F);
    int ColorOf(const TFields &F) const;
    void Add(TBlock &Into, TCadEntity E, const TFields &F, bool Ocs);
    void ReadLwPolyline(const TGroups &G, TCadPoints &Out, bool &Closed) const;
    void ReadPolyline(const TGroups &Head, TBlock &Into);
    void ReadSpline(const TGroups &G, TCadPoints &Out) const;
    void ReadHatch(const TGroups &G, TCadEntity &E) const;
    bool Cost(const QString &Name, int Depth, TCost &Out, QString &Error);
    void Expand(const TBlock &B, const TXf &Xf, int Layer, int Color, int Depth);

    TGroupReader r;
    TCadDrawing &dr;
    TDxfLimits lim;
    QByteArray fVersion = "AC1009";
    std::optional<TTextDecoder> fDecoder;
    bool fUtf8 = false;
    std::map<QString, TBlock> fBlocks;
    QHash<QString, TCost> fCosts;
    QHash<QString, int> fVisiting;
    TBlock fModel;
    TGroups fGroups;
    TCadPoint fExtMin{INFINITY, INFINITY}, fExtMax{-INFINITY, -INFINITY};
    int fLayer0 = 0;
};

// The bytes are decoded first and the escapes replaced afterwards, so the positions below count
// characters. Which decoding applies depends on ReadHeader; until then it is windows-1251.
QString TDxfParser::Text(QByteArrayView V) const
{
    QString s = fUtf8 ? QString::fromUtf8(V) : (fDecoder ? fDecoder->Decode(V) : FromCp1251(V));
    // \U+XXXX escapes of characters the code page lacks
    qsizetype i = s.indexOf(QLatin1String("\\U+"));
    // An escape such as \U+2205 shrinks from 7 characters to one. The search resumes at i + 1, so
    // an escape right behind it is found, and one with bad hex digits stays as text without
    // stalling the loop.
    while (i >= 0 && i + 7 <= s.size()) {
        bool ok = false;
        const uint u = s.mid(i + 3, 4).toUInt(&ok, 16);
        if (ok)
            s.replace(i, 7, QChar(char16_t(u)));
        i = s.indexOf(QLatin1String("\\U+"), i + 1);
    }
    if (s.contains(QLatin1String("%%")))
        s.replace(QLatin1String("%%c"), QStringLiteral("Ø"), Qt::CaseInsensitive)
            .replace(QLatin1String("%%d"), QStringLiteral("°"), Qt::CaseInsensitive)
            .replace(QLatin1String("%%p"), QStringLiteral("±"), Qt::CaseInsensitive);
    return s;
}

void TDxfParser::ReadHeader()
{
    TGroup g;
    QByteArray var;
    QByteArray codePage;
    // A variable is a group 9 with its name, then its value groups, so var tells whose values
    // follow. The loop stops at group 0 without taking it, which leaves ENDSEC to Run.
    while (r.Peek(g) && g.Code != 0) {
        r.Next(g);
        if (g.Code == 9) {
            var = Trimmed(g.Val).toByteArray();
            continue;
        }
        if (var == "$ACADVER" && g.Code == 1)
            fVersion = Trimmed(g.Val).toByteArray().toUpper();
        else if (var == "$DWGCODEPAGE" && g.Code == 3)
            codePage = Trimmed(g.Val).toByteArray().toUpper();
        else if (var == "$EXTMIN" && (g.Code == 10 || g.Code == 20))
            (g.Code == 10 ? fExtMin.X : fExtMin.Y) = ToDouble(g.Val);
        else if (var == "$EXTMAX" && (g.Code == 10 || g.Code == 20))
            (g.Code == 10 ? fExtMax.X : fExtMax.Y) = ToDouble(g.Val);
    }
    // Comparing as text matches the version order because the length is fixed at 6: AC1018 keeps
    // the code page, AC1021 and later hold UTF-8.
    fUtf8 = fVersion.size() == 6 && fVersion.startsWith("AC") && fVersion >= "AC1021";
    // ANSI_1252 becomes windows-1252; a missing or unfamiliar name falls back to windows-1251.
    if (codePage.startsWith("ANSI_"))
        codePage = "windows-" + codePage.mid(5);
    else if (codePage == "DOS866")
        codePage = "IBM866";
    else
        codePage = "windows-1251";
    fDecoder.emplace(codePage);
}

void TDxfParser::ReadLayer(const TGroups &G)
{
    const TFields f{G};
    const TGroup *name = f.Find(2);
    if (!name)
        return;
    // The sign of group 62 switches the layer and its size is the colour: -5 means colour 5 on a
    // layer that is off.
    const int aci = int(f.I(62, 7));
    int color = TsgDXFExport::ACIToColor(std::abs(aci));
    if (f.Has(420)) {
        // True colour has red in the high byte, the program has it in the low one: 0xFF8000
        // becomes 0x0080FF. It overrides the indexed colour.
        const long long rgb = f.I(420);
        color = int(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
    const int i = dr.LayerIndex(Text(Trimmed(name->Val)), color);
    TCadLayer &l = dr.Layers[size_t(i)];
    // LayerIndex uses its colour argument for a new layer alone; one that exists already, such as
    // the layer 0 added by Run, gets its colour here.
    l.Color = color;
    l.Frozen = (f.I(70) & 1) != 0;
    l.IsPlotting = f.I(290, 1) != 0;
    l.Visible = aci >= 0 && !l.Frozen;
}

// Not const, since a name absent from the layer table adds a layer, in LayerIndex's default
// colour.
int TDxfParser::LayerOf(const TFields &F)
{
    const TGroup *g = F.Find(8);
    return g ? dr.LayerIndex(Text(Trimmed(g->Val))) : fLayer0;
}

// Group 420 wins over 62. Index 0 asks for the colour of the insert; 256, which also stands for a
// missing group, and other values outside 1 to 255 leave the colour to the layer.
int TDxfParser::ColorOf(const TFields &F) const
{
    if (F.Has(420)) {
        const long long rgb = F.I(420);
        return int(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
    const long long aci = F.I(62, 256);
    if (aci == 0)
        return ByBlock;
    if (aci >= 1 && aci <= 255)
        return TsgDXFExport::ACIToColor(int(aci));
    return ByLayer;
}

// The gate through which entities other than inserts are stored. Ocs is true for types whose
// points lie in the entity's own plane; types given in world coordinates pass false, as mirroring
// would misplace them. An entity whose first part is empty is dropped, so a reader that found no
// vertices needs no check of its own.
void TDxfParser::Add(TBlock &Into, TCadEntity E, const TFields &F, bool Ocs)
{
    E.Layer = LayerOf(F);
    E.Color = ColorOf(F);
    // a 2D entity seen from below (extrusion 0,0,-1) is mirrored in X
    if (Ocs && F.D(230, 1) < 0)
        for (TCadPoints &part : E.Parts)
            for (TCadPoint &p : part)
                p.X = -p.X;
    // Finite input can still overflow: a radius of 1e308 around a centre at 1e308 gives infinity.
    // One such vertex drops the entity, which keeps Bounds() finite.
    for (const TCadPoints &part : E.Parts)
        for (const TCadPoint &p : part)
            if (!std::isfinite(p.X) || !std::isfinite(p.Y))
                return;
    if (E.Parts.empty() || E.Parts.front().empty())
        return;
    Into.Ents.push_back(std::move(E));
}

// Vertices with bulges: the arc of bulge B from P to Q (B = tan(sweep / 4)).
void AppendBulge(TCadPoints &Out, TCadPoint P, TCadPoint Q, double B)
{
    // P is already in Out, so just what follows it is added; a straight segment adds Q alone.
    if (B == 0 || !std::isfinite(B)) {
        Out.push_back(Q);
        return;
    }
    const double sweep = 4 * std::atan(B);
    const double dx = Q.X - P.X, dy = Q.Y - P.Y, chord = std::hypot(dx, dy);
    if (chord == 0) {
        Out.push_back(Q);
        return;
    }
    // For P (0,0), Q (2,0) and B = 1 the sweep is half a turn, r is 1, the centre (1,0), and the
    // arc passes through (1,-1): a positive bulge lies to the right of the direction of travel.
    const double r = chord / (2 * std::sin(std::fabs(sweep) / 2));
    // the centre on the left of P->Q for a counter-clockwise arc under a half turn
    const double h = chord / 2 / std::tan(sweep / 2);
    const TCadPoint c{(P.X + Q.X) / 2 - dy / chord * h, (P.Y + Q.Y) / 2 + dx / chord * h};
    const double a0 = std::atan2(P.Y - c.Y, P.X - c.X);
    const int n = std::max(2, int(std::ceil(std::fabs(sweep) / (2 * M_PI) * 72)));
    // Computes the inner points alone. The end is added as given, so rounding opens no gap to the
    // next segment.
    for (int i = 1; i < n; ++i) {
        const double a = a0 + sweep * i / n;
        Out.push_back({c.X + std::fabs(r) * std::cos(a), c.Y + std::fabs(r) * std::sin(a)});
    }
    Out.push_back(Q);
}

void TDxfParser::ReadLwPolyline(const TGroups &G, TCadPoints &Out, bool &Closed) const
{
    struct TV
    {
        TCadPoint P;
        double Bulge = 0;
    };
    std::vector<TV> v;
    // The vertices are a flat run of groups: each 10 opens one, and the 20 and 42 behind it
    // complete it, so file order matters. A 20 or 42 before the first 10 is ignored.
    for (const TGroup &g : G) {
        if (g.Code == 10)
            v.push_back({{ToDouble(g.Val), 0}, 0});
        else if (g.Code == 20 && !v.empty())
            v.back().P.Y = ToDouble(g.Val);
        else if (g.Code == 42 && !v.empty())
            v.back().Bulge = ToDouble(g.Val);
        else if (g.Code == 70)
            Closed = (ToInt(g.Val) & 1) != 0;
    }
    if (v.empty())
        return;
    Out.push_back(v.front().P);
    // A bulge belongs to the segment that starts at its vertex, so v[i - 1] shapes the way to
    // v[i].
    for (size_t i = 1; i < v.size(); ++i)
        AppendBulge(Out, v[i - 1].P, v[i].P, v[i - 1].Bulge);
    // The last vertex's bulge shapes the closing segment. A straight one needs no vertices,
    // because Closed already implies it.
    if (Closed && v.size() > 1 && v.back().Bulge != 0) {
        AppendBulge(Out, v.back().P, v.front().P, v.back().Bulge);
        Out.pop_back(); // the first vertex again
    }
}

void TDxfParser::ReadPolyline(const TGroups &Head, TBlock &Into)
{
    const TGroups head = Head; // the reader reuses the buffer
    const TFields hf{head};
    const long long flags = hf.I(70);
    struct TV
    {
        TCadPoint P;
        double Bulge;
    };
    std::vector<TV> v;
    TGroup g;
    TGroups vg;
    // This older form spreads over records: one VERTEX per point, then SEQEND. They are consumed
    // before the mesh test below, so a skipped mesh leaves none of them to the caller.
    while (r.Peek(g) && g.Code == 0) {
        const QByteArrayView t = Trimmed(g.Val);
        if (t != "VERTEX")
            break;
        r.Next(g);
        r.Gather(vg);
        const TFields f{vg};
        if (f.I(70) & (16 | 128)) // spline frame points and face records
            continue;
        v.push_back({f.P(10), f.D(42)});
    }
    // A missing SEQEND is tolerated: the peeked record is then left for the caller.
    if (r.Peek(g) && g.Code == 0 && Trimmed(g.Val) == "SEQEND") {
        r.Next(g);
        r.Gather(vg);
    }
    if (flags & (16 | 64) || v.empty()) // meshes and polyface meshes
        return;
    TCadEntity e;
    e.Closed = (flags & 1) != 0;
    TCadPoints pts{v.front().P};
    for (size_t i = 1; i < v.size(); ++i)
        AppendBulge(pts, v[i - 1].P, v[i].P, v[i - 1].Bulge);
    if (e.Closed && v.size() > 1 && v.back().Bulge != 0) {
        AppendBulge(pts, v.back().P, v.front().P, v.back().Bulge);
        pts.pop_back();
    }
    e.Parts.push_back(std::move(pts));
    Add(Into, std::move(e), hf, true);
}

// A NURBS curve by de Boor's algorithm, or its fit points when it has no valid knots.
void EvalSpline(int Degree, const std::vector<double> &Knots, const TCadPoints &Ctrl, const std::vector<double> &W,
                const TCadPoints &Fit, TCadPoints &Out)
{
    const int n = int(Ctrl.size());
    // n control points need n + Degree + 1 knots, for instance 8 for 4 points of degree 3.
    // Otherwise the control points themselves serve as the polyline, or the fit points when there
    // are fewer than two control points.
    if (Degree < 1 || Degree > 11 || n <= Degree || int(Knots.size()) != n + Degree + 1) {
        Out = n >= 2 ? Ctrl : Fit;
        return;
    }
    for (size_t i = 1; i < Knots.size(); ++i)
        if (!(Knots[i] >= Knots[i - 1])) {
            Out = Ctrl;
            return;
        }
    // The curve runs between these two knots: with 4 points of degree 3 and knots 0 0 0 0 1 1 1 1,
    // from 0 to 1.
    const double t0 = Knots[size_t(Degree)], t1 = Knots[size_t(n)];
    if (!(t1 > t0)) {
        Out = Ctrl;
        return;
    }
    const bool rational = int(W.size()) == n;
    // Four control points give 32 steps, hence 33 samples; the upper bound limits the vertices one
    // curve can add.
    const int samples = std::clamp(n * 8, 16, 4000);
    std::vector<double> hx(size_t(Degree) + 1), hy(size_t(Degree) + 1), hw(size_t(Degree) + 1);
    int k = Degree;
    for (int s = 0; s <= samples; ++s) {
        const double t = s == samples ? t1 : t0 + (t1 - t0) * s / samples;
        // t does not fall from sample to sample, so the span search goes on from the last k. The
        // cap at n - 1 puts t1 in the last span and keeps the control point index i within 0 to n
        // - 1.
        while (k < n - 1 && t >= Knots[size_t(k) + 1])
            ++k;
        for (int j = 0; j <= Degree; ++j) {
            const int i = k - Degree + j;
            const double w = rational ? W[size_t(i)] : 1.0;
            hx[size_t(j)] = Ctrl[size_t(i)].X * w;
            hy[size_t(j)] = Ctrl[size_t(i)].Y * w;
            hw[size_t(j)] = w;
        }
        // j runs downwards because entry j needs entry j - 1 of the previous round. The
        // coordinates carry their weight through the rounds and are divided by it at the end, as a
        // rational curve requires.
        for (int rr = 1; rr <= Degree; ++rr)
            for (int j = Degree; j >= rr; --j) {
                const int i = k - Degree + j;
                const double den = Knots[size_t(i + Degree - rr + 1)] - Knots[size_t(i)];
                // Coinciding knots leave a span of zero width; a = 0 then takes the left neighbour
                // instead of dividing by zero.
                const double a = den == 0 ? 0 : (t - Knots[size_t(i)]) / den;
                hx[size_t(j)] = (1 - a) * hx[size_t(j) - 1] + a * hx[size_t(j)];
                hy[size_t(j)] = (1 - a) * hy[size_t(j) - 1] + a * hy[size_t(j)];
                hw[size_t(j)] = (1 - a) * hw[size_t(j) - 1] + a * hw[size_t(j)];
            }
        const double w = hw[size_t(Degree)];
        if (w != 0)
            Out.push_back({hx[size_t(Degree)] / w, hy[size_t(Degree)] / w});
    }
}

void TDxfParser::ReadSpline(const TGroups &G, TCadPoints &Out) const
{
    const TFields f{G};
    std::vector<double> knots, weights;
    TCadPoints ctrl, fit;
    // These codes repeat, so the list is walked in order, and a 20 or 21 completes the point last
    // opened by 10 or 11.
    for (const TGroup &g : G) {
        switch (g.Code) {
        case 40: knots.push_back(ToDouble(g.Val)); break;
        case 41: weights.push_back(ToDouble(g.Val)); break;
        case 10: ctrl.push_back({ToDouble(g.Val), 0}); break;
        case 20: if (!ctrl.empty()) ctrl.back().Y = ToDouble(g.Val); break;
        case 11: fit.push_back({ToDouble(g.Val), 0}); break;
        case 21: if (!fit.empty()) fit.back().Y = ToDouble(g.Val); break;
        default: break;
        }
    }
    EvalSpline(int(f.I(71, 3)), knots, ctrl, weights, fit, Out);
}

// The rings of a solid hatch: polyline paths and edge paths of lines, arcs, elliptic arcs and
// splines (by their control points).
void TDxfParser::ReadHatch(const TGroups &G, TCadEntity &E) const
{
    size_t i = 0;
    // Skips to the path count. The elevation point before it also uses codes 10 and 20 and must
    // not pass for a vertex.
    while (i < G.size() && G[i].Code != 91)
        ++i;
    if (i == G.size())
        return;
    const long long paths = ToInt(G[i].Val);
    ++i;
    // Takes the group at the cursor when it has the expected code; otherwise gives the default and
    // stays put, so an optional group may be absent. The calls must therefore follow the order of
    // the groups in the file.
    auto take = [&](int Code, double Def = 0) {
        if (i < G.size() && G[i].Code == Code)
            return ToDouble(G[i++].Val);
        return Def;
    };
    for (long long p = 0; p < paths && i < G.size(); ++p) {
        // Finds the start of the next path, whatever the previous one left unread.
        while (i < G.size() && G[i].Code != 92)
            ++i;
        if (i == G.size())
            break;
        const long long type = ToInt(G[i++].Val);
        TCadPoints ring;
        if (type & 2) {
            // Both values are dropped, but the calls move the cursor past them. A bulge is taken
            // wherever a 42 follows a vertex, and the closing segment is built whatever group 73
            // states.
            take(72);
            take(73);
            const long long n = (long long)(take(93));
            std::vector<std::pair<TCadPoint, double>> v;
            // The stated count is just an upper limit: the loop also ends once the next group is
            // no vertex.
            for (long long k = 0; k < n && i < G.size() && G[i].Code == 10; ++k) {
                TCadPoint pt;
                pt.X = take(10);
                pt.Y = take(20);
                const double b = take(42);
                v.push_back({pt, b});
            }
            if (!v.empty()) {
                ring.push_back(v.front().first);
                for (size_t k = 1; k < v.size(); ++k)
                    AppendBulge(ring, v[k - 1].first, v[k].first, v[k - 1].second);
                if (v.back().second != 0) {
                    AppendBulge(ring, v.back().first, v.front().first, v.back().second);
                    ring.pop_back();
                }
            }
        } else {
            const long long n = (long long)(take(93));
            for (long long k = 0; k < n && i < G.size() && G[i].Code == 72; ++k) {
                const long long edge = ToInt(G[i++].Val);
                if (edge == 1) {
                    // A braced initialiser is evaluated left to right, so X is taken before Y; the
                    // arguments of an ordinary call have no such fixed order.
                    const TCadPoint a{take(10), take(20)};
                    const TCadPoint b{take(11), take(21)};
                    // Each edge starts where the one before ended, so a start point is needed for
                    // the first edge alone.
                    if (ring.empty())
                        ring.push_back(a);
                    ring.push_back(b);
                } else if (edge == 2) {
                    const TCadPoint c{take(10), take(20)};
                    const double rad = take(40), a0 = take(50), a1 = take(51);
                    const bool ccw = take(73, 1) != 0;
                    TCadPoints arc;
                    if (ccw)
                        AppendArc(arc, c, rad, a0, a1);
                    else {
                        // Clockwise arcs store their angles negated. For 0 to 90 the points are
                        // built from -90 to 0 and then reversed, so the ring runs from 0 down to
                        // -90.
                        AppendArc(arc, c, rad, -a1, -a0);
                        std::reverse(arc.begin(), arc.end());
                    }
                    ring.insert(ring.end(), arc.begin(), arc.end());
                } else if (edge == 3) {
                    const TCadPoint c{take(10), take(20)};
                    const TCadPoint m{take(11), take(21)};
                    const double ratio = take(40), a0 = take(50) * M_PI / 180, a1 = take(51) * M_PI / 180;
                    const bool ccw = take(73, 1) != 0;
                    double sweep = a1 - a0;
                    if (sweep <= 0)
                        sweep += 2 * M_PI;
                    const int segs = std::max(2, int(std::ceil(sweep / (2 * M_PI) * 72)));
                    TCadPoints arc;
                    for (int s = 0; s <= segs; ++s) {
                        // m is the end of the major axis relative to the centre, and (-m.Y, m.X)
                        // times ratio is the minor one. Negating the sine makes the path
                        // clockwise.
                        const double t = a0 + sweep * s / segs, y = (ccw ? 1 : -1) * std::sin(t);
                        arc.push_back({c.X + m.X * std::cos(t) - m.Y * ratio * y, c.Y + m.Y * std::cos(t) + m.X * ratio * y});
                    }
                    ring.insert(ring.end(), arc.begin(), arc.end());
                } else {
                    // a spline edge: its control and fit points
                    while (i < G.size() && G[i].Code != 72 && G[i].Code != 92 && G[i].Code != 97) {
                        // Control points become ring vertices, with take moving the cursor; other
                        // groups, such as knots and weights, are stepped over.
                        if (G[i].Code == 10) {
                            const TCadPoint pt{take(10), take(20)};
                            ring.push_back(pt);
                        } else
                            ++i;
                    }
                    // A 97 followed by an 11 opens the fit points, which are skipped together with
                    // the tangents. Any other 97 is left in place and ends the edge loop.
                    if (i < G.size() && G[i].Code == 97 && i + 1 < G.size() && G[i + 1].Code == 11)
                        for (++i; i < G.size() && (G[i].Code == 11 || G[i].Code == 21 || G[i].Code == 12 || G[i].Code == 22 ||
                                                   G[i].Code == 13 || G[i].Code == 23);)
                            ++i;
                }
            }
        }
        // Fewer than three points enclose no area.
        if (ring.size() >= 3)
            E.Parts.push_back(std::move(ring));
    }
}

// Reads one record, whose type Run has already taken, into the model or the open block. Gathering
// comes first in each case, so an unfamiliar type is consumed and adds nothing. fGroups is shared
// by these readers, and f stays valid just until the next Gather into it.
void TDxfParser::ReadEntity(QByteArrayView Type, TBlock &Into)
{
    if (Type == "POLYLINE") {
        r.Gather(fGroups);
        ReadPolyline(fGroups, Into);
        return;
    }
    r.Gather(fGroups);
    const TFields f{fGroups};
    TCadEntity e;
    if (Type == "LINE") {
        e.Parts.push_back({f.P(10), f.P(11)});
        Add(Into, std::move(e), f, false);
    } else if (Type == "LWPOLYLINE") {
        TCadPoints pts;
        ReadLwPolyline(fGroups, pts, e.Closed);
        e.Parts.push_back(std::move(pts));
        Add(Into, std::move(e), f, true);
    } else if (Type == "CIRCLE" || Type == "ARC") {
        TCadPoints pts;
        const bool circle = Type == "CIRCLE";
        AppendArc(pts, f.P(10), f.D(40), circle ? 0 : f.D(50), circle ? 360 : f.D(51));
        // The whole turn gives 73 vertices with the last on top of the first. That one goes, since
        // Closed joins the ends.
        if (circle) {
            pts.pop_back();
            e.Closed = true;
        }
        e.Parts.push_back(std::move(pts));
        Add(Into, std::move(e), f, true);
    } else if (Type == "ELLIPSE") {
        const TCadPoint c = f.P(10), m = f.P(11);
        const double ratio = f.D(40, 1);
        double t0 = f.D(41, 0), t1 = f.D(42, 2 * M_PI);
        double sweep = t1 - t0;
        if (sweep <= 0)
            sweep += 2 * M_PI;
        sweep = std::min(sweep, 2 * M_PI);
        const int segs = std::max(2, int(std::ceil(sweep / (2 * M_PI) * 72)));
        // With m = (2,0), ratio 0.5 and z = 1, a quarter turn gives the point (0,1) from the
        // centre. A downward extrusion reverses the minor axis here, which is why Add is told not
        // to mirror.
        const double z = f.D(230, 1) < 0 ? -1 : 1;
        TCadPoints pts;
        for (int s = 0; s <= segs; ++s) {
            const double t = t0 + sweep * s / segs;
            pts.push_back({c.X + m.X * std::cos(t) - z * m.Y * ratio * std::sin(t), c.Y + m.Y * std::cos(t) + z * m.X * ratio * std::sin(t)});
        }
        e.Closed = std::fabs(sweep - 2 * M_PI) < 1e-9;
        if (e.Closed)
            pts.pop_back();
        e.Parts.push_back(std::move(pts));
        Add(Into, std::move(e), f, false);
    } else if (Type == "SPLINE") {
        TCadPoints pts;
        ReadSpline(fGroups, pts);
        e.Closed = (f.I(70) & 1) != 0;
        e.Parts.push_back(std::move(pts));
        Add(Into, std::move(e), f, false);
    } else if (Type == "POINT") {
        e.Kind = TCadKind::Point;
        e.Parts.push_back({f.P(10)});
        Add(Into, std::move(e), f, false);
    } else if (Type == "TEXT" || Type == "ATTRIB") {
        e.Kind = TCadKind::Text;
        // Text with an alignment set is placed by its second point, 11; without that point the
        // first one, 10, serves.
        const bool aligned = (f.I(72) != 0 || f.I(73) != 0 || f.I(74) != 0) && f.Has(11);
        e.Parts.push_back({aligned ? f.P(11) : f.P(10)});
        const TGroup *t = f.Find(1);
        e.Text = t ? Text(t->Val) : QString();
        e.Height = f.D(40, 1);
        e.Angle = f.D(50);
        if (Type == "ATTRIB" && (f.I(70) & 1))
            return; // invisible attribute
        Add(Into, std::move(e), f, true);
    } else if (Type == "MTEXT") {
        e.Kind = TCadKind::Text;
        e.Parts.push_back({f.P(10)});
        QByteArray raw;
        // Long text comes in chunks, with the last in group 1. The raw bytes are joined before
        // decoding, so a character or escape split between two chunks stays whole.
        for (const TGroup &g : fGroups)
            if (g.Code == 3)
                raw.append(g.Val.data(), g.Val.size());
        if (const TGroup *t = f.Find(1))
            raw.append(t->Val.data(), t->Val.size());
        e.Text = PlainMText(Text(raw));
        e.Height = f.D(40, 1);
        // A direction vector in 11 and 21 takes precedence over the angle: (0,1) gives 90 degrees.
        e.Angle = f.Has(11) ? std::atan2(f.D(21), f.D(11)) * 180 / M_PI : f.D(50);
        Add(Into, std::move(e), f, false);
    } else if (Type == "SOLID" || Type == "TRACE") {
        e.Kind = TCadKind::Fill;
        const TCadPoint p0 = f.P(10), p1 = f.P(11), p2 = f.P(12), p3 = f.Has(13) ? f.P(13) : f.P(12);
        // The corners are stored in zigzag order, so the last two are swapped: (0,0), (1,0),
        // (0,1), (1,1) becomes the ring (0,0), (1,0), (1,1), (0,1). Without a distinct fourth
        // corner the ring is a triangle.
        TCadPoints ring{p0, p1, p3};
        if (p3.X != p2.X || p3.Y != p2.Y)
            ring.push_back(p2);
        e.Parts.push_back(std::move(ring));
        Add(Into, std::move(e), f, true);
    } else if (Type == "HATCH") {
        if (f.I(70) != 1)
            return; // pattern fills are not shown
        e.Kind = TCadKind::Fill;
        ReadHatch(fGroups, e);
        Add(Into, std::move(e), f, true);
    } else if (Type == "INSERT") {
        TInsert ins;
        const TGroup *name = f.Find(2);
        if (!name)
            return;
        // Run upper-cases the keys of fBlocks in the same way, which makes block names
        // case-insensitive.
        ins.Block = Text(Trimmed(name->Val)).toUpper();
        ins.P = f.P(10);
        ins.Sx = f.D(41, 1);
        ins.Sy = f.D(42, 1);
        ins.Rot = f.D(50);
        // A count of 0 or less becomes 1, so the block is still placed once; the upper bound keeps
        // the value within int.
        ins.Cols = int(std::clamp<long long>(f.I(70, 1), 1, 1 << 20));
        ins.Rows = int(std::clamp<long long>(f.I(71, 1), 1, 1 << 20));
        ins.ColSp = f.D(44);
        ins.RowSp = f.D(45);
        ins.Layer = LayerOf(f);
        ins.Color = ColorOf(f);
        if (f.D(230, 1) < 0) {
            ins.P.X = -ins.P.X;
            ins.Sx = -ins.Sx;
            ins.Rot = -ins.Rot;
        }
        Into.Ins.push_back(ins);
    }
}

// Totals what a block would add when expanded, without building it. Each finished total is
// remembered by name, so a block used in many places is walked once. False means that Error is set
// and the read must stop.
bool TDxfParser::Cost(const QString &Name, int Depth, TCost &Out, QString &Error)
{
    if (const auto it = fCosts.constFind(Name); it != fCosts.constEnd()) {
        Out = *it;
        return true;
    }
    const auto b = fBlocks.find(Name);
    if (b == fBlocks.end()) {
        // A missing block costs nothing, in step with Expand, which skips it.
        Out = {};
        return true;
    }
    // fVisiting holds the names between the model and this block, so meeting one again is a cycle.
    // Using a block twice side by side is no cycle, as its name is removed once it is totalled.
    if (fVisiting.contains(Name)) {
        Error = QStringLiteral("Блок «%1» вставлен сам в себя.").arg(Name);
        return false;
    }
    if (Depth > lim.MaxDepth) {
        Error = QStringLiteral("Вложенность блоков больше %1.").arg(lim.MaxDepth);
        return false;
    }
    fVisiting.insert(Name, 1);
    TCost c;
    for (const TCadEntity &e : b->second.Ents) {
        c.Ents += 1;
        for (const TCadPoints &p : e.Parts)
            c.Verts += double(p.size());
    }
    for (const TInsert &i : b->second.Ins) {
        TCost sub;
        if (!Cost(i.Block, Depth + 1, sub, Error))
            return false;
        const double n = double(i.Cols) * double(i.Rows);
        c.Ents += sub.Ents * n;
        c.Verts += sub.Verts * n;
        // The sum is incomplete after this break but already above a limit. As n is at least 1,
        // the sums of the callers exceed it too, and Run rejects the drawing.
        if (c.Ents > lim.MaxEntities || c.Verts > lim.MaxVertices)
            break;
    }
    fVisiting.remove(Name);
    fCosts.insert(Name, c);
    Out = c;
    return true;
}

TXf InsertXf(const TInsert &I, const TCadPoint &Base, int Col, int Row)
{
    const double a = I.Rot * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
    // to base, scale, rotate, to the insertion point (an array cell shifted along the rotated axes)
    const double ox = Col * I.ColSp, oy = Row * I.RowSp;
    // With Base (1,0), scale 2, Rot 90 and P (10,10), the block point (2,0) becomes (1,0) from the
    // base, (2,0) scaled, (0,2) rotated and (10,12) in place. The array spacing is rotated but not
    // scaled.
    TXf x;
    x.a = ca * I.Sx;
    x.b = -sa * I.Sy;
    x.c = sa * I.Sx;
    x.d = ca * I.Sy;
    x.e = I.P.X + ca * ox - sa * oy - (x.a * Base.X + x.b * Base.Y);
    x.f = I.P.Y + sa * ox + ca * oy - (x.c * Base.X + x.d * Base.Y);
    return x;
}

// Copies the entities of B into the drawing, then recurses into its inserts. Layer and Color are
// those of the insert that led here; at Depth 0, the model itself, they are not applied. Run must
// have passed Cost first, since cycles and size are not checked here.
void TDxfParser::Expand(const TBlock &B, const TXf &Xf, int Layer, int Color, int Depth)
{
    const bool identity = Xf.IsIdentity();
    // The height follows the length of the transformed Y axis, so a Y scale of 2 doubles it at any
    // rotation.
    const double ys = std::hypot(Xf.b, Xf.d), rot = std::atan2(Xf.c, Xf.a) * 180 / M_PI;
    for (const TCadEntity &src : B.Ents) {
        dr.Entities.push_back(src);
        TCadEntity &e = dr.Entities.back();
        if (Depth > 0) {
            // Block content on layer 0 moves to the layer of the insert; content on another layer
            // stays there.
            if (e.Layer == fLayer0)
                e.Layer = Layer;
            if (e.Color == ByBlock)
                e.Color = Color;
        }
        if (!identity) {
            for (TCadPoints &part : e.Parts)
                for (TCadPoint &p : part)
                    p = Xf.Apply(p);
            if (e.Kind == TCadKind::Text) {
                e.Height *= ys;
                e.Angle += rot;
            }
        }
    }
    for (const TInsert &i : B.Ins) {
        const auto b = fBlocks.find(i.Block);
        if (b == fBlocks.end())
            continue;
        // An insert nested in a block inherits by the same rules, so the resolved values are
        // passed further down.
        const int layer = Depth > 0 && i.Layer == fLayer0 ? Layer : i.Layer;
        const int color = Depth > 0 && i.Color == ByBlock ? Color : i.Color;
        // Each array cell has its own transform: the cell's placement acts first, then the outer
        // one.
        for (int row = 0; row < i.Rows; ++row)
            for (int col = 0; col < i.Cols; ++col)
                Expand(b->second, InsertXf(i, b->second.Base, col, row).Then(Xf), layer, color, Depth + 1);
    }
}

bool TDxfParser::Run(QString &Error)
{
    // Set before reading starts, since a file may have no header section to choose a code page.
    fDecoder.emplace(QByteArray("windows-1251"));
    // The index is kept for comparison: an entity without a layer group gets it too, and so
    // inherits from its insert.
    fLayer0 = dr.LayerIndex(QStringLiteral("0"), 0xFFFFFF);
    enum { sNone, sHeader, sTables, sBlocks, sEntities, sOther } section = sNone;
    TBlock *block = nullptr;
    TGroup g;
    bool sawSection = false, sawEof = false;
    while (r.Next(g)) {
        if (g.Code != 0)
            continue;
        const QByteArrayView t = Trimmed(g.Val);
        if (t == "SECTION") {
            TGroup name;
            if (!r.Next(name) || name.Code != 2) {
                Error = QStringLiteral("Раздел без имени.");
                return false;
            }
            const QByteArrayView n = Trimmed(name.Val);
            section = n == "HEADER" ? sHeader : n == "TABLES" ? sTables : n == "BLOCKS" ? sBlocks : n == "ENTITIES" ? sEntities : sOther;
            sawSection = true;
            // The variables are read at once, so texts in the sections that follow are decoded as
            // the header states.
            if (section == sHeader)
                ReadHeader();
            continue;
        }
        if (t == "ENDSEC") {
            section = sNone;
            block = nullptr;
            continue;
        }
        if (t == "EOF") {
            sawEof = true;
            break;
        }
        switch (section) {
        case sTables:
            r.Gather(fGroups);
            if (t == "LAYER")
                ReadLayer(fGroups);
            break;
        case sBlocks:
            if (t == "BLOCK") {
                r.Gather(fGroups);
                const TFields f{fGroups};
                const TGroup *n = f.Find(2);
                const QString name = n ? Text(Trimmed(n->Val)).toUpper() : QString();
                // The pointer stays valid while more blocks are added because std::map does not
                // move its elements. A repeated name empties the earlier block and starts it anew.
                block = &fBlocks[name];
                *block = TBlock{};
                block->Base = f.P(10);
            } else if (t == "ENDBLK") {
                r.Gather(fGroups);
                block = nullptr;
            } else if (block)
                ReadEntity(t, *block);
            else
                r.Gather(fGroups);
            break;
        case sEntities: ReadEntity(t, fModel); break;
        default: r.Gather(fGroups); break;
        }
    }
    // A missing EOF is accepted when the last section was closed; data that stops inside a section
    // counts as cut off.
    if (r.Bad() || !sawSection || (!sawEof && section != sNone)) {
        Error = QStringLiteral("Файл повреждён или не является текстовым файлом DXF.");
        return false;
    }
    // the cost of the expanded drawing, with cycles and nesting checked, before anything grows
    fBlocks[QStringLiteral("*MODEL*")] = fModel;
    // The model joins the blocks under a name of its own so that Cost can treat it as the root.
    TCost cost;
    if (!Cost(QStringLiteral("*MODEL*"), 0, cost, Error))
        return false;
    if (cost.Ents > lim.MaxEntities || cost.Verts > lim.MaxVertices) {
        Error = QStringLiteral("Чертёж слишком велик: вставки блоков дают больше %1 объектов.").arg(qint64(lim.MaxEntities));
        return false;
    }
    // The total matches the number of entities Expand adds, so the vector is allocated once.
    dr.Entities.reserve(size_t(cost.Ents));
    Expand(fModel, TXf{}, fLayer0, ByLayer, 0);
    // Missing header variables leave infinities and inverted limits fail the order test. Stated
    // then stays empty, and Extents() measures the vertices instead.
    if (std::isfinite(fExtMin.X) && std::isfinite(fExtMax.X) && fExtMax.X >= fExtMin.X && fExtMax.Y >= fExtMin.Y &&
        std::fabs(fExtMax.X) < 1e19 && std::fabs(fExtMin.X) < 1e19)
        dr.Stated = TCadRect{fExtMin.X, fExtMax.Y, fExtMax.X, fExtMin.Y};
    return true;
}

} // namespace

bool ReadDXF(const QByteArray &Data, TCadDrawing &Drawing, QString &ErrorText, const TDxfLimits &Limits)
{
    // Emptied before the read and again after a failed one, so the caller gets a complete drawing
    // or an empty one.
    Drawing = TCadDrawing{};
    if (Data.startsWith("AutoCAD Binary DXF")) {
        ErrorText = QStringLiteral("Двоичный DXF не поддерживается.");
        return false;
    }
    TDxfParser p(Data, Drawing, Limits);
    if (!p.Run(ErrorText)) {
        Drawing = TCadDrawing{};
        return false;
    }
    return true;
}
