// Windows and panels opened from the ribbon: contours, objects, bookmarks, the layers panel and
// the DXF export of "Данные" -> "Экспорт".
#include "ScenarioKit.h"
#include "ExchangeTestKit.h"
#include "exchange/ExportAutoCadForm.h"
#include "layers/VLLayersFrame.h"
#include "platform/Ribbon.h"
#include "platform/TreeGrid.h"
#include <QListWidget>
#include <QPushButton>

namespace {

using Scenario = TScenario;

// A modal window's caption as it came up; the window is then left with Escape.
struct TSeenWindow
{
    // Declared before Driver because the driver's callback writes to it: members are built in this
    // order and destroyed in reverse, so the string outlives the callback. The callback captures
    // this, so a TSeenWindow has to stay where it was created and must not be copied or moved.
    QString Caption;
    ModalDriver Driver{[this](QWidget *w) {
        Caption = w->windowTitle();
        // Escape may already delete the window. QPointer then turns null, so the visibility test
        // below never touches a dead widget, and close() is only the fallback for a window that
        // ignored the key.
        QPointer<QWidget> window(w);
        QTest::keyClick(w, Qt::Key_Escape);
        if (window && window->isVisible())
            window->close();
    }};
};

} // namespace

TEST_F(Scenario, TheContoursWindowOpensFromTheContourField)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    SelectTab(QStringLiteral("Схема"));
    // Must exist before the click: the window is modal, so the click does not return until the
    // driver has dealt with it.
    TSeenWindow seen;
    QTest::mouseClick(form->KonturEdit, Qt::LeftButton);
    EXPECT_EQ(seen.Driver.seen, QByteArray("TKontursForm"));
    EXPECT_EQ(seen.Caption, QStringLiteral("Контура"));
    EXPECT_FALSE(seen.Driver.timedOut);
}

TEST_F(Scenario, TheObjectsWindowOpensFromTheObjectButton)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSeenWindow seen;
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Объект")));
    EXPECT_EQ(seen.Caption, QStringLiteral("Объекты"));
    EXPECT_FALSE(seen.Driver.timedOut);
    // Leaving the window keeps the program and its object.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(CurrObjectId, 1);
}

TEST_F(Scenario, TheBookmarksButtonShowsAndHidesTheBookmarksPanel)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The panel opens below its header strip and collapses to it again.
    auto open = [this] { return form->BookMarksPanel->isVisible() && form->BookMarksPanel->PanelHeight() > TCollapsePanel::CollapsedHeight; };
    // The starting state is read, not assumed, so the test holds either way: a panel that starts
    // open must go true, false, true, and a collapsed one false, true, false.
    const bool before = open();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Закладки")));
    EXPECT_NE(open(), before);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Закладки")));
    EXPECT_EQ(open(), before);
}

// The layers panel's buttons that change the object: usable by the administrator, disabled for
// the read-only role, whose click on "Удалить текущий слой" changes nothing stored.
static void CheckLayerButtons(TScenario &s, bool edit)
{
    // ASSERT_* returns only from this helper, not from the calling test, so a caller that adds
    // steps after it would still run them on failure.
    auto *frame = s.form->LayersPanel->findChild<TLayersFrame *>();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->isVisible());
    for (QToolButton *b : {frame->NewLayerBtn, frame->NewSubLayerBtn, frame->DelLayerBtn, frame->UpLayerBtn, frame->DownLayerBtn})
        EXPECT_EQ(b->isEnabled(), edit) << b->objectName().toStdString();
    // Counted in the database, not in the tree, so the later comparison shows what is stored and
    // not what the panel displays.
    const int layers = s.Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM SchemLayers")).toInt();
    QTest::mouseClick(frame->LayersVST->viewport(), Qt::LeftButton, {}, QPoint(20, 8));
    // Only the read-only role goes on to click delete; the administrator's check ends with the
    // enabled states, so no layer is removed.
    if (!edit) {
        QTest::mouseClick(frame->DelLayerBtn, Qt::LeftButton);
        // Lets the event loop run before the recount, so that work queued by the click would show
        // up in it.
        TScenario::Idle(20);
        EXPECT_EQ(s.Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM SchemLayers")).toInt(), layers);
    }
}

TEST_F(Scenario, TheAdministratorMayChangeLayersFromTheLayersPanel)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    CheckLayerButtons(*this, true);
}

TEST_F(Scenario, TheViewerCannotChangeLayersFromTheLayersPanel)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    CheckLayerButtons(*this, false);
}

TEST_F(Scenario, TheExportGroupFollowsTheRoleRights)
{
    // The administrator has full access to "Dat_Export_AutoCad": the group and its button show.
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    SelectTab(QStringLiteral("Данные"));
    TRibbonGroup *g = RibbonGroup(QStringLiteral("Данные"), QStringLiteral("Экспорт"));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->OnPage());
    EXPECT_NE(RibbonButton(QStringLiteral("Данные"), QStringLiteral("AutoCad")), nullptr);
}

TEST_F(Scenario, TheViewerSeesNoExportGroup)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    // The group object is still found for this role but is not placed on the page, while the
    // button lookup gives null. Hence the non-null assertion first, then OnPage().
    TRibbonGroup *g = RibbonGroup(QStringLiteral("Данные"), QStringLiteral("Экспорт"));
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->OnPage());
    EXPECT_EQ(RibbonButton(QStringLiteral("Данные"), QStringLiteral("AutoCad")), nullptr);
}

TEST_F(Scenario, ExportTheNetworkToDXFFromTheDataTab)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QTemporaryDir out;
    // The non-ASCII file name also checks that the path survives the form, the file system and the
    // Python command line.
    const QString path = out.filePath(QStringLiteral("сеть.dxf"));
    QString caption;
    // The callback runs inside the ClickRibbon call below and captures by reference, so path and
    // caption must be declared before it and outlive it.
    ModalDriver export_([&](QWidget *w) {
        caption = w->windowTitle();
        auto *f = qobject_cast<TExportAutoCadForm *>(w);
        // Some other window came up: it is closed so that the modal call can return, and the
        // caption check then fails the test.
        if (!f) {
            w->close();
            return;
        }
        // The file is chosen through "..." (the save dialog answers with the path).
        f->GetSaveFileName = [&](const QString &) { return path; };
        // Comes after GetSaveFileName is replaced, otherwise the click would not get the prepared
        // path, and before the export, which needs the file name.
        QTest::mouseClick(f->FileBroseSB, Qt::LeftButton);
        QPointer<QWidget> window(f);
        QTest::mouseClick(f->ExportBtn, Qt::LeftButton);
        if (window)
            window->close();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("AutoCad")));
    EXPECT_EQ(caption, QStringLiteral("Экспорт в DXF"));
    EXPECT_TRUE(messages.contains(QStringLiteral("Экспорт произведен успешно!"))) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(QFile::exists(path));
    // Placed after the message and file checks, so those run even on a machine without ezdxf; only
    // the reading of the file is skipped.
    if (!HasEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    // An independent reader opens the file. With -c, sys.argv[1] is the path; a file it cannot
    // parse raises an exception, which gives a non-zero exit code and a traceback in Err.
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral("-c"),
                                        QStringLiteral("import sys, ezdxf\n"
                                                       "doc = ezdxf.readfile(sys.argv[1])\n"
                                                       "print(len(doc.modelspace()))"),
                                        path});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ExitCode, 0) << r->Err.toStdString();
    // Text that is not a number converts to 0, so empty output fails here just as a drawing
    // without entities does.
    EXPECT_GT(r->Out.trimmed().toInt(), 0) << r->Out.toStdString();
}

TEST_F(Scenario, EveryRibbonButtonShowsAPicture)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TRibbon *r = form->MainMenuRibbon;
    int buttons = 0;
    for (int i = 0; i < r->Count(); ++i)
        for (TRibbonGroup *g : r->Page(i)->Groups())
            for (QToolButton *b : g->Buttons())
                if (b->defaultAction() && b->defaultAction()->isVisible()) {
                    ++buttons;
                    EXPECT_FALSE(b->icon().isNull()) << b->defaultAction()->objectName().toStdString();
                    // An icon can be non-null and still have nothing to draw, for example when its
                    // image file does not load, so a 16-pixel picture is actually rendered.
                    EXPECT_FALSE(b->icon().pixmap(16).toImage().isNull());
                }
    // Keeps the loop from passing with nothing checked: at least 21 visible buttons must have been
    // examined.
    EXPECT_GT(buttons, 20);
}
