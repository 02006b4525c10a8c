// Consumer modes over the results of the last calculation: disregulation coefficients, connected
// systems, the inlet drop, the head levels and the reliability.
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "platform/ClientDataSet.h"
#include "schematic/Msg.h"
#include "schematic/Schem.h"
#include "schemcore/VLColors.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "viewmodes/Legends.h"
#include "viewmodes/ModeColours.h"
#include "viewmodes/ResultColours.h"
#include "viewmodes/ResultModes.h"
#include "viewmodes/ViewModeRoutines.h"

namespace {

// The legend keys of the consumer modes: a mode that starts closes the others' windows.
constexpr TViewsTypes kConsumerLegends[] = {pKoef, pNagr, pPerepZSO, pUrovenObr, pUrovenDrain, pNadezh};

// Goes through the list of consumer legends and drops every window but the one under Keep, so the
// legend of the previous mode does not stay beside the colours of the new one.
void CloseOtherConsumerLegends(TViewsTypes Keep)
{
    for (TViewsTypes k : kConsumerLegends)
        if (k != Keep)
            Legends.DeleteByViewMode(k);
}

// The starting look of modes that colour both fill and border. Elements for which no row follows
// keep it.
void Neutral(TSchemObject &o)
{
    o.SetColBgnd(kGrey133);
    o.SetColBorder(kGrey95);
}

// The run of a consumer mode: the member recorded (none for the head modes), the action checked,
// the rows of group 1 painted between the wait window and the repaint.
void ConsumerRun(TViewsTypes Member, TViewsTypes LegendKey, int Mode, const char *Action, const std::function<void(TClientDataSet &)> &Paint)
{
    // The order matters: old legends go first, then the mode is recorded and its action checked,
    // and only then are the rows requested and painted.
    CloseOtherConsumerLegends(LegendKey);
    // The head modes pass vtNil and so leave the recorded PotrModes as they are.
    if (Member != vtNil)
        SetViewModes(PotrModes, {Member});
    CheckViewAction(Action, true);
    TClientDataSet &ds = DM->cdsSpisok;
    // Paint runs inside the body, after the rows are open, so it may look up fields at once. The
    // lambdas capture by reference, which requires the body to run before this call returns.
    RunViewModeBody(ds, [&] {
        OpenViewModeRows(ViewModeQuery(1, Mode));
        Paint(ds);
    });
}

// Looks the row's id up as a consumer with type 0, for queries whose rows carry no element type.
// Callers must expect null and skip the row.
TSchemObject *ActiveConsumer(int Id)
{
    return RowElement(obPotr, Id, 0, true);
}

void Legend(TViewsTypes Key, const QString &Caption, std::initializer_list<std::pair<int, QString>> Rows)
{
    // New may return null, and the existing window is then left as it is. Rows are added with the
    // same colour for border and fill and with id -1.
    TLegendForm *f = Legends.New(obPotr, Key, 0);
    if (!f)
        return;
    f->SetCaption(Caption);
    for (const auto &[colour, cap] : Rows)
        f->Add2Color(colour, colour, cap, -1);
    f->EndUpdate();
}

// Writes to panel 2 of the active window if that is a scheme window; any other window, or none, is
// skipped by the cast.
void ShowLimits(const QString &Text)
{
    if (auto *f = dynamic_cast<TSchemForm *>(ActiveSchemForm()))
        f->SetPanelText(2, Text);
}

} // namespace

// The coefficient family; the open hot-water variant matches consumers only and ends on a bad row.
void ColorByKoefRows(TClientDataSet &ds, bool OpenHotWater)
{
    // The two variants read different columns: Tip exists for the ordinary one, IsCirc and RashodC
    // for open hot water. The pointers of the other variant stay null, so each use below must stay
    // behind the OpenHotWater test.
    TField &idField = ds.FieldByName("ObjId");
    TField &koefField = ds.FieldByName("Koef");
    TField *tipField = OpenHotWater ? nullptr : &ds.FieldByName("Tip");
    TField *circField = OpenHotWater ? &ds.FieldByName("IsCirc") : nullptr;
    TField *circFlowField = OpenHotWater ? &ds.FieldByName("RashodC") : nullptr;
    // The range has to be complete before the first element is coloured, because KoefColours
    // judges each coefficient against it. That is why the rows are walked twice.
    TKoefRange range;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        try {
            range.Add(koefField.AsFloat());
        } catch (const std::exception &) {
            // An unreadable coefficient is left out of the range in the ordinary variant. For open
            // hot water it is rethrown and ends the mode before anything is repainted.
            if (OpenHotWater)
                throw;
        }
    }
    ForEachElement({obPotr}, true, Neutral);
    // Ordinary rows carry a type and can resolve to an obCTP element, so those are reset too.
    // Otherwise they would keep colours from an earlier mode.
    if (!OpenHotWater)
        ForEachElement({obCTP}, false, Neutral);
    // Without rows the elements stay neutral, and neither the limits text nor the legend is
    // updated.
    if (ds.RecordCount() == 0)
        return;
    const int network = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
    // Colours the element of the current row. The coefficient is read first, so a bad value throws
    // even when the row has no matching element.
    auto row = [&] {
        const double k = koefField.AsFloat();
        TSchemObject *o = nullptr;
        if (OpenHotWater) {
            o = ActiveConsumer(idField.AsInteger());
        } else {
            o = RowElement(obPotr, idField.AsInteger(), tipField->AsInteger(), false);
            // The lookup can return an element of another network. Consumers are then dropped,
            // while an obCTP element is kept whatever its network.
            if (o && o->IdNetwork() != network && o->ObjType() != obCTP)
                o = nullptr;
        }
        if (!o)
            return;
        // Without circulation the coefficient is not used at all: a positive RashodC gives plain
        // green, anything else leaves the element as it was.
        if (OpenHotWater && !circField->AsBoolean()) {
            if (circFlowField->AsFloat() > 0) {
                o->SetColBgnd(kGreen);
                o->SetColBorder(kGreen);
            }
            return;
        }
        // A coefficient of exactly 0 is shown as neutral and not as "less than 1". The explicit
        // reset matters when an earlier row has already coloured the same consumer.
        if (OpenHotWater && k == 0) {
            Neutral(*o);
            return;
        }
        TFillBorder c;
        // On false no colour applies and the element keeps its current one.
        if (KoefColours(range, k, KoefTolerance, c)) {
            o->SetColBgnd(c.Fill);
            o->SetColBorder(c.Border);
        }
    };
    // An error in one ordinary row is logged with its element id and the next row follows. In the
    // open hot-water variant it leaves the loop, so the limits and the legend are not reached.
    EachViewModeRow(ds, [&] {
        if (OpenHotWater) {
            row();
            return;
        }
        try {
            row();
        } catch (const std::exception &) {
            AddMsg(QStringLiteral("Ошибка режима отображения на элементе: ") + idField.AsString(), lmtError);
        }
    });
    ShowLimits(range.LimitsText());
    Legend(pKoef, QStringLiteral("Коэф. разрегулирования"),
           {{RGBColor(0, 0, 255), QStringLiteral("меньше 1")}, {RGBColor(0, 128, 0), QStringLiteral("1")},
            {RGBColor(255, 0, 0), QStringLiteral("больше 1")}});
}

namespace {

void ColorByNagr(TClientDataSet &ds)
{
    TField &idField = ds.FieldByName("ObjId");
    // Read once and used for both the elements and the legend, so the two cannot differ.
    const int selected = GroupColor(cgEvery, QStringLiteral("EverySelBgnd"), RGBColor(166, 202, 240));
    ForEachElement({obPotr}, true, [](TSchemObject &o) { o.SetColBgnd(kGrey105); });
    // A row's mere presence marks the consumer as having the system; no value is read. Consumers
    // without a row keep the grey of the sweep, and borders are not touched.
    EachViewModeRow(ds, [&] {
        if (TSchemObject *o = ActiveConsumer(idField.AsInteger()))
            o->SetColBgnd(selected);
    });
    Legend(pNagr, QStringLiteral("Подключенные системы"),
           {{selected, QStringLiteral("Установлена")}, {kGrey105, QStringLiteral("Отсутствует")}});
}

// Ties a mode's member to its query number and its action name. ViewKoef and ViewNagr search by
// Member, and InstallConsumerResultModes registers the same entries, so a new mode needs just one
// more row.
struct TKoefMode
{
    TViewsTypes Member;
    int Mode;
    const char *Action;
};

// The numbers have gaps, for example 7 is followed by 9, so they are written out and cannot be
// derived from the position.
const TKoefMode kKoefModes[] = {
    {pKoefZSO, 1, "acViewKoefZSO"},
    {pKoefGVSpar, 2, "acViewKoefGVSpar"},
    {pKoefGVS2stup, 3, "acViewKoefGVS2Stup"},
    {pKoefGVSPoslZSO, 4, "acViewKoefGVSPoslZSO"},
    {pKoefGVSdros, 5, "acViewKoefGVSdros"},
    {pKoefVentNV, 6, "acViewKoefVentNV"},
    {pKoefVentVV, 7, "acViewKoefVentVV"},
    {pKoefNSO, 9, "acViewKoefNSO"},
    {pKoefGVSPred, 10, "acViewKoefGVSPred"},
    {pKoefHVS, 11, "acViewKoefHVS"},
    {pKoefDrain, 12, "acViewKoefDrain"},
    {pKoefGVSPoslNSO, 13, "acViewKoefGVSPoslNSO"},
    {pKoefOtop, 19, "acViewKoefOtop"},
    {pTeploZSO, 61, "acViewTeploZSO"},
};

const TKoefMode kNagrModes[] = {
    {pNagrZSO, 21, "acViewNagrZSO"},
    {pNagrGVSpar, 22, "acViewNagrGVSpar"},
    {pNagrGVS2Stup, 23, "acViewNagrGVS2Stup"},
    {pNagrGVSPoslZSO, 24, "acViewNagrPoslZSO"},
    {pNagrGVSdros, 25, "acViewNagrGVSdros"},
    {pNagrVentNV, 27, "acViewNagrVentNV"},
    {pNagrVentVV, 28, "acViewNagrVentVV"},
    {pNagrNSO, 29, "acViewNagrNSO"},
    {pNagrGVSPred, 30, "acViewNagrGVSPred"},
    {pNagrHVS, 32, "acViewNagrHVS"},
    {pNagrDrain, 33, "acViewNagrDrain"},
    {pNagrGVSPoslNSO, 34, "acViewNagrPoslNSO"},
};

} // namespace

// Finds the table entry of the member and runs it. A member outside the table does nothing: no
// legend closes and no action is checked.
void ViewKoef(TViewsTypes Member)
{
    for (const TKoefMode &m : kKoefModes)
        if (m.Member == Member) {
            // pKoefGVSdros alone takes the open hot-water path, with its different columns and its
            // stop on a bad row.
            const bool openHotWater = Member == pKoefGVSdros;
            ConsumerRun(Member, pKoef, m.Mode, m.Action, [openHotWater](TClientDataSet &ds) { ColorByKoefRows(ds, openHotWater); });
            return;
        }
}

void ViewNagr(TViewsTypes Member)
{
    for (const TKoefMode &m : kNagrModes)
        if (m.Member == Member) {
            ConsumerRun(Member, pNagr, m.Mode, m.Action, ColorByNagr);
            return;
        }
}

void ViewPerepZSO()
{
    ConsumerRun(pPerepZSO, pPerepZSO, 31, "acViewPerepZSO", [](TClientDataSet &ds) {
        TField &id = ds.FieldByName("ObjId"), &sposob = ds.FieldByName("Sposob"), &napor = ds.FieldByName("Napor"),
               &sopr = ds.FieldByName("Sopr"), &elev = ds.FieldByName("PerepadElev");
        ForEachElement({obPotr}, true, Neutral);
        EachViewModeRow(ds, [&] {
            TSchemObject *o = ActiveConsumer(id.AsInteger());
            if (!o)
                return;
            // A sufficient drop changes fill and border, an insufficient one the fill alone, so
            // the latter keeps the neutral border.
            if (PerepSufficient(sposob.AsInteger(), napor.AsFloat(), sopr.AsFloat(), elev.AsFloat())) {
                o->SetColBgnd(kGreen);
                o->SetColBorder(kGreenBorder);
            } else {
                o->SetColBgnd(kLightBlue);
            }
        });
        Legend(pPerepZSO, QStringLiteral("Перепад на вводе"),
               {{kGreen, QStringLiteral("достаточный")}, {kLightBlue, QStringLiteral("недостаточный")}});
    });
}

void ViewUrovenObr()
{
    // The network base selects the query: 0 gives mode 41, 1 gives mode 42. Without a manager the
    // base is -1, which falls into the branch below.
    const int base = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Base : -1;
    // For other bases the action is still checked and the view repainted, but nothing is
    // requested, so colours and open legends remain.
    if (base != 0 && base != 1) {
        CheckViewAction("acViewUrovenObr", true);
        RepaintViewModes();
        return;
    }
    ConsumerRun(vtNil, pUrovenObr, base == 0 ? 41 : 42, "acViewUrovenObr", [](TClientDataSet &ds) {
        TField &id = ds.FieldByName("IdObj"), &visota = ds.FieldByName("PotrVisota"), &geo = ds.FieldByName("Geo"),
               &napor = ds.FieldByName("Napor");
        ForEachElement({obPotr}, true, [](TSchemObject &o) { o.SetColBgnd(kGrey105); });
        EachViewModeRow(ds, [&] {
            if (TSchemObject *o = ActiveConsumer(id.AsInteger())) {
                const TFillBorder c = UrovenObrColours(geo.AsFloat(), visota.AsFloat(), napor.AsFloat(), ParamSet.Raschet.MaxNaporObr);
                o->SetColBgnd(c.Fill);
                // A border of 0 means that no border colour is given, so the existing one stays.
                if (c.Border)
                    o->SetColBorder(c.Border);
            }
        });
        Legend(pUrovenObr, QStringLiteral("Уровень в обратном"),
               {{kLightBlue, QStringLiteral("ниже 5м над строением")}, {kRed, QStringLiteral("выше максимального напора")},
                {kGreen, QStringLiteral("в норме")}});
    });
}

void ViewNaporHVS()
{
    ConsumerRun(vtNil, pUrovenObr, 43, "acViewNaporHVS", [](TClientDataSet &ds) {
        TField &id = ds.FieldByName("IdObj"), &n = ds.FieldByName("NaporN"), &k = ds.FieldByName("NaporK"), &geo = ds.FieldByName("Geo"),
               &visota = ds.FieldByName("PotrVisota"), &colonka = ds.FieldByName("IsGColonka");
        ForEachElement({obPotr}, true, [](TSchemObject &o) { o.SetColBgnd(kGrey105); });
        EachViewModeRow(ds, [&] {
            TSchemObject *o = ActiveConsumer(id.AsInteger());
            int fill = 0;
            // The null test comes first, so fill is computed for found consumers only. If
            // NaporHVSFill returns false the consumer keeps the grey of the sweep.
            if (o && NaporHVSFill(n.AsFloat(), k.AsFloat(), geo.AsFloat(), visota.AsFloat(), colonka.AsBoolean(), fill))
                o->SetColBgnd(fill);
        });
        Legend(pUrovenObr, QStringLiteral("Уровень напора"),
               {{kRed, QStringLiteral("выше геодезии + 45м")}, {kLightBlue, QStringLiteral("ниже допустимого минимума")},
                {RGBColor(255, 160, 160), QStringLiteral("выше допустимого максимума")}, {kGreen, QStringLiteral("в норме")}});
    });
}

void ViewNaporDrain()
{
    ConsumerRun(vtNil, pUrovenDrain, 71, "acViewNaporDrain", [](TClientDataSet &ds) {
        TField &id = ds.FieldByName("IdObj"), &napor = ds.FieldByName("Napor"), &geo = ds.FieldByName("Geo"), &rashod = ds.FieldByName("Rashod");
        ForEachElement({obPotr}, true, [](TSchemObject &o) { o.SetColBgnd(kGrey105); });
        EachViewModeRow(ds, [&] {
            if (TSchemObject *o = ActiveConsumer(id.AsInteger()))
                o->SetColBgnd(NaporDrainFill(napor.AsFloat(), geo.AsFloat(), rashod.AsFloat()));
        });
        // Two different causes share one red, so the legend names both and the colour alone does
        // not tell them apart.
        Legend(pUrovenDrain, QStringLiteral("Уровень напора"),
               {{kRed, QStringLiteral("выше геодезии")}, {kRed, QStringLiteral("отрицательный расход")}, {kGreen, QStringLiteral("в норме")}});
    });
}

void ViewPotrNadezh()
{
    ConsumerRun(pNadezh, pNadezh, 80, "acViewPotrNadezh", [](TClientDataSet &ds) {
        TField &id = ds.FieldByName("ObjId"), &tip = ds.FieldByName("Tip"), &p = ds.FieldByName("P"), &k = ds.FieldByName("K");
        ForEachElement({obPotr}, true, Neutral);
        ForEachElement({obCTP}, false, Neutral);
        EachViewModeRow(ds, [&] {
            // Passes the row's Tip on, so a row can land on an obCTP element as well as on a
            // consumer; hence both kinds are reset above.
            if (TSchemObject *o = RowElement(obPotr, id.AsInteger(), tip.AsInteger(), false))
                o->SetColBgnd(NadezhFill(p.AsFloat(), k.AsFloat()));
        });
        Legend(pNadezh, QStringLiteral("Надежность"), {{kGreen, QStringLiteral("В норме")}, {kSalmon, QStringLiteral("Ниже нормы")}});
    });
}

// Hands each mode to Add with its action, its starter, query group 1 as used by ConsumerRun, its
// number and its member. The head modes pass vtNil, matching the run that records no member.
void InstallConsumerResultModes(const TResultModeAdd &Add)
{
    // The member is copied into the closure, so the callback does not depend on the loop variable.
    for (const TKoefMode &m : kKoefModes)
        Add(m.Action, [member = m.Member] { ViewKoef(member); }, 1, m.Mode, m.Member);
    for (const TKoefMode &m : kNagrModes)
        Add(m.Action, [member = m.Member] { ViewNagr(member); }, 1, m.Mode, m.Member);
    Add("acViewPerepZSO", ViewPerepZSO, 1, 31, pPerepZSO);
    Add("acViewUrovenObr", ViewUrovenObr, 1, 41, vtNil);
    Add("acViewNaporHVS", ViewNaporHVS, 1, 43, vtNil);
    Add("acViewNaporDrain", ViewNaporDrain, 1, 71, vtNil);
    Add("acViewPotrNadezh", ViewPotrNadezh, 1, 80, pNadezh);
}
