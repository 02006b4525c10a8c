#pragma once
// Stand-in element classes: until an element type's own class registers, its objects read the
// common columns and their geometry ("Shape"), keep their rectangle, save themselves and paint a
// dot (points and texts), a polyline (lines) or an outline (polygons). Each element class that
// registers later replaces its types' stand-in.
#include "schemcore/ObjTypeParams.h"

// Registers a stand-in class for every element type with a geometry kind that has no class yet.
void InstallStandInElems();
// The stand-in class of a type; none for a type without a geometry kind.
TElemClass StandInElemClass(TObjType Type);
