#pragma once
// Values of the logged-in user and the open object, read by nearly every subsystem.
#include <QString>

extern int CurrUserId;
extern int CurrRoleId;
extern bool AllKontursAccess;
extern bool DynamicLoad;
extern bool BaseEditAllowed;
extern int PingInterval;
extern int IdUserRes;
extern int CurrObjectId;
extern bool IsBaseObject;
extern bool IsARMJournal;

// Options of this run, from the command line.
struct TStartOptions
{
    QString iniPath;        // settings file; default VLclient.ini beside the program
    QString user;           // user name for an unattended login
    QString passwordFile;   // file holding the password for an unattended login
    QString screenshot;     // write a picture of the main window here once it is shown, then quit
};
extern TStartOptions StartOptions;

// Raised to end the program during start-up with an exit code.
struct EStopProgram
{
    int code = 0;
};

// Exit codes of a start that failed, so that scripts can tell them apart (0: the program ended
// as asked: an update, a cancelled login dialog).
constexpr int ExitBadSettings = 2;    // settings file: host, port or database name; password file
constexpr int ExitNoConnection = 3;   // the server cannot be reached
constexpr int ExitLoginRefused = 4;   // Login -1, -2 or -10
