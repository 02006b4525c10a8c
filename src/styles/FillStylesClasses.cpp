/*
 * Stores, exchanges and draws fill styles, that is, a pattern picture with its transparency rules.
 * A style is filled from a database row or from the bytes of an exchange file, and its picture is
 * converted to RGB32 on both ways in. ToBytes and FromBytes share one fixed layout and have to be
 * changed together. Paint either tiles the picture straight onto the canvas or builds a temporary
 * image in which one colour becomes transparent. The library accepts an imported style only after
 * it has been saved.
 */
#include "styles/FillStylesClasses.h"
#include "styles/StyleFiles.h"
#include "schemcore/ModelMessages.h"
#include "schemcore/VLColors.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPolygon>
#include <QtEndian>
#include <algorithm>

TFillStylesManadger FillStylesManadger;

namespace {

constexpr int kBmpFileHeader = 14;

QPolygon ToPolygon(const TPointsArr &Pix)
{
    QPolygon poly;
    poly.reserve(qsizetype(Pix.size()));
    for (const TPoint &p : Pix)
        poly << p.toQPoint();
    return poly;
}

} // namespace

QByteArray BmpBytes(const QImage &Image)
{
    QByteArray bytes;
    if (Image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, "BMP");
    return bytes;
}

bool ReadWholeBmp(const QByteArray &Bytes, QImage &Image)
{
    if (Bytes.size() < kBmpFileHeader || !Bytes.startsWith("BM"))
        return false;
    // Bytes 2 to 5 of a BMP hold the file's length, so a picture that was cut short or has extra
    // bytes behind it is refused before decoding.
    if (qFromLittleEndian<quint32>(Bytes.constData() + 2) != quint32(Bytes.size()))
        return false;
    QImage img;
    if (!img.loadFromData(Bytes, "BMP") || img.isNull())
        return false;
    Image = img.convertToFormat(QImage::Format_RGB32);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TFillStyle
// ---------------------------------------------------------------------------------------------

void TFillStyle::LoadFromBase(TClientDataSet &_CDS)
{
    Id = _CDS.FieldByName(QStringLiteral("Id")).AsInteger();
    Caption = _CDS.FieldByName(QStringLiteral("Caption")).AsString();
    IsTransp = _CDS.FieldByName(QStringLiteral("IsTransparent")).AsBoolean();
    TranspColor = _CDS.FieldByName(QStringLiteral("TranspColor")).AsInteger();
    UseFon = _CDS.FieldByName(QStringLiteral("UseFon")).AsBoolean();
    try {
        TDM::LoadBitmapFromField(Image, _CDS.FieldByName(QStringLiteral("Pic")));
        if (!Image.isNull())
            Image = Image.convertToFormat(QImage::Format_RGB32);
    } catch (const EDatabaseError &) {
        // A broken picture costs only the picture: the fields read above stay valid and the style
        // remains usable.
        Image = QImage();
        AddMessageLine(QStringLiteral("Стиль заливки %1: рисунок не читается, стиль загружен без рисунка").arg(Id));
    }
}

bool TFillStyle::SaveToBase()
{
    return SaveStyleRow(DM->cdsDop, QStringLiteral("LineStyles"), Id, 0, NewMode, OneMode, [this](TClientDataSet &ds) {
        ds.FieldByName(QStringLiteral("Caption")).SetAsString(Caption);
        ds.FieldByName(QStringLiteral("IsTransparent")).SetAsBoolean(IsTransp);
        ds.FieldByName(QStringLiteral("TranspColor")).SetAsInteger(TranspColor);
        ds.FieldByName(QStringLiteral("UseFon")).SetAsBoolean(UseFon);
        TDM::SaveBitmapToField(Image, ds.FieldByName(QStringLiteral("Pic")));
    });
}

void TFillStyle::Update()
{
    ReloadStyle(*this);
}

QByteArray TFillStyle::ToBytes() const
{
    // Layout, little-endian, for a caption of n characters: length (4 bytes), caption (2n),
    // transparency flag (1), colour (4), background flag (1), then the BMP up to the end.
    QByteArray out;
    auto int32 = [&out](qint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    int32(qint32(Caption.size()));
    for (QChar c : Caption) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    out.append(char(IsTransp ? 1 : 0));
    int32(TranspColor);
    out.append(char(UseFon ? 1 : 0));
    out.append(BmpBytes(Image));
    return out;
}

bool TFillStyle::FromBytes(const QByteArray &Bytes)
{
    const qint64 size = Bytes.size();
    if (size < 4)
        return false;
    const qint32 n = qFromLittleEndian<qint32>(Bytes.constData());
    // The 6 bytes are the two flags and the colour. Computing in 64 bits keeps a huge n from
    // wrapping round and passing the test.
    if (n < 0 || 4 + 2 * qint64(n) + 6 > size)
        return false;
    const char *d = Bytes.constData();
    QImage img;
    // For n = 3 the caption takes bytes 4 to 9, the flag 10, the colour 11 to 14, the background
    // flag 15, and the picture starts at 16.
    const qint64 pic = 10 + 2 * qint64(n);
    if (!ReadWholeBmp(Bytes.mid(pic), img))
        return false;
    QString cap(n, Qt::Uninitialized);
    // Low byte first: 1F 04 gives U+041F. The uchar casts keep bytes above 7F from being
    // sign-extended into the other half.
    for (qint32 i = 0; i < n; ++i)
        cap[i] = QChar(ushort(uchar(d[4 + 2 * i]) | (uchar(d[5 + 2 * i]) << 8)));
    // The fields are changed only from here on, after every check, so refused bytes leave the
    // style as it was.
    Caption = cap;
    IsTransp = d[4 + 2 * n] != 0;
    TranspColor = qFromLittleEndian<qint32>(d + 5 + 2 * n);
    UseFon = d[9 + 2 * n] != 0;
    Image = img;
    return true;
}

void TFillStyle::ToFile(const QString &_FileName) const
{
    WriteWholeFile(_FileName, ToBytes());
}

void TFillStyle::FromFile(const QString &_FileName)
{
    // Throws ETextError for unsuitable content, so callers must be ready for the exception.
    if (!FromBytes(ReadWholeFile(_FileName)))
        throw ETextError(QStringLiteral("Файл \"%1\" не является файлом стиля заливки").arg(QDir::toNativeSeparators(_FileName)));
}

void TFillStyle::Paint(QPainter *_Cnv, const TPointsArr &_Pix, int _FonColor) const
{
    if (!_Cnv || _Pix.empty())
        return;
    const QPolygon poly = ToPolygon(_Pix);
    QPainter &cnv = *_Cnv;
    if (!IsTransp) {
        // the pattern is tiled from the canvas origin
        cnv.save();
        // Without a picture the brush is empty and only the outline is drawn, with the pen the
        // canvas already has.
        cnv.setBrush(Image.isNull() ? QBrush() : QBrush(Image));
        cnv.setBrushOrigin(0, 0);
        cnv.drawPolygon(poly, Qt::OddEvenFill);
        cnv.restore();
        return;
    }
    // The background goes down first; the pattern drawn later lets it show through where its
    // pixels are transparent.
    if (UseFon) {
        cnv.save();
        cnv.setBrush(ColorToQColor(_FonColor));
        cnv.drawPolygon(poly, Qt::OddEvenFill);
        cnv.restore();
    }
    const QRect box = poly.boundingRect();
    // The picture's box: from the least to the greatest point (the far edges excluded).
    const QRect full(box.topLeft(), QSize(box.width() - 1, box.height() - 1));
    if (full.isEmpty())
        return;
    // Only the part that can reach the canvas is made: a far-out polygon must not claim memory
    // for pixels nobody sees. The pattern stays anchored at the box's corner.
    QRect visible = cnv.combinedTransform().inverted().mapRect(QRect(0, 0, cnv.device()->width(), cnv.device()->height()));
    if (cnv.hasClipping())
        visible &= cnv.clipBoundingRect().toAlignedRect();
    const QRect part = full & visible;
    if (part.isEmpty())
        return;
    QImage tmp(part.size(), QImage::Format_ARGB32);
    const QRgb transp = ColorToQColor(TranspColor).rgb();
    // Everything outside the polygon keeps the transparent colour and so vanishes in the loop
    // below; without a picture that is the whole image.
    tmp.fill(transp);
    if (!Image.isNull()) {
        // Antialiasing stays off, as it is by default: blended edge pixels would no longer equal
        // the transparent colour and would show as a fringe.
        QPainter p(&tmp);
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(Image));
        // Moves the tiling by the part that was cut off: with the box at -100 and the visible part
        // at 0 the origin is -100, so the pattern does not shift when the canvas is scrolled.
        p.setBrushOrigin(full.left() - part.left(), full.top() - part.top());
        p.drawPolygon(poly.translated(-part.left(), -part.top()), Qt::OddEvenFill);
    }
    for (int y = 0; y < tmp.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(tmp.scanLine(y));
        // Only the colour bits are compared. A match becomes fully transparent, and any other
        // pixel is made fully opaque.
        for (int x = 0; x < tmp.width(); ++x)
            line[x] = (line[x] & 0xFFFFFF) == (transp & 0xFFFFFF) ? 0 : (line[x] | 0xFF000000);
    }
    cnv.drawImage(part.topLeft(), tmp);
}

// ---------------------------------------------------------------------------------------------
// Library
// ---------------------------------------------------------------------------------------------

void TFillStylesManadger::ExportStyle(int _Id, const QString &_Path)
{
    // An unknown Id writes nothing and raises no error.
    if (const TFillStyle *s = GetById(_Id))
        s->ToFile(ExchangeFilePath(_Path, s->Caption, QStringLiteral(".vlf")));
}

TFillStyle *TFillStylesManadger::ImportStyle(const QString &_FileName)
{
    auto s = std::make_unique<TFillStyle>();
    // An unsuitable file throws here, before anything is stored; the unique_ptr then frees the
    // style.
    s->FromFile(_FileName);
    // Only a stored style joins the library.
    if (!s->SaveToBase())
        return nullptr;
    // Ownership passes to the library with this call; the pointer returned is not for the caller
    // to delete.
    return Append(std::move(s));
}
