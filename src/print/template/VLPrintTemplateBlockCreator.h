#pragma once
// The block creator: turns a drag on the page of the print template designer into a new block of
// the chosen kind. The press is one corner, the outline follows the pointer rightwards and
// downwards, corners snap to a fixed 5 mm grid or to the edges and corners of the blocks on the
// page, and the release asks the template to create the block. The designer window owns one
// creator and passes it the page's mouse messages while its mode is psmCreateBlock.
#include "geo/VLGeometry.h"
#include "print/template/VLPrintTemplateBlock.h"

class TPrintDesigner;
class TPrintShablon;
struct TMessage;
struct TSchemViewParams;

class TPrintBlockCreator
{
public:
    // Owner: the designer (mode and page view); Shablon: its template.
    TPrintBlockCreator(TPrintDesigner *Owner, TPrintShablon *Shablon);
    virtual ~TPrintBlockCreator() = default;
    TPrintBlockCreator(const TPrintBlockCreator &) = delete;
    TPrintBlockCreator &operator=(const TPrintBlockCreator &) = delete;

    // The dashed outline from point1 to point2.
    virtual void draw(const TSchemViewParams &ViewParams);
    // The opposite corner at document point lP, when the drag counts.
    virtual void Set2Point(const TPoint &lP);
    // The release: creates the block when a valid second corner was set; the drag's state is
    // cleared in every case.
    virtual void Finish();

    // The press at document point lP: a new drag from the snapped point; outside the printable
    // area the creation mode ends.
    void Set1Point(const TPoint &lP);
    // The nearest node of a 5 mm grid anchored at the page's origin.
    TPoint AlignOnGrid(const TPoint &lP) const;
    // The nearest point of the blocks' edges, or a corner, within 51 units; else lP.
    TRealPoint AlignOnBlocks(const TPoint &lP) const;
    // Press, move (Shift alone without a button sets the square flag) and release on the page.
    void EventsHandler(TMessage &Message);

    // A drag under way: a first corner was set by a press and not yet released.
    bool Started() const { return fStarted; }

    TRealPoint point1;
    TRealPoint point2;
    bool readyCreate = false;
    TTypeBlock typeBlock = tpNone;
    // Keeps the dragged rectangle square; one flag for every creator, cleared by a creation.
    static bool Square;

protected:
    // Strictly inside the printable area.
    bool Inside(const TPoint &P) const;
    // lP snapped to the grid when the template snaps to it, else to the blocks.
    TRealPoint Snapped(const TPoint &lP) const;
    // Drops the template's selection group.
    void ClearGroup();
    // No drag under way.
    void Reset();

    TPrintDesigner *owner;
    TPrintShablon *shablon;
    bool fStarted = false;
};
