/*
 * Places a picture in a report object, fits it to the object's rectangle and carries it inside the
 * template's JSON. A picture comes from the file dialog, on creation or double click, from the
 * property list or from JSON, and ends up in fBitmap. Draw asks PictureRect where it goes and
 * paints it between the fill and the frame. The original-size flag holds only until the object is
 * resized in millimetres or scaled, as those overrides clear it.
 */
#include "print/report/VLReportImageObject.h"
#include "schemcore/SchemViewParams.h"
#include "platform/MessageBox.h"
#include "print/PictureText.h"
#include "print/PrintJson.h"
#include "print/report/VLReportShablon.h"
#include "schemcore/EditFrame.h"
#include "schemcore/ElemProperty.h"
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

std::function<QString()> ReportOpenPictureFile;

QString ChoosePictureFile()
{
    // A function set here replaces the dialog entirely; its result is returned unchanged.
    if (ReportOpenPictureFile)
        return ReportOpenPictureFile();
    // The filter is built from the formats QImageReader reports, the same class that ChoosePicture
    // loads with; "png" and "jpg" become "*.png *.jpg".
    QStringList patterns;
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Открыть изображение"), QString(),
                                        QStringLiteral("Изображения (%1);;Все файлы (*)").arg(patterns.join(QLatin1Char(' '))));
}

TReportImageObject::TReportImageObject(TReportShablon *_ReportShablon, TReportBand *_band)
    : TReportBandObject(_ReportShablon, _band, rbotImage)
{
}

// The rectangle and both flags stay as they are, so a picture of another size is fitted into the
// present rectangle.
void TReportImageObject::SetBitmap(const QImage &Value)
{
    fBitmap = Value;
    if (rs)
        rs->Repaint();
}

void TReportImageObject::SetIsRatio(bool Value) { Store(fIsRatio, Value); }

void TReportImageObject::SetIsDefSize(bool Value)
{
    if (Value == fIsDefSize)
        return;
    fIsDefSize = Value;
    if (fIsDefSize && !fBitmap.isNull()) {
        // The fields are set directly because SetHeightMM and SetWidthMM would clear the flag just
        // set. A 200 by 100 picture with Left at 10 gives Right 210. Turning the flag off leaves
        // the size alone.
        fHeight = fBitmap.height();
        fWidth = fBitmap.width();
        Rect.Right = Rect.Left + fWidth;
        Rect.Bottom = Rect.Top + fHeight;
        if (rs && rs->EditFrame)
            rs->EditFrame->Adjust();
    }
    if (rs)
        rs->Repaint();
}

bool TReportImageObject::ChoosePicture()
{
    const QString file = ChoosePictureFile();
    if (file.isEmpty())
        return false;
    QImageReader reader(file);
    // Applies the orientation stored in the file, so width and height are those of the upright
    // picture.
    reader.setAutoTransform(true);
    QImage img = reader.read();
    if (img.isNull()) {
        qWarning("picture %s not loaded: %s", qPrintable(file), qPrintable(reader.errorString()));
        ShowMessage(QStringLiteral("Не удалось загрузить изображение из файла «%1».").arg(QFileInfo(file).fileName()));
        return false;
    }
    // RGB32 has no alpha channel, so transparency in the file is not kept. The old picture is
    // replaced only here, after each failure has returned.
    SetBitmap(img.convertToFormat(QImage::Format_RGB32));
    return true;
}

// A height entered by hand is no longer the picture's own, so the flag drops, even if the value
// equals the one held.
void TReportImageObject::SetHeightMM(double Value)
{
    TReportBandObject::SetHeightMM(Value);
    fIsDefSize = false;
}

void TReportImageObject::SetWidthMM(double Value)
{
    TReportBandObject::SetWidthMM(Value);
    fIsDefSize = false;
}

TElemProperties TReportImageObject::GetProperties()
{
    TElemProperties props = TReportBandObject::GetProperties();
    AddPropertyEntry<TPictureProperty>(props, QStringLiteral("Изображение"), [this] { return fBitmap; },
                                       [this](const QImage &v) { SetBitmap(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Исходный размер"), [this] { return fIsDefSize; },
                                       [this](const bool &v) { SetIsDefSize(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Пропорции"), [this] { return fIsRatio; },
                                       [this](const bool &v) { SetIsRatio(v); });
    return props;
}

void TReportImageObject::ScaleBy(const TRealPoint &Center, double KX, double KY)
{
    TReportBandObject::ScaleBy(Center, KX, KY);
    // Scaling through the edit frame arrives here, and the result no longer has the picture's
    // pixel size.
    fIsDefSize = false;
}

void TReportImageObject::Assign(const TReportObject *_Obj)
{
    TReportBandObject::Assign(_Obj);
    const auto *src = dynamic_cast<const TReportImageObject *>(_Obj);
    if (!src)
        return;
    // copy() gives this object its own pixel buffer instead of sharing the source's.
    fBitmap = src->fBitmap.copy();
    fIsDefSize = src->fIsDefSize;
    fIsRatio = src->fIsRatio;
}

bool PictureTargetRect(const QImage &Picture, bool Ratio, const TRect &R, QRect &Target)
{
    const int bw = Picture.width(), bh = Picture.height();
    if (Picture.isNull() || bw <= 0 || bh <= 0)
        return false;
    int l = R.Left, t = R.Top, r = R.Right, b = R.Bottom;
    if (Ratio) {
        const double dw = r - l, dh = b - t;
        // The smaller factor makes both sides fit. A 200 by 100 picture in a 100 by 100 square has
        // factors 0.5 and 1; with 0.5, dx is 0 and dy is 25, so the target is 100 by 50 at (0,
        // 25).
        const double k = std::min(dw / bw, dh / bh);
        const int dx = RoundToInt((dw - bw * k) / 2);
        const int dy = RoundToInt((dh - bh * k) / 2);
        l += dx;
        r -= dx;
        t += dy;
        b -= dy;
    }
    // Catches an empty or reversed R, and a picture so thin that its margins use up the height:
    // 1000 by 1 in 100 by 100 gives dy 50, so t equals b.
    if (r <= l || b <= t)
        return false;
    Target = QRect(l, t, r - l, b - t);
    return true;
}

bool TReportImageObject::PictureRect(const TRect &R, QRect &Target) const
{
    return PictureTargetRect(fBitmap, fIsRatio, R, Target);
}

void TReportImageObject::Draw(const TSchemViewParams &_ViewParams, bool _IsPrint)
{
    // DrawBoxed has already tested the canvas when it calls this content, so Cnv is used without a
    // check.
    DrawBoxed(_ViewParams, _IsPrint, true, [&](const TRect &r) {
        QRect target;
        if (!PictureRect(r, target))
            return;
        QPainter *cnv = _ViewParams.Cnv;
        cnv->save();
        cnv->setRenderHint(QPainter::SmoothPixmapTransform, true);
        cnv->drawImage(target, fBitmap);
        cnv->restore();
    });
}

void TReportImageObject::AfterNew()
{
    TReportBandObject::AfterNew();
    // The result is ignored: after a cancelled dialog the new object stays, without a picture.
    ChoosePicture();
}

void TReportImageObject::FromJSON(const QJsonObject &_JObj)
{
    using namespace printjson;
    // Cleared first, so an object loaded again does not keep its former picture when "BitMap" is
    // absent.
    fBitmap = QImage();
    TReportBandObject::FromJSON(_JObj);
    // Written to the field, not through SetIsDefSize, which would replace the loaded rectangle
    // with the picture's size.
    fIsDefSize = Bool(_JObj, QLatin1String("IsDefSize"));
    fIsRatio = Bool(_JObj, QLatin1String("IsRatio"));
    const QString text = Text(_JObj, QLatin1String("BitMap"));
    if (!text.isEmpty() && !StrToImage(text, fBitmap))
        qWarning("report picture \"%s\" does not decode", qPrintable(fCaption));
}

QJsonObject TReportImageObject::AsJSON() const
{
    QJsonObject o = TReportBandObject::AsJSON();
    o.insert(QLatin1String("IsDefSize"), fIsDefSize);
    o.insert(QLatin1String("IsRatio"), fIsRatio);
    o.insert(QLatin1String("BitMap"), ImageToStr(fBitmap));
    return o;
}
