#pragma once
// A band of a report template: a horizontal strip of the page that owns its objects in drawing
// order (the last on top). Detail bands may carry a child band, which may carry its own.
#include "print/report/VLReportBandObject.h"
#include <algorithm>
#include <cstdint>
#include <vector>

enum TReportBandType : std::uint8_t { rbtReportTitle, rbtReportFooter, rbtPageTitle, rbtPageFooter, rbtDetail, rbtChild };

// The name of a band type; "Неизвестно" outside the six.
QString ReportBandTypeName(int Type);

struct TReportDSRow;
using PReportDSRow = TReportDSRow *;
class TReportDSRows;
using TReportBandObjects = std::vector<std::unique_ptr<TReportBandObject>>;

class TReportBand : public TReportObject
{
public:
    TReportBand(TReportShablon *_ReportShablon, TReportBandType _Type);
    ~TReportBand() override;
    // A new band of the type (a child type makes a child band).
    static std::unique_ptr<TReportBand> Make(TReportShablon *_ReportShablon, TReportBandType _Type);

    TReportBandType bandType() const { return fType; }
    QString dataSource() const { return fDataSource; }
    // Trims the name.
    void setDataSource(const QString &Value) { fDataSource = Value.trimmed(); }
    bool HasDataSource() const { return !fDataSource.trimmed().isEmpty(); }
    bool newPage() const { return fNewPage; }
    int Count() const { return int(objects.size()); }
    // None outside the list.
    TReportBandObject *GetObject(int _Index) const;
    // The position of an object in the list, -1 when it is not there.
    int IndexOf(const TReportObject *_Object) const;

    // Heights below 0 become 0; the bands are laid out again.
    void SetHeight(double Value) override;
    void SetHeightMM(double Value) override { SetHeight(MMToPix(Value)); }
    // Stored without a repaint.
    void SetWidth(double Value) override { fWidth = std::max(0.0, Value); }
    void SetWidthMM(double Value) override { SetWidth(MMToPix(Value)); }
    // The caption, else the type's name.
    QString GetCaption() const override;
    TElemProperties GetProperties() override;
    TStructElems GetStructureElems() override;
    // Height times KY, at least 5 pixels; position and width kept.
    void ScaleBy(const TRealPoint &Center, double KX, double KY) override;
    // The rectangle, sizes, fill, frame, type, page flag, data row and copies of the objects;
    // not the data source, caption or child.
    void Assign(const TReportObject *_Obj) override;
    void Draw(const TSchemViewParams &_ViewParams, bool _IsPrint) override;
    void FromJSON(const QJsonObject &_JObj) override;
    void UpdateForPrint(TReportPage *_Page) override;
    // Bands are not moved by hand.
    void Offset(double, double) override {}
    TReportObject *GetHitObject(const TRealPoint &_P, bool _OnlyBands) override;
    QJsonObject AsJSON() const override;

    // A new object of a kind between two band-relative points (normalised except a line), on
    // top, listed and selected; none outside the five kinds.
    TReportBandObject *CreateObject(TReportBandObjectType _objType, const TRealPoint &_P1, const TRealPoint &_P2);
    // Frees an object of the list; anything else is ignored.
    void DeleteObject(TReportObject *_Object);
    // One step toward the top, toward the bottom, to the bottom, to the top; false when it
    // cannot move that way (not in the list, or already there for up and down).
    bool UpObject(TReportObject *_Object);
    bool DownObject(TReportObject *_Object);
    bool DoFirstObject(TReportObject *_Object);
    bool DoLastObject(TReportObject *_Object);
    // Appends the objects of the array "objects" (members of no known kind and non-objects
    // skipped); with _Activate the template selects the ones loaded.
    void LoadObjects(const QJsonObject &_JObj, bool _Activate);

    TReportBandObjects objects;
    // On a page: the row the copy stands for, the list it belongs to, and for a child band the
    // parent's row and list (none without).
    PReportDSRow DSRow = nullptr;
    const TReportDSRows *DSRows = nullptr;
    PReportDSRow ParentDSRow = nullptr;
    const TReportDSRows *ParentDSRows = nullptr;

protected:
    TReportBandType fType;
    bool fNewPage = false;
    QString fDataSource;

private:
    void DrawHeader(const TSchemViewParams &_ViewParams, const TPoint &_P1, const TPoint &_P2);
};

class TReportChildBand;

class TReportDetailBand : public TReportBand
{
public:
    explicit TReportDetailBand(TReportShablon *_ReportShablon, TReportBandType _Type = rbtDetail);
    ~TReportDetailBand() override;

    TReportChildBand *Child() const { return fChild.get(); }
    // The child band, made when there is none.
    TReportBand *CreateChild();
    void DeleteChild();
    void setNewPage(bool Value) { fNewPage = Value; }

    TElemProperties GetProperties() override;
    TStructElems GetStructureElems() override;
    void Draw(const TSchemViewParams &_ViewParams, bool _IsPrint) override;
    void FromJSON(const QJsonObject &_JObj) override;
    TReportObject *GetHitObject(const TRealPoint &_P, bool _OnlyBands) override;
    QJsonObject AsJSON() const override;

private:
    std::unique_ptr<TReportChildBand> fChild;
};

class TReportChildBand : public TReportDetailBand
{
public:
    explicit TReportChildBand(TReportShablon *_ReportShablon) : TReportDetailBand(_ReportShablon, rbtChild) {}
};
