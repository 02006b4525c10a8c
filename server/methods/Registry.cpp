#include "MethodRegistry.h"

void RegisterAllMethods(MethodRegistry &r, bool testHooks)
{
    RegisterSessionMethods(r);
    RegisterUserMethods(r);
    RegisterObjectMethods(r);
    if (testHooks)
        RegisterTestMethods(r);
}
