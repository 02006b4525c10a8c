/*
 * Opens the DXF export window and registers that command by name in MainHooks.Actions for the main
 * window.
 */
#include "exchange/ExchangeActions.h"
#include "exchange/ExportAutoCadForm.h"
#include "shell/MainHooks.h"

#include <QApplication>

void acExport_AutoCadExecute()
{
    TExportAutoCadForm form(QApplication::activeWindow());
    form.exec();
}

void InstallExchangeActions()
{
    MainHooks.Actions.insert(QStringLiteral("acExport_AutoCad"), acExport_AutoCadExecute);
}
