#pragma once
// Scenarios: the program as a user meets it. The stand-in server runs with the demo network; the
// client starts by its own start-up path (its units installed as the program entry does, the
// login window typed into and accepted, the real main window with its ribbon and schematic
// window) and is driven only by user input: mouse and keys on the schematic's drawing box, ribbon
// buttons found by their captions, menu items chosen by their texts, modal windows answered by a
// driver. Checks read what the user sees (windows, messages, pixels) and what the server stored.
#include "../app/MainWindowTestKit.h"
#include "ModalDriver.h"
#include "TestDM.h"
#include "model/SchemObjects.h"
#include "schematic/Schem.h"
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QtTest/QTest>
#include <optional>

class TRibbonGroup;

// A popup menu that comes up later (a right click, a drop-down): its item texts are kept and the
// item with the given text is chosen; an empty text closes the menu. A menu that does not come up
// within the time leaves Items empty.
struct TMenuDriver
{
    explicit TMenuDriver(QString choose = {});
    // Waits until the menu has been shown and handled, then lets what the choice queued run.
    void Wait();
    QStringList Items;  // the enabled and disabled items' texts, separators left out
    QStringList Enabled;
    bool Seen = false;
    QTimer poll;
};

struct TScenario : StartFixture
{
    void SetUp() override;
    void TearDown() override;

    // The server (the demo network seeded), made at the first use; Tune before that changes its
    // settings.
    TestServer &Server();
    std::function<void(ServerConfig &)> Tune;
    // Lines added to the program's settings file before the start.
    QByteArray ExtraIni;
    // The port of a server another process runs (a second user's program started by a scenario);
    // 0: the scenario's own server.
    int ExternalPort = 0;
    // Runs one scenario of this program in a process of its own against this scenario's server
    // (as a second user's program) and waits for it; its exit code, -1 when it did not end in
    // time. The scenario reads the port with ExternalServerPort().
    int RunInOtherProcess(const QString &scenario, int timeoutMs = 120000);
    static int ExternalServerPort();

    // Starts the program: the login window comes up, the name and password are typed and Enter is
    // pressed. True when the main window is shown; the stop code is kept otherwise.
    bool StartAs(const QString &user, const QString &password);
    bool StartAsDemo() { return StartAs(QString::fromLatin1(TestServer::User), QString::fromLatin1(TestServer::Password)); }
    int StopCode = -1;
    // Lets queued events run for a while (late messages, timers).
    static void Idle(int ms);
    // Runs the event loop until the condition holds (true) or a generous deadline passes (false).
    static bool Until(const std::function<bool()> &cond);
    // Waits for the end of a wheel-zoom gesture and its render.
    void EndGesture();

    // The active schematic window and its drawing box.
    TSchemForm *Schem() const;
    QWidget *Box() const;
    // Where an element's origin (or a world point) is on the drawing box.
    QPoint ScreenOf(const TSchemObject *o) const;
    QPoint ScreenOf(double x, double y) const;
    // A rubber band from one drawing-box point to another in the selection mode ("Схема" ->
    // "Выделение" pressed before and again after); false when the button cannot be reached.
    bool SelectByBand(QPoint from, QPoint to);
    // A place of the drawing box where no element is hit and nothing is drawn; (-1, -1) when
    // there is none.
    QPoint EmptyPlace() const;
    // The first loaded element of a type; fails the test when there is none.
    TSchemObject *FirstOf(TObjType type) const;
    // The loaded element of a type with this caption; none when absent.
    TSchemObject *ByCaption(TObjType Type, const QString &Caption) const;
    // The loaded element of a type of the server row with that code (its caption may show its
    // address or subscriber number); none when absent.
    TSchemObject *ByCode(TObjType Type, const QString &Cod);
    // Where an element's centre is on the drawing box.
    QPoint CentreOfElem(const TSchemObject *o) const;
    // The user pans with the middle button until the element is in the middle of the window.
    void Bring(const TSchemObject *o);
    // The drawing box as the user sees it now.
    QImage BoxImage() const;
    // Pixels within the radius of a drawing-box point that differ from the window's background
    // (the drawing box's lower-left pixel): something is drawn there.
    int DrawnAround(QPoint at, int radius) const;

    // Mouse and keys on the drawing box, as the user gives them.
    void Click(QPoint at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {});
    void DoubleClick(QPoint at);
    // A double click on any widget as a mouse gives it: press and release, then the double click
    // and its release, so that no button stays held for the next click.
    static void DoubleClickOn(QWidget *w, QPoint at);
    void Press(QPoint at, Qt::MouseButton b = Qt::LeftButton);
    void MoveTo(QPoint at, Qt::MouseButtons held = Qt::NoButton);
    void Release(QPoint at, Qt::MouseButton b = Qt::LeftButton);
    void Drag(QPoint from, QPoint to, Qt::MouseButton b = Qt::LeftButton);
    void Wheel(QPoint at, int steps);
    void Key(int key, Qt::KeyboardModifiers m = {});

    // Ribbon: a tab selected by its caption; a button of a tab (of one of its groups when named)
    // found by its action's caption (none when absent or not on the page), and clicked.
    void SelectTab(const QString &tab);
    QToolButton *RibbonButton(const QString &tab, const QString &caption, const QString &group = {}) const;
    TRibbonGroup *RibbonGroup(const QString &tab, const QString &group) const;
    bool ClickRibbon(const QString &tab, const QString &caption, const QString &group = {});
    // A network picked in the main window's network box; false when the box has no such item.
    bool ChooseNetwork(const QString &network);

    // A top-level or MDI window of the program with this caption that is shown; none otherwise.
    QWidget *WindowCaptioned(const QString &caption) const;

    std::unique_ptr<TestServer> fServer;
    std::optional<TObjectModelScope> fObjectModel;
};
