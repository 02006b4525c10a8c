/*
 * Reads an HP-GL plotter program in one pass and turns pen movements, circles and labels into
 * entities measured in millimetres. The parser finds two-letter instructions and hands them to a
 * dispatcher, which reads the parameters and updates the pen state. Pen-down moves gather in one
 * pending polyline, which becomes an entity when the pen lifts or changes, when another entity is
 * added, or at the end of the data. Pen number, position and coordinate mode carry over between
 * instructions, so their order decides the result.
 */
#include "geo/vector/HPGLReader.h"
#include "geo/vector/CadDrawing.h"
#include "geo/vector/DXFReader.h"

#include <QtGlobal>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// A plotter unit is 0.025 mm, so a coordinate of 400 becomes 10 mm.
constexpr double UnitsPerMM = 40.0;

// The default pens: 1 black, 2 red, 3 green, 4 yellow, 5 blue, 6 magenta, 7 cyan (program
// colours, red in the low byte); other pens black.
int PenColor(int Pen)
{
    static const int colors[8] = {0xFFFFFF, 0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
    return Pen >= 0 && Pen < 8 ? colors[Pen] : 0;
}

// The pending line belongs to the current pen, so it must be flushed before fPen changes. The
// parser keeps pointers into Data and a reference to the drawing; both must outlive it.
class THpglParser
{
public:
    THpglParser(const QByteArray &Data, TCadDrawing &D) : p(Data.constData()), end(p + Data.size()), dr(D) {}

    bool Run(QString &Error)
    {
        while (p < end) {
            const char c = *p;
            if (!IsAlpha(c)) {
                ++p;
                continue;
            }
            // A lone letter is dropped and the byte after it is looked at afresh, so scanning
            // resumes at the next letter pair.
            if (p + 1 >= end || !IsAlpha(p[1])) {
                ++p;
                continue;
            }
            // Clearing bit 0x20 makes an ASCII letter upper case: 'd' (0x64) becomes 'D' (0x44).
            const char a = char(c & ~0x20), b = char(p[1] & ~0x20);
            p += 2;
            if (!Command(a, b, Error))
                return false;
        }
        // The data may end with the pen still down, which leaves a line pending.
        Flush();
        if (!fKnown) {
            Error = QStringLiteral("В файле нет команд построения HP-GL.");
            return false;
        }
        return true;
    }

private:
    static bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    // Numbers up to the next instruction.
    std::vector<double> Params()
    {
        std::vector<double> v;
        for (;;) {
            while (p < end && (*p == ' ' || *p == ',' || *p == '\t' || *p == '\r' || *p == '\n'))
                ++p;
            if (p >= end || !(*p == '-' || *p == '+' || *p == '.' || (*p >= '0' && *p <= '9')))
                break;
            // from_chars rejects a leading plus, so it is stepped over first.
            const char *s = *p == '+' ? p + 1 : p;
            double d = 0;
            const auto r = std::from_chars(s, end, d);
            // A sign or dot without digits is skipped. A number out of range leaves d at 0 and
            // still takes its place in the list, so later X,Y pairs stay aligned.
            if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) {
                ++p;
                continue;
            }
            p = r.ptr == s ? s + 1 : r.ptr;
            v.push_back(std::isfinite(d) ? std::clamp(d, -1e9, 1e9) : 0.0);
        }
        if (p < end && *p == ';')
            ++p;
        return v;
    }

    void Flush()
    {
        if (fLine.size() >= 2 && fPen > 0) {
            TCadEntity e;
            e.Layer = Layer();
            e.Parts.push_back(std::move(fLine));
            Push(std::move(e));
        }
        fLine.clear();
    }

    int Layer() { return dr.LayerIndex(QString::number(fPen), PenColor(fPen)); }

    void Push(TCadEntity E)
    {
        // A running total lets the limit be checked after each instruction without walking the
        // drawing again.
        for (const TCadPoints &part : E.Parts)
            fVerts += double(part.size());
        dr.Entities.push_back(std::move(E));
    }

    // Keeps fPos in plotter units and stores millimetres. From (400,0), a relative move of 0,400
    // with the pen down goes to (400,400) and stores (10,0), if the line is empty, then (10,10).
    void MoveTo(double X, double Y)
    {
        const TCadPoint to = fRelative ? TCadPoint{fPos.X + X, fPos.Y + Y} : TCadPoint{X, Y};
        if (fDown && fPen > 0) {
            if (fLine.empty())
                fLine.push_back({fPos.X / UnitsPerMM, fPos.Y / UnitsPerMM});
            fLine.push_back({to.X / UnitsPerMM, to.Y / UnitsPerMM});
        }
        fPos = to;
    }

    bool Command(char A, char B, QString &Error)
    {
        const int cmd = (A << 8) | B;
        switch (cmd) {
        // Label text is read raw up to fTerm, before any number parsing, because it may itself
        // hold letters, digits and semicolons. Without a terminator it runs to the end of the
        // data.
        case ('L' << 8) | 'B': {
            const char *s = p;
            while (p < end && *p != fTerm)
                ++p;
            const QByteArray text(s, p - s);
            if (p < end)
                ++p;
            fKnown = true;
            if (fPen > 0) {
                Flush();
                TCadEntity e;
                e.Kind = TCadKind::Text;
                e.Layer = Layer();
                e.Text = QString::fromLatin1(text).remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' '));
                e.Height = fTextHeight;
                e.Parts.push_back({{fPos.X / UnitsPerMM, fPos.Y / UnitsPerMM}});
                Push(std::move(e));
            }
            break;
        }
        case ('D' << 8) | 'T':
            if (p < end && *p != ';')
                fTerm = *p++;
            while (p < end && *p != ';' && !IsAlpha(*p))
                ++p;
            if (p < end && *p == ';')
                ++p;
            break;
        default: {
            const std::vector<double> v = Params();
            switch (cmd) {
            case ('I' << 8) | 'N':
                Flush();
                fPos = {};
                fDown = false;
                fRelative = false;
                fTerm = '\x03';
                fKnown = true;
                break;
            case ('S' << 8) | 'P':
                Flush();
                // With no parameter pen 0 is selected, and nothing is drawn until another pen is
                // chosen. Clamping comes before the cast because converting an out-of-range double
                // to int is undefined.
                fPen = v.empty() ? 0 : int(std::clamp(v[0], 0.0, 255.0));
                fKnown = true;
                break;
            case ('S' << 8) | 'I':
                // The second parameter is the character height: 0.27 cm gives 2.7 mm.
                if (v.size() >= 2 && v[1] > 0)
                    fTextHeight = std::min(v[1] * 10, 1e6); // centimetres
                break;
            case ('P' << 8) | 'U':
            case ('P' << 8) | 'D':
            case ('P' << 8) | 'A':
            case ('P' << 8) | 'R':
                fKnown = true;
                if (cmd == (('P' << 8) | 'U')) {
                    Flush();
                    fDown = false;
                } else if (cmd == (('P' << 8) | 'D'))
                    fDown = true;
                else
                    fRelative = cmd == (('P' << 8) | 'R');
                // Coordinates are taken in pairs, and an odd last one is ignored. Pen and mode are
                // already updated here, so they apply to the moves of this same instruction.
                for (size_t i = 0; i + 1 < v.size(); i += 2)
                    MoveTo(v[i], v[i + 1]);
                break;
            case ('C' << 8) | 'I':
                fKnown = true;
                if (!v.empty() && fPen > 0) {
                    Flush();
                    TCadEntity e;
                    e.Layer = Layer();
                    e.Closed = true;
                    TCadPoints pts;
                    AppendArc(pts, {fPos.X / UnitsPerMM, fPos.Y / UnitsPerMM}, std::fabs(v[0]) / UnitsPerMM, 0, 360);
                    // The full sweep ends at the angle where it began, and Closed joins the ends,
                    // so the last point is dropped.
                    pts.pop_back();
                    e.Parts.push_back(std::move(pts));
                    Push(std::move(e));
                }
                break;
            default: break;
            }
        }
        }
        // Points of the pending line are not yet in fVerts, so they are added here; otherwise one
        // endless pen-down line would escape the limit.
        if (double(dr.Entities.size()) > fLimits.MaxEntities || fVerts + double(fLine.size()) > fLimits.MaxVertices) {
            Error = QStringLiteral("Чертёж слишком велик: больше %1 объектов.").arg(qint64(fLimits.MaxEntities));
            return false;
        }
        return true;
    }

    const char *p;
    const char *end;
    TCadDrawing &dr;
    TDxfLimits fLimits;
    TCadPoint fPos;
    TCadPoints fLine;
    int fPen = 1;
    bool fDown = false;
    bool fRelative = false;
    bool fKnown = false;
    char fTerm = '\x03';
    double fTextHeight = 3.75; // millimetres
    double fVerts = 0;
};

} // namespace

// The drawing is replaced, not extended. On failure the entities gathered so far are discarded, so
// the caller gets an empty drawing; ErrorText is written only then.
bool ReadHPGL(const QByteArray &Data, TCadDrawing &Drawing, QString &ErrorText)
{
    Drawing = TCadDrawing{};
    THpglParser parser(Data, Drawing);
    if (!parser.Run(ErrorText)) {
        Drawing = TCadDrawing{};
        return false;
    }
    return true;
}
