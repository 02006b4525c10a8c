/*
 * Collects layers, line types and entities in memory and turns them into a text DXF drawing of the
 * R14 or the 2000 format. The Add methods drop degenerate shapes and stamp the rest with the
 * current layer, so a layer must be selected before its entities are added. On saving, TWriter
 * numbers the handles, measures the extents and writes the sections in order through TDxfText,
 * which formats each group code and value. Records refer to one another by those handles, so a
 * handle and the object carrying it must be written under the same format condition.
 */
#include "exchange/DXFExport.h"
#include "exchange/ExchangeIO.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The values index the names array in TWriter::Entities, so both must keep the same order.
enum TDxfKind { kPolyline, kHatch, kLine, kCircle, kText };

constexpr int NearBlack = 0x1E1E1E;

struct TRgb
{
    int R, G, B;
};

// The AutoCAD colour index palette: 1..9 named colours, 10..249 24 hues in steps of 15 degrees
// at five brightness levels, full and pastel, 250..255 greys.
std::array<TRgb, 256> MakePalette()
{
    std::array<TRgb, 256> p{};
    const TRgb named[10] = {{0, 0, 0},       {255, 0, 0},   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},
                            {0, 0, 255},     {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
    for (int i = 0; i < 10; ++i)
        p[size_t(i)] = named[i];
    const double levels[5] = {255, 165, 127, 76, 38};
    // Each hue takes ten indices, two per brightness level. Index 31 has hue 30 and sub 1: the
    // pure colour (255, 127.5, 0) is mixed halfway with white and kept at full level, giving (255,
    // 191, 127).
    for (int i = 10; i < 250; ++i) {
        const double hue = ((i - 10) / 10) * 15.0;
        const int sub = (i - 10) % 10;
        // Full saturation at full value.
        const double h = hue / 60.0;
        // The channel between the two extremes: it climbs from 0 to 255 over one 60 degree sector
        // and falls back over the next.
        const double x = 255.0 * (1 - std::fabs(std::fmod(h, 2.0) - 1));
        double r = 0, g = 0, b = 0;
        switch (int(h)) {
        case 0: r = 255; g = x; break;
        case 1: r = x; g = 255; break;
        case 2: g = 255; b = x; break;
        case 3: g = x; b = 255; break;
        case 4: r = x; b = 255; break;
        default: r = 255; b = x; break;
        }
        // Odd indices are the pastel ones. The mix with white comes before the dimming, so a dark
        // pastel is a dimmed pastel and not a lightened dark colour.
        if (sub % 2) {
            r += (255 - r) / 2;
            g += (255 - g) / 2;
            b += (255 - b) / 2;
        }
        const double k = levels[sub / 2] / 255.0;
        p[size_t(i)] = {int(r * k), int(g * k), int(b * k)};
    }
    const int greys[6] = {51, 80, 105, 130, 190, 255};
    for (int i = 0; i < 6; ++i)
        p[size_t(250 + i)] = {greys[i], greys[i], greys[i]};
    return p;
}

// Group code and value lines.
class TDxfText
{
public:
    // Keeps a reference to the buffer, which must outlive this object.
    explicit TDxfText(QByteArray &Out) : fOut(Out) {}
    // The code is padded to three places, so 0 is written as two blanks and a zero, and 100 fills
    // the field.
    void Code(int C)
    {
        char buf[8];
        const int n = std::snprintf(buf, sizeof buf, "%3d", C);
        fOut.append(buf, n);
        fOut.append("\r\n");
    }
    // Appends the bytes as they are, so it suits ASCII literals. Text from the drawing goes
    // through the QString overload, which encodes it.
    void S(int C, const char *V)
    {
        Code(C);
        fOut.append(V);
        fOut.append("\r\n");
    }
    void S(int C, const QString &V)
    {
        Code(C);
        fOut.append(Encode(V));
        fOut.append("\r\n");
    }
    void I(int C, qint64 V)
    {
        Code(C);
        fOut.append(QByteArray::number(V));
        fOut.append("\r\n");
    }
    void D(int C, double V)
    {
        Code(C);
        AppendShortestNumber(fOut, V);
        fOut.append("\r\n");
    }
    // Handles are written in upper case hexadecimal without a prefix: 31 becomes 1F.
    void H(int C, int Handle)
    {
        Code(C);
        fOut.append(QByteArray::number(Handle, 16).toUpper());
        fOut.append("\r\n");
    }
    // The coordinates of one point use codes ten apart: 10, 20, 30 for a start point, 210, 220,
    // 230 for a normal. Without Z the third pair is left out, as two-dimensional points require.
    void P(int C, const TFPoint &Pt, bool WithZ = true)
    {
        D(C, Pt.X);
        D(C + 10, Pt.Y);
        if (WithZ)
            D(C + 20, Pt.Z);
    }

    // windows-1251, other characters as \U+XXXX; line breaks and other control characters
    // would break the file and become blanks.
    static QByteArray Encode(const QString &V)
    {
        QByteArray out;
        out.reserve(V.size());
        // Walking whole code points keeps a surrogate pair together, so a character beyond U+FFFF
        // gives one question mark and not two.
        for (const uint c : QStringView(V).toUcs4()) {
            if (c < 0x20)
                out.append(' ');
            else if (c < 0x80)
                out.append(char(c));
            else if (c < 0x10000) {
                const char16_t u = char16_t(c);
                const QByteArray b = ToCp1251(QStringView(&u, 1));
                // A lone question mark means the code page lacks the character. A real one is
                // ASCII and was handled above, so the test is unambiguous. For example é, absent
                // from windows-1251, becomes \U+00E9.
                if (b != "?")
                    out.append(b);
                else
                    out.append(QStringLiteral("\\U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper().toLatin1());
            } else
                out.append('?');
        }
        return out;
    }

private:
    QByteArray &fOut;
};

bool Finite(const TFPoint &P)
{
    return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z);
}

} // namespace

// One added shape with its own copy of the data. The layer is held as an index into fLayers, which
// stays valid because layers are only appended here.
struct TsgDXFExport::TEntity
{
    int Kind;
    int Layer;
    TdxfExportData Data;
};

TsgDXFExport::TsgDXFExport()
{
    // Layer 0 is present from the start, so the layer table is never empty and the header's
    // current layer names an existing record.
    fLayers.push_back({QStringLiteral("0"), 0xFFFFFF});
}

// Defined here, after TEntity, because destroying the stored entities needs the complete type.
TsgDXFExport::~TsgDXFExport() = default;

// Finds the palette entry with the least squared distance. The red channel is in the low byte:
// 0x0000FF is pure red and gives 1. Index 10 is the same red, but the strict comparison keeps the
// first match.
int TsgDXFExport::ColorToACI(int Color)
{
    static const std::array<TRgb, 256> palette = MakePalette();
    // Black is searched as (30, 30, 30). Its nearest grey is (51, 51, 51) at distance 3 * 21 * 21
    // = 1323, so the result is 250.
    if (Color == 0)
        Color = NearBlack;
    const int r = Color & 0xFF, g = (Color >> 8) & 0xFF, b = (Color >> 16) & 0xFF;
    // A grey stays a grey: the dark pastel hues lie nearer to dark greys than the grey indices.
    const bool grey = std::max({r, g, b}) - std::min({r, g, b}) <= 8;
    int best = 7;
    long bestDist = std::numeric_limits<long>::max();
    // Starts at 1 because index 0 means ByBlock in DXF and is not a colour of its own.
    for (int i = 1; i < 256; ++i) {
        // For a grey only 7 to 9 and 250 to 255 compete.
        if (grey && !(i >= 7 && i <= 9) && i < 250)
            continue;
        const TRgb &c = palette[size_t(i)];
        const long d = long(c.R - r) * (c.R - r) + long(c.G - g) * (c.G - g) + long(c.B - b) * (c.B - b);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

int TsgDXFExport::ACIToColor(int ACI)
{
    static const std::array<TRgb, 256> palette = MakePalette();
    // Indices outside the palette's colours, among them 0 (ByBlock) and 256 (ByLayer), come back
    // as white.
    if (ACI < 1 || ACI > 255)
        return 0xFFFFFF;
    const TRgb &c = palette[size_t(ACI)];
    return c.R | (c.G << 8) | (c.B << 16);
}

// Cleans a layer or line type name: outer blanks go, control and forbidden characters become
// underscores, and an empty result becomes "0". " a/b " gives "a_b". Names are stored in this
// form, so lookups must use it too.
QString TsgDXFExport::ValidName(const QString &Name)
{
    QString n = Name.trimmed();
    for (QChar &c : n)
        if (c.unicode() < 0x20 || QStringLiteral("<>/\\\":;?*|=`").contains(c))
            c = QLatin1Char('_');
    return n.isEmpty() ? QStringLiteral("0") : n;
}

// Adding a known name, in whatever letter case, replaces its pattern but keeps the first spelling
// and the place in the table.
void TsgDXFExport::AddLType(const QString &Name, const std::vector<double> &Pattern)
{
    const QString n = ValidName(Name);
    for (TLType &t : fLTypes)
        if (t.Name.compare(n, Qt::CaseInsensitive) == 0) {
            t.Pattern = Pattern;
            return;
        }
    fLTypes.push_back({n, Pattern});
}

// Compares the name as given, without cleaning it, so the caller passes it through ValidName
// first.
bool TsgDXFExport::HasLType(const QString &Name) const
{
    for (const TLType &t : fLTypes)
        if (t.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int TsgDXFExport::LayerIndex(const QString &Name) const
{
    for (size_t i = 0; i < fLayers.size(); ++i)
        if (fLayers[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// A new name creates a white layer; a known layer keeps its colour, unlike in SetCurrentLayer.
void TsgDXFExport::SetLayerByString(const QString &Name)
{
    const QString n = ValidName(Name);
    int i = LayerIndex(n);
    if (i < 0) {
        fLayers.push_back({n, 0xFFFFFF});
        i = int(fLayers.size()) - 1;
    }
    fCurrent = i;
}

// Takes ownership of the layer, copies its name and colour, and destroys it on return. A null
// layer leaves the current one selected. If the name is known, the existing layer takes the new
// colour.
void TsgDXFExport::SetCurrentLayer(std::unique_ptr<TsgExpDXFLayer> Layer)
{
    if (!Layer)
        return;
    const QString n = ValidName(Layer->Name());
    int i = LayerIndex(n);
    if (i < 0) {
        fLayers.push_back({n, Layer->Color()});
        i = int(fLayers.size()) - 1;
    } else
        fLayers[size_t(i)].Color = Layer->Color();
    fCurrent = i;
}

QString TsgDXFExport::CurrentLayer() const
{
    return fLayers[size_t(fCurrent)].Name;
}

void TsgDXFExport::Add(int Kind, const TdxfExportData &Data)
{
    // The layer index is captured now, so a later change of layer affects only the entities added
    // after it.
    fEntities.push_back({Kind, fCurrent, Data});
}

void TsgDXFExport::AddPolyLine(const TdxfExportData &Data)
{
    // Only the first point list is looked at here and when writing, and it needs at least two
    // points. Anything shorter is dropped silently.
    if (!Data.Points.empty() && Data.Points.front().size() >= 2)
        Add(kPolyline, Data);
}

void TsgDXFExport::AddHatch(const TdxfExportData &Data)
{
    // A hatch is either an outline of three or more points or, with no point lists at all, a
    // filled circle of positive radius. Hatch() tells the two apart by the same empty list.
    if ((!Data.Points.empty() && Data.Points.front().size() >= 3) || (Data.Points.empty() && Data.Radius > 0))
        Add(kHatch, Data);
}

void TsgDXFExport::AddLine(const TdxfExportData &Data)
{
    Add(kLine, Data);
}

void TsgDXFExport::AddCircle(const TdxfExportData &Data)
{
    // The comparison is false for NaN as well, so such a radius is dropped along with zero and
    // negative ones.
    if (Data.Radius > 0)
        Add(kCircle, Data);
}

void TsgDXFExport::AddText(const TdxfExportData &Data)
{
    Add(kText, Data);
}

int TsgDXFExport::LayersCount() const
{
    return int(fLayers.size());
}

int TsgDXFExport::EntitiesCount() const
{
    return int(fEntities.size());
}

// Writes one drawing in its sections; handles are numbered from the fixed objects on.
struct TsgDXFExport::TWriter
{
    TWriter(const TsgDXFExport &D, QByteArray &Out) : d(D), w(Out), r2000(D.fVersion == acR2000)
    {
        // The fixed objects hold 0x10 to 0x2E, so the first line type gets 0x2F. With 2 line
        // types, 3 layers and 10 entities the layers start at 0x31, the entities at 0x34, and next
        // ends at 0x3E. Each range must be as long as the list written with it.
        firstLType = next;
        next += int(d.fLTypes.size());
        firstLayer = next;
        next += int(d.fLayers.size());
        firstEntity = next;
        next += int(d.fEntities.size());
        Extents();
    }

    void Write()
    {
        Header();
        w.S(0, "SECTION");
        w.S(2, "CLASSES");
        w.S(0, "ENDSEC");
        Tables();
        Blocks();
        Entities();
        Objects();
        w.S(0, "EOF");
    }

private:
    void Extents()
    {
        bool any = false;
        auto take = [&](const TFPoint &p) {
            // One coordinate that is not finite discards the whole point, so it cannot spoil the
            // extents.
            if (!Finite(p))
                return;
            // The first usable point sets both corners, which keeps the origin out of a drawing
            // lying far from it. If there is no such point, both corners stay at zero.
            if (!any) {
                lo = hi = p;
                any = true;
                return;
            }
            lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
            hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
        };
        for (const TEntity &e : d.fEntities) {
            const TdxfExportData &x = e.Data;
            if ((e.Kind == kPolyline || e.Kind == kHatch) && !x.Points.empty())
                for (const TFPoint &p : x.Points.front())
                    take(p);
            else if (e.Kind == kHatch || e.Kind == kCircle) {
                // Opposite corners of the circle's square: centre (10, 20) and radius 5 give (5,
                // 15) and (15, 25).
                take({x.Point.X - x.Radius, x.Point.Y - x.Radius, x.Point.Z});
                take({x.Point.X + x.Radius, x.Point.Y + x.Radius, x.Point.Z});
            } else if (e.Kind == kLine) {
                take(x.Point1);
                take(x.Point2);
            } else if (e.Kind == kText)
                take(x.Point);
        }
    }

    void Variable(const char *Name, int Code, const char *Value)
    {
        w.S(9, Name);
        w.S(Code, Value);
    }

    void Header()
    {
        w.S(0, "SECTION");
        w.S(2, "HEADER");
        Variable("$ACADVER", 1, r2000 ? "AC1015" : "AC1014");
        // Must agree with TDxfText::Encode, since readers decode the bytes above ASCII by this
        // code page.
        Variable("$DWGCODEPAGE", 3, "ANSI_1251");
        w.S(9, "$INSBASE");
        w.P(10, {});
        w.S(9, "$EXTMIN");
        w.P(10, lo);
        w.S(9, "$EXTMAX");
        w.P(10, hi);
        w.S(9, "$LIMMIN");
        w.P(10, lo, false);
        w.S(9, "$LIMMAX");
        w.P(10, hi, false);
        Variable("$CLAYER", 8, "0");
        Variable("$CELTYPE", 6, "ByLayer");
        Variable("$TEXTSTYLE", 7, "Standard");
        Variable("$DIMSTYLE", 2, "Standard");
        w.S(9, "$MEASUREMENT");
        w.I(70, 1);
        if (r2000) {
            w.S(9, "$INSUNITS");
            w.I(70, 6);
        }
        w.S(9, "$HANDSEED");
        // By now next is past the last handle given out, as the seed must be, so that a program
        // adding objects does not reuse one.
        w.H(5, next);
        w.S(0, "ENDSEC");
    }

    // Opens a table only; the caller writes its records and the closing ENDTAB.
    void Table(const char *Name, int Handle, int Count)
    {
        w.S(0, "TABLE");
        w.S(2, Name);
        w.H(5, Handle);
        w.S(330, "0");
        w.S(100, "AcDbSymbolTable");
        w.I(70, Count);
    }

    // The head shared by most table records; the caller appends the fields of its own type right
    // after it.
    void Record(const char *Type, int Handle, int Owner, const char *Subclass, const QString &Name)
    {
        w.S(0, Type);
        w.H(5, Handle);
        w.H(330, Owner);
        w.S(100, "AcDbSymbolTableRecord");
        w.S(100, Subclass);
        w.S(2, Name);
        w.I(70, 0);
    }

    void LType(int Handle, const QString &Name, const QString &Description, const std::vector<double> &Pattern)
    {
        Record("LTYPE", Handle, hLTypeTable, "AcDbLinetypeTableRecord", Name);
        w.S(3, Description);
        w.I(72, 65);
        w.I(73, qint64(Pattern.size()));
        double total = 0;
        // Gaps are negative, so absolute values are summed: the pattern 5, -2.5 has length 7.5. An
        // empty pattern gives no elements and length 0, a solid line.
        for (double x : Pattern)
            total += std::fabs(x);
        w.D(40, total);
        for (double x : Pattern) {
            w.D(49, x);
            w.I(74, 0);
        }
    }

    void Tables()
    {
        w.S(0, "SECTION");
        w.S(2, "TABLES");

        Table("VPORT", hVPortTable, 1);
        Record("VPORT", hVPort, hVPortTable, "AcDbViewportTableRecord", QStringLiteral("*Active"));
        w.P(10, {}, false);
        w.P(11, {1, 1, 0}, false);
        w.P(12, {(lo.X + hi.X) / 2, (lo.Y + hi.Y) / 2, 0}, false);
        w.P(13, {}, false);
        w.P(14, {10, 10, 0}, false);
        w.P(15, {10, 10, 0}, false);
        w.P(16, {0, 0, 1});
        w.P(17, {});
        // The opening view is a tenth taller than the drawing, so a height of 200 gives 220. The
        // lower limit of 1 keeps the view from collapsing for an empty or flat drawing.
        w.D(40, std::max(hi.Y - lo.Y, 1.0) * 1.1);
        w.D(41, 1.5);
        w.D(42, 50);
        for (int c : {43, 44, 50, 51})
            w.D(c, 0);
        for (const auto &[c, v] : {std::pair{71, 0}, {72, 100}, {73, 1}, {74, 3}, {75, 0}, {76, 0}, {77, 0}, {78, 0}})
            w.I(c, v);
        w.S(0, "ENDTAB");

        // The three built-in line types come on top of the added ones, and the count must include
        // them.
        Table("LTYPE", hLTypeTable, int(3 + d.fLTypes.size()));
        LType(hByBlock, QStringLiteral("ByBlock"), QString(), {});
        LType(hByLayer, QStringLiteral("ByLayer"), QString(), {});
        LType(hContinuous, QStringLiteral("Continuous"), QStringLiteral("Solid line"), {});
        for (size_t i = 0; i < d.fLTypes.size(); ++i)
            LType(firstLType + int(i), d.fLTypes[i].Name, d.fLTypes[i].Name, d.fLTypes[i].Pattern);
        w.S(0, "ENDTAB");

        Table("LAYER", hLayerTable, int(d.fLayers.size()));
        for (size_t i = 0; i < d.fLayers.size(); ++i) {
            Record("LAYER", firstLayer + int(i), hLayerTable, "AcDbLayerTableRecord", d.fLayers[i].Name);
            w.I(62, ColorToACI(d.fLayers[i].Color));
            w.S(6, "Continuous");
            // The plot style object behind this handle is written only for the 2000 format, so an
            // R14 file must not refer to it.
            if (r2000) {
                w.I(370, -3);
                w.H(390, hPsNormal);
            }
        }
        w.S(0, "ENDTAB");

        Table("STYLE", hStyleTable, 1);
        Record("STYLE", hStandard, hStyleTable, "AcDbTextStyleTableRecord", QStringLiteral("Standard"));
        w.D(40, 0);
        w.D(41, 1);
        w.D(50, 0);
        w.I(71, 0);
        w.D(42, 2.5);
        w.S(3, "arial.ttf");
        w.S(4, "");
        w.S(0, "ENDTAB");

        Table("VIEW", hViewTable, 0);
        w.S(0, "ENDTAB");
        Table("UCS", hUcsTable, 0);
        w.S(0, "ENDTAB");
        Table("APPID", hAppIdTable, 1);
        Record("APPID", hAcad, hAppIdTable, "AcDbRegAppTableRecord", QStringLiteral("ACAD"));
        w.S(0, "ENDTAB");

        Table("DIMSTYLE", hDimTable, 1);
        w.S(100, "AcDbDimStyleTable");
        // Written out instead of through Record because a dimension style carries its handle under
        // code 105, not 5.
        w.S(0, "DIMSTYLE");
        w.H(105, hDimStandard);
        w.H(330, hDimTable);
        w.S(100, "AcDbSymbolTableRecord");
        w.S(100, "AcDbDimStyleTableRecord");
        w.S(2, "Standard");
        w.I(70, 0);
        w.S(0, "ENDTAB");

        Table("BLOCK_RECORD", hBlockRecTable, 2);
        Record("BLOCK_RECORD", hModelRec, hBlockRecTable, "AcDbBlockTableRecord", QStringLiteral("*Model_Space"));
        // Layout objects exist only in the 2000 format. Each layout points back to its block
        // record, and the two links must match.
        if (r2000)
            w.H(340, hModelLayout);
        Record("BLOCK_RECORD", hPaperRec, hBlockRecTable, "AcDbBlockTableRecord", QStringLiteral("*Paper_Space"));
        if (r2000)
            w.H(340, hPaperLayout);
        w.S(0, "ENDTAB");
        w.S(0, "ENDSEC");
    }

    void BlockMark(const char *Type, int Handle, int Owner, bool Paper, const char *Subclass)
    {
        w.S(0, Type);
        w.H(5, Handle);
        w.H(330, Owner);
        w.S(100, "AcDbEntity");
        if (Paper)
            w.I(67, 1);
        w.S(8, "0");
        w.S(100, Subclass);
    }

    // Both space blocks are written empty: the shapes themselves go into the ENTITIES section and
    // name the model space record as owner.
    void Block(const char *Name, int Begin, int End, int Owner, bool Paper)
    {
        BlockMark("BLOCK", Begin, Owner, Paper, "AcDbBlockBegin");
        w.S(2, Name);
        w.I(70, 0);
        w.P(10, {});
        w.S(3, Name);
        w.S(1, "");
        BlockMark("ENDBLK", End, Owner, Paper, "AcDbBlockEnd");
    }

    void Blocks()
    {
        w.S(0, "SECTION");
        w.S(2, "BLOCKS");
        Block("*Model_Space", hModelBlock, hModelEnd, hModelRec, false);
        Block("*Paper_Space", hPaperBlock, hPaperEnd, hPaperRec, true);
        w.S(0, "ENDSEC");
    }

    void Polyline(const TdxfExportData &x)
    {
        const std::vector<TFPoint> &pts = x.Points.front();
        w.S(100, "AcDbPolyline");
        w.I(90, qint64(pts.size()));
        // Only the lowest flag bit, which closes the polyline, is passed on.
        w.I(70, x.Flags & 1);
        w.D(43, std::isfinite(x.GlobalWidth) && x.GlobalWidth > 0 ? x.GlobalWidth : 0);
        for (const TFPoint &p : pts)
            w.P(10, p, false);
    }

    void Hatch(const TdxfExportData &x)
    {
        w.S(100, "AcDbHatch");
        w.P(10, {});
        w.P(210, {0, 0, 1});
        w.S(2, "SOLID");
        w.I(70, 1);
        w.I(71, 0);
        w.I(91, 1);
        if (!x.Points.empty()) {
            const std::vector<TFPoint> &pts = x.Points.front();
            w.I(92, 3); // external polyline
            w.I(72, 0);
            // The outline is marked closed, so the first point need not be repeated at the end.
            w.I(73, 1);
            w.I(93, qint64(pts.size()));
            for (const TFPoint &p : pts)
                w.P(10, p, false);
        } else {
            w.I(92, 1); // external, edges
            w.I(93, 1);
            w.I(72, 2); // circular arc
            w.P(10, x.Point, false);
            w.D(40, x.Radius);
            // A full turn from 0 to 360 makes the arc edge a closed circle.
            w.D(50, 0);
            w.D(51, 360);
            w.I(73, 1);
        }
        w.I(97, 0);
        w.I(75, 0);
        w.I(76, 1);
        w.I(98, 0);
    }

    void Text(const TdxfExportData &x)
    {
        w.S(100, "AcDbText");
        w.P(10, x.Point);
        // A height that is zero, negative or not finite falls back to 1.
        w.D(40, std::isfinite(x.FHeight) && x.FHeight > 0 ? x.FHeight : 1.0);
        w.S(1, x.Text);
        if (x.Rotation != 0 && std::isfinite(x.Rotation))
            w.D(50, x.Rotation);
        w.S(7, "Standard");
        const int h = std::clamp(x.HAlign, 0, 5), v = std::clamp(x.VAlign, 0, 3);
        if (h)
            w.I(72, h);
        // Any alignment other than the default needs the second point, by which readers then place
        // the text. It equals the insertion point.
        if (h || v)
            w.P(11, x.Point);
        // The subclass marker is repeated on purpose: the vertical alignment belongs to the second
        // AcDbText group.
        w.S(100, "AcDbText");
        if (v)
            w.I(73, v);
    }

    void Entities()
    {
        static const char *const names[] = {"LWPOLYLINE", "HATCH", "LINE", "CIRCLE", "TEXT"};
        w.S(0, "SECTION");
        w.S(2, "ENTITIES");
        for (size_t i = 0; i < d.fEntities.size(); ++i) {
            const TEntity &e = d.fEntities[i];
            const TdxfExportData &x = e.Data;
            w.S(0, names[e.Kind]);
            w.H(5, firstEntity + int(i));
            w.H(330, hModelRec);
            w.S(100, "AcDbEntity");
            w.S(8, d.fLayers[size_t(e.Layer)].Name);
            // A style is named only if its line type is in the table, so the file never refers to
            // a missing one. Otherwise the entity takes its layer's type, which is Continuous.
            if (!x.Style.isEmpty() && e.Kind != kHatch && e.Kind != kText && d.HasLType(ValidName(x.Style)))
                w.S(6, ValidName(x.Style));
            // Each entity carries its own colour, so recolouring a layer does not change the
            // shapes on it.
            w.I(62, ColorToACI(x.Color));
            switch (e.Kind) {
            case kPolyline: Polyline(x); break;
            case kHatch: Hatch(x); break;
            case kLine:
                w.S(100, "AcDbLine");
                if (std::isfinite(x.Thickness) && x.Thickness != 0)
                    w.D(39, x.Thickness);
                w.P(10, x.Point1);
                w.P(11, x.Point2);
                break;
            case kCircle:
                w.S(100, "AcDbCircle");
                w.P(10, x.Point);
                w.D(40, x.Radius);
                break;
            case kText: Text(x); break;
            }
        }
        w.S(0, "ENDSEC");
    }

    void Dictionary(int Handle, int Owner, const std::vector<std::pair<const char *, int>> &Entries)
    {
        w.S(0, "DICTIONARY");
        w.H(5, Handle);
        w.H(330, Owner);
        w.S(100, "AcDbDictionary");
        w.I(281, 1);
        for (const auto &[name, h] : Entries) {
            w.S(3, name);
            w.H(350, h);
        }
    }

    void MlineStyle()
    {
        w.S(0, "MLINESTYLE");
        w.H(5, hMlStandard);
        w.H(330, hMlDict);
        w.S(100, "AcDbMlineStyle");
        w.S(2, "Standard");
        w.I(70, 0);
        w.S(3, "");
        w.I(62, 256);
        w.D(51, 90);
        w.D(52, 90);
        // The element count, which must match the number of offsets in the loop below.
        w.I(71, 2);
        for (double offset : {0.5, -0.5}) {
            w.D(49, offset);
            w.I(62, 256);
            w.S(6, "BYLAYER");
        }
    }

    // A layout with plot settings that print nothing ("none_device").
    void Layout(int Handle, const char *Name, int Order, int BlockRecord, bool Model)
    {
        w.S(0, "LAYOUT");
        w.H(5, Handle);
        w.H(330, hLayouts);
        w.S(100, "AcDbPlotSettings");
        w.S(1, "");
        w.S(2, "none_device");
        w.S(4, "");
        w.S(6, "");
        for (int c : {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 140, 141})
            w.D(c, 0);
        w.D(142, 1);
        w.D(143, 1);
        // The two values differ by 1024, the flag that marks the model tab.
        w.I(70, Model ? 1712 : 688);
        w.I(72, 1);
        w.I(73, 0);
        w.I(74, 5);
        w.S(7, "");
        w.I(75, 16);
        w.D(147, 1);
        w.D(148, 0);
        w.D(149, 0);
        w.S(100, "AcDbLayout");
        w.S(1, Name);
        w.I(70, 1);
        w.I(71, Order);
        w.P(10, {}, false);
        w.P(11, {420, 297, 0}, false);
        w.P(12, {});
        w.P(14, lo);
        w.P(15, hi);
        w.D(146, 0);
        w.P(13, {});
        w.P(16, {1, 0, 0});
        w.P(17, {0, 1, 0});
        w.I(76, 0);
        // The second 330 of this object, told from the owner above by its subclass: it links the
        // layout to its block record.
        w.H(330, BlockRecord);
    }

    void Objects()
    {
        w.S(0, "SECTION");
        w.S(2, "OBJECTS");
        // The root dictionary must come first among the objects. The R14 variant leaves out the
        // layout and plot style entries because their objects are not written.
        if (r2000)
            Dictionary(hRoot, 0, {{"ACAD_GROUP", hGroups}, {"ACAD_LAYOUT", hLayouts}, {"ACAD_MLINESTYLE", hMlDict},
                                  {"ACAD_PLOTSTYLENAME", hPsDict}});
        else
            Dictionary(hRoot, 0, {{"ACAD_GROUP", hGroups}, {"ACAD_MLINESTYLE", hMlDict}});
        Dictionary(hGroups, hRoot, {});
        Dictionary(hMlDict, hRoot, {{"Standard", hMlStandard}});
        MlineStyle();
        if (r2000) {
            Dictionary(hLayouts, hRoot, {{"Model", hModelLayout}, {"Layout1", hPaperLayout}});
            Layout(hModelLayout, "Model", 0, hModelRec, true);
            Layout(hPaperLayout, "Layout1", 1, hPaperRec, false);
            w.S(0, "ACDBDICTIONARYWDFLT");
            w.H(5, hPsDict);
            w.H(330, hRoot);
            w.S(100, "AcDbDictionary");
            w.I(281, 1);
            // The name and handle of the default plot style, to which the layer records refer; its
            // placeholder object follows.
            w.S(3, "Normal");
            w.H(350, hPsNormal);
            w.S(100, "AcDbDictionaryWithDefault");
            w.H(340, hPsNormal);
            w.S(0, "ACDBPLACEHOLDER");
            w.H(5, hPsNormal);
            w.H(330, hPsDict);
        }
        w.S(0, "ENDSEC");
    }

    const TsgDXFExport &d;
    TDxfText w;
    const bool r2000;
    TFPoint lo{}, hi{};
    // Handles of the fixed objects, then of the line types, layers and entities.
    int next = 0x10;
    // Members are initialised in order of declaration, so next must stay above these handles.
    // Putting a new one in the middle shifts all later numbers, which does no harm because nothing
    // relies on fixed values.
    const int hVPortTable = next++, hVPort = next++, hLTypeTable = next++, hByBlock = next++, hByLayer = next++,
              hContinuous = next++, hLayerTable = next++, hStyleTable = next++, hStandard = next++,
              hViewTable = next++, hUcsTable = next++, hAppIdTable = next++, hAcad = next++, hDimTable = next++,
              hDimStandard = next++, hBlockRecTable = next++, hModelRec = next++, hPaperRec = next++,
              hModelBlock = next++, hModelEnd = next++, hPaperBlock = next++, hPaperEnd = next++, hRoot = next++,
              hGroups = next++, hLayouts = next++, hModelLayout = next++, hPaperLayout = next++, hMlDict = next++,
              hMlStandard = next++, hPsDict = next++, hPsNormal = next++;
    int firstLType = 0, firstLayer = 0, firstEntity = 0;
};

QByteArray TsgDXFExport::SaveToBytes() const
{
    QByteArray out;
    // A starting estimate, not a limit: 1000 entities reserve 204096 bytes, and the buffer grows
    // if long outlines need more.
    out.reserve(4096 + qsizetype(fEntities.size()) * 200);
    TWriter(*this, out).Write();
    return out;
}

bool TsgDXFExport::SaveToFile(const QString &FileName)
{
    fError.clear();
    QByteArray bytes;
    try {
        // The whole drawing is built in memory before any file is handed over, so running out of
        // memory here leaves the target untouched.
        bytes = SaveToBytes();
    } catch (const std::bad_alloc &) {
        fError = QStringLiteral("Недостаточно памяти для записи чертежа.");
        return false;
    }
    TSideFiles files;
    // Commit runs only if Add succeeded; a failure of either leaves its reason in fError.
    if (!files.Add(FileName, bytes) || !files.Commit()) {
        fError = files.ErrorText();
        return false;
    }
    return true;
}
