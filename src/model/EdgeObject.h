#pragma once
// The base of network edges (pipes, lines, waste routes): a polyline whose first and last
// vertices of the active figure are bound to node elements. Node numbers: 0 none, n the node
// with id n; for node types with an inlet and an outlet a negative number is the outlet side.
// It gives what every edge shares: the node numbers and their upkeep (topology checks, saving
// them), the inlet/outlet question, splitting an edge by a node, the network behind an end and
// the drawing helpers (pen width, drag outline, flow arrows, route highlight).
#include "model/PolyPixObject.h"
#include <QPolygon>
#include <QStringList>
#include <functional>

class TClientDataSet;

// The pipe menu of an edge as its right click asks for it: the damage and short-circuit items
// shown or not and their tags (the type codes).
struct TPipeMenuSpec
{
    bool DamageVisible = false;
    int DamageTag = 0;
    bool KZVisible = false;
    int KZTag = 0;

    bool operator==(const TPipeMenuSpec &) const = default;
};

// What edges ask of the windows above the model; filled at start-up, unset entries do nothing.
struct TEdgeLinks
{
    // The window's inlet/outlet menu ("Вход", "Выход") at a screen point; the chosen item's tag:
    // 0 closed without a choice, 1 inlet, 2 outlet.
    std::function<int(TSchemFormBase *Window, const TPoint &ScreenPos)> AskInOut;
    // A text in a panel of the active schematic window's status bar.
    std::function<void(int Panel, const QString &Text)> SetStatusText;
    // The busy (database) cursor in every schematic window, or the normal one.
    std::function<void(bool Busy)> SetSchemWindowsCursor;
    // The colouring mode "Направление потока" is on / a pipe colouring mode is on.
    std::function<bool()> FlowDirectionShown;
    std::function<bool()> PipeColouringOn;
    // The window's pipe menu for an edge at the mouse cursor, its damage and short-circuit items
    // as the edge asks.
    std::function<void(TSchemFormBase *Window, TSchemObject *Pipe, const TPipeMenuSpec &Spec)> PopupPipeMenu;
    // The pipe's result window ("Сведения по трубопроводу"), not modal.
    std::function<void(int IdPipe)> ShowPipeResult;
    // The damage procedure: true when a damage was registered; the main window's outdoor
    // temperature box text.
    std::function<bool(int IdPipe, int IdIstok, int IdNetwork, double Temperature)> DoCommunTask;
    std::function<QString()> OutdoorTemperatureText;
    // The water network's damage procedure (no temperature): true when a damage was registered.
    std::function<bool(int IdPipe, int IdIstok, int IdNetwork)> DoCommunTaskHVS;
    // The electric network's calculation in a mode for a line (mode 1: short circuit of IdLine).
    std::function<void(int Mode, int IdLine)> RunRaschetElectro;
    // The valve's data card, modal: water network (2) or heating.
    std::function<void(int Id, int IdPipe, int IdTK, int IdObject, int NetType)> ShowZadPassport;
};
extern TEdgeLinks EdgeLinks;

// The busy cursor in the schematic windows for as long as it lives (a card talking to the server).
struct TSchemBusyCursor
{
    TSchemBusyCursor()
    {
        if (EdgeLinks.SetSchemWindowsCursor)
            EdgeLinks.SetSchemWindowsCursor(true);
    }
    ~TSchemBusyCursor()
    {
        if (EdgeLinks.SetSchemWindowsCursor)
            EdgeLinks.SetSchemWindowsCursor(false);
    }
    TSchemBusyCursor(const TSchemBusyCursor &) = delete;
    TSchemBusyCursor &operator=(const TSchemBusyCursor &) = delete;
};

class TEdgeObject : public TPolyPixObject
{
public:
    // Start and end node 0, not on a route.
    explicit TEdgeObject(TSchemObjectsArr *Owner) : TPolyPixObject(Owner) {}

    // --- Overrides ----------------------------------------------------------------------
    // When Value differs and is false, or the edge is visible: stored and repainted (the
    // rectangle is not recomputed).
    void SetIsSelected(bool Value) override;
    // The polyline behaviour; the end nodes are unselected on leaving edit mode and forgotten.
    void SetInEdit(bool Value) override;
    // "Nusel" and "Kusel" of the row (0 for null or missing).
    void LoadParamsFromBase(TClientDataSet &cdsGraph) override;
    // The end nodes unselected, then the polyline's discard.
    void Cancel() override;
    bool GetIsPolygon() const override { return false; }
    // The vertex order reversed and the nodes exchanged.
    void ConvertPix() override;
    // The polyline's vertex added; the status bar shows the length.
    void AddVertex(TSchemFormBase *Sender, unsigned Keys, double X, double Y) override;
    // Below scale 1 the polyline's rule, else the drawn width.
    double GetScaleTol(double Sc) const override;

    // --- Topology -------------------------------------------------------------------------
    // Unbound ends take the node under them; exceptions are swallowed.
    void CheckTopology();
    // Ends bound to node _Id take the node now under them (a node found anew positive).
    virtual void CheckUselsById(int _Id);
    // Writes the node numbers into the card row (null for 0).
    void SaveUsels();
    // Writes the vertices and then the node numbers of a saved edge.
    void SaveTopology();
    // Selects the network fed through the start (true) or end.
    void GetNetwork(bool _IsBegin);
    // Splits the edge at the window point Click by a node of type lTip (the node _IdDev when
    // positive, else a new one). Always returns the editor to plain edit mode.
    virtual void Devide(TSchemFormBase *Sender, const TPoint &Click, TObjType lTip, int _IdDev);

    // Selects Node and asks inlet or outlet for a type with both (the window's menu at vertex
    // VertexIndex); Sign 1 for inlet or no choice, -1 for outlet; 1 for other types.
    void AskUselInOut(TSchemFormBase *Window, TSchemObject *Node, int &Sign, int VertexIndex) const;

    // --- Drawing --------------------------------------------------------------------------
    // The line width in pixels (at least 1).
    int GetPenWidth(const TSchemViewParams &ViewParams) const;
    // The active figure as a yellow XOR polyline (while dragged).
    void PaintXor(const TSchemViewParams &ViewParams, int Width) const;
    // Flow arrows along the segments (1: along the vertex order, other values against it, 0 none).
    void PaintThreadOrientation(const TSchemViewParams &ViewParams, int Orientation) const;
    // The arrows' triangles in screen pixels: on every segment longer than 15 m, S - 1 arrows at
    // its S equal parts (S the rounded length div 80, one less when the rest is under 15, at
    // least 2), pointing along the vertex order for Orientation 1, else against it.
    std::vector<QPolygon> ThreadArrows(const TSchemViewParams &ViewParams, int Orientation) const;

    bool IsPath() const { return fIsPath; }
    void SetIsPath(bool Value);

    int Nusel = 0;
    int Kusel = 0;

protected:
    bool fIsPath = false;

    // The node under vertex Index of the active figure in the active window's view (the last
    // vertex for -1): its id as text (empty for none) and the node.
    QString NodeTextAt(int Index, TSchemObject *&Node) const;
    // The active schematic window's view the lookups use; none without an open window.
    static const TSchemViewParams *LookupView();
    // The active figure's vertices on the screen of that view, rounded.
    TPointsArr ScreenVertices(const TSchemViewParams &ViewParams) const;
    // Node number of an end node with its sign: 0 for none; the id times Sign for a type with an
    // inlet and an outlet, else the id.
    static int SignedNode(const TSchemObject *Node, int Sign);
    // The card row of the edge (cdsUchastki, through Passport) open; the caller closes it.
    void OpenCard() const;
    // The split's steps the element classes add: the card columns whose stored lengths are
    // shared between the pieces, and what follows the two saves (old nodes, signed new node).
    virtual QStringList SplitLengthFields() const { return {QStringLiteral("Dlina")}; }
    // Before the shortened piece is saved.
    virtual void PrepareSplitSave() {}
    // The shortened piece is saved as soon as the copy is loaded (before the copy is placed and
    // saved), else after the copy.
    virtual bool SavesFirstPieceFirst() const { return false; }
    virtual void AfterSplit(TEdgeObject &NewEdge, int OldNusel, int OldKusel, int NodeId)
    {
        Q_UNUSED(NewEdge);
        Q_UNUSED(OldNusel);
        Q_UNUSED(OldKusel);
        Q_UNUSED(NodeId);
    }

private:
    // Index of the first segment (1-based, as the vertex it ends at) from From on whose widened
    // line holds the click; 0 for none.
    int HitSegment(const TSchemViewParams &vp, const TPoint &Click, int From) const;
    bool SplitAt(TSchemFormBase *Sender, const TSchemViewParams &vp, const TPoint &Click, TObjType lTip, int _IdDev,
                 TSchemObject *&Created);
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

// Selects and shows the elements the server lists in cdsLoadSchem once Position has positioned
// it (with the wait window, the old selection dropped); without an active network only the
// message "Не выбран активный слой сетей!".
class TObjectsManadger;
void ShowNetworkFromServer(const std::function<void(TObjectsManadger &m)> &Position);

// Number of a node text ("" -> 0).
int NodeNumber(const QString &Text);

// The elements of the active network reachable from a node without crossing the edge EdgeId
// (0: none), selected and shown (the server's GetNetFromPipe); the objects manager must exist.
void ShowNetFromNode(int EdgeId, int Node);
