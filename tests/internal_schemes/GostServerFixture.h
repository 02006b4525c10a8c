#pragma once
// The scheme model's fixture against the stand-in: the demo network seeded, the client connected
// to object 1, what reaches the user captured, 96 pixels per inch.
#include "GostTestHost.h"
#include "platform/ClientDataSet.h"
#include "internal_schemes/elements/ElectricOneLineElems.h"
#include "internal_schemes/elements/ThermalElements.h"
#include "PinPPI.h"
#include "MethodRegistry.h"
#include "TestDM.h"
#include "UserTalk.h"
#include "shell/Globals.h"
#include <gtest/gtest.h>

class GostSchemeServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fObject = CurrObjectId;
        CurrObjectId = 1;
        ConnectTestDM(srv);
    }
    void TearDown() override
    {
        delete DM;
        DM = nullptr;
        CurrObjectId = fObject;
    }
    QVariant Scalar(const QString &sql, const QVariantList &params = {}) { return srv.Scalar(sql, params); }
    // Reads the element's stored row back into a fresh object of a fresh scheme.
    template <class T>
    T *ReadBack(TRecordingSchemeHost &host, TGostObjType row, int id)
    {
        T *o = host.New<T>(row);
        o->SetId(id);
        o->Reload();
        return o;
    }

    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    TUserTalk talk;
    PinPPI ppi{96};

private:
    int fObject = 0;
};


// The equipment classes registered for a scope, the generic makers back after it.
struct TGostClassesInstalled
{
    TGostClassesInstalled()
    {
        RegisterThermalElements();
        RegisterElectricOneLineElems();
    }
    ~TGostClassesInstalled() { ResetGostElemClasses(); }
    TGostClassesInstalled(const TGostClassesInstalled &) = delete;
    TGostClassesInstalled &operator=(const TGostClassesInstalled &) = delete;
};
