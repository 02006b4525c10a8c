// The main window's view tab: the check marks of the colouring (view-mode) actions, the
// switch-off actions and the special modes. The colouring itself is the routine table
// MainHooks.ViewModes.
#include "app/MainCForm.h"
#include "model/ObjectsManadger.h"
#include "platform/MessageBox.h"
#include "shell/MainHooks.h"
#include <QAction>

namespace {

// Consumer modes of the two drop-downs and the reliability mode: the click does not switch the
// check mark; checked, the mode runs, else the consumer colouring goes off.
constexpr const char *kConsumerModes[] = {
    "acViewKoefOtop",     "acViewKoefZSO",      "acViewKoefNSO",      "acViewKoefGVSpar",   "acViewKoefGVS2Stup",
    "acViewKoefGVSPoslZSO", "acViewKoefGVSPoslNSO", "acViewKoefGVSdros", "acViewKoefGVSPred", "acViewKoefVentNV",
    "acViewKoefVentVV",   "acViewNagrZSO",      "acViewNagrNSO",      "acViewNagrGVSpar",   "acViewNagrGVS2Stup",
    "acViewNagrPoslZSO",  "acViewNagrPoslNSO",  "acViewNagrGVSdros",  "acViewNagrGVSPred",  "acViewNagrVentNV",
    "acViewNagrVentVV",   "acViewPotrNadezh"};

// Toggle modes: the switch-off actions run when they are switched off.
struct TToggleRow
{
    const char *Action;
    const char *Off; // comma-separated
};
// ViewModeExecute searches this table after the consumer modes, so a name must not be in both.
// Switching off acViewBalTypes runs two switch-off actions, acIstokNil and then acUchNil.
constexpr TToggleRow kToggles[] = {
    {"acViewTeploZSO", "acPotrNil"},   {"acViewPerepZSO", "acPotrNil"},  {"acViewUrovenObr", "acPotrNil"},
    {"acViewKoefHVS", "acPotrNil"},    {"acViewNagrHVS", "acPotrNil"},   {"acViewNaporHVS", "acPotrNil"},
    {"acViewKoefDrain", "acPotrNil"},  {"acViewNagrDrain", "acPotrNil"}, {"acViewNaporDrain", "acPotrNil"},
    {"acShowDispPotr", "acPotrNil"},   {"acUchHydroPoteri", "acUchNil"}, {"acVelocityDrain", "acUchNil"},
    {"acUchDiam", "acUchNil"},         {"acViewUchProkladka", "acUchNil"}, {"acViewPeriods", "acUchNil"},
    {"acUchStream", "acUchNil"},       {"acUchClosed", "acUchNil"},      {"acHighwaysView", "acUchNil"},
    {"acViewZad", "acZadNil"},         {"acViewRegul", "acRegNil"},      {"acViewPNS", "acPNSNil"},
    {"acViewDrKolodec", "acDrKolodecNil"}, {"acViewTKOBalances", "acTKONil"}, {"acELineUClass", "acELineNil"},
    {"acShowDispIstok", "acIstokNil"}, {"acViewBalTypes", "acIstokNil,acUchNil"}};

// Switch-off actions: the check marks they clear, and the one they set.
struct TNilRow
{
    const char *Action;
    // Comma-separated names, like Check below; an empty string means that no mark is touched.
    const char *Uncheck;
    const char *Check;
};
// The acViewNil command runs through all these rows in this order. The row of acPotrNil is not
// complete: ViewNilExecute also clears every mark in kConsumerModes for it.
constexpr TNilRow kNils[] = {
    {"acBuildNil", "acViewPotrPrin,acViewPotrNadezh", ""},
    {"acPotrNil", "acViewPotrPrin,acViewPotrNadezh", ""},
    {"acUchNil", "acUchHydroPoteri,acVelocityDrain,acUchDiam,acUchStream,acViewUchPrin,acViewUchProkladka,acViewPeriods,"
                 "acUchClosed,acHighwaysView", ""},
    {"acPNSNil", "acViewPNS", ""},
    {"acZadNil", "acViewZad", ""},
    {"acRegNil", "acViewRegul", ""},
    {"acIstokNil", "acShowDispPotr,acShowDispIstok,acViewBalTypes", "acIstokNil"},
    {"acDrKolodecNil", "", "acDrKolodecNil"},
    {"acTKONil", "acViewTKOBalances", ""},
    {"acELineNil", "acELineUClass", ""},
};

// Skipping empty parts matters for the empty lists in the tables: "" gives no names at all, where
// a plain split would give one empty name to look up.
QStringList Names(const char *List)
{
    return QString::fromLatin1(List).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

// Returns whether the routine was run, so that callers can leave or take back the check mark of a
// mode that is not installed. The user has already been told by then.
bool TMainCForm::RunViewRoutine(const QString &Name)
{
    const auto it = MainHooks.ViewModes.constFind(Name);
    if (it == MainHooks.ViewModes.constEnd() || !it->Run) {
        // A routine name need not belong to an action, as with ViewBuildNazn; the message then
        // shows the name itself.
        QAction *a = Action(Name);
        ShowMessage(QStringLiteral("Режим отображения \"%1\" пока недоступен: модуль раскраски схемы не установлен.")
                        .arg(a ? a->text().remove(QLatin1Char('&')) : Name));
        return false;
    }
    it->Run();
    return true;
}

// Switches off one group of colourings. A missing routine is passed over without a message, unlike
// in RunViewRoutine, and the check marks are still brought up to date.
void TMainCForm::ViewNilExecute(const QString &Name)
{
    // The routine resets the elements' styles, its group's set and legends; without the colouring
    // module nothing was coloured.
    if (const auto it = MainHooks.ViewModes.constFind(Name); it != MainHooks.ViewModes.constEnd() && it->Run)
        it->Run();
    for (const TNilRow &r : kNils) {
        if (Name != QLatin1String(r.Action))
            continue;
        // Marks are cleared before others are set: acIstokNil clears the three display marks and
        // then sets its own. In Qt setChecked emits toggled but not triggered.
        for (const QString &n : Names(r.Uncheck))
            Action(n)->setChecked(false);
        for (const QString &n : Names(r.Check))
            Action(n)->setChecked(true);
    }
    // These marks are cleared for acPotrNil alone; acBuildNil clears only the two named in its
    // row.
    if (Name == QLatin1String("acPotrNil"))
        for (const char *n : kConsumerModes)
            Action(QString::fromLatin1(n))->setChecked(false);
    UpdateSchemWindows();
}

// Looks the name up among the consumer modes first and then among the toggles, and stops at the
// first match. A name found in neither changes nothing.
void TMainCForm::ViewModeExecute(const QString &Name)
{
    QAction *a = Action(Name);
    auto off = [this](const char *list) {
        for (const QString &n : Names(list))
            ViewNilExecute(n);
    };
    for (const char *n : kConsumerModes)
        if (Name == QLatin1String(n)) {
            // The click switches the check mark of a mode that does not switch it itself.
            if (!a->property("AutoCheck").toBool())
                a->setChecked(!a->isChecked());
            // Reached with the mark already showing the requested state. If it is off, or the
            // routine is missing, acPotrNil clears the marks of all consumer modes, this one
            // included.
            if (a->isChecked() && RunViewRoutine(Name))
                a->setChecked(true);
            else
                ViewNilExecute(QStringLiteral("acPotrNil"));
            return;
        }
    for (const TToggleRow &r : kToggles) {
        if (Name != QLatin1String(r.Action))
            continue;
        // From here on the mark shows the requested state: checked means switch the mode on,
        // unchecked run its switch-off actions.
        a->setChecked(!a->isChecked());
        if (a->isChecked()) {
            if (!RunViewRoutine(Name)) {
                // Without a routine the mark is taken back, and the handling of related modes and
                // the repaint are skipped.
                a->setChecked(false);
                return;
            }
        } else {
            off(r.Off);
        }
        // Read again at this point, so it holds the state left by the routine or the switch-off
        // actions.
        const bool on = a->isChecked();
        // Two pairs of modes clear each other's mark: acUchHydroPoteri with acViewPeriods, and
        // acShowDispIstok with acViewBalTypes. This happens on switching off as well as on.
        if (Name == QLatin1String("acUchHydroPoteri"))
            Action(QStringLiteral("acViewPeriods"))->setChecked(false);
        else if (Name == QLatin1String("acViewPeriods")) {
            Action(QStringLiteral("acUchHydroPoteri"))->setChecked(false);
            a->setChecked(on);
        } else if (Name == QLatin1String("acViewUchProkladka") || Name == QLatin1String("acELineUClass"))
            a->setChecked(on);
        else if (Name == QLatin1String("acShowDispIstok"))
            Action(QStringLiteral("acViewBalTypes"))->setChecked(false);
        else if (Name == QLatin1String("acViewBalTypes"))
            Action(QStringLiteral("acShowDispIstok"))->setChecked(false);
        UpdateSchemWindows();
        return;
    }
}

// Connects the three tables to the two common handlers, then the special modes that need rules of
// their own. Each handler keeps its own copy of the action name.
void TMainCForm::WireViewActions()
{
    for (const char *n : kConsumerModes)
        WireAction(QString::fromLatin1(n), [this, name = QString::fromLatin1(n)] { ViewModeExecute(name); });
    for (const TToggleRow &r : kToggles)
        WireAction(QString::fromLatin1(r.Action), [this, name = QString::fromLatin1(r.Action)] { ViewModeExecute(name); });
    for (const TNilRow &r : kNils)
        WireAction(QString::fromLatin1(r.Action), [this, name = QString::fromLatin1(r.Action)] { ViewNilExecute(name); });
    // The drop-down buttons only open their lists.
    WireAction(QStringLiteral("acViewKoefMenu"), [] {});
    WireAction(QStringLiteral("acViewNagrMenu"), [] {});
    // Switches off every group in table order. Each step may set marks as well, so acIstokNil and
    // acDrKolodecNil end up checked.
    WireAction(QStringLiteral("acViewNil"), [this] {
        for (const TNilRow &r : kNils)
            ViewNilExecute(QString::fromLatin1(r.Action));
        // thematic maps off and every legend closed
        if (const auto it = MainHooks.ViewModes.constFind(QStringLiteral("acViewNil")); it != MainHooks.ViewModes.constEnd() && it->Run)
            it->Run();
        // The steps above have repainted already, but the acViewNil routine runs after them and
        // needs its own repaint.
        UpdateSchemWindows();
    });
    WireAction(QStringLiteral("acViewUchPrin"), [this] {
        const int base = ObjectsManadger->ActiveNetwork.Base;
        // For network bases 4 and 5 the mode does nothing, also when acViewAllPrin triggers it.
        if (base == 4 || base == 5)
            return;
        // The mark is set only after the routine has run; a second click runs the routine again
        // and does not switch it off.
        if (RunViewRoutine(QStringLiteral("acViewUchPrin")))
            Action(QStringLiteral("acViewUchPrin"))->setChecked(true);
    });
    WireAction(QStringLiteral("acViewPotrPrin"), [this] { RunViewRoutine(QStringLiteral("acViewPotrPrin")); });
    WireAction(QStringLiteral("acTKWithSchems"), [this] { RunViewRoutine(QStringLiteral("acTKWithSchems")); });
    WireAction(QStringLiteral("acSaveRegims"), [this] { RunShowingErrors([this] { RunViewRoutine(QStringLiteral("acSaveRegims")); }); });
    // A combined mode: switched on, it triggers the pipe and consumer modes; switched off, it runs
    // the three switch-off actions for buildings, consumers and pipes.
    WireAction(QStringLiteral("acViewAllPrin"), [this] {
        QAction *a = Action(QStringLiteral("acViewAllPrin"));
        if (a->isChecked()) {
            a->setChecked(false);
            for (const char *n : {"acBuildNil", "acPotrNil", "acUchNil"})
                ViewNilExecute(QString::fromLatin1(n));
            return;
        }
        // This mode and acViewNazn clear each other's mark when switched on.
        Action(QStringLiteral("acViewNazn"))->setChecked(false);
        a->setChecked(true);
        // The modes are started through their actions, so their own conditions apply, and a
        // disabled action ignores the trigger.
        Action(QStringLiteral("acViewUchPrin"))->trigger();
        Action(QStringLiteral("acViewPotrPrin"))->trigger();
    });
    WireAction(QStringLiteral("acViewNazn"), [this] {
        QAction *a = Action(QStringLiteral("acViewNazn"));
        if (a->isChecked()) {
            a->setChecked(false);
            // Both groups are switched off because the mode may have coloured either consumers or
            // buildings, depending on the network at the time.
            ViewNilExecute(QStringLiteral("acPotrNil"));
            ViewNilExecute(QStringLiteral("acBuildNil"));
            return;
        }
        Action(QStringLiteral("acViewAllPrin"))->setChecked(false);
        a->setChecked(true);
        // without a network the buildings are coloured, else the consumers
        const QString routine = ObjectsManadger->ActiveNetwork.Id <= 0 ? QStringLiteral("ViewBuildNazn") : QStringLiteral("acViewNazn");
        // The mark was set before the run and is taken back if the routine is not installed.
        if (!RunViewRoutine(routine))
            a->setChecked(false);
    });
    WireAction(QStringLiteral("acViewIstokRadiuses"), [this] {
        // The old mark decides the direction: a checked mode is switched off, an unchecked one
        // gets its mark only if the routine ran.
        QAction *a = Action(QStringLiteral("acViewIstokRadiuses"));
        if (a->isChecked())
            a->setChecked(false);
        else if (RunViewRoutine(QStringLiteral("acViewIstokRadiuses")))
            a->setChecked(true);
        // the routine adds or removes iRadius and loads the radii; it is called again to remove
        if (!a->isChecked())
            if (const auto it = MainHooks.ViewModes.constFind(QStringLiteral("acViewIstokRadiuses")); it != MainHooks.ViewModes.constEnd() && it->Run)
                it->Run();
        UpdateSchemWindows();
    });
}
