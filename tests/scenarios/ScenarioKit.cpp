/*
 * Plays a user at the program for scenario tests: it starts the program, feeds it mouse, key,
 * ribbon and menu input, and reads back windows, pixels and loaded elements. SetUp installs the
 * units and the object model, StartAs then logs in and shows the main window, and the helpers that
 * follow need that window and its active schematic. Input helpers end with a short Idle, so queued
 * work runs before the next step or check. A TMenuDriver must exist before the input that opens
 * its menu. The server is made on first use, so Tune has to be set before that.
 */
#include "ScenarioKit.h"
#include "WaitUntil.h"
#include "schematic/ScaleSchemBitmap.h"
#include "app/LoginForm.h"
#include "app/VelmorMain.h"
#include "model/forms/ObjectServices.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/Ribbon.h"
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QWheelEvent>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

// A menu run with exec() holds its caller in a nested event loop, where this timer still fires.
// That is why the menu is handled from a timer callback and not after the opening click.
TMenuDriver::TMenuDriver(QString choose)
{
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [this, choose = std::move(choose)] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        // Stopped before the menu is touched: the click or close below may run events itself, and
        // another tick would fill Items twice.
        poll.stop();
        Seen = true;
        QAction *chosen = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            // Mnemonic marks are dropped from a copy of the text, so an action "&Open" matches
            // "Open".
            const QString text = a->text().remove(QLatin1Char('&'));
            Items << text;
            if (a->isEnabled())
                Enabled << text;
            // A disabled item is never chosen, and the menu is then closed instead. Of several
            // enabled items with the same text the last one wins.
            if (!choose.isEmpty() && text == choose && a->isEnabled())
                chosen = a;
        }
        if (chosen) {
            // As the user does: the item is hovered and clicked.
            menu->setActiveAction(chosen);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        } else {
            menu->close();
        }
    });
    poll.start();
}

void TMenuDriver::Wait()
{
    EXPECT_TRUE(WaitUntil([this] { return Seen; })) << "no menu came up";
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void TScenario::SetUp()
{
    StartFixture::SetUp();
    // The units as the program entry installs them, then the object model and its windows.
    InstallClientUnits();
    fObjectModel.emplace();
    InstallObjectWindows();
}

void TScenario::TearDown()
{
    // The base goes down first, while the object model and the server still exist for whatever it
    // closes.
    StartFixture::TearDown();
    fObjectModel.reset();
    fServer.reset();
}

TestServer &TScenario::Server()
{
    if (!fServer)
        fServer = std::make_unique<TestServer>([this](ServerConfig &c) {
            // Set before Tune runs, so a scenario can still override it.
            c.seedDemoNetwork = true;
            if (Tune)
                Tune(c);
        });
    return *fServer;
}

int TScenario::ExternalServerPort()
{
    // Gives 0 when the variable is missing or is no number, which StartAs takes as "use the
    // scenario's own server".
    return qEnvironmentVariableIntValue("VELMOR_SCENARIO_PORT");
}

// Runs this same executable again, filtered to one scenario; disabled scenarios are admitted, so
// one meant only as a second user can stay out of normal runs. The result is -1 for a failed
// start, a timeout or a crash, and the child's exit code otherwise.
int TScenario::RunInOtherProcess(const QString &scenario, int timeoutMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMOR_SCENARIO_PORT"), QString::number(Server().Port()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + scenario});
    if (!p.waitForStarted(10000))
        return -1;
    // This program goes on meanwhile (its timers, its synchronisation).
    QElapsedTimer t;
    t.start();
    // Short waits for the child alternate with event handling here; one long waitForFinished would
    // stall this program's own timers.
    while (p.state() != QProcess::NotRunning && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(20);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TScenario::Idle(int ms)
{
    // At least that long, and at least a turn of the event loop for every 10 ms of it: on a
    // loaded machine, where a turn takes longer, queued work still gets as many turns.
    QElapsedTimer t;
    t.start();
    // Idle(50) makes at least 5 turns and lasts at least 50 ms; for Idle(5) the division gives 0,
    // so the minimum of 3 turns applies.
    const int turns = std::max(3, ms / 10);
    for (int i = 0; i < turns || t.elapsed() < ms; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

bool TScenario::Until(const std::function<bool()> &cond)
{
    return WaitUntil(cond);
}

void TScenario::EndGesture()
{
    // A schematic that has no scaleBMP counts as finished. The schematic window itself must be
    // open.
    EXPECT_TRUE(Until([this] { return !Schem()->scaleBMP || !Schem()->scaleBMP->InProcess; })) << "the zoom gesture did not end";
    QCoreApplication::processEvents();
}

bool TScenario::StartAs(const QString &user, const QString &password)
{
    // With an external port set, Server() is not evaluated, so no server of this scenario's own is
    // made here.
    WriteIni(Ini(ExternalPort > 0 ? ExternalPort : Server().Port()) + ExtraIni);
    // No name or password given: the login window asks.
    StartOptions = TStartOptions{dir.filePath("VLclient.ini"), {}, {}, {}};
    // Must be in place before Create(), which brings up the modal login window. A modal window of
    // another type is closed rather than filled in.
    ModalDriver login([user, password](QWidget *w) {
        auto *f = qobject_cast<TLoginForm *>(w);
        if (!f) {
            w->close();
            return;
        }
        f->UserEdit->clear();
        QTest::keyClicks(f->UserEdit, user);
        QTest::mouseClick(f->PasswordEdit, Qt::LeftButton);
        QTest::keyClicks(f->PasswordEdit, password);
        QTest::keyClick(f->PasswordEdit, Qt::Key_Return);
    });
    StopCode = Create();
    EXPECT_EQ(login.seen, QByteArray("TLoginForm"));
    // -1 means the start went through; another value stays in StopCode for the scenario to check.
    if (StopCode != -1)
        return false;
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return false;
    Idle(50);
    return form->isVisible() && Schem();
}

TSchemForm *TScenario::Schem() const
{
    return form ? qobject_cast<TSchemForm *>(form->GetActiveSchemForm()) : nullptr;
}

QWidget *TScenario::Box() const
{
    TSchemForm *s = Schem();
    return s ? s->SBox : nullptr;
}

QPoint TScenario::ScreenOf(double x, double y) const
{
    const TRealPoint p = Schem()->View().LocalToScreen(x, y);
    return {RoundToInt(p.X), RoundToInt(p.Y)};
}

QPoint TScenario::ScreenOf(const TSchemObject *o) const
{
    return ScreenOf(o->Xo(), o->Yo());
}

// The ribbon button is a toggle: the first click enters selection mode and the last one leaves it.
// The move through the midpoint makes the band grow in steps, as in (100,100), (150,120),
// (200,140).
bool TScenario::SelectByBand(QPoint from, QPoint to)
{
    if (!ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")))
        return false;
    Press(from);
    MoveTo((from + to) / 2, Qt::LeftButton);
    MoveTo(to, Qt::LeftButton);
    Release(to);
    Idle(50);
    return ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение"));
}

QPoint TScenario::EmptyPlace() const
{
    for (int y = 20; y < Box()->height() - 20; y += 15)
        for (int x = 20; x < Box()->width() - 20; x += 15) {
            const TRealPoint w = Schem()->View().ScreenToLocal(x, y);
            // Both tests are needed, since something can be drawn where no element is hit. The hit
            // test comes first because DrawnAround grabs the whole box for each call.
            if (!ObjectsManadger->GetHitObject(RoundToInt(w.X), RoundToInt(w.Y)) && DrawnAround({x, y}, 8) == 0)
                return {x, y};
        }
    return {-1, -1};
}

TSchemObject *TScenario::FirstOf(TObjType type) const
{
    TSchemObjectsArr *a = ObjectsManadger ? ObjectsManadger->Objects(type) : nullptr;
    if (!a || a->Count() == 0) {
        // ADD_FAILURE does not end the test, so the caller still receives null and must cope with
        // it.
        ADD_FAILURE() << "no element of type " << int(type) << " is loaded";
        return nullptr;
    }
    return (*a)[0];
}

QImage TScenario::BoxImage() const
{
    QWidget *b = Box();
    // Lets pending repaints finish before the grab. Although const, this method therefore runs the
    // event loop, and so do DrawnAround and EmptyPlace.
    Idle(10);
    return b ? b->grab().toImage() : QImage();
}

int TScenario::DrawnAround(QPoint at, int radius) const
{
    const QImage img = BoxImage();
    if (img.isNull())
        return 0;
    // This pixel defines the background, so nothing may be drawn on it when the count is taken.
    const QRgb background = img.pixel(1, img.height() - 2);
    int drawn = 0;
    // The area is a square: radius 8 covers 17 x 17 = 289 points. Points outside the image are not
    // counted.
    for (int dx = -radius; dx <= radius; ++dx)
        for (int dy = -radius; dy <= radius; ++dy) {
            const QPoint p = at + QPoint(dx, dy);
            drawn += img.rect().contains(p) && img.pixel(p) != background;
        }
    return drawn;
}

void TScenario::Click(QPoint at, Qt::MouseButton b, Qt::KeyboardModifiers m)
{
    QTest::mouseMove(Box(), at);
    QTest::mouseClick(Box(), b, m, at);
    Idle(10);
}

void TScenario::DoubleClick(QPoint at)
{
    QTest::mouseMove(Box(), at);
    DoubleClickOn(Box(), at);
}

void TScenario::DoubleClickOn(QWidget *w, QPoint at)
{
    // QTest's double click alone leaves the button marked as held in every later mouse event.
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    Idle(10);
}

void TScenario::Press(QPoint at, Qt::MouseButton b)
{
    QTest::mousePress(Box(), b, {}, at);
    Idle(5);
}

void TScenario::MoveTo(QPoint at, Qt::MouseButtons held)
{
    QWidget *w = Box();
    // Built by hand because QTest::mouseMove has no parameter for held buttons, and drags depend
    // on them.
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    Idle(5);
}

void TScenario::Release(QPoint at, Qt::MouseButton b)
{
    QTest::mouseRelease(Box(), b, {}, at);
    Idle(5);
}

void TScenario::Drag(QPoint from, QPoint to, Qt::MouseButton b)
{
    MoveTo(from);
    Press(from, b);
    // A few steps, as a hand moves.
    for (int i = 1; i <= 4; ++i)
        MoveTo(from + (to - from) * i / 4, b);
    Release(to, b);
}

void TScenario::Wheel(QPoint at, int steps)
{
    QWidget *w = Box();
    // One wheel notch is 120 units, so 3 steps send 360; negative steps turn the wheel the other
    // way.
    QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    Idle(10);
}

void TScenario::Key(int key, Qt::KeyboardModifiers m)
{
    QTest::keyClick(Box(), Qt::Key(key), m);
    Idle(10);
}

void TScenario::SelectTab(const QString &tab)
{
    TRibbon *r = form->MainMenuRibbon;
    const int i = r->IndexOf(tab);
    // A failed assertion leaves only this method; the caller goes on running.
    ASSERT_GE(i, 0) << tab.toStdString();
    r->SetCurrentIndex(i);
    Idle(10);
}

TRibbonGroup *TScenario::RibbonGroup(const QString &tab, const QString &group) const
{
    TRibbon *r = form->MainMenuRibbon;
    TRibbonPage *page = r->Page(r->IndexOf(tab));
    if (!page)
        return nullptr;
    for (TRibbonGroup *g : page->Groups())
        if (g->Caption() == group)
            return g;
    return nullptr;
}

QToolButton *TScenario::RibbonButton(const QString &tab, const QString &caption, const QString &group) const
{
    TRibbon *r = form->MainMenuRibbon;
    TRibbonPage *page = r->Page(r->IndexOf(tab));
    if (!page)
        return nullptr;
    for (TRibbonGroup *g : page->Groups()) {
        // Without a group name the first match on the whole page is taken. Buttons of a collapsed
        // group are returned too, and ClickRibbon opens that group.
        if (!g->OnPage() || (!group.isEmpty() && g->Caption() != group))
            continue;
        for (QToolButton *b : g->Buttons()) {
            QAction *a = b->defaultAction();
            if (a && a->isVisible() && a->text().remove(QLatin1Char('&')) == caption)
                return b;
        }
    }
    return nullptr;
}

bool TScenario::ClickRibbon(const QString &tab, const QString &caption, const QString &group)
{
    SelectTab(tab);
    QToolButton *b = RibbonButton(tab, caption, group);
    if (!b || !b->isEnabled())
        return false;
    // A group collapsed for lack of room opens first, as the user opens it.
    auto *g = qobject_cast<TRibbonGroup *>(b->parentWidget());
    // The button may sit several widgets deep, so the parents are climbed until the group is
    // found.
    for (QWidget *p = b->parentWidget(); p && !g; p = p->parentWidget())
        g = qobject_cast<TRibbonGroup *>(p);
    if (g && g->IsCollapsed()) {
        QTest::mouseClick(g->CollapsedButton(), Qt::LeftButton);
        Idle(10);
    }
    if (!b->isVisible())
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    Idle(20);
    // True says that the click was delivered, not that the command succeeded.
    return true;
}

bool TScenario::ChooseNetwork(const QString &network)
{
    QComboBox *box = form->NetworksCB;
    const int i = box->findText(network);
    if (i < 0)
        return false;
    box->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is
    // emitted here even if the item was already current.
    emit box->activated(i);
    Idle(50);
    return true;
}

QWidget *TScenario::WindowCaptioned(const QString &caption) const
{
    // For an MDI window the match is the widget inside the frame, not the QMdiSubWindow.
    for (QWidget *w : QApplication::allWidgets())
        if (w->isVisible() && (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget())) && w->windowTitle() == caption)
            return w;
    return nullptr;
}

TSchemObject *TScenario::ByCaption(TObjType Type, const QString &Caption) const
{
    TSchemObjectsArr *a = ObjectsManadger->Objects(Type);
    for (int i = 0; a && i < a->Count(); ++i)
        if ((*a)[i]->Caption() == Caption)
            return (*a)[i];
    return nullptr;
}

TSchemObject *TScenario::ByCode(TObjType Type, const QString &Cod)
{
    // The id comes from this scenario's own server, even when ExternalPort is set, and is then
    // looked up among the loaded elements.
    const int id = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {Cod}).toInt();
    TSchemObjectsArr *a = ObjectsManadger->Objects(Type);
    return a ? a->Find(id) : nullptr;
}

QPoint TScenario::CentreOfElem(const TSchemObject *o) const
{
    const TRealPoint c = o->CenterMass(-1);
    return ScreenOf(c.X, c.Y);
}

void TScenario::Bring(const TSchemObject *o)
{
    const QPoint centre = Box()->rect().center();
    // Each drag moves at most 150 pixels per axis, so an offset of 400 takes 150, 150 and 100 if
    // the view follows the pointer. After 20 drags the method returns without reporting a failure.
    for (int step = 0; step < 20; ++step) {
        const QPoint d = centre - CentreOfElem(o);
        if (std::abs(d.x()) < 5 && std::abs(d.y()) < 5)
            return;
        const QPoint move(std::clamp(d.x(), -150, 150), std::clamp(d.y(), -150, 150));
        // The drag is laid around the centre to stay inside the box. Subtracting the same half at
        // both ends keeps its length exactly equal to move, even for odd values.
        Drag(centre - move / 2, centre + move - move / 2, Qt::MiddleButton);
    }
}
