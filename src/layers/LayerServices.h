#pragma once
// Installs the layer tree into the start-up seams: the layers panel loaded at first show, the
// manager freed at close, and the backgrounds' step of a coordinate-system change.
void InstallLayerServices();
