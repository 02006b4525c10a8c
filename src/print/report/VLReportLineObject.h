#pragma once
// The line object of a band: a straight line from the rectangle's Left/Top corner to its
// Right/Bottom corner (the rectangle is not normalised, so the line keeps its direction), edited
// by dragging its end points or its body.
#include "print/report/VLReportBandObject.h"

class TReportLineObject : public TReportBandObject
{
public:
    TReportLineObject(TReportShablon *_ReportShablon, TReportBand *_band);

    TRealPoint StartPoint() const { return {Rect.Left, Rect.Top}; }
    TRealPoint EndPoint() const { return {Rect.Right, Rect.Bottom}; }
    // 0 within 3 design pixels of the absolute start point, else 1 near the end point, else -1.
    int EndPointAt(const TRealPoint &_P) const;

    void Draw(const TSchemViewParams &_ViewParams, bool _IsPrint) override;
    // The line keeps its direction.
    void AfterNew() override {}
    // Keys nudge; a press grabs an end point or the body, a drag moves it.
    void EventsHandler(TMessage &_Message) override;
    // Within half the frame width plus one design pixel of the segment.
    TReportObject *GetHitObject(const TRealPoint &_P, bool _OnlyBands) override;
    // A line has no edit frame.
    std::unique_ptr<TEditFrame> SetInEdit() override;

    // The grabbed part of the designer's line drag (-1 none, 0 start, 1 end); shared by all
    // lines, as only one is dragged at a time.
    static int GrabbedPart();

private:
    void Drag(const TMessage &_Message);
};
