#pragma once
// Supply radii around heat sources and chambers: fetched from the server on demand, attached to
// the loaded elements and painted over the schematic while their view mode is on.
#include "schemcore/ObjTypeParams.h"
#include "schemcore/SchemViewParams.h"
#include <QString>
#include <QVector>

struct TIstokRadius
{
    double Value = 0;
    int aColor = 0;
};

struct TKamRadius
{
    double Value = 0;
    int aColor = 0;
};

// The last request.
struct TRadiusParams
{
    int IdNetwork = 0;
    int YearFrom = 0;
    int YearTo = 0;
};
extern TRadiusParams RadiusParams;

enum class TRadiusMode { Istok, TK }; // the view modes iRadius and tkRadius

// What the radius routines use of the loaded schematic; the objects manager provides it.
class TRadiusHolders
{
public:
    virtual ~TRadiusHolders() = default;
    virtual int ActiveIstokId() const = 0;
    virtual int ActiveNetworkId() const = 0;
    virtual int ActiveNetworkBase() const = 0;
    virtual bool ViewModeOn(TRadiusMode Mode) const = 0;
    // Ids of the selected objects of a type, in the array's order.
    virtual QVector<int> SelectedIds(TObjType Type) const = 0;
    virtual void ClearRadiuses(TObjType Type) = 0;
    // False when no loaded object of the type has the id.
    virtual bool AddIstokRadius(TObjType Type, int Id, const TIstokRadius &R) = 0;
    virtual bool AddKamRadius(int IdTK, const TKamRadius &R) = 0;
    // Every object of the type paints its radii with the given view.
    virtual void PaintRadiuses(TObjType Type, const TSchemViewParams &ViewParams) = 0;
};
extern TRadiusHolders *RadiusHolders;

// "0" followed by ",<id>" for every selected boiler house and then substation.
QString IstokRadiusIds(const QVector<int> &KotelIds, const QVector<int> &CTPIds);

// Radii of the selected boiler houses and substations (server method IstokTempers); nothing
// without an active source; "Нет выделенных источников!" when none is selected.
void LoadIstokRadiuses(TRadiusParams &Params);
// Radii of the heat chambers for a range of years (server method TKRadiuses).
void LoadTKRadiuses(TRadiusParams &Params, int YearFrom, int YearTo);
// Painted only while the mode is on and the active network's base is below 2.
void PaintIstokRadiuses(const TSchemViewParams &ViewParams);
void PaintTKRadiuses(const TSchemViewParams &ViewParams);
