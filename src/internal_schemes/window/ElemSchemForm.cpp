/*
 * Provides the window that shows and edits one internal scheme, plus the functions that open, find
 * and reuse such windows. Events of the drawing area pass through the event filter to
 * SchemWindowProc, which paints from a buffer, handles panning, zooming and selection itself, and
 * turns the remaining mouse and key input into messages for the objects manager. Behaviour depends
 * on two shared states: the mode (viewing, editing, selecting, linking or temporary panning) and,
 * inside editing, the current operation. InstallElemSchemWindows connects the openers to hooks and
 * must run before those hooks are used.
 */
#include "internal_schemes/window/ElemSchemForm.h"
#include "internal_schemes/window/ButtonnedComboBox.h"
#include "internal_schemes/window/GenerateOneLineParams.h"
#include "internal_schemes/window/GostCopyPast.h"
#include "internal_schemes/window/LayersEditForm.h"
#include "internal_schemes/window/PrintGostSchemForm.h"
#include "internal_schemes/cards/GostPassportsManager.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostSchemFigure.h"
#include "internal_schemes/model/GostSchemLoaders.h"
#include "internal_schemes/elements/ElectroShina.h"
#include "model/ObjectsManadger.h"
#include "model/elements/ElemSupport.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "print/template/forms/TsPrintTemplateForm.h"
#include "schematic/OneLineSchems.h"
#include "schematic/ShowerObject.h"
#include "schematic/VLSelectionDrawer.h"
#include "schematic/widgets/PropertiesFrame.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcElemSchem, "velmor.ischeme.window")

namespace {

// Windows in the order they were opened. The constructor adds the window as its last step, so one
// whose construction throws is not listed. The weak pointers turn null with their window, and the
// searches test for that.
QList<QPointer<TElemSchemForm>> &OpenElemSchemForms()
{
    static QList<QPointer<TElemSchemForm>> forms;
    return forms;
}

QToolButton *CreationButton(QWidget *Parent, const QString &Text, const QString &Hint)
{
    auto *b = new QToolButton(Parent);
    b->setText(Text);
    b->setToolTip(Hint);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QLabel *PanelHeader(QWidget *Parent, const QString &Text)
{
    auto *l = new QLabel(Text, Parent);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(0x53, 0x53, 0x53));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
}

} // namespace

// The order matters: the scale is set before the widgets are built, and the buttons and the
// drawing area exist before the manager is created, since the manager is handed this window and
// the switch below changes the buttons. The layer list is filled only after Open.
TElemSchemForm::TElemSchemForm(QWidget *AOwner, int _Id, const QString &_Cap, int _IdParent, TSchemTypes _Type)
    : TVLBaseSchemForm(AOwner), fId(_Id), fIdParent(_IdParent), fIdObject(CurrObjectId), fKind(_Type)
{
    // Closing destroys the window, so a caller must not keep a plain pointer to it past that
    // point.
    setAttribute(Qt::WA_DeleteOnClose);
    MIN_SCALE = 5;
    MAX_SCALE = 500;
    BASE_SCALE = 100;
    setWindowTitle(_Cap);
    fViewParams.iScale = BASE_SCALE;
    CalcViewScale(BASE_SCALE);
    fViewParams.DeltaX = fViewParams.DeltaY = 0;
    BuildLayout();
    const int network = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
    SchemeObjectsManadger = NewGostObjectsManadger(_Type, _Id, fIdObject, network, this, _IdParent);
    // The Tag is the catalogue type code that NewLineType and NewShinaType report: 731 is eobLine,
    // 505 kobLine, 831 eobolLine and 750 eobShina. For stIstok and stKamera the bus button is
    // hidden and gets no Tag.
    switch (_Type) {
    case stElectric:
        ELineBtn->setProperty("Tag", 731);
        ELineBtn->setToolTip(QStringLiteral("Создание новой электролинии"));
        ShinaBtn->setProperty("Tag", 750);
        ShinaBtn->setVisible(true);
        break;
    case stIstok:
    case stKamera:
        ELineBtn->setProperty("Tag", 505);
        ELineBtn->setToolTip(QStringLiteral("Создание нового трубопровода"));
        ShinaBtn->setVisible(false);
        break;
    case stElectricOneLine:
        ELineBtn->setProperty("Tag", 831);
        ELineBtn->setToolTip(QStringLiteral("Создание новой электролинии"));
        ShinaBtn->setProperty("Tag", 750);
        ShinaBtn->setToolTip(QStringLiteral("Добавить ТП на схему"));
        ShinaBtn->setVisible(true);
        break;
    }
    GetSwitchesAreasBtn->setVisible(SchemeObjectsManadger->HasSwitchAreas() && _Type == stElectricOneLine);
    SchemeObjectsManadger->Open();
    UseAlignToGridBtn->setChecked(SchemeObjectsManadger->UseAlignToGrid());
    FillLayersCombo();
    UpdateEditEnabled();
    OpenElemSchemForms().append(this);
}

TElemSchemForm::~TElemSchemForm()
{
    OpenElemSchemForms().removeAll(QPointer<TElemSchemForm>(this));
    OpenElemSchemForms().removeAll(QPointer<TElemSchemForm>());
    PropsFrame->ClearProperties(); // its entries point into the objects
    // Released by hand, after the property frame has been cleared and while the child widgets
    // still exist.
    SchemeObjectsManadger.reset();
}

// A non-zero IdParent asks for the window of that owner element; zero asks for any one-line scheme
// of the object. The first match in opening order wins, and the caller must still check which
// scheme it shows.
TElemSchemForm *TElemSchemForm::FindOpen(int IdParent, int IdObject)
{
    for (const QPointer<TElemSchemForm> &f : OpenElemSchemForms())
        if (f && f->fIdObject == IdObject && (IdParent ? f->fIdParent == IdParent : f->fKind == stElectricOneLine))
            return f;
    return nullptr;
}

TElemSchemForm *TElemSchemForm::FindOpenSchem(int IdSchem, int IdObject)
{
    for (const QPointer<TElemSchemForm> &f : OpenElemSchemForms())
        if (f && f->fIdObject == IdObject && f->fId == IdSchem)
            return f;
    return nullptr;
}

// Runs before the manager exists. Handlers may use it because they read the member when clicked,
// but nothing here may fire them yet, so initial check marks are set before their signals are
// connected.
void TElemSchemForm::BuildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *bar = new QToolBar(this);
    Mods_TB = new QToolBar(this);
    auto *modes = new QActionGroup(this);
    auto modeAction = [&](const QString &text, const QString &hint, TGostFormMode mode) {
        QAction *a = Mods_TB->addAction(text);
        a->setToolTip(hint);
        a->setCheckable(true);
        modes->addAction(a);
        // Connected to triggered, which setChecked does not raise, so SetMode can check these
        // actions without being entered again. The action group unchecks the others.
        connect(a, &QAction::triggered, this, [this, mode] { SetMode(mode); });
        return a;
    };
    Mode_EditBtn = modeAction(QStringLiteral("Ред."), QStringLiteral("Режим редактирования схемы"), gmdEdit);
    Mode_InfoBtn = modeAction(QStringLiteral("Инфо"), QStringLiteral("Режим просмотра паспортов элементов"), gmdInfo);
    Mode_SelectBtn = modeAction(QStringLiteral("Выд."), QStringLiteral("Режим выделения элементов"), gmdSelect);
    Mode_LinkBtn = modeAction(QStringLiteral("Связь"), QStringLiteral("Режим установки связей между элементами"), gmdSetLink);
    Mode_InfoBtn->setChecked(true);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(Mods_TB);
    LayersCB = new TButtonedComboBox(this);
    LayersCB->setObjectName(QStringLiteral("LayersCB"));
    LayersCB->setMinimumWidth(150);
    // Button 0 stands for the layer's lock and button 1 for its visibility; FillLayersCombo and
    // LayersCBButtonPressed rely on these positions.
    LayersCB->Buttons = {{LayersImage(0), LayersImage(1)}, {LayersImage(3), LayersImage(2)}};
    // activated comes only from the user's choice, so FillLayersCombo can move the selection
    // without changing the current layer.
    connect(LayersCB, &QComboBox::activated, this, &TElemSchemForm::LayersCBChange);
    connect(LayersCB, &TButtonedComboBox::ButtonPressed, this, &TElemSchemForm::LayersCBButtonPressed);
    bar->addWidget(LayersCB);
    LayerSB = bar->addAction(QStringLiteral("Слои"));
    LayerSB->setToolTip(QStringLiteral("Редактировать слои"));
    connect(LayerSB, &QAction::triggered, this, &TElemSchemForm::LayerSBClick);
    ShowGridBtn = bar->addAction(QStringLiteral("Сетка"));
    ShowGridBtn->setToolTip(QStringLiteral("Отображать сетку"));
    ShowGridBtn->setCheckable(true);
    ShowGridBtn->setChecked(true);
    connect(ShowGridBtn, &QAction::toggled, this, [this](bool on) {
        fIsShowGrid = on;
        Repaint();
    });
    ShowIntersectsBtn = bar->addAction(QStringLiteral("Пересечения"));
    ShowIntersectsBtn->setToolTip(QStringLiteral("Отображать места пересечения связующих элементов"));
    ShowIntersectsBtn->setCheckable(true);
    ShowIntersectsBtn->setChecked(true);
    connect(ShowIntersectsBtn, &QAction::toggled, this, [this](bool on) { SchemeObjectsManadger->SetIsShowIntersects(on); });
    PrintBtn = bar->addAction(QStringLiteral("Печать"));
    PrintBtn->setToolTip(QStringLiteral("Печать схемы"));
    connect(PrintBtn, &QAction::triggered, this, [this] { ShowPrintGostSchemeForm(this, SchemeObjectsManadger.get()); });
    PrintShablonBtn = bar->addAction(QStringLiteral("Шаблоны"));
    PrintShablonBtn->setToolTip(QStringLiteral("Шаблоны печати"));
    connect(PrintShablonBtn, &QAction::triggered, this, [this] { OpenElemSchemPrintTemplates(this); });
    GetSwitchesAreasBtn = bar->addAction(QStringLiteral("А"));
    GetSwitchesAreasBtn->setToolTip(QStringLiteral("Показать отключенные от электроснабжения зоны"));
    connect(GetSwitchesAreasBtn, &QAction::triggered, this, [this] {
        try {
            SchemeObjectsManadger->ShowSwitchAreas();
        } catch (const ETextError &e) {
            ShowMessage(e.Text());
        }
        Repaint();
    });
    top->addWidget(bar);
    top->addStretch();
    root->addLayout(top);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    SBox = new QWidget(this);
    SBox->setObjectName(QStringLiteral("SBox"));
    SBox->setAttribute(Qt::WA_OpaquePaintEvent);
    SBox->setFocusPolicy(Qt::StrongFocus);
    // Moves without a pressed button must arrive too, for the coordinate readout.
    SBox->setMouseTracking(true);
    SBox->setMinimumSize(200, 150);
    SBox->installEventFilter(this);
    middle->addWidget(SBox, 1);

    ElementsPanel = new QWidget(this);
    ElementsPanel->setMinimumWidth(170);
    auto *panel = new QVBoxLayout(ElementsPanel);
    panel->setContentsMargins(2, 2, 2, 2);
    panel->addWidget(PanelHeader(ElementsPanel, QStringLiteral("Редактор")));
    TextBtn = CreationButton(ElementsPanel, QStringLiteral("Надпись"), QStringLiteral("Создание новой надписи"));
    ELineBtn = CreationButton(ElementsPanel, QStringLiteral("Линия"), QStringLiteral("Создание нового связуещего элемента"));
    ELineBtn->setProperty("Tag", 731);
    FigureBtn = CreationButton(ElementsPanel, QStringLiteral("Фигура"), QStringLiteral("Создание новой геометрической фигуры"));
    ShinaBtn = CreationButton(ElementsPanel, QStringLiteral("Шина"), QStringLiteral("Создание новой шины"));
    ShinaBtn->setVisible(false);
    for (QToolButton *b : {TextBtn, ELineBtn, FigureBtn, ShinaBtn})
        panel->addWidget(b);
    connect(TextBtn, &QToolButton::clicked, this, [this] { CreationButtonClick(TextBtn, ooNewText); });
    connect(ELineBtn, &QToolButton::clicked, this, [this] { CreationButtonClick(ELineBtn, ooNewLine); });
    connect(FigureBtn, &QToolButton::clicked, this, [this] { CreationButtonClick(FigureBtn, ooNewFigure); });
    connect(ShinaBtn, &QToolButton::clicked, this,
            [this] { CreationButtonClick(ShinaBtn, fKind == stElectric ? ooNewShina : ooNewELTP); });
    panel->addWidget(PanelHeader(ElementsPanel, QStringLiteral("Свойства")));
    PropsFrame = new TPropsFrame(ElementsPanel);
    panel->addWidget(PropsFrame, 1);
    panel->addWidget(PanelHeader(ElementsPanel, QStringLiteral("Выравнивание")));
    auto *alignRow = new QHBoxLayout;
    const struct
    {
        const char *text, *hint;
        TVLGroupAlign mode;
    } aligns[] = {{"Л", "Выровнять выделенные элементы по левой границе", vlgaLeft},
                  {"Ц", "Горизонтально выровнять выделенные элементы по центру", vlgaVert},
                  {"П", "Выровнять выделенные элементы по правой границе", vlgaRight},
                  {"В", "Выровнять выделенные элементы по верхней границе", vlgaTop},
                  {"С", "Вертикально выровнять выделенные элементы по центру", vlgaHorz},
                  {"Н", "Выровнять выделенные элементы по нижней границе", vlgaBottom}};
    for (const auto &a : aligns) {
        auto *b = new QToolButton(ElementsPanel);
        b->setText(QString::fromUtf8(a.text));
        b->setToolTip(QString::fromUtf8(a.hint));
        const TVLGroupAlign mode = a.mode;
        connect(b, &QToolButton::clicked, this, [this, mode] {
            SchemeObjectsManadger->SelectionGroup()->AlignElems(mode);
            Repaint();
        });
        alignRow->addWidget(b);
    }
    panel->addLayout(alignRow);
    UseAlignToGridBtn = CreationButton(ElementsPanel, QStringLiteral("Привязка к сетке"), QStringLiteral("Режим привязки к сетке"));
    CreateWithCapBtn = CreationButton(ElementsPanel, QStringLiteral("С надписью"), QStringLiteral("Создание элементов с надписью"));
    CreateWithCapBtn->setChecked(true);
    panel->addWidget(UseAlignToGridBtn);
    panel->addWidget(CreateWithCapBtn);
    connect(UseAlignToGridBtn, &QToolButton::toggled, this, [this](bool on) { SchemeObjectsManadger->SetUseAlignToGrid(on); });
    connect(CreateWithCapBtn, &QToolButton::toggled, this, [this](bool on) { SchemeObjectsManadger->SetCreateElemsWithCap(on); });
    ElementsPanel->setVisible(false);
    middle->addWidget(ElementsPanel);
    root->addLayout(middle, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    auto *scale = new QWidget(status);
    auto *sl = new QHBoxLayout(scale);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(new QLabel(QStringLiteral("Масштаб:"), scale));
    ScaleCB = new QComboBox(scale);
    ScaleCB->setObjectName(QStringLiteral("ScaleCB"));
    ScaleCB->setEditable(true);
    ScaleCB->addItems({QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("100"),
                       QStringLiteral("200"), QStringLiteral("300"), QStringLiteral("400"), QStringLiteral("500")});
    ScaleCB->setCurrentText(QStringLiteral("100"));
    // textActivated is not raised by setCurrentText, so SetScale can write the scale back without
    // coming here again.
    connect(ScaleCB, &QComboBox::textActivated, this, &TElemSchemForm::ScaleCBChange);
    sl->addWidget(ScaleCB);
    sl->addWidget(new QLabel(QStringLiteral("%"), scale));
    status->addWidget(scale);
    CoordLabel = new QLabel(QStringLiteral("Координаты:"), status);
    CoordLabel->setMinimumWidth(200);
    status->addWidget(CoordLabel);
    root->addWidget(status);

    ElemsPopupMenu = new QMenu(this);
    // These actions act on fPopupObj, which is set only while PushPopup runs this menu. In the
    // rotate and mirror messages the second argument is the direction: 0 for left or horizontal, 1
    // for right or vertical.
    Item_Passport = ElemsPopupMenu->addAction(QStringLiteral("Паспорт"), this, [this] { SendElemMessage(elm_PASSPORT, 0, false); });
    Item_Result = ElemsPopupMenu->addAction(QStringLiteral("Результат расчета"), this, [this] { SendElemMessage(elm_RESULT, 0, false); });
    Item_DispArea = ElemsPopupMenu->addAction(QStringLiteral("Зона отключения"), this, [this] { SendElemMessage(elm_DISPAREA, 0, false); });
    ElemsPopupMenu->addSeparator();
    Item_RotateLeft = ElemsPopupMenu->addAction(QStringLiteral("Повернуть влево"), this, [this] { SendElemMessage(elm_ROTATE, 0, true); });
    Item_RotateRight = ElemsPopupMenu->addAction(QStringLiteral("Повернуть вправо"), this, [this] { SendElemMessage(elm_ROTATE, 1, true); });
    ElemsPopupMenu->addSeparator();
    Item_MirrorH = ElemsPopupMenu->addAction(QStringLiteral("Отразить по горизонтали"), this, [this] { SendElemMessage(elm_MIRROR, 0, true); });
    Item_MirrorV = ElemsPopupMenu->addAction(QStringLiteral("Отразить по вертикали"), this, [this] { SendElemMessage(elm_MIRROR, 1, true); });
    ElemsPopupMenu->addSeparator();
    Item_Delete = ElemsPopupMenu->addAction(QStringLiteral("Удалить"), this, [this] { SendElemMessage(elm_DELETE, 0, false); });

    CopyPastPopupMenu = new QMenu(this);
    CopyMenuItem = CopyPastPopupMenu->addAction(QStringLiteral("Копировать"), this, [this] { CopyObjects(false); });
    CutMenuItem = CopyPastPopupMenu->addAction(QStringLiteral("Вырезать"), this, [this] { CopyObjects(true); });
    PastMenuItem = CopyPastPopupMenu->addAction(QStringLiteral("Вставить"), this, [this] { PastObjects(); });
    CopyPastPopupMenu->addSeparator();
    DeleteSelectedMenuItem = CopyPastPopupMenu->addAction(QStringLiteral("Удалить"), this, [this] { SchemeObjectsManadger->DeleteSelected(); });
    resize(800, 600);
}

void TElemSchemForm::CopyObjects(bool _IsCut)
{
    GostCopyPastManager.CopyFrom(*SchemeObjectsManadger, _IsCut);
}

void TElemSchemForm::PastObjects()
{
    try {
        GostCopyPastManager.Past(*SchemeObjectsManadger);
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
    Repaint();
}

// --- Modes ------------------------------------------------------------------------------------

void TElemSchemForm::SetMode(TGostFormMode NewMode)
{
    // Panning is a temporary mode: entering it from editing neither ends the edit nor hides the
    // panel, and coming back keeps the operation in progress. A change from editing to any other
    // mode calls EndEdit first, while fCurrMode still says that editing is on.
    if (NewMode != fCurrMode) {
        SBox->unsetCursor();
        if (fCurrMode == gmdEdit && NewMode != gmdMoveScreen)
            SchemeObjectsManadger->EndEdit();
        ElementsPanel->setVisible(NewMode == gmdEdit || (NewMode == gmdMoveScreen && fCurrMode == gmdEdit)
                                  || (NewMode == gmdMoveScreen && ElementsPanel->isVisible()));
        if (NewMode == gmdEdit) {
            if (fCurrMode != gmdMoveScreen)
                fCurrOper = ooMove;
        } else if (NewMode == gmdMoveScreen) {
            SBox->setCursor(Qt::SizeAllCursor);
        } else {
            fCurrOper = ooNil;
        }
        SchemeObjectsManadger->SetHitObj(nullptr);
        // EndMoveScreen returns to this mode. After that return it holds gmdMoveScreen, which the
        // test for FigureBtn below uses to leave the figure button pressed.
        fOldMode = fCurrMode;
        fCurrMode = NewMode;
        Repaint();
    }
    // Runs even when the mode is unchanged, to bring the buttons in line with the operation.
    // During panning it is skipped, so the toolbar keeps showing the mode to which the window will
    // return.
    if (NewMode != gmdMoveScreen) {
        if (fCurrOper != ooNewLine)
            ELineBtn->setChecked(false);
        if (fCurrOper != ooNewShina && fCurrOper != ooNewELTP)
            ShinaBtn->setChecked(false);
        if (fCurrOper != ooNewText)
            TextBtn->setChecked(false);
        if (fCurrOper != ooNewFigure && fOldMode != gmdMoveScreen)
            FigureBtn->setChecked(false);
        QAction *b = NewMode == gmdEdit ? Mode_EditBtn : NewMode == gmdSelect ? Mode_SelectBtn : NewMode == gmdSetLink ? Mode_LinkBtn : Mode_InfoBtn;
        b->setChecked(true);
    }
}

// Leaving an operation settles the current figure: with fewer than two vertices it is deleted,
// otherwise it is saved. Adding or deleting pivots continues work on the same figure, so a change
// to those two operations skips this. Setting the same operation again does nothing, so the
// repeated presses of a held Ctrl key have no effect.
void TElemSchemForm::SetOper(TGostOperation Value)
{
    if (Value == fCurrOper)
        return;
    if (Value != ooAddPivot && Value != ooDelPivot)
        if (auto *fig = dynamic_cast<TGostSchemFigure *>(SchemeObjectsManadger->CurrObj())) {
            if (fig->VertexCount() < 2)
                fig->DeleteObj(false);
            else
                fig->SaveToBase();
        }
    fCurrOper = Value;
    switch (Value) {
    case ooRotate:
    case ooAddPivot:
    case ooDelPivot:
        SBox->setCursor(Qt::CrossCursor);
        break;
    default:
        SBox->unsetCursor();
        break;
    }
    if (Value == ooNewLine || Value == ooNewText || Value == ooNewShina)
        SchemeObjectsManadger->SetCurrObj(nullptr);
    Repaint();
}

// The click has already changed the button: a first click leaves it checked and starts Oper, a
// second one releases it and returns to ooMove.
void TElemSchemForm::CreationButtonClick(QToolButton *Btn, TGostOperation Oper)
{
    for (QToolButton *b : {TextBtn, ELineBtn, FigureBtn, ShinaBtn})
        if (b != Btn)
            b->setChecked(false);
    SetOper(Btn->isChecked() ? Oper : ooMove);
}

// Going to gmdInfo first ends an edit while the window is still in its old form mode. Outside
// fdFull there is no grid, and the grid button is unchecked as well, so a later change to fdFull
// starts with the grid off.
void TElemSchemForm::SetFormMode(TFormMode Value)
{
    if (Value == fFormMode)
        return;
    SetMode(gmdInfo);
    Mods_TB->setVisible(Value == fdFull);
    fIsShowGrid = Value == fdFull && ShowGridBtn->isChecked();
    ShowGridBtn->setChecked(fIsShowGrid);
    ShowGridBtn->setVisible(Value == fdFull);
    // Set before the next call, which reads it to decide whether editing is allowed.
    fFormMode = Value;
    UpdateEditEnabled();
    Repaint();
}

void TElemSchemForm::UpdateEditEnabled()
{
    const bool can = fFormMode == fdFull && SchemeObjectsManadger->LayerManager()->Length() > 0;
    Mode_EditBtn->setEnabled(can);
    if (!can && fCurrMode == gmdEdit)
        SetMode(gmdInfo);
}

int TElemSchemForm::NewLineType() const
{
    return ELineBtn->property("Tag").toInt();
}

int TElemSchemForm::NewShinaType() const
{
    return ShinaBtn->property("Tag").toInt();
}

void TElemSchemForm::UpdateCursor(Qt::CursorShape Shape)
{
    SBox->setCursor(Shape);
}

// Tolerates a missing frame or manager, so it can be called while the window is still being built.
// With no current object the frame is cleared, so that no entries of the former one stay behind.
void TElemSchemForm::FillPropsFrame()
{
    if (!PropsFrame)
        return;
    if (TGostSchemeObject *o = SchemeObjectsManadger ? SchemeObjectsManadger->CurrObj() : nullptr)
        PropsFrame->FillProperties(o->GetProperties(), o);
    else
        PropsFrame->ClearProperties();
}

void TElemSchemForm::UpdatePropsFrame()
{
    if (PropsFrame)
        PropsFrame->UpdateValues();
}

// While painting is off, PaintMessage does not render the scheme anew; turning it on redraws
// everything to catch up.
void TElemSchemForm::SetSchemPainting(bool On)
{
    fCanPaint = On;
    if (On)
        Repaint();
}

// --- Layers -----------------------------------------------------------------------------------

void TElemSchemForm::FillLayersCombo()
{
    // Item positions equal layer positions in the manager; LayersCBChange and
    // LayersCBButtonPressed look layers up by them. If the current layer is not found, the first
    // item is shown, but its layer is not made current.
    LayersCB->clear();
    TGostLayerManager *lm = SchemeObjectsManadger->LayerManager();
    for (int i = 0; i < lm->Length(); ++i) {
        const TGostLayer *l = lm->GetRefByIndex(i);
        LayersCB->AddItem(l->Caption(), l->Id());
        LayersCB->SetPressed(i, 0, l->Lock());
        LayersCB->SetPressed(i, 1, l->Visible());
    }
    const int cur = lm->GetIndexByRef(lm->Current());
    LayersCB->setCurrentIndex(cur >= 0 ? cur : 0);
}

void TElemSchemForm::LayersCBChange(int Index)
{
    TGostLayerManager *lm = SchemeObjectsManadger->LayerManager();
    if (TGostLayer *l = lm->GetRefByIndex(Index))
        lm->SetCurrent(l);
}

void TElemSchemForm::LayersCBButtonPressed(int ItemIndex, int ButtonIndex)
{
    TGostLayer *l = SchemeObjectsManadger->LayerManager()->GetRefByIndex(ItemIndex);
    if (!l)
        return;
    if (ButtonIndex == 0) {
        l->SetLock(!l->Lock());
    } else if (ButtonIndex == 1) {
        l->SetVisible(!l->Visible());
        Repaint();
    }
    // The combo box has already flipped the pressed button. Both states are now taken from the
    // layer itself, so a change the layer did not accept is undone on screen.
    LayersCB->SetPressed(ItemIndex, 0, l->Lock());
    LayersCB->SetPressed(ItemIndex, 1, l->Visible());
}

void TElemSchemForm::LayerSBClick()
{
    TGostLayerManager *lm = SchemeObjectsManadger->LayerManager();
    const int selected = LayersCB->currentIndex();
    bool uploaded = false;
    {
        TGostLayersEditForm editor(this, lm);
        editor.exec();
        uploaded = editor.UploadLayers();
    }
    FillLayersCombo();
    UpdateEditEnabled();
    // Without an upload the former choice is restored by index, provided the list is still long
    // enough. setCurrentIndex does not raise activated, so the layer must be set by hand with
    // LayersCBChange.
    if (!uploaded && selected >= 0 && selected < LayersCB->count()) {
        LayersCB->setCurrentIndex(selected);
        LayersCBChange(selected);
    }
    Repaint();
}

// --- View -------------------------------------------------------------------------------------

QWidget *TElemSchemForm::DrawArea()
{
    return SBox ? SBox : this;
}

void TElemSchemForm::CalcViewScale(int Scale)
{
    fViewParams.dScale = Scale / 100.0;
    fViewParams.fontScale = fViewParams.dScale;
}

void TElemSchemForm::SetScale(int Value)
{
    TVLBaseSchemForm::SetScale(Value);
    ScaleCB->setCurrentText(QString::number(fViewParams.iScale));
}

// A text that is not a whole number, or is outside 5 to 500, is replaced by the current scale.
// Otherwise the local point in the middle of the area stays where it is: with a width of 800,
// DeltaX 0 and a step from 100 to 200, the middle goes from local 400 to 200, and DeltaX grows by
// (400 - 200) * 2 = 400.
void TElemSchemForm::ScaleCBChange(const QString &Text)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    if (!ok || !isVisible() || v < MIN_SCALE || v > MAX_SCALE) {
        ScaleCB->setCurrentText(QString::number(fViewParams.iScale));
        return;
    }
    const double cx = SBox->width() / 2.0, cy = SBox->height() / 2.0;
    const TRealPoint before = fViewParams.ScreenToLocal(cx, cy);
    fViewParams.iScale = v;
    CalcViewScale(v);
    const TRealPoint after = fViewParams.ScreenToLocal(cx, cy);
    fViewParams.DeltaX -= RoundToInt((after.X - before.X) * fViewParams.dScale);
    fViewParams.DeltaY -= RoundToInt((after.Y - before.Y) * fViewParams.dScale);
    Repaint();
}

// Changes the arguments in place. Local coordinates are rounded directly; screen ones are turned
// into local, rounded and turned back, so they land on the scheme's grid whatever the scale and
// offset. With a step of 5, 12.6 becomes 15 and 12.4 becomes 10.
void TElemSchemForm::AlignToGrid(double &_X, double &_Y, bool _IsGlobal) const
{
    const double g = TGostObjectsManadger::GridStepUnits();
    if (_IsGlobal) {
        TRealPoint p = fViewParams.ScreenToLocal(_X, _Y);
        p = {std::round(p.X / g) * g, std::round(p.Y / g) * g};
        const TRealPoint s = fViewParams.LocalToScreen(p);
        _X = s.X;
        _Y = s.Y;
    } else {
        _X = std::round(_X / g) * g;
        _Y = std::round(_Y / g) * g;
    }
}

// The offset is in screen pixels and is subtracted from scaled local coordinates. A cover from 100
// to 300 at scale 1 in an area 800 wide gives 200 - 400 = -200, which puts local 200 at pixel 400.
// An axis whose bounds are not finite gets offset 0.
void TElemSchemForm::CentreOnCover()
{
    const TRealRect r = SchemeObjectsManadger->GetCoverRect();
    const bool finite = std::isfinite(r.Left) && std::isfinite(r.Right);
    fViewParams.DeltaX = finite ? RoundToInt((r.Left + r.Right) / 2 * fViewParams.dScale) - SBox->width() / 2 : 0;
    fViewParams.DeltaY = std::isfinite(r.Top) && std::isfinite(r.Bottom)
                             ? RoundToInt((r.Top + r.Bottom) / 2 * fViewParams.dScale) - SBox->height() / 2
                             : 0;
    Repaint();
}

int TElemSchemForm::ShowObject(int _Id, int _Type)
{
    BaseElements::TSchemObjectsArr *arr = SchemeObjectsManadger->ElemsArr(GetGostObjType(_Type));
    TGostSchemeObject *o = arr && arr->ObjType() != gobNil ? arr->Find(_Id) : nullptr;
    if (!o)
        return -1;
    fViewParams.DeltaX = RoundToInt(o->MidleX() * fViewParams.dScale - SBox->width() / 2.0);
    fViewParams.DeltaY = RoundToInt(o->MidleY() * fViewParams.dScale - SBox->height() / 2.0);
    Repaint();
    // The new view must be drawn now, before the blink, instead of waiting for the next paint
    // event.
    RenderAllNow();
    BlinkWorldRect(this, o->FrameRect());
    return _Id;
}

void TElemSchemForm::Repaint()
{
    InvalidateAll();
}

void TElemSchemForm::DrawGrid(QPainter &Cnv, const TSchemViewParams &V) const
{
    double d = TGostObjectsManadger::GridStepUnits() * V.dScale;
    // A step that is not positive would keep the loops below from ending.
    if (d <= 0)
        return;
    // Lines closer than 2 pixels are thinned by a whole factor, so those left are still true grid
    // lines: 0.5 becomes 0.5 * 5 = 2.5.
    if (d < 2)
        d *= std::trunc(2 / d) + 1;
    Cnv.save();
    Cnv.setPen(QPen(QColor(0xDC, 0xDC, 0xDC), 1));
    const int w = SBox->width(), h = SBox->height();
    // Gives the first line at or before the edge. An offset of 25 with a step of 10 gives -5, then
    // 5, 15 and so on; floor keeps this right for negative offsets, where -25 also gives -5.
    const auto first = [d](int delta) {
        const double q = delta / d;
        return -(q - std::floor(q)) * d;
    };
    for (double x = first(V.DeltaX); x < w; x += d)
        Cnv.drawLine(QPointF(x, 0), QPointF(x, h));
    for (double y = first(V.DeltaY); y < h; y += d)
        Cnv.drawLine(QPointF(0, y), QPointF(w, y));
    Cnv.restore();
}

void TElemSchemForm::DrawContent(const TSchemViewParams &ViewParams, QPainter &_Cnv, const TRect &_ClipR, double _ClipAngle)
{
    TSchemViewParams v = ViewParams;
    v.Cnv = &_Cnv;
    v.ClipR = _ClipR;
    const QRect clip(_ClipR.Left, _ClipR.Top, _ClipR.Right - _ClipR.Left, _ClipR.Bottom - _ClipR.Top);
    _Cnv.save();
    _Cnv.fillRect(clip, Qt::white);
    if (_ClipAngle != 0) {
        QTransform t;
        t.translate(clip.center().x(), clip.center().y());
        t.rotate(_ClipAngle);
        t.translate(-clip.center().x(), -clip.center().y());
        QPainterPath path;
        path.addPolygon(t.map(QPolygonF(QRectF(clip))));
        _Cnv.setClipPath(path);
    } else {
        _Cnv.setClipRect(clip);
    }
    if (fIsShowGrid)
        DrawGrid(_Cnv, v);
    SchemeObjectsManadger->PaintAll(v);
    _Cnv.restore();
}

// --- Input ------------------------------------------------------------------------------------

bool TElemSchemForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == SBox) {
        // Handlers report failures by throwing ETextError. It is caught here, since an exception
        // must not pass through Qt's event loop; the event then counts as handled. Exceptions of
        // other types are not caught.
        try {
            return SchemWindowProc(Event);
        } catch (const ETextError &e) {
            ShowMessage(e.Text());
            return true;
        }
    }
    return TVLBaseSchemForm::eventFilter(Watched, Event);
}

bool TElemSchemForm::SchemWindowProc(QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::Paint:
        PaintMessage(static_cast<QPaintEvent *>(Event));
        return true;
    case QEvent::Resize:
        ResizeBuffer(SBox->size());
        return false;
    case QEvent::ShortcutOverride: {
        // the window's own keys win over the main window's shortcuts
        auto *k = static_cast<QKeyEvent *>(Event);
        // Accepting the override makes Qt deliver the key as an ordinary press. Ctrl+E and Ctrl+L
        // are then handled in KeyDown, Delete on its release in KeyUp.
        if ((k->modifiers() & Qt::ControlModifier && (k->key() == Qt::Key_E || k->key() == Qt::Key_L)) || k->key() == Qt::Key_Delete)
            k->accept();
        return false;
    }
    case QEvent::KeyPress:
        KeyDown(static_cast<QKeyEvent *>(Event));
        return true;
    case QEvent::KeyRelease:
        // A held key can send repeated releases; passing them on would end a Ctrl or Shift
        // operation while the key is still down.
        if (!static_cast<QKeyEvent *>(Event)->isAutoRepeat())
            KeyUp(static_cast<QKeyEvent *>(Event));
        return true;
    case QEvent::MouseMove:
        MouseMove(static_cast<QMouseEvent *>(Event));
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        MouseButton(static_cast<QMouseEvent *>(Event), Event->type() == QEvent::MouseButtonPress);
        return true;
    // Swallowed, so the second press of a double click does not act as a press; its release still
    // reaches MouseButton.
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::Wheel:
        return Wheel(static_cast<QWheelEvent *>(Event));
    default:
        return false;
    }
}

void TElemSchemForm::PaintMessage(QPaintEvent *Event)
{
    QPainter screen(SBox);
    const QRect area = Event->rect();
    // Three cases: normally the area is rendered and shown; while panning, the saved picture is
    // drawn shifted over white; with painting switched off otherwise, the buffer is shown as it
    // is.
    if (fCanPaint) {
        RenderForPaint(area);
        CopyBuffer(screen, area);
    } else if (fCurrMode == gmdMoveScreen) {
        {
            QPainter b(&bufBMP);
            b.fillRect(bufBMP.rect(), Qt::white);
            moveBMP.Draw(b);
        }
        // The buffer now holds a shifted picture instead of a rendered one, so all of it is marked
        // as pending.
        fPending = QRegion(bufBMP.rect());
        CopyBuffer(screen, area);
    } else {
        CopyBuffer(screen, area);
    }
}

void TElemSchemForm::StartMoveScreen(int X, int Y)
{
    if (fCurrMode == gmdMoveScreen)
        return;
    // The picture must be complete before it is saved as the image to drag, since painting stays
    // off while the view is dragged. The last pointer position is kept so that MouseMove can work
    // in differences.
    RenderAllNow();
    fCanPaint = false;
    moveBMP.Init(&bufBMP, bufBMP.width(), bufBMP.height(), true);
    SetMode(gmdMoveScreen);
    fXposOld = X;
    fYposOld = Y;
}

void TElemSchemForm::EndMoveScreen()
{
    if (fCurrMode == gmdMoveScreen)
        SetMode(fOldMode);
    fCanPaint = true;
    Repaint();
}

void TElemSchemForm::KeyDown(QKeyEvent *Event)
{
    const int key = Event->key();
    const Qt::KeyboardModifiers mods = Event->modifiers();
    TGostSchemeObject *curr = SchemeObjectsManadger->CurrObj();
    // For a bus or a figure Ctrl adds pivots; for other objects, or for none, it means rotation.
    // Alt removes pivots and works for buses only. These operations last while the key is held, as
    // KeyUp takes them back. Shift only changes the cursor here; panning starts with the mouse
    // press.
    const bool busOrFigure = dynamic_cast<TElectro_Shina *>(curr) || dynamic_cast<TGostSchemFigure *>(curr);
    if (key == Qt::Key_Shift) {
        SBox->setCursor(Qt::SizeAllCursor);
    } else if (key == Qt::Key_Control) {
        if (fCurrMode == gmdEdit)
            SetOper(busOrFigure ? ooAddPivot : ooRotate);
    } else if (key == Qt::Key_Alt) {
        if (fCurrMode == gmdEdit && dynamic_cast<TElectro_Shina *>(curr))
            SetOper(ooDelPivot);
    } else if (key == Qt::Key_E && (mods & Qt::ControlModifier)) {
        if (Mode_EditBtn->isEnabled() && Mode_EditBtn->isVisible() && fFormMode == fdFull)
            SetMode(fCurrMode == gmdEdit ? gmdInfo : gmdEdit);
    } else if (key == Qt::Key_L && (mods & Qt::ControlModifier)) {
        SchemeObjectsManadger->ClearSelection();
        Repaint();
    }
}

void TElemSchemForm::KeyUp(QKeyEvent *Event)
{
    const int key = Event->key();
    switch (key) {
    case Qt::Key_Shift:
        if (fCurrMode == gmdMoveScreen)
            EndMoveScreen();
        else
            SBox->unsetCursor();
        fCanPaint = true;
        Repaint();
        return;
    case Qt::Key_Control:
        // Assigned directly, not through SetOper, which would save or delete the current figure at
        // each release of Ctrl.
        if (fCurrOper == ooRotate || fCurrOper == ooAddPivot)
            fCurrOper = ooMove;
        SBox->unsetCursor();
        Repaint();
        return;
    case Qt::Key_Alt:
        if (fCurrMode == gmdEdit) {
            // With Ctrl still down, the operation goes back to the one Ctrl stands for, not to
            // ooMove.
            if (Event->modifiers() & Qt::ControlModifier)
                SetOper(dynamic_cast<TElectro_Shina *>(SchemeObjectsManadger->CurrObj()) ? ooAddPivot : ooRotate);
            else
                SetOper(ooMove);
        }
        return;
    case Qt::Key_Delete:
        // A selected group is deleted as a whole; without one, Delete is passed on below as a key
        // message to the manager.
        if (SchemeObjectsManadger->SelectionGroup()->Length() > 0) {
            SchemeObjectsManadger->DeleteSelected();
            return;
        }
        break;
    default:
        break;
    }
    // The manager is sent Windows key codes. Letters and digits have the same values in Qt, so the
    // default case passes them unchanged; the named keys differ and are listed.
    unsigned vk = 0;
    switch (key) {
    case Qt::Key_Delete:
        vk = VK_DELETE;
        break;
    case Qt::Key_Escape:
        vk = VK_ESCAPE;
        break;
    case Qt::Key_Backspace:
        vk = VK_BACK;
        break;
    case Qt::Key_Left:
        vk = VK_LEFT;
        break;
    case Qt::Key_Right:
        vk = VK_RIGHT;
        break;
    case Qt::Key_Up:
        vk = VK_UP;
        break;
    case Qt::Key_Down:
        vk = VK_DOWN;
        break;
    default:
        vk = unsigned(key);
        break;
    }
    TMessage m = KeyMessage(WM_KEYUP, vk, 0);
    SchemeObjectsManadger->MessageHandler(m);
}

void TElemSchemForm::ShowCoordinates(int X, int Y)
{
    const TRealPoint p = fViewParams.ScreenToLocal(double(X), double(Y));
    // Turns local units into millimetres, taking one unit as one screen pixel: at 96 pixels per
    // inch, 96 units show as 25.4.
    const double k = 25.4 / ScreenPixelsPerInch();
    CoordLabel->setText(QStringLiteral("Координаты X: %1; Y: %2")
                            .arg(std::round(p.X * k * 100) / 100, 0, 'f', 1)
                            .arg(std::round(p.Y * k * 100) / 100, 0, 'f', 1));
}

void TElemSchemForm::MouseMove(QMouseEvent *Event)
{
    int X = Event->position().toPoint().x(), Y = Event->position().toPoint().y();
    if (Event->buttons() != Qt::NoButton) {
        const int cw = SBox->width(), ch = SBox->height();
        // With a button held, the pointer is kept 3 pixels inside the area: in an area 800 wide, X
        // = -5 becomes 3 and 799 becomes 797. The inner maximum keeps the upper limit from falling
        // below the lower one, which std::clamp does not allow.
        const int x = std::clamp(X, 3, std::max(3, cw - 3)), y = std::clamp(Y, 3, std::max(3, ch - 3));
        if (x != X || y != Y)
            QCursor::setPos(SBox->mapToGlobal(QPoint(x, y)));
        if (fCurrMode == gmdSelect && Event->buttons() == Qt::LeftButton && SelectionDrawer.Active())
            SelectionDrawer.Draw(this, X, Y);
    }
    ShowCoordinates(X, Y);
    if (fCurrMode == gmdMoveScreen) {
        // The offset moves against the pointer: 10 pixels to the right lower DeltaX by 10, and the
        // picture follows to the right. Only the saved image is shifted here, and the manager gets
        // no mouse moves while panning.
        fViewParams.DeltaX += fXposOld - X;
        fViewParams.DeltaY += fYposOld - Y;
        moveBMP.Move(X - fXposOld, Y - fYposOld);
        fXposOld = X;
        fYposOld = Y;
        SBox->update();
        return;
    }
    TMessage m = TMessage::Make(WM_MOUSEMOVE, MouseKeyFlags(Event->buttons(), Event->modifiers()), X, Y);
    SchemeObjectsManadger->MessageHandler(m);
}

void TElemSchemForm::MouseButton(QMouseEvent *Event, bool Press)
{
    if (Press)
        SBox->setFocus();
    const QPoint p = Event->position().toPoint();
    const Qt::MouseButton button = Event->button();
    if (button == Qt::MiddleButton) {
        if (Press)
            StartMoveScreen(p.x(), p.y());
        else if (fCurrMode == gmdMoveScreen)
            EndMoveScreen();
        return;
    }
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    // Releasing Ctrl or Alt can leave ooMove although the figure button is still pressed; the next
    // left or right button event goes back to drawing the figure.
    if (fCurrOper == ooMove && FigureBtn->isChecked())
        SetOper(ooNewFigure);
    if (!Press && button == Qt::LeftButton && fCurrMode == gmdMoveScreen) {
        EndMoveScreen();
        return;
    }
    if (Press && button == Qt::LeftButton && Event->modifiers() == Qt::ShiftModifier) {
        StartMoveScreen(p.x(), p.y());
        return;
    }
    if (fCurrMode == gmdMoveScreen)
        return;
    if (fCurrMode == gmdSelect) {
        if (button == Qt::RightButton && Press) {
            const TRealPoint at = fViewParams.ScreenToLocal(double(p.x()), double(p.y()));
            // Remembered before the menu opens, because the pointer will have moved by the time an
            // item is chosen.
            GostCopyPastManager.PastPoint = {RoundToInt(at.X), RoundToInt(at.Y)};
            const bool selected = SchemeObjectsManadger->SelectionGroup()->Length() > 0, full = fFormMode == fdFull;
            CopyMenuItem->setEnabled(selected);
            CutMenuItem->setEnabled(selected && full);
            DeleteSelectedMenuItem->setEnabled(selected && full);
            CopyPastPopupMenu->exec(QCursor::pos());
            return;
        }
        if (button == Qt::LeftButton && Press) {
            // BeginSelect is given the buffer as its picture, so all pending parts must be drawn
            // first.
            RenderAllNow();
            SelectionDrawer.BeginSelect(bufBMP, SBox->width(), SBox->height(), p.x(), p.y());
        } else if (button == Qt::LeftButton && SelectionDrawer.Active()) {
            const Qt::KeyboardModifiers mods = Event->modifiers();
            SelectionDrawer.EndSelect(this, fViewParams, p.x(), p.y(),
                                      [this, mods](TPoint P1, TPoint P2) { SchemeObjectsManadger->MakeObjSelection(P1, P2, mods); });
        }
        Repaint();
        return;
    }
    unsigned code = button == Qt::LeftButton ? (Press ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (Press ? WM_RBUTTONDOWN : WM_RBUTTONUP);
    TMessage m = TMessage::Make(code, MouseKeyFlags(Event->buttons() | (Press ? button : Qt::NoButton), Event->modifiers()), p.x(), p.y());
    SchemeObjectsManadger->MessageHandler(m);
}

bool TElemSchemForm::Wheel(QWheelEvent *Event)
{
    if (fCurrMode == gmdMoveScreen)
        return true;
    // Some platforms report the wheel as horizontal while a modifier such as Alt is held, so the
    // horizontal turn is used when the vertical one is zero.
    const int turn = Event->angleDelta().y() != 0 ? Event->angleDelta().y() : Event->angleDelta().x();
    if (turn == 0)
        return true;
    const bool down = turn < 0;
    const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int step = down ? 25 : -25;
    // Turning the wheel with a button held or with Alt only repaints, so a drag in progress is not
    // upset by a change of view.
    if (Event->buttons() != Qt::NoButton || (mods & Qt::AltModifier)) {
        Repaint();
        return true;
    }
    // Without modifiers a turn changes the scale by 5 percentage points. Shift scrolls by 25
    // pixels sideways and Ctrl up or down; with both, the view moves diagonally.
    if (mods == Qt::NoModifier) {
        SetScale(fViewParams.iScale + (down ? -5 : 5));
        return true;
    }
    if (mods & Qt::ShiftModifier)
        fViewParams.DeltaX += step;
    if (mods & Qt::ControlModifier)
        fViewParams.DeltaY += step;
    Repaint();
    return true;
}

// --- Element menu -----------------------------------------------------------------------------

void TElemSchemForm::PushPopup(TGostSchemeObject *Obj, TGostObjType Row)
{
    const bool info = fCurrMode == gmdInfo, edit = fCurrMode == gmdEdit;
    Item_Passport->setVisible(info);
    Item_Result->setVisible(info);
    for (QAction *a : {Item_RotateLeft, Item_RotateRight, Item_MirrorH, Item_MirrorV, Item_Delete})
        a->setVisible(edit);
    // only the classes that work out a zone offer it (the substation's switching device has none)
    Item_DispArea->setVisible(Row == eobPoint || Row == eobolComutator);
    // exec returns after the chosen action has run, so SendElemMessage finds the object here
    // during that time. The action may have deleted it, so after exec the pointer is only cleared
    // and must not be followed.
    fPopupObj = Obj;
    ElemsPopupMenu->exec(QCursor::pos());
    fPopupObj = nullptr;
}

void TElemSchemForm::SendElemMessage(unsigned Msg, unsigned WParam, bool AsCurrent)
{
    TGostSchemeObject *o = fPopupObj;
    if (!o)
        return;
    TMessage m;
    m.Msg = Msg;
    m.WParam = WParam;
    // Nothing touches the object after this message, which matters because elm_DELETE comes this
    // way.
    if (!AsCurrent) {
        o->MessageHandler(m);
        Repaint();
        return;
    }
    TGostSchemeObject *before = SchemeObjectsManadger->CurrObj();
    // The object is made current only for the message. The former one is put back on success and
    // on failure alike, and an error still travels on to the caller.
    SchemeObjectsManadger->SetCurrObj(o);
    try {
        o->MessageHandler(m);
    } catch (...) {
        SchemeObjectsManadger->SetCurrObj(before);
        throw;
    }
    SchemeObjectsManadger->SetCurrObj(before);
    Repaint();
}

// --- Life -------------------------------------------------------------------------------------

void TElemSchemForm::showEvent(QShowEvent *Event)
{
    TVLBaseSchemForm::showEvent(Event);
    // The area has its real size only once the window is shown, so centring waits for the first
    // show. Later shows keep the view the user left.
    if (fShown)
        return;
    fShown = true;
    ResizeBuffer(SBox->size());
    CentreOnCover();
    SBox->setFocus();
}

// A failed save is reported but does not stop the window from closing. Once the close is accepted
// the window leaves the list at once: its deletion may come later, and until then FindOpen must
// not return it.
void TElemSchemForm::closeEvent(QCloseEvent *Event)
{
    // the edit ends as leaving the edit mode ends it: the element being edited is saved
    try {
        SetOper(ooMove);
        SchemeObjectsManadger->EndEdit();
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
    TVLBaseSchemForm::closeEvent(Event);
    if (Event->isAccepted()) {
        OpenElemSchemForms().removeAll(QPointer<TElemSchemForm>(this));
        // The window's cards go with it, unsaved.
        if (TGostPassportsManager *cards = SchemeObjectsManadger->PassportsManager())
            cards->CloseEverything();
    }
}

// --- Openers ----------------------------------------------------------------------------------

namespace {

// Matches the two enumerations by name, so their numeric values need not agree.
TSchemTypes SchemTypeOf(TElemSchemKind Kind)
{
    switch (Kind) {
    case TElemSchemKind::stKamera:
        return stKamera;
    case TElemSchemKind::stIstok:
        return stIstok;
    case TElemSchemKind::stElectric:
        return stElectric;
    case TElemSchemKind::stElectricOneLine:
        break;
    }
    return stElectricOneLine;
}

TElemSchemForm *NewElemSchemForm(TSchemTypes Kind, int IdParent, const QString &Caption, int SchemId, bool ViewOnly)
{
    // One-line schemes have no owner element: their windows differ by the scheme.
    TElemSchemForm *open = Kind == stElectricOneLine ? TElemSchemForm::FindOpenSchem(SchemId, CurrObjectId) : TElemSchemForm::FindOpen(IdParent, CurrObjectId);
    // FindOpen matches by owner only, so the scheme number is compared here; the same owner with
    // another scheme gets a new window. A window that is reused keeps its own form mode, and
    // ViewOnly has no effect on it.
    if (open && open->SchemId() == SchemId) {
        open->raise();
        return open;
    }
    TElemSchemForm *made = nullptr;
    // Locals are captured by reference, so OpenMDIForm must call this before it returns. If it
    // does not call it, made stays null and so does the result.
    auto create = [&](QWidget *Owner) -> QWidget * {
        made = new TElemSchemForm(Owner, SchemId, Caption, IdParent, Kind);
        if (ViewOnly)
            made->SetFormMode(fdView);
        return made;
    };
    const QString name = QStringLiteral("ElemSchem_%1_%2").arg(CurrObjectId).arg(SchemId);
    if (MainServices.OpenMDIForm)
        MainServices.OpenMDIForm(name, create);
    else
        create(nullptr);
    if (made)
        made->show();
    return made;
}

} // namespace

void InstallElemSchemWindows()
{
    InstallOneLineGeneration();
    ElemWindowLinks.NewElemSchem = [](TElemSchemKind Kind, int IdParent, const QString &Caption, int SchemId, bool ViewOnly) {
        return NewElemSchemForm(SchemTypeOf(Kind), IdParent, Caption, SchemId, ViewOnly);
    };
    ElemWindowLinks.FocusElemSchem = [](int IdElem) -> TElemSchemForm * {
        // An IdElem of 0 finds any open one-line scheme of the current object. A null result means
        // that no such window is open; none is created here.
        TElemSchemForm *f = TElemSchemForm::FindOpen(IdElem, CurrObjectId);
        if (f) {
            f->show();
            f->raise();
            f->activateWindow();
        }
        return f;
    };
    ElemWindowLinks.ShowInElemSchem = [](TElemSchemForm *Form, int ChildId, int ChildTip) {
        if (Form)
            Form->ShowObject(ChildId, ChildTip);
    };
    // The cards of a scheme window are hidden when its tab is left and shown when it is chosen.
    MainHooks.ShowFormCards = [](QWidget *Form, bool Visible) {
        auto *w = qobject_cast<TElemSchemForm *>(Form);
        if (TGostPassportsManager *cards = w && w->Manadger() ? w->Manadger()->PassportsManager() : nullptr)
            Visible ? cards->ShowEverything() : cards->HideEverything();
    };
    OneLineSchemLinks.Open = [](QWidget *, bool Substation, int IdParent, const QString &Caption, int Id) {
        // A one-line scheme is passed with owner 0. A fn_Edit access below 2 opens a new window
        // for viewing only; from 2 upwards it keeps the form mode it was built with.
        NewElemSchemForm(Substation ? stElectric : stElectricOneLine, Substation ? IdParent : 0, Caption, Id,
                         GetAccType(QStringLiteral("fn_Edit"), 0) < 2);
    };
}
