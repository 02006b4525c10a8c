#pragma once
// The schematic window's menus of network edges: the inlet/outlet menu of a node under an end of
// the edge being drawn, and the pipe menu (results, the network behind either end, damage); and
// the status bar text of the edge being drawn. Filled into the edges' links at start-up.
void InstallEdgeMenus();
