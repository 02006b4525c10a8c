/*
 * Turns the bytes of a document into pictures, with the kind taken from the file extension and not
 * from the content. DocPicture decodes raster files through Qt and draws the vector kinds that
 * have a reader. DocPreviewBmp uses it for raster files only; PDF and CAD kinds get a stock
 * picture without their bytes being looked at. The file dialog, the save name and the size message
 * used with documents are here too.
 */
#include "cards/common/DocPictures.h"
#include "geo/vector/VectDrawing.h"
#include <QBuffer>
#include <QFileDialog>
#include <QPainter>
#include <QRegularExpression>

std::function<QString(QWidget *Owner, const QString &Filter, const QString &Proposed, bool Save)> ChooseFile =
    [](QWidget *Owner, const QString &Filter, const QString &Proposed, bool Save) {
        return Save ? QFileDialog::getSaveFileName(Owner, QString(), Proposed, Filter)
                    : QFileDialog::getOpenFileName(Owner, QString(), Proposed, Filter);
    };

TDocKind DocKindOf(const QString &Ext)
{
    static const QStringList hpgl = {QStringLiteral(".plt"), QStringLiteral(".hgl"), QStringLiteral(".rtl"), QStringLiteral(".hg"),
                                     QStringLiteral(".plo"), QStringLiteral(".hp"), QStringLiteral(".hp1"), QStringLiteral(".hp2"),
                                     QStringLiteral(".hpg"), QStringLiteral(".hpgl"), QStringLiteral(".hpgl2"), QStringLiteral(".gl2"),
                                     QStringLiteral(".prn"), QStringLiteral(".spl")};
    // Folding the case lets one lower-case table serve ".JPG" and ".jpg"; the dot takes part in
    // the comparison, so "jpg" gives None.
    const QString e = Ext.toLower();
    if (e == QLatin1String(".dxf"))
        return TDocKind::Dxf;
    if (e == QLatin1String(".dwg"))
        return TDocKind::Dwg;
    if (hpgl.contains(e))
        return TDocKind::Hpgl;
    if (e == QLatin1String(".svg") || e == QLatin1String(".svgz"))
        return TDocKind::Svg;
    if (e == QLatin1String(".cgm"))
        return TDocKind::Cgm;
    if (e == QLatin1String(".jpg") || e == QLatin1String(".jpeg"))
        return TDocKind::Jpeg;
    if (e == QLatin1String(".bmp"))
        return TDocKind::Bmp;
    if (e == QLatin1String(".pdf"))
        return TDocKind::Pdf;
    return TDocKind::None;
}

bool IsCadKind(TDocKind Kind)
{
    return Kind == TDocKind::Dxf || Kind == TDocKind::Dwg || Kind == TDocKind::Hpgl || Kind == TDocKind::Svg || Kind == TDocKind::Cgm;
}

bool DocKindSupported(const QString &Ext)
{
    // An empty extension is accepted although its kind is None; such a document gets a blank
    // preview.
    return Ext.isEmpty() || DocKindOf(Ext) != TDocKind::None;
}

QImage DocPicture(const QByteArray &Data, const QString &Ext, const QSize &DrawingSize, bool &Read)
{
    // Cleared only when decoding was tried and failed, so a null picture with Read still true
    // means a kind that is not drawn here.
    Read = true;
    const TDocKind kind = DocKindOf(Ext);
    if (kind == TDocKind::Jpeg || kind == TDocKind::Bmp) {
        QImage img = QImage::fromData(Data, kind == TDocKind::Jpeg ? "JPG" : "BMP");
        Read = !img.isNull();
        return img;
    }
    if (kind != TDocKind::Dxf && kind != TDocKind::Hpgl && kind != TDocKind::Svg)
        return QImage();
    bool known = false;
    QString error;
    // A ".svgz" file is handed over as ".svg"; the other kinds keep their own extension.
    std::unique_ptr<TVectDrawing> drawing = ReadVectDrawingBytes(Data, kind == TDocKind::Svg ? QStringLiteral(".svg") : Ext, known, error);
    if (!drawing) {
        Read = false;
        return QImage();
    }
    TCadRect src = drawing->Extents();
    // At least 1 x 1, because a zero width or height would make a null image that cannot be
    // painted on.
    QImage img(DrawingSize.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(Qt::white);
    // A drawing with empty extents stays a white sheet and still counts as read.
    if (src.IsEmpty())
        return img;
    // A drawing without width or height gets one unit of it.
    if (!(src.Right - src.Left > 0)) {
        // Keeps the scale from dividing by zero: a vertical line at x = 5 is given the span 4.5 to
        // 5.5.
        src.Left -= 0.5;
        src.Right += 0.5;
    }
    if (!(src.Top - src.Bottom > 0)) {
        src.Bottom -= 0.5;
        src.Top += 0.5;
    }
    const double w = src.Right - src.Left, h = src.Top - src.Bottom;
    // Fitted, centred, with a margin of 2 pixels.
    const double scale = std::max(0.0, std::min((img.width() - 4) / w, (img.height() - 4) / h));
    // For a 104 x 54 image and a 50 x 10 drawing the scale is min(100 / 50, 50 / 10) = 2, so the
    // target is 100 x 20 at (2, 17). In an image narrower than the margins the scale is held at 0
    // instead of turning negative.
    const QRectF dest((img.width() - w * scale) / 2, (img.height() - h * scale) / 2, w * scale, h * scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawing->Draw(p, src, dest, 0);
    return img;
}

namespace {

QImage StockPicture(const QString &Label, const QColor &Colour)
{
    QImage img(70, 70, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Colour, 2));
    p.setBrush(Qt::NoBrush);
    // A sheet with a folded corner and the kind's letters.
    const QPolygon sheet({QPoint(14, 6), QPoint(46, 6), QPoint(56, 16), QPoint(56, 64), QPoint(14, 64)});
    p.drawPolygon(sheet);
    p.drawPolyline(QPolygon({QPoint(46, 6), QPoint(46, 16), QPoint(56, 16)}));
    p.fillRect(QRect(18, 36, 34, 16), Colour);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(18, 36, 34, 16), Qt::AlignCenter, Label);
    return img;
}

QByteArray BmpBytes(const QImage &Img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    Img.save(&buf, "BMP");
    return bytes;
}

} // namespace

QImage StockPdfImage()
{
    // Drawn once, on the first call; later calls return cheap copies, as QImage shares its data.
    static const QImage img = StockPicture(QStringLiteral("PDF"), QColor(200, 30, 30));
    return img;
}

QImage StockCadImage()
{
    static const QImage img = StockPicture(QStringLiteral("CAD"), QColor(30, 90, 170));
    return img;
}

QByteArray DocPreviewBmp(const QByteArray &FileData, const QString &Ext)
{
    const TDocKind kind = DocKindOf(Ext);
    // Starts white, so an unknown kind or a raster file that does not decode leaves a blank
    // preview.
    QImage preview(70, 70, QImage::Format_RGB32);
    preview.fill(Qt::white);
    if (kind == TDocKind::Pdf) {
        preview = StockPdfImage();
    } else if (IsCadKind(kind)) {
        preview = StockCadImage();
    } else if (kind == TDocKind::Jpeg || kind == TDocKind::Bmp) {
        bool read = false;
        // The drawing size plays no part for raster kinds, so an empty one will do.
        const QImage img = DocPicture(FileData, Ext, QSize(), read);
        if (read) {
            QPainter p(&preview);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Proportions are not kept: a 1400 x 700 picture shrinks 20 times across and 10 times
            // down.
            p.drawImage(QRect(0, 0, 70, 70), img);
        }
    }
    return BmpBytes(preview.convertToFormat(QImage::Format_RGB888));
}

QString DocSaveName(const QString &Caption, const QString &Ext)
{
    QString name = Caption;
    // The double dots go first, then the separators: "../a:b" becomes "_/a:b" and then "__a_b".
    name.replace(QStringLiteral(".."), QStringLiteral("_"));
    static const QRegularExpression bad(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    name.replace(bad, QStringLiteral("_"));
    name = name.trimmed();
    // A leading dot would hide the file on Unix-like systems; a caption of just "." ends up empty
    // and takes the default name.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("Документ");
    return name + Ext;
}

QString DocTooLargeText()
{
    // The figure is derived from MaxDocumentBytes, so the message follows the limit when it
    // changes.
    return QStringLiteral("Файл слишком велик для передачи (не более %1 МБ)").arg(MaxDocumentBytes / (1024 * 1024));
}
