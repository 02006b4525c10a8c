#pragma once
// The base of elements drawn as polylines or polygons: one or more figures of vertices held
// relative to the origin, one of them active. This holds the geometry and what the base's mouse
// routing asks of it; the geometric queries, vertex editing, persistence, exchange and painting
// are the classes' own.
#include "model/SchemObjects.h"
#include <vector>

class TPolyPixObject : public TSchemObject
{
public:
    // One empty figure, active.
    explicit TPolyPixObject(TSchemObjectsArr *Owner);

    int ActiveFigure() const { return fActFig; }
    // An index outside the figures makes figure 0 active.
    void SetActiveFigure(int Value);
    int FiguresCount() const { return int(fFigures.size()); }
    // New figures are empty; at least one figure stays.
    void SetFiguresCount(int Value);
    bool IsGroupEdit() const { return fIsGroupEdit; }
    void SetIsGroupEdit(bool Value) { fIsGroupEdit = Value; }
    // Vertices of the active figure.
    int PixCount() const { return fFigures[size_t(fActFig)].Count(); }
    // A negative count empties the figure.
    void SetPixCount(int Value);
    int FigurePixCount(int Figure) const;
    // Figure Ind (relative vertices); the active one for -1 or an index outside.
    const TVertexArr &Figure(int Ind = -1) const;
    // Vertex i of a figure (the active one for a negative index), relative; (0, 0) outside.
    TRealPoint GetRVertex(int i, int Figure = -1) const;
    // Sets vertex Ind of the active figure to a relative point.
    void UpdateVertex(int Ind, const TRealPoint &P);
    // Replaces the active figure's vertices (relative).
    void SetVertexArray(const TRealPointsArr &V);
    // Replaces every figure (relative lists, one figure each; at least one figure stays).
    void SetVertexArray(const std::vector<TRealPointsArr> &V);
    // The active figure's vertices as absolute points.
    TRealPointsArr GetPoints() const;

    virtual bool GetIsPolygon() const { return true; }
    virtual void SetIsPolygon(bool) {}
    virtual bool GetIsRounded() const { return true; }
    virtual void SetIsRounded(bool) {}
    // Default line width of the type.
    virtual int GetDefTol() const { return 1; }
    // The drawn line width in pixels at that scale.
    virtual double GetScaleTol(double Sc) const = 0;
    // Adds a vertex by the current edit operation at window point (X, Y); Keys is the mouse
    // message's key state.
    virtual void AddVertex(TSchemFormBase *Sender, unsigned Keys, double X, double Y) = 0;
    // Puts vertex Ind of the active figure on the snap point.
    virtual void UpdateVertexPos(int Ind) = 0;
    // The first vertex of the active figure within 2 pixels of window point (X, Y); -1 for none.
    virtual int InVertex(TSchemFormBase *Sender, double X, double Y) const;

    // The object is edited with its vertices shown.
    bool IsVisibleVertex() const;
    // Length in metres of the active figure (its perimeter for a polygon); 0 until measured.
    virtual double GetDlina() const { return 0; }
    // Ctrl+C and Ctrl+V on the element being edited: its geometry to and from the buffer.
    virtual void CopyObject() {}
    virtual void PastObject() {}

protected:
    int fActFig = 0;
    std::vector<TVertexArr> fFigures;
    bool fIsGroupEdit = false;
};
