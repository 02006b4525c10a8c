#pragma once
// The single objects manager: the state of the loaded schematic that the objects read (the
// editor's current object, type, mode and vertex; the active object, contour, network, source,
// waste scheme and period; whether a load runs), the open data cards, and the per-type object
// arrays through the element-type registry. Created at start-up (CreateObjectsManadger) and
// reached through ObjectsManadger.
#include "model/NetworksManadger.h"
#include "model/ObjTypeParams.h"
#include "model/SchemObjects.h"
#include "model/VLMarkerObject.h"
#include <QString>
#include <QVector>

class TSchemObjectsArr;

struct TActiveIstokRec
{
    int Id = -1;
    QString Caption = QStringLiteral("Не выбран источник");
    TObjType aType = obNil;
};

// The active object (network model) or contour.
struct TActiveKonturRec
{
    int Id = -1;
    QString Caption;
};

// The date at which element validity is judged.
struct TActivePeriod
{
    bool Active = false;
    TDate aDate = 0;
};

// The active waste collection scheme.
struct TActiveTKORec
{
    int Id = 0;
    QString Caption;
    int Color = 0;
};

class TObjectsManadger
{
public:
    TObjectsManadger();
    ~TObjectsManadger();
    TObjectsManadger(const TObjectsManadger &) = delete;
    TObjectsManadger &operator=(const TObjectsManadger &) = delete;

    // The registry entry of a type (the obNil entry outside 0..45).
    TObjTypeParams &GetObjsArray(int Index) const;
    // The object array of a type; none for a type without objects.
    TSchemObjectsArr *Objects(TObjType Type) const;
    static constexpr int Count() { return ObjTypesCount; }

    TSchemObject *CurrObj() const { return fCurrObj; }
    // Stores it and refreshes the property inspector.
    void SetCurrObj(TSchemObject *Value);
    TObjType CurrObjType() const { return fCurrObjType; }
    void SetCurrObjType(TObjType Value) { fCurrObjType = Value; }
    TObjMode CurrObjMode() const { return fCurrObjMode; }
    void SetCurrObjMode(TObjMode Value) { fCurrObjMode = Value; }
    int CurrGeometry() const { return fCurrGeometry; }
    void SetCurrGeometry(int Value) { fCurrGeometry = Value; }
    int CurrVertex() const { return fCurrVertex; }
    // Stores it; the active window's drawing area shows the cross cursor while a vertex is held.
    void SetCurrVertex(int Value);
    // The current object's properties into the inspector while it is edited, else emptied.
    void FillProperties();

    // Open data cards: a card is listed while it lives.
    void AddPassport(TVLPassport *_Form);
    // Removes every entry of the card.
    void DelPassport(TVLPassport *_Form);
    // The first open card of that element; none when none.
    TVLPassport *GetPassport(int _Id) const;
    // Brings that card forward; false when none is open.
    bool FocusPassport(int _Id);
    // Closes every open card.
    void ClearPassports();
    int PassportsCount() const { return int(fPassports.size()); }

    // Every array's selected objects become its operation list.
    void FillOperObj();
    void ClearOperObj();

    // An object is being freed: it stops being the current one and no marker keeps it.
    void ForgetObject(TSchemObject *Obj);

    TActiveIstokRec ActiveIstok;
    TNetworkRec ActiveNetwork;
    TActiveKonturRec ActiveObject;
    TActiveKonturRec ActiveKontur;
    TActivePeriod ActivePeriod;
    TActiveTKORec ActiveTKO;
    // A load or synchronisation runs: the arrays leave their spatial indexes alone.
    bool IsLoadSchem = false;
    TVLMarkersManadger MarkersManadger;

private:
    TObjType fCurrObjType = obNil;
    TSchemObject *fCurrObj = nullptr;
    TObjMode fCurrObjMode = omMove;
    int fCurrGeometry = 0;
    int fCurrVertex = -1;
    QVector<TVLPassport *> fPassports;
};

// The manager; none before CreateObjectsManadger.
extern TObjectsManadger *ObjectsManadger;
// Creates the manager when there is none and installs what it provides to the layers below
// (the active network's base, the elements' colours and re-projection).
void CreateObjectsManadger();
// Empties every object array and frees the manager.
void FreeObjectsManadger();
// The manager and the start-up seams it fills (networks, marker symbol, drawing export).
void InstallObjectModel();

// The object model installed for the scope's lifetime.
struct TObjectModelScope
{
    TObjectModelScope() { InstallObjectModel(); }
    ~TObjectModelScope() { FreeObjectsManadger(); }
    TObjectModelScope(const TObjectModelScope &) = delete;
    TObjectModelScope &operator=(const TObjectModelScope &) = delete;
};
