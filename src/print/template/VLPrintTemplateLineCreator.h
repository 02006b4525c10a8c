#pragma once
// The line creator: a drag on the page becomes a horizontal or vertical line, whichever the
// pointer's larger movement gives; the line is stored from its upper or left end.
#include "print/template/VLPrintTemplateBlockCreator.h"

class TPrintLineCreator : public TPrintBlockCreator
{
public:
    using TPrintBlockCreator::TPrintBlockCreator;

    // The dashed line, 0.5 mm wide at the page zoom.
    void draw(const TSchemViewParams &ViewParams) override;
    // The second end, level with or plumb below the first; no line while both ends coincide.
    void Set2Point(const TPoint &lP) override;
    // Creates the line (kind typeBlock) with its ends in order; the mode is the designer's.
    void Finish() override;
};
