#pragma once
// Start-up of the print subsystem: the main window's report command and the seams the report
// objects call.
void InstallPrint();
