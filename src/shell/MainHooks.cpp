#include "shell/MainHooks.h"

TMainHooks MainHooks;
