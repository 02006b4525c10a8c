/*
 * Edits one symbol in a dialog with a drawing area, rulers, tables of pivots and vertices and a
 * tree of layers and figures. FormShow places the origin, and LoadSymbol reads the symbol by Id.
 * Input on SBox is caught by eventFilter, packed into a TMessage and passed on by SchemWindowProc,
 * while the other controls call the symbol directly. The panels are then read again from the
 * symbol, with fHoldHandlers raised where writing a field would look like an edit. Closing goes
 * through AskAndClose, which may call SaveSymbol.
 */
#include "styles/forms/VLSymbolsEditor.h"
#include "styles/StyleServer.h"
#include "styles/forms/ColorSwatch.h"
#include "geo/VLGeometry.h"
#include "platform/ColorPick.h"
#include "platform/core/TextError.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/TreeGrid.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

// Kinds of tree node, kept in TStructureNode::Tip. For a figure node Id is the index in Figures(),
// which shifts when figures are moved or deleted; for a layer node it is the layer's own id. The
// two ranges can overlap, so Tip must be checked before Id is used.
constexpr int kNodeFigure = 0;
constexpr int kNodeLayer = 1;
const QColor kGridColor = ColorToQColor(8421504);

// Millimetres typed into the centre, pivot and vertex fields: spaces around are dropped, any
// character but "-" and the digits is a decimal separator; what still does not read is 0.
double ReadMM(const QString &Text)
{
    // Trimmed first, because an outer space would otherwise become a separator as well. "12,5 "
    // turns into "12,5" and then "12.5"; a text of letters turns into dots and gives 0.
    QString t = Text.trimmed();
    for (QChar &c : t)
        if (c != u'-' && !c.isDigit())
            c = u'.';
    return StrToFloatAnySep(t, 0);
}

// Two decimals in the format of the default locale, so 12.5 mm reads 12,50 where the comma is the
// decimal sign; ReadMM takes the comma and the point. Table rows are read back from this text, so
// a pivot edited there lands on hundredths of a millimetre.
QString MMText(double Units)
{
    return QLocale().toString(PixToMM(Units), 'f', 2);
}

// A small eye picture of the layer images: open for a visible layer, struck out for a hidden one.
QIcon EyeIcon(bool Open)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Open ? QColor(0, 0, 0) : QColor(150, 150, 150), 1.2));
    p.drawEllipse(QRectF(1.5, 4.5, 13, 7));
    if (Open) {
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(6, 6, 4, 4));
    } else {
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
    }
    return QIcon(QPixmap::fromImage(img));
}

// Enabled but neither selectable nor editable, as the cell stands in for a column header.
QTableWidgetItem *HeaderCell(const QString &Text)
{
    auto *it = new QTableWidgetItem(Text);
    it->setFlags(Qt::ItemIsEnabled);
    QFont f = it->font();
    f.setBold(true);
    it->setFont(f);
    return it;
}

// The real headers are hidden and row 0 carries the captions, so data begins at row 1. The
// handlers rely on this: table row r stands for pivot or vertex r - 1, and changes in row 0 are
// ignored.
void SetupTable(QTableWidget *T, const QStringList &Captions)
{
    T->setColumnCount(int(Captions.size()));
    T->setRowCount(2);
    T->horizontalHeader()->hide();
    T->verticalHeader()->hide();
    T->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    T->verticalHeader()->setDefaultSectionSize(20);
    for (int c = 0; c < Captions.size(); ++c)
        T->setItem(0, c, HeaderCell(Captions[c]));
}

} // namespace

// The order matters: the view and the symbol need the controls made by BuildControls, and the
// handlers are connected after the starting values are set, so those values trigger nothing. The
// symbol is not read here but in FormShow, once the window has its size.
TVLSymbolEditorForm::TVLSymbolEditorForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VLSymbolEditorForm"));
    setWindowTitle(QStringLiteral("Редактор символов"));
    setSizeGripEnabled(true);
    BuildControls();
    resize(698, 587);
    setMinimumSize(635, 400);

    ViewParams.iScale = 100;
    ViewParams.dScale = 1.0;
    ViewParams.Parent = SBox;
    fLayerImages[0] = EyeIcon(false);
    fLayerImages[1] = EyeIcon(true);
    fEditSymbol = std::make_unique<TEditableSymbol>();
    fEditSymbol->Editor = this;
    fEditSymbol->VertexGrid = VertexGrid;
    fEditSymbol->SetMode(smTransform);
    ChooseColor = [this](int &Color) { return PickColorDialog(Color, this); };
    WireControls();
    UpdateProperties();
}

TVLSymbolEditorForm::~TVLSymbolEditorForm()
{
    // The figures' frames and the tree's nodes go before the controls.
    fEditSymbol->VertexGrid = nullptr;
    fEditSymbol.reset();
    StructureVST->Clear();
    // The tree is a child widget and is destroyed after the members of this class, while these
    // callbacks read fNodes and fLayerImages through this. Dropping them keeps a late repaint of
    // the tree from touching members that are gone.
    StructureVST->OnGetText = nullptr;
    StructureVST->OnGetImage = nullptr;
    StructureVST->OnGetCellStyle = nullptr;
}

// Creates the controls with their starting values and connects nothing, so setChecked and
// setCurrentIndex here reach no handler. The object names are the way to find a control from
// outside its member.
void TVLSymbolEditorForm::BuildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    ParamsPanel = new QWidget(this);
    ParamsPanel->setObjectName(QStringLiteral("ParamsPanel"));
    auto *pl = new QHBoxLayout(ParamsPanel);
    pl->setContentsMargins(6, 4, 6, 2);
    pl->addWidget(new QLabel(QStringLiteral("Название"), ParamsPanel));
    CaptionEdit = new QLineEdit(ParamsPanel);
    CaptionEdit->setObjectName(QStringLiteral("CaptionEdit"));
    pl->addWidget(CaptionEdit, 1);
    IsScaleCB = new QCheckBox(QStringLiteral("Масштабируемый"), ParamsPanel);
    IsScaleCB->setObjectName(QStringLiteral("IsScaleCB"));
    IsScaleCB->setChecked(true);
    pl->addWidget(IsScaleCB);
    pl->addWidget(new QLabel(QStringLiteral("Масштаб 1:1"), ParamsPanel));
    BaseScaleEdit = new QLineEdit(QStringLiteral("1800"), ParamsPanel);
    BaseScaleEdit->setObjectName(QStringLiteral("BaseScaleEdit"));
    BaseScaleEdit->setMaximumWidth(70);
    MakeDigitsField(BaseScaleEdit);
    pl->addWidget(BaseScaleEdit);
    root->addWidget(ParamsPanel);

    auto *bars = new QHBoxLayout;
    bars->setSpacing(0);
    auto toolbar = [this, bars](const char *name) {
        auto *tb = new QToolBar(this);
        tb->setObjectName(QString::fromLatin1(name));
        tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bars->addWidget(tb);
        return tb;
    };
    auto button = [](QToolBar *tb, const char *name, const char *text, const char *hint, bool checkable) {
        QAction *a = tb->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromUtf8(hint));
        a->setCheckable(checkable);
        // The tool bar makes a button widget for the action; it gets the same object name, so a
        // search by name works for the action and for the widget.
        if (QWidget *w = tb->widgetForAction(a))
            w->setObjectName(QString::fromLatin1(name));
        return a;
    };
    ModesTB = toolbar("ModesTB");
    TransformModeBtn = button(ModesTB, "TransformModeBtn", "Выбор", "Режим трансформации", true);
    VertexModeBtn = button(ModesTB, "VertexModeBtn", "Вершины", "Режим редактирования вершин", true);
    NewRectBtn = button(ModesTB, "NewRectBtn", "▭", "Создание прямоугольных примитивов", true);
    NewEllipseBtn = button(ModesTB, "NewEllipseBtn", "◯", "Создание эллипсов", true);
    NewLineBtn = button(ModesTB, "NewLineBtn", "╱", "Создание отрезка", true);
    NewPolygonBtn = button(ModesTB, "NewPolygonBtn", "⌇", "Создание кривой", true);
    NewChordBtn = button(ModesTB, "NewChordBtn", "◠", "Создание хорды", true);
    NewTextBtn = button(ModesTB, "NewTextBtn", "A", "Создание надписи", true);
    auto *modes = new QActionGroup(this);
    // Checking one tool unchecks the others, so the bar shows one mode at a time.
    modes->setExclusive(true);
    for (QAction *a : {TransformModeBtn, VertexModeBtn, NewRectBtn, NewEllipseBtn, NewLineBtn, NewPolygonBtn, NewChordBtn, NewTextBtn})
        modes->addAction(a);
    TransformModeBtn->setChecked(true);
    PolyParamsTB = toolbar("PolyParamsTB");
    CloseFigureBtn = button(PolyParamsTB, "CloseFigureBtn", "Замкн.", "Замкнутый/разомкнутый примитив", true);
    FillFigureBtn = button(PolyParamsTB, "FillFigureBtn", "Залив.", "Наличие заливки у примитива", true);
    PropsTB = toolbar("PropsTB");
    PropsTB->addWidget(new QLabel(QStringLiteral("  Заливка:"), PropsTB));
    cbFill = new TColorSwatch(PropsTB);
    cbFill->setObjectName(QStringLiteral("cbFill"));
    cbFill->setFixedSize(22, 18);
    PropsTB->addWidget(cbFill);
    PropsTB->addWidget(new QLabel(QStringLiteral("  Обводка:"), PropsTB));
    cbLine = new TColorSwatch(PropsTB);
    cbLine->setObjectName(QStringLiteral("cbLine"));
    cbLine->setFixedSize(22, 18);
    PropsTB->addWidget(cbLine);
    PropsTB->addWidget(new QLabel(QStringLiteral("  Толщина:"), PropsTB));
    elLineWidthEdit = new QLineEdit(QStringLiteral("1"), PropsTB);
    elLineWidthEdit->setObjectName(QStringLiteral("elLineWidthEdit"));
    elLineWidthEdit->setMaximumWidth(50);
    MakeFloatField(elLineWidthEdit);
    PropsTB->addWidget(elLineWidthEdit);
    bars->addStretch();
    root->addLayout(bars);

    FontTB = new QToolBar(this);
    FontTB->setObjectName(QStringLiteral("FontTB"));
    FontTB->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FontTB->addWidget(new QLabel(QStringLiteral("Шрифт "), FontTB));
    FontsCB = new QComboBox(FontTB);
    FontsCB->setObjectName(QStringLiteral("FontsCB"));
    FontsCB->addItems(QFontDatabase::families());
    FontsCB->setMinimumWidth(150);
    FontTB->addWidget(FontsCB);
    FontTB->addWidget(new QLabel(QStringLiteral(" Размер "), FontTB));
    FontSizeEdit = new QLineEdit(QStringLiteral("10"), FontTB);
    FontSizeEdit->setObjectName(QStringLiteral("FontSizeEdit"));
    FontSizeEdit->setMaximumWidth(40);
    MakeDigitsField(FontSizeEdit);
    FontTB->addWidget(FontSizeEdit);
    FontBoldBtn = button(FontTB, "FontBoldBtn", "Ж", "Жирный шрифт", true);
    FontItalicBtn = button(FontTB, "FontItalicBtn", "К", "Наклонный шрифт", true);
    FontUnderlineBtn = button(FontTB, "FontUnderlineBtn", "Ч", "Подчеркнутый шрифт", true);
    // Usable with a text figure selected; UpdateProperties switches it.
    FontTB->setEnabled(false);
    root->addWidget(FontTB);

    auto *body = new QHBoxLayout;
    body->setSpacing(4);
    auto *drawing = new QWidget(this);
    drawing->setObjectName(QStringLiteral("DrawPanel"));
    auto *dg = new QGridLayout(drawing);
    dg->setContentsMargins(0, 0, 0, 0);
    dg->setSpacing(0);
    HorzBox = new QWidget(drawing);
    HorzBox->setObjectName(QStringLiteral("HorzBox"));
    HorzBox->setFixedHeight(18);
    VertBox = new QWidget(drawing);
    VertBox->setObjectName(QStringLiteral("VertBox"));
    VertBox->setFixedWidth(20);
    SBox = new QWidget(drawing);
    SBox->setObjectName(QStringLiteral("SBox"));
    // The drawing area takes the keyboard focus for arrow keys and typed text, and reports mouse
    // moves with no button held. The opaque flag spares Qt the background fill, which the buffer
    // copied in eventFilter covers anyway.
    SBox->setFocusPolicy(Qt::StrongFocus);
    SBox->setMouseTracking(true);
    SBox->setAttribute(Qt::WA_OpaquePaintEvent);
    // The top ruler spans both columns and so starts left of the drawing area; PaintRuler adds
    // SBox->x() to line its ticks up with the grid.
    dg->addWidget(HorzBox, 0, 0, 1, 2);
    dg->addWidget(VertBox, 1, 0);
    dg->addWidget(SBox, 1, 1);
    body->addWidget(drawing, 1);

    auto *right = new QWidget(this);
    right->setFixedWidth(220);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 4, 0);
    auto *center = new QGroupBox(QStringLiteral("Центр"), right);
    auto *cl = new QHBoxLayout(center);
    cl->addWidget(new QLabel(QStringLiteral("X"), center));
    CenterXEdit = new QLineEdit(QStringLiteral("0"), center);
    CenterXEdit->setObjectName(QStringLiteral("CenterXEdit"));
    MakeFloatField(CenterXEdit);
    cl->addWidget(CenterXEdit);
    cl->addWidget(new QLabel(QStringLiteral("Y"), center));
    CenterYEdit = new QLineEdit(QStringLiteral("0"), center);
    CenterYEdit->setObjectName(QStringLiteral("CenterYEdit"));
    MakeFloatField(CenterYEdit);
    cl->addWidget(CenterYEdit);
    rl->addWidget(center);

    auto *pivots = new QGroupBox(QStringLiteral("Точки привязки"), right);
    auto *pvl = new QVBoxLayout(pivots);
    PivotsGrid = new QTableWidget(pivots);
    PivotsGrid->setObjectName(QStringLiteral("PivotsGrid"));
    SetupTable(PivotsGrid, {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Код")});
    pvl->addWidget(PivotsGrid);
    auto *pvb = new QHBoxLayout;
    AddPivotBtn = new QPushButton(QStringLiteral("+"), pivots);
    AddPivotBtn->setObjectName(QStringLiteral("AddPivotBtn"));
    AddPivotBtn->setToolTip(QStringLiteral("Добавить точку привяки"));
    DelPivotBtn = new QPushButton(QStringLiteral("−"), pivots);
    DelPivotBtn->setObjectName(QStringLiteral("DelPivotBtn"));
    DelPivotBtn->setToolTip(QStringLiteral("Удалить выбранную точку привязки"));
    pvb->addWidget(AddPivotBtn);
    pvb->addWidget(DelPivotBtn);
    pvb->addStretch();
    pvl->addLayout(pvb);
    rl->addWidget(pivots, 1);

    auto *vertices = new QGroupBox(QStringLiteral("Вершины элемента"), right);
    auto *vl = new QVBoxLayout(vertices);
    VertexGrid = new QTableWidget(vertices);
    VertexGrid->setObjectName(QStringLiteral("VertexGrid"));
    SetupTable(VertexGrid, {QStringLiteral("X"), QStringLiteral("Y")});
    VertexGrid->setEnabled(false);
    vl->addWidget(VertexGrid);
    rl->addWidget(vertices, 1);

    auto *structure = new QGroupBox(QStringLiteral("Структура символа"), right);
    auto *sl = new QVBoxLayout(structure);
    StructureVST = new TTreeGrid(structure);
    StructureVST->setObjectName(QStringLiteral("StructureVST"));
    // The rows follow the order of layers and figures in the symbol, which the menu's order
    // commands change, so sorting by a header click would hide that order.
    StructureVST->HeaderSorting = false;
    StructureVST->SetColumns({{.Caption = QStringLiteral("Тип"), .Width = 130, .Editable = true},
                              {.Caption = QStringLiteral("Код"), .Width = 60, .Editable = true}});
    StructureVST->SetSelectionColor(ColorToQColor(14155679));
    sl->addWidget(StructureVST);
    auto *sb = new QHBoxLayout;
    AddLayerBtn = new QPushButton(QStringLiteral("Слой"), structure);
    AddLayerBtn->setObjectName(QStringLiteral("AddLayerBtn"));
    AddLayerBtn->setToolTip(QStringLiteral("Добавить новый слой"));
    DelLayerBtn = new QPushButton(QStringLiteral("Удалить"), structure);
    DelLayerBtn->setObjectName(QStringLiteral("DelLayerBtn"));
    DelLayerBtn->setToolTip(QStringLiteral("Удалить текущий слой/элемент"));
    UseAlignToGridBtn = new QToolButton(structure);
    UseAlignToGridBtn->setObjectName(QStringLiteral("UseAlignToGridBtn"));
    UseAlignToGridBtn->setText(QStringLiteral("Сетка"));
    UseAlignToGridBtn->setToolTip(QStringLiteral("Режим привязки к сетке"));
    UseAlignToGridBtn->setCheckable(true);
    UseAlignToGridBtn->setChecked(true);
    sb->addWidget(AddLayerBtn);
    sb->addWidget(DelLayerBtn);
    sb->addStretch();
    sb->addWidget(UseAlignToGridBtn);
    sl->addLayout(sb);
    rl->addWidget(structure, 2);
    body->addWidget(right);
    root->addLayout(body, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    auto *scalePanel = new QWidget(StatusBar);
    scalePanel->setObjectName(QStringLiteral("ScalePanel"));
    auto *spl = new QHBoxLayout(scalePanel);
    spl->setContentsMargins(0, 0, 0, 0);
    spl->addWidget(new QLabel(QStringLiteral("   масштаб  "), scalePanel));
    ScaleCB = new QComboBox(scalePanel);
    ScaleCB->setObjectName(QStringLiteral("ScaleCB"));
    // Entry i - 1 stands for i * 100 percent. The combo's handler and SetScaleAt compute with
    // this, so the entries must stay in even steps of 100.
    for (int i = 1; i <= 10; ++i)
        ScaleCB->addItem(QStringLiteral("%1%").arg(i * 100));
    ScaleCB->setCurrentIndex(0);
    spl->addWidget(ScaleCB);
    StatusBar->addWidget(scalePanel);
    root->addWidget(StatusBar);

    MovePopMenu = new QMenu(this);
    MovePopMenu->setObjectName(QStringLiteral("MovePopMenu"));
}

void TVLSymbolEditorForm::WireControls()
{
    // These are plain widgets with no event methods of their own: eventFilter paints all three and
    // takes the input of SBox.
    for (QWidget *w : {SBox, HorzBox, VertBox})
        w->installEventFilter(this);
    const std::pair<QAction *, TSymbolMode> modes[] = {{TransformModeBtn, smTransform}, {VertexModeBtn, smVertex},
                                                       {NewRectBtn, smNewRect},         {NewEllipseBtn, smNewEllipse},
                                                       {NewLineBtn, smNewLine},         {NewPolygonBtn, smNewPolygon},
                                                       {NewChordBtn, smNewChord},       {NewTextBtn, smNewText}};
    // triggered comes from the user's click and not from setChecked, so checking a tool button in
    // code changes its look but not the mode. Code that wants both calls SetMode as well, as
    // AskAndClose does.
    for (const auto &[a, m] : modes)
        connect(a, &QAction::triggered, this, [this, m = m] { SetMode(m); });

    // The selection is asked for at the time of the call, so no handler keeps a figure pointer
    // between events. With nothing selected f does not run.
    auto withSelected = [this](auto f) {
        if (TSymbolFigure *s = fEditSymbol->Selected())
            f(s);
    };
    connect(cbFill, &TColorSwatch::MouseDown, this, [this, withSelected] {
        int c = cbFill->Color();
        if (!ChooseColor || !ChooseColor(c))
            return;
        cbFill->SetColor(c);
        // The rectangle and polygon classes each carry a brush of their own, hence the two casts;
        // a figure of another class is left as it is.
        withSelected([c](TSymbolFigure *s) {
            if (auto *r = dynamic_cast<TSymbolFigureRect *>(s))
                r->SetBrushColor(c);
            else if (auto *p = dynamic_cast<TSymbolFigurePolygon *>(s))
                p->SetBrushColor(c);
        });
        Repaint();
    });
    connect(cbLine, &TColorSwatch::MouseDown, this, [this, withSelected] {
        int c = cbLine->Color();
        if (!ChooseColor || !ChooseColor(c))
            return;
        cbLine->SetColor(c);
        withSelected([c](TSymbolFigure *s) { s->SetPenColor(c); });
        Repaint();
    });
    connect(elLineWidthEdit, &QLineEdit::textChanged, this, [this, withSelected](const QString &t) {
        if (fHoldHandlers)
            return;
        // The default -1 marks text that does not read, so a half-typed or negative width leaves
        // the figure as it is; 0 is accepted.
        const double mm = StrToFloatAnySep(t, -1);
        if (mm < 0)
            return;
        withSelected([mm](TSymbolFigure *s) { s->SetPenWidth(MMToPix(mm)); });
        Repaint();
    });
    connect(CloseFigureBtn, &QAction::triggered, this, [this, withSelected](bool on) {
        withSelected([on](TSymbolFigure *s) {
            if (auto *p = dynamic_cast<TSymbolFigurePolygon *>(s))
                p->SetIsClose(on);
        });
        Repaint();
    });
    connect(FillFigureBtn, &QAction::triggered, this, [this, withSelected](bool on) {
        withSelected([on](TSymbolFigure *s) {
            if (auto *r = dynamic_cast<TSymbolFigureRect *>(s))
                r->SetIsFill(on);
            else if (auto *p = dynamic_cast<TSymbolFigurePolygon *>(s))
                p->SetIsFill(on);
        });
        Repaint();
    });
    auto withText = [this](auto f) {
        if (auto *t = dynamic_cast<TSymbolFigureText *>(fEditSymbol->Selected()))
            f(t);
    };
    connect(FontsCB, &QComboBox::currentTextChanged, this, [this, withText](const QString &name) {
        if (!fHoldHandlers)
            withText([&name](TSymbolFigureText *t) {
                // The extent of a text depends on its font, so it is worked out again.
                t->SetFont(name);
                t->UpdateExtent();
            });
    });
    connect(FontSizeEdit, &QLineEdit::textChanged, this, [this, withText](const QString &s) {
        if (fHoldHandlers)
            return;
        withText([&s](TSymbolFigureText *t) {
            bool ok = false;
            const int h = s.trimmed().toInt(&ok);
            // Text that is not a whole number sets the present height again, so an emptied field
            // does not change the figure.
            t->SetHeight(ok ? h : t->Height());
        });
        Repaint();
    });
    connect(FontBoldBtn, &QAction::triggered, this, [withText](bool on) { withText([on](TSymbolFigureText *t) { t->SetIsBold(on); }); });
    connect(FontItalicBtn, &QAction::triggered, this, [withText](bool on) { withText([on](TSymbolFigureText *t) { t->SetIsItalic(on); }); });
    connect(FontUnderlineBtn, &QAction::triggered, this,
            [withText](bool on) { withText([on](TSymbolFigureText *t) { t->SetIsUnderline(on); }); });
    // textEdited fires for typing but not for setText, so LoadSymbol can show the rounded centre
    // without writing it back. The other coordinate is taken from the symbol and not from its
    // field, which keeps its full precision.
    connect(CenterXEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        fEditSymbol->SetCenter({MMToPix(ReadMM(t)), fEditSymbol->Center().Y});
        Repaint();
    });
    connect(CenterYEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        fEditSymbol->SetCenter({fEditSymbol->Center().X, MMToPix(ReadMM(t))});
        Repaint();
    });
    connect(UseAlignToGridBtn, &QToolButton::toggled, this, [this](bool on) { fEditSymbol->UseAlignToGrid = on; });
    // SetScaleAt moves the combo itself with fHoldHandlers raised, so a wheel zoom does not come
    // back here. Index 2 gives (2 + 1) * 100 = 300 percent, and no selection gives 100.
    connect(ScaleCB, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!fHoldHandlers)
            SetScale(i < 0 ? 100 : (i + 1) * 100);
    });

    connect(AddPivotBtn, &QPushButton::clicked, this, [this] {
        fEditSymbol->AddPivot(0, 0);
        FillPivotsGrid();
        Repaint();
    });
    connect(DelPivotBtn, &QPushButton::clicked, this, [this] {
        // The last pivot stays: with one left the button does nothing. Otherwise the table row is
        // turned into an index, row 1 being pivot 0.
        if (fEditSymbol->PivotsCount() < 2)
            return;
        fEditSymbol->DeletePivot(PivotsGrid->currentRow() - 1);
        FillPivotsGrid();
        Repaint();
    });
    // setItem raises itemChanged too, so FillPivotsGrid raises fHoldHandlers; without the check a
    // row still being filled would be written back as an edit.
    connect(PivotsGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (!fHoldHandlers && it->row() > 0)
            PivotEdited(it->row());
    });
    connect(VertexGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (!fHoldHandlers && it->row() > 0)
            VertexEdited(it->row());
    });

    StructureVST->OnGetText = [this](TTreeNode *n, int col) {
        const TStructureNode *d = NodeData(n);
        return !d ? QString() : col == 0 ? d->Caption : d->Cod;
    };
    // Image 0 is the struck-out eye and image 1 the open one, as set in the constructor; a figure
    // gets an empty icon.
    StructureVST->OnGetImage = [this](TTreeNode *n, int col) {
        const TStructureNode *d = NodeData(n);
        return d && col == 0 && d->Tip == kNodeLayer ? fLayerImages[d->IsVisible ? 1 : 0] : QIcon();
    };
    StructureVST->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &st) {
        const TStructureNode *d = NodeData(n);
        st.Bold = d && d->Tip == kNodeLayer;
        st.Underline = n == StructureVST->FocusedNode();
    };
    StructureVST->OnNewText = [this](TTreeNode *n, int col, const QString &text) {
        // The text goes into the symbol and into the node's copy, because the tree draws from the
        // copy and is not refilled here. Codes are stored in lower case, captions as typed apart
        // from outer spaces. The const can be cast away because the node is an element of fNodes,
        // which this class fills itself.
        TStructureNode *d = const_cast<TStructureNode *>(NodeData(n));
        if (!d)
            return;
        const QString t = col == 0 ? text.trimmed() : text.trimmed().toLower();
        if (d->Tip == kNodeLayer) {
            if (TSymbolLayer *l = fEditSymbol->GetLayerById(d->Id))
                (col == 0 ? l->Caption : l->Cod) = t;
        } else if (d->Id >= 0 && d->Id < int(fEditSymbol->Figures().size())) {
            TSymbolFigure *f = fEditSymbol->Figures()[size_t(d->Id)].get();
            if (col == 0)
                f->SetCaption(t);
            else
                f->SetCod(t);
        }
        (col == 0 ? d->Caption : d->Cod) = t;
    };
    StructureVST->OnDblClick = [this](const TTreeHitInfo &hit) {
        StructureDblClick(hit.Node, QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
    };
    // Figures alone can be dragged; StructureDrop turns the target into a layer.
    StructureVST->OnDragAllowed = [this](TTreeNode *n) {
        const TStructureNode *d = NodeData(n);
        return d && d->Tip == kNodeFigure;
    };
    StructureVST->OnDragOver = [](TTreeNode *Source, TTreeNode *Target) { return Source != Target; };
    StructureVST->OnDragDrop = [this](TTreeNode *Source, TTreeNode *Target) { StructureDrop(Source, Target); };
    // Mouse events of an item view arrive at its viewport and key events at the view itself, so
    // eventFilter watches both.
    StructureVST->viewport()->installEventFilter(this);
    StructureVST->installEventFilter(this);

    connect(AddLayerBtn, &QPushButton::clicked, this, [this] {
        fEditSymbol->AddLayer();
        FillStructureTree();
    });
    connect(DelLayerBtn, &QPushButton::clicked, this, [this] { DelLayerBtnClick(); });

    // Menu entries share this wrapper: the action runs, then the drawing is repainted, unless the
    // entry changes nothing visible, as with copying.
    auto menu = [this](const char *text, std::function<void()> f, bool repaint = true) {
        QAction *a = MovePopMenu->addAction(QString::fromUtf8(text));
        connect(a, &QAction::triggered, this, [this, f, repaint] {
            f();
            if (repaint)
                Repaint();
        });
    };
    // Wraps one of the symbol's order methods. After a move the tree is refilled, because its
    // figure nodes hold indices that the move has changed.
    auto order = [this](void (TEditableSymbol::*op)()) {
        return [this, op] {
            if (!fEditSymbol->Selected())
                return;
            (fEditSymbol.get()->*op)();
            FillStructureTree();
        };
    };
    menu("Вниз", order(&TEditableSymbol::MoveDown));
    menu("Вверх", order(&TEditableSymbol::MoveUp));
    menu("Первый", order(&TEditableSymbol::MoveToFirst));
    menu("Последний", order(&TEditableSymbol::MoveToLast));
    MovePopMenu->addSeparator();
    menu("Копировать", [this] { fEditSymbol->Copy(); }, false);
    menu("Вставить", [this] {
        // ClickPosition was stored by the right-button release that opened the menu, so the copy
        // is placed where the menu was called and not where the cursor stands now.
        const TRealPoint p = ViewParams.ScreenToLocal(TPoint{ClickPosition.x(), ClickPosition.y()});
        fEditSymbol->Paste(TPoint{RoundToInt(p.X), RoundToInt(p.Y)});
        FillStructureTree();
        UpdateProperties();
    });
}

// ---------------------------------------------------------------------------------------------
// Showing, reading and storing
// ---------------------------------------------------------------------------------------------

void TVLSymbolEditorForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    // Later show events must not load again, as LoadSymbol would replace the edits made so far.
    fShown = true;
    FormShow();
}

void TVLSymbolEditorForm::FormShow()
{
    // The symbol's origin in the middle of the drawing area.
    ViewParams.DeltaX = -(SBox->width() / 2);
    // Screen y equals local y * dScale - DeltaY, so for an area 400 pixels high DeltaY is -200 and
    // local 0 falls on pixel 200. This is set here and not in the constructor, because the layout
    // gives SBox its real size when the window is shown.
    ViewParams.DeltaY = -(SBox->height() / 2);
    // The grid step is 2.5 mm in screen pixels: at 96 pixels per inch 96 * 2.5 / 25.4 is about
    // 9.45. PaintRuler counts the same 2.5 mm per step, so the two numbers must change together.
    GRID_STEP = ScreenPixelsPerInch() * 2.5 / 25.4;
    LoadSymbol();
}

void TVLSymbolEditorForm::LoadSymbol()
{
    // A symbol without an id above 0 is new: nothing is read, and the tree is filled from the
    // empty symbol.
    if (Id > 0) {
        QString params;
        // The description is copied out, so it is parsed after the row is closed. A failure inside
        // the guard, the missing row included, makes read false, and the message about an
        // unreadable description is then not added to it.
        const bool read = StyleGuarded([this, &params] {
            TClientDataSet &ds = OpenStyleRows(DM->cdsSpisok, QStringLiteral("Symbols"), Id, 2);
            TCloseOnExit closer{ds};
            if (ds.IsEmpty())
                throw ETextError(QStringLiteral("Символ %1 не найден на сервере").arg(Id));
            CaptionEdit->setText(ds.FieldByName(QStringLiteral("Caption")).AsString());
            IsScaleCB->setChecked(ds.FieldByName(QStringLiteral("IsScale")).AsBoolean());
            BaseScaleEdit->setText(QString::number(ds.FieldByName(QStringLiteral("BaseScale")).AsInteger()));
            params = ds.FieldByName(QStringLiteral("Params")).AsString();
        });
        if (read && !fEditSymbol->FromJSON(params))
            ShowMessage(QStringLiteral("Описание символа не читается: символ открыт пустым. Сохраненное описание "
                                       "останется прежним, пока символ не будет сохранен."));
        fEditSymbol->SetId(Id);
        CenterXEdit->setText(MMText(fEditSymbol->Center().X));
        CenterYEdit->setText(MMText(fEditSymbol->Center().Y));
        FillPivotsGrid();
        Repaint();
    }
    FillStructureTree();
}

bool TVLSymbolEditorForm::SaveSymbol()
{
    bool ok = false;
    // Checked before the symbol is touched, so a wrong scale leaves the symbol and its row
    // unchanged.
    const int baseScale = BaseScaleEdit->text().trimmed().toInt(&ok);
    if (!ok) {
        ShowMessage(QStringLiteral("Символ не сохранен: в поле \"Масштаб 1:1\" должно быть целое число."));
        BaseScaleEdit->setFocus();
        return false;
    }
    TEditableSymbol &s = *fEditSymbol;
    s.Group().Clear();
    s.SetId(Id);
    s.SetCaption(CaptionEdit->text());
    s.SetIsScaled(IsScaleCB->isChecked());
    s.SetBaseScale(baseScale);
    bool stored = false;
    // StyleTry turns an error into its text, while stored stays false. Either way of failing keeps
    // the editor open: an error is shown with its text, and a plain false from SaveToDB is handed
    // on to AskAndClose.
    const QString failure = StyleTry([&] { stored = s.SaveToDB(ObjType); });
    // A new row made before a failure keeps its id, so that the next try stores into it.
    Id = s.Id();
    if (!failure.isEmpty()) {
        ShowMessage(QStringLiteral("Символ не сохранен: %1").arg(failure));
        return false;
    }
    return stored;
}

void TVLSymbolEditorForm::AskAndClose()
{
    // The question runs its own event loop, in which another close may arrive; fClosing drops it,
    // so the question is not asked twice.
    if (fClosing)
        return;
    fClosing = true;
    if (!ShowRequest(QStringLiteral("Сохранить изменения?"))) {
        QDialog::done(Rejected);
    } else {
        // The current tool is dropped before saving. When the save fails the window stays, so the
        // transform tool is set again, and its button is checked by hand because SetMode does not
        // touch the tool buttons.
        SetMode(smNil);
        if (SaveSymbol()) {
            QDialog::done(Accepted);
        } else {
            SetMode(smTransform);
            TransformModeBtn->setChecked(true);
        }
    }
    fClosing = false;
}

void TVLSymbolEditorForm::closeEvent(QCloseEvent *event)
{
    // Ignored so that Qt does not close the window by itself: it goes away through QDialog::done,
    // and stays when the save fails.
    event->ignore();
    AskAndClose();
}

void TVLSymbolEditorForm::reject()
{
    // Escape arrives here, so it asks the same question as the window's close button.
    AskAndClose();
}

void TVLSymbolEditorForm::done(int r)
{
    // Accepted passes without the question, and so does a call made while AskAndClose is at work;
    // another result asks first.
    if (r == Accepted || fClosing)
        QDialog::done(r);
    else
        AskAndClose();
}

// ---------------------------------------------------------------------------------------------
// Tools and properties
// ---------------------------------------------------------------------------------------------

void TVLSymbolEditorForm::SetMode(TSymbolMode m)
{
    // The symbol switches first, since the bars, the tree and the drawing then read their state
    // from it.
    fEditSymbol->SetMode(m);
    UpdateProperties();
    FillStructureTree();
    Repaint();
}

// The rulers are repainted with the drawing because they show the same offset and scale. update
// only queues a paint, so several calls within one handler are merged.
void TVLSymbolEditorForm::Repaint()
{
    SBox->update();
    HorzBox->update();
    VertBox->update();
}

void TVLSymbolEditorForm::SetEditorCursor(Qt::CursorShape Shape)
{
    SBox->setCursor(Shape);
}

// Shows the selected figure in the tool bars. With nothing selected the bars are switched off and
// their fields keep the last values.
void TVLSymbolEditorForm::UpdateProperties()
{
    TSymbolFigure *s = fEditSymbol->Selected();
    PolyParamsTB->setEnabled(s);
    PropsTB->setEnabled(s);
    FontTB->setEnabled(s && s->aType() == ftText);
    if (s) {
        const TFigureTypes k = s->aType();
        CloseFigureBtn->setEnabled(k == ftPolygon || k == ftChord);
        const bool fills = k == ftRect || k == ftEllipse || k == ftPolygon || k == ftChord;
        FillFigureBtn->setEnabled(fills);
        cbFill->setEnabled(fills);
        cbLine->SetColor(s->PenColor());
        // Writing the fields raises their change signals; without the flag the width, rounded here
        // to two decimals, would be written back into the figure.
        fHoldHandlers = true;
        elLineWidthEdit->setText(QLocale().toString(PixToMM(s->PenWidth()), 'f', 2));
        if (auto *r = dynamic_cast<TSymbolFigureRect *>(s)) {
            FillFigureBtn->setChecked(r->IsFill());
            cbFill->SetColor(r->BrushColor());
        } else if (auto *p = dynamic_cast<TSymbolFigurePolygon *>(s)) {
            cbFill->SetColor(p->BrushColor());
            CloseFigureBtn->setChecked(p->IsClose());
            FillFigureBtn->setChecked(p->IsFill());
        } else if (auto *t = dynamic_cast<TSymbolFigureText *>(s)) {
            FontsCB->setCurrentText(t->Font());
            FontSizeEdit->setText(QString::number(t->Height()));
            FontBoldBtn->setChecked(t->IsBold());
            FontItalicBtn->setChecked(t->IsItalic());
            FontUnderlineBtn->setChecked(t->IsUnderline());
        }
        fHoldHandlers = false;
    }
    // Called after the flag is lowered, since FillPivotsGrid uses the same flag and lowers it at
    // its end.
    FillPivotsGrid();
}

void TVLSymbolEditorForm::AlignToGrid(double &_X, double &_Y, bool _IsGlobal) const
{
    // A global point is in screen pixels: it is turned into symbol coordinates, rounded and turned
    // back. With GRID_STEP 10, dScale 2 and DeltaX -100, screen 133 becomes 16.5, rounds to 20 and
    // returns as 140. A local point is just rounded.
    if (_IsGlobal) {
        _X = (ViewParams.DeltaX + _X) / ViewParams.dScale;
        _Y = (ViewParams.DeltaY + _Y) / ViewParams.dScale;
    }
    // A step that is not above 0 switches the rounding off and avoids a division by zero; the
    // conversion there and back then cancels out.
    if (GRID_STEP > 0) {
        _X = GRID_STEP * std::nearbyint(_X / GRID_STEP);
        _Y = GRID_STEP * std::nearbyint(_Y / GRID_STEP);
    }
    if (_IsGlobal) {
        _X = _X * ViewParams.dScale - ViewParams.DeltaX;
        _Y = _Y * ViewParams.dScale - ViewParams.DeltaY;
    }
}

void TVLSymbolEditorForm::FillPivotsGrid()
{
    // fHoldHandlers is a plain bool and not a counter, so a caller that holds the handlers itself
    // loses its hold when this returns.
    fHoldHandlers = true;
    const TEditableSymbol &s = *fEditSymbol;
    // One row more than there are pivots, for the captions in row 0. setItem hands the new item to
    // the table, which deletes the one it replaces.
    PivotsGrid->setRowCount(s.PivotsCount() + 1);
    for (int i = 0; i < s.PivotsCount(); ++i) {
        const TRealPoint p = s.GetPivot(i);
        PivotsGrid->setItem(i + 1, 0, new QTableWidgetItem(MMText(p.X)));
        PivotsGrid->setItem(i + 1, 1, new QTableWidgetItem(MMText(p.Y)));
        PivotsGrid->setItem(i + 1, 2, new QTableWidgetItem(s.GetPivotCod(i)));
    }
    fHoldHandlers = false;
}

void TVLSymbolEditorForm::PivotEdited(int Row)
{
    // The whole row is read, whichever cell changed; a cell without an item counts as empty text.
    auto cell = [this, Row](int c) { return PivotsGrid->item(Row, c) ? PivotsGrid->item(Row, c)->text() : QString(); };
    if (!fEditSymbol->EditPivot(Row - 1, MMToPix(ReadMM(cell(0))), MMToPix(ReadMM(cell(1))), cell(2))) {
        ShowMessage(QStringLiteral("Код точки привязки может содержать только русские и латинские буквы, цифры и знаки."));
        // Puts the symbol's own values back over the refused text.
        FillPivotsGrid();
        return;
    }
    Repaint();
}

void TVLSymbolEditorForm::VertexEdited(int Row)
{
    // VertexGridTag is the figure whose vertices the grid shows; without one an edit has no
    // target.
    TSymbolFigure *f = fEditSymbol->VertexGridTag;
    if (!f)
        return;
    auto cell = [this, Row](int c) { return VertexGrid->item(Row, c) ? VertexGrid->item(Row, c)->text() : QString(); };
    f->UpdateVertex(Row - 1, {MMToPix(ReadMM(cell(0))), MMToPix(ReadMM(cell(1)))});
    // A chord has geometry derived from its points, which must follow a moved vertex.
    if (auto *chord = dynamic_cast<TSymbolFigureChord *>(f))
        chord->UpdateChordGeometry();
    Repaint();
}

// ---------------------------------------------------------------------------------------------
// Structure tree
// ---------------------------------------------------------------------------------------------

const TStructureNode *TVLSymbolEditorForm::NodeData(TTreeNode *Node) const
{
    // Node->Data points at an element of fNodes, set by FillStructureTree, and holds until the
    // next refill. A null node gives null, so callers can pass a focused node or a parent without
    // a check of their own.
    return Node ? static_cast<const TStructureNode *>(Node->Data) : nullptr;
}

TTreeNode *TVLSymbolEditorForm::FindLayerNode(int IdLayer) const
{
    // Layer id 0 stands for no layer, and the null result then puts the figure at the top level of
    // the tree. Figures can therefore stand among the top nodes, and a figure's index may equal a
    // layer's id, so Tip is compared as well.
    if (IdLayer > 0)
        for (int i = 0; i < StructureVST->TopCount(); ++i) {
            TTreeNode *n = StructureVST->TopNode(i);
            const TStructureNode *d = NodeData(n);
            if (d && d->Tip == kNodeLayer && d->Id == IdLayer)
                return n;
        }
    return nullptr;
}

void TVLSymbolEditorForm::FillStructureTree()
{
    const TEditableSymbol &s = *fEditSymbol;
    StructureVST->BeginUpdate();
    // The tree is emptied before fNodes, as its nodes point into it. Those pointers are taken
    // while fNodes still grows, so its container must keep elements in place on push_back.
    StructureVST->Clear();
    fNodes.clear();
    // Layers go in first, so that FindLayerNode can find the parents of the figures added below.
    for (const auto &l : s.Layers()) {
        fNodes.push_back({kNodeLayer, l->Id, l->Caption, l->Cod, l->IsVisible});
        StructureVST->AddChild(nullptr, l->Id, &fNodes.back());
    }
    TTreeNode *focus = nullptr;
    for (size_t i = 0; i < s.Figures().size(); ++i) {
        const TSymbolFigure &f = *s.Figures()[i];
        fNodes.push_back({kNodeFigure, int(i), f.Caption(), f.Cod(), true});
        TTreeNode *n = StructureVST->AddChild(FindLayerNode(f.IdLayer()), int(i), &fNodes.back());
        if (&f == s.Selected())
            focus = n;
    }
    // Top nodes are opened after a refill, so a branch the user closed opens again.
    for (int i = 0; i < StructureVST->TopCount(); ++i)
        StructureVST->SetExpanded(StructureVST->TopNode(i), true);
    StructureVST->EndUpdate();
    if (focus)
        StructureVST->SetFocusedNode(focus);
}

void TVLSymbolEditorForm::StructureClick(TTreeNode *Node, bool OnImage)
{
    TStructureNode *d = const_cast<TStructureNode *>(NodeData(Node));
    if (!d)
        return;
    // A click on a layer makes it the active one, and a click on its eye also flips its
    // visibility. The node's copy changes with it, since OnGetImage reads the copy.
    if (d->Tip == kNodeLayer) {
        TSymbolLayer *l = fEditSymbol->GetLayerById(d->Id);
        if (!l)
            return;
        fEditSymbol->SetActiveLayer(l);
        if (OnImage) {
            l->IsVisible = !l->IsVisible;
            d->IsVisible = l->IsVisible;
            StructureVST->InvalidateNode(Node);
        }
    } else if (d->Id >= 0 && d->Id < int(fEditSymbol->Figures().size())) {
        TSymbolFigure *f = fEditSymbol->Figures()[size_t(d->Id)].get();
        // A figure that is not visible in the editor cannot be selected by a single click in the
        // tree.
        if (f->VisibleInEditor()) {
            fEditSymbol->SetSelected(f);
            UpdateProperties();
        }
    }
    Repaint();
}

void TVLSymbolEditorForm::StructureDblClick(TTreeNode *Node, bool Ctrl)
{
    const TStructureNode *d = NodeData(Node);
    if (!d)
        return;
    // A figure is selected by itself; a layer needs Ctrl and then has its figures selected
    // together. A double click on a layer without Ctrl selects nothing.
    if (d->Tip == kNodeFigure && d->Id >= 0 && d->Id < int(fEditSymbol->Figures().size())) {
        fEditSymbol->SetSelected(fEditSymbol->Figures()[size_t(d->Id)].get());
        UpdateProperties();
    } else if (d->Tip == kNodeLayer && Ctrl) {
        fEditSymbol->SetActiveLayer(fEditSymbol->GetLayerById(d->Id));
        fEditSymbol->SelectByLayer(d->Id);
        UpdateProperties();
    }
    Repaint();
}

void TVLSymbolEditorForm::StructureDrop(TTreeNode *Source, TTreeNode *Target)
{
    const TStructureNode *src = NodeData(Source);
    if (!src || src->Tip != kNodeFigure || src->Id < 0 || src->Id >= int(fEditSymbol->Figures().size()))
        return;
    // The target decides the layer: a layer node gives itself, a figure node the layer it lies in.
    // An empty place, or a figure outside the layers, gives 0, which takes the dragged figure out
    // of its layer.
    int layer = 0;
    if (const TStructureNode *t = NodeData(Target)) {
        if (t->Tip == kNodeLayer)
            layer = t->Id;
        else if (const TStructureNode *p = NodeData(Target->Parent()))
            layer = p->Tip == kNodeLayer ? p->Id : 0;
    }
    // The figure is fetched before the refill, which clears fNodes and leaves src pointing at
    // nothing. A drop within the same layer changes nothing.
    TSymbolFigure *f = fEditSymbol->Figures()[size_t(src->Id)].get();
    if (f->IdLayer() != layer) {
        f->SetIdLayer(layer);
        FillStructureTree();
        Repaint();
    }
}

void TVLSymbolEditorForm::DelLayerBtnClick()
{
    const TStructureNode *d = NodeData(StructureVST->FocusedNode());
    if (!d || !ShowRequest(QStringLiteral("Удалить выбранный элемент?")))
        return;
    // Id is an index for a figure and a layer id for a layer. d lies in fNodes, so it is used
    // before FillStructureTree rebuilds them.
    if (d->Tip == kNodeFigure)
        fEditSymbol->DeleteFigureByIndex(d->Id);
    else
        fEditSymbol->DeleteLayer(d->Id);
    FillStructureTree();
    UpdateProperties();
    Repaint();
}

// ---------------------------------------------------------------------------------------------
// Drawing area
// ---------------------------------------------------------------------------------------------

void TVLSymbolEditorForm::SetScale(int v)
{
    // A scale picked in the combo zooms about the cursor as the wheel does, even when the cursor
    // stands outside the drawing area.
    SetScaleAt(v, SBox->mapFromGlobal(QCursor::pos()));
}

void TVLSymbolEditorForm::SetScaleAt(int v, QPoint At)
{
    // The limits are those of the combo's ten entries, so a wheel step past either end, to 0 or to
    // 1100, is dropped.
    if (!isVisible() || v < 100 || v > 1000)
        return;
    // Keeps the symbol point under At in place. With At.x 300 and DeltaX -200, going from 100 to
    // 200 percent, the point reads 100 before and 50 after; DeltaX grows by 50 * 2 to -100, and
    // (300 - 100) / 2 is 100 again.
    const TRealPoint before = ViewParams.ScreenToLocal(TPoint{At.x(), At.y()});
    ViewParams.iScale = v;
    ViewParams.dScale = v / 100.0;
    // Otherwise the combo's handler would call SetScale and start a second zoom about the cursor.
    fHoldHandlers = true;
    ScaleCB->setCurrentIndex(v / 100 - 1);
    fHoldHandlers = false;
    const TRealPoint after = ViewParams.ScreenToLocal(TPoint{At.x(), At.y()});
    ViewParams.DeltaX -= RoundToInt((after.X - before.X) * ViewParams.dScale);
    ViewParams.DeltaY -= RoundToInt((after.Y - before.Y) * ViewParams.dScale);
    Repaint();
}

void TVLSymbolEditorForm::MouseMessage(unsigned Msg, const QPoint &At, unsigned Keys)
{
    // Mouse input is packed into the same TMessage as the keys, so SchemWindowProc is the one
    // entry for both.
    TMessage m = TMessage::Make(Msg, Keys, At.x(), At.y());
    SchemWindowProc(m);
}

void TVLSymbolEditorForm::SchemWindowProc(TMessage &Message)
{
    const QPoint at(Message.X(), Message.Y());
    switch (Message.Msg) {
    case WM_KEYUP:
        fEditSymbol->MessageHandler(Message);
        // Delete may have removed figures, which shifts the indices held by the tree; the other
        // keys leave the tree as it is.
        if (Message.WParam == VK_DELETE) {
            FillStructureTree();
            UpdateProperties();
        }
        Repaint();
        break;
    case WM_MOUSEMOVE:
        // An exact match: the pan needs the middle button as the one flag in WParam, and otherwise
        // the move goes to the symbol. Dragging 10 pixels to the right lowers DeltaX by 10, so the
        // drawing follows the mouse.
        if (Message.WParam == MK_MBUTTON) {
            ViewParams.DeltaX += fLastPan.x() - at.x();
            ViewParams.DeltaY += fLastPan.y() - at.y();
            fLastPan = at;
        } else {
            fEditSymbol->MessageHandler(Message);
        }
        Repaint();
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        ClickPosition = at;
        // The drawing area takes the focus, so that arrow keys, Delete and typed text reach it
        // after a click.
        SBox->setFocus();
        fEditSymbol->MessageHandler(Message);
        // A press or release may change the selection or add a figure, so the bars and the tree
        // are read again from the symbol.
        UpdateProperties();
        FillStructureTree();
        Repaint();
        break;
    case WM_RBUTTONUP:
        ClickPosition = at;
        SBox->setFocus();
        // popup returns at once; the entries act later and read ClickPosition, not the cursor.
        MovePopMenu->popup(SBox->mapToGlobal(at));
        break;
    case WM_MBUTTONDOWN:
        ClickPosition = at;
        SBox->setFocus();
        // The start of the pan; the moves then work with the difference from the last point.
        fLastPan = at;
        SBox->setCursor(Qt::SizeAllCursor);
        break;
    case WM_MBUTTONUP:
        ClickPosition = at;
        SBox->setFocus();
        SBox->setCursor(Qt::ArrowCursor);
        break;
    case CN_CHAR:
        fEditSymbol->MessageHandler(Message);
        Repaint();
        break;
    default:
        break;
    }
}

QImage TVLSymbolEditorForm::PaintedImage()
{
    QImage img(SBox->size(), QImage::Format_RGB32);
    QPainter p(&img);
    // The whole area is painted, whatever was exposed last; the next paint event sets ClipR again
    // for itself.
    ViewParams.ClipR = {0, 0, SBox->width(), SBox->height()};
    PaintContent(p);
    return img;
}

void TVLSymbolEditorForm::PaintContent(QPainter &Cnv)
{
    // A copy carries the painter, so that ViewParams does not keep a pointer to it after it is
    // gone.
    TSchemViewParams view = ViewParams;
    view.Cnv = &Cnv;
    const QRect clip(ViewParams.ClipR.Left, ViewParams.ClipR.Top, ViewParams.ClipR.Right - ViewParams.ClipR.Left,
                     ViewParams.ClipR.Bottom - ViewParams.ClipR.Top);
    Cnv.fillRect(clip, Qt::white);
    Cnv.save();
    Cnv.setClipRect(clip);
    // The grid goes first, so that the figures lie over it.
    DrawGrid(Cnv);
    fEditSymbol->Paint(view, -1, -1);
    Cnv.restore();
}

void TVLSymbolEditorForm::DrawGrid(QPainter &Cnv) const
{
    double d = GRID_STEP * ViewParams.dScale;
    // Written as a negated test so that a NaN ends here too; a step of 0 would keep the loops
    // below from ending.
    if (!(d > 0))
        return;
    // Lines closer than 2 pixels would run together, so the step is widened by a whole factor and
    // the lines still fall on grid points: 0.5 becomes 0.5 * (4 + 1) = 2.5.
    if (d < 2)
        d *= std::trunc(2 / d) + 1;
    Cnv.save();
    Cnv.setPen(QPen(kGridColor, 1));
    const int w = SBox->width(), h = SBox->height();
    // Starts at the grid line next to the left edge. With DeltaX -200 and d 9.45 the quotient is
    // about -21.16, its fraction puts the first line at about 1.55, and 21 steps later a line
    // falls on the origin at 200. With a positive DeltaX the first line lies at or left of the
    // edge.
    for (double x = -std::fmod(ViewParams.DeltaX / d, 1.0) * d; x < w; x += d)
        Cnv.drawLine(RoundToInt(x), 0, RoundToInt(x), h);
    for (double y = -std::fmod(ViewParams.DeltaY / d, 1.0) * d; y < h; y += d)
        Cnv.drawLine(0, RoundToInt(y), w, RoundToInt(y));
    Cnv.restore();
}

void TVLSymbolEditorForm::PaintRuler(QWidget *Box, bool Horizontal)
{
    QImage img(Box->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(7);
    p.setFont(f);
    const QFontMetrics fm(f);
    const double d = GRID_STEP * ViewParams.dScale;
    QVector<TRulerLabel> labels;
    if (d > 0) {
        const double delta = Horizontal ? ViewParams.DeltaX : ViewParams.DeltaY;
        const int length = Horizontal ? Box->width() : Box->height();
        const int depth = Horizontal ? Box->height() : Box->width();
        // The same start as in DrawGrid, shifted along the top ruler by the place of the drawing
        // area, so that the ticks keep to the grid lines.
        double pos = (Horizontal ? SBox->x() + 1 : 2) - std::fmod(delta / d, 1.0) * d;
        // The millimetres at that first line: with delta -200 and d 9.45 it is trunc(-21.16) * 2.5
        // = -52.5, which comes to 0 at the origin 21 steps on.
        double value = std::trunc(delta / d) * 2.5;
        double space = 100;
        for (; pos < length; pos += d, value += 2.5) {
            const QString text = QLocale().toString(value, 'f', 1);
            const int tw = fm.horizontalAdvance(text);
            const int at = RoundToInt(pos);
            p.setPen(kGridColor);
            // space is the distance from the last label, and starts at 100 so that the first label
            // normally fits. A line whose text does not fit gets a short tick. With d 9.45 and a
            // text 20 wide, 23 is compared with 9.45, 18.9 and 28.35, so the third line after a
            // label is labelled again.
            if (tw + 3 >= space) {
                if (Horizontal)
                    p.drawLine(at, depth - 3, at, depth - 1);
                else
                    p.drawLine(depth - 3, at, depth - 1, at);
                space += d;
                continue;
            }
            if (Horizontal)
                p.drawLine(at, fm.height(), at, depth - 1);
            else
                p.drawLine(fm.height(), at, depth - 1, at);
            p.setPen(Qt::black);
            if (Horizontal) {
                p.drawText(at - tw / 2, fm.ascent(), text);
            } else {
                // Turned to read upwards.
                p.save();
                // The origin moves to the text's baseline and half its length below the tick, so
                // the turned text is centred on the tick.
                p.translate(fm.ascent(), at + tw / 2);
                p.rotate(-90);
                p.drawText(0, 0, text);
                p.restore();
            }
            labels.append({at, text});
            space = d;
        }
    }
    // The painter must finish with the image before the image is drawn on the widget.
    p.end();
    if (Horizontal)
        fHorzLabels = labels;
    QPainter out(Box);
    out.drawImage(0, 0, img);
}

bool TVLSymbolEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == HorzBox || watched == VertBox) {
        if (event->type() == QEvent::Paint) {
            PaintRuler(static_cast<QWidget *>(watched), watched == HorzBox);
            return true;
        }
        return false;
    }
    // The release is acted on and still passed to the tree by returning false, so the tree keeps
    // its own focus and selection handling.
    if (watched == StructureVST->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            const TTreeHitInfo hit = StructureVST->HitTest(me->position().toPoint());
            if (hit.Node)
                StructureClick(hit.Node, hit.OnImage);
        }
        return false;
    }
    if (watched == StructureVST && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && StructureVST->FocusedNode()) {
            // Enter opens the cell editor and is consumed; passed on, it could reach the dialog,
            // which presses its default button. With no current cell the column is -1, and 0 is
            // taken.
            StructureVST->EditNode(StructureVST->FocusedNode(), std::max(0, StructureVST->currentIndex().column()));
            return true;
        }
        return false;
    }
    if (watched != SBox)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: {
        // The buffer has the size of the whole area, but PaintContent fills just ClipR; the rest
        // of the image stays undefined, so no more than the exposed rectangle may be copied.
        bufBMP = QImage(SBox->size(), QImage::Format_RGB32);
        const QRect r = static_cast<QPaintEvent *>(event)->rect();
        // QRect::right and bottom name the last pixel inside, while ClipR ends one past it: a
        // rectangle 100 wide at 0 has right 99 and gives 100.
        ViewParams.ClipR = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        {
            QPainter p(&bufBMP);
            PaintContent(p);
        }
        QPainter out(SBox);
        out.drawImage(r.topLeft(), bufBMP, r);
        return true;
    }
    case QEvent::KeyRelease: {
        auto *ke = static_cast<QKeyEvent *>(event);
        unsigned vk = 0;
        // Arrows and Delete act on release, where they go out as WM_KEYUP. Releases of other keys
        // send nothing.
        switch (ke->key()) {
        case Qt::Key_Left: vk = VK_LEFT; break;
        case Qt::Key_Up: vk = VK_UP; break;
        case Qt::Key_Right: vk = VK_RIGHT; break;
        case Qt::Key_Down: vk = VK_DOWN; break;
        case Qt::Key_Delete: vk = VK_DELETE; break;
        default: break;
        }
        if (vk) {
            TMessage m = KeyMessage(WM_KEYUP, vk);
            SchemWindowProc(m);
        }
        return true;
    }
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        const unsigned k = unsigned(ke->key());
        // The presses are consumed, so that the dialog does not move the focus with the arrows;
        // the work is done on release.
        if (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Delete)
            return true;
        if (ke->key() == Qt::Key_Backspace) {
            TMessage m = KeyMessage(CN_CHAR, VK_BACK);
            SchemWindowProc(m);
            return true;
        }
        // Typed text goes on as one CN_CHAR per printable UTF-16 unit. Enter, Escape and Tab give
        // no printable character and send nothing. As the event is consumed all the same, Escape
        // does not close the dialog while SBox has the focus.
        for (const QChar c : ke->text()) {
            if (!c.isPrint())
                continue;
            TMessage m = KeyMessage(CN_CHAR, c.unicode());
            SchemWindowProc(m);
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        const bool press = event->type() == QEvent::MouseButtonPress;
        const unsigned keys = MouseKeyFlags(me->buttons(), me->modifiers());
        const QPoint at = me->position().toPoint();
        // The right button is passed on at release alone, when the menu opens; buttons other than
        // these three are swallowed.
        if (me->button() == Qt::LeftButton)
            MouseMessage(press ? WM_LBUTTONDOWN : WM_LBUTTONUP, at, keys);
        else if (me->button() == Qt::MiddleButton)
            MouseMessage(press ? WM_MBUTTONDOWN : WM_MBUTTONUP, at, keys);
        else if (me->button() == Qt::RightButton && !press)
            MouseMessage(WM_RBUTTONUP, at, keys);
        return true;
    }
    // Qt sends this in place of the second press of a double click, so the symbol gets no second
    // WM_LBUTTONDOWN.
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        MouseMessage(WM_MOUSEMOVE, me->position().toPoint(), MouseKeyFlags(me->buttons(), me->modifiers()));
        return true;
    }
    case QEvent::Wheel: {
        auto *we = static_cast<QWheelEvent *>(event);
        // A purely horizontal wheel turn has no y part and does nothing.
        const int dy = we->angleDelta().y();
        if (dy == 0)
            return true;
        const bool up = dy > 0;
        // Masked to three keys, so that other flags, such as the keypad's, do not upset the exact
        // comparisons below.
        const Qt::KeyboardModifiers mods = we->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (mods == Qt::NoModifier) {
            // One wheel event is one step of 100 percent, whatever its angle; SetScaleAt drops a
            // step beyond the limits.
            SetScaleAt(ViewParams.iScale + (up ? 100 : -100), we->position().toPoint());
            return true;
        }
        // Turning up lowers the offset by 25 pixels, which moves the drawing right with Shift,
        // down with Ctrl and both ways with the two together. A combination with Alt is consumed
        // without effect.
        const int step = up ? -25 : 25;
        if (mods == Qt::ShiftModifier)
            ViewParams.DeltaX += step;
        else if (mods == Qt::ControlModifier)
            ViewParams.DeltaY += step;
        else if (mods == (Qt::ShiftModifier | Qt::ControlModifier)) {
            ViewParams.DeltaX += step;
            ViewParams.DeltaY += step;
        } else
            return true;
        Repaint();
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}
