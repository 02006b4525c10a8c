#pragma once
// Links between elements: a consumer of the waste network points to the container site where its
// waste is collected. The link object is owned by the linking element; the link tool sets links
// with the mouse (press on a consumer, drag, release on a container site).
#include "geo/VLGeometry.h"
#include <QLine>

class TSchemObject;
struct TSchemViewParams;

class TLinkObject
{
public:
    // The loaded element of that server type code and id; none when it is not loaded (it is
    // looked up when asked for, so a target loaded later or deleted meanwhile is seen as such).
    void SetLinkById(int _Id, int _Type);
    void SetLinkByElem(TSchemObject *_Elem);
    TSchemObject *Elem() const;
    int Id() const { return fId; }
    int Type() const { return fType; }

private:
    int fId = 0;
    int fType = 0;
};

// The link tool: the consumer where the drag began and the container site where it ended.
struct TElemsLinker
{
    TSchemObject *Source = nullptr;
    TSchemObject *Target = nullptr;

    void Clear();
    // A press (IsBegin) or release at a world point in link mode: on a waste network a consumer
    // pressed becomes the source, a container site released on the target; a release applies.
    void SetObject(const TPoint &P, bool IsBegin);
    // The source's link goes to the target (none removes it) and the source saves itself.
    void SetLink();
    // The rubber line from the source's centre to the screen point (X, Y) in that view; none
    // without a source.
    bool Line(const TSchemViewParams &ViewParams, int X, int Y, QLine &Out) const;
};
extern TElemsLinker ElemsLinker;
