// A picture under the network: the raster layer shown and made active in the layers panel, its
// file list opened, a picture added and placed by a point picked on the schematic, then moved on
// the schematic by a pair of points and stored.
#include "ScenarioKit.h"
#include "geo/raster/forms/EditRastr.h"
#include "geo/raster/forms/RastrEditMode.h"
#include "geo/raster/forms/RastrLayerFiles.h"
#include "layers/VLLayersFrame.h"
#include "platform/TreeGrid.h"
#include "schemcore/VLSchemState.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using Scenario = TScenario;

TTreeNode *LayerNode(TTreeGrid *tree, const QString &caption)
{
    for (TTreeNode *n : tree->Nodes())
        if (tree->Text(n, 0) == caption)
            return n;
    return nullptr;
}

// A cell of a points table typed in: clicked, the text typed, Enter.
void TypeCell(QTableWidget *g, int row, int col, const QString &text)
{
    const QRect r = g->visualRect(g->model()->index(row, col));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    QTest::keyClicks(g, text);
    if (auto *e = g->findChild<QLineEdit *>())
        QTest::keyClick(e, Qt::Key_Return);
    TScenario::Idle(10);
}

QJsonArray StoredImages(TestServer &s)
{
    const QString params = s.Scalar(QStringLiteral("SELECT Params FROM SchemLayers WHERE Id = 4")).toString();
    return QJsonDocument::fromJson(params.toUtf8()).object().value(QStringLiteral("Rastrs")).toArray();
}

QJsonArray OporOf(const QJsonValue &image)
{
    return QJsonDocument::fromJson(image.toObject().value(QStringLiteral("Points")).toString().toUtf8())
        .object()
        .value(QStringLiteral("Opor"))
        .toArray();
}

} // namespace

TEST_F(Scenario, PlaceAPictureUnderTheNetworkAndMoveItOnTheSchematic)
{
    QTemporaryDir dir;
    QImage picture(400, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            picture.setPixel(x, y, x < 200 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    const QString file = dir.filePath(QStringLiteral("план.png"));
    ASSERT_TRUE(picture.save(file));
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const int imagesBefore = int(StoredImages(Server()).size());

    // The layers panel: the raster layer shown (a double click on its picture) and made active
    // (a double click on its caption): the schematic is in the raster-editing mode.
    auto *frame = form->LayersPanel->findChild<TLayersFrame *>();
    ASSERT_NE(frame, nullptr);
    TTreeGrid *tree = frame->LayersVST;
    TTreeNode *node = LayerNode(tree, QStringLiteral("Растровая подложка"));
    ASSERT_NE(node, nullptr);
    if (Server().Scalar(QStringLiteral("SELECT IsVisible FROM SchemLayers WHERE Id = 4")).toInt() == 0) {
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->ImageRect(node, 0).center());
        Idle(20);
        node = LayerNode(tree, QStringLiteral("Растровая подложка"));
    }
    const QRect caption = tree->CellRect(node, 0);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(caption.right() - 8, caption.center().y()));
    Idle(20);
    EXPECT_TRUE(SchemState.Has(mdRastr));
    ASSERT_NE(RastrEditObject, nullptr);

    // "Редактировать текущий слой" opens "Растры"; "Добавить новый файл" opens "Растровый файл".
    QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
    Idle(20);
    auto *files = qobject_cast<TRastrLayerFilesForm *>(WindowCaptioned(QStringLiteral("Растры")));
    ASSERT_NE(files, nullptr);
    QPointer<TEditRastrForm> editor;
    files->OnEditorOpened = [&](TEditRastrForm *f) {
        editor = f;
        f->ChooseFile = [file] { return file; };
    };
    QTest::mouseClick(files->AddFileBtn, Qt::LeftButton);
    Idle(20);
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Растровый файл"));
    QTest::mouseClick(editor->FileBroseSB, Qt::LeftButton);
    EXPECT_EQ(editor->PathFileEdit->text(), file);
    EXPECT_EQ(editor->PicWidth, 400);

    // The picture's top-left pixel goes where the user clicks with Ctrl on the schematic.
    TypeCell(editor->ProjGrid, 0, 0, QStringLiteral("0"));
    TypeCell(editor->ProjGrid, 0, 1, QStringLiteral("0"));
    QTest::mouseClick(editor->GetCoordBtn, Qt::LeftButton);
    ASSERT_TRUE(editor->GetCoordBtn->isChecked());
    const QPoint at = Box()->rect().center();
    Click(at, Qt::LeftButton, Qt::ControlModifier);
    const TRealPoint w = Schem()->View().ScreenToLocal(double(at.x()), double(at.y()));
    ASSERT_NE(editor->ProjGrid->item(0, 2), nullptr);
    auto cell = [&](int c) { return editor->ProjGrid->item(0, c)->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); };
    EXPECT_NEAR(cell(2), w.X, 1e-6);
    EXPECT_NEAR(cell(3), w.Y, 1e-6);
    QTest::mouseClick(editor->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(editor.isNull()) << "the dialog closes after storing";

    // The server holds the image; the list shows it; the schematic shows the picture.
    QJsonArray images = StoredImages(Server());
    ASSERT_EQ(images.size(), imagesBefore + 1);
    const QJsonObject stored = images.last().toObject();
    EXPECT_EQ(stored.value(QStringLiteral("Name")).toString(), QStringLiteral("план.png"));
    ASSERT_EQ(OporOf(stored).size(), 1);
    EXPECT_NEAR(OporOf(stored)[0].toObject().value(QStringLiteral("pX")).toDouble(), w.X, 1e-6);
    ASSERT_EQ(files->FilesVST->TopCount(), imagesBefore + 1);
    EXPECT_EQ(files->FilesVST->Text(files->FilesVST->TopNode(imagesBefore), 0), QStringLiteral("план.png"));
    files->close();
    Idle(50);
    const QPoint red = ScreenOf(w.X + 50, w.Y + 50);
    EXPECT_EQ(BoxImage().pixel(red), qRgb(255, 0, 0));

    // Raster editing on the schematic: the picture picked through the right-click menu, a point
    // on it and its target 300 units to the right given with Ctrl and clicks, "Преобразовать".
    {
        TMenuDriver menu(QStringLiteral("Редактировать"));
        Click(red, Qt::RightButton);
        menu.Wait();
        EXPECT_TRUE(menu.Seen);
        EXPECT_EQ(menu.Enabled, QStringList{QStringLiteral("Редактировать")});
    }
    ASSERT_TRUE(RastrEditObject->Picked());
    Click(ScreenOf(w.X + 10, w.Y + 10), Qt::LeftButton, Qt::ControlModifier);
    Click(ScreenOf(w.X + 310, w.Y + 10), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(RastrEditObject->pivotPoints.size(), 2u);
    {
        TMenuDriver menu(QStringLiteral("Преобразовать"));
        Click(red, Qt::RightButton);
        menu.Wait();
        EXPECT_EQ(menu.Enabled, (QStringList{QStringLiteral("Преобразовать"), QStringLiteral("Сохранить"), QStringLiteral("Отмена")}));
    }
    Idle(50);
    EXPECT_EQ(BoxImage().pixel(ScreenOf(w.X + 350, w.Y + 50)), qRgb(255, 0, 0)) << "the picture moved right";
    {
        TMenuDriver menu(QStringLiteral("Сохранить"));
        Click(red, Qt::RightButton);
        menu.Wait();
    }
    // The corrected placement is stored as the three corners' control points.
    images = StoredImages(Server());
    const QJsonArray opor = OporOf(images.last());
    ASSERT_EQ(opor.size(), 3);
    // the clicks are whole screen pixels
    const double tol = 2.0 / Schem()->View().dScale;
    EXPECT_NEAR(opor[0].toObject().value(QStringLiteral("pX")).toDouble(), w.X + 300, tol);
    EXPECT_NEAR(opor[0].toObject().value(QStringLiteral("pY")).toDouble(), w.Y, tol);
    EXPECT_EQ(opor[1].toObject().value(QStringLiteral("lX")).toDouble(), 399);
    EXPECT_TRUE(RastrEditObject->pivotPoints.empty());
}
