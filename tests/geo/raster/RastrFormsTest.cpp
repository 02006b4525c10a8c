// The georeferencing dialog, the interactive transform, the file list and the tile dialog.
#include "RastrTestKit.h"
#include "TestDM.h"
#include "UserTalk.h"
#include "geo/raster/forms/EditRastr.h"
#include "geo/raster/forms/EditTileLayer.h"
#include "geo/raster/forms/RastrEditMode.h"
#include "geo/raster/forms/RastrLayerFiles.h"
#include "layers/VLLayers.h"
#include "platform/TreeGrid.h"
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

struct RastrDialogFixture : RastrFixture
{
    QPointer<TEditRastrForm> form;
    TRastrFile *r = nullptr;

    void SetUp() override
    {
        RastrFixture::SetUp();
        QImage(400, 300, QImage::Format_RGB32).save(Path(QStringLiteral("p.png")));
        r = Add(Path(QStringLiteral("p.png")), 1000, 2000);
        ASSERT_TRUE(r->Load());
        form = new TEditRastrForm(nullptr);
        form->Rastr = r;
        form->resize(900, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    void TearDown() override
    {
        delete form.data();
        RastrFixture::TearDown();
    }
};

} // namespace

// A click in the preview sets the picture pixel under it, at every zoom and scroll position.
TEST_F(RastrDialogFixture, PreviewClicksMapToPicturePixels)
{
    EXPECT_EQ(form->PicWidth, 400);
    EXPECT_EQ(form->PicHeight, 300);
    struct Case
    {
        int zoom, h, v;
        QPoint click, pixel;
    };
    const Case cases[] = {{100, 0, 0, {10, 20}, {10, 20}}, {200, 0, 0, {10, 20}, {5, 10}},  {200, 30, 40, {10, 20}, {20, 30}},
                          {500, 100, 50, {7, 3}, {21, 11}}, {50, 0, 0, {10, 20}, {20, 40}}, {35, 0, 0, {7, 7}, {20, 20}}};
    QTest::mouseClick(form->GetTruncCoordBtn, Qt::LeftButton);
    ASSERT_EQ(form->mode, pmGetTruncPoint);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zoom);
        form->SetScale(c.zoom);
        form->PreviewSB->horizontalScrollBar()->setValue(c.h);
        form->PreviewSB->verticalScrollBar()->setValue(c.v);
        ASSERT_EQ(form->PreviewSB->horizontalScrollBar()->value(), c.h);
        form->TruncGrid->setCurrentCell(0, 0);
        QTest::mouseClick(form->PreviewSB->viewport(), Qt::LeftButton, {}, c.click);
        EXPECT_EQ(form->TruncGrid->item(0, 0)->text(), QString::number(c.pixel.x()));
        EXPECT_EQ(form->TruncGrid->item(0, 1)->text(), QString::number(c.pixel.y()));
        ASSERT_FALSE(form->truncPoints.pix.empty());
        EXPECT_EQ(form->truncPoints.pix[0], (TRealPoint{double(c.pixel.x()), double(c.pixel.y())}));
        QTest::mouseMove(form->PreviewSB->viewport(), c.click + QPoint(40, 40));
        QTest::mouseMove(form->PreviewSB->viewport(), c.click);
        EXPECT_EQ(form->PicCoordLab->text(), QStringLiteral("Пикс: %1,%2").arg(c.pixel.x()).arg(c.pixel.y()));
    }
}

TEST_F(RastrDialogFixture, ZoomStopsAtItsLimits)
{
    for (int i = 0; i < 120; ++i)
        QTest::mouseClick(form->ZoomPlusBtn, Qt::LeftButton);
    EXPECT_EQ(form->fScale, 500);
    EXPECT_EQ(form->PreviewSB->horizontalScrollBar()->maximum(), 2000 - form->PreviewSB->viewport()->width());
    for (int i = 0; i < 120; ++i)
        QTest::mouseClick(form->ZoomMinusBtn, Qt::LeftButton);
    EXPECT_EQ(form->fScale, 5);
}

// Confirming: the refusals, then the image takes the tables and is stored.
TEST_F(RastrDialogFixture, ConfirmingRefusesAndStores)
{
    const QString path = form->PathFileEdit->text();
    form->PathFileEdit->clear();
    QTest::mouseClick(form->OkBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не выбран файл.")});
    form->PathFileEdit->setText(path);
    form->ProjGrid->setRowCount(0);
    QTest::mouseClick(form->OkBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Boxes.last(), QStringLiteral("Некорректно заданы опорные точки."));
    EXPECT_TRUE(stores.isEmpty());
    ASSERT_TRUE(form->isVisible());
    // three control points typed as text (either separator, a blank cell reads 0)
    form->ProjGrid->setRowCount(3);
    const char *cells[3][4] = {{"0", "0", "100", "200"}, {"399", "0", "499,0", "200"}, {"0", "299", "", "499.0"}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c)
            form->ProjGrid->setItem(i, c, new QTableWidgetItem(QString::fromLatin1(cells[i][c])));
    bool stored = false;
    form->OnClosed = [&](bool s) { stored = s; };
    QTest::mouseClick(form->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(stored);
    ASSERT_EQ(stores.size(), 1);
    ASSERT_EQ(r->oPoints.size(), 3u);
    EXPECT_EQ(r->oPoints[1].mX, 499);
    EXPECT_EQ(r->oPoints[2].mX, 0);
    EXPECT_EQ(r->GetTransformType(), 0);
    EXPECT_TRUE(r->isVisible);
}

// A point picked on the schematic: metres as they are; with "Градусы" the longitude and latitude
// in the picture's system (as cs2cs gives them); with a local picture system, refused.
TEST_F(RastrDialogFixture, PickedPointInMetresAndInDegrees)
{
    ViewSystemCoord->SetByRecord(RastrTestSystem(3));
    form->ProjGrid->setCurrentCell(0, 0);
    QTest::mouseClick(form->GetCoordBtn, Qt::LeftButton);
    ASSERT_TRUE(RastrPickRequest.Active);
    ASSERT_EQ(RastrPickRequest.Form, form);
    const TRealPoint P{412345.25, -6187654.5};
    SetOporPointFromSchem(RastrPickRequest, P);
    // numbers are written with the user's decimal separator
    auto cell = [&](int c) { return form->ProjGrid->item(0, c)->text().replace(QLatin1Char(','), QLatin1Char('.')); };
    EXPECT_EQ(cell(2), QStringLiteral("412345.25"));
    EXPECT_EQ(cell(3), QStringLiteral("-6187654.5"));
    // degrees with a local picture system: refused
    form->IsDegreeCB->setChecked(true);
    EXPECT_EQ(form->ProjGrid->horizontalHeaderItem(2)->text(), QStringLiteral("Долгота"));
    SetOporPointFromSchem(RastrPickRequest, P);
    ASSERT_EQ(talk.Boxes.size(), 1);
    EXPECT_EQ(cell(2), QStringLiteral("412345.25"));
    // degrees in UTM 37N
    form->ProjectId = 3;
    SetOporPointFromSchem(RastrPickRequest, P);
    QProcess cs2cs;
    cs2cs.start(QStringLiteral("cs2cs"), {QStringLiteral("-f"), QStringLiteral("%.10f"), QStringLiteral("+proj=utm"), QStringLiteral("+zone=37"),
                                         QStringLiteral("+datum=WGS84"), QStringLiteral("+to"), QStringLiteral("+proj=longlat"), QStringLiteral("+datum=WGS84")});
    if (!cs2cs.waitForStarted())
        GTEST_SKIP() << "cs2cs is not installed";
    cs2cs.write(QByteArray("412345.25 6187654.5\n"));
    cs2cs.closeWriteChannel();
    cs2cs.waitForFinished();
    const QList<QByteArray> ll = cs2cs.readAllStandardOutput().simplified().split(' ');
    ASSERT_GE(ll.size(), 2);
    EXPECT_NEAR(cell(2).toDouble(), ll[0].toDouble(), 1e-7);
    EXPECT_NEAR(cell(3).toDouble(), ll[1].toDouble(), 1e-7);
    // closing the dialog ends the request
    form->close();
    EXPECT_FALSE(RastrPickRequest.Active);
}

// The interactive transform: pairs of points, applied twice, cancelled, stored.
TEST_F(RastrFixture, InteractiveTransform)
{
    QImage(100, 50, QImage::Format_RGB32).save(Path(QStringLiteral("t.png")));
    TRastrFile *r = Add(Path(QStringLiteral("t.png")), 1000, 2000);
    ASSERT_TRUE(r->Load());
    TEditRastrObject o(&bg);
    EXPECT_FALSE(o.GetRastr({5000, 5000})) << "no image away from the pictures";
    ASSERT_TRUE(o.GetRastr({1050, 2025}));
    EXPECT_EQ(o.Rastr, r);
    // five points: two pairs (a shift of 10 to the right), the fifth unused
    for (TRealPoint p : {TRealPoint{1010, 2010}, TRealPoint{1020, 2010}, TRealPoint{1050, 2030}, TRealPoint{1060, 2030}, TRealPoint{1, 1}})
        o.AddPoint(p);
    o.TransformRastr();
    EXPECT_NEAR(r->PixelToSchem(0, 0).X, 1010, 1e-3);
    o.TransformRastr();
    EXPECT_NEAR(r->PixelToSchem(0, 0).X, 1020, 1e-3) << "applied twice";
    ASSERT_EQ(r->oPoints.size(), 3u);
    const TRealPoint corners[3] = {{0, 0}, {99, 0}, {99, 49}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r->oPoints[size_t(i)].x, corners[i].X);
        EXPECT_EQ(r->oPoints[size_t(i)].y, corners[i].Y);
        EXPECT_NEAR(r->oPoints[size_t(i)].mX, 1020 + corners[i].X, 1e-3);
    }
    o.DeleteLastPoint();
    EXPECT_EQ(o.pivotPoints.size(), 4u);
    // "Отмена" restores the image as picked
    o.CancelTransform();
    EXPECT_NEAR(r->PixelToSchem(0, 0).X, 1000, 1e-3);
    ASSERT_EQ(r->oPoints.size(), 1u);
    // "Сохранить" then "Отмена": the stored placement stays
    o.TransformRastr();
    ASSERT_TRUE(o.SaveTransform());
    EXPECT_TRUE(o.pivotPoints.empty());
    ASSERT_EQ(stores.size(), 1);
    o.CancelTransform();
    EXPECT_NEAR(r->PixelToSchem(0, 0).X, 1010, 1e-3);
    // a refused store keeps the points
    o.AddPoint({1, 1});
    storeOk = false;
    EXPECT_FALSE(o.SaveTransform());
    EXPECT_EQ(o.pivotPoints.size(), 1u);
}

// A polynomial placement is corrected by moving its control points.
TEST_F(RastrFixture, CorrectionOfAPolynomialPlacementMovesItsPoints)
{
    QImage(100, 100, QImage::Format_RGB32).save(Path(QStringLiteral("poly.png")));
    TRastrFile *r = Add(Path(QStringLiteral("poly.png")));
    r->oPoints = {{0, 0, 0, 0, 0, 0}, {99, 0, 99, 0, 0, 0}, {99, 99, 99, 99, 0, 0}, {0, 99, 0, 99, 0, 0}};
    ASSERT_TRUE(r->Load());
    ASSERT_EQ(r->GetTransformType(), 1);
    r->AddTransform({{10, 10}, {50, 50}}, {{30, 10}, {70, 50}});
    ASSERT_EQ(r->oPoints.size(), 4u);
    EXPECT_NEAR(r->oPoints[2].mX, 119, 1e-6);
    EXPECT_NEAR(r->PixelToSchem(50, 50).X, 70, 1e-6);
    EXPECT_NEAR(r->PixelToSchem(50, 50).Y, 50, 1e-6);
}

// ---------------------------------------------------------------------------------------------
// Against the stand-in server
// ---------------------------------------------------------------------------------------------

namespace {

struct RastrServerFixture : RastrFixture
{
    std::unique_ptr<TestServer> srv;
    void SetUp() override
    {
        RastrFixture::SetUp();
        RastrStoreParamsHook = StoreRastrParams; // stored on the server
        srv = std::make_unique<TestServer>();
        ConnectTestDM(*srv);
    }
    void TearDown() override
    {
        delete DM;
        DM = nullptr;
        srv.reset();
        RastrFixture::TearDown();
    }
    int NewLayer(int tip, const QString &params)
    {
        srv->Exec(QStringLiteral("INSERT INTO SchemLayers (IdObject, IdFrom, Tip, Caption, IsVisible, Params, Ord) VALUES (1, 0, ?, 'Слой', 1, ?, 9)"),
                  {tip, params});
        return srv->Scalar(QStringLiteral("SELECT MAX(Id) FROM SchemLayers")).toInt();
    }
    QString Params(int id) { return srv->Scalar(QStringLiteral("SELECT Params FROM SchemLayers WHERE Id = ?"), {id}).toString(); }
};

QString ImagesText(const QStringList &names, const QList<int> &projs)
{
    QJsonArray a;
    for (int i = 0; i < names.size(); ++i)
        a.append(QJsonObject{{QStringLiteral("Name"), names[i]}, {QStringLiteral("IdProj"), projs.value(i)}, {QStringLiteral("IsVisible"), true}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("Rastrs"), a}}).toJson(QJsonDocument::Compact));
}

} // namespace

TEST_F(RastrServerFixture, FileListDeletesSortsAndMovesFolders)
{
    const int id = NewLayer(2, ImagesText({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")}, {4, 0, 3}));
    bg.Id = id;
    bg.LoadFromParams(Params(id));
    ASSERT_EQ(bg.Rastrs.size(), 3u);
    auto *f = new TRastrLayerFilesForm(nullptr);
    f->rastr_BGND = &bg;
    f->show();
    ASSERT_EQ(f->FilesVST->TopCount(), 3);
    // sorting by "Проекция" follows the systems' ids: descending at the first click, then ascending
    auto clickHeader = [&](int col) {
        QHeaderView *h = f->FilesVST->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2));
    };
    auto names = [&] {
        QStringList n;
        for (int i = 0; i < f->FilesVST->TopCount(); ++i)
            n << f->FilesVST->Text(f->FilesVST->TopNode(i), 0);
        return n;
    };
    clickHeader(2);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("a.png"), QStringLiteral("c.png"), QStringLiteral("b.png")}));
    clickHeader(2);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("b.png"), QStringLiteral("c.png"), QStringLiteral("a.png")}));
    // deleting the second of three
    f->FillFiles();
    f->FilesVST->SetFocusedNode(f->FilesVST->TopNode(1));
    QTest::mouseClick(f->DelFileBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Удаление текущего файла. Продолжить?")});
    EXPECT_EQ(names(), (QStringList{QStringLiteral("a.png"), QStringLiteral("c.png")}));
    EXPECT_EQ(QJsonDocument::fromJson(Params(id).toUtf8()).object().value(QStringLiteral("Rastrs")).toArray().size(), 2);
    EXPECT_TRUE(Params(id).contains(QStringLiteral("c.png")) && !Params(id).contains(QStringLiteral("b.png")));
    // a change of folder reloads and stores every image
    f->ChooseFolder = [&] { return dir.path(); };
    QTest::mouseClick(f->ChangeDirBtn, Qt::LeftButton);
    EXPECT_EQ(bg.Rastrs[0]->fPath, dir.path() + QLatin1Char('/'));
    EXPECT_EQ(f->FilesVST->Text(f->FilesVST->TopNode(0), 1), dir.path() + QLatin1Char('/'));
    EXPECT_TRUE(Params(id).contains(dir.path() + QLatin1Char('/')));
    // an image added and cancelled in its dialog leaves no entry
    QPointer<TEditRastrForm> editor;
    f->OnEditorOpened = [&](TEditRastrForm *e) { editor = e; };
    QTest::mouseClick(f->AddFileBtn, Qt::LeftButton);
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(bg.Rastrs.size(), 3u);
    QTest::mouseClick(editor->CancelBtn, Qt::LeftButton);
    EXPECT_EQ(bg.Rastrs.size(), 2u);
    EXPECT_EQ(f->FilesVST->TopCount(), 2);
    delete f;
}

TEST_F(RastrServerFixture, TileDialogDefaultsStoredValuesAndRefusal)
{
    // an empty "Params": the defaults
    const int fresh = NewLayer(3, QString());
    {
        TEditTileLayerForm d(nullptr);
        d.Id = fresh;
        d.FormShow();
        EXPECT_EQ(d.FileExtCB->currentText(), QStringLiteral("png"));
        EXPECT_EQ(d.LatOrientCB->currentText(), QStringLiteral("на юг"));
        EXPECT_EQ(d.MinZCB->currentText(), QStringLiteral("z0"));
        EXPECT_EQ(d.MaxZCB->currentText(), QStringLiteral("z23"));
        EXPECT_EQ(d.ProjectEdit->text(), QStringLiteral("Локальная"));
    }
    // stored values shown; confirming unchanged stores the same JSON
    const QString stored = QStringLiteral("{\"TileExt\":2,\"TileLatOrient\":1,\"TileNeedExt\":true,\"TilePath\":\"https://tiles.example/{z}/{x}/{y}\","
                                          "\"TileProj\":2,\"TileProjCap\":\"WGS 84 / Pseudo-Mercator\",\"TileShablon\":\"\",\"TileZMax\":18,\"TileZMin\":5}");
    const int id = NewLayer(3, stored);
    TEditTileLayerForm d(nullptr);
    d.Id = id;
    d.FormShow();
    EXPECT_EQ(d.MinZCB->currentText(), QStringLiteral("z5"));
    EXPECT_EQ(d.FileExtCB->currentText(), QStringLiteral("jpg"));
    EXPECT_TRUE(d.SetExtCB->isChecked());
    EXPECT_EQ(d.ProjectEdit->text(), QStringLiteral("WGS 84 / Pseudo-Mercator"));
    d.OkBtnClick();
    EXPECT_EQ(d.result(), TLayerDialog::mrYes);
    EXPECT_EQ(QJsonDocument::fromJson(Params(id).toUtf8()).object(), QJsonDocument::fromJson(stored.toUtf8()).object());
    // a refused store: the message, the dialog stays
    srv->Exec(QStringLiteral("CREATE TRIGGER NoTileStore BEFORE UPDATE ON SchemLayers BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TEditTileLayerForm d2(nullptr);
    d2.Id = id;
    d2.FormShow();
    d2.MinZCB->setCurrentIndex(7);
    d2.setResult(0);
    d2.OkBtnClick();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Проблемы при сохранении!")});
    EXPECT_NE(d2.result(), TLayerDialog::mrYes);
    EXPECT_TRUE(Params(id).contains(QStringLiteral("\"TileZMin\":5")));
}
