/*
 * Turns picture files into uncompressed BMP files that can be memory-mapped, and builds halved
 * copies of them. ConvertToBmp decodes a source, whole through Qt or row by row through libjpeg,
 * libtiff or libpng, and pushes RGB rows from the top into a TBmpWriter. TMappedBmp::Open maps a
 * BMP, and MakeOverview reads its rows once to feed one writer per level. A writer needs Begin,
 * then exactly as many rows as its height, then Commit, and the destination is replaced only at
 * Commit. Failures come back as false or null with a text for the user, some with details in the
 * log.
 */
#include "geo/raster/RastrCache.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QLoggingCategory>
#include <QSaveFile>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

Q_LOGGING_CATEGORY(lcRastr, "velmor.rastr")

qint64 RastrDecodeWholeBound = 4096LL * 4096;

namespace {

// BMP numbers are little-endian and sit at unaligned offsets, so they are put together byte by
// byte. The casts come before the shifts to keep the top byte out of the sign bit of an int.
quint32 U32(const unsigned char *p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 U16(const unsigned char *p) { return quint16(p[0] | p[1] << 8); }
void PutU32(unsigned char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (v >> (8 * i)) & 0xFF;
}
void PutU16(unsigned char *p, quint16 v)
{
    p[0] = v & 0xFF;
    p[1] = v >> 8;
}

QString ReadFailed(const QString &reason) { return QStringLiteral("рисунок не прочитан (%1)").arg(reason); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Mapped BMP
// ---------------------------------------------------------------------------------------------

TMappedBmp::~TMappedBmp()
{
    // Open may drop a half-built object on an error, so the mapping and the descriptor are each
    // released only if they were obtained.
    if (fMap)
        ::munmap(fMap, fMapLen);
    if (fFd >= 0)
        ::close(fFd);
}

namespace {
// Seconds and nanoseconds go into one number, so two writes within one second still differ where
// the file system records the fraction.
qint64 MTimeNs(const struct stat &St) { return qint64(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec; }
} // namespace

// Asks the open descriptor, not the path, so it tells about the very file that is mapped, even if
// another one has since taken its name. A shortened file must be noticed before pixels are read:
// touching a mapped page past the end of the file raises SIGBUS.
bool TMappedBmp::Intact() const
{
    struct stat st;
    return ::fstat(fFd, &st) == 0 && qint64(st.st_size) >= qint64(fMapLen) && MTimeNs(st) == fMTimeNs;
}

// Checks the header and the file length before mapping, and returns null with the reason in Error,
// which may itself be null.
std::shared_ptr<TMappedBmp> TMappedBmp::Open(const QString &FileName, QString *Error)
{
    auto fail = [Error](const QString &t) {
        if (Error)
            *Error = t;
        return nullptr;
    };
    const QByteArray name = QFile::encodeName(FileName);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("файл не открывается"));
    // From here the object owns the descriptor, so every later failure closes it through the
    // destructor.
    std::shared_ptr<TMappedBmp> b(new TMappedBmp);
    b->fFd = fd;
    unsigned char h[54];
    if (::pread(fd, h, sizeof h, 0) != qint64(sizeof h) || h[0] != 'B' || h[1] != 'M')
        return fail(QStringLiteral("не является файлом BMP"));
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return fail(QStringLiteral("файл не открывается"));
    const qint64 fileSize = st.st_size;
    const quint32 offset = U32(h + 10);
    const quint32 hdr = U32(h + 14);
    const qint32 w = qint32(U32(h + 18));
    // The height is signed: a negative one means the rows are stored from the top down.
    const qint32 hh = qint32(U32(h + 22));
    const quint16 bpp = U16(h + 28);
    const quint32 comp = U32(h + 30);
    // Accepts uncompressed 24 and 32 bit pixels, and compression 3 with 32 bits only. INT32_MIN is
    // refused because the height is negated below and that value has no positive counterpart in an
    // int.
    if (hdr < 40 || w <= 0 || hh == 0 || hh == INT32_MIN || (bpp != 24 && bpp != 32) || (comp != 0 && !(comp == 3 && bpp == 32)))
        return fail(QStringLiteral("формат BMP не поддерживается"));
    // Taken from the same fstat as the length, this is the time Intact compares with later.
    b->fMTimeNs = MTimeNs(st);
    b->fIno = quint64(st.st_ino);
    b->fWidth = w;
    b->fHeight = hh < 0 ? -hh : hh;
    b->fTopDown = hh < 0;
    b->fBpp = bpp / 8;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes take 15, so the stride is 16.
    b->fStride = (qint64(w) * b->fBpp + 3) / 4 * 4;
    b->fDataOffset = offset;
    if (qint64(offset) + b->fStride * b->fHeight > fileSize)
        return fail(QStringLiteral("файл BMP обрезан"));
    // the whole file, once: pages become resident as the pixels on them are read
    void *m = ::mmap(nullptr, size_t(fileSize), PROT_READ, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED)
        return fail(QStringLiteral("файл не отображается в память"));
    b->fMap = m;
    b->fMapLen = size_t(fileSize);
    const unsigned char *data = static_cast<const unsigned char *>(m) + offset;
    // Row 0 is the top of the picture in both storage orders. With 100 bottom-up rows of 16 bytes,
    // fTop is data + 1584 and fRowStep is -16, so stepping down the picture walks back through the
    // file.
    b->fTop = b->fTopDown ? data : data + (b->fHeight - 1) * b->fStride;
    b->fRowStep = b->fTopDown ? b->fStride : -b->fStride;
    // The extra tile in each direction covers the remainder at the right and lower edges when the
    // size is not a multiple of the tile.
    b->fTilesPerRow = size_t((b->fStride >> kTileBytesLog) + 1);
    b->fTiles.assign(size_t((b->fHeight >> kTileRowsLog) + 1) * b->fTilesPerRow, 0);
    return b;
}

// Estimates the resident memory as touched tiles times the bytes of a tile, a tile being no wider
// than the stride. Above Budget the whole mapping is given back; the pixels stay readable, since
// the next access loads the page from the file again.
void TMappedBmp::Settle(qint64 Budget)
{
    const qint64 tileBytes = std::min<qint64>(fStride, qint64(1) << kTileBytesLog) << kTileRowsLog;
    if (fTouched * tileBytes <= Budget)
        return;
    ::madvise(fMap, fMapLen, MADV_DONTNEED);
    // The marks and their count are cleared together, so the estimate starts again from zero.
    std::fill(fTiles.begin(), fTiles.end(), 0);
    fTouched = 0;
}

// Takes picture rows counted from the top, in either order, and clamps them to the picture.
void TMappedBmp::ReleaseRows(int R0, int R1)
{
    R0 = std::clamp(R0, 0, fHeight - 1);
    R1 = std::clamp(R1, 0, fHeight - 1);
    // A bottom-up file holds the rows in reverse: of 100 rows, picture rows 0 to 9 are file rows
    // 90 to 99.
    const int f0 = fTopDown ? std::min(R0, R1) : fHeight - 1 - std::max(R0, R1);
    const int f1 = fTopDown ? std::max(R0, R1) : fHeight - 1 - std::min(R0, R1);
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    // whole pages inside the rows only
    const qint64 start = (fDataOffset + qint64(f0) * fStride + page - 1) / page * page;
    // The start is rounded up and the end down, so pages shared with neighbouring rows stay. With
    // pages of 4096, bytes 5000 to 20000 give 8192 to 16384, two pages.
    const qint64 end = (fDataOffset + qint64(f1 + 1) * fStride) / page * page;
    // A short range may hold no whole page; the difference would then be zero or negative and must
    // not become a size_t.
    if (end > start)
        ::madvise(static_cast<char *>(fMap) + start, size_t(end - start), MADV_DONTNEED);
}

// ---------------------------------------------------------------------------------------------
// Overview
// ---------------------------------------------------------------------------------------------

qint64 RastrOverviewBound = 4096LL * 4096;
int RastrDrawBands = 0;

// Counts the halvings that leave the longer side at 256 or more: 4096 gives 4 levels (2048, 1024,
// 512, 256), 511 gives none. The limit of 30 keeps the shift within the width of an int.
int OverviewLevels(int Width, int Height)
{
    const int side = std::max(Width, Height);
    int n = 0;
    while (n < 30 && (side >> (n + 1)) >= 256)
        ++n;
    return n;
}

// Levels count from 1. The number is put into the suffix alone, so a percent sign in Base is left
// as it is.
QString OverviewName(const QString &Base, int Level) { return Base + QStringLiteral(".%1.ovr.bmp").arg(Level); }

namespace {

// One level under construction: the sums of the blocks of the row being gathered from two rows
// of the level above.
struct TOverviewLevel
{
    std::unique_ptr<TBmpWriter> writer;
    int width = 0;
    int height = 0;
    int rowsIn = 0; // rows of the level above gathered into sums
    std::vector<quint32> sums;
    // Pixels gathered per block: 4 inside the picture, 2 or 1 at an odd right or lower edge, so
    // edge blocks are averaged correctly too.
    std::vector<quint16> counts;
    std::vector<unsigned char> out;
};

} // namespace

// Makes all levels in one pass, each from the rounded rows of the level above, holding only a row
// or so per level in memory. Nothing is committed until the last row is through, so a failure
// during the pass leaves existing overview files as they were.
bool MakeOverview(TMappedBmp &Bmp, const QString &Base, int Levels, QString &Error)
{
    std::vector<TOverviewLevel> levels(size_t(std::max(0, Levels)));
    int w = Bmp.Width(), h = Bmp.Height();
    for (TOverviewLevel &l : levels) {
        // Rounding up keeps the last odd column and row: a side of 5 becomes 3, then 2, then 1.
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        l.width = w;
        l.height = h;
        l.sums.assign(size_t(w) * 3, 0);
        l.counts.assign(size_t(w), 0);
        l.out.resize(size_t(w) * 3);
        l.writer = std::make_unique<TBmpWriter>(OverviewName(Base, int(&l - levels.data()) + 1), w, h);
        if (!l.writer->Begin(Error))
            return false;
    }
    // a row of level k (RGB, its width) goes into level k + 1, and on down when that one is full
    std::function<bool(size_t, const unsigned char *, int)> feed = [&](size_t k, const unsigned char *rgb, int width) {
        // Ends the chain below the last level; with no levels at all the rows are simply dropped.
        if (k >= levels.size())
            return true;
        TOverviewLevel &l = levels[k];
        for (int x = 0; x < width; ++x) {
            const size_t o = size_t(x / 2);
            l.sums[3 * o] += rgb[3 * x];
            l.sums[3 * o + 1] += rgb[3 * x + 1];
            l.sums[3 * o + 2] += rgb[3 * x + 2];
            ++l.counts[o];
        }
        ++l.rowsIn;
        // With 5 rows above, rows are completed after the 2nd, 4th and 5th, which gives the 3 rows
        // promised to the writer.
        const int above = k == 0 ? Bmp.Height() : levels[k - 1].height;
        // a row is complete after two rows above, or after the last odd one
        if (l.rowsIn % 2 != 0 && l.rowsIn != above)
            return true;
        for (int x = 0; x < l.width; ++x) {
            // Adding half the count rounds to the nearest value: a sum of 43 over 4 pixels gives
            // 45 / 4 = 11.
            const quint32 c = std::max<quint32>(1, l.counts[size_t(x)]);
            for (int i = 0; i < 3; ++i)
                l.out[3 * size_t(x) + i] = static_cast<unsigned char>((l.sums[3 * size_t(x) + i] + c / 2) / c);
        }
        // The sums must be empty before the next pair of rows arrives; the averages are already in
        // out.
        std::fill(l.sums.begin(), l.sums.end(), 0);
        std::fill(l.counts.begin(), l.counts.end(), 0);
        if (!l.writer->WriteRowRGB(l.out.data(), Error))
            return false;
        // The next level adds out to its own sums before returning, so the buffer can be reused
        // for the next row.
        return feed(k + 1, l.out.data(), l.width);
    };
    std::vector<unsigned char> rgb(size_t(Bmp.Width()) * 3);
    // Rows are released in blocks of this size: after row 255 go rows 0 to 255, and in a picture
    // of 600 rows the last block is 512 to 599.
    constexpr int kChunk = 256;
    for (int y = 0; y < Bmp.Height(); ++y) {
        const unsigned char *p = Bmp.Row(y);
        const int bpp = Bmp.Bpp();
        for (int x = 0; x < Bmp.Width(); ++x) {
            // BMP pixels are stored blue first, while the rows passed on are red first. The fourth
            // byte of a 32 bit pixel is skipped.
            rgb[3 * size_t(x)] = p[qint64(x) * bpp + 2];
            rgb[3 * size_t(x) + 1] = p[qint64(x) * bpp + 1];
            rgb[3 * size_t(x) + 2] = p[qint64(x) * bpp];
        }
        if (!feed(0, rgb.data(), Bmp.Width()))
            return false;
        // the rows read go back, so the pass keeps only a few resident
        if (y % kChunk == kChunk - 1 || y == Bmp.Height() - 1)
            Bmp.ReleaseRows(y - y % kChunk, y);
    }
    for (TOverviewLevel &l : levels)
        if (!l.writer->Commit(Error))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// BMP writer
// ---------------------------------------------------------------------------------------------

struct TBmpWriter::TImpl
{
    TImpl(const QString &Dest, int W, int H) : file(Dest), width(W), height(H) {}
    // QSaveFile writes to a temporary file and renames it on commit, so readers of the destination
    // never meet a half-written picture.
    QSaveFile file;
    int width;
    int height;
    int rows = 0;
    std::vector<unsigned char> row;
};

TBmpWriter::TBmpWriter(const QString &Dest, int Width, int Height) : d(std::make_unique<TImpl>(Dest, Width, Height))
{
}

// Destroying a writer without Commit discards the temporary file and leaves the destination
// untouched. The definition stands here because TImpl is complete only in this file.
TBmpWriter::~TBmpWriter() = default;

// Must succeed before the first row: it opens the file, writes the header and sizes the row
// buffer. The size field of a BMP has 32 bits, hence the limit on the total.
bool TBmpWriter::Begin(QString &Error)
{
    const qint64 stride = (qint64(d->width) * 3 + 3) / 4 * 4;
    const qint64 size = 54 + stride * d->height;
    if (d->width <= 0 || d->height <= 0 || size > 0xFFFFFFFFLL) {
        Error = QStringLiteral("рисунок слишком велик для файла BMP");
        return false;
    }
    if (!d->file.open(QIODevice::WriteOnly)) {
        Error = QStringLiteral("файл кэша не создается: %1").arg(d->file.fileName());
        qCWarning(lcRastr) << "cache file" << d->file.fileName() << d->file.errorString();
        return false;
    }
    unsigned char h[54] = {};
    h[0] = 'B';
    h[1] = 'M';
    PutU32(h + 2, quint32(size));
    PutU32(h + 10, 54);
    PutU32(h + 14, 40);
    PutU32(h + 18, quint32(d->width));
    // Rows arrive from the top and are written as they come, without seeking, so the height is
    // stored negative.
    PutU32(h + 22, quint32(-d->height)); // top-down
    PutU16(h + 26, 1);
    PutU16(h + 28, 24);
    PutU32(h + 34, quint32(stride * d->height));
    PutU32(h + 38, 3780);
    PutU32(h + 42, 3780);
    // The buffer is as long as the stride. WriteRowRGB fills only the pixel bytes, so the padding
    // at the end stays zero.
    d->row.assign(size_t(stride), 0);
    if (d->file.write(reinterpret_cast<const char *>(h), 54) != 54) {
        Error = QStringLiteral("ошибка записи файла кэша %1").arg(d->file.fileName());
        return false;
    }
    return true;
}

// Rgb must hold three bytes for each pixel of the width, without padding.
bool TBmpWriter::WriteRowRGB(const unsigned char *Rgb, QString &Error)
{
    unsigned char *o = d->row.data();
    for (int x = 0; x < d->width; ++x) {
        o[3 * x] = Rgb[3 * x + 2];
        o[3 * x + 1] = Rgb[3 * x + 1];
        o[3 * x + 2] = Rgb[3 * x];
    }
    if (d->file.write(reinterpret_cast<const char *>(o), qint64(d->row.size())) != qint64(d->row.size())) {
        Error = QStringLiteral("ошибка записи файла кэша %1").arg(d->file.fileName());
        return false;
    }
    ++d->rows;
    return true;
}

// A wrong row count is refused before the rename, so a decoder that stopped early cannot replace a
// good file.
bool TBmpWriter::Commit(QString &Error)
{
    if (d->rows != d->height) {
        Error = QStringLiteral("рисунок прочитан не полностью");
        return false;
    }
    if (!d->file.commit()) {
        Error = QStringLiteral("ошибка записи файла кэша %1").arg(d->file.fileName());
        qCWarning(lcRastr) << "cache file" << d->file.fileName() << d->file.errorString();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Band-by-band decoders
// ---------------------------------------------------------------------------------------------

namespace {

struct TJpegErr
{
    // Must stay the first member: JpegErrorExit turns the pointer to it back into a TJpegErr.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return, and its default one ends the process. The
// text is saved first, then control jumps back to the setjmp in StreamJpeg.
void JpegErrorExit(j_common_ptr c)
{
    auto *e = reinterpret_cast<TJpegErr *>(c->err);
    c->err->format_message(c, e->text);
    std::longjmp(e->jump, 1);
}

// Recoverable warnings from libjpeg neither print anything nor stop the decoding.
void JpegSilent(j_common_ptr, int) {}

// Rows are handed to Row in order; false with Error when the file cannot be read.
bool StreamJpeg(const QString &Src, const std::function<bool(int W, int H)> &Start,
                const std::function<bool(const unsigned char *)> &Row, QString &Error)
{
    FILE *f = std::fopen(QFile::encodeName(Src).constData(), "rb");
    if (!f) {
        Error = QStringLiteral("файл не открывается");
        return false;
    }
    jpeg_decompress_struct cinfo;
    TJpegErr err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegSilent;
    // Assigned after setjmp and read after a possible longjmp; without volatile its value there
    // would be indeterminate.
    unsigned char *volatile line = nullptr;
    // Any fatal libjpeg error below lands here, so everything taken so far is released in this
    // branch.
    if (setjmp(err.jump)) {
        qCWarning(lcRastr) << "JPEG" << Src << err.text;
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        std::free(line);
        Error = ReadFailed(QStringLiteral("повреждённый файл JPEG"));
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Grey and YCbCr pictures are converted by the library, so each pixel has the three bytes that
    // Row expects.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    bool ok = Start(int(cinfo.output_width), int(cinfo.output_height));
    line = static_cast<unsigned char *>(std::malloc(size_t(cinfo.output_width) * 3));
    while (ok && cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {line};
        jpeg_read_scanlines(&cinfo, rows, 1);
        ok = Row(line);
    }
    // Finishing before all scanlines are read is itself a libjpeg error; after a refused row,
    // destroying the object is enough.
    if (ok)
        jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    std::free(line);
    return ok;
}

void TiffSilent(const char *, const char *, va_list) {}

bool StreamTiff(const QString &Src, const std::function<bool(int W, int H)> &Start,
                const std::function<bool(const unsigned char *)> &Row, QString &Error)
{
    // These handlers are global in libtiff, so they hold for every other use of the library in the
    // process.
    TIFFSetErrorHandler(TiffSilent);
    TIFFSetWarningHandler(TiffSilent);
    TIFF *tif = TIFFOpen(QFile::encodeName(Src).constData(), "r");
    if (!tif) {
        Error = ReadFailed(QStringLiteral("повреждённый файл TIFF"));
        return false;
    }
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    char emsg[1024];
    // Missing size tags leave the zeros in place. The second test asks libtiff whether its RGBA
    // interface can convert this kind of file at all.
    if (w == 0 || h == 0 || !TIFFRGBAImageOK(tif, emsg)) {
        TIFFClose(tif);
        Error = ReadFailed(QStringLiteral("вид файла TIFF не поддерживается"));
        return false;
    }
    bool ok = Start(int(w), int(h));
    std::vector<unsigned char> rgb(size_t(w) * 3);
    // libtiff returns each pixel packed in 32 bits; the three colours are taken out and alpha is
    // dropped.
    auto putRow = [&](const uint32_t *src) {
        for (uint32_t x = 0; x < w; ++x) {
            rgb[3 * x] = TIFFGetR(src[x]);
            rgb[3 * x + 1] = TIFFGetG(src[x]);
            rgb[3 * x + 2] = TIFFGetB(src[x]);
        }
        return Row(rgb.data());
    };
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        // One row of tiles is gathered across the full width before its lines are passed on, since
        // a picture line runs through all of those tiles.
        std::vector<uint32_t> tile(size_t(tw) * th), band(size_t(w) * th);
        for (uint32_t y = 0; ok && y < h; y += th) {
            const uint32_t rows = std::min(th, h - y);
            for (uint32_t x = 0; ok && x < w; x += tw) {
                if (!TIFFReadRGBATile(tif, x, y, tile.data())) {
                    ok = false;
                    Error = ReadFailed(QStringLiteral("повреждённый файл TIFF"));
                    break;
                }
                // Tiles at the right edge reach past the picture: with a width of 1000 and tiles
                // of 256, the last one gives 232 columns. A clipped tile keeps its full layout, so
                // its top row is still found at th - 1.
                const uint32_t cols = std::min(tw, w - x);
                // the tile's rows run from its bottom
                for (uint32_t r = 0; r < rows; ++r)
                    std::memcpy(&band[size_t(r) * w + x], &tile[size_t(th - 1 - r) * tw], cols * 4);
            }
            for (uint32_t r = 0; ok && r < rows; ++r)
                ok = putRow(&band[size_t(r) * w]);
        }
    } else {
        uint32_t rps = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
        // Without the tag the default is the largest 32 bit number, meaning a single strip; the
        // clamp keeps the buffer to the picture's height. The lower bound of 1 makes the loop
        // advance.
        rps = std::clamp<uint32_t>(rps, 1, h);
        std::vector<uint32_t> strip(size_t(w) * rps);
        for (uint32_t y = 0; ok && y < h; y += rps) {
            if (!TIFFReadRGBAStrip(tif, y, strip.data())) {
                ok = false;
                Error = ReadFailed(QStringLiteral("повреждённый файл TIFF"));
                break;
            }
            // The last strip may be shorter and is laid out by its real row count: of 40 rows in
            // strips of 16 it has 8, and its top row is at index 7.
            const uint32_t rows = std::min(rps, h - y);
            // the strip's rows run from its bottom
            for (uint32_t r = 0; ok && r < rows; ++r)
                ok = putRow(&strip[size_t(rows - 1 - r) * w]);
        }
    }
    TIFFClose(tif);
    return ok;
}

struct TPngErr
{
    std::jmp_buf jump;
};

// libpng also requires that its error handler does not return; the jump target comes from the
// pointer given when the read struct was created.
void PngError(png_structp p, png_const_charp msg)
{
    qCWarning(lcRastr) << "PNG" << msg;
    std::longjmp(static_cast<TPngErr *>(png_get_error_ptr(p))->jump, 1);
}
void PngWarning(png_structp, png_const_charp) {}

bool StreamPng(const QString &Src, const std::function<bool(int W, int H)> &Start,
               const std::function<bool(const unsigned char *)> &Row, QString &Error)
{
    FILE *f = std::fopen(QFile::encodeName(Src).constData(), "rb");
    if (!f) {
        Error = QStringLiteral("файл не открывается");
        return false;
    }
    TPngErr err;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, PngError, PngWarning);
    png_infop info = png_create_info_struct(png);
    unsigned char *volatile line = nullptr;
    volatile bool interlaced = false;
    if (setjmp(err.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        std::free(line);
        Error = ReadFailed(QStringLiteral("повреждённый файл PNG"));
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Interlaced rows are complete only after several passes over the picture, which does not fit
    // handing each row on once, in order.
    interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    bool ok = !interlaced;
    if (!ok)
        Error = QStringLiteral("чересстрочный рисунок PNG такого размера не поддерживается");
    if (ok) {
        // Together these settings bring palette, grey and 16 bit pictures to three bytes per pixel
        // without alpha. They must be set before png_read_update_info, which makes
        // png_get_rowbytes report the converted row length.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_strip_alpha(png);
        png_read_update_info(png, info);
        ok = Start(int(w), int(h));
        line = static_cast<unsigned char *>(std::malloc(png_get_rowbytes(png, info)));
        for (png_uint_32 y = 0; ok && y < h; ++y) {
            png_read_row(png, line, nullptr);
            ok = Row(line);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    std::free(line);
    return ok;
}

} // namespace

// Picks the decoder by the file's first bytes, not its extension. Small pictures are read whole by
// Qt, large ones by a row decoder if there is one for the format; Dest is replaced only when every
// row has been written.
bool ConvertToBmp(const QString &Src, const QString &Dest, QString &Error)
{
    QFile probe(Src);
    if (!probe.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("файл не открывается");
        return false;
    }
    const QByteArray magic = probe.read(8);
    probe.close();
    QImageReader reader(Src);
    // The orientation tag is ignored, so pixel positions match the stored picture, as they do with
    // the row decoders.
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    const bool isJpeg = magic.startsWith("\xFF\xD8");
    // classic and big TIFF
    const bool isTiff = magic.startsWith("II*") || magic.startsWith(QByteArray("MM\x00*", 4)) || magic.startsWith("II+")
                        || magic.startsWith(QByteArray("MM\x00+", 4));
    const bool isPng = magic.startsWith("\x89PNG");
    // A size Qt cannot tell counts as large, so such a picture is not decoded whole at once. 4096
    // x 4096 is exactly the default bound and is still read whole; one more column is not.
    const bool large = !size.isValid() || qint64(size.width()) * size.height() > RastrDecodeWholeBound;
    std::unique_ptr<TBmpWriter> writer;
    // The writer is created only here, once the decoder knows the size.
    auto start = [&](int w, int h) {
        writer = std::make_unique<TBmpWriter>(Dest, w, h);
        return writer->Begin(Error);
    };
    auto row = [&](const unsigned char *rgb) { return writer->WriteRowRGB(rgb, Error); };
    // If decoding fails, Commit is skipped and the writer is dropped with its temporary file.
    auto stream = [&] {
        const bool ok = isJpeg ? StreamJpeg(Src, start, row, Error) : isTiff ? StreamTiff(Src, start, row, Error) : StreamPng(Src, start, row, Error);
        return ok && writer->Commit(Error);
    };
    if (large && (isJpeg || isTiff || isPng))
        return stream();
    if (large) {
        Error = size.isValid() ? QStringLiteral("рисунок такого размера в этом формате не поддерживается")
                               : ReadFailed(QStringLiteral("формат файла не распознан"));
        return false;
    }
    QImage img = reader.read();
    // what the plug-in cannot read (a tiled TIFF of some writers) the band readers may
    if (img.isNull() && (isJpeg || isTiff || isPng))
        return stream();
    if (img.isNull()) {
        qCWarning(lcRastr) << "picture" << Src << reader.errorString();
        Error = ReadFailed(QStringLiteral("файл повреждён или его вид не поддерживается"));
        return false;
    }
    if (img.hasAlphaChannel()) {
        // transparent parts of the picture become white, as on a sheet
        QImage flat(img.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so drawing is finished before
        // flat is used.
        QPainter(&flat).drawImage(0, 0, img);
        img = flat;
    } else {
        img = img.convertToFormat(QImage::Format_RGB888);
    }
    if (!start(img.width(), img.height()))
        return false;
    for (int y = 0; y < img.height(); ++y)
        if (!row(img.constScanLine(y)))
            return false;
    return writer->Commit(Error);
}
