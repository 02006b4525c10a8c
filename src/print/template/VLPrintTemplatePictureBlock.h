#pragma once
// The picture block: a raster picture chosen from a file, held decoded and stored inside the
// template as picture text, stretched into the block's rectangle, optionally keeping its
// proportions; the block may take the picture's own size (one picture pixel per unit).
#include "print/template/VLPrintTemplateBlock.h"
#include <QImage>

class TPrintPictureBlock : public TPrintBlock
{
public:
    // No picture yet, proportions and original size off.
    explicit TPrintPictureBlock(TPrintShablon *Owner);

    bool Ratio() const { return fIsRatio; }
    void SetRatio(bool Value) { Store(fIsRatio, Value); }
    const QImage &Bitmap() const { return fBitmap; }
    // Takes another picture; no repaint.
    void SetBitmap(const QImage &Value) { fBitmap = Value; }
    bool OrigSize() const { return fOrigSize; }
    // A change (either way) gives the block the picture's size, when it has one, and repaints.
    void SetOrigSize(bool Value);

    // Asks for a picture file through the inspector's picture dialog; Cancel keeps the picture
    // held, a file that does not load keeps it too and says so. True when a picture was taken.
    bool GetNewPicture();
    // A block just drawn with no picture asks for one.
    void AfterNew() override;
    // Resizing sets the original-size flag by the size; a double click asks for a new picture.
    void EventsHandler(TMessage &_Message) override;

    TElemProperties GetProperties() override;
    // Nothing of the picture when it is empty, or while this active block is being turned.
    void Draw(const TSchemViewParams &_ViewParams) override;
    QJsonObject AsJSON() const override;
    // The stored corners decide the block's place and size, whatever "OrigSize" says.
    void FromJSON(const QJsonObject &JSONObject) override;

    QString ImageToStr() const;
    // A text that does not decode leaves an empty picture.
    void StrToImage(const QString &Str);

private:
    QImage fBitmap;
    bool fIsRatio = false;
    bool fOrigSize = false;
};
