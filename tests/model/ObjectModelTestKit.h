#pragma once
// Test element classes, a test schematic window and a fixture that installs the objects manager
// with them and puts every global the object model reads back as it was.
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/access/AccRules.h"
#include "shell/settings/VLSettings.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

// What the test objects were asked, as "<id> <what>" lines. Objects may be painted on several
// threads at once (bands): lines are added under ObjectLogLock, and read once the painting
// returned.
inline QStringList &ObjectLog()
{
    static QStringList log;
    return log;
}
inline std::mutex &ObjectLogLock()
{
    static std::mutex m;
    return m;
}

// The common part of the test classes: a rectangle of Size around the origin.
template <class Base>
class TTestShape : public Base
{
public:
    explicit TTestShape(TSchemObjectsArr *Owner) : Base(Owner)
    {
        this->fObjType = Owner ? Owner->ObjType : obNil;
    }
    ~TTestShape() override { ++Freed(); }
    static int &Freed()
    {
        static int n = 0;
        return n;
    }

    double Size = 10;
    int Saves = 0;

    void Place(double X, double Y)
    {
        this->fXYPoint = {X, Y};
        this->UpdateRect();
    }
    void Log(const QString &what) const
    {
        const QString line = QStringLiteral("%1 %2").arg(this->fId).arg(what);
        const std::lock_guard<std::mutex> lock(ObjectLogLock());
        ObjectLog() << line;
    }

    TRealRect GetScreenRect(int DeltaX, int DeltaY, double Sc) const override
    {
        return {this->fRect.Left * Sc - DeltaX, this->fRect.Right * Sc - DeltaX, this->fRect.Top * Sc - DeltaY,
                this->fRect.Bottom * Sc - DeltaY};
    }
    TRealRect CalcFrameRect() const override
    {
        const TRealPoint &p = this->fXYPoint;
        return {p.X - Size / 2, p.X + Size / 2, p.Y - Size / 2, p.Y + Size / 2};
    }
    TVLShapeObject *GraphToShape() const override { return nullptr; }
    void GraphFromShape(const TVLShapeObject &, bool, int) override {}
    void GraphFromMapInfo(const TMI_Object &, bool, int) override {}
    void Reproject(const TSystemCoord &, const TSystemCoord &) override { Log(QStringLiteral("Reproject")); }
    void LoadGraphicFromBase(TClientDataSet &) override {}
    void LoadXY(TClientDataSet &) override {}
    void ExportDXF(TsgDXFExport &, const TDXFExportParams &, int, bool) override {}
    TMI_Object *ExportMapInfo(TMapInfoFile &) override { return nullptr; }
    int MidleX() const override { return RoundToInt(this->fXYPoint.X); }
    int MidleY() const override { return RoundToInt(this->fXYPoint.Y); }
    QRegion GetRegion(double, double, double) const override { return QRegion(); }
    // The rectangle alone is the object.
    bool HitTest(double X, double Y, double Sc) const override { return TSchemObject::HitTest(X, Y, Sc); }

    void Paint(const TSchemViewParams &vp) override
    {
        Log(QStringLiteral("Paint"));
        Base::Paint(vp);
    }
    void DoLButtonDown(TSchemFormBase *Sender, TMessage &M) override
    {
        Log(QStringLiteral("DoLButtonDown"));
        Base::DoLButtonDown(Sender, M);
    }
    void DoLButtonUp(TSchemFormBase *Sender, TMessage &M) override
    {
        Log(QStringLiteral("DoLButtonUp"));
        Base::DoLButtonUp(Sender, M);
    }
    void DoMouseMove(TSchemFormBase *Sender, TMessage &M) override
    {
        Log(QStringLiteral("DoMouseMove"));
        Base::DoMouseMove(Sender, M);
    }
    void DoRButtonDown(TSchemFormBase *Sender, TMessage &M) override
    {
        Log(QStringLiteral("DoRButtonDown"));
        Base::DoRButtonDown(Sender, M);
    }
    void DoRButtonUp(TSchemFormBase *Sender, TMessage &M) override
    {
        Log(QStringLiteral("DoRButtonUp"));
        Base::DoRButtonUp(Sender, M);
    }
    void GetInfo() override
    {
        Log(QStringLiteral("GetInfo"));
        Base::GetInfo();
    }
    void GetResult() override { Log(QStringLiteral("GetResult")); }
    // Deleted at once, as a server would: the test classes have none.
    bool DeleteObj(bool) override
    {
        Log(QStringLiteral("DeleteObj"));
        this->fIsDeleted = true;
        return true;
    }
    bool SaveToBase(bool DoVertex) override
    {
        ++Saves;
        return Base::SaveToBase(DoVertex);
    }
    void Cancel() override { Log(QStringLiteral("Cancel")); }
};

using TTestObject = TTestShape<TSchemObject>;

class TTestPoly : public TTestShape<TPolyPixObject>
{
public:
    using TTestShape::TTestShape;
    int VertexUnderCursor = -1;
    double GetScaleTol(double Sc) const override { return Sc; }
    bool HitsLine() const override { return false; } // hit by the rectangle
    void AddVertex(TSchemFormBase *, unsigned Keys, double X, double Y) override
    {
        Log(QStringLiteral("AddVertex %1 %2 %3").arg(Keys).arg(X).arg(Y));
    }
    void UpdateVertexPos(int Ind) override { Log(QStringLiteral("UpdateVertexPos %1").arg(Ind)); }
    int InVertex(TSchemFormBase *, double, double) const override { return VertexUnderCursor; }
};

class TTestEdge : public TTestShape<TEdgeObject>
{
public:
    using TTestShape::TTestShape;
    double GetScaleTol(double Sc) const override { return Sc; }
    bool HitsLine() const override { return false; } // hit by the rectangle
    void AddVertex(TSchemFormBase *, unsigned Keys, double, double) override { Log(QStringLiteral("AddVertex %1").arg(Keys)); }
    void UpdateVertexPos(int) override {}
    void Devide(TSchemFormBase *, const TPoint &, TObjType lTip, int _IdDev) override
    {
        Log(QStringLiteral("Devide %1 %2").arg(int(lTip)).arg(_IdDev));
    }
};

template <class T>
TSchemObject *MakeTest(TSchemObjectsArr *Owner)
{
    return new T(Owner);
}

// A schematic window with a fixed view that records the areas it was asked to repaint.
class TTestSchemForm : public TSchemFormBase
{
public:
    TTestSchemForm()
    {
        View.ClipR = {0, 0, 800, 600};
        View.dScale = 1;
    }
    const TSchemViewParams *ViewParams() const override { return &View; }
    void InvalidateScreenRect(const TRect &R) override { Invalidated.push_back(R); }

    TSchemViewParams View;
    std::vector<TRect> Invalidated;
};

// Installs the manager with test classes for the given types and restores the globals after.
class ObjectModelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fParamSet = ParamSet;
        fLinks = SchemObjectLinks;
        fState = SchemState;
        fKonturs = VeiwKonturs;
        fNetworks = NetworksManadger.networks;
        CreateObjectsManadger();
        SchemState = TSchemState();
        ObjectLog().clear();
        SchemWindows.All = [this] {
            QList<TSchemFormBase *> out;
            for (auto &w : Windows)
                out << w.get();
            return out;
        };
        SchemWindows.Active = [this] { return Windows.empty() ? nullptr : Windows.front().get(); };
    }
    void TearDown() override
    {
        // The test's hooks may refer to what its body has already dropped.
        SchemObjectLinks = fLinks;
        MainServices = {};
        for (TObjType t : fRegistered)
            ObjTypes()[t].SetElemClass(nullptr);
        FreeObjectsManadger();
        Windows.clear();
        SchemWindows = {};
        PezoRoutePoints.clear();
        ParamSet = fParamSet;
        SchemState = fState;
        VeiwKonturs = fKonturs;
        NetworksManadger.networks = fNetworks;
    }

    // The type's array with a test class registered.
    template <class T = TTestObject>
    TSchemObjectsArr &Use(TObjType t)
    {
        if (ObjTypes()[t].ElemClass != &MakeTest<T>)
            ObjTypes()[t].SetElemClass(&MakeTest<T>);
        if (std::find(fRegistered.begin(), fRegistered.end(), t) == fRegistered.end())
            fRegistered.push_back(t);
        return *ObjTypes()[t].ObjectsArr;
    }

    // A ready object of the type with that id, placed at (X, Y) and indexed.
    template <class T = TTestObject>
    T *Make(TObjType t, int Id, double X = 50, double Y = 50)
    {
        TSchemObjectsArr &a = Use<T>(t);
        auto *o = static_cast<T *>(a.Add(-1));
        o->SetId(Id);
        o->Place(X, Y);
        o->SetIsReady(true);
        return o;
    }

    TTestSchemForm &AddWindow()
    {
        Windows.push_back(std::make_unique<TTestSchemForm>());
        return *Windows.back();
    }

    TObjectsManadger &Man() { return *ObjectsManadger; }

    std::vector<std::unique_ptr<TTestSchemForm>> Windows;

private:
    std::vector<TObjType> fRegistered;
    TParamSet fParamSet;
    TSchemObjectLinks fLinks;
    TSchemState fState;
    TVeiwKonturs fKonturs;
    QVector<TNetworkRec> fNetworks;
};
