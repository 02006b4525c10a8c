#pragma once
// A schematic window that records the views it is asked to draw with.
#include "schematic/VLBaseSchem.h"
#include <vector>

class TRecordingSchemWindow : public TVLBaseSchemForm
{
public:
    void DrawContent(const TSchemViewParams &ViewParams, QPainter &, const TRect &_ClipR, double _ClipAngle) override
    {
        Views.push_back(ViewParams);
        Clips.push_back(_ClipR);
        Angles.push_back(_ClipAngle);
    }
    void Repaint() override {}
    std::vector<TSchemViewParams> Views;
    std::vector<TRect> Clips;
    std::vector<double> Angles;
};
