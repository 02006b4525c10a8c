#pragma once
// The seam of the valve switching dialog ("Событие переключения"): what the input tables ask of
// it when a valve's degree of opening changes in an object that keeps the switching journal.
#include <functional>

// One switching event: the valve, the chamber or scheme element that holds it, the object,
// whether it belongs to an internal scheme, the line (IsPod -1: as the dialog has it) and the
// opening before and after, in percent.
struct TArmSwitchEvent
{
    int IdArm = 0;
    int IdTK = 0;
    int IdObject = 0;
    bool InSchem = false;
    int IsPod = -1;
    int OldSost = 0;
    int NewSost = 0;
};

// Shows the dialog modally; true when the user saved the event (the dialog writes it to the
// journal). Filled by the switching journal; empty while there is none.
inline std::function<bool(const TArmSwitchEvent &Event)> ArmSwitchEvent;

// The event of a changed opening asked of the dialog: false when the user did not record it, or
// (told to the user) when no dialog is available, so that the opening is never stored without it.
bool RecordArmSwitchEvent(const TArmSwitchEvent &Event);
