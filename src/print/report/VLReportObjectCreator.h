#pragma once
// The designer's tool for drawing a new band object with the mouse: a default-size outline
// follows the pointer; a press on a band starts a drag whose release creates the object there
// (a click gives the default size); Escape or Delete ends the tool.
#include "geo/VLGeometry.h"
#include "schemcore/SchemMessage.h"
#include "print/report/VLReportBandObject.h"

class TReportShablon;
class TReportObject;
struct TSchemViewParams;

class TReportObjectCreator
{
public:
    TReportObjectCreator(TReportShablon *_ReportShablon, TReportBandObjectType _objType);

    void EventsHandler(TMessage &_Message);
    // The outline, while its first corner lies strictly inside the printable area.
    void Draw(const TSchemViewParams &_ViewParams);

    TReportBandObjectType objType() const { return fObjType; }
    TRealPoint pos1() const { return fPos1; }
    TRealPoint pos2() const { return fPos2; }
    TReportObject *hitObject() const { return fHitObject; }

private:
    // The outline of a new object at P, no band.
    void Reset(const TRealPoint &P);
    // The design point of a message, snapped to the grid when snapping is on.
    TRealPoint PointOf(const TMessage &_Message) const;
    // The default size: 25 x 5 mm, a line 25 mm across.
    TRealPoint DefaultSize() const;

    TReportShablon *rs;
    TReportBandObjectType fObjType;
    TRealPoint fPos1, fPos2, fOldP;
    TReportObject *fHitObject = nullptr;
};
