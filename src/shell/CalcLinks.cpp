/*
 * Defines the one shared table of calculation hooks, all initially empty.
 */
#include "shell/CalcLinks.h"

TCalcLinks CalcLinks;
