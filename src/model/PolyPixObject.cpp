#include "model/PolyPixObject.h"
#include "model/ObjectsManadger.h"
#include "shell/SchemFormBase.h"
#include <algorithm>

TPolyPixObject::TPolyPixObject(TSchemObjectsArr *Owner) : TSchemObject(Owner), fFigures(1)
{
}

void TPolyPixObject::SetActiveFigure(int Value)
{
    fActFig = Value >= 0 && Value < FiguresCount() ? Value : 0;
}

void TPolyPixObject::SetFiguresCount(int Value)
{
    fFigures.resize(size_t(std::max(1, Value)));
    SetActiveFigure(fActFig);
}

void TPolyPixObject::SetPixCount(int Value)
{
    fFigures[size_t(fActFig)].SetCount(Value);
}

int TPolyPixObject::FigurePixCount(int Figure) const
{
    return Figure >= 0 && Figure < FiguresCount() ? fFigures[size_t(Figure)].Count() : 0;
}

const TVertexArr &TPolyPixObject::Figure(int Ind) const
{
    return fFigures[size_t(Ind >= 0 && Ind < FiguresCount() ? Ind : fActFig)];
}

TRealPoint TPolyPixObject::GetRVertex(int i, int Figure) const
{
    return this->Figure(Figure < 0 ? fActFig : Figure).vertex(i);
}

void TPolyPixObject::UpdateVertex(int Ind, const TRealPoint &P)
{
    fFigures[size_t(fActFig)].SetVertex(Ind, P);
}

void TPolyPixObject::SetVertexArray(const TRealPointsArr &V)
{
    fFigures[size_t(fActFig)].CopyFrom(V);
}

void TPolyPixObject::SetVertexArray(const std::vector<TRealPointsArr> &V)
{
    fFigures.assign(std::max<size_t>(1, V.size()), TVertexArr());
    for (size_t i = 0; i < V.size(); ++i)
        fFigures[i].CopyFrom(V[i]);
    SetActiveFigure(fActFig);
}

TRealPointsArr TPolyPixObject::GetPoints() const
{
    TRealPointsArr out = fFigures[size_t(fActFig)].vertexes;
    for (TRealPoint &p : out)
        p.Offset(fXYPoint);
    return out;
}

bool TPolyPixObject::IsVisibleVertex() const
{
    if (!fInEdit || !ObjectsManadger)
        return false;
    const TObjMode m = ObjectsManadger->CurrObjMode();
    return m == omVertex || m == omGeomRect;
}

int TPolyPixObject::InVertex(TSchemFormBase *Sender, double X, double Y) const
{
    const TSchemViewParams *vp = Sender ? Sender->ViewParams() : nullptr;
    if (!vp)
        return -1;
    const TVertexArr &f = fFigures[size_t(fActFig)];
    for (int i = 0; i < f.Count(); ++i) {
        const TRealPoint v = f.vertex(i);
        const double sx = (fXYPoint.X + v.X) * vp->dScale - vp->DeltaX;
        const double sy = (fXYPoint.Y + v.Y) * vp->dScale - vp->DeltaY;
        if (sx - 2 <= X && X <= sx + 2 && sy - 2 <= Y && Y <= sy + 2)
            return i;
    }
    return -1;
}
