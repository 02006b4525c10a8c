#pragma once
// The program's heat-loss backend over every generated source with the heating network active and
// no window around it (no messages, waits or progress); OneByOne makes each source's reads and
// loss calls one at a time as before the batched calls.
#include "heatlosses/TPSvBackend.h"

class TEverySourceBackend : public TTPSvAppBackend
{
public:
    QVector<TTPSvIstokRow> Sources;
    bool OneByOne = false;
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
    void ReadAhead(const QVector<int> &sources, const QVector<int> &layers, const QString &potrs, int potrMode, const QString &pipes) override
    {
        if (!OneByOne)
            TTPSvAppBackend::ReadAhead(sources, layers, potrs, potrMode, pipes);
    }
    QVector<TTPSvLossAnswer> CalcUchTeploPoteriAll(const QVector<TTPSvLossItem> &items, bool stopAtCode, bool sumsOnly) override
    {
        return OneByOne ? TTPSvBackend::CalcUchTeploPoteriAll(items, stopAtCode, sumsOnly)
                        : TTPSvAppBackend::CalcUchTeploPoteriAll(items, stopAtCode, sumsOnly);
    }
};
