/*
 * Keeps one decoded QImage, paints it between the block's two corners and carries it in the
 * template's JSON as text. A picture arrives through the file dialog, through the inspector's
 * entry or from stored text. The original-size flag and the corners depend on each other: changing
 * the flag can move point2, and mouse moves in edit mode work the flag out again from the corners.
 */
#include "print/template/VLPrintTemplatePictureBlock.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplate.h"
#include "print/PictureText.h"
#include "print/PrintJson.h"
#include "print/PrintProperties.h"
#include "print/report/VLReportImageObject.h"
#include "schematic/widgets/PropertiesFrameEditor.h"
#include <QPainter>

TPrintPictureBlock::TPrintPictureBlock(TPrintShablon *Owner) : TPrintBlock(Owner)
{
    typeBlock = tpPictureBlock;
}

void TPrintPictureBlock::SetOrigSize(bool Value)
{
    if (Value == fOrigSize)
        return;
    fOrigSize = Value;
    // An empty picture would shrink the block to a point.
    if (!fBitmap.isNull()) {
        point2.X = point1.X + fBitmap.width();
        point2.Y = point1.Y + fBitmap.height();
    }
    Repaint();
}

bool TPrintPictureBlock::GetNewPicture()
{
    const QString file = PropsEditorDialogs.ChoosePicture ? PropsEditorDialogs.ChoosePicture(nullptr) : QString();
    // Loading into a local image keeps fBitmap intact when the load fails. A dialog hook that is
    // not set counts as Cancel.
    QImage img;
    if (file.isEmpty() || !LoadPictureFile(file, img))
        return false;
    fBitmap = img;
    Repaint();
    return true;
}

void TPrintPictureBlock::AfterNew()
{
    if (fBitmap.isNull())
        GetNewPicture();
}

void TPrintPictureBlock::EventsHandler(TMessage &_Message)
{
    TPrintBlock::EventsHandler(_Message);
    const TPrintDesigner *d = Designer();
    if (!d)
        return;
    // The base handler has run first, so the corners are compared as it left them. The null test
    // matters because a null picture measures 0 by 0 and would match a block of no size.
    if (_Message.Msg == WM_MOUSEMOVE && d->fMode == psmEditBlock)
        SetOrigSize(!fBitmap.isNull() && point2.X - point1.X == fBitmap.width()
                    && point2.Y - point1.Y == fBitmap.height());
    else if (_Message.Msg == WM_LBUTTONDBLCLK)
        GetNewPicture();
}

TElemProperties TPrintPictureBlock::GetProperties()
{
    TElemProperties props = TPrintBlock::GetProperties();
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Пропорции"), [this] { return fIsRatio; },
                                       [this](const bool &v) { SetRatio(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Исходный размер"), [this] { return fOrigSize; },
                                       [this](const bool &v) { SetOrigSize(v); });
    AddPropertyEntry<TPictureProperty>(props, QStringLiteral("Изображение"), [this] { return fBitmap; },
                                       [this](const QImage &v) { SetBitmap(v); });
    return props;
}

void TPrintPictureBlock::Draw(const TSchemViewParams &_ViewParams)
{
    if (QPainter *cnv = _ViewParams.Cnv) {
        const TPoint p1 = _ViewParams.LocalToScreen(point1).AsPoint();
        const TPoint p2 = _ViewParams.LocalToScreen(point2).AsPoint();
        if (fIsFill)
            DrawFill(_ViewParams, p1, p2);
        const TPrintDesigner *d = Designer();
        const bool turning = d && d->fMode == psmRotate && owner->activeBlock() == this;
        QRect target;
        if (!turning && PictureTargetRect(fBitmap, fIsRatio, {p1.X, p1.Y, p2.X, p2.Y}, target)) {
            cnv->save();
            cnv->setRenderHint(QPainter::SmoothPixmapTransform, true);
            cnv->drawImage(target, fBitmap);
            cnv->restore();
        }
    }
    TPrintBlock::Draw(_ViewParams);
}

QString TPrintPictureBlock::ImageToStr() const
{
    // The :: is needed: inside the class the member of the same name hides the free function.
    return ::ImageToStr(fBitmap);
}

void TPrintPictureBlock::StrToImage(const QString &Str)
{
    // Empty text leaves fBitmap untouched, which is why FromJSON clears the picture before calling
    // this.
    if (!Str.isEmpty() && !::StrToImage(Str, fBitmap))
        qWarning("print picture \"%s\" does not decode", qPrintable(Caption()));
}

QJsonObject TPrintPictureBlock::AsJSON() const
{
    QJsonObject o = TPrintBlock::AsJSON();
    o.insert(QLatin1String("IsRatio"), fIsRatio);
    o.insert(QLatin1String("Image"), ImageToStr());
    o.insert(QLatin1String("OrigSize"), fOrigSize);
    return o;
}

void TPrintPictureBlock::FromJSON(const QJsonObject &JSONObject)
{
    using namespace printjson;
    fBitmap = QImage();
    SetRatio(Bool(JSONObject, QLatin1String("IsRatio")));
    StrToImage(Text(JSONObject, QLatin1String("Image")));
    SetOrigSize(Bool(JSONObject, QLatin1String("OrigSize")));
    // The base comes last because SetOrigSize may just have moved point2: with point1 at 0, 0 and
    // a 200 by 100 picture it becomes 200, 100, and the stored corners have to replace that.
    TPrintBlock::FromJSON(JSONObject);
}
