#pragma once
// Installs the raster backgrounds: the layer kinds' makers and dialogs, the raster-editing mode
// and the schematic window's raster entries.
void InstallRastr();
