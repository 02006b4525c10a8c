#pragma once
// A small scheme for the model's tests: the arrays of one kind, a layer manager, a selection
// group, the window state as plain fields, and every repaint recorded.
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostObjectsArr.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include <QPainter>
#include <map>

class TRecordingSchemeHost : public TGostSchemeHost
{
public:
    explicit TRecordingSchemeHost(TSchemTypes Kind = stKamera, int IdSchem = 1) : fKind(Kind), fIdSchem(IdSchem)
    {
        for (TGostObjType row : SchemTypeObjs(Kind))
            fArrays[row] = std::make_unique<BaseElements::TSchemObjectsArr>(row, this);
        View.ClipR = {0, 0, 2000, 2000};
    }
    ~TRecordingSchemeHost() override
    {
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
        const auto it = fArrays.find(Row);
        return it == fArrays.end() ? nullptr : it->second.get();
    }
    TGostLabelsManadger *LabelsManadger() override { return nullptr; }
    TGostSchemeObject *CurrObj() const override { return Curr; }
    void SetCurrObj(TGostSchemeObject *Value) override
    {
        if (Curr == Value)
            return;
        if (Curr)
            Curr->SetInEdit(false);
        Curr = Value;
        if (Curr)
            Curr->SetInEdit(true);
    }
    TGostSchemeObject *HitObj() const override { return Hit; }
    void SetHitObj(TGostSchemeObject *Value) override { Hit = Value; }
    int HitPivot() const override { return Grabbed; }
    TPoint OldPoint() const override { return Old; }
    void SetOldPoint(const TPoint &P) override { Old = P; }
    bool UseAlignToGrid() const override { return AlignToGrid; }
    bool IsShowIntersects() const override { return false; }
    bool ShowCaptions() const override { return true; }
    TGostFormMode FormMode() const override { return Mode; }
    TGostOperation Operation() const override { return Op; }
    double GridStep() const override { return Step; }
    void InvalidateRect(const TRect &R) override { Invalidated.push_back(R); }
    void Repaint() override { ++Repaints; }
    void RecalcIntersects() override {}

    // A new object of the row in its array (appended).
    template <class T = TGostSchemeObject>
    T *New(TGostObjType Row)
    {
        return dynamic_cast<T *>(ElemsArr(Row)->Add(-1));
    }

    TSchemViewParams View;
    TGostLayerManager Layers{this};
    TGostSelectionGroup Selection{this};
    TGostSchemeObject *Curr = nullptr;
    TGostSchemeObject *Hit = nullptr;
    int Grabbed = -1;
    TPoint Old;
    bool AlignToGrid = false;
    TGostFormMode Mode = gmdEdit;
    TGostOperation Op = ooNone;
    double Step = 10;
    std::vector<TRect> Invalidated;
    int Repaints = 0;

private:
    TSchemTypes fKind;
    int fIdSchem;
    std::map<TGostObjType, std::unique_ptr<BaseElements::TSchemObjectsArr>> fArrays;
};
