// The per-type exports as a user meets them: "Данные" -> "Экспорт" -> "Shape" or "MapInfo" opens
// the window beside the schematic; a folder is chosen, "Экспорт" writes one set of files per
// ticked element type, and GDAL reads them back with the elements the schematic holds.
#include "ExchangeTestKit.h"
#include "ScenarioKit.h"
#include "exchange/forms/ExportMapInfoForm.h"
#include "exchange/forms/ExportShapeForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using Scenario = TScenario;

QStringList ListTexts(const QListWidget *l)
{
    QStringList texts;
    for (int i = 0; i < l->count(); ++i)
        texts << l->item(i)->text();
    return texts;
}

// Ticks only the rows with these captions: each row to change chosen and Space pressed.
void TickOnly(QListWidget *l, const QStringList &captions)
{
    l->setFocus();
    for (int i = 0; i < l->count(); ++i) {
        QListWidgetItem *it = l->item(i);
        // Space goes to the rows whose tick differs from the wanted one. An unticked row that is
        // named gets ticked (false != true), a ticked row that is not named gets unticked (true !=
        // false), and a row already right is left alone, as Space would reverse it.
        if ((it->checkState() == Qt::Checked) != captions.contains(it->text())) {
            l->setCurrentRow(i);
            QTest::keyClick(l, Qt::Key_Space);
        }
    }
}

// Count of features and the geometry line of a file as ogrinfo gives them.
QString OgrSummary(const QString &path)
{
    // With -so ogrinfo gives the layer's summary without its features. The two lines kept are
    // joined in the tool's order, for example "Geometry: Point|Feature Count: 4", and the tests
    // compare that whole string.
    const QString so = Gdal("ogrinfo", {QStringLiteral("-al"), QStringLiteral("-so"), path});
    QStringList lines;
    for (const QString &l : so.split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("Geometry:")) || l.startsWith(QLatin1String("Feature Count:")))
            lines << l.trimmed();
    return lines.join(QLatin1Char('|'));
}

// Elements of a type in the active network, as the schematic holds them.
int InActiveNetwork(TObjType Type)
{
    const TSchemObjectsArr *a = ObjectsManadger->Objects(Type);
    int n = 0;
    // A type without an array gives a null pointer, which ends the loop at once and counts as 0.
    // Each comparison adds 1 or 0.
    for (int i = 0; a && i < a->Count(); ++i)
        n += (*a)[i]->IdNetwork() == ObjectsManadger->ActiveNetwork.Id;
    return n;
}

} // namespace

TEST_F(Scenario, ExportTheNetworkToShapefilesFromTheDataTab)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QTemporaryDir out;
    // The folder hook is static and this lambda holds a reference to the local directory, so it is
    // reset to nullptr right after the folder button is clicked. Left in place, it would outlive
    // the directory it refers to.
    TExportTypesForm::ChooseFolder = [&](QWidget *) { return out.path(); };
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Shape"), QStringLiteral("Экспорт")));
    // This window is not modal: the ribbon click returns with it open, so the test works on it
    // directly without a modal driver.
    auto *f = qobject_cast<TExportShapeForm *>(WindowCaptioned(QStringLiteral("Экспорт в Shape")));
    ASSERT_NE(f, nullptr);
    // QPointer turns null when the widget is destroyed, which lets the test tell a deleted window
    // from a hidden one after the close.
    QPointer<QWidget> window(f);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    const QStringList types = ListTexts(f->LayersCLB);
    EXPECT_TRUE(types.contains(QStringLiteral("Трубопровод"))) << types.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(types.contains(QStringLiteral("Надпись")));
    EXPECT_FALSE(types.contains(QStringLiteral("Измерительный отрезок")));
    // Export stays disabled until a folder is chosen; the same button is checked again after the
    // choice.
    EXPECT_FALSE(f->ExportBtn->isEnabled());
    QTest::mouseClick(f->FolderSB, Qt::LeftButton);
    TExportTypesForm::ChooseFolder = nullptr;
    EXPECT_EQ(f->FolderEdit->text(), out.path() + QLatin1Char('/'));
    ASSERT_TRUE(f->ExportBtn->isEnabled());
    // All off, then two types ticked by hand.
    QTest::mouseClick(f->UnCheckAllSB, Qt::LeftButton);
    // One line type and one point type are taken, so both geometries are read back below. The
    // captions also become the file names.
    TickOnly(f->LayersCLB, {QStringLiteral("Трубопровод"), QStringLiteral("Камера")});
    QTest::mouseClick(f->ExportBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Экспорт данных закончен!")});
    f->close();
    // A deferred deletion is carried out by the event loop, so the loop gets a moment to run
    // before the pointer is checked.
    Idle(50);
    EXPECT_TRUE(window.isNull());
    QStringList written = QDir(out.path()).entryList(QDir::Files, QDir::Name);
    // The list is exact: two types with three files each. A type left ticked by mistake would show
    // up as extra files.
    EXPECT_EQ(written, (QStringList{"Камера.dbf", "Камера.shp", "Камера.shx", "Трубопровод.dbf", "Трубопровод.shp", "Трубопровод.shx"}));
    // The skip comes after the window and file name checks, so those run on a machine without GDAL
    // too.
    if (!HasTool("ogrinfo"))
        GTEST_SKIP() << "gdal-bin is not installed";
    const int pipes = InActiveNetwork(obTruba);
    // Without this an empty network would match an empty file.
    EXPECT_GT(pipes, 0);
    EXPECT_EQ(OgrSummary(out.filePath(QStringLiteral("Трубопровод.shp"))),
              QStringLiteral("Geometry: Line String|Feature Count: %1").arg(pipes));
    // The chambers belong to no network in particular: every one is written.
    EXPECT_EQ(OgrSummary(out.filePath(QStringLiteral("Камера.shp"))),
              QStringLiteral("Geometry: Point|Feature Count: %1").arg(ObjectsManadger->Objects(obTKam)->Count()));
    const QString ids = Gdal("ogrinfo", {QStringLiteral("-al"), QStringLiteral("-q"), out.filePath(QStringLiteral("Камера.shp"))});
    const QString firstId = Server().Scalar(QStringLiteral("SELECT min(Id) FROM Schem WHERE IdObject = 1 AND Tip = %1").arg(ObjTypes()[obTKam].TypeInd)).toString();
    // The pattern accepts both integer widths that GDAL may report. The line break after the
    // number keeps an id such as 12 from matching 123.
    EXPECT_TRUE(ids.contains(QRegularExpression(QStringLiteral("ID \\(Integer(64)?\\) = %1\\n").arg(firstId)))) << ids.toStdString();
}

TEST_F(Scenario, ExportTheNetworkToMapInfoFromTheDataTab)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QTemporaryDir out;
    TExportTypesForm::ChooseFolder = [&](QWidget *) { return out.path(); };
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("MapInfo"), QStringLiteral("Экспорт")));
    auto *f = qobject_cast<TExportMapInfoForm *>(WindowCaptioned(QStringLiteral("Экспорт в MapInfo")));
    ASSERT_NE(f, nullptr);
    const QStringList types = ListTexts(f->LayersCLB);
    // Labels and measuring segments are offered here, while the Shape window leaves both out.
    EXPECT_TRUE(types.contains(QStringLiteral("Надпись"))) << types.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(types.contains(QStringLiteral("Измерительный отрезок")));
    EXPECT_FALSE(f->UserCB->isVisible());
    QTest::mouseClick(f->FolderSB, Qt::LeftButton);
    TExportTypesForm::ChooseFolder = nullptr;
    QTest::mouseClick(f->UnCheckAllSB, Qt::LeftButton);
    TickOnly(f->LayersCLB, {QStringLiteral("Трубопровод")});
    QTest::mouseClick(f->SpravCB, Qt::LeftButton);
    EXPECT_TRUE(f->SpravCB->isChecked());
    QTest::mouseClick(f->ExportBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Экспорт данных закончен!")});
    f->close();
    // The export writes one .mif and .mid pair for the single ticked type, and ticking SpravCB
    // adds no further file.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), (QStringList{"Трубопровод.mid", "Трубопровод.mif"}));
    if (!HasTool("ogrinfo"))
        GTEST_SKIP() << "gdal-bin is not installed";
    const int pipes = InActiveNetwork(obTruba);
    EXPECT_GT(pipes, 0);
    // MapInfo names no geometry for a layer: each feature's is read.
    const QString mif = out.filePath(QStringLiteral("Трубопровод.mif"));
    EXPECT_EQ(OgrSummary(mif), QStringLiteral("Geometry: Unknown (any)|Feature Count: %1").arg(pipes));
    const QString all = Gdal("ogrinfo", {QStringLiteral("-al"), QStringLiteral("-q"), mif});
    // The geometry text is counted over the full listing and has to match the number of pipes, so
    // a pipe written as a point or without geometry makes the count fall short.
    EXPECT_EQ(all.count(QStringLiteral("LINESTRING (")), pipes) << all.toStdString();
}
