#pragma once
// The schematic window's menus of elements: sources (activation, results, heads and flows, the
// source's network, its determination on the server, the internal scheme), chambers, pumping
// stations, substations and the draw order. Every menu keeps its element (by type and id: the
// element may go while the menu is open) and every item carries the element's type code.
#include "schemcore/ObjTypeParams.h"
#include <QString>
#include <functional>

class QMenu;
class TSchemFormBase;
class TSchemObject;

struct TSchemMenuLinks
{
    // The modal dialog "Напорно-расходные характеристики" of a source in a network, with the
    // user's access level to it; unset: nothing opens.
    std::function<void(int IdIstok, int IdNetwork, int AccEdit)> ShowNapornRashod;
};
extern TSchemMenuLinks SchemMenuLinks;

// The element type of a server type code, searched over the registry 0..45; obNil when none.
TObjType TypeOfCode(int TypeInd);

// The items of the source menu an element shows now: its class's, else by its type.
struct TIstokMenuSpec;
TIstokMenuSpec IstokMenuOf(const TSchemObject *Istok);

// The source menu for an element (items visible by the active network and the element's type),
// built but not shown; the caller shows it. The menu's "Tag" is the element's id and every
// item's data its type code.
QMenu *MakeIstokMenu(QWidget *Parent, TSchemObject *Istok);

// Whether the source's network may be determined now, the network the server is asked for (the
// active waste type on waste networks) and the text of a refusal.
struct TGraphRequest
{
    bool Call;
    int Network;
    QString Failure;
};
TGraphRequest GraphRequestOf(TObjType Type, int Mode, int NetworkId, int Base, int TKOId);

// "Определить сеть" (mode 0), "... с зависимыми" (1), "... выделенных" (2) of a source: the
// server's UpdateGraph under the wait window, the result told, then the source's network shown.
void RecalcGraph(TSchemObject *Istok, int Mode);
// "Сеть источника": the elements the source feeds in the active network, selected.
void ShowNet(TSchemObject *Istok);
// "Напоры/расходы".
void ShowIstokNapors(TSchemObject *Istok);

// Fills the element menus' links (ElemWindowLinks, SchemObjectLinks).
void InstallElemMenus();
