/*
 * Runs the install functions of the element families one after another, so that the type table
 * holds a class for the types before elements are created from it.
 */
#include "model/elements/ElemClasses.h"
#include "model/elements/Building.h"
#include "model/elements/ElectroAreas.h"
#include "model/elements/ElectroLines.h"
#include "model/elements/HVSPipe.h"
#include "model/elements/Isoline.h"
#include "model/elements/Line.h"
#include "model/elements/MapObjects.h"
#include "model/elements/OtopIstok.h"
#include "model/elements/Pipe.h"
#include "model/elements/PointElems.h"
#include "model/elements/Potreb.h"
#include "model/elements/StandInElems.h"
#include "model/elements/TKOElems.h"

void InstallElemClasses()
{
    InstallPointElems();
    InstallPipeClass();
    InstallHVSPipeClasses();
    InstallElectroLineClasses();
    InstallTKOClasses();
    InstallPotrebClass();
    InstallIstokClasses();
    InstallElectroAreaClasses();
    InstallBuildingClass();
    InstallLineClass();
    InstallIsolineClasses();
    InstallMapObjectClasses();
    InstallStandInElems();
}
