/*
 * Defines the one hook table that the window code calls through.
 */
#include "app/MainHooks.h"

TMainHooks MainHooks;
