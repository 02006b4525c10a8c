#pragma once
// Every element class of the program registered for its type; the stand-in classes for the types
// left without one.
void InstallElemClasses();
