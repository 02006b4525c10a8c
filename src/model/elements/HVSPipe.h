#pragma once
// Pipe sections of the water-supply network (with the valves of their ends, split by inserting an
// element, damage) and of the drainage network (no valves, no split, no damage).
#include "model/elements/NetEdge.h"

class THVSPipe : public TNetEdge
{
public:
    explicit THVSPipe(TSchemObjectsArr *Owner);

    // "Сведения по трубопроводу" (TUchHolHintForm).
    void GetResult() override;
    // The damage item on water networks (kind 2), tagged with the type code.
    TPipeMenuSpec PipeMenu() const override;
    // The water network's damage procedure; a registered damage marks the pipe.
    void SetDamage() override;
    // Both valves from the row ("NId", "NIdTk", "NStepP", "KId", "KIdTk", "KStepP").
    void LoadZads(TClientDataSet &cdsGraph);

protected:
    bool PlainLine() const override { return PipeColouringLine(); }
    bool FixColor(TColor Pen) const override { return Pen != MainColor(); }
    bool DrawsFlow() const override { return true; }
    void PaintValves(const TSchemViewParams &ViewParams) override { PaintEndValves(ViewParams); }
    void LoadZadsFrom(TClientDataSet &Row) override { LoadZads(Row); }
    bool Splits() const override { return true; }
    bool SavesFirstPieceFirst() const override { return true; }
};

class TDrainPipe : public TNetEdge
{
public:
    explicit TDrainPipe(TSchemObjectsArr *Owner);

    // "Сведения по трубопроводу" (TUchDrainHintForm).
    void GetResult() override;
    // Neither the damage nor the short-circuit item.
    TPipeMenuSpec PipeMenu() const override { return {}; }

protected:
    bool PlainLine() const override { return PipeColouringLine(); }
    bool FixColor(TColor Pen) const override { return Pen != MainColor(); }
    bool DrawsFlow() const override { return true; }
    bool PenModeCopy() const override { return true; }
};

// The water and drainage pipes' classes for their types and the loader's valve step.
void InstallHVSPipeClasses();
