#include "MethodRegistry.h"

void RegisterAllMethods(MethodRegistry &r, bool testHooks)
{
    RegisterSessionMethods(r);
    RegisterUserMethods(r);
    RegisterObjectMethods(r);
    RegisterSysCoordMethods(r);
    RegisterSettingsMethods(r);
    if (testHooks)
        RegisterTestMethods(r);
}
