// Modes whose colours the server rows carry: owners, social purpose, laying periods, main lines,
// voltage classes, balance status, and the two dispatching modes of the integration bus.
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "platform/ClientDataSet.h"
#include "platform/SocketConnection.h"
#include "platform/core/IntegrationBus.h"
#include "schemcore/ModelMessages.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "viewmodes/Legends.h"
#include "viewmodes/ModeColours.h"
#include "viewmodes/ViewModeRoutines.h"
#include <QAction>

namespace {

constexpr int kGrey128 = RGBColor(128, 128, 128);
// Red sits in the lowest byte: 250 * 65536 + 60 * 256 + 3 = 16399363. Writing the number as
// 0xRRGGBB would swap red and blue.
constexpr int kBlue = RGBColor(3, 60, 250);

// Gives 0 while no model is loaded; ViewPotrPrin reads that as "no network" and colours buildings
// instead of consumers.
int NetworkId()
{
    return ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
}

// The classes sorted into a legend window: line or rectangle samples.
void DictionaryLegend(TDictionaryColors &Classes, TObjType Type, TViewsTypes Key, const QString &Caption, bool Lines)
{
    // A run that collected no class opens no window. A legend left from an earlier run is not
    // closed here; that is done by the mode set functions.
    if (Classes.Count() == 0)
        return;
    // Sorts the caller's own list in place, so the order in which the rows arrived is lost after
    // this call.
    Classes.SortByCap();
    TLegendForm *f = Legends.FindOrAdd(Type, Key);
    if (!f)
        return;
    f->SetCaption(Caption);
    for (const TDictionaryColor &c : Classes.colors) {
        if (Lines)
            f->AddColor(c.Color, c.Cap, c.Id);
        else
            f->Add2Color(c.Color, c.Color, c.Cap, c.Id);
    }
    f->EndUpdate();
}

// A dictionary-coloured run: rows' elements of the type (of the active network when asked) get
// the colour column as fill; every row adds its class.
void ColourByDictionary(int Group, int Mode, TObjType Type, bool ActiveOnly, const char *IdCol, const char *CapCol,
                        const char *ColorCol, TDictionaryColors &Classes)
{
    // The neutral pass and the row pass share Type and ActiveOnly, so with ActiveOnly a row cannot
    // colour an element the neutral pass left alone. The grey is written before the server is
    // asked; if the call fails, the elements stay grey and the error passes through to the caller,
    // which then builds no legend.
    RunViewModeQuery(
        ViewModeQuery(Group, Mode),
        [&] { ForEachElement({Type}, ActiveOnly, [](TSchemObject &o) { o.SetColBgnd(kGrey105); }); },
        [&](TClientDataSet &ds) {
            const int color = ds.FieldByName(ColorCol).AsInteger();
            if (TSchemObject *o = RowElement(Type, ds.FieldByName("Id").AsInteger(), 0, ActiveOnly))
                o->SetColBgnd(color);
            Classes.Add(ds.FieldByName(IdCol).AsInteger(), ds.FieldByName(CapCol).AsString(), color);
        });
}

} // namespace

// Group is written on every path, so the caller's start value does not matter. ViewUchPrin and
// ViewPeriods return on obNil before any query is made with group 0.
TObjType PipeOfNetwork(int &Group)
{
    switch (ActiveNetworkBase()) {
    case 0:
    case 1: Group = 2; return obTruba;
    case 2: Group = 22; return obHVSTruba;
    case 3: Group = 23; return obDrTruba;
    default: Group = 0; return obNil;
    }
}

// setChecked emits toggled but not triggered, so a slot bound to triggered does not start the mode
// again from here.
void CheckViewAction(const char *Name, bool Checked)
{
    if (MainServices.Action)
        if (QAction *a = MainServices.Action(QString::fromLatin1(Name)))
            a->setChecked(Checked);
}

// Colours first, records the mode last: an error in the query leaves UchModes and the open legends
// as they were, although the pipes may already be grey. Rows of pipes that are not loaded or
// belong to another network colour nothing but still add their class to the legend.
void ViewUchPrin()
{
    int group = 0;
    const TObjType pipe = PipeOfNetwork(group);
    if (pipe == obNil)
        return;
    TDictionaryColors classes;
    classes.Init();
    RunViewModeQuery(
        ViewModeQuery(group, 3), [&] { ForEachElement({pipe}, true, [](TSchemObject &o) { o.SetColBgnd(kGrey128); }); },
        [&](TClientDataSet &ds) {
            const int color = ds.FieldByName("PrinColor").AsInteger();
            if (TSchemObject *o = RowElement(pipe, ds.FieldByName("Id").AsInteger(), 0, true))
                o->SetColBgnd(color);
            classes.Add(ds.FieldByName("PrinId").AsInteger(), ds.FieldByName("PrinCap").AsString(), color);
        });
    DictionaryLegend(classes, obNil, pPrin, QStringLiteral("Балансовая принадлежность"), true);
    // Takes out only the listed modes; uDiam, uProkladka and uStream, for instance, stay on
    // together with uPrin.
    ExcludeViewModes(UchModes, {uNil, uHydroPoteri, uPeriods, uClosed, uHighway});
    IncludeViewModes(UchModes, {uPrin});
}

// With an active network this is a consumer mode limited to that network; without one it colours
// buildings of every network and is recorded in BuildModes. The set and the check mark are changed
// before the query, so they stay changed when the query fails.
void ViewPotrPrin()
{
    const bool consumers = NetworkId() > 0;
    if (consumers)
        SetViewModes(PotrModes, {pPrin});
    else
        SetViewModes(BuildModes, {bPrin});
    CheckViewAction("acViewPotrPrin", true);
    TDictionaryColors classes;
    classes.Init();
    if (consumers) {
        ColourByDictionary(1, 50, obPotr, true, "PrinId", "PrinCap", "PrinColor", classes);
        // Must follow SetViewModes above, which closes the legends of the set's former members. On
        // a second run pPrin is itself a former member, and a legend built earlier would be closed
        // at once.
        DictionaryLegend(classes, obNil, pPrin, QStringLiteral("Балансовая принадлежность"), false);
    } else {
        ColourByDictionary(5, 50, obBuild, false, "PrinId", "PrinCap", "PrinColor", classes);
        DictionaryLegend(classes, obBuild, bPrin, QStringLiteral("Балансовая принадлежность"), false);
    }
}

namespace {

// Social purpose of consumers (of the active network) or buildings (whatever their network).
void ViewNazn(int Group, TObjType Type, TViewsTypesSet &Set, TViewsTypes Mode)
{
    TDictionaryColors classes;
    classes.Init();
    // The fourth argument limits the run to the active network for obPotr only; buildings are
    // coloured whatever network they carry.
    ColourByDictionary(Group, 51, Type, Type == obPotr, "NaznId", "NaznCap", "NaznColor", classes);
    // Runs after the query, so a failed query keeps the old mode set, and before the legend, which
    // this call would otherwise close when Mode was already on.
    SetViewModes(Set, {Mode});
    DictionaryLegend(classes, Type, Mode, QStringLiteral("Социальное назначение"), false);
}

} // namespace

void ViewPotrNazn()
{
    ViewNazn(1, obPotr, PotrModes, pNazn);
}

void ViewBuildNazn()
{
    ViewNazn(5, obBuild, BuildModes, bNazn);
}

namespace {

// Pipes of the active network in the base colour; returned pipes in the row's colour, of another
// network grey.
void ColourPipesByRows(int Group, int Mode, TObjType Pipe, const std::function<void(TClientDataSet &)> &Class)
{
    // Taken once before the run, so every pipe of the neutral pass gets the same base colour even
    // if the setting changes later.
    const int base = ParamSet.ViewAllKonturs ? kBlue : kGrey95;
    RunViewModeQuery(
        ViewModeQuery(Group, Mode), [&] { ForEachElement({Pipe}, true, [base](TSchemObject &o) { o.SetColBgnd(base); }); },
        [&](TClientDataSet &ds) {
            // The row pass is wider than the neutral pass: it also reaches pipes of other networks
            // and greys them. A pipe of another network that no row names keeps the colour it had.
            if (TSchemObject *o = RowElement(Pipe, ds.FieldByName("Id").AsInteger(), 0, false))
                o->SetColBgnd(o->IdNetwork() == NetworkId() ? ds.FieldByName("Color").AsInteger() : kGrey128);
            // An empty function is allowed, as ViewHighways passes one; calling it without this
            // test would throw std::bad_function_call.
            if (Class)
                Class(ds);
        });
}

} // namespace

void ViewPeriods()
{
    int group = 0;
    const TObjType pipe = PipeOfNetwork(group);
    if (pipe == obNil)
        return;
    TDictionaryColors classes;
    classes.Init();
    ColourPipesByRows(group, 6, pipe, [&](TClientDataSet &ds) {
        // The first row of each cId fixes caption and colour. GodMin 1960 and GodMax 1975 give
        // "1960 - 1975"; the legend sorts these as text, which matches numeric order while the
        // numbers have equal length.
        classes.Add(ds.FieldByName("cId").AsInteger(),
                    ds.FieldByName("GodMin").AsString() + QStringLiteral(" - ") + ds.FieldByName("GodMax").AsString(),
                    ds.FieldByName("Color").AsInteger());
    });
    ExcludeViewModes(UchModes, {uNil, uHydroPoteri, uPrin, uClosed, uHighway});
    IncludeViewModes(UchModes, {uPeriods});
    // Comes after the exclusion, whose list leaves out uPeriods, so this legend is not closed by
    // it.
    DictionaryLegend(classes, pipe, uPeriods, QStringLiteral("Периоды закладки"), false);
}

// Works on obTruba with group 2 whatever the active network's kind, and opens no legend, hence the
// empty class function.
void ViewHighways()
{
    ColourPipesByRows(2, 10, obTruba, {});
    ExcludeViewModes(UchModes, {uNil, uHydroPoteri, uPrin, uPeriods, uClosed});
    IncludeViewModes(UchModes, {uHighway});
}

void ViewELineUClass()
{
    TDictionaryColors classes;
    classes.Init();
    RunViewModeQuery(
        ViewModeQuery(310, 1),
        [] { ForEachElement({obEL_AirLine, obEL_KabLine}, true, [](TSchemObject &o) { o.SetColBgnd(kGrey128); }); },
        [&](TClientDataSet &ds) {
            const int color = ds.FieldByName("Color").AsInteger();
            // A positive "Tip" picks the element type, so one result can hold both air and cable
            // lines; obEL_AirLine is used only for a "Tip" of 0 or below.
            if (TSchemObject *o = RowElement(obEL_AirLine, ds.FieldByName("Id").AsInteger(), ds.FieldByName("Tip").AsInteger(), true))
                o->SetColBgnd(color);
            classes.Add(ds.FieldByName("UId").AsInteger(), ds.FieldByName("Caption").AsString(), color);
        });
    ExcludeViewModes(ELModes, {elNil});
    IncludeViewModes(ELModes, {elUClass});
    DictionaryLegend(classes, obEL_AirLine, elUClass, QStringLiteral("Класс напряжения"), true);
}

// Two queries share one wait window and one repaint, which is why the body is written out instead
// of calling RunViewModeQuery twice. Elements of every network take part.
void ViewBalTypes()
{
    TClientDataSet &ds = DM->cdsSpisok;
    RunViewModeBody(ds, [&] {
        ForEachElement({obCTP}, false, [](TSchemObject &o) {
            o.SetColBgnd(kGrey133);
            o.SetColBorder(kGrey95);
        });
        OpenViewModeRows(ViewModeQuery(72, 1));
        for (; !ds.Eof(); ds.Next()) {
            StepWaitProgress(1);
            if (TSchemObject *o = RowElement(obCTP, ds.FieldByName("Id").AsInteger(), 0, false))
                o->SetColBgnd(ds.FieldByName("Color").AsInteger());
        }
        // Recorded between the two halves: if the pipe query fails, the substations keep their new
        // colours and iBalTypes stays on, while uBalTypes is not added.
        SetViewModes(IstModes, {iBalTypes});
        ForEachElement({obTruba}, false, [](TSchemObject &o) { o.SetColBgnd(kGrey133); });
        // Closes and reopens the same dataset, so the substation rows must be used up before this
        // call.
        OpenViewModeRows(ViewModeQuery(2, 8));
        for (; !ds.Eof(); ds.Next()) {
            StepWaitProgress(1);
            if (TSchemObject *o = RowElement(obTruba, ds.FieldByName("Id").AsInteger(), 0, false))
                o->SetColBgnd(ds.FieldByName("Color").AsInteger());
        }
        // Only adds to the set, so other pipe modes and their legends stay, unlike IstModes above,
        // which is replaced whole.
        IncludeViewModes(UchModes, {uBalTypes});
    });
}

namespace {

// Marks the elements the integration bus confirms; its failures become one message line.
void ViewDispatched(TObjType Type, int Kind, TViewsTypesSet &Set, TViewsTypes Mode)
{
    // Does not use RunViewModeBody, because errors end here as message lines instead of going on
    // to the caller. The closing steps after the handlers therefore run after success and after a
    // caught error alike.
    ShowWait();
    TClientDataSet &ds = DM->cdsDop;
    try {
        ds.Close();
        // Not const, unlike kontur, because it is passed through VarRef.
        int idObject = ObjectsManadger ? ObjectsManadger->ActiveObject.Id : 0;
        const int kontur = ObjectsManadger ? ObjectsManadger->ActiveKontur.Id : 0;
        // Grey first: with the bus unreachable every element is shown unconfirmed.
        ForEachElement({Type}, false, [](TSchemObject &o) {
            o.SetColBgnd(kGrey133);
            o.SetColBorder(kGrey95);
        });
        DM->AppServer(QStringLiteral("GetNSI_MUID"), {VarRef(idObject), -kontur, Kind});
        ds.Open();
        SetWaitProgressMax(ds.RecordCount());
        for (; !ds.Eof(); ds.Next()) {
            StepWaitProgress(1);
            if (TSchemObject *o = RowElement(Type, ds.FieldByName("Id").AsInteger(), 0, false))
                o->SetColBgnd(RGBColor(73, 184, 221));
        }
    } catch (const EServerError &e) {
        // The server's own text goes to the log only; the user sees one of two fixed lines, chosen
        // by the text's prefix.
        qWarning("GetNSI_MUID: %s", qPrintable(e.Text()));
        AddMessageLine(e.Text().startsWith(BusUnreachablePrefix()) ? QStringLiteral("Не удается подключиться к Веб Сервису")
                                                                      : QStringLiteral("Ошибка выполнения запроса на интеграционной шине"));
    } catch (const std::exception &e) {
        qWarning("GetNSI_MUID: %s", e.what());
        AddMessageLine(QStringLiteral("Ошибка обработки данных \"Вельмор\""));
    }
    ds.Close();
    HideWait();
    // Reached after a caught failure too, so the mode counts as on while the elements show the
    // grey look.
    SetViewModes(Set, {Mode});
}

} // namespace

void ViewDispPotr()
{
    ViewDispatched(obPotr, 0, PotrModes, pDisp);
}

// Replaces IstModes whole, so iBalTypes or iRadius goes off when this mode comes on.
void ViewDispIstok()
{
    ViewDispatched(obCTP, 7, IstModes, iDisp);
}
