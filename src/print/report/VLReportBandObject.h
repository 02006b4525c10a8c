#pragma once
// The common class of the five kinds of object that lie on a band: its kind, the default size of
// a new object (25 x 5 mm), alignment within the band, the kind's "type" member and the common
// inspector entries.
#include "print/report/VLReportObject.h"
#include <cstdint>

enum TReportBandObjectType : std::uint8_t { rbotText, rbotImage, rbotLine, rbotGeom, rbotSchem };

// Caption of a new object of the kind, the caption listed when an object's is blank, the
// inspector's name of the kind; "Неизвестно" outside the five kinds.
QString ReportObjectNewCaption(int Type);
QString ReportObjectFallbackCaption(int Type);
QString ReportObjectKindName(int Type);

class TReportBandObject : public TReportObject
{
public:
    TReportBandObject(TReportShablon *_ReportShablon, TReportBand *_band, TReportBandObjectType _Type);

    TReportBandObjectType ObjType() const { return fType; }
    // The caption, else the kind's fallback caption.
    QString GetCaption() const override;
    TElemProperties GetProperties() override;
    // Band objects are listed by their band.
    TStructElems GetStructureElems() override { return {}; }
    // Places the object in its band.
    void Align(TVLAlignPosition _Align) override;
    QJsonObject AsJSON() const override;

    // A new object of the kind for the band; none outside the five kinds.
    static std::unique_ptr<TReportBandObject> Make(int _Type, TReportShablon *_ReportShablon, TReportBand *_band);

protected:
    TReportBandObjectType fType;
};
