/*
 * Takes the place of the scheme window for model objects: they ask for arrays, layers, selection
 * and modes through TGostSchemeHost, and a test sets the answers and reads the effects in public
 * fields. The constructor makes an array for each row of the kind, New appends an object to the
 * array of its row, and TestSymbol and LineOf prepare inputs. Objects live in the host's arrays,
 * so pointers from New and LineOf last no longer than the host.
 */
#pragma once
// A small scheme for the model's tests: the arrays of one kind, a layer manager, a selection
// group, the window state as plain fields, and every repaint recorded.
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostObjectsArr.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "internal_schemes/model/GostSchemFigure.h"
#include "internal_schemes/model/GostSchemeText.h"
#include "PinPPI.h"
#include "styles/VLSymbols.h"
#include <QPainter>
#include <map>

class TRecordingSchemeHost : public TGostSchemeHost
{
public:
    explicit TRecordingSchemeHost(TSchemTypes Kind = stKamera, int IdSchem = 1) : fKind(Kind), fIdSchem(IdSchem)
    {
        // A row outside the kind gets no array, so ElemsArr answers null for it and New must not
        // be called with it.
        for (TGostObjType row : SchemTypeObjs(Kind))
            fArrays[row] = std::make_unique<BaseElements::TSchemObjectsArr>(row, this);
        View.ClipR = {0, 0, 2000, 2000};
    }
    ~TRecordingSchemeHost() override
    {
        // The selection, Curr and Hit let go while the objects still exist; with the arrays
        // cleared first they would point at freed objects.
        Selection.Erase();
        Curr = nullptr;
        Hit = nullptr;
        fArrays.clear();
    }

    int IdSchem() const override { return fIdSchem; }
    int IdObject() const override { return 1; }
    int IdNetwork() const override { return 1; }
    int IdOwner() const override { return 2; }
    TSchemTypes SchemKind() const override { return fKind; }
    TSchemViewParams &ViewParams() override { return View; }
    TGostLayerManager *LayerManager() override { return &Layers; }
    TGostSelectionGroup *SelectionGroup() override { return &Selection; }
    BaseElements::TSchemObjectsArr *ElemsArr(TGostObjType Row) override
    {
        // find leaves the map alone; operator[] would add a null array for an unknown row.
        const auto it = fArrays.find(Row);
        return it == fArrays.end() ? nullptr : it->second.get();
    }
    TGostLabelsManadger *LabelsManadger() override { return nullptr; }
    TGostSchemeObject *CurrObj() const override { return Curr; }
    void SetCurrObj(TGostSchemeObject *Value) override
    {
        if (Curr == Value)
            return;
        // The old object leaves editing while Curr still names it; the new one enters after Curr
        // has moved to it.
        if (Curr)
            Curr->SetInEdit(false);
        Curr = Value;
        if (Curr)
            Curr->SetInEdit(true);
    }
    TGostSchemeObject *HitObj() const override { return Hit; }
    void SetHitObj(TGostSchemeObject *Value) override { Hit = Value; }
    int HitPivot() const override { return Grabbed; }
    void SetHitPivot(int Value) override { Grabbed = Value; }
    int ActiveFigureVertex() const override { return ActiveVertex; }
    void SetActiveFigureVertex(int Value) override { ActiveVertex = Value; }
    TPoint OldPoint() const override { return Old; }
    void SetOldPoint(const TPoint &P) override { Old = P; }
    bool UseAlignToGrid() const override { return AlignToGrid; }
    bool IsShowIntersects() const override { return ShowIntersects; }
    bool ShowCaptions() const override { return true; }
    TGostFormMode FormMode() const override { return Mode; }
    TGostOperation Operation() const override { return Op; }
    double GridStep() const override { return Step; }
    // Newest last, and the host never empties the list, so a test clears it before the change it
    // watches.
    void InvalidateRect(const TRect &R) override { Invalidated.push_back(R); }
    void Repaint() override { ++Repaints; }
    void RecalcIntersects() override {}
    bool CreateElemsWithCap() const override { return WithCaptions; }
    void RefillProperties() override { ++Refills; }

    // A new object of the row in its array (appended).
    template <class T = TGostSchemeObject>
    T *New(TGostObjType Row)
    {
        // Null when the row's registered maker builds a class that is not a T; the object stays in
        // the array all the same.
        return dynamic_cast<T *>(ElemsArr(Row)->Add(-1));
    }

    TSchemViewParams View;
    TGostLayerManager Layers{this};
    TGostSelectionGroup Selection{this};
    TGostSchemeObject *Curr = nullptr;
    TGostSchemeObject *Hit = nullptr;
    int Grabbed = -1;
    int ActiveVertex = -1;
    TPoint Old;
    bool AlignToGrid = false;
    bool ShowIntersects = false;
    TGostFormMode Mode = gmdEdit;
    TGostOperation Op = ooNone;
    double Step = 10;
    std::vector<TRect> Invalidated;
    int Repaints = 0;
    bool WithCaptions = false;
    int Refills = 0;

private:
    TSchemTypes fKind;
    int fIdSchem;
    std::map<TGostObjType, std::unique_ptr<BaseElements::TSchemObjectsArr>> fArrays;
};

// A symbol 20 x 10 about its centre (10, 5) with pivots left ("in"), right ("out") and above,
// read at 25.4 pixels per inch so that its millimetres are scheme units.
inline std::unique_ptr<TSymbol> TestSymbol()
{
    // Must outlive FromJSON: at 96 pixels per inch the 20 mm width would read as 20 * 96 / 25.4 =
    // 75.6 units.
    PinPPI ppi(25.4);
    auto s = std::make_unique<TSymbol>();
    s->FromJSON(QStringLiteral(R"({"Xo":10,"Yo":5,"Pivots":[{"X":0,"Y":5,"Cod":"in"},{"X":20,"Y":5,"Cod":"out"},{"X":10,"Y":0,"Cod":""}],)"
                               R"("elems":[{"Type":0,"pCol":255,"pWidth":0,"vCount":2,"V":[{"x":0,"y":0},{"x":20,"y":10}],"bCol":65280,"Fill":true}]})"));
    s->SetId(77);
    return s;
}


// A line of the kobLine array with those vertices.
inline TGostSchemeLine *LineOf(TRecordingSchemeHost &host, const TRealPointsArr &pts)
{
    // Needs a host whose kind lists kobLine, such as the default stKamera; stElectric does not
    // list it.
    auto *l = host.New<TGostSchemeLine>(kobLine);
    l->SetPoints(pts);
    return l;
}
