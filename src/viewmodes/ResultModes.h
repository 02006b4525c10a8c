#pragma once
// The colouring modes over the results of the last calculation: consumer modes (coefficients,
// connected systems, inlet drop, heads, reliability) and pipe modes (specific losses, drainage
// velocity, diameters, laying type, flow direction, closed sections).
#include "viewmodes/ViewModes.h"
#include <functional>

// The coefficient mode of the member (pKoefZSO ... pTeploZSO) and the connected-system mode
// (pNagrZSO ...); nothing for another member.
void ViewKoef(TViewsTypes Member);
void ViewNagr(TViewsTypes Member);
// Colours the consumers (and substations) from a coefficient mode's rows ("Tip", "ObjId", "Koef";
// "ObjId", "Koef", "IsCirc", "RashodC" for open hot water): rows of elements not loaded are passed
// over, a row that cannot be read writes its error line and the others go on.
class TClientDataSet;
void ColorByKoefRows(TClientDataSet &ds, bool OpenHotWater);
void ViewPerepZSO();
// By the active network's kind (only heating networks; other kinds only repaint).
void ViewUrovenObr();
void ViewNaporHVS();
void ViewNaporDrain();
void ViewPotrNadezh();

// By the active network's kind: heat or water losses, or the drainage velocity.
void ViewUchHydroPoteri();
void ViewVelocityDrain();
void ViewUchDiam();
void ViewUchProkladka();
// By the active network's kind: heat, water or drainage pipes.
void ViewUchStream();
void ViewUchClosed();

// Every mode of this family: its action, routine, server group and mode, and the member the
// re-application runs it for (vtNil: none).
using TResultModeAdd = std::function<void(const char *Action, std::function<void()> Run, int Group, int Mode, TViewsTypes Member)>;
void InstallConsumerResultModes(const TResultModeAdd &Add);
void InstallPipeResultModes(const TResultModeAdd &Add);
