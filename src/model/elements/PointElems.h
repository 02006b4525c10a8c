#pragma once
// Registers the classes of the point elements (chambers, nodes, valves, fittings, wells, electric
// points, check valves, differential-pressure regulators, free symbols), geographic points and
// cadastral plots with their element types.
void InstallPointElems();
