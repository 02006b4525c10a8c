#pragma once
// A section of the district-heating network: an edge between two nodes with the valves of its
// ends, drawn by state with flow arrows, saved with its node numbers, valve bookkeeping and the
// heat-loss defaults of a new pipe, split by inserting an element with its supply and return
// lengths shared and the valves re-linked on the server.
#include "model/EdgeObject.h"
#include "schemcore/VLColors.h"
#include "model/elements/PipeZad.h"
#include <memory>

class TPipe : public TEdgeObject
{
public:
    explicit TPipe(TSchemObjectsArr *Owner);

    void DoLButtonUp(TSchemFormBase *Sender, TMessage &Message) override;
    void DoRButtonDown(TSchemFormBase *Sender, TMessage &Message) override;
    void GetResult() override;
    bool SaveToBase(bool DoVertex) override;
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    void Paint(const TSchemViewParams &_ViewParams) override;
    void ResetView() override;
    int GetDefTol() const override { return 3; }

    // Both valve records rebuilt from the current row ("NId" ... "KStepO").
    void LoadZads(TClientDataSet &cdsGraph);
    // Registers a damage on the pipe at the outdoor temperature of the main window.
    void SetDamage();
    // The pen colour by state (edited, black and white, selected, contour, period).
    TColor PenColor(const TSchemViewParams &ViewParams) const;
    // The pipe is in the active contour or every contour is shown.
    bool InKontur() const;

    const TPipeZad *ZadN() const { return fZadN.get(); }
    const TPipeZad *ZadK() const { return fZadK.get(); }

    int ThreadOrientation = 0;

protected:
    QStringList SplitLengthFields() const override { return {QStringLiteral("DlinaP"), QStringLiteral("DlinaO")}; }
    void PrepareSplitSave() override;
    void AfterSplit(TEdgeObject &NewEdge, int OldNusel, int OldKusel, int NodeId) override;

private:
    // The valves of both ends again from the server (TKarm 8).
    void ReloadPipeZads();
    // The node under vertex Index in that view, of the pipe's network.
    TSchemObject *NodeUnder(int Index, const TSchemViewParams &ViewParams) const;

    std::unique_ptr<TPipeZad> fZadN;
    std::unique_ptr<TPipeZad> fZadK;
};

// The heating pipe's class for its type and the loader's valve step.
void InstallPipeClass();
