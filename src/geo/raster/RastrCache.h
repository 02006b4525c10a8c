#pragma once
// The BMP files a raster background reads: an uncompressed 24- or 32-bit BMP mapped into memory
// a band of rows at a time (only the pixels sampled are read), and the conversion of a BMP, PNG,
// GIF, JPEG or TIFF picture into such a file. Small pictures are decoded whole by the image
// plug-ins; larger ones are converted band by band (JPEG, TIFF, non-interlaced PNG), so no large
// picture is ever held whole in memory.
#include <QString>
#include <cstdint>
#include <memory>

class TMappedBmp
{
public:
    ~TMappedBmp();
    TMappedBmp(const TMappedBmp &) = delete;
    TMappedBmp &operator=(const TMappedBmp &) = delete;

    // Opens a BMP this class can map (uncompressed, 24 or 32 bits per pixel); none with the
    // reason in Error otherwise.
    static std::shared_ptr<TMappedBmp> Open(const QString &FileName, QString *Error = nullptr);

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    // Maps rows R0..R1 (counted from the top, clamped to the picture) for Pixel; the previous
    // band is released. False when the mapping fails.
    bool MapRows(int R0, int R1);
    void Unmap();
    // 0x00RRGGBB of a pixel within the mapped band.
    std::uint32_t Pixel(int X, int Y) const
    {
        const int fr = fTopDown ? Y : fHeight - 1 - Y;
        const unsigned char *p = fBand + qint64(fr - fBandFirst) * fStride + qint64(X) * fBpp;
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }

private:
    TMappedBmp() = default;
    int fFd = -1;
    int fWidth = 0;
    int fHeight = 0;
    int fBpp = 3;
    qint64 fStride = 0;
    qint64 fDataOffset = 0;
    bool fTopDown = false;
    // the mapped band: file rows fBandFirst.. (file order), fBand points at the first
    void *fMap = nullptr;
    size_t fMapLen = 0;
    const unsigned char *fBand = nullptr;
    int fBandFirst = 0;
};

// Pictures whose decoded size stays at or under this many pixels are decoded whole (4096 x 4096;
// tests lower it to reach the band-by-band readers with small pictures).
extern qint64 RastrDecodeWholeBound;

// Converts a picture into a top-down 24-bit BMP file Dest, written under a side name and renamed,
// so that a failure leaves no file. The reader is chosen by the file's content. False with a
// Russian reason in Error.
bool ConvertToBmp(const QString &Src, const QString &Dest, QString &Error);

// Writes rows of 0x00RRGGBB pixels (or RGB bytes) into a top-down 24-bit BMP, whole or nothing:
// the tiles of the tile backgrounds use it too.
class TBmpWriter
{
public:
    TBmpWriter(const QString &Dest, int Width, int Height);
    ~TBmpWriter();
    TBmpWriter(const TBmpWriter &) = delete;
    TBmpWriter &operator=(const TBmpWriter &) = delete;
    bool Begin(QString &Error);
    // One row of Width pixels, R G B bytes each, top row first.
    bool WriteRowRGB(const unsigned char *Rgb, QString &Error);
    // Renames the side file onto Dest once every row was written.
    bool Commit(QString &Error);

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};
