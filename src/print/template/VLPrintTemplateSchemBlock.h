#pragma once
// The schematic block: a window on the page through which the designer's schematic window draws
// its live content at the block's own offsets and scale (1:N for the main schematic window, a
// zoom in per cent for an internal-scheme window). Ctrl+drag pans it, Ctrl+wheel zooms it.
#include "print/template/VLPrintTemplateBlock.h"

class TVLBaseSchemForm;

class TPrintSchemBlock : public TPrintBlock
{
public:
    // Offsets 0, scale 1: a block read from storage or pasted.
    explicit TPrintSchemBlock(TPrintShablon *Owner);
    // A block the user draws: the schematic window's offsets and scale.
    TPrintSchemBlock(TPrintShablon *Owner, const TSchemViewParams &ViewParams);

    void Draw(const TSchemViewParams &_ViewParams) override;
    void EventsHandler(TMessage &_Message) override;
    QJsonObject AsJSON() const override;
    // A "Scale" below 1 (missing, 0, negative) reads as 1.
    void FromJSON(const QJsonObject &JSONObject) override;

    // The view the schematic window draws with into the block's screen rectangle R on the page
    // view V; the drawn scale is never below 1.
    TSchemViewParams SchemView(const TSchemViewParams &V, const TRect &R, const TVLBaseSchemForm &Form) const;
    // The schematic window of the designer; none without one.
    TVLBaseSchemForm *SchemForm() const;
    // An internal-scheme window: its scale is a zoom in per cent.
    static bool IsPercentZoom(const TVLBaseSchemForm *Form);

    int deltaX = 0;
    int deltaY = 0;
    int scale = 1;
};

// Registers the schematic block's kind (once).
void RegisterSchemBlockKind();
