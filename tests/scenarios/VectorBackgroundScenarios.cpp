// A drawing file under the network: a vector layer made from the layers panel, its settings
// window opened with "Редактировать текущий слой", a DXF chosen, scaled and shifted by typing,
// a drawing layer hidden and shown again by a double click, stored with "Готово"; a turn typed
// and taken back with "Отмена"; a DWG reported on the message panel.
#include "ScenarioKit.h"
#include "geo/vector/VectorPodl.h"
#include "geo/vector/forms/EditVectorLayer.h"
#include "layers/VLLayers.h"
#include "layers/VLLayersFrame.h"
#include "platform/TreeGrid.h"
#include "schematic/Msg.h"
#include "shell/settings/TextHelpers.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using Scenario = TScenario;

// A red square (0..100, 0..100) on "Кварталы" and a blue one (40..60, 40..60) over it on
// "Колодцы"; stated extents 0..100.
const char *const Plan =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n100\n20\n100\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nКварталы\n70\n0\n62\n1\n0\nLAYER\n2\nКолодцы\n70\n0\n62\n5\n"
    "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
    "0\nSOLID\n8\nКварталы\n10\n0\n20\n0\n11\n100\n21\n0\n12\n0\n22\n100\n13\n100\n23\n100\n"
    "0\nSOLID\n8\nКолодцы\n10\n40\n20\n40\n11\n60\n21\n40\n12\n40\n22\n60\n13\n60\n23\n60\n"
    "0\nENDSEC\n0\nEOF\n";

TTreeNode *NodeCaptioned(TTreeGrid *tree, const QString &caption, int col = 0)
{
    for (TTreeNode *n : tree->Nodes())
        if (tree->Text(n, col) == caption)
            return n;
    return nullptr;
}

void RetypeEdit(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
    TScenario::Idle(20);
}

QStringList MessageLines()
{
    QStringList out;
    if (MsgForm)
        for (int i = 0; i < MsgForm->MsgTree->TopCount(); ++i)
            out << MsgForm->MsgTree->Text(MsgForm->MsgTree->TopNode(i), 1);
    return out;
}

// A place of the drawing box with nothing drawn within 40 pixels: the centre of the first such
// square on a coarse grid.
QPoint BlankPlace(TScenario &s)
{
    const QImage img = s.BoxImage();
    for (int y = 60; y < img.height() - 60; y += 20)
        for (int x = 60; x < img.width() - 60; x += 20)
            if (s.DrawnAround(QPoint(x, y), 40) == 0)
                return QPoint(x, y);
    return QPoint();
}

} // namespace

TEST_F(Scenario, VectorDrawingUnderTheNetworkPlacedByTypingAndStored)
{
    QTemporaryDir dir;
    const QString plan = dir.filePath(QStringLiteral("план.dxf"));
    {
        QFile f(plan);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Plan);
    }
    const QString dwg = dir.filePath(QStringLiteral("план.dwg"));
    {
        QFile f(dwg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("AC1027");
    }
    ASSERT_TRUE(StartAsDemo());
    auto *frame = form->LayersPanel->findChild<TLayersFrame *>();
    ASSERT_NE(frame, nullptr);
    TTreeGrid *tree = frame->LayersVST;

    // "Создать новый слой" -> "Векторный файл": the new layer is focused in the panel
    {
        TMenuDriver menu(QStringLiteral("Векторный файл"));
        QTest::mouseClick(frame->NewLayerBtn, Qt::LeftButton);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
    }
    const int id = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM SchemLayers WHERE Tip = 1")).toInt();
    ASSERT_GT(id, 0);
    TTreeNode *node = NodeCaptioned(tree, QStringLiteral("Новый векторный слой"));
    ASSERT_NE(node, nullptr);
    tree->setCurrentIndex(QModelIndex());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->CellRect(node, 0).center());
    Idle(20);

    // the place and the size the drawing is to take: 40 pixels a side about an empty place
    const QPoint at = BlankPlace(*this);
    ASSERT_FALSE(at.isNull());
    const double dScale = Schem()->View().dScale;
    const TRealPoint w = Schem()->View().ScreenToLocal(double(at.x()), double(at.y()));
    const double scale = 40 / dScale; // percent: 100 drawing units to 40 pixels
    ASSERT_GE(scale, 5);
    const int x = int(std::lround(w.X - 20 / dScale)), y = int(std::lround(w.Y - 20 / dScale + 100));

    // "Редактировать текущий слой" opens "Векторный файл"; "Указать файл" takes the drawing
    QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
    Idle(50);
    auto *dlg = qobject_cast<TEditVectorLayerForm *>(WindowCaptioned(QStringLiteral("Векторный файл")));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->ScaleEd->text(), QStringLiteral("100"));
    dlg->ChooseFile = [plan] { return plan; };
    QTest::mouseClick(dlg->FileBroseSB, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(dlg->PathFileEd->text(), plan);
    ASSERT_EQ(dlg->LayersVST->TopCount(), 3); // "0" and the two of the drawing
    ASSERT_NE(NodeCaptioned(dlg->LayersVST, QStringLiteral("Кварталы")), nullptr);

    // the drawing follows the typing
    RetypeEdit(dlg->ScaleEd, FloatToPointStr(scale).replace(QLatin1Char('.'), GetDecimalSeparator()));
    RetypeEdit(dlg->XOffSetEdit, QString::number(x));
    RetypeEdit(dlg->YOffSetEdit, QString::number(y));
    Idle(100);
    const QPoint red = at + QPoint(-12, -12), blue = at;
    EXPECT_EQ(BoxImage().pixel(red), qRgb(255, 0, 0));
    EXPECT_EQ(BoxImage().pixel(blue), qRgb(0, 0, 255));

    // a double click on "Вид" hides the drawing layer; another shows it again
    auto toggle = [&](const QString &layer) {
        TTreeNode *n = NodeCaptioned(dlg->LayersVST, layer);
        ASSERT_NE(n, nullptr);
        QTest::mouseDClick(dlg->LayersVST->viewport(), Qt::LeftButton, {}, dlg->LayersVST->CellRect(n, 1).center());
        Idle(100);
    };
    toggle(QStringLiteral("Колодцы"));
    EXPECT_EQ(BoxImage().pixel(blue), qRgb(255, 0, 0));
    toggle(QStringLiteral("Колодцы"));
    EXPECT_EQ(BoxImage().pixel(blue), qRgb(0, 0, 255));
    toggle(QStringLiteral("Кварталы"));
    EXPECT_NE(BoxImage().pixel(red), qRgb(255, 0, 0));

    // "Готово": the server holds the settings; the window closes
    QPointer<TEditVectorLayerForm> guard(dlg);
    QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(guard.isNull());
    auto storedText = [&] { return Server().Scalar(QStringLiteral("SELECT Params FROM SchemLayers WHERE Id = %1").arg(id)).toString(); };
    const QString storedBefore = storedText();
    const QJsonObject stored = QJsonDocument::fromJson(storedBefore.toUtf8()).object();
    EXPECT_EQ(stored.value(QStringLiteral("Path")).toString(), plan);
    EXPECT_NEAR(stored.value(QStringLiteral("Scale")).toDouble(), scale, 1e-9);
    EXPECT_EQ(stored.value(QStringLiteral("X")).toInt(), x);
    EXPECT_EQ(stored.value(QStringLiteral("Y")).toInt(), y);
    EXPECT_EQ(stored.value(QStringLiteral("Ang")).toDouble(), 0.0);
    const QJsonArray layers = stored.value(QStringLiteral("Layers")).toArray();
    ASSERT_EQ(layers.size(), 3);
    EXPECT_EQ(layers[1].toObject().value(QStringLiteral("Vis")).toBool(), false); // "Кварталы"
    EXPECT_EQ(layers[2].toObject().value(QStringLiteral("Vis")).toBool(), true);

    // a turn typed, then "Отмена": the stored settings come back
    QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
    Idle(50);
    dlg = qobject_cast<TEditVectorLayerForm *>(WindowCaptioned(QStringLiteral("Векторный файл")));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->XOffSetEdit->text(), QString::number(x));
    toggle(QStringLiteral("Кварталы"));
    RetypeEdit(dlg->AngleEdit, QStringLiteral("180"));
    Idle(50);
    EXPECT_NE(BoxImage().pixel(blue), qRgb(0, 0, 255));
    QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
    Idle(100);
    EXPECT_EQ(BoxImage().pixel(blue), qRgb(0, 0, 255));
    EXPECT_NE(BoxImage().pixel(red), qRgb(255, 0, 0)) << "the stored visibility is back";
    EXPECT_EQ(storedText(), storedBefore);

    // a DWG: its line on the message panel and nothing drawn
    QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
    Idle(50);
    dlg = qobject_cast<TEditVectorLayerForm *>(WindowCaptioned(QStringLiteral("Векторный файл")));
    ASSERT_NE(dlg, nullptr);
    dlg->ChooseFile = [dwg] { return dwg; };
    QTest::mouseClick(dlg->FileBroseSB, Qt::LeftButton);
    Idle(100);
    EXPECT_TRUE(MessageLines().contains(QStringLiteral("Формат файла не поддерживается: ") + dwg))
        << MessageLines().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dlg->LayersVST->TopCount(), 0);
    EXPECT_EQ(DrawnAround(at, 19), 0);
    QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
    Idle(100);
    EXPECT_EQ(BoxImage().pixel(blue), qRgb(0, 0, 255));
}
