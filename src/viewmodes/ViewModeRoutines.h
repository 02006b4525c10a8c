#pragma once
// The mode routines of the colouring: each records itself in its group's set, colours its
// elements from the server's rows, repaints and feeds its legend.
#include "viewmodes/ViewModes.h"

// Sets the check mark of a main-window action; nothing for an unknown name.
void CheckViewAction(const char *Name, bool Checked);
// The pipe type and server group code of the active network's kind (0 or 1 heat, 2 water, 3
// drainage); obNil for other kinds.
TObjType PipeOfNetwork(int &Group);

// Owners, social purpose, laying periods, main lines, voltage classes, balance status.
void ViewUchPrin(); // by the active network's kind: heat, water or drainage pipes
void ViewPotrPrin();
void ViewPotrNazn();
void ViewBuildNazn();
void ViewPeriods();
void ViewHighways();
void ViewELineUClass();
void ViewBalTypes();
// Consumers and substations that the integration bus confirms; failures are message lines.
void ViewDispPotr();
void ViewDispIstok();

// Equipment and facilities.
void ViewZad();
void ViewRegul();
void ViewPNS();
void ViewTKWithSchems();
void ViewDrKolodec();
void ViewTKOBalances();
