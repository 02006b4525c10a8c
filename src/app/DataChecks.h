#pragma once
// The main window's data checks and bulk data commands over the active network: reports of the
// server's findings into the message panel (each line linked to its element), the problem pipes
// as a selection, and the cadastral plots and schematic lengths written to the server.

// The scope id of a check: the active contour, or the active source by the user's setting;
// negative with the sources that depend on it.
int ProblemScopeId();
// The problem elements by category into the cleared panel, numbered per category, with a total
// (written also when a call fails).
void ProblemElementsReport();
// The pipes with problem nodes added to the selection.
void SelectProblemPipes();
// The elements marked for a data check into the cleared panel, with a total.
void MarkedElementsReport();
// After the user's yes, every loaded consumer building gets the first cadastral plot it
// overlaps; a building without an address is skipped and counted in the closing message.
void AssignKadastrs();
// After the user's yes, every pipe of the active network without a stored length gets the one
// measured on the schematic; the panel names the refused ones and counts both.
void AssignLengthsFromSchematic();
// The chambers and nodes on the boundary of the active source's network graph, into the panel.
void GraphBoundaryReport();
