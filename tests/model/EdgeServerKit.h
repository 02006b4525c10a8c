#pragma once
// Network edges against the stand-in server: heating pipes of their own class, chambers (a node
// type without inlet and outlet) and valves (a type with both) of the stand-in classes, a small
// network written into object 1 beside the demo, a schematic window with a plain view, and the
// server's calls of the edge methods logged in order.
#include "SchemServerKit.h"
#include "MethodRegistry.h"
#include "SchemDemoData.h"
#include "db/SqlDb.h"
#include "model/SchemObjectsArr.h"
#include "model/blob/GeomSQL.h"
#include "model/elements/Pipe.h"
#include <QMutex>

class EdgeServerFixture : public SchemServerFixture
{
protected:
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        InstallPipeClass();
        // Chambers have no inlet and outlet; valves as nodes have both.
        ASSERT_FALSE(ObjTypes()[obTKam].has_Pipe);
        ASSERT_TRUE(ObjTypes()[obZad].has_Pipe);
        TTestSchemForm &w = AddWindow();
        w.View.ClipR = {0, 0, 2000, 2000};
        Window = &w;
        SchemState.fMode = TSchemModeSet{mdEdit};
        Man().ActiveKontur.Id = 1;
        Log();
    }
    void TearDown() override
    {
        ObjTypes()[obTruba].SetElemClass(nullptr);
        ElemLoadHooks.LoadZads[obTruba] = nullptr;
        EdgeLinks = {};
        SchemServerFixture::TearDown();
    }

    // Element rows of object 1 with ids from 5000 on: points of a type, lines of pipes.
    int AddPoint(int Tip, double X, double Y)
    {
        return AddRow(Tip, ElementRowWriter::Point, {{X, Y}});
    }
    int AddPipe(const QVector<TRealPoint> &Pts, int Nusel, int Kusel, double DlinaP = 0, double DlinaO = 0)
    {
        const int id = AddRow(2, ElementRowWriter::Line, Pts);
        auto node = [](int n) { return n == 0 ? QVariant() : QVariant(n); };
        srv.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel, DlinaP, DlinaO) VALUES (1, ?, ?, ?, ?, ?)"),
                 {id, node(Nusel), node(Kusel), DlinaP, DlinaO});
        return id;
    }
    // An edge of another type with its card row (nodes, "Dlina", waste type).
    int AddEdge(int Tip, const QVector<TRealPoint> &Pts, int Nusel, int Kusel, double Dlina = 0, int UchType = 0)
    {
        const int id = AddRow(Tip, ElementRowWriter::Line, Pts);
        auto node = [](int n) { return n == 0 ? QVariant() : QVariant(n); };
        srv.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel, Dlina, UchType) VALUES (1, ?, ?, ?, ?, ?)"),
                 {id, node(Nusel), node(Kusel), Dlina, UchType});
        return id;
    }
    // A polygon element of a type (consumers, facilities).
    int AddPolygon(int Tip, const QVector<TRealPoint> &Pts) { return AddRow(Tip, ElementRowWriter::Polygon, Pts); }
    // A valve in a chamber at an end of a pipe; both lines open unless told.
    int AddValve(int IdTK, int IdPipe, double StepP = 1, double StepO = 1)
    {
        const int id = 100 + srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki")).toInt() + 1;
        srv.Exec(QStringLiteral("INSERT INTO Zadvizhki (IdObject, Id, IdTK, IdPipe, Pod, StepP, Obr, StepO) VALUES (1, ?, ?, ?, 1, ?, 1, ?)"),
                 {id, IdTK, IdPipe, StepP, StepO});
        return id;
    }
    TPipe *Pipe(int Id) { return dynamic_cast<TPipe *>(Man().Objects(obTruba)->Find(Id)); }
    TSchemObject *Node(TObjType t, int Id) { return Man().Objects(t)->Find(Id); }
    QVariant Card(int Id, const char *Field)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM Uchastki WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Field)), {Id});
    }
    // The pipe's stored polyline.
    TRealPointsArr StoredLine(int Id)
    {
        TRealPointsArr pts;
        ReadPolylineFromBytes(Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {Id}).toByteArray(), pts);
        return pts;
    }

    // The edge methods called since the last Log(), as "Name mode" (DoQuery only in mode 4).
    QStringList Log()
    {
        QMutexLocker lock(&fLogLock);
        const QStringList out = fLog;
        fLog.clear();
        if (!fLogging) {
            fLogging = true;
            srv.Run([this](ServerEngine &e) {
                const std::pair<const char *, int> logged[] = {{"Passport", -1}, {"CopyElement", -1}, {"TKarm", 3}, {"KameraSchem", 5},
                                                               {"ElemsSchems", 5}, {"DoQuery", 5}, {"GetNetFromPipe", -1}};
                for (const auto &[name, modeArg] : logged) {
                    const QString n = QString::fromLatin1(name);
                    ServerMethod body = e.Methods().Find(n)->method;
                    e.Methods().Replace(n, [this, n, modeArg, body](MethodContext &c) {
                        const int mode = modeArg >= 0 ? c.Int(modeArg) : -1;
                        if (n != QLatin1String("DoQuery") || mode == 4) {
                            QMutexLocker l(&fLogLock);
                            fLog << (mode >= 0 ? QStringLiteral("%1 %2").arg(n).arg(mode) : n);
                        }
                        return body(c);
                    });
                }
            });
        }
        return out;
    }

    TTestSchemForm *Window = nullptr;

private:
    int AddRow(int Tip, ElementRowWriter::Geometry G, const QVector<TRealPoint> &Pts)
    {
        const int id = std::max(5000, Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt() + 1);
        srv.Run([&](ServerEngine &e) {
            ElementRowWriter w(e.Db(), 1);
            ElementRowWriter::Row r;
            r.id = id;
            r.tip = Tip;
            r.kontur = 1;
            r.layer = 1;
            r.network = 1;
            r.geometry = G;
            r.points = Pts;
            w.Add(r);
        });
        return id;
    }
    QMutex fLogLock;
    QStringList fLog;
    bool fLogging = false;
};
