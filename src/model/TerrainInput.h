#pragma once
// The input of a terrain build from the open object: the loaded geographic points with their
// height and the loaded isolines with their vertices, in object-array order.
void InstallTerrainInput();
