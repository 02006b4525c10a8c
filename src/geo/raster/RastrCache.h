#pragma once
// The BMP files a raster background reads: an uncompressed 24- or 32-bit BMP mapped into memory
// whole and read only (only the pages of the pixels sampled become resident), its overview (reduced
// copies written beside the cache), and the conversion of a BMP, PNG, GIF, JPEG or TIFF picture
// into such a file. Small pictures are decoded whole by the image plug-ins; larger ones are
// converted band by band (JPEG, TIFF, non-interlaced PNG), so no large picture is ever held whole
// in memory.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TMappedBmp
{
public:
    ~TMappedBmp();
    TMappedBmp(const TMappedBmp &) = delete;
    TMappedBmp &operator=(const TMappedBmp &) = delete;

    // Maps a BMP this class can read (uncompressed, 24 or 32 bits per pixel); none with the
    // reason in Error otherwise.
    static std::shared_ptr<TMappedBmp> Open(const QString &FileName, QString *Error = nullptr);

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    int Bpp() const { return fBpp; }
    // Row Y (counted from the top): B, G, R bytes of each pixel, Bpp apart.
    const unsigned char *Row(int Y) const { return fTop + qint64(Y) * fRowStep; }
    // 0x00RRGGBB of a pixel.
    std::uint32_t Pixel(int X, int Y) const
    {
        const unsigned char *p = Row(Y) + qint64(X) * fBpp;
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
    // Pixel, noting the part of the file it made resident.
    std::uint32_t Sample(int X, int Y)
    {
        NoteTile(Tile(X, Y));
        return Pixel(X, Y);
    }
    // The part of the file that holds a pixel, and its noting (Sample's, in two steps: pixels
    // read beside each other are noted after).
    size_t Tile(int X, int Y) const { return size_t(Y >> kTileRowsLog) * fTilesPerRow + size_t((qint64(X) * fBpp) >> kTileBytesLog); }
    void NoteTile(size_t T)
    {
        std::uint8_t &t = fTiles[T];
        fTouched += !t;
        t = 1;
    }
    // Gives the resident pages back when the parts noted since the last time add up to more
    // than Budget bytes (the file stays mapped; a later read maps its page again).
    void Settle(qint64 Budget);
    // Gives back the resident pages of rows R0..R1.
    void ReleaseRows(int R0, int R1);
    // Whether the file is still the one mapped: not cut short (reading past its end would
    // kill the process) nor written since.
    bool Intact() const;
    // The file's identity: its inode and length when mapped (a file written anew under the same
    // name by a rename has another inode).
    quint64 FileNo() const { return fIno; }
    qint64 FileBytes() const { return qint64(fMapLen); }

private:
    TMappedBmp() = default;
    int fFd = -1;
    qint64 fMTimeNs = 0;
    quint64 fIno = 0;
    static constexpr int kTileRowsLog = 4;
    static constexpr int kTileBytesLog = 13;
    int fWidth = 0;
    int fHeight = 0;
    int fBpp = 3;
    qint64 fStride = 0;
    qint64 fDataOffset = 0;
    bool fTopDown = false;
    void *fMap = nullptr;
    size_t fMapLen = 0;
    const unsigned char *fTop = nullptr; // the top row
    qint64 fRowStep = 0;                 // from a row to the one below
    // parts of the file read since the pages were last given back: 16 rows by 8 KB each
    std::vector<std::uint8_t> fTiles;
    size_t fTilesPerRow = 1;
    qint64 fTouched = 0;
};

// Pictures of more pixels than this get an overview (tests lower it).
extern qint64 RastrOverviewBound;
// The parts a drawing's rows are sampled in beside each other; 0: as many as the free cores take
// (tests set it).
extern int RastrDrawBands;

// The overview of a picture: level k (1..) keeps one pixel, the mean of the picture's block of
// 2^k x 2^k pixels it covers, as a top-down 24-bit BMP. Levels go on while the larger side of a
// level keeps at least 256 pixels.
int OverviewLevels(int Width, int Height);
// The file of level Level beside Base (the name of the picture in the cache folder).
QString OverviewName(const QString &Base, int Level);
// Writes levels 1..Levels of Bmp as OverviewName(Base, k), reading the picture once row by row;
// nothing is left of a level not written. False with a Russian reason in Error.
bool MakeOverview(TMappedBmp &Bmp, const QString &Base, int Levels, QString &Error);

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
