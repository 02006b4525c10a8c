#pragma once
// The single objects manager: the state of the loaded schematic that the objects read (the
// editor's current object, type, mode and vertex; the active object, contour, network, source,
// waste scheme and period; whether a load runs), the open data cards, and the per-type object
// arrays through the element-type registry. Created at start-up (CreateObjectsManadger) and
// reached through ObjectsManadger.
#include "model/NetworksManadger.h"
#include "schemcore/ObjTypeParams.h"
#include "model/SchemObjects.h"
#include "schemcore/SchemTKParams.h"
#include "model/VLMarkerObject.h"
#include "model/VLPezoMarker.h"
#include <QDateTime>
#include <QString>
#include <QVector>
#include <array>
#include <map>
#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QTimer;
class TClientDataSet;
class TSchemFormBase;
class TSchemObjectsArr;
struct TMessage;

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

    // Active and the date (now when not active), then the server's SetPeriod.
    void LoadPeriod(bool _Active, TDate _Date);
    // Shows the period in a date picker: its date and its check box.
    void SetPeriod(QCheckBox *Active, QDateEdit *Date) const;
};

// A source of a result list.
struct TIstokRec
{
    int Id = 0;
    QString Cap;
};
using TIstsList = QVector<TIstokRec>;
using TIntArr = QVector<int>;

// What the loader asks of particular element classes, filled when they register: a building
// takes the network of its consumers; a pipe reloads the valves of its ends from a row (by the
// pipe's type). Unset entries skip their rows.
struct TElemLoadHooks
{
    std::function<void(TSchemObject *Building, int IdNetwork)> SetBuildingNetwork;
    std::array<std::function<void(TSchemObject *Pipe, TClientDataSet &Row)>, ObjTypesCount> LoadZads;
};
extern TElemLoadHooks ElemLoadHooks;

// The loading window as the loader sees it: the one the main window shows, or one the loader
// asks for and releases. Unset entries: loading without a window.
struct TLoadingWindowLinks
{
    // The open loading window, or a new one owned by the main window and shown (Created true);
    // false when there is none to be had.
    std::function<bool(bool &Created)> Acquire;
    std::function<void()> Release;
    // Its stage (Label1), percentage (ProcLabel) and packet (PacketLab) lines; repainted at once.
    std::function<void(const QString &Text)> SetStage;
    std::function<void(const QString &Text)> SetPercent;
    std::function<void(const QString &Text)> SetPacket;
};
extern TLoadingWindowLinks LoadingWindowLinks;

// The active waste collection scheme.
struct TActiveTKORec
{
    int Id = 0;
    QString Caption;
    int Color = 0;
};

class TCaptionsManadger;
class TLabelsManadger;
class TThemeMapManadger;
class TObjectsManadger : public TRadiusHolders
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
    // Runs f over the object array of every type that has one, in registry order.
    template <class F>
    void ForEachArray(F f) const
    {
        for (int t = 0; t < ObjTypesCount; ++t)
            if (TSchemObjectsArr *a = Objects(TObjType(t)))
                f(*a);
    }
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

    // --- The schematic of the open object ----------------------------------------------
    // No current object; captions, labels, markers and piezometer markers dropped; every array
    // emptied; the extent of the schematic empty.
    void ClearSchem();
    // Every element of the open object (FromKont 0) or of a contour and the contours below it,
    // fetched in packets, sorted, indexed; the loading window shows the progress. A row that
    // cannot be loaded is reported once ("Некорректный элемент на загрузке: <id>").
    void LoadSchem(int FromKont);
    // The geometry of the listed elements ("1,2,3") reloaded from the server (LoadInfo).
    void LoadElementsGraphic(const QString &_Ids, int _Mod);
    // The valves of the pipes that meet at a chamber or well reloaded (TKarm 6).
    void UpdateZadsByTK(int _Id);
    // Every array's spatial index rebuilt, one task per type.
    void UpdateRTrees();
    void UpdateElemLength();
    void SortAllzBuf();
    // The background object lists emptied.
    void LoadBGND();

    // --- Painting, finding, mouse ------------------------------------------------------
    // The types of the paint order shown in the active network, then the edited object, the
    // captions, labels, markers, thematic maps, piezometer markers and supply radii.
    void PaintAll(const TSchemViewParams &_ViewParams);
    // PaintAll in three steps: the objects of the view put in order, the types painted in that
    // order (several painters at once may, each with its own clip), then the rest over them.
    void OrderForPaint(const TSchemViewParams &_ViewParams);
    void PaintOrdered(const TSchemViewParams &_ViewParams) const;
    void PaintOverTypes(const TSchemViewParams &_ViewParams);
    // The same over the operation set of a group move or scale.
    void PaintAllOpers(const TSchemViewParams &_ViewParams);
    // The topmost visible object valid in the active period whose hit test takes the world
    // point; none when nothing is hit.
    TSchemObject *GetHitObject(int _X, int _Y) const;
    // The id (decimal) of the topmost network node at the world point in that view and the node;
    // with _CheckLines free lines are tried when no node is hit. Empty and none when nothing.
    QString GetObjName(const TRealPoint &_P, TSchemObject *&_Obj, int IdNet, const TSchemViewParams &_ViewParams,
                       bool _CheckLines) const;
    // A window's mouse message offered to the objects (topmost type first, last object first),
    // then to the background objects; an object deleted by the click leaves its array.
    void SendMessage_SchemObject(TSchemFormBase *Sender, TMessage &Message);
    // Starts drawing a new element of the type at the message's point (refused in a view-only
    // contour and without an active elements layer).
    void CreateNewElem(TObjType _Type, TSchemFormBase *Sender, TMessage &Message);

    // --- Synchronisation ---------------------------------------------------------------
    // The timer runs every SynhroTime seconds (none when 0 or less).
    void StartSynhro();
    // Starts the synchronisation when its switch ("Синхронизация", on from the start) is on:
    // every schematic load does, so that other users' changes reach this window by themselves.
    void StartSynhroIfSwitchedOn();
    void StopSynhro();
    void PauseSynhro(bool _Pause);
    bool SynhroPaused() const { return fPauseSynhro; }
    bool SynhroRunning() const;
    // A tick: skipped while paused, loading or synchronising.
    void SynhroTimerTimer();
    // Layers, symbols, line and fill styles, then the elements changed since the last load or
    // synchronisation. The next one asks from the server's moment this one was answered at; a
    // failed call keeps the old moment.
    void DoSynhro();
    const QDateTime &LastSynhroDate() const { return fLastSynhroDate; }
    void SetLastSynhroDate(const QDateTime &Value) { fLastSynhroDate = Value; }

    // --- Selection, group changes, sources, routes -------------------------------------
    bool IsSelObjects() const;
    bool IsElemSelected(int Id, int Tip) const;
    QString GetSelectingElems(const TObjectTypesSet &_ExceptTypes) const;
    void CancelObjSelection();
    // Selects what the rectangle between two world points holds (with Alt: touches).
    void MakeObjSelection(const TPoint &P1, const TPoint &P2);
    // Selects the loaded objects of a dataset's rows ("Tip", "Id").
    void ShowElemsFromDataSet(TClientDataSet &_DS);
    // The selection as JSON ({"Elems":[{"Id":..,"Tip":..}]}, "{}" for none) and back.
    QString GetSelectionSet() const;
    void LoadSelectionSet(const QString &_ElemsSet);
    void SetGroupLineStyle(int _LId);
    void SetGroupFillStyle(int _LId);
    void SetGroupSymbol(int _OT, int _SId);
    void SetGroupWidth(double _Value);
    void OffsetObjects(double dX, double dY);
    void ScaleObjects(double dX, double dY, const TRealPoint &LPoint);
    TRealPoint GetSchemLeftPoint() const;
    TRealPoint GetLeftPointOpers() const;
    TSchemObject *GetEdgeElement(int _EdgeType) const;
    TIstsList GetIstoks(int _ListType, const TActiveIstokRec &_FromIst) const;
    QString GetSelectedIstoks() const;
    // The pipe sections of the route through the picked points, from the server (GetUchPath).
    TIntArr GetMarshrut(int _Mode) const;

    // --- Defaults of new elements ------------------------------------------------------
    // The logged-in user's defaults ("DefCaps" of the user's row) into the registry; a text
    // that is not JSON keeps the defaults and adds a message-panel line.
    void LoadDefElemsParams();
    // The registry's defaults stored; a refusal shows "Ошибка при записи настроек цветов!".
    void SaveDefElemsParams();
    // The defaults as the stored JSON text, and read from it (false for a text that is not a
    // JSON object).
    QString DefElemsParamsJson() const;
    bool ReadDefElemsParams(const QString &Text);

    // --- Supply radii (TRadiusHolders) ---------------------------------------------------
    int ActiveIstokId() const override { return ActiveIstok.Id; }
    int ActiveNetworkId() const override { return ActiveNetwork.Id; }
    int ActiveNetworkBase() const override { return ActiveNetwork.Base; }
    bool ViewModeOn(TRadiusMode Mode) const override;
    QVector<int> SelectedIds(TObjType Type) const override;
    void ClearRadiuses(TObjType Type) override;
    bool AddIstokRadius(TObjType Type, int Id, const TIstokRadius &R) override;
    bool AddKamRadius(int IdTK, const TKamRadius &R) override;
    void PaintRadiuses(TObjType Type, const TSchemViewParams &ViewParams) override;

    TActiveIstokRec ActiveIstok;
    TNetworkRec ActiveNetwork;
    TActiveKonturRec ActiveObject;
    TActiveKonturRec ActiveKontur;
    TActivePeriod ActivePeriod;
    TActiveTKORec ActiveTKO;
    // A load or synchronisation runs: the arrays leave their spatial indexes alone.
    bool IsLoadSchem = false;
    TVLMarkersManadger MarkersManadger;
    // The markers of the piezometer route points.
    TPezoMarkerManadger PezoMarkerManadger;
    // The captions of the loaded elements (made by the schematic at the first caption).
    TOwnedPtr<TCaptionsManadger> CaptionsManadger{nullptr, nullptr};
    // The data label sets (made by the labels unit at the first use).
    TOwnedPtr<TLabelsManadger> LabelsManadger{nullptr, nullptr};
    // The thematic maps (made by the thematic maps unit at the first use).
    TOwnedPtr<TThemeMapManadger> ThemeMapManadger{nullptr, nullptr};

private:
    TObjType fCurrObjType = obNil;
    TSchemObject *fCurrObj = nullptr;
    TObjMode fCurrObjMode = omMove;
    int fCurrGeometry = 0;
    int fCurrVertex = -1;
    QVector<TVLPassport *> fPassports;
    QDateTime fLastSynhroDate;
    // Supply radii of loaded sources and chambers, by type and id, until the next load.
    bool fPauseSynhro = false;
    std::unique_ptr<QTimer> fSynhroTimer;
    // The index of the last type code looked up while rows are read.
    struct TTypeLookup
    {
        int TypeInd = -1;
        TObjType Type = obNil;
        TObjType Of(int Tip);
    };
    void ReadPacket(TClientDataSet &DS, double Step, double &Progress, double &Shown);
    // Synchronisation of one element row; the element being edited is reloaded once its edit
    // has ended.
    void SynhroElement(TObjType Type, int Id, bool IsDeleted);
    void ReloadElement(TSchemObjectsArr &Arr, TSchemObject *Obj, bool Added);
    void ReloadPending();
    QVector<std::pair<TObjType, int>> fPendingReloads;
};

// The server's moment a reply names (LoadSchem, Synhro: UTC "yyyy-MM-dd HH:mm:ss.zzz"); invalid
// when the reply is no such text.
QDateTime ServerMoment(const QVariant &Reply);

// The manager; none before CreateObjectsManadger.
extern TObjectsManadger *ObjectsManadger;
// The manager where one must exist.
inline TObjectsManadger &Man()
{
    Q_ASSERT(ObjectsManadger);
    return *ObjectsManadger;
}
// The active network's id; 0 without a manager (its base: ActiveNetworkBase).
inline int ActiveNetworkId() { return ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0; }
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
