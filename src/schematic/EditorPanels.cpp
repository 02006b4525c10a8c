/*
 * Drives the ribbon groups of the element editor: which groups are shown, and how their buttons,
 * fields and swatches reflect the element in edit, the chosen type, the active network's base and
 * the running operation. UpdateStatus is the hub: it hides the panels, sets the type and operation
 * buttons, then brings back the panels that apply through ShowPanel, which has each panel fill its
 * own controls. OperButton, Save and Cancel change the element or the mode first and refresh the
 * display afterwards. Controls are found by name, and a missing one is skipped.
 * InstallEditorManager has to run first, because it supplies these lookups and ties the manager to
 * the main window's and the schematic's hooks.
 */
#include "schematic/EditorPanels.h"
#include "layers/VLLayers.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "model/TextObject.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/Ribbon.h"
#include "schematic/SchemHooks.h"
#include "schemcore/VLColors.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"
#include "shell/settings/VLSettings.h"
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>

// Holds no lookups until InstallEditorManager fills it; until then W and A below return null for
// every name.
TEditorControls EditorControls;
TEditorManager EditorManager;

namespace {

// One panel of the editor: group is the name the code asks for, caption the text under which that
// group is found on the ribbon page, and index the number used by the ByIndex methods.
struct TPanelRow
{
    TEditorPanelType tip;
    const char *group;
    const char *caption;
    int index;
};
// The captions are compared exactly with those of the ribbon's groups, so a caption changed in one
// place alone makes the lookup return null and the panel never appears.
constexpr TPanelRow kPanels[18] = {
    {eptGroup, "EditorGroup_RG", "Группы", 55},
    {eptVertex, "EditorVertex_RG", "Вершины", 50},
    {eptConfig, "EditorConfig_RG", "Конфигурация", 1},
    {eptRotate, "EditorRotate_RG", "Вращение", 51},
    {eptCaption, "EditorCaption_RG", "Наименование", 52},
    {eptOthodu, "EditorOthodu_RG", "Отходы", 9},
    {eptHVS, "EditorHVS_RG", "ХВС", 11},
    {eptDrain, "EditorDrain_RG", "Водоотведение", 8},
    {eptElectro, "EditorElectro_RG", "Электроснабжение", 10},
    {eptGeographic, "EditorGeographic_RG", "Пространственные", 7},
    {eptUsels, "EditorUsels_RG", "Узловые элементы", 3},
    {eptRoad, "EditorRoad_RG", "Дорога", 54},
    {eptPipes, "EditorPipes_RG", "Трубопроводы", 2},
    {eptIstoks, "EditorIstoks_RG", "Источники", 4},
    {eptLines, "EditorLines_RG", "Линии и полигоны", 5},
    {eptText, "EditorText_RG", "Надпись", 6},
    {eptSave, "EditorFix_RG", "Фиксация", 0},
    {eptIsoline, "EditorIsoline_RG", "Изолиния", 55},
};

// The caption of a group named "*_RG" on the editor page; empty for another name.
QString GroupCaption(const QString &Name)
{
    // These two groups are permanent parts of the page rather than panels, so they have no row in
    // kPanels and are named here.
    if (Name == QLatin1String("EditorOpers_RG"))
        return QStringLiteral("Операции");
    if (Name == QLatin1String("EditorTypes_RG"))
        return QStringLiteral("Типы элементов");
    for (const TPanelRow &r : kPanels)
        if (Name == QLatin1String(r.group))
            return QString::fromUtf8(r.caption);
    // The empty caption tells the widget lookup that Name is not a group, and it goes on to search
    // by object name.
    return {};
}

// The element-type buttons by their tags 1 to 11.
constexpr const char *kTypeButtons[12] = {nullptr,          "edelPotrBtn",      "edelUchBtn",  "edelUselsBtn",
                                          "edelIstoksBtn",  "edelLinesBtn",     "edelTextBtn", "edelGeograficBtn",
                                          "edelDrainBtn",   "edelTKOBtn",       "edelElectroBtn", "edelHVSBtn"};

// A null result is normal; the helpers below accept it, so callers can pass the result on without
// a test.
QWidget *W(const char *Name)
{
    return EditorControls.Widget ? EditorControls.Widget(QString::fromLatin1(Name)) : nullptr;
}
QAction *A(const char *Name)
{
    return EditorControls.Action ? EditorControls.Action(QString::fromLatin1(Name)) : nullptr;
}
QAbstractButton *Btn(const char *Name)
{
    return qobject_cast<QAbstractButton *>(W(Name));
}

void SetShown(QWidget *G, bool On)
{
    if (!G)
        return;
    // A ribbon group is switched through its own SetShown, the counterpart of the Shown that
    // GroupShown reads; a plain widget uses setVisible and isHidden in the same way.
    if (auto *g = qobject_cast<TRibbonGroup *>(G))
        g->SetShown(On);
    else
        G->setVisible(On);
}
// A ribbon button stands for its action: the state goes to the action; other widgets take it.
template <class OnAction, class OnWidget>
void ToButton(QWidget *B, OnAction ActionDo, OnWidget WidgetDo)
{
    if (!B)
        return;
    // Qt copies a default action's state to its tool button whenever the action changes, so a
    // state set on the button alone would be lost at the next change.
    if (auto *tb = qobject_cast<QToolButton *>(B); tb && tb->defaultAction())
        ActionDo(tb->defaultAction());
    else
        WidgetDo(B);
}
void SetPressed(QAbstractButton *B, bool On)
{
    // The static_cast holds because ToButton hands back the same B, which is a QAbstractButton
    // here.
    ToButton(B, [On](QAction *a) { a->setChecked(On); }, [On](QWidget *w) { static_cast<QAbstractButton *>(w)->setChecked(On); });
}
void SetEnabled(QWidget *B, bool On)
{
    ToButton(B, [On](QAction *a) { a->setEnabled(On); }, [On](QWidget *w) { w->setEnabled(On); });
}
void SetButtonVisible(QWidget *B, bool On)
{
    ToButton(B, [On](QAction *a) { a->setVisible(On); }, [On](QWidget *w) { w->setVisible(On); });
}
// setChecked emits toggled but not triggered, so refreshing the state here does not run handlers
// connected to triggered.
void Act(const char *Name, bool Enabled, bool Checked)
{
    if (QAction *a = A(Name)) {
        a->setEnabled(Enabled);
        a->setChecked(Checked);
    }
}
void ActEnabled(const char *Name, bool Enabled)
{
    if (QAction *a = A(Name))
        a->setEnabled(Enabled);
}
void ActChecked(const char *Name, bool Checked)
{
    if (QAction *a = A(Name))
        a->setChecked(Checked);
}
// A program's own write into a field: its tag is 0 meanwhile, so its change handler ignores it.
void WriteField(const char *Name, const QString &Text)
{
    WriteEditorField(qobject_cast<QLineEdit *>(W(Name)), Text);
}

// The colour swatches are the main window's: their pen and brush colours are properties.
void WriteShape(const char *Name, int Pen, int Brush)
{
    if (QWidget *s = W(Name)) {
        // The swatch holds QColor values while elements hold int colours; ShapeColor converts them
        // back.
        s->setProperty("PenColor", ColorToQColor(Pen));
        s->setProperty("BrushColor", ColorToQColor(Brush));
    }
}
// A swatch's pen (Pen) or brush colour; Default without the swatch.
int ShapeColor(const char *Name, bool Pen, int Default)
{
    const QWidget *s = W(Name);
    // A property that was never set gives an invalid QVariant, just like a missing swatch, so both
    // cases end in Default and the element keeps its own colour.
    const QVariant v = s ? s->property(Pen ? "PenColor" : "BrushColor") : QVariant();
    return v.isValid() ? QColorToColor(v.value<QColor>()) : Default;
}
bool ActionChecked(const char *Name, bool Default)
{
    const QAction *a = A(Name);
    return a ? a->isChecked() : Default;
}

// Also null while there is no objects manager, so a non-null result proves that ObjectsManadger
// can be used.
TSchemObject *Curr()
{
    return ObjectsManadger ? ObjectsManadger->CurrObj() : nullptr;
}
TObjType ChosenType()
{
    return ObjectsManadger ? ObjectsManadger->CurrObjType() : obNil;
}
// The active network's base: -1 for all networks.
int Base()
{
    return ObjectsManadger ? ObjectsManadger->ActiveNetwork.Base : -1;
}
// B < n with B as unsigned: -1 fails.
bool Below(int n)
{
    // As unsigned, -1 becomes the largest value, so one comparison checks both bounds: Below(4)
    // holds for bases 0 to 3 only.
    return unsigned(Base()) < unsigned(n);
}
bool AtMost(int n)
{
    // AtMost(2) accepts bases 0, 1 and 2; -1 wraps round and fails as in Below.
    return unsigned(Base()) <= unsigned(n);
}
bool Free()
{
    return Curr() == nullptr;
}
bool FreeIn(int base)
{
    return Free() && Base() == base;
}

QString Number(double v)
{
    // Up to 10 significant digits without trailing zeros, and a point as separator whatever the
    // locale: 2.50 is written as 2.5 and 3.0 as 3.
    return QString::number(v, 'g', 10);
}

} // namespace

void WriteEditorField(QLineEdit *Edit, const QString &Text)
{
    if (!Edit)
        return;
    Edit->setProperty("Tag", 0);
    // setText emits textChanged before it returns, so the handler runs while Tag is still 0.
    // Setting Tag back to 1 any earlier would make a refresh of the display look like the user's
    // edit.
    Edit->setText(Text);
    Edit->setProperty("Tag", 1);
}

// Reads a positive number typed with a comma or a point: "2,5" gives 2.5, while an empty text,
// "abc", "0" and "-3" give Default.
double FieldNumber(const QString &Text, double Default)
{
    QString t = Text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) && v > 0 ? v : Default;
}

// ---------------------------------------------------------------------------------------------
// Panels
// ---------------------------------------------------------------------------------------------

void TEditorPanel::Init(TEditorPanelType _tip, QWidget *_Group, int _Index)
{
    tip = _tip;
    rGroup = _Group;
    index = _Index;
    // A newly bound group starts hidden; it appears when a ShowPanel call asks for it.
    SetShown(rGroup, false);
}

// Sets the panel's controls from the current state; making the group visible is left to ShowPanel,
// which does it just before. Some cases show or hide a further panel and so enter this method
// again: eptConfig leads to eptVertex, eptGeographic to eptRoad or eptIsoline. Those do not lead
// back, which keeps the nesting finite; a new case must keep to this.
void TEditorPanel::Show()
{
    TSchemObject *cur = Curr();
    const TObjType t = ChosenType();
    const bool oper = SchemState.fOper != opNil;
    const bool free = Free();
    switch (tip) {
    case eptGroup: {
        EditorManager.FillGroupList();
        ActEnabled("acEditorAsGroup", cur != nullptr);
        if (auto *pp = dynamic_cast<TPolyPixObject *>(cur)) {
            ActChecked("acEditorAsGroup", pp->IsGroupEdit());
            // Deleting requires more than one figure, so the last one cannot be removed, and both
            // figure actions are off while IsGroupEdit holds.
            ActEnabled("acEditorDelFigure", !pp->IsGroupEdit() && pp->FiguresCount() > 1);
            ActEnabled("acEditorAddFigure", !pp->IsGroupEdit());
        }
        break;
    }
    case eptVertex: {
        // For obDistance only adding at the end and deleting stay enabled.
        const bool notDistance = t != obDistance;
        SetEnabled(W("edAddVertexEndBtn"), true);
        SetEnabled(W("edAddVertexBeginBtn"), notDistance);
        SetEnabled(W("edAddVertexEdgeBtn"), notDistance);
        SetEnabled(W("edPenVertexBtn"), notDistance);
        SetEnabled(W("edDelVertexBtn"), true);
        const std::pair<TEditOper, const char *> btns[] = {{opAddPointE, "edAddVertexEndBtn"},
                                                           {opAddPointB, "edAddVertexBeginBtn"},
                                                           {opAddPointEdge, "edAddVertexEdgeBtn"},
                                                           {opDelPoint, "edDelVertexBtn"},
                                                           {opPenVertext, "edPenVertexBtn"}};
        // Each button stands for one operation, so at most one is pressed, and none when fOper is
        // some other value.
        for (const auto &[op, name] : btns)
            SetPressed(qobject_cast<QAbstractButton *>(W(name)), SchemState.fOper == op);
        break;
    }
    case eptConfig: {
        if (cur)
            if (QWidget *g = W("EditorTypes_RG"))
                g->setProperty("Tag", ObjTypes()[cur->ObjType()].TypeInd);
        const TEditOper o = SchemState.fOper;
        const bool adding = o == opAddPointE || o == opAddPointB || o == opAddPointEdge || o == opPenVertext;
        // The vertex panel follows the operation: it is up during the four operations listed above
        // if there is a current element, and hidden otherwise. opDelPoint is not among them, so it
        // does not bring the panel up from here.
        if (cur && adding)
            EditorManager.ShowPanel(eptVertex);
        else
            EditorManager.HidePanel(eptVertex);
        ActChecked("acEditorNewRect", o == opGeomRect);
        ActChecked("acEditorNewPoly", o == opNew);
        break;
    }
    case eptRotate:
    // These two panels show only values and have no buttons that depend on the operation, so
    // filling them is the same as updating them.
    case eptCaption: Update(); break;
    case eptOthodu: {
        const bool f4 = FreeIn(4);
        const std::pair<const char *, TObjType> acts[] = {{"acEditorNewTKOKonteiner", obTKOKonteiner},
                                                          {"acEditorNewTKOKeeper", obTKOKeeper},
                                                          {"acEditorNewTKONeutralizator", obTKONeutralizer},
                                                          {"acEditorNewTKOUtilizer", obTKOUtiler},
                                                          {"acEditorNewTKOExpImp", obTKOImport}};
        // Being the chosen type is not enough to show an action pressed; an operation must be
        // running as well.
        for (const auto &[name, type] : acts)
            Act(name, f4, oper && t == type);
        // This action also needs an active TKO: in base 4 with ActiveTKO.Id 0 it stays disabled
        // while the ones above are enabled.
        Act("acEditorNewTKOPath", f4 && ObjectsManadger && ObjectsManadger->ActiveTKO.Id >= 1, oper && t == obTKORoad);
        break;
    }
    case eptHVS:
        Act("acEditorNewGidrant", FreeIn(2), t == obPozhGidr && free);
        Act("acEditorNewReservuar", FreeIn(2), t == obReservuar);
        Act("acEditorNewPNS", FreeIn(2), t == obPNS);
        break;
    case eptDrain:
        Act("acEditorNewDrainClear", FreeIn(3), t == obDrClear);
        Act("acEditorNewDrainSeeWell", FreeIn(3), t == obDrSeeWell && !oper);
        Act("acEditorNewDrainPerepWell", FreeIn(3), t == obDrKolodec && !oper);
        break;
    case eptElectro: {
        const std::pair<const char *, TObjType> acts[] = {
            {"acEditorNewElectroTP", obEL_TP},         {"acEditorNewElectroIst", obEL_IST},
            {"acEditorNewElectroOpora", obEL_Opora},   {"acEditorNewElectroVRU", obEL_VRU},
            {"acEditorNewElectroComApp", obEL_ComApparat}, {"acEditorNewElectroTruba", obEL_Truba},
            {"acEditorNewElectroAirLine", obEL_AirLine}, {"acEditorNewElectroKabLine", obEL_KabLine}};
        for (const auto &[name, type] : acts)
            Act(name, FreeIn(5), oper && t == type);
        // Unlike the actions above, this one is shown pressed while its type is chosen and no
        // operation is running.
        Act("acEditorNewElectroMufta", FreeIn(5), t == obEL_Mufta && !oper);
        break;
    }
    case eptGeographic: {
        const std::pair<const char *, TObjType> acts[] = {{"acEditorNewGeo", obGeoLab},
                                                          {"acEditorNewSymbol", obSymbol},
                                                          {"acEditorNewKadastr", obKadastr},
                                                          {"acEditorNewRoad", obRoad},
                                                          {"acEditorNewDistance", obDistance}};
        for (const auto &[name, type] : acts)
            Act(name, free, oper && t == type);
        // Without a current element the road and isoline panels are left alone here; for those
        // types UpdateStatus shows them itself, after this panel.
        if (cur) {
            if (cur->ObjType() == obRoad)
                EditorManager.ShowPanel(eptRoad);
            else
                EditorManager.HidePanel(eptRoad);
            if (cur->ObjType() == obIsoline)
                EditorManager.ShowPanel(eptIsoline);
            else
                EditorManager.HidePanel(eptIsoline);
        }
        break;
    }
    case eptUsels: {
        const std::pair<const char *, TObjType> upTo2[] = {{"acEditorNewOtopTK", obTKam},
                                                           {"acEditorNewSchetchik", obSchetchik},
                                                           {"acEditorNewRegul", obRegul},
                                                           {"acEditorNewShaiba", obShaiba},
                                                           {"acEditorNewBackKlapan", obBackKlapan}};
        // AtMost fails for -1, so with all networks active these actions are disabled.
        for (const auto &[name, type] : upTo2)
            Act(name, free && AtMost(2), free && t == type);
        Act("acEditorNewRegulDH", free && AtMost(1), free && t == obRegulDH);
        Act("acEditorNewPeremuchka", free && AtMost(1), free && t == obPeremuchka);
        const bool net = ObjectsManadger && ObjectsManadger->ActiveNetwork.Id != 0;
        // Base 4 needs an active TKO on top of the network, other bases pass at once. With no
        // element in edit and a network chosen, base 1 enables acEditorNewUsel, while base 4 with
        // ActiveTKO.Id 0 does not.
        const bool tko = Base() != 4 || (ObjectsManadger && ObjectsManadger->ActiveTKO.Id >= 1);
        Act("acEditorNewUsel", free && net && tko, free && t == obUsel);
        break;
    }
    case eptRoad:
    case eptIsoline: {
        const bool road = tip == eptRoad;
        auto *pp = dynamic_cast<TPolyPixObject *>(cur);
        // Without such an element the field and swatch keep their last contents, and SetNewElement
        // gives these to the next road or isoline.
        if (pp) {
            WriteField(road ? "edRoadWidthEdit" : "edIsolineWidthEdit", Number(pp->Tol()));
            WriteShape(road ? "edRoadColorShape" : "edIsolineColorShape", pp->ColBorder(), pp->ColBgnd());
        }
        if (QWidget *f = W(road ? "edRoadWidthEdit" : "edIsolineWidthEdit"))
            f->setEnabled(cur != nullptr);
        break;
    }
    // Bases 0 to 3, the same range in which UpdateStatus offers edelUchBtn.
    case eptPipes: Act("acEditorNewPipe", free && Below(4), t == obTruba && free); break;
    case eptIstoks:
        // Signed here: all networks (-1) counts as below 2.
        Act("acEditorNewKotel", Base() < 2, t == obKotel);
        Act("acEditorNewCTP", Base() < 2, t == obCTP);
        // Unsigned again: for all networks (-1) this action is disabled although the two above are
        // enabled.
        Act("acEditorNewPNS", Below(3), t == obPNS);
        break;
    case eptLines:
        // Cleared first because Update sets these two only for a current obLine; otherwise they
        // would keep the look of the last line shown.
        ActChecked("acEditorLineRound", false);
        ActChecked("acEditorLineOrPoly", false);
        Update();
        break;
    case eptText:
        Act("acEditorText", free, t == obTxt);
        // Cleared for the same reason as in eptLines: Update sets the three style actions only
        // from a current text.
        ActChecked("acEditorTextBold", false);
        ActChecked("acEditorTextItalic", false);
        ActChecked("acEditorTextUnderline", false);
        Update();
        break;
    // There is nothing to fill; what counts is that the group is shown, which Close reads as a
    // sign of an unfinished edit.
    case eptSave: break;
    }
}

// Writes the current element's values without showing the group or enabling anything. Show uses it
// for filling, and UpdatePanel calls it alone, so it must also work for a hidden panel. Panels
// that are not listed are left untouched.
void TEditorPanel::Update()
{
    TSchemObject *cur = Curr();
    switch (tip) {
    case eptRotate:
        if (cur)
            WriteField("edAngleEdit", Number(cur->GetAngle()));
        break;
    case eptCaption:
        // Without an element the fields get zeros; an element that has no CapObj leaves them as
        // they are.
        if (!cur) {
            WriteField("edXCapEdit", QStringLiteral("0"));
            WriteField("edYCapEdit", QStringLiteral("0"));
        } else if (cur->CapObj) {
            // Rounded to whole units, halves away from zero: 12.5 is shown as 13 and -12.5 as -13.
            WriteField("edXCapEdit", QString::number(std::lround(cur->CapObj->xCap())));
            WriteField("edYCapEdit", QString::number(std::lround(cur->CapObj->yCap())));
            if (QAction *a = A("acEditorRotateCap"))
                a->setProperty("Tag", cur->CapObj->Angle() != 0 ? 1 : 0);
        }
        break;
    case eptLines:
        // The class alone does not decide, because obRoad and obIsoline elements can be
        // TPolyPixObject too and have panels of their own.
        if (auto *pp = dynamic_cast<TPolyPixObject *>(cur); pp && cur->ObjType() == obLine) {
            ActChecked("acEditorLineRound", pp->IsRounded());
            ActChecked("acEditorLineOrPoly", pp->IsPolygon());
            WriteShape("edLineColorShape", pp->ColBorder(), pp->ColBgnd());
            WriteField("edLineWidthEdit", Number(pp->Tol()));
            if (auto *cb = qobject_cast<QComboBox *>(W("edTypeLineCB")))
                cb->setCurrentIndex(pp->LineType());
        }
        break;
    case eptText:
        if (auto *t = dynamic_cast<TTextObject *>(cur)) {
            WriteField("edFontNameEdit", t->FontName());
            WriteField("edTextSizeEdit", QString::number(t->FontHeight()));
            // A text has one colour, so it is written as both pen and brush; SetNewElement reads
            // the brush back.
            WriteShape("edTextColorShape", t->FontColor(), t->FontColor());
            ActChecked("acEditorTextBold", t->FontIsBold());
            ActChecked("acEditorTextItalic", t->FontIsItalic());
            ActChecked("acEditorTextUnderline", t->FontIsUnderline());
        } else if (!cur) {
            // With no element in edit the swatch is preset to the colour of cgText, which
            // SetNewElement then gives to the next text. A current element of another class leaves
            // the swatch alone.
            const int c = GroupColor(cgText, 0);
            WriteShape("edTextColorShape", c, c);
        }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// The manager
// ---------------------------------------------------------------------------------------------

void TEditorManager::Init()
{
    // Looks up the fixed groups, the operation buttons and each panel's group and keeps the
    // pointers for later calls; one that is not found stays null and is skipped where it is used.
    fBound = true;
    opersPanel = W("EditorOpers_RG");
    typesPanel = W("EditorTypes_RG");
    opTransformBtn = Btn("edopTransformBtn");
    opVertexBtn = Btn("edopVertexBtn");
    opRotateBtn = Btn("edopRotateBtn");
    opDevideBtn = Btn("edopDevideBtn");
    opSetLinkBtn = Btn("edopSetLinkBtn");
    opDeleleBtn = Btn("edopDeleteBtn");
    // Position i of panels takes row i of kPanels, so the table must have at least as many rows as
    // panels has elements.
    for (size_t i = 0; i < panels.size(); ++i)
        panels[i].Init(kPanels[i].tip, W(kPanels[i].group), kPanels[i].index);
}

TEditorPanel *TEditorManager::PanelOf(TEditorPanelType _Tip)
{
    Bind();
    for (TEditorPanel &p : panels)
        if (p.tip == _Tip)
            return &p;
    // Null for a type without a row in kPanels, which the callers test for.
    return nullptr;
}

TEditorPanel *TEditorManager::PanelByIndex(int _Index)
{
    Bind();
    for (TEditorPanel &p : panels)
        if (p.index == _Index)
            return &p;
    return nullptr;
}

bool TEditorManager::GroupShown(const QWidget *G)
{
    if (!G)
        return false;
    if (auto *g = qobject_cast<const TRibbonGroup *>(G))
        return g->Shown();
    // isHidden looks only at the widget itself, whereas isVisible also depends on its parents. A
    // group on a page that is not in front therefore still counts as shown, and Close can rely on
    // it.
    return !G->isHidden();
}

QWidget *TEditorManager::GetPanel(TEditorPanelType _Tip)
{
    Bind();
    for (const TEditorPanel &p : panels)
        if (p.tip == _Tip)
            return p.rGroup;
    return nullptr;
}

void TEditorManager::ShowPanel(TEditorPanelType _Tip)
{
    if (TEditorPanel *p = PanelOf(_Tip)) {
        SetShown(p->rGroup, true);
        // Runs even if the group itself was not found, so those of its controls that do exist are
        // still brought up to date.
        p->Show();
    }
}

void TEditorManager::ShowPanelByIndex(int _Index)
{
    if (TEditorPanel *p = PanelByIndex(_Index)) {
        SetShown(p->rGroup, true);
        p->Show();
    }
}

void TEditorManager::HidePanel(TEditorPanelType _Tip)
{
    if (TEditorPanel *p = PanelOf(_Tip))
        SetShown(p->rGroup, false);
}

void TEditorManager::HidePanelByIndex(int _Index)
{
    if (TEditorPanel *p = PanelByIndex(_Index))
        SetShown(p->rGroup, false);
}

void TEditorManager::HideAllPanels()
{
    Bind();
    for (TEditorPanel &p : panels)
        SetShown(p.rGroup, false);
}

void TEditorManager::UpdatePanel(TEditorPanelType _Tip)
{
    if (TEditorPanel *p = PanelOf(_Tip))
        p->Update();
}

void TEditorManager::FillGroupList()
{
    auto *cb = qobject_cast<QComboBox *>(W("edFiguresCB"));
    auto *pp = dynamic_cast<TPolyPixObject *>(Curr());
    if (cb) {
        // The same Tag convention as in WriteEditorField: clear, addItem and setCurrentIndex can
        // emit index changes that are not the user's choice.
        cb->setProperty("Tag", 0);
        cb->clear();
        if (pp) {
            // The items are numbered from 1, while ActiveFigure is used as a list position from 0:
            // with three figures the list reads 1, 2, 3, and an ActiveFigure of 1 selects item 2.
            for (int i = 1; i <= pp->FiguresCount(); ++i)
                cb->addItem(QString::number(i));
            cb->setCurrentIndex(pp->ActiveFigure());
        }
        cb->setEnabled(pp != nullptr);
        cb->setProperty("Tag", 1);
    }
    ActEnabled("acEditorDelFigure", pp && !pp->IsGroupEdit() && pp->FiguresCount() > 1);
    ActEnabled("acEditorAddFigure", pp && !pp->IsGroupEdit());
}

void TEditorManager::OperButton(TObjMode Mode)
{
    SchemState.SetMode({mdEdit});
    // An element in edit takes the mode itself; with none, the objects manager receives it.
    if (TSchemObject *cur = Curr())
        cur->SetObjMode(Mode);
    else if (ObjectsManadger)
        ObjectsManadger->SetCurrObjMode(Mode);
    if (Mode == omRotate)
        ShowPanel(eptRotate);
    else
        HidePanel(eptRotate);
    if (Mode == omVertex)
        ShowPanel(eptVertex);
    else
        HidePanel(eptVertex);
    // opNew and opGeomRect carry on across a change of mode; any other running operation, such as
    // opAddPointE, ends here.
    if (SchemState.fOper != opNew && SchemState.fOper != opGeomRect)
        SchemState.SetOper(opNil);
    CallHook(MainServices.UpdateSchemWindows);
}

bool TEditorManager::Show()
{
    SchemState.InitOpers(mdEdit, true);
    // False keeps the present edit mode; only a reset goes back to omMove. The call comes after
    // InitOpers because the display is built from the state set there.
    UpdateStatus(false);
    return true;
}

bool TEditorManager::Close()
{
    // Without the "Фиксация" group on the ribbon, an element in edit is what it would show.
    const QWidget *save = GetPanel(eptSave);
    // UpdateStatus shows the eptSave group only when there is a current element, so a shown group
    // means an edit that was neither saved nor cancelled. The mode then stays as it is, and false
    // tells the caller so.
    if (save ? GroupShown(save) : Curr() != nullptr) {
        ShowMessage(QStringLiteral("Вы находитесь в режиме редактирования объекта! Нажмите кнопку записи или отмены изменеий."));
        return false;
    }
    SchemState.InitOpers(mdInfo, true);
    return true;
}

// Rebuilds the editor's display from the current state in the numbered steps. Their order matters:
// all panels are hidden in the middle and shown again further down, so code that shows a panel
// belongs after HideAllPanels. With _Reset the edit mode first goes back to omMove, which step 7
// then reads.
void TEditorManager::UpdateStatus(bool _Reset)
{
    Bind();
    TSchemObject *cur = Curr();
    const int B = Base();
    // 1. Back to the transformation.
    if (_Reset) {
        // Without a current element this press does not last: step 7 releases the button again.
        SetPressed(opTransformBtn, true);
        if (cur)
            cur->SetObjMode(omMove);
        else if (ObjectsManadger)
            ObjectsManadger->SetCurrObjMode(omMove);
    }
    // 2. Which type buttons there are.
    for (const char *n : {"edelTextBtn", "edelUselsBtn", "edelLinesBtn", "edelPotrBtn", "edelGeograficBtn"})
        SetButtonVisible(W(n), true);
    // The buttons from here on depend on the base. For base 2, edelUchBtn and edelHVSBtn are shown
    // and edelIstoksBtn is not; for -1 none of these conditions holds.
    SetButtonVisible(W("edelUchBtn"), Below(4));
    SetButtonVisible(W("edelIstoksBtn"), Below(2));
    SetButtonVisible(W("edelHVSBtn"), B == 2);
    SetButtonVisible(W("edelDrainBtn"), B == 3);
    SetButtonVisible(W("edelTKOBtn"), B == 4);
    SetButtonVisible(W("edelElectroBtn"), B == 5);
    // 3, 4.
    for (int tag = 1; tag <= 11; ++tag)
        SetPressed(qobject_cast<QAbstractButton *>(W(kTypeButtons[tag])), false);
    // Clears away the panels of the previous element or type; without this they would stay beside
    // the ones shown below.
    HideAllPanels();
    // 5, 6.
    if (typesPanel)
        typesPanel->setEnabled(!cur);
    // gNil stands for no element and fails the geometry tests below.
    const TGeometryType geom = cur ? ObjTypes()[cur->ObjType()].GeomType : gNil;
    SetEnabled(opTransformBtn, cur != nullptr);
    SetEnabled(opRotateBtn, cur != nullptr);
    SetEnabled(opVertexBtn, cur && (geom == gPolygon || geom == gPolyline));
    // Only a stored obPotr can be divided; Save treats an Id below 1 as a new element.
    SetEnabled(opDevideBtn, cur && cur->ObjType() == obPotr && cur->Id() > 0);
    SetEnabled(opSetLinkBtn, !cur && B == 4);
    // Deleting and linking start without an element in edit, the reverse of the four operations
    // above.
    SetEnabled(opDeleleBtn, !cur);
    // 7.
    if (cur) {
        // A current element exists only with a manager, so ObjectsManadger is used without a test
        // in this branch.
        switch (ObjectsManadger->CurrObjMode()) {
        case omRotate: SetPressed(opRotateBtn, true); break;
        case omVertex: SetPressed(opVertexBtn, true); break;
        case omDevide: SetPressed(opDevideBtn, true); break;
        case omMove: SetPressed(opTransformBtn, true); break;
        case omGeomRect: break;
        }
        if (ObjTypes()[cur->ObjType()].has_Cap)
            ShowPanel(eptCaption);
        if (ObjectsManadger->CurrObjMode() == omRotate)
            ShowPanel(eptRotate);
        if (ObjectsManadger->CurrObjMode() == omVertex)
            ShowPanel(eptVertex);
        if (geom == gPolygon)
            ShowPanel(eptGroup);
        // The pause lasts as long as the element is in edit. Save and Cancel lift it, and any new
        // way of ending an edit has to do the same.
        ObjectsManadger->PauseSynhro(true);
        ShowPanel(eptSave);
    } else {
        for (QAbstractButton *b : {opTransformBtn.data(), opVertexBtn.data(), opRotateBtn.data(), opDevideBtn.data()})
            SetPressed(b, false);
        // The sets are compared as a whole, so the button is pressed only if mdDelete is the sole
        // mode set.
        SetPressed(opDeleleBtn, SchemState.fMode == TSchemModeSet{mdDelete});
        SetPressed(opSetLinkBtn, SchemState.fMode == TSchemModeSet{mdSetLink});
    }
    // 8.
    const TObjType t = ChosenType();
    // The type buttons disappear only while an element is in edit and a type is chosen.
    SetShown(typesPanel, t == obNil || !cur);
    // 9.
    auto press = [](int tag) { SetPressed(qobject_cast<QAbstractButton *>(W(kTypeButtons[tag])), true); };
    // For panels that offer new elements, which make sense only with none in edit. Panels with an
    // element's own settings, such as eptLines and eptText, go through ShowPanel directly and
    // appear in both cases.
    auto idle = [&](TEditorPanelType p) {
        if (!cur)
            ShowPanel(p);
    };
    switch (t) {
    case obNil: break;
    case obBuild:
    case obPotr: press(1); idle(eptConfig); break;
    case obTruba:
    case obHVSTruba:
    case obDrTruba: press(2); idle(eptPipes); break;
    case obTKam:
    case obBackKlapan:
    case obShaiba:
    case obRegul:
    case obRegulDH:
    case obZad:
    case obPeremuchka:
    case obSchetchik:
    case obUsel: press(3); idle(eptUsels); break;
    case obPNS:
        // obPNS belongs to two panels: bases 0 and 1 lead to eptIstoks, base 2 to eptHVS. For any
        // other base, -1 included, no type button is pressed and no panel is shown.
        if (B == 0 || B == 1) {
            press(4);
            idle(eptIstoks);
        } else if (B == 2) {
            press(11);
            idle(eptHVS);
        }
        break;
    case obKotel:
    case obCTP: press(4); idle(eptIstoks); break;
    case obReservuar:
    case obPozhGidr: press(11); idle(eptHVS); break;
    case obDrKolodec:
    case obDrClear:
    case obDrSeeWell: press(8); idle(eptDrain); break;
    case obTKOKonteiner:
    case obTKOKeeper:
    case obTKONeutralizer:
    case obTKOUtiler:
    case obTKOImport:
    case obTKORoad: press(9); idle(eptOthodu); break;
    case obEL_TP:
    case obEL_IST:
    case obEL_Opora:
    case obEL_Mufta:
    case obEL_Truba:
    case obEL_ComApparat:
    case obEL_VRU:
    case obEL_AirLine:
    case obEL_KabLine: press(10); idle(eptElectro); break;
    case obLine: press(5); ShowPanel(eptLines); break;
    case obTxt: press(6); ShowPanel(eptText); break;
    case obIsoline: press(7); idle(eptGeographic); ShowPanel(eptIsoline); break;
    case obRoad: press(7); idle(eptGeographic); ShowPanel(eptRoad); break;
    case obDistance:
    case obGeoLab:
    case obKadastr:
    case obSymbol: press(7); idle(eptGeographic); break;
    }
    // 10.
    SetButtonVisible(W("edelElectroBtn"), false);
}

// Stores the element in edit and returns to editing with nothing in hand. An unfinished
// omGeomRect, a failed IsValid or a failed SaveToBase returns early, before SetInEdit(false) and
// the reset, so the user can correct the element and save again. Without a current element only
// the state and the display are reset.
void TEditorManager::Save()
{
    TSchemObject *cur = Curr();
    bool isNew = false;
    if (cur) {
        if (ObjectsManadger->CurrObjMode() == omGeomRect) {
            ShowMessage(QStringLiteral("Завершите операцию создания геометрии элемента!"));
            return;
        }
        if (!cur->IsValid(true))
            return;
        // Read before SaveToBase, because afterwards the element may already carry its stored id
        // and no longer look new.
        isNew = cur->Id() < 1;
        if (!cur->SaveToBase(true))
            return;
        cur->SetInEdit(false);
        if (isNew && ParamSet.IsNewPassport)
            cur->GetInfo();
    }
    SchemState.InitOpers(mdEdit, !isNew);
    UpdateStatus(true);
    // Must follow UpdateStatus, which would set the pause again if there were still a current
    // element.
    if (ObjectsManadger)
        ObjectsManadger->PauseSynhro(false);
    CallHook(SchemHooks.RefreshNavigation);
    CallHook(UpdateNavigationHook, true);
    CallHook(MainServices.UpdateSchemWindows);
}

void TEditorManager::Cancel()
{
    if (TSchemObject *cur = Curr()) {
        // Noted before CancelChange, because cur is used after that call only if it was stored;
        // for a new element it must not be touched again.
        const bool stored = cur->Id() >= 0;
        if (TSchemObjectsArr *arr = ObjectsManadger->Objects(cur->ObjType()))
            arr->CancelChange(cur);
        if (stored)
            cur->SetInEdit(false);
    }
    SchemState.InitOpers(mdEdit, true);
    // As after saving, the edit mode goes back to omMove.
    UpdateStatus(true);
    if (ObjectsManadger)
        ObjectsManadger->PauseSynhro(false);
    CallHook(MainServices.UpdateSchemWindows);
}

// Gives a new text, line, isoline or road the settings now standing in the panel's controls. A
// control that is missing, or whose content cannot be used, leaves the element's own value in
// place.
void TEditorManager::SetNewElement(TSchemObject *_Obj)
{
    if (auto *t = dynamic_cast<TTextObject *>(_Obj)) {
        if (auto *e = qobject_cast<QLineEdit *>(W("edFontNameEdit")); e && !e->text().trimmed().isEmpty())
            t->SetFontName(e->text().trimmed());
        if (auto *e = qobject_cast<QLineEdit *>(W("edTextSizeEdit"))) {
            bool ok = false;
            // Only a whole number above zero is taken: "14" sets the height, while "12.5" fails in
            // toInt and the height stays.
            if (const int h = e->text().trimmed().toInt(&ok); ok && h > 0)
                t->SetFontHeight(h);
        }
        t->SetFontColor(ShapeColor("edTextColorShape", false, t->FontColor()));
        t->SetFontIsBold(ActionChecked("acEditorTextBold", t->FontIsBold()));
        t->SetFontIsItalic(ActionChecked("acEditorTextItalic", t->FontIsItalic()));
        t->SetFontIsUnderline(ActionChecked("acEditorTextUnderline", t->FontIsUnderline()));
        return;
    }
    auto *pp = dynamic_cast<TPolyPixObject *>(_Obj);
    if (!pp)
        return;
    auto colours = [&](const char *shape) {
        pp->SetColBorder(ShapeColor(shape, true, pp->ColBorder()));
        pp->SetColBgnd(ShapeColor(shape, false, pp->ColBgnd()));
    };
    auto width = [&](const char *field) {
        // The present Tol is passed as the default, so an empty or invalid width changes nothing.
        if (auto *e = qobject_cast<QLineEdit *>(W(field)))
            pp->SetTol(FieldNumber(e->text(), pp->Tol()));
    };
    switch (_Obj->ObjType()) {
    case obLine:
        width("edLineWidthEdit");
        // An index of -1 means that nothing is selected; without the test the cast would turn it
        // into line type 255.
        if (auto *cb = qobject_cast<QComboBox *>(W("edTypeLineCB")); cb && cb->currentIndex() >= 0)
            pp->SetLineType(std::uint8_t(cb->currentIndex()));
        colours("edLineColorShape");
        break;
    case obIsoline:
        width("edIsolineWidthEdit");
        colours("edIsolineColorShape");
        break;
    case obRoad:
        width("edRoadWidthEdit");
        colours("edRoadColorShape");
        break;
    default: break;
    }
    // Comes after all the setters, and is reached for the types of the default case too.
    _Obj->EndUpdate(true);
}

// ---------------------------------------------------------------------------------------------
// Installation
// ---------------------------------------------------------------------------------------------

void InstallEditorManager()
{
    // The main window's controls: a widget by its object name (a ribbon button also by its
    // action's), actions through the main window.
    EditorControls.Action = [](const QString &Name) { return MainServices.Action ? MainServices.Action(Name) : nullptr; };
    // Starts from the parent of acEditObjMode, taken as the main window, so nothing is found until
    // that action exists. The search runs from cheap to costly: a group by caption, a widget by
    // object name, a button already made, and last the building of ribbon pages.
    EditorControls.Widget = [](const QString &Name) -> QWidget * {
        QAction *edit = EditorControls.Action(QStringLiteral("acEditObjMode"));
        auto *main = edit ? qobject_cast<QWidget *>(edit->parent()) : nullptr;
        if (!main)
            return nullptr;
        // A group: by its caption on the editor page.
        if (const QString caption = GroupCaption(Name); !caption.isEmpty()) {
            auto *ribbon = main->findChild<TRibbon *>();
            TRibbonPage *page = ribbon ? ribbon->Page(ribbon->IndexOf(QStringLiteral("Редактор"))) : nullptr;
            if (page)
                for (TRibbonGroup *g : page->Groups())
                    if (g->Caption() == caption)
                        return g;
            // A known group name that is not on the page ends the search here; it is not tried as
            // an object name.
            return nullptr;
        }
        if (auto *w = main->findChild<QWidget *>(Name))
            return w;
        // A button is made with its page: the editor's own first, then any.
        const QString button = QStringLiteral("btn_") + Name;
        auto *w = main->findChild<QWidget *>(button);
        // The ribbon is looked for only if the button was not found, so a hit skips the whole
        // block.
        if (auto *ribbon = w ? nullptr : main->findChild<TRibbon *>()) {
            // Making the editor's page alone is enough for its own buttons; the other pages are
            // built only if the second search fails as well.
            if (TRibbonPage *page = ribbon->Page(ribbon->IndexOf(QStringLiteral("Редактор"))))
                page->Make();
            if (!(w = main->findChild<QWidget *>(button))) {
                ribbon->MakePages();
                w = main->findChild<QWidget *>(button);
            }
        }
        return w;
    };
    // The operation buttons the main window has: the element's edit mode by the button's tag.
    const std::pair<const char *, TObjMode> opers[] = {{"edopTransformBtn", omMove}, {"edopRotateBtn", omRotate},
                                                       {"edopVertexBtn", omVertex}, {"edopDevideBtn", omDevide}};
    // The mode is copied into the handler because it runs long after this loop has ended; the
    // explicit m = mode is needed since C++ before C++20 does not allow a structured binding to be
    // captured by name.
    for (const auto &[name, mode] : opers)
        MainHooks.Actions.insert(QString::fromLatin1(name), [m = mode] { EditorManager.OperButton(m); });
    MainHooks.InitEditorManager = [] { EditorManager.Unbind(); };
    MainHooks.EditorShow = [] { EditorManager.Show(); };
    // The result is passed on, so the main window learns when the editor refuses to close.
    MainHooks.EditorClose = [] { return EditorManager.Close(); };
    SchemHooks.EditorSave = [] { EditorManager.Save(); };
    SchemHooks.EditorCancel = [] { EditorManager.Cancel(); };
    SchemHooks.EditorUpdateStatus = [](bool Reset) { EditorManager.UpdateStatus(Reset); };
    // The object model has its own hook for the same refresh, so elements can ask for it without
    // going through SchemHooks.
    SchemObjectLinks.UpdateEditorStatus = [](bool Reset) { EditorManager.UpdateStatus(Reset); };
    SchemObjectLinks.UpdateRotatePanel = [] { EditorManager.UpdatePanel(eptRotate); };
    SchemObjectLinks.SetNewElement = [](TSchemObject *Obj) { EditorManager.SetNewElement(Obj); };
}
