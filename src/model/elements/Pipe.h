#pragma once
// A section of the district-heating network: an edge between two nodes with the valves of its
// ends, drawn by state with flow arrows, saved with its node numbers, valve bookkeeping and the
// heat-loss defaults of a new pipe, split by inserting an element with its supply and return
// lengths shared and the valves re-linked on the server.
#include "model/elements/NetEdge.h"

class TPipe : public TNetEdge
{
public:
    explicit TPipe(TSchemObjectsArr *Owner);

    void GetResult() override;
    // The damage item on heating networks, tagged with the type code.
    TPipeMenuSpec PipeMenu() const override;

    // Both valve records rebuilt from the current row ("NId" ... "KStepO").
    void LoadZads(TClientDataSet &cdsGraph);
    // Registers a damage on the pipe at the outdoor temperature of the main window.
    void SetDamage() override;

protected:
    bool PlainLine() const override { return PipeColouringLine(); }
    bool FixColor(TColor Pen) const override { return Pen != MainColor(); }
    bool DrawsFlow() const override { return true; }
    void PaintValves(const TSchemViewParams &ViewParams) override { PaintEndValves(ViewParams); }
    bool NodesOnEverySave() const override { return false; }
    // A new pipe saved with vertices gets the heat-loss defaults.
    void AfterCardSaved(bool IsNew, bool DoVertex) override;
    void LoadZadsFrom(TClientDataSet &Row) override { LoadZads(Row); }
    QStringList SplitLengthFields() const override { return {QStringLiteral("DlinaP"), QStringLiteral("DlinaO")}; }
    bool Splits() const override { return true; }
};

// The heating pipe's class for its type and the loader's valve step.
void InstallPipeClass();
