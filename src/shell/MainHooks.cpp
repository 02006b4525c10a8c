/*
 * Defines the two hook tables, whose entries start empty.
 */
#include "shell/MainHooks.h"

TMainHooks MainHooks;
TMainServices MainServices;
