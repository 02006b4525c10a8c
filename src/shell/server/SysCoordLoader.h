#pragma once
// Installs the coordinate-system services over the data module: the reference-book and object
// loaders of TSystemCoord, its message box and the grid settings of the graticule.
void InstallSysCoordServices();
