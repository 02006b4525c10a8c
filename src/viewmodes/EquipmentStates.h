#pragma once
// The state rules by which the colouring modes colour valves and regulators; the data cards
// colour the element they saved by the same rules.
#include <QString>

// The colour class of a valve: 0 information, 1 open (both sides 0), 2 closed (both sides
// closed), 3 half-open.
quint8 ZadState(bool Info, int StepP, int StepO);
// The key of a class in the colour group of valves ("ZadInfo", "ZadOpen", "ZadClose",
// "ZadOpenClose"); "ZadOpenClose" for another class.
const char *ZadStateKey(quint8 State);
// Whether a regulator's set-head text gives a head: other than empty and other than "0".
bool RegHeadGiven(const QString &Text);
