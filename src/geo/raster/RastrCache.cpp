#include "geo/raster/RastrCache.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QLoggingCategory>
#include <QSaveFile>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

Q_LOGGING_CATEGORY(lcRastr, "velmor.rastr")

qint64 RastrDecodeWholeBound = 4096LL * 4096;

namespace {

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
    Unmap();
    if (fFd >= 0)
        ::close(fFd);
}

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
    std::shared_ptr<TMappedBmp> b(new TMappedBmp);
    b->fFd = fd;
    unsigned char h[54];
    if (::pread(fd, h, sizeof h, 0) != qint64(sizeof h) || h[0] != 'B' || h[1] != 'M')
        return fail(QStringLiteral("не является файлом BMP"));
    const qint64 fileSize = QFileInfo(FileName).size();
    const quint32 offset = U32(h + 10);
    const quint32 hdr = U32(h + 14);
    const qint32 w = qint32(U32(h + 18));
    const qint32 hh = qint32(U32(h + 22));
    const quint16 bpp = U16(h + 28);
    const quint32 comp = U32(h + 30);
    if (hdr < 40 || w <= 0 || hh == 0 || hh == INT32_MIN || (bpp != 24 && bpp != 32) || (comp != 0 && !(comp == 3 && bpp == 32)))
        return fail(QStringLiteral("формат BMP не поддерживается"));
    b->fWidth = w;
    b->fHeight = hh < 0 ? -hh : hh;
    b->fTopDown = hh < 0;
    b->fBpp = bpp / 8;
    b->fStride = (qint64(w) * b->fBpp + 3) / 4 * 4;
    b->fDataOffset = offset;
    if (qint64(offset) + b->fStride * b->fHeight > fileSize)
        return fail(QStringLiteral("файл BMP обрезан"));
    return b;
}

bool TMappedBmp::MapRows(int R0, int R1)
{
    Unmap();
    R0 = std::clamp(R0, 0, fHeight - 1);
    R1 = std::clamp(R1, 0, fHeight - 1);
    if (R1 < R0)
        std::swap(R0, R1);
    const int f0 = fTopDown ? R0 : fHeight - 1 - R1;
    const int f1 = fTopDown ? R1 : fHeight - 1 - R0;
    const long page = ::sysconf(_SC_PAGESIZE);
    const qint64 start = fDataOffset + qint64(f0) * fStride;
    const qint64 aligned = start / page * page;
    const qint64 len = qint64(f1 - f0 + 1) * fStride + (start - aligned);
    void *m = ::mmap(nullptr, size_t(len), PROT_READ, MAP_PRIVATE, fFd, aligned);
    if (m == MAP_FAILED)
        return false;
    fMap = m;
    fMapLen = size_t(len);
    fBand = static_cast<const unsigned char *>(m) + (start - aligned);
    fBandFirst = f0;
    return true;
}

void TMappedBmp::Unmap()
{
    if (fMap)
        ::munmap(fMap, fMapLen);
    fMap = nullptr;
    fMapLen = 0;
    fBand = nullptr;
}

// ---------------------------------------------------------------------------------------------
// BMP writer
// ---------------------------------------------------------------------------------------------

struct TBmpWriter::TImpl
{
    TImpl(const QString &Dest, int W, int H) : file(Dest), width(W), height(H) {}
    QSaveFile file;
    int width;
    int height;
    int rows = 0;
    std::vector<unsigned char> row;
};

TBmpWriter::TBmpWriter(const QString &Dest, int Width, int Height) : d(std::make_unique<TImpl>(Dest, Width, Height))
{
}

TBmpWriter::~TBmpWriter() = default;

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
    PutU32(h + 22, quint32(-d->height)); // top-down
    PutU16(h + 26, 1);
    PutU16(h + 28, 24);
    PutU32(h + 34, quint32(stride * d->height));
    PutU32(h + 38, 3780);
    PutU32(h + 42, 3780);
    d->row.assign(size_t(stride), 0);
    if (d->file.write(reinterpret_cast<const char *>(h), 54) != 54) {
        Error = QStringLiteral("ошибка записи файла кэша %1").arg(d->file.fileName());
        return false;
    }
    return true;
}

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
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr c)
{
    auto *e = reinterpret_cast<TJpegErr *>(c->err);
    c->err->format_message(c, e->text);
    std::longjmp(e->jump, 1);
}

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
    unsigned char *volatile line = nullptr;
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
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    bool ok = Start(int(cinfo.output_width), int(cinfo.output_height));
    line = static_cast<unsigned char *>(std::malloc(size_t(cinfo.output_width) * 3));
    while (ok && cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {line};
        jpeg_read_scanlines(&cinfo, rows, 1);
        ok = Row(line);
    }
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
    if (w == 0 || h == 0 || !TIFFRGBAImageOK(tif, emsg)) {
        TIFFClose(tif);
        Error = ReadFailed(QStringLiteral("вид файла TIFF не поддерживается"));
        return false;
    }
    bool ok = Start(int(w), int(h));
    std::vector<unsigned char> rgb(size_t(w) * 3);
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
        std::vector<uint32_t> tile(size_t(tw) * th), band(size_t(w) * th);
        for (uint32_t y = 0; ok && y < h; y += th) {
            const uint32_t rows = std::min(th, h - y);
            for (uint32_t x = 0; ok && x < w; x += tw) {
                if (!TIFFReadRGBATile(tif, x, y, tile.data())) {
                    ok = false;
                    Error = ReadFailed(QStringLiteral("повреждённый файл TIFF"));
                    break;
                }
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
        rps = std::clamp<uint32_t>(rps, 1, h);
        std::vector<uint32_t> strip(size_t(w) * rps);
        for (uint32_t y = 0; ok && y < h; y += rps) {
            if (!TIFFReadRGBAStrip(tif, y, strip.data())) {
                ok = false;
                Error = ReadFailed(QStringLiteral("повреждённый файл TIFF"));
                break;
            }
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
    interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    bool ok = !interlaced;
    if (!ok)
        Error = QStringLiteral("чересстрочный рисунок PNG такого размера не поддерживается");
    if (ok) {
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
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    const bool isJpeg = magic.startsWith("\xFF\xD8");
    // classic and big TIFF
    const bool isTiff = magic.startsWith("II*") || magic.startsWith(QByteArray("MM\x00*", 4)) || magic.startsWith("II+")
                        || magic.startsWith(QByteArray("MM\x00+", 4));
    const bool isPng = magic.startsWith("\x89PNG");
    const bool large = !size.isValid() || qint64(size.width()) * size.height() > RastrDecodeWholeBound;
    std::unique_ptr<TBmpWriter> writer;
    auto start = [&](int w, int h) {
        writer = std::make_unique<TBmpWriter>(Dest, w, h);
        return writer->Begin(Error);
    };
    auto row = [&](const unsigned char *rgb) { return writer->WriteRowRGB(rgb, Error); };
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
