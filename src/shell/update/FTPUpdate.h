#pragma once
// Update of the program and of the server's type library from the FTP server named in
// [FTPUpdate] of the settings file (passive mode; an interrupted download is resumed).
#include "shell/update/UpdateEnv.h"
#include <QString>

class TIniFile;

class TFTPUpdate
{
public:
    explicit TFTPUpdate(TUpdateEnv Env = TUpdateEnv::Default());

    // Reads [FTPUpdate] into the fields.
    void Init(const TIniFile &Ini);
    // Downloads and puts in place a newer program and type library; then the process is
    // stopped. A connection failure only shows a message; start-up goes on.
    TUpdateResult CheckUpdate();
    // The settings read ask for the update (CheckUpdate then connects).
    bool Wanted() const { return isNeed && !fileName.isEmpty(); }

    QString path;      // remote folder
    QString fileName;  // remote name of the program file
    QString host;
    QString user;
    QString password;  // never shown or logged
    bool isNeed = false;
    int port = 21;

    int ConnectTimeout = 20; // seconds to connect and log in
    int StallTimeout = 60;   // seconds a reply or a transfer may stall

private:
    TUpdateEnv fEnv;
};
