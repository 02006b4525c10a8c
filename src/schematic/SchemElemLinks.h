#pragma once
// The schematic window's link tool (its rubber line drawn into the window's paint buffer and the
// link set at the release) and the source menu of the waste facilities. Filled at start-up.
void InstallElemLinkTool();
void InstallTKOMenus();
