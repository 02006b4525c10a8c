#pragma once
// Update of the program files from the shared folder named in [Update] of the settings
// file: the program, the server's type library, the projection library and the help
// documents. A replaced program or type library stops the process after a message.
#include "shell/update/UpdateEnv.h"

class TIniFile;

TUpdateResult DoFolderUpdate(const TIniFile &Ini, const TUpdateEnv &Env);
// The settings ask for the update from the folder (DoFolderUpdate looks for its files).
bool FolderUpdateWanted(const TIniFile &Ini);
