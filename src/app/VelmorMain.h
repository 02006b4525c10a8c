#pragma once
// Program entry of the client.
int VelmorMain(int argc, char **argv);
// The units' services and seams that the main window calls, as the program entry fills them
// before the object model is made (InstallObjectModel) and its windows (InstallObjectWindows).
void InstallClientUnits();
