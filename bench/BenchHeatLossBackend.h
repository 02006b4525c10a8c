#pragma once
// The program's heat-loss backend for the benchmarks: every generated source selected, the
// heating network active, no window around it (no messages, waits or progress).
#include "heatlosses/TPSvBackend.h"

class TBenchBackend : public TTPSvAppBackend
{
public:
    QVector<TTPSvIstokRow> Sources;
    QVector<TTPSvIstokRow> SelectedIstoks() override { return Sources; }
    int ActiveNetworkId() override { return 1; }
    QVector<TTPSvIstokRow> Organizations() override { return {}; }
    void ShowMessage(const QString &) override {}
    void PauseSynhro(bool) override {}
    void ShowWait() override {}
    void HideWait() override {}
    void SetProgressMax(int) override {}
    void ResetProgress() override {}
    void StepProgress() override {}
};
