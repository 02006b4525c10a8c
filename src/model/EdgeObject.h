#pragma once
// The base of network edges (pipes, lines, waste routes): a polyline whose first and last
// vertices of the active figure are bound to node elements. Node numbers: 0 none, n the node
// with id n; for node types with an inlet and an outlet a negative number is the outlet side.
#include "model/PolyPixObject.h"

class TEdgeObject : public TPolyPixObject
{
public:
    // Start and end node 0, not on a route.
    explicit TEdgeObject(TSchemObjectsArr *Owner) : TPolyPixObject(Owner) {}

    bool GetIsPolygon() const override { return false; }
    // Splits the edge at the window point packed in LParam by a new node of type lTip (the
    // node with id _IdDev when positive).
    virtual void Devide(TSchemFormBase *Sender, std::int32_t LParam, TObjType lTip, int _IdDev) = 0;

    // Re-reads the numbers of the ends bound to node _Id from the nodes under those ends; the
    // edge classes' topology fills it.
    virtual void CheckUselsById(int _Id) { (void)_Id; }

    bool IsPath() const { return fIsPath; }

    int Nusel = 0;
    int Kusel = 0;

protected:
    bool fIsPath = false;
};

// The element types of network edges, in the order their arrays are gone through.
inline constexpr TObjType EdgeTypes[] = {obTruba, obHVSTruba, obDrTruba, obTKORoad, obEL_AirLine, obEL_KabLine};
bool IsEdgeType(TObjType t);

// Every edge of the edge arrays re-reads its ends bound to node Id (after the node moved or was
// saved).
void CheckEdgesUselsById(int Id);

// The node elements under the ends of the edge being drawn or edited, and their inlet (+1) or
// outlet (-1) answers; one set for the whole program.
extern TSchemObject *EdgeStartNode;
extern TSchemObject *EdgeEndNode;
extern int EdgeStartSign;
extern int EdgeEndSign;
