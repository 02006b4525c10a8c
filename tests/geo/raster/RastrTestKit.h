#pragma once
// Raster backgrounds under test: pictures written into a temporary folder, the cache beside them,
// the coordinate systems of the demo reference book, error lines and stores captured.
#include "geo/SystemCoordinates.h"
#include "geo/raster/RastrBGND.h"
#include "geo/raster/RastrCache.h"
#include "schemcore/SchemViewParams.h"
#include "shell/settings/VLSettings.h"
#include "UserTalk.h"
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Systems of the demo reference book by id (0 local).
inline TSCRecord RastrTestSystem(int Id)
{
    switch (Id) {
    case 2: return {2, QStringLiteral("WGS 84 / Pseudo-Mercator"), 1, QStringLiteral("+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null +wktext +no_defs"), 3857, false, {}};
    case 3: return {3, QStringLiteral("WGS 84 / UTM zone 37N"), 1, QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs"), 32637, false, {}};
    case 4: return {4, QStringLiteral("Pulkovo 1942 / Gauss-Kruger zone 7"), 1, QStringLiteral("+proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass +towgs84=23.57,-140.95,-79.8,0,0.35,0.79,-0.22 +units=m +no_defs"), 28407, false, {}};
    default: return {0, QStringLiteral("Локальная"), 1, QString(), 0, false, {}};
    }
}

struct RastrFixture : ::testing::Test
{
    TUserTalk talk;
    QTemporaryDir dir;
    QStringList errors;
    QStringList stores;
    bool storeOk = true;
    QString oldCash;
    std::function<TSCRecord(int)> oldLoad;
    TRastrBGND bg;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldCash = RastrCashPath;
        RastrCashPath = dir.filePath(QStringLiteral("cash")) + QLatin1Char('/');
        RastrErrorHook = [this](const QString &t) { errors << t; };
        RastrStoreParamsHook = [this](int, const QString &p) {
            stores << p;
            return storeOk;
        };
        oldLoad = SystemCoordServices.LoadById;
        SystemCoordServices.LoadById = RastrTestSystem;
        ViewSystemCoord->SetByRecord(RastrTestSystem(0));
        bg.Id = 7;
    }
    void TearDown() override
    {
        RastrCashPath = oldCash;
        RastrErrorHook = nullptr;
        RastrStoreParamsHook = StoreRastrParams;
        SystemCoordServices.LoadById = oldLoad;
        ViewSystemCoord->SetByRecord(RastrTestSystem(0));
        RastrDecodeWholeBound = 4096LL * 4096;
        RastrOverviewBound = 4096LL * 4096;
        RastrDrawBands = 0;
    }
    QString Path(const QString &name) const { return dir.filePath(name); }

    // A picture of four quadrants: red top-left, green top-right, blue bottom-left, yellow
    // bottom-right.
    static QImage Quadrants(int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, y < h / 2 ? (x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) : (x < w / 2 ? qRgb(0, 0, 255) : qRgb(255, 255, 0)));
        return img;
    }

    // An image of the background placed by one point: pixel (0, 0) at world (X0, Y0), one world
    // unit per pixel.
    TRastrFile *Add(const QString &file, double X0 = 0, double Y0 = 0)
    {
        TRastrFile *r = bg.CreateRastInArr();
        r->SetFullName(file);
        r->oPoints = {TOporPoint{0, 0, X0, Y0, 0, 0}};
        return r;
    }

    // Draws the background into a white picture of the view (screen = world x Scale - Delta).
    QImage Render(int w, int h, double Scale = 1, int DX = 0, int DY = 0)
    {
        QImage out(w, h, QImage::Format_RGB32);
        out.fill(Qt::white);
        QPainter p(&out);
        TSchemViewParams vp;
        vp.Cnv = &p;
        vp.dScale = Scale;
        vp.DeltaX = DX;
        vp.DeltaY = DY;
        vp.ClipR = TRect{0, 0, w, h};
        bg.Draw(vp, 1);
        return out;
    }
};
