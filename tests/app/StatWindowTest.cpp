// The statistics window opened from the main window against the stand-in server's demo
// network: the pages by network kind, the figures the server computes, the workbook written.
#include "MainStateTestKit.h"
#include "WorkbookReadBack.h"
#include "model/NetworksManadger.h"
#include "platform/TreeGrid.h"
#include "schematic/SchemServices.h"
#include "schematic/Stat.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/settings/TextHelpers.h"
#include <QApplication>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <numbers>

namespace {

// Drives the statistics window through the real main window and checks its figures against SQL run
// directly on the seeded test server. SetUp starts the application and fills the network combo
// box; each test then calls ChooseNetwork, which sets the active network and source, and only
// afterwards Open, which needs the ribbon action enabled by that choice. The tests share the
// global NetworksManadger and ObjectsManadger and the AskExcelFileName hook, so TearDown detaches
// what this fixture set before the base fixture is torn down.
struct StatWindow : StateFixture
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    void SetUp() override
    {
        StateFixture::SetUp();
        // The window maker present after the base SetUp is saved and put back, so it stays in
        // force whatever InstallSchemServices assigns to the hook.
        const auto recording = MainHooks.CreateSchemForm;
        InstallSchemServices();
        MainHooks.CreateSchemForm = recording;
        ASSERT_TRUE(Start(srv));
        NetworksManadger.Init(form->NetworksCB);
        NetworksManadger.FillNetworks(0);
    }
    void TearDown() override
    {
        NetworksManadger.Init(nullptr);
        // The workbook test stores a lambda that refers to its local temporary directory, so the
        // hook must not outlive that test.
        AskExcelFileName = nullptr;
        StateFixture::TearDown();
    }
    void ChooseNetwork(int Id)
    {
        const int i = form->NetworksCB->findData(Id);
        ASSERT_GE(i, 0) << Id;
        form->NetworksCB->setCurrentIndex(i);
        // In Qt setCurrentIndex does not emit activated, which stands for a choice by the user, so
        // the signal is emitted by hand.
        emit form->NetworksCB->activated(i);
        ASSERT_EQ(ObjectsManadger->ActiveNetwork.Id, Id);
        // The network's first source is the active one (the ribbon asks for a source).
        ObjectsManadger->ActiveIstok.Id =
            srv.Scalar(QStringLiteral("SELECT COALESCE(MIN(Id), 0) FROM Schem WHERE IdObject = 1 AND Tip IN (71, 72) AND IdNetwork = ?"), {Id}).toInt();
        // A network without elements of types 71 or 72 gives 0 through COALESCE; id 1 is then used
        // so that the ribbon still sees a source.
        if (ObjectsManadger->ActiveIstok.Id <= 0)
            ObjectsManadger->ActiveIstok.Id = 1;
        // The source id was assigned directly, so the ribbon has to be told to work out again
        // which actions are enabled.
        form->UpdateRibbonState();
    }
    // The window the ribbon's "Общие показатели" opens.
    TStatForm *Open()
    {
        QAction *a = form->Action("acSchemStat");
        EXPECT_TRUE(a && a->isEnabled());
        if (!a)
            return nullptr;
        a->trigger();
        QCoreApplication::processEvents();
        // The visibility test passes over a statistics window that was closed earlier but still
        // exists.
        for (QWidget *w : QApplication::allWidgets())
            if (auto *s = qobject_cast<TStatForm *>(w); s && s->isVisible())
                return s;
        return nullptr;
    }
    QVariant Scalar(const char *sql) { return srv.Scalar(QString::fromUtf8(sql)); }
};

TEST_F(StatWindow, HeatingNetworkFiguresAndTheirWorkbook)
{
    ChooseNetwork(1);
    TUserTalk talk;
    TStatForm *f = Open();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Общие показатели"));
    EXPECT_TRUE(f->PageControl->isTabVisible(1));
    EXPECT_TRUE(f->PageControl->isTabVisible(2));
    // "Все": the whole network.
    f->AllRB->setChecked(true);
    f->RefreshBtn->click();
    // Column 1 holds the count for each row, so the rows must add up to the number of elements in
    // the network.
    int counted = 0;
    for (TTreeNode *n : f->QuantsVST->Nodes())
        counted += n->Value(1).toInt();
    EXPECT_EQ(counted, Scalar("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND IdNetwork = 1").toInt());
    // Pipes: length total, shares and volume.
    const double length = Scalar("SELECT SUM(u.Dlina) FROM Uchastki u JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Id "
                                 "WHERE s.IdObject = 1 AND s.IdNetwork = 1").toDouble();
    // Each pipe is a cylinder: DiamP / 2000 turns a diameter in millimetres into a radius in
    // metres. A 200 mm pipe 100 m long gives 3.1416 * 0.1 * 0.1 * 100, about 3.14 m3.
    const double volume = Scalar("SELECT SUM(3.141592653589793 * (i.DiamP / 2000.0) * (i.DiamP / 2000.0) * u.Dlina) FROM Uchastki u "
                                 "JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Id JOIN UchInfo i ON i.IdObject = u.IdObject "
                                 "AND i.Id = u.Id WHERE s.IdObject = 1 AND s.IdNetwork = 1").toDouble();
    EXPECT_EQ(f->DlinAllEdit->text(), FixedWithSeparator(length, 1));
    EXPECT_EQ(f->ObemEdit->text(), FixedWithSeparator(volume, 1));
    double shares = 0;
    for (TTreeNode *n : f->PipesVST->Nodes())
        shares += n->Value(2).toDouble();
    EXPECT_NEAR(shares, 100, 1e-9);
    EXPECT_EQ(f->PipesVST->Column(0).Caption, QStringLiteral("Диаметр (внутренний), мм"));
    // Consumers: 11 systems and the total.
    const auto potrs = f->PotrsVST->Nodes();
    ASSERT_EQ(potrs.size(), 12);
    EXPECT_EQ(f->PotrsVST->Text(potrs.last(), 0), QStringLiteral("ИТОГО:"));
    int systems = 0;
    for (int i = 0; i < 11; ++i)
        systems += potrs[i]->Value(2).toInt();
    EXPECT_EQ(potrs.last()->Value(2).toInt(), systems);
    EXPECT_GT(systems, 0);
    EXPECT_EQ(f->PotrsVST->Column(1).Caption, QStringLiteral("Нагрузка, МКал/ч"));

    // The workbook, read back.
    if (!HasSystemPythonModule("xlrd"))
        GTEST_SKIP() << "python3-xlrd is not installed";
    QTemporaryDir dir;
    // The name is returned without an extension, yet stat.xls is read back below, so the export
    // itself has to add it.
    AskExcelFileName = [&](QWidget *, const QString &) { return dir.filePath(QStringLiteral("stat")); };
    f->ExportBtn->click();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'\n').toStdString();
    QString error;
    const auto s = ReadBackWorkbook(dir.filePath(QStringLiteral("stat.xls")), &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->value({0, 2}).Value, QVariant(QStringLiteral("Статистика схемы")));
    EXPECT_DOUBLE_EQ(s->value({0, 2}).Size, 14);
    EXPECT_EQ(s->value({1, 0}).Value, QVariant(QStringLiteral("Количество элементов")));
    bool total = false, volumeRow = false;
    // Cells are keyed by row and column from zero. The label is searched for and its row reused,
    // so the check does not depend on how many rows precede it.
    for (auto it = s->cbegin(); it != s->cend(); ++it) {
        if (it->Value == QVariant(QStringLiteral("ИТОГО:"))) {
            total = true;
            EXPECT_EQ(s->value({it.key().first, 2}).Value, QVariant(double(systems)));
        }
        if (it->Value == QVariant(QStringLiteral("Объем, м3"))) {
            volumeRow = true;
            // The tolerance allows for a figure rounded to one decimal, which can be off by 0.05:
            // 12.34 written as 12.3 differs by 0.04.
            EXPECT_NEAR(s->value({it.key().first, 1}).Value.toDouble(), volume, 0.051);
        }
    }
    EXPECT_TRUE(total);
    EXPECT_TRUE(volumeRow);
    f->close();
}

TEST_F(StatWindow, SourceChoiceAndOtherNetworkKinds)
{
    ChooseNetwork(1);
    const int boiler = Scalar("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 71 AND IdNetwork = 1").toInt();
    ASSERT_EQ(ObjectsManadger->ActiveIstok.Id, boiler);
    TStatForm *f = Open();
    ASSERT_TRUE(f);
    // The sign carries the choice: for a source with id 5 the argument is 5 by default, -5 with
    // DependRB and 0 for the whole network.
    EXPECT_EQ(f->SourceArg(), boiler);
    f->DependRB->setChecked(true);
    EXPECT_EQ(f->SourceArg(), -boiler);
    f->AllRB->setChecked(true);
    EXPECT_EQ(f->SourceArg(), 0);
    f->close();
    // Deferred deletions are delivered now, so a closed window waiting for one is gone before the
    // next is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A water network (base 2): no consumer page; a network without pipes: 0 and no division.
    ChooseNetwork(3);
    f = Open();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->PageControl->isTabVisible(1));
    EXPECT_FALSE(f->PageControl->isTabVisible(2));
    if (f->PipesVST->Nodes().isEmpty()) {
        EXPECT_EQ(f->DlinAllEdit->text(), FixedWithSeparator(0, 1));
    }
    f->close();
}

TEST_F(StatWindow, WasteNetworkCountsWithTheActiveWasteType)
{
    QStringList calls;
    // The server's own method is fetched before it is replaced; the wrapper notes arguments 2 to 4
    // and passes the call on, so the window still gets real figures.
    srv.Run([&calls](ServerEngine &e) {
        ServerMethod original = e.Methods().Find(QStringLiteral("Stat"))->method;
        e.Methods().Replace(QStringLiteral("Stat"), [original, &calls](MethodContext &c) {
            calls << QStringLiteral("%1 %2 %3").arg(c.Int(2)).arg(c.Int(3)).arg(c.Int(4));
            return original(c);
        });
    });
    const int waste = Scalar("SELECT Id FROM NetworkTypes WHERE IdBase = 4").toInt();
    if (waste <= 0 || form->NetworksCB->findData(waste) < 0)
        GTEST_SKIP() << "the demo object has no waste network";
    ChooseNetwork(waste);
    // Set before Open, because the window queries the server while opening; the expected list also
    // proves that it does so exactly once.
    ObjectsManadger->ActiveTKO.Id = 7;
    TStatForm *f = Open();
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->PageControl->isTabVisible(1));
    EXPECT_FALSE(f->PageControl->isTabVisible(2));
    EXPECT_EQ(calls, QStringList{QStringLiteral("7 0 100")});
    f->close();
}

} // namespace
