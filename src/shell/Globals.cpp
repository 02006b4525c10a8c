/*
 * Defines the session-wide values with their starting state; CurrObjectId starts at -1, unlike the
 * other ids.
 */
#include "shell/Globals.h"

int CurrUserId = 0;
int CurrRoleId = 0;
bool AllKontursAccess = false;
bool DynamicLoad = false;
bool BaseEditAllowed = false;
int PingInterval = 40000;
int IdUserRes = 0;
int CurrObjectId = -1;
bool IsBaseObject = true;
bool IsARMJournal = false;
TStartOptions StartOptions;
