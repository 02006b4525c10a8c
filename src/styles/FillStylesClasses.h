#pragma once
// Fill styles: a picture pattern that fills polygons, optionally with one colour of the picture
// transparent and over the painted object's background colour; and the library of all fill
// styles, loaded from the server, synchronised and exchanged as .vlf files.
#include "geo/VLGeometry.h"
#include "styles/StyleLibrary.h"
#include <QByteArray>
#include <QImage>
#include <QString>

class QPainter;
class TClientDataSet;

class TFillStyle
{
public:
    // The server's rows: LineStyles modes 10 (all), 11 (new), 12 (one), 13 (delete); Synhro kind 4.
    static constexpr int ListMode = 10, NewMode = 11, OneMode = 12, DeleteMode = 13, SynhroKind = 4;

    TFillStyle() = default;
    TFillStyle(const TFillStyle &) = delete;
    TFillStyle &operator=(const TFillStyle &) = delete;

    int Id = 0;
    QString Caption;
    QImage Image;
    bool IsTransp = false;
    int TranspColor = 0xFFFFFF;
    bool UseFon = false;

    // "Id", "Caption", "IsTransparent", "TranspColor", "UseFon", "Pic" (BMP); a picture that does
    // not decode leaves the style without one and says so on the message line.
    void LoadFromBase(TClientDataSet &_CDS);
    // Stores the style (a new one when Id < 1, receiving its id); a refusal shows
    // "Ошибка сохранения!" once and gives false.
    bool SaveToBase();
    // Re-reads the whole style in place.
    void Update();

    // The exchange file: caption length (UTF-16 units), caption, flags, colour, then one whole
    // BMP file image. ToFile writes all or nothing; both raise ETextError naming the file.
    void ToFile(const QString &_FileName) const;
    // Refuses (ETextError, the style unchanged) a file whose caption length is negative or runs
    // past the end, or whose rest is not one whole BMP image. Id is kept.
    void FromFile(const QString &_FileName);
    QByteArray ToBytes() const;
    // False, the style unchanged, for bytes that are not a whole exchange file.
    bool FromBytes(const QByteArray &Bytes);

    // Fills the polygon (screen points) on the canvas with the current pen; _FonColor is the
    // background of a transparent style with UseFon.
    void Paint(QPainter *_Cnv, const TPointsArr &_Pix, int _FonColor) const;
};

// The BMP file image of a picture; empty for an empty picture.
QByteArray BmpBytes(const QImage &Image);
// A picture from exactly one whole BMP file image (its size field equal to the bytes given);
// false otherwise.
bool ReadWholeBmp(const QByteArray &Bytes, QImage &Image);

class TFillStylesManadger : public TStyleLibrary<TFillStyle>
{
public:
    // Writes <_Path>/<caption>.vlf; nothing when the id is absent. Raises ETextError for a caption
    // that makes no file name or a failed write (no file is left).
    void ExportStyle(int _Id, const QString &_Path);
    // Reads a .vlf file and stores it as a new style. A refused file raises ETextError naming it,
    // and nothing reaches the library or the server. Returns the new style (none when the server
    // refused it).
    TFillStyle *ImportStyle(const QString &_FileName);
};

extern TFillStylesManadger FillStylesManadger;
