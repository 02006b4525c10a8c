#pragma once
// The main window started against the stand-in server with the contours, objects and bookmarks
// windows installed, a schematic window that records what it was asked, and test elements.
#include "MainWindowTestKit.h"
#include "ModalDriver.h"
#include "UserTalk.h"
#include "layers/LayerServices.h"
#include "layers/VLLayers.h"
#include "model/forms/ObjectServices.h"
#include "model/SchemObjectsArr.h"
#include "schemcore/SchemViewParams.h"
#include "shell/SchemFormBase.h"
#include "../model/ObjectModelTestKit.h"

// A schematic window with a view that records the scale and offsets set, the elements it was
// asked to centre on and its status-bar texts.
class TRecordingSchemForm : public TSchemFormBase
{
public:
    explicit TRecordingSchemForm(QWidget *owner) : TSchemFormBase(owner)
    {
        setWindowTitle(QStringLiteral("Схема"));
        View.iScale = 1694;
        View.dScale = 1;
    }
    const TSchemViewParams *ViewParams() const override { return &View; }
    void SetScale(int Value) override { View.iScale = Value; }
    void SetDelta(int DeltaX, int DeltaY) override
    {
        View.DeltaX = DeltaX;
        View.DeltaY = DeltaY;
    }
    int ShowObject(int Id, int ObjType) override
    {
        Shown << QStringLiteral("%1 %2").arg(Id).arg(ObjType);
        return Id;
    }
    void SetActiveIstokCaption(const QString &Caption) override { Status[3] = QStringLiteral("Активный источник: ") + Caption; }
    void Repaint() override { ++Repaints; }

    TSchemViewParams View;
    QStringList Shown;
    QHash<int, QString> Status;
    int Repaints = 0;
};

// A test element whose caption is set by the test, or raises.
class TNamedElement : public TTestObject
{
public:
    using TTestObject::TTestObject;
    QString Name;
    bool Broken = false;
    QString GetCaption() const override
    {
        if (Broken)
            throw ETextError(QStringLiteral("Источник не читается"));
        return Name;
    }
};

struct StateFixture : StartFixture
{
    void SetUp() override
    {
        StartFixture::SetUp();
        InstallObjectWindows();
        InstallLayerServices();
        MainHooks.CreateSchemForm = [this](QWidget *owner) -> QWidget * {
            Schem = new TRecordingSchemForm(owner);
            return Schem;
        };
        MainHooks.LoadSchem = [this](int from) { Loads << QStringLiteral("LoadSchem %1").arg(from); };
        MainHooks.ClearSchem = [this] { Loads << QStringLiteral("ClearSchem"); };
    }
    void TearDown() override
    {
        for (TObjType t : fRegistered)
            ObjTypes()[t].SetElemClass(nullptr);
        if (ObjectsManadger)
            for (TObjType t : fRegistered)
                if (TSchemObjectsArr *a = ObjectsManadger->Objects(t))
                    a->Clear();
        // The layer manager holds the panel's tree: it goes before the window.
        delete LayersManadger;
        LayersManadger = nullptr;
        form.reset();
        StartFixture::TearDown();
    }
    bool Start(TestServer &srv)
    {
        WriteIni(Ini(srv.Port()));
        return StartUp();
    }
    // A loaded element of the type in a contour.
    TNamedElement *Element(TObjType t, int Id, int Kontur, const QString &Name)
    {
        if (ObjTypes()[t].ElemClass != &MakeTest<TNamedElement>)
            ObjTypes()[t].SetElemClass(&MakeTest<TNamedElement>);
        fRegistered << t;
        auto *e = static_cast<TNamedElement *>(ObjectsManadger->Objects(t)->Add(-1));
        e->SetId(Id);
        e->SetIdKontur(Kontur);
        e->Name = Name;
        e->Place(10, 10);
        e->SetIsReady(true);
        return e;
    }

    TRecordingSchemForm *Schem = nullptr;
    QStringList Loads;

private:
    QList<TObjType> fRegistered;
};
