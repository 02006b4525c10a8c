#pragma once
// Installs the coordinate-system services over the data module: the reference-book and object
// loaders of TSystemCoord, its message box and the grid settings of the graticule.
void InstallSysCoordServices();

// While one is alive, a coordinate system read by its id is read once: the layers of a start
// that name the same system take the row read for the first. Nothing that writes a system may
// run meanwhile.
class TSysCoordReadOnce
{
public:
    TSysCoordReadOnce();
    ~TSysCoordReadOnce();
    TSysCoordReadOnce(const TSysCoordReadOnce &) = delete;
    TSysCoordReadOnce &operator=(const TSysCoordReadOnce &) = delete;
};
