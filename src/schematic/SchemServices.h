#pragma once
// Installs the schematic window into the main window's start-up seams: the window created at
// the first show and by "Новое окно схемы", the editor state reset at the first show, and the
// division line that elements draw on the window.
void InstallSchemServices();
