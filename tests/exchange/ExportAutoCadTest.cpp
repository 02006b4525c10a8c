// The DXF export: the point and text routines of the exporters, and the window driven through its
// handlers with exporters that stand in for the object arrays and the labels.
#include "ExchangeTestKit.h"
#include "ModalDriver.h"
#include "exchange/ExchangeActions.h"
#include "exchange/ExchangeIO.h"
#include "exchange/ExportAutoCad.h"
#include "exchange/ExportAutoCadForm.h"
#include "platform/core/TextError.h"
#include "shell/MainHooks.h"
#include "shell/settings/TextHelpers.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Entities of a DXF text as (type, layer, first point, text), and the layer table's names.
struct TDxfEntity
{
    // Text is filled from group code 1. An entity without one, such as a polyline, keeps it empty.
    QString Type, Layer, Text;
    // Zero doubles as "not read yet": ParseDxf stores codes 10 and 20 while the field is 0, so a
    // polyline keeps its first non-zero coordinate and later vertices don't overwrite it.
    double X = 0, Y = 0;
};

struct TDxfContent
{
    // Names in the order of the file's layer table, so tests can compare order as well as content.
    QStringList Layers;
    std::vector<TDxfEntity> Entities;
};

// DXF text is pairs of lines, a group code and then its value. The loop takes one pair per step
// and keeps three pieces of state: the section, the entity being filled, and whether the last code
// 0 opened a LAYER record. A section's name is the code 2 right after the value SECTION.
TDxfContent ParseDxf(const QByteArray &Bytes)
{
    const QList<QByteArray> lines = Bytes.split('\n');
    TDxfContent c;
    QString section;
    TDxfEntity *cur = nullptr;
    bool inLayer = false;
    // The split leaves an empty last piece after the final line break; it has no partner, so the
    // bound drops it.
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        const QByteArray v = lines[i + 1].trimmed();
        const QString value = FromCp1251(v);
        if (code == 0) {
            // A code 0 ends the record before it. Clearing the pointer keeps later groups, for
            // example those after ENDSEC, from landing in the last entity.
            cur = nullptr;
            // The table's own heading has TABLE as its code 0 value, so the code 2 that follows it
            // isn't mistaken for a layer name.
            inLayer = value == QLatin1String("LAYER");
            if (value == QLatin1String("ENDSEC"))
                section.clear();
            else if (section == QLatin1String("ENTITIES")) {
                c.Entities.push_back({value, {}, {}});
                // push_back may move the vector's storage, so the pointer is taken anew after each
                // insertion and never kept across one.
                cur = &c.Entities.back();
            }
        } else if (code == 2 && lines[i - 1].trimmed() == "SECTION")
            section = value;
        else if (code == 2 && inLayer)
            c.Layers << value;
        else if (cur && code == 8)
            cur->Layer = value;
        else if (cur && code == 1)
            cur->Text = value;
        else if (cur && code == 10 && cur->X == 0)
            cur->X = v.toDouble();
        else if (cur && code == 20 && cur->Y == 0)
            cur->Y = v.toDouble();
    }
    return c;
}

int CountOn(const TDxfContent &C, const QString &Layer)
{
    return int(std::count_if(C.Entities.begin(), C.Entities.end(), [&](const TDxfEntity &e) { return e.Layer == Layer; }));
}

// One call of the object exporter. The parameters are held by value, so a test can check them
// after the export has ended.
struct TExportCall
{
    TObjType Type;
    int Clr;
    bool IsFill;
    TDXFExportParams Params;
};

// Stand-ins for the object arrays and the labels: each exported type draws one polyline and one
// text with its type number; the labels add their own layer.
class ExportAutoCadForm : public ::testing::Test
{
protected:
    // The links are set before the window is created and shown, since showing it already fills the
    // layer list from the network's types.
    void SetUp() override
    {
        // The expected lists ask AllowInNet(0), so this 0 and theirs have to change together.
        ActiveNetworkBaseHook = [] { return 0; };
        // The lambda reads fNetwork when it is called, which lets a test change the network after
        // the window is open.
        ExportDXFLinks.ActiveNetworkId = [this] { return fNetwork; };
        ExportDXFLinks.GetSchemLeftPoint = [] { return TRealPoint{1000, 2000}; };
        ExportDXFLinks.ObjectsArrExportDXF = [this](TObjType T, TsgDXFExport &D, const TDXFExportParams &P, int Clr, bool Fill) {
            // The throw comes before the call is recorded and before anything is drawn, so fCalls
            // holds just the types that reached the drawing.
            if (fThrowAt == T)
                throw ETextError(QStringLiteral("Элемент 5 не выгружен."));
            fCalls.push_back({T, Clr, Fill, P});
            TdxfExportData d;
            AddDXFPoint(d, P, 10, 10);
            AddDXFPoint(d, P, 20, 30);
            d.Color = Clr;
            D.AddPolyLine(d);
            // The points are released after AddPolyLine has taken the data; doing it earlier would
            // hand over an empty polyline.
            FreeDXFPoints(d);
            AddDXFText(D, P, QString::number(int(T)), 0, 10, 10, 0, 0, 0, QStringLiteral("Arial"), 10, Clr);
        };
        ExportDXFLinks.LabelsExportDXF = [this](TsgDXFExport &D, const TDXFExportParams &P, int Clr, bool Fill) {
            fLabelCalls++;
            // The colour is set before the layer is moved into the drawing, because the pointer is
            // empty afterwards. Texts added from then on belong to this layer.
            auto l = std::make_unique<TsgExpDXFLayer>(QStringLiteral("[Метки] Диаметры"));
            l->SetColor(Clr);
            D.SetCurrentLayer(std::move(l));
            AddDXFText(D, P, QStringLiteral("Ду 100"), 0, 5, 5, 0, 0, 90, QStringLiteral("Arial"), 8, 0);
        };
        fForm = std::make_unique<TExportAutoCadForm>();
        // Replaces the file dialog. Whatever name the window proposes, the answer is the current
        // fAnswer.
        fForm->GetSaveFileName = [this](const QString &) { return fAnswer; };
        fForm->show();
        fFile = fDir.filePath(QStringLiteral("схема.dxf"));
    }

    // The window goes first, while the links it may call still exist. The links are then cleared
    // because their lambdas hold a pointer to this fixture, and the global file name is emptied so
    // the next test starts without a file.
    void TearDown() override
    {
        fForm.reset();
        ExportDXFLinks = {};
        ActiveNetworkBaseHook = nullptr;
        ExpFileName.clear();
    }

    // The answer is stored before the click because the handler asks for it at once. An empty name
    // plays the part of a cancelled dialog.
    void ChooseFile(const QString &Name)
    {
        fAnswer = Name;
        fForm->FileBroseSBClick();
    }

    // Walks PaintOrder rather than the type table, so the result carries the order the window must
    // show and the file must follow.
    QStringList ExpectedLayers(const std::function<bool(TObjType)> &Ticked) const
    {
        QStringList names;
        for (TObjType t : PaintOrder)
            if (ObjTypes()[t].AllowInNet(0) && Ticked(t))
                names << ObjTypes()[t].Cap;
        return names;
    }

    QTemporaryDir fDir;
    QString fFile;
    QString fAnswer;
    // Any id but 0 will do; 0 stands for "no active network".
    int fNetwork = 7;
    TObjType fThrowAt = obNil;
    std::vector<TExportCall> fCalls;
    int fLabelCalls = 0;
    std::unique_ptr<TExportAutoCadForm> fForm;
};

} // namespace

// With scale 2 and offset (10, 500) the point (100, 200) becomes x = 100 * 2 - 10 = 190 and y =
// 500 - 200 * 2 = 100. Y changes direction, X does not.
TEST(ExportAutoCadRoutines, SchematicPointsTurnIntoDrawingPoints)
{
    TDXFExportParams p;
    p.Scale = 2;
    p.dX = 10;
    p.dY = 500;
    TFPoint pt;
    SchemToDXFPoint(pt, p, 100, 200);
    EXPECT_EQ(pt, (TFPoint{190, 100, 0}));
    TdxfExportData d;
    EXPECT_EQ(AddDXFPoint(d, p, 100, 200), 0);
    // The return value is the index of the new point. Both points go into the same single part,
    // which is why Points has size 1.
    EXPECT_EQ(AddDXFPoint(d, p, 0, 0), 1);
    ASSERT_EQ(d.Points.size(), 1u);
    EXPECT_EQ(d.Points[0][1], (TFPoint{-10, 500, 0}));
    FreeDXFPoints(d);
    EXPECT_TRUE(d.Points.empty());
}

TEST(ExportAutoCadRoutines, CaptionsSitOneTextHeightOrWidthFurther)
{
    TDXFExportParams p; // scale 1, no offset: the drawing's Y is the negated schematic Y
    TsgDXFExport d;
    AddDXFText(d, p, QStringLiteral("ТК-12"), 0, 100, 200, 4.6f, -3.4f, 0, QStringLiteral("Arial"), 20, 0xFF);
    // Turned by 90 degrees, the caption is shifted by its width instead of its height.
    AddDXFText(d, p, QStringLiteral("ТК-12"), 0, 100, 200, 4.6f, -3.4f, 90, QStringLiteral("Arial"), 20, 0xFF);
    const TDxfContent c = ParseDxf(d.SaveToBytes());
    ASSERT_EQ(c.Entities.size(), 2u);
    // x = round(4.6) + 100; y = round(-3.4) + 200 + one text height (20)
    EXPECT_EQ(c.Entities[0].X, 105);
    EXPECT_EQ(c.Entities[0].Y, -(197 + 20));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(20);
    const QFontMetricsF fm(f);
    // The font's full height at pixel size 20 need not be 20, so the measured width is scaled by
    // 20 / height to match the size asked for.
    const double width = fm.horizontalAdvance(QStringLiteral("ТК-12")) * 20 / fm.height();
    EXPECT_NEAR(c.Entities[1].Y, -(197 + width), 1e-9);
    // Keeps the check above meaningful: were the width equal to the height of 20, a mix-up of the
    // two shifts would pass unnoticed.
    EXPECT_GT(width, 20);
    const QByteArray bytes = d.SaveToBytes();
    EXPECT_TRUE(bytes.contains(" 40\r\n10\r\n")) << "height is half the font height";
    EXPECT_TRUE(bytes.contains(" 50\r\n90\r\n"));
}

TEST_F(ExportAutoCadForm, ShowingListsTheTypesOfTheNetworkInPaintOrder)
{
    QStringList shown;
    for (int i = 0; i < fForm->LayersCLB->count(); ++i) {
        shown << fForm->LayersCLB->item(i)->text();
        EXPECT_EQ(fForm->LayersCLB->item(i)->checkState(), Qt::Checked);
    }
    EXPECT_EQ(shown, ExpectedLayers([](TObjType) { return true; }));
    // Two empty lists would also compare equal, so the list must hold something.
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(fForm->CurrentFileCB->isEnabled());
    EXPECT_FALSE(fForm->CurrentFileCB->isChecked());
    // No row is current yet, so there is no layer whose name could be edited.
    EXPECT_FALSE(fForm->NameEdit->isEnabled());
    EXPECT_FALSE(fForm->ExportBtn->isEnabled());
    EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Экспорт в DXF"));
}

TEST_F(ExportAutoCadForm, TheFileNameEndsInDxfOnce)
{
    ChooseFile(fDir.filePath(QStringLiteral("a")));
    EXPECT_EQ(ExpFileName, fDir.filePath(QStringLiteral("a.dxf")));
    EXPECT_TRUE(fForm->ExportBtn->isEnabled());
    // The extension is recognised in any case, so "b.DXF" is kept as it is and does not become
    // "b.DXF.dxf".
    ChooseFile(fDir.filePath(QStringLiteral("b.DXF")));
    EXPECT_EQ(ExpFileName, fDir.filePath(QStringLiteral("b.DXF")));
    // The box shows the platform's separators, while ExpFileName keeps the forward slashes of Qt.
    EXPECT_EQ(fForm->FileEdit->text(), QDir::toNativeSeparators(fDir.filePath(QStringLiteral("b.DXF"))));
    ChooseFile(QString());
    EXPECT_FALSE(fForm->ExportBtn->isEnabled());
}

TEST_F(ExportAutoCadForm, WithoutAnActiveNetworkNothingIsWritten)
{
    // Cleared after the window was shown: the network is checked at the moment of export.
    fNetwork = 0;
    ChooseFile(fFile);
    TUserTalk boxes;
    fForm->ExportBtnClick();
    EXPECT_EQ(boxes.Boxes, QStringList{QStringLiteral("Не выбран активный слой сетей!")});
    EXPECT_FALSE(QFile::exists(fFile));
    EXPECT_TRUE(fCalls.empty());
}

TEST_F(ExportAutoCadForm, WritesOneLayerPerTickedTypeInPaintOrderThenTheLabels)
{
    ChooseFile(fFile);
    // Rows 1 and 2 are changed below, and at least one untouched row has to follow them.
    ASSERT_GT(fForm->LayersCLB->count(), 3);
    // The second type: renamed, coloured, without fill; the third: not exported.
    fForm->LayersCLB->setCurrentRow(1);
    EXPECT_TRUE(fForm->NameEdit->isEnabled());
    EXPECT_EQ(fForm->NameEdit->text(), ExpLayers[1].Name);
    fForm->NameEdit->setText(QStringLiteral("Мои трубы"));
    fForm->NameEditChange();
    fForm->PickColor = [](int &c) { c = 0x0000FF; return true; };
    fForm->ColorShapeMouseUp();
    fForm->FillCB->setChecked(false);
    fForm->FillCBClick();
    fForm->LayersCLB->item(2)->setCheckState(Qt::Unchecked);
    // Types are remembered from ExpLayers, whose index equals the row, so the calls can be checked
    // by type later.
    const TObjType skipped = ExpLayers[2].ObjType;
    const TObjType renamed = ExpLayers[1].ObjType;
    EXPECT_EQ(fForm->LayersCLB->item(1)->text(), QStringLiteral("Мои трубы"));

    fForm->LayerColorCB->setChecked(true);
    fForm->AreaKonturRB->setChecked(true);
    fForm->ScaleEdit->clear();
    // Typed key by key so that the box's input filter takes part. The comma has to arrive as 2.5
    // in the parameters.
    QTest::keyClicks(fForm->ScaleEdit, QStringLiteral("2,5"));
    fForm->AutoOffsetCB->setChecked(true);
    // With the automatic offset the values come from GetSchemLeftPoint, hence dX = 1000 and dY =
    // 2000 below.
    fForm->AutoOffsetCBClick();
    EXPECT_FALSE(fForm->OffsetGB->isEnabled());

    TUserTalk boxes;
    fForm->ExportBtnClick();
    EXPECT_EQ(boxes.Boxes, QStringList{QStringLiteral("Экспорт произведен успешно!")});

    std::vector<TObjType> order;
    for (const TExportCall &c : fCalls) {
        order.push_back(c.Type);
        EXPECT_EQ(c.Params.Scale, 2.5);
        EXPECT_EQ(c.Params.dX, 1000);
        EXPECT_EQ(c.Params.dY, 2000);
        EXPECT_EQ(c.Params.AreaType, 1);
        EXPECT_TRUE(c.Params.IsLayerColor);
        EXPECT_FALSE(c.Params.IsCurrentFile);
        // Fill and colour belong to a single layer; the parameters checked above are shared by all
        // the calls.
        EXPECT_EQ(c.IsFill, c.Type != renamed);
        EXPECT_EQ(c.Clr, c.Type == renamed ? 0x0000FF : 0);
    }
    std::vector<TObjType> expected;
    for (TObjType t : PaintOrder)
        if (ObjTypes()[t].AllowInNet(0) && t != skipped)
            expected.push_back(t);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(fLabelCalls, 1);

    const TDxfContent c = ParseDxf(ReadBytes(fFile));
    QStringList layers = ExpectedLayers([&](TObjType t) { return t != skipped; });
    // Index 1 is still right after the skipped type is gone, because that type stood behind it, in
    // row 2.
    layers.replace(1, QStringLiteral("Мои трубы"));
    EXPECT_EQ(c.Layers, QStringList{QStringLiteral("0")} + layers + QStringList{QStringLiteral("[Метки] Диаметры")});
    for (const QString &l : layers)
        EXPECT_EQ(CountOn(c, l), 2) << l.toStdString();
    EXPECT_EQ(CountOn(c, QStringLiteral("[Метки] Диаметры")), 1);
    // The first polyline point: (10 * 2.5 - 1000, 2000 - 10 * 2.5).
    EXPECT_EQ(c.Entities[0].X, -975);
    EXPECT_EQ(c.Entities[0].Y, 1975);

    // An independent reader, used where it is installed. It must find no errors and as many
    // entities in model space as ParseDxf counted.
    if (HasEzdxf()) {
        const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                           {QStringLiteral("-c"),
                                            QStringLiteral("import sys,ezdxf\nd=ezdxf.readfile(sys.argv[1])\na=d.audit()\n"
                                                           "print(len(a.errors), len(d.modelspace()))"),
                                            fFile});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Out.trimmed(), QStringLiteral("0 %1").arg(c.Entities.size())) << r->Err.toStdString();
    }
}

TEST_F(ExportAutoCadForm, WithNoLayerTickedOnlyTheLabelsAreWritten)
{
    ChooseFile(fFile);
    fForm->UnCheckAllSBClick();
    for (int i = 0; i < fForm->LayersCLB->count(); ++i)
        EXPECT_EQ(fForm->LayersCLB->item(i)->checkState(), Qt::Unchecked);
    TUserTalk boxes;
    fForm->ExportBtnClick();
    EXPECT_TRUE(fCalls.empty());
    const TDxfContent c = ParseDxf(ReadBytes(fFile));
    EXPECT_EQ(c.Layers, (QStringList{QStringLiteral("0"), QStringLiteral("[Метки] Диаметры")}));
    EXPECT_EQ(c.Entities.size(), 1u);
    fForm->CheckAllSBClick();
    // The buttons work on the ExpLayers records, not just on the tick marks of the list.
    for (const TExpLayerRec &r : std::as_const(ExpLayers))
        EXPECT_TRUE(r.IsExport);
}

TEST_F(ExportAutoCadForm, AnExporterErrorLeavesNoFile)
{
    ChooseFile(fFile);
    // The fourth type fails, so three layers are already drawn when the error comes.
    fThrowAt = ExpLayers[3].ObjType;
    TUserTalk boxes;
    fForm->ExportBtnClick();
    EXPECT_EQ(boxes.Boxes, QStringList{QStringLiteral("Ошибка экспорта данных!\nЭлемент 5 не выгружен.")});
    EXPECT_FALSE(QFile::exists(fFile));
    // Hidden files are listed too, so a forgotten temporary file would show up here.
    EXPECT_TRUE(QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ExportAutoCadForm, NumberBoxesTakeEitherSeparator)
{
    const QString sep(GetDecimalSeparator());
    // The third text has letters between the accepted keys; they are dropped, and all three end as
    // 1, the locale's separator, 5.
    for (const char *typed : {"1,5", "1.5", "1x,5q"}) {
        fForm->ScaleEdit->clear();
        QTest::keyClicks(fForm->ScaleEdit, QString::fromLatin1(typed));
        EXPECT_EQ(fForm->ScaleEdit->text(), QStringLiteral("1") + sep + QStringLiteral("5")) << typed;
    }
    fForm->XEdit->clear();
    QTest::keyClicks(fForm->XEdit, QStringLiteral("-12a"));
    // The filter must let editing keys through: "-12a" is held as "-12", and Backspace makes it
    // "-1".
    QTest::keyClick(fForm->XEdit, Qt::Key_Backspace);
    EXPECT_EQ(fForm->XEdit->text(), QStringLiteral("-1"));

    // A pasted text that is no number is refused before anything is written.
    ChooseFile(fFile);
    fForm->ScaleEdit->setText(QStringLiteral("масштаб"));
    TUserTalk boxes;
    fForm->ExportBtnClick();
    EXPECT_EQ(boxes.Boxes, QStringList{QStringLiteral("В поле «Масштаб 1:» должно быть число!")});
    // Zero is a readable number, so it passes the first check and is stopped by the second.
    fForm->ScaleEdit->setText(QStringLiteral("0"));
    fForm->ExportBtnClick();
    EXPECT_EQ(boxes.Boxes.last(), QStringLiteral("Масштаб должен быть больше нуля!"));
    EXPECT_FALSE(QFile::exists(fFile));
    EXPECT_TRUE(fCalls.empty());
}

TEST_F(ExportAutoCadForm, ACancelledColourDialogKeepsTheColour)
{
    fForm->LayersCLB->setCurrentRow(0);
    // The colour is overwritten and false returned, so the window has to drop the changed value
    // rather than store it.
    fForm->PickColor = [](int &c) { c = 123; return false; };
    fForm->ColorShapeMouseUp();
    EXPECT_EQ(ExpLayers[0].Color, 0);
    fForm->LayersCLB->setCurrentRow(-1);
    EXPECT_FALSE(fForm->ColorShape->isEnabled());
}

TEST(ExportAutoCadAction, TheMainWindowCommandOpensTheWindowModally)
{
    InstallExchangeActions();
    ASSERT_TRUE(MainHooks.Actions.contains(QStringLiteral("acExport_AutoCad")));
    // The command runs the window modally and returns once it is closed, so the driver that closes
    // it must exist beforehand.
    ModalDriver driver([](QWidget *w) { w->close(); });
    MainHooks.Actions.value(QStringLiteral("acExport_AutoCad"))();
    EXPECT_EQ(driver.seen, QByteArray("TExportAutoCadForm"));
    EXPECT_FALSE(driver.timedOut);
    // MainHooks is global; the command is taken out again so it doesn't stay for other tests.
    MainHooks.Actions.remove(QStringLiteral("acExport_AutoCad"));
}
