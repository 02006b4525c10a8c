#pragma once
// The interactive raster transform: in the raster-editing mode of the schematic windows the user
// picks an image, clicks pairs of points (a point on the image, then where it must go), applies
// the correction and stores or cancels it.
#include "geo/VLGeometry.h"
#include <memory>

class TRastrBGND;
class TRastrFile;
struct TSchemViewParams;

class TEditRastrObject
{
public:
    explicit TEditRastrObject(TRastrBGND *RastrBGND);
    virtual ~TEditRastrObject();
    TEditRastrObject(const TEditRastrObject &) = delete;
    TEditRastrObject &operator=(const TEditRastrObject &) = delete;

    TRastrBGND *fRastrBGND;
    TRealPointsArr pivotPoints;                 // even: on the image; odd: their targets
    std::unique_ptr<TRastrFile> oldRastrParams; // the picked image as it was, for "Отмена"
    TRastrFile *Rastr = nullptr;

    bool GetRastr(const TRealPoint &P);
    // Whether an image is picked (and still in the background's list).
    bool Picked();
    void AddPoint(const TRealPoint &P);
    void DeleteLastPoint();
    void TransformRastr();
    bool SaveTransform();
    void CancelTransform();
    virtual void Draw(const TSchemViewParams &ViewParams);
};

// The edit object of the active raster layer; none outside the raster-editing mode.
extern TEditRastrObject *RastrEditObject;
// Adds or removes the raster-editing mode and makes or frees the edit object.
void SetRastrEditModeFor(TRastrBGND *RastrBGND, bool Active);
