#pragma once
// Sections of the electric network's overhead and cable lines: edges between substations,
// supports, couplings, switchgear and switching devices, drawn without flow arrows, saved with
// their node bookkeeping; their menu starts the short-circuit calculation for the line.
#include "model/elements/NetEdge.h"

class TEL_Line : public TNetEdge
{
public:
    TEL_Line(TSchemObjectsArr *Owner, TObjType Type, const TEdgeKeys &Keys);

    // "Сведения по электролинии" (TELineHintForm).
    void GetResult() override;
    // The short-circuit item, tagged with the line's type code; no damage item.
    TPipeMenuSpec PipeMenu() const override;
    // The electric calculation in mode 1 for this line.
    void SetZamukanie() override;

protected:
    bool PenModeCopy() const override { return true; }
};

class TEL_AirLine : public TEL_Line
{
public:
    explicit TEL_AirLine(TSchemObjectsArr *Owner);
};

class TEL_KabLine : public TEL_Line
{
public:
    explicit TEL_KabLine(TSchemObjectsArr *Owner);
};

void InstallElectroLineClasses();
