// The main window's editor tab: element-type, vertex and operation buttons, the new-element and
// outline actions, the options and the controls that change the element being edited.
#include "app/MainCForm.h"
#include "app/ribbon/EditorControls.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/TextObject.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/Ribbon.h"
#include "schematic/EditorPanels.h"
#include "schematic/VLCaptionObject.h"
#include "schematic/widgets/PropertiesFrame.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/settings/VLSettings.h"
#include <QAction>
#include <QFontDialog>
#include <QLocale>

// Connects the editor tab's buttons and fields to the element being edited, which the objects
// manager holds and which may be absent. Buttons set the operation or mode in SchemState, the
// current element type and the panel shown by EditorManager; fields write straight to the element
// and then refresh the inspector or the drawing where needed. Two pieces of state tie the handlers
// together: a Tag of 1 on a field marks its text as the user's, and the Tag of the types group
// holds the area type that a later outline will take. BuildEditorControls creates the fields
// before their signals are connected, and WireEditorActions attaches the commands.
std::function<bool(int &Color, QWidget *Parent)> TMainCForm::PickColor = PickColorDialog;
// Family is changed only when the dialog is accepted, so a cancelled choice leaves the caller's
// font as it was.
std::function<bool(QString &Family, QWidget *Parent)> TMainCForm::PickFont = [](QString &Family, QWidget *Parent) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, QFont(Family), Parent, QStringLiteral("Шрифт"),
                                         QFontDialog::ScalableFonts);
    if (ok)
        Family = f.family();
    return ok;
};

namespace {

// Gives none both before the objects manager exists and when nothing is being edited, so callers
// test the result before using it.
TSchemObject *Curr()
{
    return ObjectsManadger ? ObjectsManadger->CurrObj() : nullptr;
}
// None when the current element is of another kind or there is no element, since dynamic_cast
// passes a null pointer through.
TTextObject *CurrText()
{
    return dynamic_cast<TTextObject *>(Curr());
}

void RefreshInspector()
{
    if (TPropsFrame *f = MainPropsFrame())
        f->UpdateValues();
}

// A decimal typed by the user: the locale's separator or a point.
bool ParseTyped(const QString &Text, double &Value)
{
    // The locale is tried first. Under a Russian locale "12,5" is accepted at once, while "12.5"
    // fails there and is then read with a point as 12.5. Value is overwritten even on failure, so
    // callers rely on the result and not on the old number.
    bool ok = false;
    Value = QLocale().toDouble(Text.trimmed(), &ok);
    if (!ok) {
        QString t = Text.trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        Value = t.toDouble(&ok);
    }
    return ok && std::isfinite(Value);
}

// The user typed into the field (the program's own writes keep the tag at 0).
bool UserTyped(const QLineEdit *e)
{
    return e->property("Tag").toInt() == 1;
}

// Decides what NewElementExecute does. Point starts a plain new element; Split does the same but
// divides an edge when that option is on; Area opens the configuration panel and leaves the type
// pending for an outline; Pipe takes its type from the active network's base.
enum class TNewKind { Point, Split, Area, Pipe };

struct TNewElementRow
{
    const char *Action;
    TNewKind Kind;
    TObjType Type;
};

// One row per new-element action; WireEditorActions wires from this table and NewElementExecute
// looks the row up by name, so a new element type needs a row here. The pipe row holds obNil
// because its type is worked out at the click.
constexpr TNewElementRow kNewElements[] = {
    {"acEditorNewGeo", TNewKind::Point, obGeoLab},
    {"acEditorNewIsoline", TNewKind::Point, obIsoline},
    {"acEditorNewDistance", TNewKind::Point, obDistance},
    {"acEditorNewRoad", TNewKind::Point, obRoad},
    {"acEditorNewKadastr", TNewKind::Point, obKadastr},
    {"acEditorNewSymbol", TNewKind::Point, obSymbol},
    {"acEditorNewKotel", TNewKind::Area, obKotel},
    {"acEditorNewCTP", TNewKind::Area, obCTP},
    {"acEditorNewPNS", TNewKind::Area, obPNS},
    {"acEditorNewReservuar", TNewKind::Area, obReservuar},
    {"acEditorNewPipe", TNewKind::Pipe, obNil},
    {"acEditorNewTKOKonteiner", TNewKind::Point, obTKOKonteiner},
    {"acEditorNewTKOKeeper", TNewKind::Area, obTKOKeeper},
    {"acEditorNewTKONeutralizator", TNewKind::Area, obTKONeutralizer},
    {"acEditorNewTKOUtilizer", TNewKind::Area, obTKOUtiler},
    {"acEditorNewTKOExpImp", TNewKind::Point, obTKOImport},
    {"acEditorNewTKOPath", TNewKind::Point, obTKORoad},
    {"acEditorNewDrainClear", TNewKind::Area, obDrClear},
    {"acEditorNewDrainSeeWell", TNewKind::Split, obDrSeeWell},
    {"acEditorNewDrainPerepWell", TNewKind::Split, obDrKolodec},
    {"acEditorNewElectroTP", TNewKind::Area, obEL_TP},
    {"acEditorNewElectroIst", TNewKind::Area, obEL_IST},
    {"acEditorNewElectroOpora", TNewKind::Point, obEL_Opora},
    {"acEditorNewElectroMufta", TNewKind::Split, obEL_Mufta},
    {"acEditorNewElectroTruba", TNewKind::Point, obEL_Truba},
    {"acEditorNewElectroComApp", TNewKind::Split, obEL_ComApparat},
    {"acEditorNewElectroVRU", TNewKind::Split, obEL_VRU},
    {"acEditorNewElectroAirLine", TNewKind::Point, obEL_AirLine},
    {"acEditorNewElectroKabLine", TNewKind::Point, obEL_KabLine},
    {"acEditorNewOtopTK", TNewKind::Split, obTKam},
    {"acEditorNewUsel", TNewKind::Split, obUsel},
    {"acEditorNewRegul", TNewKind::Split, obRegul},
    {"acEditorNewRegulDH", TNewKind::Split, obRegulDH},
    {"acEditorNewBackKlapan", TNewKind::Split, obBackKlapan},
    {"acEditorNewPeremuchka", TNewKind::Split, obPeremuchka},
    {"acEditorNewShaiba", TNewKind::Split, obShaiba},
    {"acEditorNewSchetchik", TNewKind::Split, obSchetchik},
    {"acEditorNewGidrant", TNewKind::Split, obPozhGidr},
    {"acEditorText", TNewKind::Point, obTxt},
};

// Ties a vertex button to the operation that is active while the button is pressed.
struct TVertexRow
{
    const char *Button;
    TEditOper Oper;
};
constexpr TVertexRow kVertexButtons[] = {{"edAddVertexEndBtn", opAddPointE},
                                         {"edAddVertexBeginBtn", opAddPointB},
                                         {"edAddVertexEdgeBtn", opAddPointEdge},
                                         {"edDelVertexBtn", opDelPoint},
                                         {"edPenVertexBtn", opPenVertext}};

// The position is the button's tag minus 1, so "edelLinesBtn" at index 4 has tag 5. The order must
// stay, because the tag also serves as the panel index and the pending area type in
// EditorTypeButtonClick. Each name needs an existing action, as the handler uses it unchecked.
constexpr const char *kTypeButtons[] = {"edelPotrBtn",      "edelUchBtn",   "edelUselsBtn",     "edelIstoksBtn",
                                        "edelLinesBtn",     "edelTextBtn",  "edelGeograficBtn", "edelDrainBtn",
                                        "edelTKOBtn",       "edelElectroBtn", "edelHVSBtn"};

} // namespace

// Bases 0 and 1 share one pipe type. Bases without a pipe type here, such as 4 and 5, give obNil.
TObjType PipeTypeOfBase(int Base)
{
    switch (Base) {
    case 0:
    case 1: return obTruba;
    case 2: return obHVSTruba;
    case 3: return obDrTruba;
    default: return obNil;
    }
}

QWidget *TMainCForm::EditorTypesGroup() const
{
    const TRibbonPage *p = MainMenuRibbon->Page(MainMenuRibbon->IndexOf(QStringLiteral("Редактор")));
    return p ? p->Group(QStringLiteral("Типы элементов")) : nullptr;
}

// 0 means that no area type is pending, and it is also the answer while the group cannot be found.
int TMainCForm::PendingAreaType() const
{
    const QWidget *g = EditorTypesGroup();
    return g ? g->property("Tag").toInt() : 0;
}

// The value lives on the group widget alone, so it is not kept when there is no group to hold it.
void TMainCForm::SetPendingAreaType(int Value)
{
    if (QWidget *g = EditorTypesGroup())
        g->setProperty("Tag", Value);
}

void TMainCForm::BuildEditorControls()
{
    // The text is given to the constructor, before any signal is connected, so the starting values
    // reach no handler. Tag 1 makes later edits count as typed by the user.
    auto edit = [this](QLineEdit *&e, const char *name, const QString &text, int width) {
        e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaximumWidth(width);
        e->setProperty("Tag", 1);
    };
    edit(edAngleEdit, "edAngleEdit", QStringLiteral("0"), 60);
    edit(edXCapEdit, "edXCapEdit", QStringLiteral("0"), 60);
    edit(edYCapEdit, "edYCapEdit", QStringLiteral("0"), 60);
    edit(edLineWidthEdit, "edLineWidthEdit", QStringLiteral("1"), 50);
    edit(edRoadWidthEdit, "edRoadWidthEdit", QStringLiteral("1"), 50);
    // a new text's own height
    edit(edTextSizeEdit, "edTextSizeEdit", QStringLiteral("60"), 50);
    edit(edIsolineWidthEdit, "edIsolineWidthEdit", QStringLiteral("2"), 50);
    edit(edFontNameEdit, "edFontNameEdit", QStringLiteral("Arial"), 120);
    edFontNameEdit->setReadOnly(true);
    edFontNameEdit->setToolTip(QStringLiteral("Шрифт надписи(для выбора - щелкните левой клавишей мышки)"));
    // Sends the read-only field's events through this window's eventFilter, since a line edit has
    // no double-click signal to connect to.
    edFontNameEdit->installEventFilter(this);
    edFiguresCB = new QComboBox(this);
    edFiguresCB->setObjectName(QStringLiteral("edFiguresCB"));
    edFiguresCB->setProperty("Tag", 1);
    edTypeLineCB = new TLineTypeCombo(this);
    edTypeLineCB->setProperty("Tag", 1);
    edLineColorShape = new TColorShape(QStringLiteral("edLineColorShape"), this);
    edRoadColorShape = new TColorShape(QStringLiteral("edRoadColorShape"), this);
    edTextColorShape = new TColorShape(QStringLiteral("edTextColorShape"), this);
    edIsolineColorShape = new TColorShape(QStringLiteral("edIsolineColorShape"), this);

    PlaceOnRibbon("Редактор", "Вращение", edAngleEdit, QStringLiteral("Угол"));
    PlaceOnRibbon("Редактор", "Наименование", edXCapEdit, QStringLiteral("X"));
    PlaceOnRibbon("Редактор", "Наименование", edYCapEdit, QStringLiteral("Y"));
    PlaceOnRibbon("Редактор", "Группы", edFiguresCB, QStringLiteral("Фигура"));
    PlaceOnRibbon("Редактор", "Линии и полигоны", edLineWidthEdit, QStringLiteral("Толщина"));
    PlaceOnRibbon("Редактор", "Линии и полигоны", edTypeLineCB, QStringLiteral("Стиль"));
    PlaceOnRibbon("Редактор", "Линии и полигоны", edLineColorShape, QStringLiteral("Цвет"));
    PlaceOnRibbon("Редактор", "Дорога", edRoadWidthEdit, QStringLiteral("Ширина"));
    PlaceOnRibbon("Редактор", "Дорога", edRoadColorShape, QStringLiteral("Цвет"));
    PlaceOnRibbon("Редактор", "Надпись", edTextSizeEdit, QStringLiteral("Размер "));
    PlaceOnRibbon("Редактор", "Надпись", edTextColorShape, QStringLiteral("Цвет"));
    PlaceOnRibbon("Редактор", "Надпись", edFontNameEdit, QStringLiteral("Шрифт"));
    PlaceOnRibbon("Редактор", "Изолиния", edIsolineWidthEdit, QStringLiteral("Толщина"));
    PlaceOnRibbon("Редактор", "Изолиния", edIsolineColorShape, QStringLiteral("Цвет"));
    // The types group's pending area type and the panels hidden at first: MakeRibbonPage.

    connect(edAngleEdit, &QLineEdit::textChanged, this, [this] { RunShowingErrors([this] { edAngleEditChange(); }); });
    connect(edXCapEdit, &QLineEdit::textChanged, this, [this] { edCapEditChange(); });
    connect(edYCapEdit, &QLineEdit::textChanged, this, [this] { edCapEditChange(); });
    // The three width fields share one rule and one setter. Typing "0,5" passes through "0" and
    // "0,", which are ignored because the width must be above 0; only the finished 0.5 reaches the
    // element.
    auto width = [this](QLineEdit *e) {
        connect(e, &QLineEdit::textChanged, this, [e] {
            auto *pp = dynamic_cast<TPolyPixObject *>(Curr());
            double v = 0;
            if (pp && UserTyped(e) && ParseTyped(e->text(), v) && v > 0)
                pp->SetTol(v);
        });
    };
    width(edLineWidthEdit);
    width(edRoadWidthEdit);
    width(edIsolineWidthEdit);
    // This signal also fires when the program changes the list, with -1 when the list is emptied.
    // The index and Tag tests let through a user's choice only.
    connect(edFiguresCB, &QComboBox::currentIndexChanged, this, [this](int i) {
        auto *pp = dynamic_cast<TPolyPixObject *>(Curr());
        if (!pp || i < 0 || edFiguresCB->property("Tag").toInt() != 1)
            return;
        pp->SetActiveFigure(i);
        RefreshInspector();
        UpdateSchemWindows();
    });
    // activated comes only from a user's choice, so no Tag test is needed here. The range 0 to 4
    // also keeps the cast to one byte lossless.
    connect(edTypeLineCB, &QComboBox::activated, this, [](int i) {
        if (auto *pp = dynamic_cast<TPolyPixObject *>(Curr()); pp && i >= 0 && i <= 4)
            pp->SetLineType(std::uint8_t(i));
    });
    for (TColorShape *s : {edLineColorShape, edRoadColorShape, edIsolineColorShape})
        s->OnMouseDown = [this, s](Qt::MouseButton b) { ColorShapeMouseDown(s, b); };
    // Any mouse button picks the text colour here, as a text has no separate border colour on this
    // control. The shape keeps the chosen colour even when no text is being edited.
    edTextColorShape->OnMouseDown = [this](Qt::MouseButton) {
        int c = QColorToColor(edTextColorShape->BrushColor());
        if (!PickColor(c, this))
            return;
        edTextColorShape->SetBrushColor(ColorToQColor(c));
        if (TTextObject *t = CurrText()) {
            t->SetFontColor(c);
            UpdateSchemWindows();
        }
    };
    connect(edTextSizeEdit, &QLineEdit::textChanged, this, [this] {
        bool ok = false;
        // Whole numbers only: "60" is applied, while "12.5", an empty field and 0 leave the height
        // alone.
        const int h = edTextSizeEdit->text().trimmed().toInt(&ok);
        TTextObject *t = CurrText();
        if (t && UserTyped(edTextSizeEdit) && ok && h > 0) {
            t->SetFontHeight(h);
            UpdateSchemWindows();
        }
    });
}

// The left button works on the fill, kept in the brush, and the other buttons on the border, kept
// in the pen. The middle button changes the pen on the control but leaves the element untouched. A
// cancelled dialog changes neither.
void TMainCForm::ColorShapeMouseDown(TColorShape *Shape, Qt::MouseButton Button)
{
    const bool left = Button == Qt::LeftButton;
    int c = QColorToColor(left ? Shape->BrushColor() : Shape->PenColor());
    if (!PickColor(c, this))
        return;
    if (left)
        Shape->SetBrushColor(ColorToQColor(c));
    else
        Shape->SetPenColor(ColorToQColor(c));
    TSchemObject *cur = Curr();
    if (!cur || Button == Qt::MiddleButton)
        return;
    if (left)
        cur->SetColBgnd(c);
    else
        cur->SetColBorder(c);
    UpdateSchemWindows();
}

void TMainCForm::edFontNameEditDblClick()
{
    QString family = edFontNameEdit->text();
    if (!PickFont(family, this))
        return;
    // Goes through WriteEditorField so that the new text counts as the program's. The field takes
    // the family even when no text is being edited.
    WriteEditorField(edFontNameEdit, family);
    if (TTextObject *t = CurrText()) {
        t->SetFontName(family);
        UpdateSchemWindows();
    }
}

void TMainCForm::edAngleEditChange()
{
    const QString t = edAngleEdit->text().trimmed();
    TSchemObject *cur = Curr();
    // An empty field and a lone minus are steps on the way to a number, so they are passed over
    // without an error message.
    if (UserTyped(edAngleEdit) && !t.isEmpty() && t != QLatin1String("-") && cur) {
        double angle = 0;
        if (!ParseTyped(t, angle)) {
            ShowMessage(QStringLiteral("Ошибка значения угла поворота!"));
        } else {
            // The field names an absolute angle but Rotate takes a difference: with the element at
            // 30 and 90 typed, it turns by 60.
            cur->Rotate(angle - cur->GetAngle());
            // the text the user typed stays while it names the angle the element took
            double shown = 0;
            // Comparing numbers and not strings lets "45.0" stand for 45, so the cursor is not
            // disturbed during typing. If the element took another angle, the field is rewritten
            // with it, marked as the program's so that it causes no second turn.
            if (!ParseTyped(edAngleEdit->text(), shown) || shown != cur->GetAngle())
                WriteEditorField(edAngleEdit, QString::number(cur->GetAngle(), 'g', 10));
            UpdateSchemWindows();
        }
    }
    // Runs for the program's own writes and for rejected input too, so the inspector shows the
    // angle the element really has.
    RefreshInspector();
}

void TMainCForm::edCapEditChange()
{
    // The field is known only through sender(), so this works as a signal handler; called
    // directly, it just refreshes the inspector.
    auto *e = qobject_cast<QLineEdit *>(sender());
    TSchemObject *cur = Curr();
    const QString t = e ? e->text().trimmed() : QString();
    double x = 0, y = 0;
    // A caption position needs both coordinates. Changing X moves nothing until Y also holds a
    // number, and the other way round.
    if (e && UserTyped(e) && cur && cur->CapObj && !t.isEmpty() && t != QLatin1String("-") &&
        ParseTyped(edXCapEdit->text(), x) && ParseTyped(edYCapEdit->text(), y)) {
        cur->CapObj->UpdatePos(true, TRealPoint{x, y});
        UpdateSchemWindows();
    }
    RefreshInspector();
}

// Tag must be 1 to 11, because it indexes kTypeButtons without a check. Pressing the button shows
// its panel and sets the pending area type; releasing it hides the panel and clears that type to
// 0.
void TMainCForm::EditorTypeButtonClick(int Tag)
{
    QAction *a = Action(QString::fromLatin1(kTypeButtons[Tag - 1]));
    // the reset refreshes the editor ribbon, which releases the type buttons: the click's state
    // is kept
    const bool down = a->isChecked();
    SchemState.InitOpers(mdEdit, true);
    SchemState.Privyazka.tip = TPrivyazkaType::ptNil;
    a->setChecked(down);
    if (down) {
        // The delete button is released, so that it does not stay pressed beside the newly chosen
        // element type.
        if (QAction *del = Action(QStringLiteral("edopDeleteBtn")); del->isChecked())
            del->setChecked(false);
        EditorManager.HideAllPanels();
        // Tags 1 and 5 share the configuration panel, and the pending type tells their uses apart:
        // tag 1 gives 1 with an active network and 5 without, tag 5 gives 6. Other tags open the
        // panel of their own index.
        if (Tag == 1) {
            SetPendingAreaType(ObjectsManadger->ActiveNetwork.Id > 0 ? 1 : 5);
            EditorManager.ShowPanel(eptConfig);
        } else if (Tag == 5) {
            SetPendingAreaType(6);
            EditorManager.ShowPanel(eptConfig);
        } else {
            SetPendingAreaType(Tag);
            EditorManager.ShowPanelByIndex(Tag);
        }
    } else {
        if (Tag == 1 || Tag == 5)
            EditorManager.HidePanel(eptConfig);
        else
            EditorManager.HidePanelByIndex(Tag);
        SetPendingAreaType(0);
    }
}

// Starts or stops drawing a new element. An unknown name, or one without an action, does nothing.
void TMainCForm::NewElementExecute(const QString &Name)
{
    const TNewElementRow *row = nullptr;
    for (const TNewElementRow &r : kNewElements)
        if (Name == QLatin1String(r.Action))
            row = &r;
    QAction *a = Action(Name);
    if (!row || !a)
        return;
    // The handler flips the mark itself and the code below reads the new state, whereas the type
    // buttons arrive with theirs already changed.
    a->setChecked(!a->isChecked());
    if (!a->isChecked()) {
        // A second click on the pressed action drops the operation and returns to editing. An area
        // element must also clear its pending type, or the next outline would still take it.
        SchemState.InitOpers(mdEdit, true);
        if (row->Kind == TNewKind::Area) {
            SetPendingAreaType(0);
            EditorManager.HidePanel(eptConfig);
        }
        return;
    }
    switch (row->Kind) {
    case TNewKind::Point:
    case TNewKind::Split:
        ObjectsManadger->SetCurrObjType(row->Type);
        // With edge division on, a Split element divides the edge it is placed on; a Point element
        // uses opNew whatever the option says.
        SchemState.SetOper(row->Kind == TNewKind::Split && ParamSet.IsDevideEdges ? opDevideUch : opNew);
        break;
    case TNewKind::Area:
        // No element type is set yet. The TypeInd stored here is turned back into a type by
        // NewOutlineExecute when the user picks a rectangle or polygon.
        SetPendingAreaType(ObjTypes()[row->Type].TypeInd);
        EditorManager.ShowPanel(eptConfig);
        break;
    case TNewKind::Pipe:
        SchemState.SetOper(opNew);
        ObjectsManadger->SetCurrObjType(PipeTypeOfBase(ObjectsManadger->ActiveNetwork.Base));
        break;
    }
}

// Begins an area's outline, as a rectangle or point by point, and resolves the pending area type
// to an element type. Clicking the pressed action again returns to plain editing.
void TMainCForm::NewOutlineExecute(bool Rect)
{
    QAction *a = Action(QString::fromLatin1(Rect ? "acEditorNewRect" : "acEditorNewPoly"));
    a->setChecked(!a->isChecked());
    if (!a->isChecked()) {
        SchemState.InitOpers(mdEdit, true);
        return;
    }
    SchemState.SetOper(Rect ? opGeomRect : opNew);
    TObjType type = obNil;
    const int pending = PendingAreaType();
    if (pending > 0) {
        try {
            // Takes the lowest-numbered type whose TypeInd equals the pending value. With nothing
            // pending, no match or a failed lookup, the type is obNil, so an earlier element type
            // is not carried over.
            for (int i = 0; i <= 45; ++i)
                if (ObjectsManadger->GetObjsArray(i).TypeInd == pending) {
                    type = TObjType(i);
                    break;
                }
        } catch (const std::exception &) {
            type = obNil;
        }
    }
    ObjectsManadger->SetCurrObjType(type);
}

void TMainCForm::WireEditorActions()
{
    for (int tag = 1; tag <= 11; ++tag)
        WireAction(QString::fromLatin1(kTypeButtons[tag - 1]), [this, tag] { EditorTypeButtonClick(tag); });
    for (const TVertexRow &r : kVertexButtons)
        WireAction(QString::fromLatin1(r.Button), [this, name = QString::fromLatin1(r.Button), op = r.Oper] {
            SchemState.SetOper(Action(name)->isChecked() ? op : opNil);
            UpdateSchemWindows();
        });
    for (const TNewElementRow &r : kNewElements)
        WireAction(QString::fromLatin1(r.Action), [this, name = QString::fromLatin1(r.Action)] { NewElementExecute(name); });
    WireAction(QStringLiteral("acEditorNewRect"), [this] { NewOutlineExecute(true); });
    WireAction(QStringLiteral("acEditorNewPoly"), [this] { NewOutlineExecute(false); });
    // Linking works on no element in edit, so a current one is cancelled before the mode changes.
    // When the button is released, the reset has already restored editing and the transform button
    // is triggered in its place.
    WireAction(QStringLiteral("edopSetLinkBtn"), [this] {
        if (Curr())
            EditorManager.Cancel();
        SchemState.InitOpers(mdEdit, true);
        if (!Action(QStringLiteral("edopSetLinkBtn"))->isChecked()) {
            Action(QStringLiteral("edopTransformBtn"))->trigger();
            return;
        }
        EditorManager.HideAllPanels();
        SchemState.SetMode(TSchemModeSet{mdSetLink});
        UpdateSchemWindows();
    });
    WireAction(QStringLiteral("acEditorSave"), [this] { RunShowingErrors([] { EditorManager.Save(); }); });
    WireAction(QStringLiteral("acEditorCancel"), [this] { RunShowingErrors([] { EditorManager.Cancel(); }); });
    WireAction(QStringLiteral("acEditorNeedPassport"),
               [this] { ParamSet.IsNewPassport = Action(QStringLiteral("acEditorNeedPassport"))->isChecked(); });
    WireAction(QStringLiteral("acEditorDevidePipe"),
               [this] { ParamSet.IsDevideEdges = Action(QStringLiteral("acEditorDevidePipe"))->isChecked(); });
    // Pairs each snap action with its flag in ParamSet.Privyazka, so that the handlers below and
    // acUpdate_Privyazki use one list and cannot drift apart.
    const std::pair<const char *, bool TPrivyazkaParams::*> snaps[] = {
        {"ac_Privyazka_byVertex", &TPrivyazkaParams::byVertex},   {"ac_Privyazka_bySegCenter", &TPrivyazkaParams::bySegCenter},
        {"ac_Privyazka_byCenter", &TPrivyazkaParams::byCenter},   {"ac_Privyazka_byCross", &TPrivyazkaParams::byCross},
        {"ac_Privyazka_byNear", &TPrivyazkaParams::byNear},       {"ac_Privyazka_byContinue", &TPrivyazkaParams::byContinue},
        {"ac_Privyazka_byNormal", &TPrivyazkaParams::byNormal}};
    for (const auto &[name, member] : snaps)
        WireAction(QString::fromLatin1(name), [this, n = QString::fromLatin1(name), m = member] {
            ParamSet.Privyazka.*m = Action(n)->isChecked();
        });
    // The opposite direction: the stored flags are put back onto the check marks. The table is
    // captured by copy because the local array is gone once wiring ends.
    WireAction(QStringLiteral("acUpdate_Privyazki"), [this, snaps] {
        for (const auto &[name, member] : snaps)
            Action(QString::fromLatin1(name))->setChecked(ParamSet.Privyazka.*member);
    });
    auto rotate = [this](double by) {
        TSchemObject *cur = Curr();
        if (!cur)
            return;
        cur->Rotate(by);
        // Written as the program's text; otherwise edAngleEditChange would take it for typing and
        // handle the same turn again.
        WriteEditorField(edAngleEdit, QString::number(cur->GetAngle(), 'g', 10));
        RefreshInspector();
        UpdateSchemWindows();
    };
    WireAction(QStringLiteral("acEditorRotateLeft"), [rotate] { rotate(-1); });
    WireAction(QStringLiteral("acEditorRotateRight"), [rotate] { rotate(1); });
    // The caption switches between 0 and 90. The action's Tag, not the caption, remembers the last
    // position, and a Tag not set yet reads as 0, so the first click turns it to 90.
    WireAction(QStringLiteral("acEditorRotateCap"), [this] {
        TSchemObject *cur = Curr();
        auto *cap = cur ? dynamic_cast<TVLCaptionObject *>(cur->CapObj) : nullptr;
        if (!cap)
            return;
        QAction *a = Action(QStringLiteral("acEditorRotateCap"));
        const bool turn = a->property("Tag").toInt() == 0;
        cap->SetAngle(turn ? 90 : 0);
        a->setProperty("Tag", turn ? 1 : 0);
        UpdateSchemWindows();
    });
    WireAction(QStringLiteral("acEditorAddFigure"), [this] {
        auto *pp = dynamic_cast<TPolyPixObject *>(Curr());
        if (!pp)
            return;
        pp->NewFigure();
        // The figure list is refilled after the element has changed, so that the selector offers
        // the new figure when the panel opens.
        EditorManager.FillGroupList();
        RefreshInspector();
        EditorManager.ShowPanel(eptConfig);
    });
    WireAction(QStringLiteral("acEditorDelFigure"), [this] {
        auto *pp = dynamic_cast<TPolyPixObject *>(Curr());
        // The question is asked only when there is a figure element to change; "No" leaves it as
        // it is.
        if (!pp || !ShowRequest(QStringLiteral("Удаление активной фигуры. Продолжить?")))
            return;
        pp->DeleteFigure(pp->ActiveFigure());
        EditorManager.FillGroupList();
        RefreshInspector();
        UpdateSchemWindows();
    });
    WireAction(QStringLiteral("acEditorAsGroup"), [this] {
        QAction *a = Action(QStringLiteral("acEditorAsGroup"));
        auto *pp = dynamic_cast<TPolyPixObject *>(Curr());
        if (!pp)
            return;
        // Flipped only once a suitable element is known, so the mark does not change without one.
        a->setChecked(!a->isChecked());
        pp->SetIsGroupEdit(a->isChecked());
        // Single figures cannot be added or deleted while the group is edited as a whole. Deleting
        // also needs more than one figure: with 1 it is disabled, with 2 enabled.
        Action(QStringLiteral("acEditorDelFigure"))->setEnabled(!pp->IsGroupEdit() && pp->FiguresCount() > 1);
        Action(QStringLiteral("acEditorAddFigure"))->setEnabled(!pp->IsGroupEdit());
        RefreshInspector();
        UpdateSchemWindows();
    });
    // The line flags: the check mark flips and goes to the element, which may refuse it.
    auto flag = [this](const char *name, void (TPolyPixObject::*set)(bool), bool (TPolyPixObject::*get)() const) {
        WireAction(QString::fromLatin1(name), [this, n = QString::fromLatin1(name), set, get] {
            QAction *a = Action(n);
            auto *pp = dynamic_cast<TPolyPixObject *>(Curr());
            if (!pp)
                return;
            a->setChecked(!a->isChecked());
            (pp->*set)(a->isChecked());
            // The mark shows what the element reports, so after a refused change it returns to the
            // element's actual state.
            a->setChecked((pp->*get)());
            UpdateSchemWindows();
        });
    };
    flag("acEditorLineOrPoly", &TPolyPixObject::SetIsPolygon, &TPolyPixObject::IsPolygon);
    flag("acEditorLineRound", &TPolyPixObject::SetIsRounded, &TPolyPixObject::IsRounded);
    // The text style: the check mark flips (a new text takes it) and goes to the text in edit.
    auto style = [this](const char *name, void (TTextObject::*set)(bool)) {
        WireAction(QString::fromLatin1(name), [this, n = QString::fromLatin1(name), set] {
            QAction *a = Action(n);
            // Flipped before looking for a text, unlike the line flags, so the style can be chosen
            // with no text in edit.
            a->setChecked(!a->isChecked());
            if (TTextObject *t = CurrText()) {
                (t->*set)(a->isChecked());
                UpdateSchemWindows();
            }
        });
    };
    style("acEditorTextBold", &TTextObject::SetFontIsBold);
    style("acEditorTextItalic", &TTextObject::SetFontIsItalic);
    style("acEditorTextUnderline", &TTextObject::SetFontIsUnderline);
}
