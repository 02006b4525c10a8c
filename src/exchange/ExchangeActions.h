#pragma once
// The main window's exchange commands, wired by name into MainHooks.Actions at start-up.

// Fills MainHooks.Actions with the exchange commands; call before the main window is created.
void InstallExchangeActions();

// "AutoCad": the DXF export window over the active window, modal, released when closed.
void acExport_AutoCadExecute();
