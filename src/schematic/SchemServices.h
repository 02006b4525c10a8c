#pragma once
// Installs the schematic window into the main window's start-up seams: the window created at
// the first show and by "Новое окно схемы", the editor state reset at the first show, the
// division line that elements draw on the window, the property inspector of the "Свойства" panel
// and the element captions.
void InstallSchemServices();
