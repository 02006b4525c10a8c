#pragma once
// Installs the coordinate-system services over the data module: the reference-book and object
// loaders of TSystemCoord and its message box.
void InstallSysCoordServices();
