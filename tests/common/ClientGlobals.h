#pragma once
// The client's global state as a fresh process has it: reset before the main window is made and
// freed after it, so that one process can start the program many times (tests, benchmarks).
#include "shell/Globals.h"
#include "model/HotPoints.h"
#include "model/Konturs.h"
#include "model/ObjectsManadger.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/server/SysCoordLoader.h"
#include "shell/settings/VLFonts.h"
#include "shell/settings/VLSettings.h"
#include "geo/SystemCoordinates.h"
#include "platform/MessageBox.h"
#include <QCoreApplication>

inline void ResetClientGlobals()
{
    // A fresh objects manager (the main window makes one when there is none).
    FreeObjectsManadger();
    // The session's user, role and object as before a login (tests of one suite share a process).
    CurrUserId = 0;
    CurrRoleId = 0;
    AllKontursAccess = false;
    DynamicLoad = false;
    BaseEditAllowed = false;
    IdUserRes = 0;
    CurrObjectId = -1;
    IsBaseObject = true;
    IsARMJournal = false;
    LoadKonts.Reset();
    HotPointsManadger = THotPointsManadger{};
    MainHooks = TMainHooks{};
    ParamSet = TParamSet{};
    ParamExtras = TParamExtras{};
    InstallSysCoordServices();
}

inline void FreeClientGlobals()
{
    delete DM;
    DM = nullptr;
    FreeObjectsManadger();
    MainHooks = TMainHooks{};
    MainServices = TMainServices{};
    MessageHook = nullptr;
    RequestHook = nullptr;
    StartOptions = TStartOptions{};
    SettingsLinks = TSettingsLinks{};
    SettingsMessageHook = nullptr;
    ElemFontLinks = nullptr;
    KontViews.clear();
    SystemCoordServices = TSystemCoordServices{};
    SystemCoord->UpdateFromSC(TSystemCoord(0, QStringLiteral("Локальная"), QString(), 0, 1));
    ViewSystemCoord->UpdateFromSC(*SystemCoord);
    CloseWait();
    WaitCover = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
