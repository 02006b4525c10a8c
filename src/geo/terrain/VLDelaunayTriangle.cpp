/*
 * Builds, stores and queries a triangulated relief model. DoTriangulate starts from two triangles
 * over the bounding rectangle, inserts the points one by one (locate, split, flip edges), then
 * forces the contour segments in as fixed edges. PackMesh and UnpackMesh turn the mesh into a
 * compact byte stream and back by growing a border from the first triangle; the text routines
 * carry that stream inside JSON. Heights, profiles and drawing work on the same linked triangles.
 * The grid fCash gives searches a starting triangle nearby, so it is refreshed after building and
 * rebuilt after loading or reprojecting.
 */
#include "geo/terrain/VLDelaunayTriangle.h"
#include "geo/SystemCoordinates.h"

#include <QColor>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <list>

Q_LOGGING_CATEGORY(lcTerrain, "velmor.terrain")

TTerrainInput TerrainInput;
TTerrainProgress TerrainProgress;

namespace {

// Light direction shared by all models.
const TRealPointZ LightDir{-1 / std::sqrt(3.0), -1 / std::sqrt(3.0), 1 / std::sqrt(3.0)};

// Tests each axis separately and ignores Z, so two points at one place with different heights
// count as the same node.
bool Near(const TDTNode *a, const TDTNode *b)
{
    return std::fabs(a->X - b->X) < 0.01 && std::fabs(a->Y - b->Y) < 0.01;
}

// Segments A-B and C-D: parameter t along A-B of their crossing; false when parallel (|denominator|
// < 1e-6) or when a parameter falls outside [0, 1].
bool Cross(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy, double &t)
{
    // Solves A + t*r = C + u*s with cross products. For A(0,0), B(10,0), C(4,-1), D(4,1): den =
    // 20, t = 8/20 = 0.4 and u = 10/20 = 0.5, so they cross at X = 4. Touching ends count as a
    // crossing. t is also written when the crossing lies outside the segments, so it has a meaning
    // only after true.
    const double rx = bx - ax, ry = by - ay, sx = dx - cx, sy = dy - cy;
    const double den = rx * sy - ry * sx;
    if (std::fabs(den) < 1e-6)
        return false;
    const double qx = cx - ax, qy = cy - ay;
    t = (qx * sy - qy * sx) / den;
    const double u = (qx * ry - qy * rx) / den;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// Nodes of edge i.
inline PDTNode EdgeA(const TDTTriangle *t, int i) { return t->Nodes[i == 0 ? 1 : 0]; }
// Edge i lies opposite node i: edge 0 joins nodes 1 and 2, edge 1 nodes 0 and 2, edge 2 nodes 0
// and 1. Triangles[i] and FixEdges[i] follow the same numbering, and the split, flip and pack code
// relies on it.
inline PDTNode EdgeB(const TDTTriangle *t, int i) { return t->Nodes[i == 2 ? 1 : 2]; }

// Compares pointers, not positions, so it answers whether the triangles are really joined at these
// nodes.
bool HasBoth(const TDTTriangle *t, const TDTNode *a, const TDTNode *b)
{
    auto has = [t](const TDTNode *n) { return t->Nodes[0] == n || t->Nodes[1] == n || t->Nodes[2] == n; };
    return has(a) && has(b);
}

// Flip of the edge shared by T and N (T's neighbour p).
void Flip(PDTTriangle T, int p, PDTTriangle N)
{
    // With T = (P, S1, S2) and N = (Q, S1, S2) the diagonal S1-S2 of the quadrilateral becomes
    // P-Q: T turns into (P, Q, S2) and N into (Q, S1, P). Slot numbers may differ, so nodes are
    // found by value.
    const PDTNode P = T->Nodes[p];
    int q = -1;
    for (int i = 0; i < 3; ++i)
        if (N->Triangles[i] == T)
            q = i;
    // N does not point back at T, so nothing is changed.
    if (q < 0)
        return;
    const PDTNode Q = N->Nodes[q];
    PDTTriangle saved[6];
    // Marks are remembered by their end nodes because a slot stands for another edge once the
    // nodes have changed.
    std::vector<std::pair<PDTNode, PDTNode>> fixed;
    for (int i = 0; i < 3; ++i) {
        saved[i] = T->Triangles[i];
        saved[3 + i] = N->Triangles[i];
        if (T->FixEdges[i])
            fixed.emplace_back(EdgeA(T, i), EdgeB(T, i));
        if (N->FixEdges[i])
            fixed.emplace_back(EdgeA(N, i), EdgeB(N, i));
        T->FixEdges[i] = N->FixEdges[i] = false;
    }
    int s1slot = 0;
    while (T->Nodes[s1slot] == P)
        ++s1slot;
    const PDTNode S1 = T->Nodes[s1slot];
    T->Nodes[s1slot] = Q;
    for (int i = 0; i < 3; ++i)
        if (N->Nodes[i] != Q && N->Nodes[i] != S1) {
            N->Nodes[i] = P;
            break;
        }
    for (int i = 0; i < 3; ++i)
        T->Triangles[i] = N->Triangles[i] = nullptr;
    // Puts X into the slot of To whose two nodes X also has; when they share no edge, nothing
    // happens, so X can be offered to both triangles.
    auto attach = [](PDTTriangle To, PDTTriangle X) {
        for (int s : {2, 1, 0})
            if (HasBoth(X, EdgeA(To, s), EdgeB(To, s))) {
                To->Triangles[s] = X;
                return;
            }
    };
    for (PDTTriangle X : saved) {
        if (!X)
            continue;
        if (X != T && X != N) {
            // An outer neighbour that now borders on the other triangle must have its back link
            // moved as well. HasPair wants exactly two common nodes, which picks the triangle it
            // shares an edge with.
            if (X->HasPair(T->Nodes[0], T->Nodes[1], T->Nodes[2]))
                X->UpdateLink(N, T);
            else if (X->HasPair(N->Nodes[0], N->Nodes[1], N->Nodes[2]))
                X->UpdateLink(T, N);
        }
        if (X != T)
            attach(T, X);
        if (X != N)
            attach(N, X);
    }
    // SetFixEdge ignores an edge the triangle does not have, so each mark lands only where its
    // edge went.
    for (const auto &[a, b] : fixed) {
        T->SetFixEdge(a, b);
        N->SetFixEdge(a, b);
    }
}

// Does P lie inside the circle through N's nodes by more than 0.01 (squared metres)? The power
// of P is taken from the in-circle determinant on coordinates relative to P, which stays exact
// enough for thin triangles whose centre lies far away.
bool InCircle(const TDTTriangle *N, const TDTNode *P, bool &Degenerate)
{
    const TDTNode &a = *N->Nodes[0], &b = *N->Nodes[1], &c = *N->Nodes[2];
    const double orient = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    // Three nodes on one line have no circle; the answer is then "not inside", and IsDelone leaves
    // the edge alone.
    Degenerate = orient == 0;
    if (Degenerate)
        return false;
    const double adx = a.X - P->X, ady = a.Y - P->Y, bdx = b.X - P->X, bdy = b.Y - P->Y;
    const double cdx = c.X - P->X, cdy = c.Y - P->Y;
    const double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) + (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy)
                       + (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    // Dividing by orient makes the sign independent of the node order. For nodes (0,0), (10,0),
    // (0,10) and P(5,5): orient = 100, det = 5000, so the power is -50, minus the squared radius,
    // as P is the centre. The margin of 0.01 keeps nodes on nearly one circle from being flipped
    // by rounding.
    return -det / orient < -0.01;
}

// The fixed mapping of the 256 byte values to characters: windows-1251, and the byte's own code
// for 0x98, which that code page leaves undefined.
const char16_t CodePageHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// Character code -> byte; -1 for a character outside the mapping.
const std::vector<std::int16_t> &CodePageReverse()
{
    // Built once at first use, with a slot for each 16-bit code, so a lookup needs no search.
    // Bytes below 128 stand for themselves; U+0410, for instance, gives byte 192.
    static const std::vector<std::int16_t> table = [] {
        std::vector<std::int16_t> t(0x10000, -1);
        for (int b = 0; b < 128; ++b)
            t[size_t(b)] = std::int16_t(b);
        for (int b = 0; b < 128; ++b)
            t[CodePageHigh[b]] = std::int16_t(128 + b);
        return t;
    }();
    return table;
}

// The UTF-8 form of each byte's character: its length and up to three bytes.
struct TUtf8Byte
{
    std::uint8_t Len;
    char Bytes[3];
};
const std::array<TUtf8Byte, 256> &CodePageUtf8()
{
    // Three bytes are enough because each character of the table fits in 16 bits. Byte 192 is
    // U+0410 and becomes the two bytes D0 90.
    static const std::array<TUtf8Byte, 256> table = [] {
        std::array<TUtf8Byte, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char16_t c = b < 128 ? char16_t(b) : CodePageHigh[b - 128];
            TUtf8Byte &e = t[size_t(b)];
            if (c < 0x80) {
                e = {1, {char(c), 0, 0}};
            } else if (c < 0x800) {
                e = {2, {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F)), 0}};
            } else {
                e = {3, {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))}};
            }
        }
        return t;
    }();
    return table;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr qsizetype kBase64Line = 76;

// Appends Base64 of the packed mesh's characters in UTF-8, in lines of 76 joined by Break, in
// one pass into one allocation: the text of a large mesh runs to tens of megabytes.
void AppendMeshText(const QByteArray &P, QStringView Break, QString &Out)
{
    if (P.isEmpty())
        return;
    const std::array<TUtf8Byte, 256> &utf = CodePageUtf8();
    qsizetype len = 0;
    for (const char c : P)
        len += utf[std::uint8_t(c)].Len;
    // The size is worked out exactly before writing. 57 UTF-8 bytes give 76 characters and no
    // break; 58 give 80 characters and (80 - 1) / 76 = 1 break. Using n - 1 avoids a break after a
    // full last line.
    const qsizetype n = (len + 2) / 3 * 4, breaks = (n - 1) / kBase64Line;
    const qsizetype at = Out.size();
    Out.resize(at + n + breaks * Break.size());
    // From here on the text is written through a raw pointer without a bounds check, so put must
    // produce exactly the number of characters counted above.
    char16_t *d = reinterpret_cast<char16_t *>(Out.data()) + at;
    qsizetype col = 0;
    auto put = [&](char16_t ch) {
        // The break is written just before the 77th character and not after the 76th, which agrees
        // with the count of breaks above.
        if (col == kBase64Line) {
            for (const QChar b : Break)
                *d++ = b.unicode();
            col = 0;
        }
        *d++ = ch;
        ++col;
    };
    std::uint32_t acc = 0;
    int held = 0;
    for (const char c : P) {
        const TUtf8Byte &e = utf[std::uint8_t(c)];
        for (int k = 0; k < e.Len; ++k) {
            acc = acc << 8 | std::uint8_t(e.Bytes[k]);
            if (++held == 3) {
                put(char16_t(kBase64[(acc >> 18) & 63]));
                put(char16_t(kBase64[(acc >> 12) & 63]));
                put(char16_t(kBase64[(acc >> 6) & 63]));
                put(char16_t(kBase64[acc & 63]));
                acc = 0;
                held = 0;
            }
        }
    }
    // One or two bytes remain. They are moved to the top of the 24 bits and padded with "=": a
    // single byte 0x04 gives "BA==", while two bytes give three characters and one "=".
    if (held > 0) {
        acc <<= 8 * (3 - held);
        put(char16_t(kBase64[(acc >> 18) & 63]));
        put(char16_t(kBase64[(acc >> 12) & 63]));
        put(held == 2 ? char16_t(kBase64[(acc >> 6) & 63]) : u'=');
        put(u'=');
    }
}

// Tells DecodeMeshText which message to give: a character that cannot occur in such text, text
// that breaks the Base64 rules, or decoded bytes that are not the UTF-8 form of a mapped
// character.
enum class TMeshTextFault { None, Character, Base64, CodePage };

// The packed mesh of a text AppendMeshText wrote, in one pass: raw CR and LF are skipped, and
// with Escaped the JSON escapes "\r", "\n" and "\/" too.
TMeshTextFault ReadMeshText(QStringView Text, bool Escaped, QByteArray &P)
{
    static const std::array<std::int8_t, 128> sextet = [] {
        std::array<std::int8_t, 128> t;
        t.fill(-1);
        for (int i = 0; i < 64; ++i)
            t[size_t(kBase64[i])] = std::int8_t(i);
        return t;
    }();
    const std::vector<std::int16_t> &rev = CodePageReverse();
    // An upper bound: each four characters give at most three bytes, and the 3 covers an
    // incomplete last group. Line breaks and multi-byte characters only make the result shorter,
    // so w cannot run past the end.
    P.resize(Text.size() / 4 * 3 + 3);
    char *w = P.data();
    // UTF-8 state: the character being read and how many continuation bytes it still needs
    char32_t cp = 0;
    int need = 0, total = 0;
    // Takes one decoded byte at a time and keeps its state between calls, because a UTF-8
    // character may be spread over two Base64 groups. It writes a packed byte when a character is
    // complete.
    auto byte = [&](std::uint8_t b) {
        if (need > 0) {
            if ((b & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (b & 0x3F);
            if (--need > 0)
                return true;
            // Refuses overlong forms, such as two bytes for a code below 0x80, and characters
            // outside the code page. Three bytes give at most 0xFFFF, so the index stays within
            // the table of 0x10000 entries.
            if ((total == 2 && cp < 0x80) || (total == 3 && cp < 0x800) || rev[cp] < 0)
                return false;
            *w++ = char(rev[cp]);
            return true;
        }
        if (b < 0x80) {
            *w++ = char(b);
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            need = total = 2;
            --need;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            need = total = 3;
            --need;
        } else {
            return false;
        }
        return true;
    };
    std::uint32_t acc = 0;
    int held = 0, pads = 0;
    const char16_t *c = Text.utf16(), *end = c + Text.size();
    for (; c < end; ++c) {
        char16_t ch = *c;
        // Without Escaped a backslash falls through to the alphabet test and is refused there.
        if (ch == '\\' && Escaped) {
            if (++c == end)
                return TMeshTextFault::Character;
            ch = *c;
            if (ch == 'r' || ch == 'n')
                continue;
            if (ch != '/')
                return TMeshTextFault::Character;
        } else if (ch == '\r' || ch == '\n') {
            continue;
        }
        if (ch == '=') {
            ++pads;
            continue;
        }
        if (ch > 127)
            return TMeshTextFault::Character;
        const int v = sextet[ch];
        if (v < 0)
            return TMeshTextFault::Base64;
        // Padding may stand only at the end, so a letter after "=" is a fault.
        if (pads > 0)
            return TMeshTextFault::Base64;
        acc = acc << 6 | std::uint32_t(v);
        if (++held == 4) {
            if (!byte(std::uint8_t(acc >> 16)) || !byte(std::uint8_t(acc >> 8)) || !byte(std::uint8_t(acc)))
                return TMeshTextFault::CodePage;
            acc = 0;
            held = 0;
        }
    }
    // A single leftover character carries only 6 bits and cannot make a byte. Padding may be
    // absent, but if present it must complete the group of four: two characters with "==" or three
    // with "=".
    if (held == 1 || pads > 2 || (pads > 0 && held + pads != 4))
        return TMeshTextFault::Base64;
    // Two leftover characters hold 12 bits and three hold 18, so the first byte lies above the
    // lowest 4 or 10 bits, which is 6 * held - 8. With three, a second byte sits above the lowest
    // 2.
    if (held >= 2 && !byte(std::uint8_t(acc >> (6 * held - 8))))
        return TMeshTextFault::CodePage;
    if (held == 3 && !byte(std::uint8_t(acc >> 2)))
        return TMeshTextFault::CodePage;
    // The text ended in the middle of a UTF-8 character.
    if (need > 0)
        return TMeshTextFault::CodePage;
    P.resize(w - P.constData());
    return TMeshTextFault::None;
}

// The packer's cyclic border list.
struct TPackPoint
{
    // One entry stands for the border edge from node to the node of the next entry. tr is the
    // triangle on the far side of that edge, not packed yet, and opNode its third node; both are
    // null at the outer edge of the mesh.
    PDTNode node = nullptr;
    PDTTriangle tr = nullptr;
    PDTNode opNode = nullptr;
};

// The entry after / before one of a cyclic list.
template <class List>
typename List::iterator CyclicNext(List &l, typename List::iterator it)
{
    // The list must not be empty. The result is a real entry and never end(), so it can be read at
    // once.
    ++it;
    return it == l.end() ? l.begin() : it;
}

template <class List>
typename List::iterator CyclicPrev(List &l, typename List::iterator it)
{
    if (it == l.begin())
        it = l.end();
    return --it;
}

// Neighbour of Tr across edge A-B and that neighbour's node opposite it; false when Tr has no such edge.
bool Beyond(PDTTriangle Tr, PDTNode A, PDTNode B, PDTTriangle &Out, PDTNode &Op)
{
    const int e = Tr->GetOpposite(A, B);
    if (e < 0)
        return false;
    // At the outer edge of the mesh both Out and Op are null and the result is still true. False
    // after this point means that the neighbour lacks the edge, so the links do not agree.
    Out = Tr->Triangles[e];
    Op = nullptr;
    if (Out) {
        const int e2 = Out->GetOpposite(A, B);
        if (e2 < 0)
            return false;
        Op = Out->Nodes[e2];
    }
    return true;
}

} // namespace

QColor TerrainColor(int _Color)
{
    // Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(_Color & 0xFF, (_Color >> 8) & 0xFF, (_Color >> 16) & 0xFF);
}

// ---------------------------------------------------------------------------------------------
// Records.

void TDTNode::Init(double _X, double _Y, double _Z)
{
    X = _X;
    Y = _Y;
    Z = _Z;
    isOnEdge = false;
    Normal = {};
    NCount = 0;
}

void TDTNode::AddToNormal(const TRealPointZ &_N)
{
    Normal = Normal.Add(_N);
    ++NCount;
}

void TDTNode::UpdateNormal()
{
    // Turns the sum collected by AddToNormal into an average, so it must run once, after the last
    // triangle was added; a second call would divide again. A node without triangles keeps its
    // zero normal.
    if (NCount > 0)
        Normal = {Normal.X / NCount, Normal.Y / NCount, Normal.Z / NCount};
}

void TDTNode::WriteInStream(QByteArray &_Stream) const
{
    // A record is 25 bytes: code 0, then X, Y and Z as 8-byte doubles, lowest byte first. Shifting
    // the bits out by hand keeps this order on any processor.
    char rec[25];
    rec[0] = 0;
    for (int i = 0; i < 3; ++i) {
        const double v = i == 0 ? X : i == 1 ? Y : Z;
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int b = 0; b < 8; ++b)
            rec[1 + i * 8 + b] = char((bits >> (8 * b)) & 0xFF);
    }
    _Stream.append(rec, 25);
}

bool TDTNode::ReadFromStream(const QByteArray &_Stream, qsizetype &_Pos)
{
    // _Pos must already stand behind the code byte, which is why 24 and not 25 bytes are needed.
    // On a short stream neither the node nor _Pos changes.
    if (_Stream.size() - _Pos < 24)
        return false;
    double v[3];
    for (int i = 0; i < 3; ++i) {
        std::uint64_t bits = 0;
        for (int b = 0; b < 8; ++b)
            bits |= std::uint64_t(std::uint8_t(_Stream[_Pos + i * 8 + b])) << (8 * b);
        std::memcpy(&v[i], &bits, 8);
    }
    _Pos += 24;
    Init(v[0], v[1], v[2]);
    return true;
}

double TDTEdge::Len() const
{
    // The length on the plan; heights are left out.
    return std::hypot(Node2->X - Node1->X, Node2->Y - Node1->Y);
}

TRealRect TDTEdge::AsRect() const
{
    return {std::min(Node1->X, Node2->X), std::max(Node1->X, Node2->X), std::min(Node1->Y, Node2->Y),
            std::max(Node1->Y, Node2->Y)};
}

// Clears links and marks, so the caller has to connect the triangle to its neighbours afterwards.
void TDTTriangle::Init(PDTNode _N0, PDTNode _N1, PDTNode _N2)
{
    Nodes[0] = _N0;
    Nodes[1] = _N1;
    Nodes[2] = _N2;
    for (int i = 0; i < 3; ++i) {
        FixEdges[i] = false;
        Triangles[i] = nullptr;
    }
    Normal = {};
    InCheck = false;
}

TRealRect TDTTriangle::AsRect() const
{
    TRealRect r{Nodes[0]->X, Nodes[0]->X, Nodes[0]->Y, Nodes[0]->Y};
    for (int i = 1; i < 3; ++i) {
        r.Left = std::min(r.Left, Nodes[i]->X);
        r.Right = std::max(r.Right, Nodes[i]->X);
        r.Top = std::min(r.Top, Nodes[i]->Y);
        r.Bottom = std::max(r.Bottom, Nodes[i]->Y);
    }
    return r;
}

TRealPoint TDTTriangle::Center() const
{
    return {(Nodes[0]->X + Nodes[1]->X + Nodes[2]->X) / 3, (Nodes[0]->Y + Nodes[1]->Y + Nodes[2]->Y) / 3};
}

bool TDTTriangle::CheckNodeInTriangle(double px, double py) const
{
    const TDTNode &a = *Nodes[0], &b = *Nodes[1], &c = *Nodes[2];
    // Each value tells on which side of one edge the point lies. All of one sign means inside,
    // whichever way the nodes turn, and zero counts as inside, so a point on a shared edge belongs
    // to both triangles.
    const double l0 = (b.Y - a.Y) * (a.X - px) - (b.X - a.X) * (a.Y - py);
    const double l1 = (c.Y - b.Y) * (b.X - px) - (c.X - b.X) * (b.Y - py);
    const double l2 = (a.Y - c.Y) * (c.X - px) - (a.X - c.X) * (c.Y - py);
    return (l0 >= 0 && l1 >= 0 && l2 >= 0) || (l0 <= 0 && l1 <= 0 && l2 <= 0);
}

bool TDTTriangle::CheckCW() const
{
    const TDTNode &a = *Nodes[0], &b = *Nodes[1], &c = *Nodes[2];
    // For (0,0), (1,0), (0,1) the value is 1, so the answer is true: that order is clockwise when
    // Y points down.
    return (a.X - c.X) * (b.Y - c.Y) - (b.X - c.X) * (a.Y - c.Y) > 0;
}

int TDTTriangle::HasNode(const TDTNode *_v) const
{
    // Matches by position within the tolerance of Near, unlike HasPair and GetOpposite, which
    // compare pointers.
    for (int i = 0; i < 3; ++i)
        if (Near(Nodes[i], _v))
            return i;
    return -1;
}

bool TDTTriangle::HasPair(const TDTNode *_v1, const TDTNode *_v2, const TDTNode *_v3) const
{
    int n = 0;
    for (const TDTNode *v : Nodes)
        if (v == _v1 || v == _v2 || v == _v3)
            ++n;
    // Exactly two: a triangle with all three nodes is the same triangle and not a neighbour.
    return n == 2;
}

int TDTTriangle::GetOpposite(const TDTNode *_v1, const TDTNode *_v2) const
{
    for (int i = 0; i < 3; ++i) {
        const PDTNode a = EdgeA(this, i), b = EdgeB(this, i);
        if ((a == _v1 && b == _v2) || (a == _v2 && b == _v1))
            return i;
    }
    return -1;
}

int TDTTriangle::SetFixEdge(const TDTNode *_v1, const TDTNode *_v2)
{
    // Marks this side only. The triangle across the edge has its own mark, which the caller must
    // set too.
    const int i = GetOpposite(_v1, _v2);
    if (i >= 0)
        FixEdges[i] = true;
    return i;
}

void TDTTriangle::UpdateLink(PDTTriangle _Old, PDTTriangle _New)
{
    for (PDTTriangle &t : Triangles)
        if (t == _Old) {
            t = _New;
            return;
        }
}

bool TDTTriangle::IsDelone(PDTNode _Node, PDTTriangle _Tr)
{
    // This triangle is the neighbour of _Tr across the edge opposite _Node. p becomes 3 when _Tr
    // is null or lacks the node. A missing link or a fixed edge also answers true, meaning that
    // nothing is to be flipped.
    const int p = _Tr ? std::find(std::begin(_Tr->Nodes), std::end(_Tr->Nodes), _Node) - std::begin(_Tr->Nodes) : 3;
    if (p > 2 || _Tr->Triangles[p] != this || _Tr->FixEdges[p])
        return true;
    bool degenerate = false;
    if (!InCircle(this, _Node, degenerate))
        return true;
    // False reports that the flip has already been done: both triangles have new nodes, so the
    // caller must check both again.
    Flip(_Tr, int(p), this);
    return false;
}

double TDTTriangle::GetZ(double _X, double _Y) const
{
    const TDTNode &n0 = *Nodes[0];
    const double dx1 = Nodes[1]->X - n0.X, dy1 = Nodes[1]->Y - n0.Y, dz1 = Nodes[1]->Z - n0.Z;
    const double dx2 = Nodes[2]->X - n0.X, dy2 = Nodes[2]->Y - n0.Y, dz2 = Nodes[2]->Z - n0.Z;
    const double den = dx1 * dy2 - dx2 * dy1;
    // Zero area on the plan: no plane can be solved for, so the first node's height is used.
    if (den == 0)
        return n0.Z;
    // The height on the plane through the nodes. For (0,0,0), (10,0,10), (0,10,20) at (5,5): den =
    // 100, and (200 * 5 + 100 * 5) / 100 = 15. A point outside the triangle gets the plane's
    // continuation.
    return n0.Z + ((dz2 * dx1 - dz1 * dx2) * (_Y - n0.Y) - (dz2 * dy1 - dz1 * dy2) * (_X - n0.X)) / den;
}

void TDTTriangle::CalcNormal()
{
    const TRealPointZ a{Nodes[0]->X - Nodes[1]->X, Nodes[0]->Y - Nodes[1]->Y, Nodes[0]->Z - Nodes[1]->Z};
    const TRealPointZ b{Nodes[1]->X - Nodes[2]->X, Nodes[1]->Y - Nodes[2]->Y, Nodes[1]->Z - Nodes[2]->Z};
    TRealPointZ n{a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
    const double len = n.Length();
    if (len > 0)
        n = {n.X / len, n.Y / len, n.Z / len};
    // The direction of the cross product depends on the node order. Turning it here gives all
    // normals a downward or zero Z, so neighbours do not cancel out when Shade averages them at a
    // node.
    if (CheckCW())
        n = {-n.X, -n.Y, -n.Z};
    Normal = n;
}

void TDTTriangle::UpdateNormalByPoints()
{
    TRealPointZ s;
    for (const TDTNode *n : Nodes)
        s = s.Add(n->Normal);
    // Replaces the triangle's own normal by the mean of its nodes' normals, which softens the
    // steps between neighbours. The nodes must have been averaged by UpdateNormal first.
    Normal = {s.X / 3, s.Y / 3, s.Z / 3};
}

double TDTTriangle::LightKoef() const
{
    const double len = Normal.Length();
    if (len == 0)
        return 1 / std::sqrt(3.0); // a degenerate triangle shades like a flat one
    // Averaged normals are not of unit length, hence the division. The absolute value makes the
    // downward direction from CalcNormal harmless. Level ground gives 1/sqrt(3) = 0.577, which
    // Draw turns into grey 147.
    return std::fabs(Normal.X * LightDir.X + Normal.Y * LightDir.Y + Normal.Z * LightDir.Z) / len;
}

// ---------------------------------------------------------------------------------------------
// Cells.

void TDTCash::Init(int _Len, double _CellSize, double _Left, double _Top)
{
    // Starts at 4 for the corner nodes, which DoTriangulate places without InsertNode and so
    // without CheckGrow.
    pCount = 4;
    fLen = std::max(1, _Len);
    cellSize = _CellSize;
    left = _Left;
    top = _Top;
    items.assign(size_t(fLen) * size_t(fLen), nullptr);
}

TPoint TDTCash::GetItem(double _X, double _Y) const
{
    auto cell = [this](double v) {
        // A model without extent has cell size 0; it and non-finite coordinates go to cell 0
        // instead of dividing by zero or converting a value that does not fit an int.
        if (!(cellSize > 0) || !std::isfinite(v))
            return 0;
        const double c = std::trunc(v / cellSize);
        // Points beyond the grid take the nearest border cell. With 4 cells of 25, an offset of 80
        // gives cell 3 and so does 250.
        return c < 0 ? 0 : c > fLen - 1 ? fLen - 1 : int(c);
    };
    return {cell(_X - left), cell(_Y - top)};
}

PDTTriangle TDTCash::GetTriangle(double _X, double _Y) const
{
    if (items.empty())
        return nullptr;
    const TPoint c = GetItem(_X, _Y);
    return Item(c.X, c.Y);
}

TRealPoint TDTCash::ItemCenter(int _I, int _J) const
{
    return {left + _I * cellSize + cellSize / 2, top + _J * cellSize + cellSize / 2};
}

void TDTCash::Fill(PDTTriangle _Tr)
{
    std::fill(items.begin(), items.end(), _Tr);
}

void TDTCash::CheckGrow()
{
    ++pCount;
    // The grid doubles when there are five nodes per cell: a 2 by 2 grid grows at the 20th node. A
    // side of 8192 is the limit.
    if (double(pCount) < 5.0 * fLen * fLen || fLen >= 8192)
        return;
    const int n = fLen * 2;
    std::vector<PDTTriangle> grown(size_t(n) * size_t(n));
    for (int i = 0; i < fLen; ++i)
        for (int j = 0; j < fLen; ++j) {
            const PDTTriangle t = Item(i, j);
            // Each old cell hands its triangle to the four cells that replace it. Halving cellSize
            // below keeps the covered area the same. The triangles are only starting points for a
            // search, so they need not lie exactly in their new cells.
            for (int di = 0; di < 2; ++di)
                for (int dj = 0; dj < 2; ++dj)
                    grown[size_t(2 * i + di) * size_t(n) + size_t(2 * j + dj)] = t;
        }
    items.swap(grown);
    fLen = n;
    cellSize /= 2;
}

// ---------------------------------------------------------------------------------------------
// The model: building.

TDelaunayTriangle::TDelaunayTriangle() = default;
TDelaunayTriangle::~TDelaunayTriangle() = default;

void TDelaunayTriangle::Clear()
{
    // fNodes and fTriangles hold pointers into the two stores, so lists and stores are emptied
    // together. The colours and other display settings stay.
    fNodes.clear();
    fTriangles.clear();
    fNodeStore.clear();
    fTriangleStore.clear();
    fCheckTriangles.clear();
    fFixEdges.clear();
    fMinX = fMaxX = fMinY = fMaxY = fMinZ = fMaxZ = 0;
    fLastTriangle = nullptr;
    fCash = TDTCash();
    fInputCount = 0;
}

// Exchanges everything that belongs to the mesh and leaves the display settings with their owners.
// The lists, grid and last triangle point into the stores, so they must change hands together with
// them.
void TDelaunayTriangle::SwapMesh(TDelaunayTriangle &o)
{
    std::swap(fMinX, o.fMinX);
    std::swap(fMaxX, o.fMaxX);
    std::swap(fMinY, o.fMinY);
    std::swap(fMaxY, o.fMaxY);
    std::swap(fMinZ, o.fMinZ);
    std::swap(fMaxZ, o.fMaxZ);
    std::swap(fCash, o.fCash);
    fNodeStore.swap(o.fNodeStore);
    fTriangleStore.swap(o.fTriangleStore);
    fNodes.swap(o.fNodes);
    fTriangles.swap(o.fTriangles);
    fCheckTriangles.swap(o.fCheckTriangles);
    fFixEdges.swap(o.fFixEdges);
    std::swap(fLastTriangle, o.fLastTriangle);
    std::swap(fInputCount, o.fInputCount);
}

PDTNode TDelaunayTriangle::NewNode(double _X, double _Y, double _Z)
{
    // Nodes and triangles refer to each other by address, so the store must not move its elements
    // when it grows. The new node is not in fNodes yet; AddPoint or DoTriangulate puts it there.
    TDTNode &n = fNodeStore.emplace_back();
    n.Init(_X, _Y, _Z);
    return &n;
}

PDTTriangle TDelaunayTriangle::NewTriangle(PDTNode _N0, PDTNode _N1, PDTNode _N2)
{
    TDTTriangle &t = fTriangleStore.emplace_back();
    t.Init(_N0, _N1, _N2);
    fTriangles.push_back(&t);
    return &t;
}

PDTNode TDelaunayTriangle::AddPoint(double _X, double _Y, double _Z, bool _CalcLimits)
{
    const PDTNode n = NewNode(_X, _Y, _Z);
    if (_CalcLimits) {
        // The first point sets the limits, because the zeros left by Clear would otherwise pull
        // them towards the origin.
        if (fNodes.empty()) {
            fMinX = fMaxX = _X;
            fMinY = fMaxY = _Y;
            fMinZ = fMaxZ = _Z;
        } else {
            fMinX = std::min(fMinX, _X);
            fMaxX = std::max(fMaxX, _X);
            fMinY = std::min(fMinY, _Y);
            fMaxY = std::max(fMaxY, _Y);
            fMinZ = std::min(fMinZ, _Z);
            fMaxZ = std::max(fMaxZ, _Z);
        }
    }
    fNodes.push_back(n);
    return n;
}

void TDelaunayTriangle::AddContour(const TRealPointsArr &_Vertexes, double _Z)
{
    if (_Vertexes.empty())
        return;
    PDTNode prev = AddPoint(_Vertexes[0].X, _Vertexes[0].Y, _Z, true);
    for (size_t i = 1; i < _Vertexes.size(); ++i) {
        const TRealPoint &v = _Vertexes[i];
        // Vertices within 0.001 of the last one kept are dropped, so no fixed edge has zero
        // length. The contour is not closed here: five vertices give at most four edges.
        if (std::fabs(v.X - prev->X) <= 0.001 && std::fabs(v.Y - prev->Y) <= 0.001)
            continue;
        const PDTNode n = AddPoint(v.X, v.Y, _Z, true);
        fFixEdges.push_back({prev, n});
        prev = n;
    }
}

void TDelaunayTriangle::LoadData(bool _IsGeo, bool _IsIsoline)
{
    Clear();
    // Without an installed source the model simply stays empty.
    if (TerrainInput)
        TerrainInput(*this, _IsGeo, _IsIsoline);
}

void TDelaunayTriangle::AddToCheck(PDTTriangle _Tr)
{
    // Does not look for duplicates: Legalise queues flipped triangles again on purpose. InCheck
    // serves callers that want a triangle queued once.
    fCheckTriangles.push_back(_Tr);
    _Tr->InCheck = true;
}

PDTTriangle TDelaunayTriangle::FindTriangle(double px, double py, PDTTriangle T) const
{
    // The given triangle is only a starting point; without one, the grid supplies it.
    if (!T)
        T = fCash.GetTriangle(px, py);
    if (!T)
        return nullptr;
    // The centroid walk; a walk that does not end within the triangle count is cut short.
    for (size_t steps = 0; steps <= fTriangles.size() + 4; ++steps) {
        if (T->CheckNodeInTriangle(px, py))
            return T;
        const TRealPoint g = T->Center();
        double t = 0;
        int next = 1;
        // The line from the point to the centroid leaves the triangle through the edge that faces
        // the point, and the walk continues behind it. Two edges are tested; if neither is
        // crossed, it must be the third, hence the preset 1. Stepping over the outer edge ends
        // with null: the point is off the mesh.
        if (Cross(px, py, g.X, g.Y, T->Nodes[0]->X, T->Nodes[0]->Y, T->Nodes[1]->X, T->Nodes[1]->Y, t))
            next = 2;
        else if (Cross(px, py, g.X, g.Y, T->Nodes[1]->X, T->Nodes[1]->Y, T->Nodes[2]->X, T->Nodes[2]->Y, t))
            next = 0;
        T = T->Triangles[next];
        if (!T)
            return nullptr;
    }
    return nullptr;
}

std::vector<PDTTriangle> TDelaunayTriangle::SplitTriangle(PDTTriangle T, PDTNode P)
{
    // An empty result tells the callers that the point falls on an existing node and nothing was
    // split.
    for (int i = 0; i < 3; ++i)
        if (Near(P, T->Nodes[i]))
            return {};
    auto C = [P](const TDTNode *a, const TDTNode *b) { return (P->Y - a->Y) * (b->X - a->X) - (P->X - a->X) * (b->Y - a->Y); };
    // Both halves of a triangle split at P on its edge e turn the same way as the triangle: the
    // cross product is small near a short edge even for a point well off it, and the split of
    // the neighbour would then fold over.
    auto halvesKeepSide = [P](const TDTTriangle *X, int e) {
        const TDTNode *a = EdgeA(X, e), *b = EdgeB(X, e), *o = X->Nodes[e];
        auto area = [](const TDTNode *u, const TDTNode *v, const TDTNode *w) {
            return (v->X - u->X) * (w->Y - u->Y) - (v->Y - u->Y) * (w->X - u->X);
        };
        const double s = area(a, b, o);
        return s * area(a, P, o) > 0 && s * area(P, b, o) > 0;
    };
    auto splitsCleanly = [&](int e) {
        if (!halvesKeepSide(T, e))
            return false;
        const PDTTriangle X = T->Triangles[e];
        const int xe = X ? X->GetOpposite(EdgeA(T, e), EdgeB(T, e)) : -1;
        return xe < 0 || halvesKeepSide(X, xe);
    };
    int edge = -1;
    // C is edge length times distance, so the limit of 0.1 means 0.01 off an edge of length 10,
    // but 0.2 off one of 0.5. That is why splitsCleanly is asked as well.
    for (const int e : {2, 0, 1})
        if (std::fabs(C(EdgeA(T, e), EdgeB(T, e))) < 0.1 && splitsCleanly(e)) {
            edge = e;
            break;
        }

    std::vector<PDTTriangle> result;
    auto addCheck = [this](PDTTriangle t) {
        if (!t->InCheck)
            AddToCheck(t);
    };
    // P lies inside: T = (n0, n1, n2) shrinks to (n0, n1, P), A = (P, n1, n2) and B = (n0, P, n2)
    // are new. T keeps its edge 2, while the neighbours and marks of edges 0 and 1 go to A and B.
    if (edge < 0) {
        const PDTNode n0 = T->Nodes[0], n1 = T->Nodes[1], n2 = T->Nodes[2];
        const PDTTriangle nb0 = T->Triangles[0], nb1 = T->Triangles[1];
        const PDTTriangle A = NewTriangle(P, n1, n2), B = NewTriangle(n0, P, n2);
        A->FixEdges[0] = T->FixEdges[0];
        B->FixEdges[1] = T->FixEdges[1];
        T->FixEdges[0] = T->FixEdges[1] = false;
        T->Nodes[2] = P;
        A->Triangles[0] = nb0;
        A->Triangles[1] = B;
        A->Triangles[2] = T;
        B->Triangles[0] = A;
        B->Triangles[1] = nb1;
        B->Triangles[2] = T;
        T->Triangles[0] = A;
        T->Triangles[1] = B;
        // The outer neighbours still point at T and must be turned to the piece that now borders
        // on them.
        if (nb0)
            nb0->UpdateLink(T, A);
        if (nb1)
            nb1->UpdateLink(T, B);
        AddToCheck(A);
        AddToCheck(B);
        addCheck(T);
        return {T, A, B};
    }

    const PDTNode ea = EdgeA(T, edge), eb = EdgeB(T, edge);
    const PDTTriangle N = T->Triangles[edge];
    // One triangle split at P on its edge e: the new piece, linked per the split table.
    auto splitOnEdge = [this, P](PDTTriangle X, int e) {
        // The new piece keeps X's marks and links but faces X across its slot s; X hands its
        // side k to the new piece and takes P in node slot s.
        const int s = e == 2 ? 1 : 2, k = e == 0 ? 1 : 0;
        // For e = 2, X = (n0, n1, n2) becomes (n0, P, n2) and the new piece is (P, n1, n2). They
        // meet along P-n2, which is slot 0 of X and slot 1 of the piece.
        const PDTTriangle nt = e == 0 ? NewTriangle(X->Nodes[0], P, X->Nodes[2]) : NewTriangle(P, X->Nodes[1], X->Nodes[2]);
        for (int i = 0; i < 3; ++i) {
            nt->FixEdges[i] = X->FixEdges[i];
            nt->Triangles[i] = X->Triangles[i];
        }
        nt->FixEdges[s] = false;
        nt->Triangles[s] = X;
        X->Nodes[e == 2 ? 1 : 2] = P;
        X->FixEdges[k] = false;
        if (X->Triangles[k])
            X->Triangles[k]->UpdateLink(X, nt);
        X->Triangles[k] = nt;
        return nt;
    };
    const PDTTriangle T2 = splitOnEdge(T, edge);
    result = {T, T2};
    // The edge is shared, so the triangle behind it must be split at P too, or P would lie on its
    // side without being one of its nodes. At the outer edge there is none.
    if (N) {
        const int ne = N->GetOpposite(ea, eb);
        if (ne >= 0) {
            const PDTTriangle N2 = splitOnEdge(N, ne);
            result.push_back(N);
            result.push_back(N2);
            // The halves across the split edge find their partners by shared nodes.
            auto relink = [](PDTTriangle X, PDTTriangle A, PDTTriangle B) {
                for (PDTTriangle &nb : X->Triangles)
                    if (nb == A || nb == B)
                        nb = A->HasPair(X->Nodes[0], X->Nodes[1], X->Nodes[2]) ? A : B;
            };
            // After the two splits both halves of T still point at N, and both halves of N at T;
            // each half needs the one that shares two nodes with it.
            relink(T, N, N2);
            relink(T2, N, N2);
            relink(N, T, T2);
            relink(N2, T, T2);
        }
    }
    for (PDTTriangle t : result)
        addCheck(t);
    return result;
}

std::vector<PDTTriangle> TDelaunayTriangle::InsertNode(PDTNode P, PDTTriangle Hint, PDTNode Prev)
{
    const TPoint c = fCash.GetItem(P->X, P->Y);
    PDTTriangle start = Hint;
    // Input often comes along lines, so the triangle of the previous point is a good start when
    // that point is no further than one cell away. Otherwise the grid cell is used.
    if (!start && fLastTriangle && Prev) {
        const double dx = Prev->X - P->X, dy = Prev->Y - P->Y;
        if (dx * dx + dy * dy <= fCash.cellSize * fCash.cellSize)
            start = fLastTriangle;
    }
    if (!start)
        start = fCash.Item(c.X, c.Y);
    const PDTTriangle T = FindTriangle(P->X, P->Y, start);
    // The point is off the mesh. Like a point on an existing node, this gives an empty result.
    if (!T)
        return {};
    // Remembering the triangle in the cell keeps later walks from this cell short. It is done
    // before CheckGrow, which changes the cell numbering.
    fCash.Item(c.X, c.Y) = T;
    fLastTriangle = T;
    std::vector<PDTTriangle> r = SplitTriangle(T, P);
    if (!r.empty())
        fCash.CheckGrow();
    return r;
}

void TDelaunayTriangle::Legalise()
{
    // One insertion touches a few dozen triangles; near-cocircular nodes can make two flips undo
    // each other for ever, so the work is bounded.
    const size_t limit = fCheckTriangles.size() + 100000;
    // The list grows while it is read, so it is walked by index: AddToCheck may move its storage.
    for (size_t k = 0; k < fCheckTriangles.size() && k < limit; ++k) {
        const PDTTriangle T = fCheckTriangles[k];
        for (int p = 0; p < 3; ++p) {
            const PDTTriangle N = T->Triangles[p];
            if (T->FixEdges[p] || !N)
                continue;
            if (!N->IsDelone(T->Nodes[p], T)) {
                AddToCheck(N);
                AddToCheck(T);
                // After a flip the slots of T stand for other edges, so the loop over them ends; T
                // and N come up again later in the list.
                break;
            }
        }
    }
    // The flags must be cleared for the whole list, also when the limit stopped the loop, or
    // addCheck would skip these triangles at the next insertion.
    for (PDTTriangle t : fCheckTriangles)
        t->InCheck = false;
    fCheckTriangles.clear();
}

// Works one step at a time. It marks the edge A-B if the mesh already has it and returns null;
// otherwise it returns the node up to which the segment now runs, and EnforceFixEdges goes on from
// there. Null also means that no further progress was possible.
PDTNode TDelaunayTriangle::InsertFixEdge(PDTNode A, PDTNode B)
{
    const PDTTriangle start = FindTriangle(A->X, A->Y);
    if (!start)
        return nullptr;
    struct TCrossedTriangle
    {
        PDTTriangle tr;
        std::uint8_t nInd;
    };
    // 255 stands for a triangle that does not touch A.
    auto indexOfA = [A](PDTTriangle t) {
        const int i = t->HasNode(A);
        return std::uint8_t(i < 0 ? 255 : i);
    };
    std::vector<TCrossedTriangle> crossed{{start, indexOfA(start)}};
    for (size_t k = 0; k < crossed.size(); ++k) {
        const PDTTriangle tr = crossed[k].tr;
        const int ia = crossed[k].nInd;
        if (tr->HasNode(B) >= 0) {
            const int e = tr->SetFixEdge(A, B);
            if (e >= 0 && tr->Triangles[e])
                tr->Triangles[e]->SetFixEdge(A, B);
            return nullptr;
        }
        // A triangle away from A is only tested for B and not searched further, so the search
        // stays in the fan around A.
        if (ia > 2)
            continue;
        const PDTNode ea = EdgeA(tr, ia), eb = EdgeB(tr, ia);
        double t = 0;
        // Inside the fan, the segment can leave a triangle only through the edge opposite A.
        if (Cross(A->X, A->Y, B->X, B->Y, ea->X, ea->Y, eb->X, eb->Y, t)) {
            const double mx = A->X + t * (B->X - A->X), my = A->Y + t * (B->Y - A->Y);
            if (std::fabs(mx - A->X) < 0.01 && std::fabs(my - A->Y) < 0.01)
                return nullptr; // no progress along the constraint
            // Through a node of the crossed edge: the constraint runs along the edge to it.
            for (const PDTNode X : {ea, eb})
                if (std::fabs(mx - X->X) < 0.01 && std::fabs(my - X->Y) < 0.01) {
                    const int e = tr->SetFixEdge(A, X);
                    if (e >= 0 && tr->Triangles[e])
                        tr->Triangles[e]->SetFixEdge(A, X);
                    return X;
                }
            // The new node takes the height of A. Segments from AddContour have one height along
            // their whole length, so this is the contour's own. It lies within the mesh, so the
            // limits stay as they are.
            const PDTNode M = AddPoint(mx, my, A->Z, false);
            // tr has the crossed edge, so splitting there creates the edge A-M. It must be marked
            // before Legalise, which would otherwise be free to flip it away.
            for (PDTTriangle r : InsertNode(M, tr, nullptr))
                r->SetFixEdge(A, M);
            Legalise();
            return M;
        }
        // Continues over the two edges that meet at A, which turns the search around A in both
        // directions. Triangles already listed are skipped, so it ends.
        for (int s = 0; s < 3; ++s) {
            if (s == ia)
                continue;
            const PDTTriangle nb = tr->Triangles[s];
            if (!nb || std::any_of(crossed.begin(), crossed.end(), [nb](const TCrossedTriangle &c) { return c.tr == nb; }))
                continue;
            crossed.push_back({nb, indexOfA(nb)});
        }
    }
    return nullptr;
}

void TDelaunayTriangle::EnforceFixEdges()
{
    // Each split adds a node, so a constraint cannot be split more often than the mesh has room for.
    const size_t limit = fFixEdges.size() * 64 + fNodes.size() * 4 + 1024;
    for (size_t k = 0; k < fFixEdges.size() && k < limit; ++k) {
        // A copy, because the push_back below may move the list. A segment A-B split at M becomes
        // A-M in its old place and M-B at the end, where it is split again if it crosses more
        // edges.
        const TDTEdge e = fFixEdges[k];
        const PDTNode M = InsertFixEdge(e.Node1, e.Node2);
        if (M) {
            fFixEdges[k].Node2 = M;
            fFixEdges.push_back({M, e.Node2});
        }
    }
}

// Returns how many input points could not be placed, not counting those that coincide with a
// corner. The points and limits must have been loaded before; triangles of an earlier run are
// dropped.
int TDelaunayTriangle::DoTriangulate()
{
    fCheckTriangles.clear();
    fTriangles.clear();
    fTriangleStore.clear();
    fLastTriangle = nullptr;
    const int input = int(fNodes.size());
    fInputCount = input;
    // Two cells per side, rounded up to whole units so that they cover the model: a width of 101
    // gives cells of 51.
    fCash.Init(2, std::max(std::ceil((fMaxX - fMinX) / 2), std::ceil((fMaxY - fMinY) / 2)), fMinX, fMinY);
    const PDTNode c[4] = {NewNode(fMinX, fMinY, fMinZ), NewNode(fMaxX, fMinY, fMinZ), NewNode(fMinX, fMaxY, fMinZ),
                          NewNode(fMaxX, fMaxY, fMinZ)};
    // An input point on a corner gives the corner its height.
    for (PDTNode corner : c)
        for (PDTNode n : fNodes)
            if (Near(n, corner)) {
                corner->Z = n->Z;
                break;
            }
    // The corners take positions 0 to 3, so input points start at 4 and each has a predecessor in
    // the list to pass as Prev.
    fNodes.insert(fNodes.begin(), std::begin(c), std::end(c));
    // The two triangles share the diagonal c[1]-c[2], which is opposite node 0 in both; that is
    // why both links go into slot 0.
    const PDTTriangle T0 = NewTriangle(c[0], c[1], c[2]);
    const PDTTriangle T1 = NewTriangle(c[3], c[2], c[1]);
    T0->Triangles[0] = T1;
    T1->Triangles[0] = T0;
    AddToCheck(T0);
    AddToCheck(T1);
    // Each cell needs a triangle from the start, since FindTriangle gives up on an empty one.
    fCash.Fill(T0);
    if (TerrainProgress.Start)
        TerrainProgress.Start(input);
    int leftOut = 0;
    for (size_t k = 4; k < fNodes.size(); ++k) {
        if (TerrainProgress.Step)
            TerrainProgress.Step();
        const PDTNode n = fNodes[k];
        if (InsertNode(n, nullptr, fNodes[k - 1]).empty()) {
            bool onCorner = false;
            for (PDTNode corner : c)
                onCorner = onCorner || Near(n, corner);
            if (!onCorner)
                ++leftOut;
        }
        // Flipping after each single point keeps the triangles well shaped for the next search and
        // split.
        Legalise();
    }
    // Segments are forced in when all points are placed, so no later point has to be inserted next
    // to them. The grid is refreshed afterwards because splits and flips go on until here.
    EnforceFixEdges();
    RefreshCash();
    if (fIsLight)
        Shade();
    // From here on the segments live only as FixEdges marks on the triangles.
    fFixEdges.clear();
    return leftOut;
}

PDTTriangle TDelaunayTriangle::GetTriangle(int Index) const
{
    return Index >= 0 && Index < TriangleCount() ? fTriangles[size_t(Index)] : nullptr;
}

PDTNode TDelaunayTriangle::GetNode(int Index) const
{
    return Index >= 0 && Index < NodesCount() ? fNodes[size_t(Index)] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Stored form.

QByteArray TDelaunayTriangle::PackMesh(int *Missing, QStringList *Errors)
{
    // Grows a closed border from the first triangle and writes, for each border edge, what lies
    // behind it: 0 a new node, 2 or 3 a triangle closed with the next or previous entry, 1 nothing
    // usable yet, 4 the outer edge. A square of two triangles takes four node records and four
    // codes 4, 104 bytes. FixEdges marks are not written, so an unpacked mesh has none.
    QByteArray out;
    if (Missing)
        *Missing = 0;
    if (fTriangles.empty())
        return out;
    for (PDTNode n : fNodes)
        n->isOnEdge = false;
    out.reserve(qsizetype(fNodes.size()) * 25 + 16);
    // Counts packed triangles; the first one is given by the three leading nodes.
    int written = 1;
    const PDTTriangle T = fTriangles.front();
    std::list<TPackPoint> border;
    for (int i = 0; i < 3; ++i) {
        T->Nodes[i]->WriteInStream(out);
        T->Nodes[i]->isOnEdge = true;
    }
    for (int i = 0; i < 3; ++i) {
        const PDTNode a = T->Nodes[i], b = T->Nodes[(i + 1) % 3];
        TPackPoint pp{a, nullptr, nullptr};
        Beyond(T, a, b, pp.tr, pp.opNode);
        border.push_back(pp);
    }
    auto next = [&border](auto it) { return CyclicNext(border, it); };
    auto prev = [&border](auto it) { return CyclicPrev(border, it); };
    int position = 0;
    // The position moves on only after codes 1 and 4. After 0 and 2 the same entry has a new edge,
    // which is looked at next. UnpackMesh must move in exactly the same way.
    for (auto a = border.begin(); a != border.end();) {
        TPackPoint &pa = *a;
        if (!pa.tr) {
            out.append(char(4));
            ++a;
            ++position;
            continue;
        }
        const auto d = next(a), f = next(d);
        const PDTNode O = pa.opNode;
        bool ok = true;
        if (O && !O->isOnEdge) {
            O->WriteInStream(out);
            O->isOnEdge = true;
            ++written;
            // The edge a-d is replaced by a-O and O-d, so O becomes an entry between them, and
            // each of the two edges looks up the triangle behind it.
            TPackPoint np{O, nullptr, nullptr};
            ok = Beyond(pa.tr, O, d->node, np.tr, np.opNode);
            PDTTriangle tr = pa.tr;
            ok = ok && Beyond(tr, pa.node, O, pa.tr, pa.opNode);
            border.insert(std::next(a), np);
        } else if (O && O == f->node && border.size() >= 3) {
            // The far node is the one after next: the triangle fills the notch a-d-f, and d drops
            // out of the border.
            out.append(char(2));
            ++written;
            PDTTriangle tr = pa.tr;
            ok = Beyond(tr, pa.node, f->node, pa.tr, pa.opNode);
            d->node->isOnEdge = false;
            border.erase(d);
        } else if (O && O == prev(a)->node && border.size() >= 3) {
            out.append(char(3));
            ++written;
            const auto p = prev(a);
            PDTTriangle tr = pa.tr;
            ok = Beyond(tr, p->node, d->node, p->tr, p->opNode);
            pa.node->isOnEdge = false;
            const bool head = a == border.begin();
            const auto gone = a;
            // Goes back to p, whose edge is new. At the head p is the last entry and will be
            // reached anyway, so the walk goes forward instead.
            a = head ? std::next(a) : std::prev(a);
            if (!head)
                --position;
            border.erase(gone);
        } else {
            // The far node is elsewhere on the border, so this triangle is left to be reached over
            // another of its edges.
            out.append(char(1));
            ++a;
            ++position;
        }
        if (!ok && Errors && Errors->size() < 20)
            Errors->append(QStringLiteral("%1 - EdgeCount:%2").arg(position).arg(border.size() - 1));
    }
    // Triangles that the border never took in; ParamsText refuses to store a mesh that has any.
    if (Missing)
        *Missing = std::max(0, TriangleCount() - written);
    return out;
}

bool TDelaunayTriangle::UnpackMesh(const QByteArray &P, QString *Error)
{
    Clear();
    if (P.isEmpty())
        return true;
    auto fail = [Error, this](const QString &why) {
        if (Error)
            *Error = why;
        // What was read before the fault stays in the model, and its grid is built for it, but the
        // caller gets false.
        fNodes.shrink_to_fit();
        RebuildCash();
        return false;
    };
    qsizetype pos = 0;
    auto readNode = [&]() -> PDTNode {
        if (pos >= P.size())
            return nullptr;
        ++pos; // opcode of the record
        TDTNode tmp;
        if (!tmp.ReadFromStream(P, pos))
            return nullptr;
        return AddPoint(tmp.X, tmp.Y, tmp.Z, true);
    };
    const QString cut = QStringLiteral("Данные рельефа повреждены: запись узла обрезана (байт %1 из %2).");
    PDTNode first[3];
    for (PDTNode &n : first)
        if (!(n = readNode()))
            return fail(cut.arg(pos).arg(P.size()));
    struct TEntry
    {
        // Here tr is the triangle already built on the inner side of the edge, while the packer's
        // entries point outwards.
        PDTNode node;
        PDTTriangle tr;
    };
    std::list<TEntry> border;
    const PDTTriangle T0 = NewTriangle(first[0], first[1], first[2]);
    for (PDTNode n : first)
        border.push_back({n, T0});
    auto next = [&border](auto it) { return CyclicNext(border, it); };
    auto prev = [&border](auto it) { return CyclicPrev(border, it); };
    auto link = [](PDTTriangle In, PDTNode a, PDTNode b, PDTTriangle To) {
        const int e = In->GetOpposite(a, b);
        if (e >= 0)
            In->Triangles[e] = To;
    };
    auto b = border.begin();
    while (b != border.end() && pos < P.size()) {
        const std::uint8_t op = std::uint8_t(P[pos]);
        if (op == 0) {
            const qsizetype at = pos;
            const PDTNode N = readNode();
            if (!N)
                return fail(cut.arg(at).arg(P.size()));
            const auto e = next(b);
            // The new triangle is (b, e, N): its edge 2 is the old border edge, joined in both
            // directions. b stays where it is, as in the packer, and its edge now runs to N.
            const PDTTriangle T = NewTriangle(b->node, e->node, N);
            T->Triangles[2] = b->tr;
            link(b->tr, b->node, e->node, T);
            border.insert(std::next(b), {N, T});
            b->tr = T;
            continue;
        }
        ++pos;
        if (op == 1 || op == 4) {
            ++b;
        } else if (op == 2 || op == 3) {
            // The packer writes these codes only with three or more entries; with fewer, the
            // neighbours used below would be one and the same entry.
            if (border.size() < 3)
                return fail(QStringLiteral("Данные рельефа повреждены: код %1 в байте %2 ссылается на несуществующую позицию границы.")
                                .arg(op)
                                .arg(pos - 1));
            if (op == 2) {
                const auto d = next(b), e = next(d);
                // The nodes are (b, e, d): edge 1 joins the triangle behind b-d, edge 0 the one
                // behind d-e, and edge 2 becomes the new border edge b-e.
                const PDTTriangle T = NewTriangle(b->node, e->node, d->node);
                T->Triangles[1] = b->tr;
                T->Triangles[0] = d->tr;
                link(b->tr, b->node, d->node, T);
                link(d->tr, d->node, e->node, T);
                b->tr = T;
                border.erase(d);
            } else {
                const auto p = prev(b), n = next(b);
                // The nodes are (b, p, n): edge 1 joins the triangle behind b-n, edge 2 the one
                // behind p-b, and edge 0 becomes the new border edge p-n.
                const PDTTriangle T = NewTriangle(b->node, p->node, n->node);
                T->Triangles[1] = b->tr;
                T->Triangles[2] = p->tr;
                link(b->tr, b->node, n->node, T);
                link(p->tr, p->node, b->node, T);
                p->tr = T;
                const auto gone = b;
                // The same step as in the packer after code 3, including the special case at the
                // head of the list.
                b = b == border.begin() ? std::next(b) : std::prev(b);
                border.erase(gone);
            }
        }
    }
    RebuildCash();
    if (fIsLight)
        Shade();
    return true;
}

QString TDelaunayTriangle::EncodeData(const QByteArray &P)
{
    QString out;
    AppendMeshText(P, u"\r\n", out);
    return out;
}

bool TDelaunayTriangle::DecodeData(const QString &Text, QByteArray &P, QString *Error)
{
    return DecodeMeshText(Text, false, P, Error);
}

bool TDelaunayTriangle::DecodeMeshText(QStringView Text, bool Escaped, QByteArray &P, QString *Error)
{
    const TMeshTextFault f = ReadMeshText(Text, Escaped, P);
    if (f == TMeshTextFault::None)
        return true;
    // On a fault the caller gets an empty array, not the part decoded so far.
    P.clear();
    if (Error)
        *Error = f == TMeshTextFault::Character ? QStringLiteral("Данные рельефа повреждены: недопустимый символ в тексте Base64.")
                 : f == TMeshTextFault::Base64  ? QStringLiteral("Данные рельефа повреждены: текст не является записью Base64.")
                                                : QStringLiteral("Данные рельефа повреждены: символ вне кодовой таблицы.");
    return false;
}

QString TDelaunayTriangle::ParamsText(QString *Error)
{
    int missing = 0;
    QStringList errors;
    const QByteArray P = PackMesh(&missing, &errors);
    if (!errors.isEmpty())
        qCWarning(lcTerrain) << "packing errors:" << errors.join(QStringLiteral("; "));
    // An incomplete mesh is not written: the result is an empty text with the reason in Error.
    // Packing errors alone only go to the log.
    if (missing > 0) {
        if (Error)
            *Error = QStringLiteral("Модель рельефа не сохранена: в упакованную сетку не вошло треугольников: %1.").arg(missing);
        return {};
    }
    // Written by hand: the mesh text can run to tens of megabytes, and Base64 needs no escaping
    // but for its line breaks.
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    QString text = QStringLiteral("{\"EdgeWidth\":%1,\"EdgeColor\":%2,\"FillColor\":%3,\"IsFill\":%4,\"FixEdgesColor\":%5,"
                          "\"IsShowFixEdges\":%6,\"IsLight\":%7,\"Data\":\"")
               .arg(int(fEdgeWidth))
               .arg(EdgeColor)
               .arg(FillColor)
               .arg(flag(IsFill))
               .arg(FixEdgesColor)
               .arg(flag(IsShowFixEdges))
               .arg(flag(fIsLight));
    // The breaks go in as the JSON escapes \r\n, four characters each, because raw line breaks are
    // not allowed in a JSON string. EncodeData uses real ones.
    AppendMeshText(P, u"\\r\\n", text);
    text += QStringLiteral("\"}");
    return text;
}

namespace {

// Where the string value of "Data" stands in a settings text, quotes excluded; false when the key
// is missing or its value is not one plain string.
bool FindDataValue(QStringView Text, qsizetype &From, qsizetype &To)
{
    const qsizetype key = Text.indexOf(u"\"Data\"");
    // A second "Data" makes the place uncertain, so the search gives up and LoadParams takes the
    // value from the JSON reader.
    if (key < 0 || Text.indexOf(u"\"Data\"", key + 1) >= 0)
        return false;
    qsizetype i = key + 6;
    auto blank = [&] {
        while (i < Text.size() && (Text[i] == u' ' || Text[i] == u'\t' || Text[i] == u'\r' || Text[i] == u'\n'))
            ++i;
    };
    blank();
    if (i >= Text.size() || Text[i] != u':')
        return false;
    ++i;
    blank();
    if (i >= Text.size() || Text[i] != u'"')
        return false;
    From = ++i;
    for (; i < Text.size(); ++i) {
        // The character after a backslash is skipped, so an escaped quote does not end the value.
        if (Text[i] == u'\\')
            ++i;
        else if (Text[i] == u'"')
            break;
    }
    if (i >= Text.size())
        return false;
    To = i;
    return true;
}

} // namespace

bool TDelaunayTriangle::LoadParams(const QString &Text, QString *Error)
{
    Clear();
    // A blank text is a valid empty model; the display settings keep their values.
    if (QStringView(Text).trimmed().isEmpty())
        return true;
    // The mesh text can run to tens of megabytes: the JSON reader gets the settings with an
    // empty "Data", and the mesh is read from its place in the text.
    qsizetype from = 0, to = 0;
    const bool apart = FindDataValue(Text, from, to);
    // Cuts out the value between its quotes: {"IsFill":true,"Data":"QUJD"} becomes
    // {"IsFill":true,"Data":""}.
    QString rest = apart ? Text.left(from).append(QStringView(Text).mid(to)) : Text;
    // Line breaks may stand raw inside "Data"; outside strings they are blanks.
    rest.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(rest.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcTerrain) << "relief settings are not a JSON object:" << err.errorString();
        if (Error)
            *Error = QStringLiteral("Настройки рельефа не прочитаны: текст не является объектом JSON.");
        return false;
    }
    const QJsonObject o = doc.object();
    // Missing keys read as 0 or false. The settings are taken over before the mesh is read, so
    // they hold even when the mesh turns out to be damaged.
    fEdgeWidth = std::uint8_t(o.value(QStringLiteral("EdgeWidth")).toInt());
    EdgeColor = o.value(QStringLiteral("EdgeColor")).toInt();
    FillColor = o.value(QStringLiteral("FillColor")).toInt();
    IsFill = o.value(QStringLiteral("IsFill")).toBool();
    FixEdgesColor = o.value(QStringLiteral("FixEdgesColor")).toInt();
    IsShowFixEdges = o.value(QStringLiteral("IsShowFixEdges")).toBool();
    fIsLight = o.value(QStringLiteral("IsLight")).toBool();
    QByteArray P;
    // No Error is passed on this first try, because the second one below may still succeed.
    if (!apart || !DecodeMeshText(QStringView(Text).mid(from, to - from), true, P)) {
        // escapes other than those of line breaks: the JSON reader's value says what is wrong
        QString clean = Text;
        clean.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        const QString data = apart ? QJsonDocument::fromJson(clean.toUtf8()).object().value(QStringLiteral("Data")).toString()
                                   : o.value(QStringLiteral("Data")).toString();
        if (!DecodeMeshText(data, false, P, Error))
            return false;
    }
    return UnpackMesh(P, Error);
}

void TDelaunayTriangle::RefreshCash()
{
    // Cells keep the triangles they got while points were inserted, and splits and flips have
    // moved those since; each cell now takes the triangle under its centre, found from the
    // previous cell's one (the cells are visited as a snake, so each walk is short).
    PDTTriangle near = nullptr;
    // Only a few steps lie between neighbouring cells: with 4 cells, row 0 runs 0 to 3 and row 1
    // back from 3 to 0.
    const int len = fCash.Len();
    for (int i = 0; i < len; ++i)
        for (int k = 0; k < len; ++k) {
            const int j = i % 2 == 0 ? k : len - 1 - k;
            const TRealPoint c = fCash.ItemCenter(i, j);
            // Cell sizes are rounded up, so border cells can have their centre outside the model;
            // those keep the triangle they have.
            if (!(fMinX < c.X && c.X < fMaxX && fMinY < c.Y && c.Y < fMaxY))
                continue;
            if (const PDTTriangle t = FindTriangle(c.X, c.Y, near ? near : fCash.Item(i, j))) {
                fCash.Item(i, j) = t;
                near = t;
            }
        }
}

void TDelaunayTriangle::RebuildCash()
{
    const size_t N = fNodes.size();
    if (N == 0)
        return;
    // Chooses a power of two that gives about five nodes per cell. For 5000 nodes: log2(1000) / 2
    // = 4.98, cut to 4, plus 1 is 5, so 32 cells per side. The upper bound 13 gives 8192, the same
    // limit as in CheckGrow.
    const int len = 1 << std::clamp(int(std::trunc(std::log2(double(N) / 5) / 2)) + 1, 0, 13);
    const double cell = std::max(std::ceil((fMaxX - fMinX) / len), std::ceil((fMaxY - fMinY) / len));
    fCash.Init(len, cell, fMinX, fMinY);
    for (PDTTriangle t : fTriangles) {
        const TRealRect r = t->AsRect();
        // Each triangle is offered to the cells its bounding rectangle touches, and the one whose
        // centroid is nearest to the cell centre stays. It need not contain that centre, since
        // FindTriangle walks on from it.
        const TPoint a = fCash.GetItem(r.Left, r.Top), b = fCash.GetItem(r.Right, r.Bottom);
        const TRealPoint c = t->Center();
        for (int i = a.X; i <= b.X; ++i)
            for (int j = a.Y; j <= b.Y; ++j) {
                PDTTriangle &cellTr = fCash.Item(i, j);
                if (!cellTr) {
                    cellTr = t;
                    continue;
                }
                const TRealPoint m = fCash.ItemCenter(i, j), o = cellTr->Center();
                if (std::hypot(m.X - c.X, m.Y - c.Y) < std::hypot(m.X - o.X, m.Y - o.Y))
                    cellTr = t;
            }
    }
}

// ---------------------------------------------------------------------------------------------
// Queries, shading, drawing.

double TDelaunayTriangle::GetZ(double _X, double _Y) const
{
    // Points on or outside the limits give 0, the same value as a point for which no triangle is
    // found.
    if (!(fMinX < _X && _X < fMaxX && fMinY < _Y && _Y < fMaxY))
        return 0;
    const PDTTriangle t = FindTriangle(_X, _Y);
    return t ? t->GetZ(_X, _Y) : 0;
}

TRealPointsZArr TDelaunayTriangle::GetProfile(const TRealPointsArr &_UzelsArr) const
{
    TRealPointsZArr out;
    // The height of a route vertex, 0 off the model. T is set only when a triangle was found, so a
    // leg that starts off the model adds just its first vertex.
    auto vertex = [this](const TRealPoint &v, PDTTriangle *T) {
        TRealPointZ p{v.X, v.Y, 0};
        if (fMinX < v.X && v.X < fMaxX && fMinY < v.Y && v.Y < fMaxY)
            if (const PDTTriangle t = FindTriangle(v.X, v.Y)) {
                p.Z = t->GetZ(v.X, v.Y);
                if (T)
                    *T = t;
            }
        return p;
    };
    if (_UzelsArr.empty())
        return out;
    for (size_t i = 0; i + 1 < _UzelsArr.size(); ++i) {
        PDTTriangle T = nullptr;
        out.push_back(vertex(_UzelsArr[i], &T));
        const TRealPoint &E = _UzelsArr[i + 1];
        double cx = _UzelsArr[i].X, cy = _UzelsArr[i].Y;
        PDTTriangle from = nullptr;
        // Follows the leg from triangle to triangle and ends in the one where no further edge is
        // crossed. The bound on the steps ends a walk that would go in circles.
        for (size_t steps = 0; T && steps <= fTriangles.size() + 4; ++steps) {
            int edge = -1;
            double t = 0;
            for (int e : {2, 0, 1}) {
                // The edge just crossed would be found again at the current point, so the way back
                // is skipped.
                if (T->Triangles[e] == from && from)
                    continue;
                const PDTNode a = EdgeA(T, e), b = EdgeB(T, e);
                double s = 0;
                // A crossing at the current point makes no progress and is passed over.
                if (Cross(cx, cy, E.X, E.Y, a->X, a->Y, b->X, b->Y, s) && s > 1e-12) {
                    edge = e;
                    t = s;
                    break;
                }
            }
            if (edge < 0)
                break;
            // t is a share of what is left of the leg: from 0 to 100 a t of 0.25 leads to 25, and
            // then 0.2 of the remaining 75 to 40.
            cx += t * (E.X - cx);
            cy += t * (E.Y - cy);
            out.push_back({cx, cy, T->GetZ(cx, cy)});
            from = T;
            T = T->Triangles[edge];
        }
    }
    out.push_back(vertex(_UzelsArr.back(), nullptr));
    return out;
}

// The order matters: triangle normals first, then their average at the nodes, then the average of
// the nodes back on the triangles. Sums and counts are cleared first, so it can be repeated after
// a change of the mesh.
void TDelaunayTriangle::Shade()
{
    for (PDTNode n : fNodes) {
        n->Normal = {};
        n->NCount = 0;
    }
    for (PDTTriangle t : fTriangles) {
        t->CalcNormal();
        for (PDTNode n : t->Nodes)
            n->AddToNormal(t->Normal);
    }
    for (PDTNode n : fNodes)
        n->UpdateNormal();
    for (PDTTriangle t : fTriangles)
        t->UpdateNormalByPoints();
}

void TDelaunayTriangle::SetIsLight(bool _Value)
{
    // The normals are computed only when the light goes from off to on; while it is on, building
    // and loading call Shade themselves.
    const bool on = _Value && !fIsLight;
    fIsLight = _Value;
    if (on)
        Shade();
}

void TDelaunayTriangle::Draw(QPainter &Painter, double dScale, double DeltaX, double DeltaY, const QRect &ClipR) const
{
    if (fTriangles.empty() || dScale <= 0)
        return;
    // Turns the clip rectangle back into model coordinates, the reverse of X * dScale - DeltaX.
    // The 1 is added because QRect's right and bottom name the last pixel inside.
    const double vl = (ClipR.left() + DeltaX) / dScale, vr = (ClipR.right() + 1 + DeltaX) / dScale;
    const double vt = (ClipR.top() + DeltaY) / dScale, vb = (ClipR.bottom() + 1 + DeltaY) / dScale;
    if (!(fMinX < vr && fMaxX > vl && fMinY < vb && fMaxY > vt))
        return;
    Painter.save();
    Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const bool pen = fEdgeWidth > 0;
    QPen edgePen(TerrainColor(EdgeColor), fEdgeWidth, Qt::SolidLine);
    Painter.setPen(pen ? edgePen : QPen(Qt::NoPen));
    if (fIsLight || IsFill)
        Painter.setBrush(QBrush(TerrainColor(FillColor)));
    else
        Painter.setBrush(Qt::NoBrush);
    QPoint pts[3];
    for (PDTTriangle t : fTriangles) {
        const TRealRect r = t->AsRect();
        if (!(r.Left < vr && r.Right > vl && r.Top < vb && r.Bottom > vt))
            continue;
        // With the light on, the grey shade replaces FillColor for each triangle.
        if (fIsLight) {
            const int g = int(std::lround(255 * t->LightKoef()));
            Painter.setBrush(QBrush(QColor(g, g, g)));
        }
        for (int i = 0; i < 3; ++i)
            pts[i] = QPoint(int(std::lround(t->Nodes[i]->X * dScale - DeltaX)), int(std::lround(t->Nodes[i]->Y * dScale - DeltaY)));
        Painter.drawPolygon(pts, 3);
        if (IsShowFixEdges && pen) {
            bool any = false;
            for (int e = 0; e < 3; ++e)
                if (t->FixEdges[e]) {
                    // The pen is changed at the first fixed edge of a triangle and put back after
                    // the last, so triangles without one cost no pen change.
                    if (!any) {
                        QPen fix = edgePen;
                        fix.setColor(TerrainColor(FixEdgesColor));
                        Painter.setPen(fix);
                        any = true;
                    }
                    Painter.drawLine(pts[e == 0 ? 1 : 0], pts[e == 2 ? 1 : 2]);
                }
            if (any)
                Painter.setPen(edgePen);
        }
    }
    Painter.restore();
}

void TDelaunayTriangle::CalcLimits()
{
    // The first node sets the limits, as in AddPoint; without nodes the old values stay.
    bool first = true;
    for (PDTNode n : fNodes) {
        if (first) {
            fMinX = fMaxX = n->X;
            fMinY = fMaxY = n->Y;
            fMinZ = fMaxZ = n->Z;
            first = false;
            continue;
        }
        fMinX = std::min(fMinX, n->X);
        fMaxX = std::max(fMaxX, n->X);
        fMinY = std::min(fMinY, n->Y);
        fMaxY = std::max(fMaxY, n->Y);
        fMinZ = std::min(fMinZ, n->Z);
        fMaxZ = std::max(fMaxZ, n->Z);
    }
}

void TDelaunayTriangle::Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC)
{
    if (_SrcSC.Id == _DestSC.Id || fNodes.empty())
        return;
    // Only the plan coordinates change; heights, triangles and links stay. A node that cannot be
    // converted keeps its old place.
    for (PDTNode n : fNodes) {
        TRealPoint p{n->X, n->Y};
        if (_SrcSC.ReprojectPoint(_DestSC, p)) {
            n->X = p.X;
            n->Y = p.Y;
        }
    }
    // The limits come first, because RebuildCash lays its grid over them.
    CalcLimits();
    RebuildCash();
}
