// The binary workbook of 97 (.xls): a BIFF8 "Workbook" stream with one worksheet, inside a
// compound file (version 3, 512-byte sectors, no mini stream).
#include "exchange/Workbook.h"

#include <QFile>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace {

// Largest body one BIFF8 record may carry. Record does not split anything, so a longer body has to
// be cut by its builder, as WriteSst does.
constexpr int kMaxRecordData = 8224;

class TBiffStream
{
public:
    QByteArray Data;

    // Appends the four-byte header, type then body length, and the body. The body size has to fit
    // the 16-bit length field.
    void Record(quint16 Type, const QByteArray &Body)
    {
        U16(Type);
        U16(quint16(Body.size()));
        Data += Body;
    }
    void U16(quint16 V)
    {
        char b[2];
        qToLittleEndian(V, b);
        Data.append(b, 2);
    }
    qsizetype Size() const { return Data.size(); }
};

// Builds a record body field by field, least significant byte first whatever the host's byte
// order. Each call returns the object, so a body can be chained in one expression and its B handed
// to Record, which copies it.
struct TBody
{
    QByteArray B;
    TBody &U8(quint8 V) { B.append(char(V)); return *this; }
    TBody &U16(quint16 V) { char b[2]; qToLittleEndian(V, b); B.append(b, 2); return *this; }
    TBody &U32(quint32 V) { char b[4]; qToLittleEndian(V, b); B.append(b, 4); return *this; }
    TBody &F64(double V) { char b[8]; qToLittleEndian(V, b); B.append(b, 8); return *this; }
    // A short unicode string: 8-bit count, flags, UTF-16LE characters.
    TBody &Str8(const QString &S)
    {
        // The count is a single byte, so a longer text is cut to 255 UTF-16 units. Flag 0x01
        // announces two-byte characters: "Sheet1" becomes 06 01 and then 12 bytes.
        const QString s = S.left(255);
        U8(quint8(s.size())).U8(0x01);
        for (QChar c : s)
            U16(c.unicode());
        return *this;
    }
};

// The 56 colours of the default palette (indexes 8 to 63).
constexpr quint32 kDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// The cell formats of the row styles: a font per (bold, italic, size) and an XF per style.
struct TXlsStyles
{
    std::map<std::tuple<bool, bool, int>, int> Fonts;   // -> font index (5 and up)
    std::map<std::tuple<bool, bool, int, bool, bool, quint32, bool>, int> Xfs; // -> XF index (16 and up)
    std::vector<TWorkbookRowStyle> XfStyles;
    // The order here is the order of the FONT records, so entry n must keep font index 5 + n.
    // XfStyles is tied to XF index 16 + n in the same way.
    std::vector<std::tuple<bool, bool, int>> FontList;
    std::vector<quint32> Colours;                       // custom palette entries, from index 63 down

    // Fill colours take the palette's places from index 63 down; past 40 of them, white.
    int ColourIndex(quint32 Rgb)
    {
        // A repeated colour gets its earlier place. The first colour gets 63, the second 62 and
        // the fortieth 24, so the fallback index 9 is never overwritten and stays white.
        auto it = std::find(Colours.begin(), Colours.end(), Rgb);
        if (it != Colours.end())
            return 63 - int(it - Colours.begin());
        if (Colours.size() >= 40)
            return 9;
        Colours.push_back(Rgb);
        return 63 - int(Colours.size() - 1);
    }
    int Xf(const TWorkbookRowStyle &S)
    {
        // The default style needs no entry of its own; 15 is the plain cell XF that WorkbookStream
        // writes just before the added ones.
        if (S == TWorkbookRowStyle())
            return 15;
        // The fill colour counts only when there is a fill, so styles that differ just in an
        // unused colour share one XF.
        const auto key = std::make_tuple(S.Bold, S.Italic, S.FontSize, S.Wrap, S.HasFill, S.HasFill ? S.Fill : 0u, S.Left);
        auto it = Xfs.find(key);
        if (it != Xfs.end())
            return it->second;
        const auto fkey = std::make_tuple(S.Bold, S.Italic, S.FontSize);
        if (!Fonts.count(fkey) && (S.Bold || S.Italic || S.FontSize > 0)) {
            // BIFF font numbering leaves out index 4: the four default fonts are 0 to 3 and the
            // first added one is 5. A style that is neither bold nor italic and sets no size gets
            // no entry, and WorkbookStream then uses font 0 for it.
            Fonts[fkey] = 5 + int(FontList.size());
            FontList.push_back(fkey);
        }
        const int index = 16 + int(XfStyles.size());
        Xfs.emplace(key, index);
        XfStyles.push_back(S);
        return index;
    }
};

QByteArray FontRecordBody(bool Bold, bool Italic, int Points)
{
    TBody b;
    // The height is in twentieths of a point: 12 points give 240, and a size of 0 falls back to 10
    // points, 200.
    b.U16(quint16((Points > 0 ? Points : 10) * 20)).U16((Bold ? 1 : 0) | (Italic ? 2 : 0)).U16(0x7FFF).U16(Bold ? 700 : 400).U16(0).U8(0).U8(0)
        .U8(204).U8(0).Str8(QStringLiteral("Arial"));
    return b.B;
}

QByteArray XfBody(int Font, bool Style, bool Wrap, int FillIndex, bool Left = false)
{
    TBody b;
    b.U16(quint16(Font)).U16(0);
    b.U16(Style ? 0xFFF5 : 0x0001); // style XF: locked, parent 0xFFF; cell XF: locked, parent 0
    b.U8(quint8(0x20 | (Wrap ? 0x08 : 0) | (Left ? 0x01 : 0))); // bottom aligned, wrap, left
    b.U8(0).U8(0);
    b.U8(Style ? 0 : 0xFC);  // cell XF: every attribute its own
    b.U32(0);
    // The fill pattern sits in the top six bits of this field, 1 being solid. The next field packs
    // the foreground colour in its low seven bits and the background above them; 64 and 65 are the
    // system colours, used when FillIndex is negative.
    const quint32 pattern = FillIndex >= 0 ? 1u : 0u;
    b.U32(pattern << 26);
    b.U16(quint16((FillIndex >= 0 ? FillIndex : 64) | (65 << 7)));
    return b.B;
}

// The shared string table: index of each distinct text, in order of first use.
struct TSst
{
    QHash<QString, quint32> Index;
    // Pointers to the callers' strings, not copies, so a string given to Of must outlive the
    // table. WorkbookStream passes strings held in its rows, which stay alive until it returns.
    std::vector<const QString *> Strings;
    quint32 Total = 0;
    quint32 Of(const QString &S)
    {
        // Counts every use, while Strings holds distinct texts: "a", "b", "a" give Total 3, two
        // strings and the indexes 0, 1, 0. The SST header needs both numbers.
        ++Total;
        auto it = Index.constFind(S);
        if (it != Index.constEnd())
            return *it;
        const quint32 i = quint32(Strings.size());
        Index.insert(S, i);
        Strings.push_back(&S);
        return i;
    }
};

// SST with CONTINUE records; a string's characters may run into the next record, which then
// starts with the string's flags byte again.
void WriteSst(TBiffStream &Out, const TSst &Sst)
{
    QByteArray rec;
    quint16 type = 0x00FC;
    TBody head;
    head.U32(Sst.Total).U32(quint32(Sst.Strings.size()));
    rec = head.B;
    // Writes out what is collected. The first record is the SST itself and each later one is a
    // CONTINUE, hence the change of type.
    auto flush = [&]() {
        Out.Record(type, rec);
        rec.clear();
        type = 0x003C;
    };
    for (const QString *s : Sst.Strings) {
        // A string's three-byte header must not be separated from its first character, so five
        // bytes have to be free. At 8219 bytes they just fit; at 8220 the record is closed first.
        if (rec.size() + 3 + 2 > kMaxRecordData)
            flush();
        TBody h;
        h.U16(quint16(s->size())).U8(0x01);
        rec += h.B;
        qsizetype done = 0;
        while (done < s->size()) {
            // Counts whole characters, so a single spare byte gives 0 and no character is split. A
            // first string of 5000 characters starts after 11 bytes, puts 4106 characters into the
            // SST record and the other 894 into a CONTINUE.
            const qsizetype room = (kMaxRecordData - rec.size()) / 2;
            if (room <= 0) {
                flush();
                rec.append(char(0x01));
                continue;
            }
            const qsizetype n = std::min(room, s->size() - done);
            const qsizetype at = rec.size();
            rec.resize(at + n * 2);
            for (qsizetype i = 0; i < n; ++i)
                qToLittleEndian(s->at(done + i).unicode(), rec.data() + at + i * 2);
            done += n;
        }
    }
    flush();
}

QByteArray WorkbookStream(const TWorkbook &Book)
{
    const auto &rows = Book.Rows();
    const int cols = Book.ColCount();
    TXlsStyles styles;
    TSst sst;
    // Every call of Xf has to come before the first record is written, because the FONT and XF
    // records are produced from the finished lists.
    std::vector<int> rowXf(rows.size(), 15);
    for (size_t r = 0; r < rows.size(); ++r)
        rowXf[r] = styles.Xf(rows[r].Style);
    // the XFs of the left-aligned columns' cells, per row
    std::vector<std::vector<int>> leftXf(rows.size());
    for (int c = 0; c < cols; ++c)
        if (Book.ColumnLeft(c))
            for (size_t r = 0; r < rows.size(); ++r) {
                // Only the first left-aligned column really resizes the row; later calls keep the
                // entries already set. -1 means that the cell uses the row's XF.
                leftXf[r].resize(size_t(cols), -1);
                leftXf[r][size_t(c)] = styles.Xf(Book.CellStyle(c, int(r)));
            }
    // Strings in cell order, so that the SST is complete before the sheet is written.
    for (const auto &row : rows)
        for (const auto &c : row.Cells)
            if (c.Kind == TWorkbook::TCell::Text && !c.String.isEmpty())
                sst.Of(c.String);

    TBiffStream g;
    g.Record(0x0809, TBody().U16(0x0600).U16(0x0005).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x00000006).B); // BOF
    g.Record(0x0042, TBody().U16(1200).B);                                                             // CODEPAGE
    g.Record(0x003D, TBody().U16(0).U16(0).U16(0x4000).U16(0x2000).U16(0x0038).U16(0).U16(0).U16(1).U16(0x0258).B);
    g.Record(0x0022, TBody().U16(0).B); // DATEMODE 1900
    for (int i = 0; i < 4; ++i)
        g.Record(0x0031, FontRecordBody(false, false, 0));
    for (const auto &[bold, italic, size] : styles.FontList)
        g.Record(0x0031, FontRecordBody(bold, italic, size));
    // XF indexes follow from the order of writing: 15 style XFs take 0 to 14, the default cell XF
    // takes 15, and the collected styles follow from 16.
    for (int i = 0; i < 15; ++i)
        g.Record(0x00E0, XfBody(0, true, false, -1));
    g.Record(0x00E0, XfBody(0, false, false, -1));
    for (const TWorkbookRowStyle &s : styles.XfStyles) {
        const auto f = styles.Fonts.find({s.Bold, s.Italic, s.FontSize});
        const int font = f != styles.Fonts.end() ? f->second : 0;
        g.Record(0x00E0, XfBody(font, false, s.Wrap, s.HasFill ? styles.ColourIndex(s.Fill) : -1, s.Left));
    }
    g.Record(0x0293, TBody().U16(0x8000).U8(0).U8(0xFF).B); // STYLE Normal
    // Has to follow the XF loop, since ColourIndex fills Colours while the XFs are written. The
    // last palette place, i = 55, is index 63 and takes the first custom colour; places not taken
    // keep their default.
    if (!styles.Colours.empty()) {
        TBody pal;
        pal.U16(56);
        for (int i = 0; i < 56; ++i) {
            quint32 rgb = kDefaultPalette[i];
            const int fromEnd = 63 - (8 + i);
            if (fromEnd < int(styles.Colours.size()))
                rgb = styles.Colours[size_t(fromEnd)];
            pal.U8(quint8(rgb >> 16)).U8(quint8(rgb >> 8)).U8(quint8(rgb)).U8(0);
        }
        g.Record(0x0092, pal.B);
    }
    // The sheet's position is not known yet, so BOUNDSHEET gets 0 there and is patched below. The
    // 4 added then skips the record header to reach that first field.
    const qsizetype boundSheetAt = g.Size();
    g.Record(0x0085, TBody().U32(0).U16(0).Str8(QStringLiteral("Sheet1")).B);
    WriteSst(g, sst);
    g.Record(0x000A, {});

    // The sheet; its BOF position goes into BOUNDSHEET.
    const quint32 sheetAt = quint32(g.Size());
    qToLittleEndian(sheetAt, g.Data.data() + boundSheetAt + 4);
    g.Record(0x0809, TBody().U16(0x0600).U16(0x0010).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x00000006).B);
    g.Record(0x0200, TBody().U32(0).U32(quint32(rows.size())).U16(0).U16(quint16(cols)).U16(0).B); // DIMENSIONS
    // Widths are stored in 1/256 of a character, 8.5 becoming 2176. The cap of 255 gives 65280,
    // which still fits 16 bits; a negative width writes no record and leaves the column at its
    // default.
    const std::vector<double> widths = Book.ColumnWidths();
    for (size_t c = 0; c < widths.size(); ++c)
        if (widths[c] >= 0)
            g.Record(0x007D, TBody().U16(quint16(c)).U16(quint16(c)).U16(quint16(std::lround(std::min(widths[c], 255.0) * 256)))
                                 .U16(15).U16(0).U16(0).B);
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].Style.FontSize > 0)
            g.Record(0x0208, TBody().U16(quint16(r)).U16(0).U16(quint16(cols))
                                 .U16(quint16(std::lround(rows[r].Style.FontSize * 20 * 1.3))).U16(0).U16(0).U32(0x000F0140).B);
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto &row = rows[r];
        const int rowStyleXf = rowXf[r];
        // A styled row runs over all columns so that its fill also covers missing cells: with five
        // columns and two cells, three BLANK records follow. A plain row ends with its own cells.
        const int last = rowStyleXf != 15 ? cols : int(row.Cells.size());
        for (int c = 0; c < last; ++c) {
            // A left-aligned column's own XF goes before the row's. The size check covers sheets
            // without such columns, where the inner vectors are empty.
            const int xf = size_t(c) < leftXf[r].size() && leftXf[r][size_t(c)] >= 0 ? leftXf[r][size_t(c)] : rowStyleXf;
            const TWorkbook::TCell *cell = size_t(c) < row.Cells.size() ? &row.Cells[size_t(c)] : nullptr;
            const auto kind = cell ? cell->Kind : TWorkbook::TCell::Empty;
            // The text test below must match the one that filled the string table, because a
            // lookup of an unlisted text would yield 0, the index of the first string. Empty texts
            // are treated as blanks in both places.
            if (kind == TWorkbook::TCell::Number)
                g.Record(0x0203, TBody().U16(quint16(r)).U16(quint16(c)).U16(quint16(xf)).F64(cell->Value).B);
            else if (kind == TWorkbook::TCell::Text && !cell->String.isEmpty())
                g.Record(0x00FD, TBody().U16(quint16(r)).U16(quint16(c)).U16(quint16(xf)).U32(sst.Index.value(cell->String)).B);
            else if (xf != 15)
                g.Record(0x0201, TBody().U16(quint16(r)).U16(quint16(c)).U16(quint16(xf)).B); // BLANK
        }
    }
    g.Record(0x023E, TBody().U16(0x06B6).U16(0).U16(0).U16(64).U16(0).U16(0).U16(0).U32(0).B); // WINDOW2
    g.Record(0x000A, {});
    return g.Data;
}

constexpr quint32 kFreeSect = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;

// Overwrites bytes in place without growing the array, so the buffer must already reach past At.
void PutU32(QByteArray &B, qsizetype At, quint32 V) { qToLittleEndian(V, B.data() + At); }
void PutU16(QByteArray &B, qsizetype At, quint16 V) { qToLittleEndian(V, B.data() + At); }

QByteArray DirEntry(const QString &Name, quint8 Type, quint32 Child, quint32 Start, quint32 Size)
{
    QByteArray e(128, '\0');
    if (Type != 0) {
        for (int i = 0; i < Name.size(); ++i)
            PutU16(e, i * 2, Name.at(i).unicode());
        // The length is in bytes and includes the closing zero: "Workbook" gives 18. The name
        // field has 64 bytes, so a name may have at most 31 characters.
        PutU16(e, 64, quint16((Name.size() + 1) * 2));
    }
    e[66] = char(Type);
    e[67] = char(1); // black
    // No siblings on either side: the root's single child is the stream, so the directory tree
    // needs no ordering or balancing.
    PutU32(e, 68, kFreeSect);
    PutU32(e, 72, kFreeSect);
    PutU32(e, 76, Type == 5 ? Child : kFreeSect);
    PutU32(e, 116, Start);
    PutU32(e, 120, Size);
    return e;
}

// The stream in a compound file: the stream's sectors, one directory sector, the FAT, and DIFAT
// sectors when the FAT outgrows the header's 109 entries.
QByteArray CompoundFile(QByteArray Stream)
{
    if (Stream.size() < 4096)
        Stream.append(QByteArray(4096 - Stream.size(), '\0')); // stays out of the mini stream
    const quint32 size = quint32(Stream.size());
    const quint32 nStream = (size + 511) / 512;
    quint32 nFat = 1, nDif = 0;
    // The FAT also lists its own sectors and those of the DIFAT, so the counts are repeated until
    // they agree. With 127 stream sectors, one FAT sector makes 129 in total and needs two; two
    // make 130, which two still cover.
    for (;;) {
        const quint32 total = nStream + 1 + nFat + nDif;
        const quint32 fat = (total + 127) / 128;
        const quint32 dif = fat > 109 ? (fat - 109 + 126) / 127 : 0;
        if (fat == nFat && dif == nDif)
            break;
        nFat = fat;
        nDif = dif;
    }
    // Sectors are laid out as stream, directory, FAT, DIFAT, each part in one run. The stream
    // begins at sector 0.
    const quint32 dirSect = nStream, fatStart = nStream + 1, difStart = fatStart + nFat;
    const quint32 total = difStart + nDif;

    // Sized in whole FAT sectors of 128 entries; entries past the last used sector stay marked
    // free. Each stream sector points to the next, and the padding above ensures at least eight of
    // them.
    std::vector<quint32> fat(size_t(nFat) * 128, kFreeSect);
    for (quint32 i = 0; i + 1 < nStream; ++i)
        fat[i] = i + 1;
    fat[nStream - 1] = kEndOfChain;
    fat[dirSect] = kEndOfChain;
    for (quint32 i = 0; i < nFat; ++i)
        fat[fatStart + i] = kFatSect;
    for (quint32 i = 0; i < nDif; ++i)
        fat[difStart + i] = kDifSect;

    QByteArray out(512 + qsizetype(total) * 512, '\0');
    static const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), sig, 8);
    PutU16(out, 24, 0x003E);
    PutU16(out, 26, 3);
    PutU16(out, 28, 0xFFFE);
    PutU16(out, 30, 9);
    PutU16(out, 32, 6);
    PutU32(out, 44, nFat);
    PutU32(out, 48, dirSect);
    PutU32(out, 56, 4096);
    PutU32(out, 60, kEndOfChain);
    PutU32(out, 64, 0);
    PutU32(out, 68, nDif ? difStart : kEndOfChain);
    PutU32(out, 72, nDif);
    // The 109 places fill the header exactly, from offset 76 to 512. Further FAT sectors are
    // listed in the DIFAT.
    for (quint32 i = 0; i < 109; ++i)
        PutU32(out, 76 + i * 4, i < nFat ? fatStart + i : kFreeSect);

    auto sector = [&](quint32 s) { return qsizetype(512) + qsizetype(s) * 512; };
    std::memcpy(out.data() + sector(0), Stream.constData(), size);
    // Four entries of 128 bytes fill the one directory sector. The stream must stay second,
    // because the root names entry 1 as its child.
    QByteArray dir;
    dir += DirEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    dir += DirEntry(QStringLiteral("Workbook"), 2, 0, 0, size);
    dir += DirEntry(QString(), 0, 0, 0, 0);
    dir += DirEntry(QString(), 0, 0, 0, 0);
    std::memcpy(out.data() + sector(dirSect), dir.constData(), 512);
    for (size_t i = 0; i < fat.size(); ++i)
        PutU32(out, sector(fatStart) + qsizetype(i) * 4, fat[i]);
    for (quint32 d = 0; d < nDif; ++d) {
        const qsizetype at = sector(difStart + d);
        for (quint32 k = 0; k < 127; ++k) {
            // Each DIFAT sector lists 127 FAT sectors and keeps its last place for the number of
            // the next one. The first starts at FAT sector 109, the second at 236.
            const quint32 fatIndex = 109 + d * 127 + k;
            PutU32(out, at + k * 4, fatIndex < nFat ? fatStart + fatIndex : kFreeSect);
        }
        PutU32(out, at + 127 * 4, d + 1 < nDif ? difStart + d + 1 : kEndOfChain);
    }
    return out;
}

} // namespace

// The whole file is built in memory before the target is opened. Opening truncates an existing
// file, so after a failed write its former content is gone. Error is set only on failure.
bool WriteXlsWorkbook(const TWorkbook &Book, const QString &FileName, QString &Error)
{
    const QByteArray bytes = CompoundFile(WorkbookStream(Book));
    QFile f(FileName);
    // A short write counts as a failure, and the flush brings out errors that buffering would
    // otherwise hide until the file is closed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        Error = f.errorString();
        return false;
    }
    return true;
}
