#pragma once
// The picture object of a band: a picture chosen from a file and stored inside the template,
// stretched into the rectangle, optionally keeping its proportions or giving the rectangle its
// own pixel size.
#include "print/report/VLReportBandObject.h"
#include <QImage>
#include <functional>

// The open-picture dialog: the chosen file, empty when cancelled. Unset: the standard dialog
// over the image formats Qt reads.
extern std::function<QString()> ReportOpenPictureFile;
// The dialog as set, else the standard one.
QString ChoosePictureFile();

// The target rectangle of a picture inside the screen rectangle R: all of R, or with Ratio the
// largest centred part of the picture's proportions; false when there is no picture or no area.
bool PictureTargetRect(const QImage &Picture, bool Ratio, const TRect &R, QRect &Target);

class TReportImageObject : public TReportBandObject
{
public:
    TReportImageObject(TReportShablon *_ReportShablon, TReportBand *_band);

    const QImage &Bitmap() const { return fBitmap; }
    // Replaces the picture and repaints.
    void SetBitmap(const QImage &Value);
    bool IsRatio() const { return fIsRatio; }
    void SetIsRatio(bool Value);
    bool IsDefSize() const { return fIsDefSize; }
    // Turned on with a picture: the rectangle gets the picture's pixel size.
    void SetIsDefSize(bool Value);
    // Asks for a picture file; a cancelled dialog changes nothing, a file that does not load
    // keeps the old picture and says so. True when a new picture was taken.
    bool ChoosePicture();

    void SetHeightMM(double Value) override;
    void SetWidthMM(double Value) override;
    TElemProperties GetProperties() override;
    void ScaleBy(const TRealPoint &Center, double KX, double KY) override;
    void Assign(const TReportObject *_Obj) override;
    void Draw(const TSchemViewParams &_ViewParams, bool _IsPrint) override;
    // The base normalisation, then the picture dialog.
    void AfterNew() override;
    // A missing, empty or undecodable "BitMap" leaves no picture.
    void FromJSON(const QJsonObject &_JObj) override;
    void DoDblClick() override { ChoosePicture(); }
    // Without a picture "BitMap" is an empty text.
    QJsonObject AsJSON() const override;

    // The target rectangle of the picture inside a screen rectangle (proportions kept with
    // IsRatio); false when there is no picture to draw.
    bool PictureRect(const TRect &R, QRect &Target) const;

private:
    QImage fBitmap;
    bool fIsRatio = false;
    bool fIsDefSize = false;
};
