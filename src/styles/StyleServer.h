#pragma once
// Small scoped helpers of the style libraries' server work.
#include "platform/ClientDataSet.h"
#include "shell/dialogs/WaitForm.h"
#include <QString>

// Closes a dataset when the scope ends, also on failure.
struct TDataSetCloser
{
    TClientDataSet &ds;
    ~TDataSetCloser() { ds.Close(); }
};

// The wait window for the scope.
struct TWaitScope
{
    TWaitScope() { ShowWait(); }
    ~TWaitScope() { HideWait(); }
    TWaitScope(const TWaitScope &) = delete;
    TWaitScope &operator=(const TWaitScope &) = delete;
};

// Applies the change log with no error limit; a refused update shows Message once (not the
// general report as well) and gives false.
bool ApplyWithOwnMessage(TClientDataSet &DS, const QString &Message);
