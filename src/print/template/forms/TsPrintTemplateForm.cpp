/*
 * Implements the window in which a print template is edited: it builds the panels, tool bars,
 * rulers and sheet, and passes input to the document held in fShablon. A viewport event goes
 * through ScrollBoxWindowProc, which uses fMode to choose between panning, the block creators and
 * the document. View state lives in fView: scroll offsets in pixels, the scale as a factor and the
 * same scale as a percentage. Changes to offsets or scale are followed by UpdateScrollBars, which
 * limits the offsets, and by Repaint. The flags fSettingBars and fSettingScale mark changes made
 * by the program, so that control signals aren't taken for user input.
 */
#include "print/template/forms/TsPrintTemplateForm.h"
#include "geo/VLGeometry.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "print/DesignerControls.h"
#include "print/PrintMessages.h"
#include "print/StructureFrame.h"
#include "print/report/ReportRuler.h"
#include "print/template/VLPrintTemplateGroup.h"
#include "print/template/VLPrintTemplateOpenPSBlock.h"
#include "print/template/VLPrintTemplateOpenShablon.h"
#include "print/template/VLPrintTemplateOutput.h"
#include "print/template/VLPrintTemplatePageParams.h"
#include "print/template/VLPrintTemplateSavePSBlock.h"
#include "schematic/VLBaseSchem.h"
#include "schematic/widgets/PropertiesFrame.h"
#include "shell/SchemFormBase.h"
#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

// Installed from outside: it receives a window key and a factory that builds the form under a
// given owner. While it is empty, both openers at the end return without doing anything.
TOpenMDIFormFunc PrintTemplateOpener;

namespace {

// Percentages. One wheel notch moves by the step, and typed or wheeled values outside the limits
// are refused rather than clamped.
constexpr int kZoomStep = 5, kZoomMin = 5, kZoomMax = 500;
constexpr int kScrollStep = 8;

bool IsArrow(unsigned Vk)
{
    // The Windows codes for left, up, right and down are consecutive, so one range test covers all
    // four arrows.
    return Vk >= VK_LEFT && Vk <= VK_DOWN;
}

struct TTool
{
    // Name becomes the action's object name, by which ToolAction finds it later. Caption and Hint
    // are read as UTF-8, so the source must be stored in that encoding.
    const char *Name, *Caption, *Hint;
};

} // namespace

// The scroll box: its viewport's messages go to the window first.
class TsPrintTemplateForm::TPrintCanvas : public QAbstractScrollArea
{
public:
    explicit TPrintCanvas(TsPrintTemplateForm *Form, QWidget *Parent) : QAbstractScrollArea(Parent), fForm(Form)
    {
        setObjectName(QStringLiteral("ScrollBox"));
        setFrameShape(QFrame::NoFrame);
        viewport()->setObjectName(QStringLiteral("ScrollBoxCanvas"));
        // Without tracking, Qt reports moves only while a button is held, and the coordinates and
        // ruler marks would stand still between clicks.
        viewport()->setMouseTracking(true);
        // Tells Qt not to erase before painting, which avoids flicker. In return the paint code
        // has to cover the whole exposed rectangle itself, as DrawSheet does with its white fill.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        viewport()->setAttribute(Qt::WA_NoSystemBackground);
        viewport()->setFocusPolicy(Qt::StrongFocus);
        setFocusProxy(viewport());
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ColorToQColor(16776176));
        setPalette(pal);
        horizontalScrollBar()->setSingleStep(kScrollStep);
        verticalScrollBar()->setSingleStep(kScrollStep);
    }

protected:
    // Painting is handed to the window and stops here. Other events are offered to
    // ScrollBoxWindowProc first, and those it refuses, such as a resize, get the base class's
    // usual handling.
    bool viewportEvent(QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint) {
            fForm->PaintCanvas(static_cast<QPaintEvent *>(Event));
            return true;
        }
        if (fForm->ScrollBoxWindowProc(Event))
            return true;
        return QAbstractScrollArea::viewportEvent(Event);
    }
    // The offsets are the window's: the scroll bars only report to it.
    void scrollContentsBy(int, int) override {}
    void resizeEvent(QResizeEvent *Event) override
    {
        QAbstractScrollArea::resizeEvent(Event);
        // A larger view can leave the old offsets past the end of the sheet, so ranges and offsets
        // are worked out again. Resizes that come before the document exists are ignored there.
        fForm->UpdateScrollBars();
    }
    // Refusing the move keeps Tab from carrying the focus off the sheet to another control.
    bool focusNextPrevChild(bool) override { return false; }

private:
    TsPrintTemplateForm *fForm;
};

// The order of construction matters: the panels come first, then the document, then the bars,
// whose handlers store a raw pointer to the document. Signals of the scale box and the scroll bars
// are connected only after their widgets have their first values.
TsPrintTemplateForm::TsPrintTemplateForm(QWidget *AOwner, TVLBaseSchemForm *ASchemForm) : QWidget(AOwner), fSchemForm(ASchemForm)
{
    setObjectName(QStringLiteral("sPrintTemplateForm"));
    setWindowTitle(QStringLiteral("Шаблон печати"));
    // An accepted close destroys the window, so the answer closeEvent gives also decides whether
    // the document lives on.
    setAttribute(Qt::WA_DeleteOnClose);
    fMode = psmNil;
    // The percentage shown and the factor used for drawing describe the same scale and have to be
    // changed together: 100 goes with 1.
    fView.iScale = 100;
    fView.dScale = 1;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bars = new QWidget(this);
    bars->setObjectName(QStringLiteral("MainBar"));
    auto *barsRows = new QVBoxLayout(bars);
    barsRows->setContentsMargins(0, 0, 0, 0);
    barsRows->setSpacing(0);
    QHBoxLayout *barsLayout[2] = {new QHBoxLayout, new QHBoxLayout};
    for (QHBoxLayout *row : barsLayout) {
        row->setSpacing(2);
        barsRows->addLayout(row);
    }
    layout->addWidget(bars);

    auto *split = new QSplitter(this);
    auto *left = new QWidget(split);
    auto *right = new QWidget(split);
    auto *grid = new QGridLayout(right);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Both members name the same widget; one keeps the general type and the other the canvas
    // class.
    fScrollBox = fCanvas = new TPrintCanvas(this, right);
    fView.Parent = fCanvas->viewport();
    HorzBox = new TReportRuler(Qt::Horizontal, right);
    HorzBox->setObjectName(QStringLiteral("HorzBox"));
    VertBox = new TReportRuler(Qt::Vertical, right);
    VertBox->setObjectName(QStringLiteral("VertBox"));
    auto *corner = new QWidget(right);
    // Fills the cell where the two rulers meet, so that the rulers start level with the sheet's
    // edges.
    corner->setFixedSize(18, 18);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(HorzBox, 0, 1);
    grid->addWidget(VertBox, 1, 0);
    grid->addWidget(fCanvas, 1, 1);
    split->addWidget(left);
    split->addWidget(right);
    // Extra width goes to the sheet, while the left panel keeps its size when the window grows.
    split->setStretchFactor(1, 1);
    // 238 and 872 add up to 1110, the width given to the window at the end of the constructor.
    split->setSizes({238, 872});
    layout->addWidget(split, 1);

    auto *status = new QWidget(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    statusLayout->addWidget(new QLabel(QStringLiteral("Масштаб:"), status));
    ScaleCB = new QComboBox(status);
    ScaleCB->setObjectName(QStringLiteral("ScaleCB"));
    // Editable, so percentages outside the list can be typed; ScaleCBChange decides which of them
    // count.
    ScaleCB->setEditable(true);
    ScaleCB->setFixedWidth(60);
    for (int z : {5, 10, 25, 50, 100, 200, 300, 400, 500})
        ScaleCB->addItem(QString::number(z));
    ScaleCB->setCurrentText(QStringLiteral("100"));
    statusLayout->addWidget(ScaleCB);
    statusLayout->addWidget(new QLabel(QStringLiteral("%"), status));
    CoordsPanel = new QLabel(QStringLiteral("Координаты:"), status);
    CoordsPanel->setObjectName(QStringLiteral("CoordsPanel"));
    CoordsPanel->setMinimumWidth(200);
    statusLayout->addWidget(CoordsPanel);
    statusLayout->addStretch(1);
    layout->addWidget(status);

    // The document after the panels it fills.
    BuildPanels(left);
    fShablon = std::make_unique<TPrintShablon>(this);
    // Copied once from the document; the rulers take both their pixel step and their millimetre
    // step from this value.
    GRID_STEP = fShablon->GridStep();
    BuildToolBars();
    BuildTextBars();
    BuildFrameBar();
    // Files, output, blocks, view and frame in the first row; alignment and text in the second.
    for (QToolBar *bar : findChildren<QToolBar *>(Qt::FindDirectChildrenOnly)) {
        const QString n = bar->objectName();
        const bool second = n == QLatin1String("AlignBar") || n == QLatin1String("GroupAlignBar") || n == QLatin1String("TextBar");
        bar->setParent(bars);
        barsLayout[second ? 1 : 0]->addWidget(bar);
    }
    for (QHBoxLayout *row : barsLayout)
        row->addStretch(1);
    BuildBlockMenu();

    // The rulers get functions instead of values, so a repaint picks up the current scroll and
    // zoom. Zero lies at the margin: a left margin of 40 at 200% with an offset of 30 puts it at
    // pixel 40 * 2 - 30 = 50.
    HorzBox->Origin = [this] { return fShablon->LeftMargin() * fView.dScale - fView.DeltaX; };
    VertBox->Origin = [this] { return fShablon->TopMargin() * fView.dScale - fView.DeltaY; };
    for (TReportRuler *r : {HorzBox, VertBox}) {
        // The step on screen grows with the zoom, while the step in millimetres below doesn't,
        // because zooming changes the view and not the paper.
        r->Step = [this] { return GRID_STEP * fView.dScale; };
        r->StepMM = [this] { return PixToMM(GRID_STEP); };
    }
    HorzBox->Marks = [this] { return RulerMarks(true); };
    VertBox->Marks = [this] { return RulerMarks(false); };

    connect(ScaleCB, &QComboBox::currentTextChanged, this, [this] { ScaleCBChange(); });
    for (QScrollBar *bar : {fCanvas->horizontalScrollBar(), fCanvas->verticalScrollBar()}) {
        const bool horz = bar == fCanvas->horizontalScrollBar();
        // Runs for moves made by the user. UpdateScrollBars also sets the bars, with fSettingBars
        // raised, and without the test below its own changes would come back here as new offsets.
        connect(bar, &QScrollBar::valueChanged, this, [this, horz](int Value) {
            if (fSettingBars)
                return;
            (horz ? fView.DeltaX : fView.DeltaY) = Value;
            UpdateScrollBars();
            Repaint();
        });
    }
    FillPropsFrame(fShablon->GetProperties());
    fShablon->UpdateStruct();
    UpdateScrollBars();
    fView.DeltaX = fView.DeltaY = 0;
    UpdateComponents();
    // Comes after the filling above, so that closing an untouched window asks no question.
    KeepState();
    resize(1110, 682);
}

TsPrintTemplateForm::~TsPrintTemplateForm()
{
    // The panels let go of the blocks before the document goes.
    PropsFrame->ClearProperties();
    StructFrame->ClearStructure();
    // Done by hand in the body, while the child widgets still exist: Qt deletes those later, in
    // the base class destructor.
    fShablon.reset();
}

// Mouse positions, fView offsets and the selection band are all in this widget's pixels, so
// painting, cursors and mapping to the screen have to use it and not the surrounding scroll box.
QWidget *TsPrintTemplateForm::Canvas() const
{
    return fCanvas->viewport();
}

// Searches the whole tree below the window, so actions are still found after the constructor has
// moved their bars into another parent. An unknown name gives null.
QAction *TsPrintTemplateForm::ToolAction(const QString &Name) const
{
    return findChild<QAction *>(Name);
}

// Runs before the document is created. The callbacks below therefore capture the window and look
// up fShablon when they are called, instead of storing a pointer to it now.
void TsPrintTemplateForm::BuildPanels(QWidget *Left)
{
    auto *v = new QVBoxLayout(Left);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto header = [Left](const QString &Text) {
        auto *l = new QLabel(Text, Left);
        // A label is transparent by default; without this the dark background set in the palette
        // wouldn't show.
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, ColorToQColor(5460819));
        pal.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(pal);
        return l;
    };
    auto *split = new QSplitter(Qt::Vertical, Left);
    auto *top = new QWidget(split);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    topLayout->addWidget(header(QStringLiteral("Структура")));
    StructFrame = new TStructFrame(top);
    StructFrame->setObjectName(QStringLiteral("StructFrame"));
    StructFrame->StructureVST->SetColumns({{QStringLiteral("Блок"), 205}});
    topLayout->addWidget(StructFrame, 1);
    auto *bottom = new QWidget(split);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    bottomLayout->addWidget(header(QStringLiteral("Свойства")));
    PropsFrame = new TPropsFrame(bottom);
    PropsFrame->setObjectName(QStringLiteral("PropsFrame"));
    bottomLayout->addWidget(PropsFrame, 1);
    v->addWidget(split);

    // The tree lists the blocks from the start of the list: up in the tree is towards the start.
    StructFrame->SetGroup = [this](const TObjectsArr &Objs) { fShablon->SetGroupFromStructure(Objs); Repaint(); };
    StructFrame->SetActiveBlock = [this](void *Obj) { fShablon->SetActiveBlockInd(Obj); Repaint(); };
    StructFrame->DeleteBlocks = [this] { return fShablon->delBlocks(); };
    StructFrame->DeleteBlock = [this] { return fShablon->delBlock(); };
    StructFrame->UpElem = [this] { return fShablon->DownBlock(); };
    StructFrame->DownElem = [this] { return fShablon->UpBlock(); };
    StructFrame->FirstElem = [this] { return fShablon->FirstBlock(); };
    StructFrame->LastElem = [this] { return fShablon->LastBlock(); };
}

// Action names given here are looked up again by UpdateCreateButtons and BlocksBtnDown, so
// renaming one means changing it there too.
void TsPrintTemplateForm::BuildToolBars()
{
    auto bar = [this](const char *Name) {
        auto *b = new QToolBar(this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setIconSize(QSize(16, 16));
        return b;
    };
    auto add = [](QToolBar *Bar, const TTool &T, bool Checkable = false) {
        QAction *a = Bar->addAction(QString::fromUtf8(T.Caption));
        a->setObjectName(QString::fromLatin1(T.Name));
        a->setToolTip(QString::fromUtf8(T.Hint));
        a->setCheckable(Checkable);
        return a;
    };
    // The handlers may keep this raw pointer, because the document is created once and replaced
    // nowhere in the window's life; loading another template refills the same object.
    TPrintShablon *s = fShablon.get();

    QToolBar *file = bar("FileBar");
    connect(add(file, {"tbOpen", "Открыть", "Открыть файл"}), &QAction::triggered, this, [this] {
        TPrintOpenShablon dlg(this);
        // Cancelling, or accepting without a positive id, leaves the current document as it is.
        if (dlg.exec() == QDialog::Accepted && dlg.Id > 0)
            Load(dlg.Id);
        Repaint();
    });
    connect(add(file, {"tbSave", "Сохранить", "Сохранить"}), &QAction::triggered, this, [this] { Save(); });

    QToolBar *out = bar("OutputBar");
    connect(add(out, {"tbPechat", "Печать", "Печать"}), &QAction::triggered, this, [this] { PrintSheetClick(); });
    connect(add(out, {"tbPDF", "PDF", "Экспортировать в файл формата PDF"}), &QAction::triggered, this, [s] { ExportToPDF(*s); });
    connect(add(out, {"tbWord", "Doc", "Экспортировать в файл формата Doc"}), &QAction::triggered, this, [s] { ExportToWord(*s); });
    connect(add(out, {"tbHtml", "HTML", "Экспортировать в файл формата HTML"}), &QAction::triggered, this, [s] { ExportToHtml(*s); });
    connect(add(out, {"tbParams", "Параметры", "Параметры страницы"}), &QAction::triggered, this, [this] { tbParamsClick(); });

    QToolBar *blocks = bar("BlocksBar");
    const std::pair<TTool, TTypeBlock> kinds[] = {
        {{"tbSchemBlock", "Схема", "Блок со схемой"}, tpSchemBlock},
        {{"tbTextBlock", "Текст", "Текстовый блок"}, tpTextBlock},
        {{"tbPictureBlock", "Картинка", "Блок с картинкой"}, tpPictureBlock},
        {{"tbGeometryBlock", "Фигура", "Геометрический блок"}, tpGeometryBlock},
    };
    for (const auto &[tool, kind] : kinds) {
        QAction *a = add(blocks, tool, true);
        // The kind is copied into the handler because the table is gone by the time of the click.
        // The copy is spelled out as an initializer since a structured binding can't be captured
        // by name before C++20. The signal used is triggered, which setChecked doesn't emit, so
        // raising the other buttons below doesn't run their handlers.
        connect(a, &QAction::triggered, this, [this, a, kind = kind](bool On) {
            for (const char *n : {"tbSchemBlock", "tbTextBlock", "tbPictureBlock", "tbGeometryBlock"})
                if (QAction *o = ToolAction(QString::fromLatin1(n)); o && o != a)
                    o->setChecked(false);
            fMode = On ? psmCreateBlock : psmNil;
            fCreateType = On ? kind : tpNone;
            // Creator picks its object by fCreateType, so the type has to be set before this call;
            // otherwise Finish would reach the creator of the previous tool.
            Creator().Finish();
            Canvas()->setFocus();
        });
    }
    QAction *line = add(blocks, {"tbLine", "Линия", "Линия"}, true);
    // The line button sets just the type. The mode changes to psmCreateBlock when the mouse is
    // pressed, and falls back to psmNil on release while the type stays.
    connect(line, &QAction::triggered, this, [this](bool On) {
        fCreateType = On ? tpLine : tpNone;
        Creator().Finish();
    });

    QToolBar *view = bar("ViewBar");
    connect(add(view, {"tbAlignGridOn", "Привязка", "Привязка к сетке"}, true), &QAction::triggered, this, [s](bool On) { s->AlignGrid = On; });
    connect(add(view, {"tbCrossBorder", "За границы", "Выход за границы"}, true), &QAction::triggered, this, [this, s](bool On) {
        s->CrossBorder = On;
        Repaint();
    });
    connect(add(view, {"tbAllSize", "Весь лист", "Весь лист"}), &QAction::triggered, this, [this] {
        ShowWholeSheet();
        UpdateScrollBars();
    });
    connect(add(view, {"tbRealSize", "1:1", "Реальный размер"}), &QAction::triggered, this, [this] {
        ShowRealSize();
        UpdateScrollBars();
    });
    QAction *gridBtn = add(view, {"tbGrid", "Сетка", "Отображение сетки"}, true);
    gridBtn->setChecked(true);
    connect(gridBtn, &QAction::triggered, this, [this, s](bool On) {
        s->Grid = On;
        Repaint();
    });

    QToolBar *align = bar("AlignBar");
    const std::pair<TTool, TVLAlignPosition> aligns[] = {
        {{"tbAlignLeft", "|<", "К левой границе"}, vlalLeft},
        {{"tbAlignHCenter", "|-|", "По центру горизонтально"}, vlalHCenter},
        {{"tbAlignRight", ">|", "К правой границе"}, vlalRight},
        {{"tbAlignCenter", "+", "По центру листа"}, vlalCenter},
        {{"tbAlignTop", "^", "К верхней границе"}, vlalTop},
        {{"tbAlignBottom", "v", "К нижней границе"}, vlalBottom},
        {{"tbAlignVCenter", "-", "По центру вертикально"}, vlalVCenter},
        {{"tbAllScreen", "[]", "Растянуть на весь лист"}, vlalAllScreen},
        {{"tbAllWidth", "<>", "Растянуть по всей ширине листа"}, vlalAllWidth},
        {{"tbAllHeight", "^v", "Растянуть по всей высоте листа"}, vlalAllHeight},
    };
    for (const auto &[tool, pos] : aligns)
        connect(add(align, tool), &QAction::triggered, this, [this, s, pos = pos] {
            s->AlignBlock(pos);
            Repaint();
        });

    QToolBar *inGroup = bar("GroupAlignBar");
    const std::pair<TTool, TVLGroupAlign> groupAligns[] = {
        {{"tbAlignBlocksInGroupLeft", "Г|<", "Выравнять блоки по левому краю группы"}, vlgaLeft},
        {{"tbAlignBlocksInGroupHCenter", "Г|-|", "Выравнять блоки по центру горизонтально"}, vlgaHorz},
        {{"tbAlignBlocksInGroupRight", "Г>|", "Выравнять блоки по правому краю группы"}, vlgaRight},
        {{"tbAlignBlocksInGroupTop", "Г^", "Выравнять блоки по верхнему краю группы"}, vlgaTop},
        {{"tbAlignBlocksInGroupVCenter", "Г-", "Выравнять блоки по центру вертикально"}, vlgaVert},
        {{"tbAlignBlocksInGroupBottom", "Гv", "Выравнять блоки по нижнему краю группы"}, vlgaBottom},
        {{"tbAlignBlocksInGroupHeight", "=В", "Растянуть по высоте"}, vlgaHeight},
        {{"tbAlignBlocksInGroupWidth", "=Ш", "Растянуть по ширине"}, vlgaWidth},
        {{"tbAlignBlocksInGroupSize", "=Р", "Растянуть по высоте и ширине"}, vlgaSize},
    };
    for (const auto &[tool, how] : groupAligns)
        connect(add(inGroup, tool), &QAction::triggered, this, [this, s, how = how] {
            s->AlignBlocksInGroup(how);
            Repaint();
        });
}

// Handlers on this bar pass the new value straight to the document and repaint. UpdateComponents
// goes the other way and shows the document's values in the same controls.
void TsPrintTemplateForm::BuildFrameBar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("FrameBar"));
    TPrintShablon *s = fShablon.get();
    tbFrame = new TFrameButton(bar);
    tbFrame->Apply = [this, s](TVLFrameType f) {
        s->UpdateFrame(f);
        Repaint();
    };
    bar->addWidget(tbFrame);
    cbLineType = new TFrameLineTypeCombo(bar);
    // The activated signal comes only from a choice by the user, so this handler needs no
    // fSettingBars test, unlike the width box below.
    connect(cbLineType, &QComboBox::activated, this, [this, s](int i) {
        s->UpdateLineType(i);
        Repaint();
    });
    bar->addWidget(cbLineType);
    cbFrameWidth = MakeFrameWidthCombo(bar);
    connect(cbFrameWidth, &QComboBox::currentTextChanged, this, [this, s](const QString &Text) {
        double mm = 0;
        // The text also changes when UpdateComponents shows a block's width, and with each typed
        // character. The flag stops the first case, and text that isn't a width yet is passed
        // over.
        if (fSettingBars || !ParseFrameWidthMM(Text, mm))
            return;
        // Millimetres become screen pixels through 25.4 mm to the inch: at 96 pixels per inch, 0.5
        // mm gives about 1.89. The value stays fractional.
        s->UpdateFrameWidth(mm * ScreenPixelsPerInch() / 25.4);
        Repaint();
    });
    bar->addWidget(cbFrameWidth);
    tbFrameColor = new TColorButton(QStringLiteral("Л"), QStringLiteral("Изменить цвет линии"), bar);
    tbFrameColor->setObjectName(QStringLiteral("tbFrameColor"));
    tbFrameColor->Apply = [this, s](int c) {
        s->UpdateFrameColor(c);
        Repaint();
    };
    bar->addWidget(tbFrameColor);
    tbFillColor = new TColorButton(QStringLiteral("З"), QStringLiteral("Изменить цвет заливки"), bar);
    tbFillColor->setObjectName(QStringLiteral("tbFillColor"));
    tbFillColor->Apply = [this, s](int c) {
        s->UpdateFillColor(c);
        Repaint();
    };
    bar->addWidget(tbFillColor);
}

// Controls here don't touch the document themselves: they name a command and a value and leave the
// rest to ApplyTextFormat. The command names are plain strings, so they must match the ones
// compared there.
void TsPrintTemplateForm::BuildTextBars()
{
    TextBar = new QToolBar(this);
    TextBar->setObjectName(QStringLiteral("TextBar"));
    cbTextFont = new QFontComboBox(TextBar);
    cbTextFont->setObjectName(QStringLiteral("cbTextFont"));
    cbTextFont->setToolTip(QStringLiteral("Изменить шрифт выбранных элементов"));
    cbTextFont->setCurrentText(QStringLiteral("Arial"));
    TextBar->addWidget(cbTextFont);
    connect(cbTextFont, &QComboBox::textActivated, this, [this](const QString &Name) { ApplyTextFormat(QStringLiteral("FontName"), Name); });
    cbTextWidth = new QComboBox(TextBar);
    cbTextWidth->setObjectName(QStringLiteral("cbTextWidth"));
    cbTextWidth->setEditable(true);
    for (int size : {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbTextWidth->addItem(QString::number(size));
    cbTextWidth->setCurrentText(QStringLiteral("10"));
    TextBar->addWidget(cbTextWidth);
    // Follows the text and not just picks from the list, so a typed size works without Enter.
    // Typing 12 applies size 1 first and then 12; an empty or non-numeric text is skipped.
    connect(cbTextWidth, &QComboBox::currentTextChanged, this, [this](const QString &Text) {
        bool ok = false;
        const int size = Text.trimmed().toInt(&ok);
        if (ok && !fSettingBars)
            ApplyTextFormat(QStringLiteral("Height"), size);
    });
    tbFontColor = new TColorButton(QStringLiteral("А"), QStringLiteral("Изменить цвет шрифта выбранных элементов"), TextBar);
    tbFontColor->setObjectName(QStringLiteral("tbFontColor"));
    tbFontColor->Apply = [this](int c) { ApplyTextFormat(QStringLiteral("txtColor"), c); };
    TextBar->addWidget(tbFontColor);
    const TTool checks[] = {
        {"tbFontBold", "Ж", "Установить толстый шрифт выбранных элементов"},
        {"tbFontItalic", "К", "Установить наклонный  шрифт выбранных элементов"},
        {"tbFontUnderline", "Ч", "Установить подчеркнутый шрифт выбранных элементов"},
    };
    for (const TTool &t : checks) {
        QAction *a = TextBar->addAction(QString::fromUtf8(t.Caption));
        a->setObjectName(QString::fromLatin1(t.Name));
        a->setToolTip(QString::fromUtf8(t.Hint));
        a->setCheckable(true);
        // The action's object name is also its command in ApplyTextFormat, so the two have to be
        // renamed together.
        connect(a, &QAction::triggered, this, [this, name = QString::fromLatin1(t.Name)](bool On) { ApplyTextFormat(name, On); });
    }
    const TTool horz[] = {{"tbFontLeft", "Л|", "Выравнивание текста по левому краю"},
                          {"tbFontHCenter", "|Ц|", "Выравнивание текста по центру горизонтали"},
                          {"tbFontRight", "|П", "Выравнивание текста по правому краю"}};
    const TTool vert[] = {{"tbFontTop", "В", "Выравнивание текста по верхнему краю"},
                          {"tbFontVCenter", "С", "Выравнивание текста по центру вертикали"},
                          {"tbFontBottom", "Н", "Выравнивание текста по нижнему краю"}};
    // Building the pairs turns the arrays into pointers, which gives both entries one type and
    // lets them share the loop. The tag is the alignment value sent on: 0, 1, 2 stand for left,
    // centre, right in the first table and for top, centre, bottom in the second.
    for (const auto &[tools, command] : {std::pair{horz, "Horizontally"}, std::pair{vert, "Vertically"}}) {
        // An action group is exclusive by default, so checking one alignment releases the other
        // two in its row.
        auto *group = new QActionGroup(TextBar);
        for (int tag = 0; tag < 3; ++tag) {
            QAction *a = TextBar->addAction(QString::fromUtf8(tools[tag].Caption));
            a->setObjectName(QString::fromLatin1(tools[tag].Name));
            a->setToolTip(QString::fromUtf8(tools[tag].Hint));
            a->setCheckable(true);
            a->setChecked(tag == 0);
            group->addAction(a);
            connect(a, &QAction::triggered, this, [this, tag, cmd = QString::fromLatin1(command)] { ApplyTextFormat(cmd, tag); });
        }
    }
    // The bar starts disabled, and TextPanelEnabled switches it on when the selection can take
    // text formatting.
    TextBar->setEnabled(false);
}

// Translates a command name into the matching document call and converts the value to the type
// that call takes. An unknown name changes nothing, and the refresh at the end still runs.
void TsPrintTemplateForm::ApplyTextFormat(const QString &Command, const QVariant &Value)
{
    TPrintShablon &s = *fShablon;
    if (Command == QLatin1String("FontName"))
        s.UpdateFontName(Value.toString());
    else if (Command == QLatin1String("Height"))
        s.UpdateFontHeight(Value.toInt());
    else if (Command == QLatin1String("txtColor"))
        s.UpdateFontColor(Value.toInt());
    else if (Command == QLatin1String("tbFontBold"))
        s.UpdateFontBold(Value.toBool());
    else if (Command == QLatin1String("tbFontItalic"))
        s.UpdateFontItalic(Value.toBool());
    else if (Command == QLatin1String("tbFontUnderline"))
        s.UpdateFontUnderline(Value.toBool());
    else if (Command == QLatin1String("Horizontally"))
        s.UpdateFontHAlign(Value.toInt());
    else if (Command == QLatin1String("Vertically"))
        s.UpdateFontVAlign(Value.toInt());
    // The inspector may be showing the property that was just changed, so its values are read
    // again.
    UpdatePropsFrame();
    Repaint();
}

void TsPrintTemplateForm::BuildBlockMenu()
{
    BlockPositionMenu = new QMenu(this);
    BlockPositionMenu->setObjectName(QStringLiteral("BlockPositionMenu"));
    TPrintShablon *s = fShablon.get();
    struct TItem
    {
        const char *Name, *Caption;
        std::function<void()> Run;
    };
    // PopupBlockMenu matches the items to their states by position. Adding, removing or moving a
    // row here requires the same change in its table.
    const TItem items[] = {
        {"miUp", "Вперёд", [s] { s->Up(); }},
        {"miDown", "Назад", [s] { s->Down(); }},
        {"miLast", "В конец", [s] { s->Last(); }},
        {"miFirst", "В начало", [s] { s->First(); }},
        {"miCopy", "Копировать", [s] { s->InClipBoard(); }},
        {"miPaste", "Вставить", [s] { s->FromClipBoard(); }},
        {"miGroup", "Сгруппировать", [s] { s->PutInGroup(); }},
        {"miUngroup", "Разгруппировать", [s] { s->ExtractInGroup(); }},
        {"miSaveBlock", "Сохранить",
         [this, s] {
             TPrintSaveBlockForm dlg(s, this);
             dlg.exec();
             s->SaveBlock(dlg.Caption);
         }},
        {"miLoadBlock", "Загрузить блок",
         [this, s] {
             // The new block is created at a zero point with the stored kind and then filled from
             // storage. The conditions are tested in order, so nothing is loaded when the dialog
             // is cancelled, the id isn't positive or the block can't be created.
             TPrintOpenBlockForm dlg(this);
             if (dlg.exec() == QDialog::Accepted && dlg.Id > 0
                 && s->createBlock(TTypeBlock(dlg.typeBlock), TRealPoint{0, 0}, TRealPoint{0, 0}, true))
                 s->LoadBlock(dlg.Id);
         }},
    };
    for (const TItem &i : items) {
        QAction *a = BlockPositionMenu->addAction(QString::fromUtf8(i.Caption));
        a->setObjectName(QString::fromLatin1(i.Name));
        // Copies the command, because the table is local to this method. A command can change the
        // selection or the blocks, so the bars are refreshed before the repaint.
        connect(a, &QAction::triggered, this, [this, run = i.Run] {
            run();
            UpdateComponents();
            Repaint();
        });
    }
}

// Sets the items from the given state and opens the menu at the last mouse position recorded in
// fPointer. The call to exec returns only once the menu is closed.
void TsPrintTemplateForm::PopupBlockMenu(const TBlockMenuState &State)
{
    const QList<QAction *> acts = BlockPositionMenu->actions();
    // Items by the state's entries: the four moves share one switch.
    const int entry[] = {TBlockMenuState::miOrder, TBlockMenuState::miOrder, TBlockMenuState::miOrder, TBlockMenuState::miOrder,
                         TBlockMenuState::miCopy,  TBlockMenuState::miPaste, TBlockMenuState::miGroup, TBlockMenuState::miUngroup,
                         TBlockMenuState::miSave,  TBlockMenuState::miLoad};
    // An entry of 1 enables its item and 0 disables it; a negative entry leaves the item as it was
    // at the previous opening. Both lengths limit the loop, so a shorter menu or table isn't
    // overrun.
    for (int i = 0; i < acts.size() && i < int(std::size(entry)); ++i)
        if (const int on = State.Items[size_t(entry[i])]; on >= 0)
            acts[i]->setEnabled(on == 1);
    BlockPositionMenu->exec(Canvas()->mapToGlobal(fPointer));
}

TVLBaseSchemForm *TsPrintTemplateForm::SchemForm() const
{
    return fSchemForm.data();
}

// Asks NewPrintBlock for a block of each kind and enables the button only if one comes back. It
// needs the actions from BuildToolBars, because the lookup result is used without a null test.
void TsPrintTemplateForm::UpdateCreateButtons()
{
    const std::pair<const char *, TTypeBlock> kinds[] = {{"tbSchemBlock", tpSchemBlock},     {"tbTextBlock", tpTextBlock},
                                                         {"tbPictureBlock", tpPictureBlock}, {"tbGeometryBlock", tpGeometryBlock},
                                                         {"tbLine", tpLine}};
    for (const auto &[name, kind] : kinds) {
        QAction *a = ToolAction(QString::fromLatin1(name));
        const bool made = NewPrintBlock(kind, fShablon.get()) != nullptr;
        bool on = made;
        if (kind == tpSchemBlock) {
            // A schematic block also needs a schematic window to draw from; the tooltip tells the
            // user when there is none.
            on = made && fSchemForm;
            a->setToolTip(fSchemForm ? QStringLiteral("Блок со схемой") : QStringLiteral("Нет открытого окна схемы"));
        }
        a->setEnabled(on);
    }
}

// --- Storage -------------------------------------------------------------------------------------

void TsPrintTemplateForm::KeepState()
{
    // Modified compares against this text of the whole document. It is taken again after loading
    // and after a successful save.
    fKept = fShablon->AsJSON();
}

bool TsPrintTemplateForm::Modified() const
{
    // Content is compared and no change flag is kept, so an edit that is later undone by hand
    // counts as no change. The price is building the document's full text at each call.
    return fShablon->AsJSON() != fKept;
}

void TsPrintTemplateForm::Load(int Id)
{
    fShablon->Load(Id);
    UpdateScrollBars();
    UpdateComponents();
    // Taken after the load, so the template just read counts as unmodified.
    KeepState();
    Repaint();
}

bool TsPrintTemplateForm::Save()
{
    // On failure the kept state stays old: the document still counts as modified, and closeEvent
    // keeps the window open.
    if (!fShablon->Save())
        return false;
    KeepState();
    return true;
}

void TsPrintTemplateForm::tbParamsClick()
{
    TPrintPageParams dlg(fShablon.get(), this);
    dlg.exec();
    // An empty caption from the dialog leaves the document's present one in place.
    fShablon->SetCaption(dlg.Caption.isEmpty() ? fShablon->Caption() : dlg.Caption);
    UpdateScrollBars();
    Repaint();
}

// Closes at once when nothing has changed and otherwise asks. Yes closes only if saving succeeds,
// No closes and drops the changes, and Cancel keeps the window.
void TsPrintTemplateForm::closeEvent(QCloseEvent *Event)
{
    if (!Modified()) {
        Event->accept();
        return;
    }
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), QStringLiteral("Сохранить изменения в шаблоне печати?"),
                    QMessageBox::NoButton, this);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Escape and the box's own close button then count as Cancel, so dismissing the question
    // doesn't lose work.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes) {
        if (!Save()) {
            // The changes exist only in this window after a failed save, so it has to stay open.
            Event->ignore();
            return;
        }
    } else if (box.clickedButton() == cancel || !box.clickedButton()) {
        Event->ignore();
        return;
    }
    Event->accept();
}

void TsPrintTemplateForm::PrintSheetClick()
{
    PrintSheet(*fShablon);
}

// --- View ----------------------------------------------------------------------------------------

void TsPrintTemplateForm::Repaint()
{
    // These calls only schedule painting, and Qt merges repeated requests, so callers can ask
    // several times within one event at little cost.
    Canvas()->update();
    HorzBox->update();
    VertBox->update();
}

// Brings offsets, ranges and bar positions into agreement with the sheet size, the zoom and the
// view size. It has to follow any change to one of them. It doesn't repaint; callers do that.
void TsPrintTemplateForm::UpdateScrollBars()
{
    // The canvas can be resized while the constructor is still running, before there is a document
    // to measure.
    if (!fShablon)
        return;
    const QSize client = Canvas()->size();
    // Keeps the far edge of the sheet from being scrolled past the edge of the view. With a sheet
    // of 1000 at scale 1, a view of 400 and an offset of 700, 1000 is less than 1100, so the
    // offset becomes 600. A sheet smaller than the view, or a negative offset, gives 0.
    const auto clamp = [this](double Size, int Client, int &Delta) {
        const double d = fView.dScale;
        if (Size * d >= Client && Delta >= 0) {
            if (Size < (Client + Delta) / d)
                Delta = RoundToInt(Size * d - Client);
        } else {
            Delta = 0;
        }
    };
    clamp(fShablon->SizeFieldX(), client.width(), fView.DeltaX);
    clamp(fShablon->SizeFieldY(), client.height(), fView.DeltaY);
    // Remembers whether a caller had already raised the flag. A nested call then leaves it up for
    // that caller instead of clearing it too early.
    const bool outer = !fSettingBars;
    fSettingBars = true;
    QScrollBar *h = fCanvas->horizontalScrollBar(), *v = fCanvas->verticalScrollBar();
    // The largest position is the scaled sheet minus the view: 1000 at 50% in a view of 400 gives
    // 100. This matches the limit used for the offset above.
    h->setRange(0, std::max(0, RoundToInt(fShablon->SizeFieldX() * fView.dScale) - client.width()));
    h->setPageStep(std::max(1, client.width()));
    // Follows setRange because Qt cuts a value to the range in force, and an old, smaller range
    // would shorten the new offset.
    h->setValue(fView.DeltaX);
    v->setRange(0, std::max(0, RoundToInt(fShablon->SizeFieldY() * fView.dScale) - client.height()));
    v->setPageStep(std::max(1, client.height()));
    v->setValue(fView.DeltaY);
    if (outer)
        fSettingBars = false;
}

void TsPrintTemplateForm::ShowScale()
{
    // Changing the text fires ScaleCBChange, which would zoom a second time about the centre of
    // the view; the flag makes it return.
    fSettingScale = true;
    ScaleCB->setCurrentText(QString::number(fView.iScale));
    fSettingScale = false;
}

// Changes the scale while keeping the sheet point under At in place. It converts At before and
// after the change and moves the offsets by the difference. The caller still has to limit the
// offsets and repaint.
void TsPrintTemplateForm::ZoomAbout(int Percent, const QPoint &At)
{
    const TRealPoint before = fView.ScreenToLocal(double(At.x()), double(At.y()));
    fView.iScale = Percent;
    ShowScale();
    fView.dScale = Percent / 100.0;
    const TRealPoint after = fView.ScreenToLocal(double(At.x()), double(At.y()));
    // The difference is in sheet units, so it is scaled to pixels. With local position (Delta +
    // At) / scale, At 100, offset 0 and a change from 100% to 200%, the point goes from 100 to 50,
    // the offset becomes 100, and (100 + 100) / 2 is 100 again.
    fView.DeltaX -= RoundToInt((after.X - before.X) * fView.dScale);
    fView.DeltaY -= RoundToInt((after.Y - before.Y) * fView.dScale);
}

// Only the sign of the wheel movement counts, so a fast turn in one event is still one step of 5.
void TsPrintTemplateForm::WheelZoom(int Delta, const QPoint &At)
{
    if (Delta == 0)
        return;
    const int next = fView.iScale + (Delta > 0 ? kZoomStep : -kZoomStep);
    // From 500 the next step up would be 505, so the present percentage is applied again. That
    // also brings the factor back to the whole percentage if ShowWholeSheet had left a fraction in
    // it.
    if (next >= kZoomMin && next <= kZoomMax)
        ZoomAbout(next, At);
    else
        ZoomAbout(fView.iScale, At);
    UpdateScrollBars();
    Repaint();
}

void TsPrintTemplateForm::ScaleCBChange()
{
    // Skips texts written by ShowScale and changes made before the window is shown.
    if (fSettingScale || !isVisible())
        return;
    bool ok = false;
    const int v = ScaleCB->currentText().trimmed().toInt(&ok);
    // Half-typed numbers pass through here as well: while 200 is being typed, 2 is below the
    // minimum and is ignored, 20 already zooms, and then 200 does.
    if (!ok || v < kZoomMin || v > kZoomMax)
        return;
    const QSize c = Canvas()->size();
    // There is no mouse position to hold on to, so the middle of the view stays in place.
    ZoomAbout(v, QPoint(c.width() / 2, c.height() / 2));
    UpdateScrollBars();
    Repaint();
}

// Chooses the scale from the sheet's longer side: an upright or square sheet is fitted by height,
// a wide one by width. A sheet 800 high in a view 400 high gets the factor 0.5.
void TsPrintTemplateForm::ShowWholeSheet()
{
    const double w = fShablon->SizeFieldX(), h = fShablon->SizeFieldY();
    const QSize c = Canvas()->size();
    // A sheet without size would lead to a division by zero below.
    if (w <= 0 || h <= 0)
        return;
    if (h >= w) {
        fView.dScale = c.height() / h;
        fView.DeltaX = fView.DeltaY = 0;
    } else {
        fView.dScale = c.width() / w;
        fView.DeltaX = 0;
        fView.DeltaY = -RoundToInt((c.height() - h * fView.dScale) / 2);
    }
    // The box shows a whole percentage while drawing keeps the exact factor: 400 / 1123 is about
    // 0.356 and appears as 36.
    fView.iScale = RoundToInt(fView.dScale * 100);
    ShowScale();
    Repaint();
}

void TsPrintTemplateForm::ShowRealSize()
{
    fView.DeltaX = 0;
    fView.DeltaY = -RoundToInt((Canvas()->height() - fShablon->SizeFieldY()) / 2);
    fView.iScale = 100;
    fView.dScale = 1;
    ShowScale();
    Repaint();
}

// Gives the position in millimetres from the margins, so points left of or above them are
// negative. Pixels are first turned into whole sheet units: offset 30 plus mouse 70 at 200% gives
// 50. Position and margin are each rounded to hundredths before subtracting, and one decimal is
// shown.
QString TsPrintTemplateForm::CoordsText(const QPoint &At) const
{
    const double d = fView.dScale;
    const double px = std::round((fView.DeltaX + At.x()) / d), py = std::round((fView.DeltaY + At.y()) / d);
    const auto mm = [](double v) { return std::round(PixToMM(v) * 100) / 100; };
    const double x = mm(px) - mm(fShablon->LeftMargin()), y = mm(py) - mm(fShablon->TopMargin());
    return QStringLiteral("Координаты X: %1; Y: %2").arg(x, 0, 'f', 1).arg(y, 0, 'f', 1);
}

// Returns pixel positions along one ruler: the two edges of the active block, or else those of the
// group. With neither selected there is a single mark that follows the mouse.
std::vector<int> TsPrintTemplateForm::RulerMarks(bool Horizontal) const
{
    TRealPoint a, b;
    if (const TPrintBlock *blk = fShablon->activeBlock()) {
        const TPoint tl = blk->TopLeftPoint(), br = blk->BottomRightPoint();
        a = {double(tl.X), double(tl.Y)};
        b = {double(br.X), double(br.Y)};
    } else if (const TPrintGroup *g = fShablon->Group()) {
        a = g->TopLeftPoint();
        b = g->BottomRightPoint();
    } else {
        return {Horizontal ? fPointer.x() : fPointer.y()};
    }
    const auto at = [&](const TRealPoint &p) {
        // Sheet to pixels, the reverse of the conversion in CoordsText: an edge at 150 at 200%
        // with an offset of 40 lands on pixel 260.
        return Horizontal ? RoundToInt(p.X * fView.dScale - fView.DeltaX) : RoundToInt(p.Y * fView.dScale - fView.DeltaY);
    };
    return {at(a), at(b)};
}

// --- Inspector, structure, selection ---------------------------------------------------------------

void TsPrintTemplateForm::UpdatePropsFrame()
{
    // Rereads the values of the entries already listed. When the selection changes and other
    // entries are needed, FillPropsFrame does the work.
    PropsFrame->UpdateValues();
}

// Replaces the inspector's entries and then shows their values. The null test on the document
// covers calls made while it is still being constructed, before fShablon is set. With a block or
// group selected, an empty list stays empty.
void TsPrintTemplateForm::FillPropsFrame(TElemProperties Props)
{
    // Nothing selected: the page's entries.
    if (Props.empty() && fShablon && !fShablon->activeBlock() && !fShablon->Group())
        Props = fShablon->GetProperties();
    PropsFrame->FillProperties(std::move(Props), this);
    PropsFrame->UpdateValues();
}

void TsPrintTemplateForm::FillStructFrame(TStructElems Elems)
{
    StructFrame->FillStructure(std::move(Elems));
}

void TsPrintTemplateForm::SelectStructNode(void *Obj)
{
    StructFrame->SelectNode(Obj);
}

void TsPrintTemplateForm::SelectStructNodes(const TObjectsArr &Objs)
{
    StructFrame->SelectNodes(Objs);
}

void TsPrintTemplateForm::SetCursor(Qt::CursorShape Shape)
{
    // Set on the viewport, so the shape appears over the sheet and not over the rulers or panels.
    Canvas()->setCursor(Shape);
}

void TsPrintTemplateForm::TextPanelEnabled()
{
    const TPrintBlock *a = fShablon ? fShablon->activeBlock() : nullptr;
    // Text formatting is offered for an active text block and for any group, whatever blocks the
    // group contains.
    const bool on = fShablon && ((a && a->typeBlock == tpTextBlock) || fShablon->Group());
    if (TextBar->isEnabled() != on)
        TextBar->setEnabled(on);
}

// Brings the bars in line with the selection: the active block's line and colours, or the page's
// own when nothing is selected. With just a group selected, the frame controls keep the values
// they showed before.
void TsPrintTemplateForm::UpdateComponents()
{
    if (!fShablon || !TextBar)
        return;
    TextPanelEnabled();
    UpdateCreateButtons();
    // Without the flag, the width shown below would be sent back to the document. It has only
    // three significant digits, so merely selecting a block of width 0.5292 would change it to
    // 0.529.
    fSettingBars = true;
    if (const TPrintBlock *a = fShablon->activeBlock()) {
        // Limits the line type to 0 to 4, so an unexpected value in the document still selects an
        // entry.
        cbLineType->setCurrentIndex(std::clamp(a->FrameLineType(), 0, 4));
        cbFrameWidth->setCurrentText(QLocale().toString(a->FrameWidthMM(), 'g', 3));
        tbFrameColor->ShowColor(a->FrameColor());
        tbFillColor->ShowColor(a->FillColor());
    } else if (!fShablon->Group()) {
        cbLineType->setCurrentIndex(std::clamp(fShablon->FrameLineType(), 0, 4));
        cbFrameWidth->setCurrentText(QLocale().toString(fShablon->FrameWidthMM(), 'g', 3));
        tbFrameColor->ShowColor(fShablon->FrameColor());
        tbFillColor->ShowColor(fShablon->color);
    }
    fSettingBars = false;
}

void TsPrintTemplateForm::BlocksBtnDown()
{
    // Raises the block buttons and leaves the line button alone. No triggered signal results, so
    // callers reset fMode and fCreateType themselves.
    for (const char *n : {"tbSchemBlock", "tbTextBlock", "tbPictureBlock", "tbGeometryBlock"})
        if (QAction *a = ToolAction(QString::fromLatin1(n)))
            a->setChecked(false);
}

void TsPrintTemplateForm::BandBegin(int X, int Y)
{
    fBand = QRect(QPoint(X, Y), QPoint(X, Y));
    fBandOn = true;
}

void TsPrintTemplateForm::BandDraw(int X, int Y)
{
    // Dragging up or left puts this corner before the first one; the rectangle is kept that way
    // and put in order when drawn.
    fBand.setBottomRight(QPoint(X, Y));
    Canvas()->update();
}

void TsPrintTemplateForm::BandEnd(int X, int Y)
{
    // The rectangle itself stays; clearing the flag is what stops DrawSheet from painting it.
    fBandOn = false;
    Canvas()->update();
}

// --- The creator -----------------------------------------------------------------------------------

TPrintBlockCreator &TsPrintTemplateForm::Creator()
{
    // Both creators are made together at first use, since they need the finished document. The
    // line creator gets its type once, while the block creator is given the current type at each
    // call, tpNone included.
    if (!fBlockCreator) {
        fBlockCreator = std::make_unique<TPrintBlockCreator>(this, fShablon.get());
        fLineCreator = std::make_unique<TPrintLineCreator>(this, fShablon.get());
        fLineCreator->typeBlock = tpLine;
    }
    if (fCreateType == tpLine)
        return *fLineCreator;
    fBlockCreator->typeBlock = fCreateType;
    return *fBlockCreator;
}

// Wraps a mouse event as a Windows style message, the form the creators take, and sends it to the
// creator that matches the current tool.
void TsPrintTemplateForm::CreatorEvent(unsigned Msg, const QPoint &At, unsigned Keys)
{
    TMessage m = TMessage::Make(Msg, Keys, At.x(), At.y());
    Creator().EventsHandler(m);
}

void TsPrintTemplateForm::CreatorMouseDown(const QPoint &At, unsigned Keys)
{
    // The line tool passes this test because the press handler sets the mode just before calling.
    if (fMode != psmCreateBlock)
        return;
    CreatorEvent(WM_LBUTTONDOWN, At, Keys);
    // A press outside the printable area ended the mode: the block buttons go up.
    if (fMode != psmCreateBlock && fCreateType != tpLine) {
        fCreateType = tpNone;
        BlocksBtnDown();
    }
}

void TsPrintTemplateForm::CreatorMouseMove(const QPoint &At, unsigned Keys)
{
    CreatorEvent(WM_MOUSEMOVE, At, Keys);
}

void TsPrintTemplateForm::CreatorMouseUp(const QPoint &At, unsigned Keys)
{
    // Replays the release point as a move, so the creator has the final corner even if no move
    // event came just before.
    CreatorMouseMove(At, Keys);
    // The count is compared after the release to learn whether a block was really added.
    const int before = fShablon->count();
    CreatorEvent(WM_LBUTTONUP, At, Keys);
    // The line tool stays engaged, each press starting a line; a block button goes up after its
    // block was made and stays down after a drag too short to make one.
    if (fCreateType == tpLine) {
        // Only the mode is reset. The type stays tpLine, and the next press finds it and starts
        // another line.
        fMode = psmNil;
    } else if (fShablon->count() > before) {
        fCreateType = tpNone;
        fMode = psmNil;
        BlocksBtnDown();
    }
}

void TsPrintTemplateForm::CreatorDraw(const TSchemViewParams &View)
{
    Creator().draw(View);
}

// --- Painting and input ----------------------------------------------------------------------------

void TsPrintTemplateForm::PaintCanvas(QPaintEvent *Event)
{
    // Ruler marks depend on the selection and the scroll position, so the rulers are refreshed
    // whenever the sheet is painted.
    HorzBox->update();
    VertBox->update();
    // Qt allows a painter on a widget only during that widget's paint event, which holds here
    // because the canvas calls this from its viewport's event handler.
    QPainter p(Canvas());
    DrawSheet(p, Event->rect());
}

void TsPrintTemplateForm::DrawSheet(QPainter &Canvas, const QRect &Rect)
{
    // Works on a copy, so the painter and the clip rectangle, valid for this one paint, don't stay
    // behind in fView.
    TSchemViewParams v = fView;
    v.Cnv = &Canvas;
    // QRect's right and bottom are the last pixels inside, so 1 is added to get the edge beyond: a
    // width of 100 from 0 has right 99 and gives 100.
    v.ClipR = TRect{Rect.left(), Rect.top(), Rect.right() + 1, Rect.bottom() + 1};
    Canvas.fillRect(Rect, Qt::white);
    Canvas.save();
    Canvas.setClipRect(Rect);
    fShablon->draw(v, false);
    // Drawn after the document, so the block being made lies on top of the existing ones.
    if (fMode == psmCreateBlock)
        CreatorDraw(v);
    if (fBandOn) {
        Canvas.setPen(QPen(Qt::black, 1, Qt::DotLine));
        Canvas.setBrush(Qt::NoBrush);
        Canvas.drawRect(fBand.normalized());
    }
    Canvas.restore();
}

void TsPrintTemplateForm::Send(TMessage Message)
{
    // The message was passed by value, so whatever the handler writes into it ends here and
    // doesn't reach the caller.
    fShablon->EventsHandler(Message);
}

// Returns true when the event is used up and false to leave it to the scroll box. Handlers called
// from here can change fMode, so the order of the tests, and reading the mode again after a call,
// are part of the behaviour.
bool TsPrintTemplateForm::ScrollBoxWindowProc(QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(Event);
        const QPoint at = e->position().toPoint();
        // Kept for the block menu's position and for the ruler mark shown when nothing is
        // selected.
        fPointer = at;
        CoordsPanel->setText(CoordsText(at));
        const unsigned keys = MouseKeyFlags(e->buttons(), e->modifiers());
        if (fMode == psmMove) {
            // The sheet follows the hand: moving the mouse 10 pixels right lowers the offset by
            // 10. The reference point is renewed afterwards, so the next event adds only its own
            // movement.
            fView.DeltaX += CurrMovePoint.x() - at.x();
            fView.DeltaY += CurrMovePoint.y() - at.y();
            UpdateScrollBars();
            CurrMovePoint = at;
            Repaint();
        }
        if (fMode == psmCreateBlock) {
            CreatorMouseMove(at, keys);
            Repaint();
        }
        // The range test depends on the order of the mode enumerators; a new mode placed between
        // these two would also be sent to the document.
        if (fMode == psmNil || fMode == psmSelect || (fMode >= psmEditBlock && fMode <= psmRotate)) {
            // Read before sending, because the document may change the mode while handling the
            // move.
            const bool select = fMode == psmSelect;
            Send(TMessage::Make(WM_MOUSEMOVE, keys, at.x(), at.y()));
            if (!select)
                Repaint();
        }
        HorzBox->update();
        VertBox->update();
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(Event);
        const QPoint at = e->position().toPoint();
        fPointer = at;
        const unsigned keys = MouseKeyFlags(e->buttons(), e->modifiers());
        if (e->button() == Qt::LeftButton) {
            Canvas()->setFocus();
            if (fCreateType == tpLine) {
                // CreatorMouseDown returns at once in any other mode, so the mode has to be set
                // first.
                fMode = psmCreateBlock;
                CreatorMouseDown(at, keys);
            } else if (fMode == psmCreateBlock) {
                CreatorMouseDown(at, keys);
                Canvas()->setCursor(Qt::CrossCursor);
            }
            // Deliberately tested after the creator has run, not as an alternative to it: if the
            // creator's press ended in psmNil, the same click goes on to the document as an
            // ordinary press.
            if (fMode == psmNil) {
                Send(TMessage::Make(WM_LBUTTONDOWN, keys, at.x(), at.y()));
                // The document has just chosen the mode from what was hit, and the cursor follows
                // that choice.
                if (fMode == psmMoveBlock)
                    Canvas()->setCursor(Qt::SizeAllCursor);
                else if (fMode == psmEditBlock || fMode == psmScaleGroup)
                    Canvas()->setCursor(Qt::CrossCursor);
            }
            Repaint();
        } else if (e->button() == Qt::RightButton) {
            Send(TMessage::Make(WM_RBUTTONDOWN, keys, at.x(), at.y()));
            Repaint();
        } else if (e->button() == Qt::MiddleButton) {
            // Panning takes over whatever mode was active, and releasing the middle button returns
            // to psmNil, not to the earlier mode.
            fMode = psmMove;
            CurrMovePoint = at;
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(Event);
        const QPoint at = e->position().toPoint();
        const unsigned keys = MouseKeyFlags(e->buttons(), e->modifiers());
        if (e->button() == Qt::LeftButton) {
            Canvas()->setFocus();
            if (fMode == psmCreateBlock) {
                CreatorMouseUp(at, keys);
                Canvas()->setCursor(Qt::ArrowCursor);
            }
            // Again relies on enumerator order: modes from psmEditBlock to psmSelect end here,
            // with the document getting the release so it can finish the action.
            if (fMode >= psmEditBlock && fMode <= psmSelect) {
                Canvas()->setCursor(Qt::ArrowCursor);
                Send(TMessage::Make(WM_LBUTTONUP, keys, at.x(), at.y()));
            }
            Repaint();
        } else if (e->button() == Qt::MiddleButton) {
            fMode = psmNil;
            Repaint();
        }
        return true;
    }
    // Qt sends this event in place of the second press, so the document gets its double click
    // message without another button-down.
    case QEvent::MouseButtonDblClick: {
        auto *e = static_cast<QMouseEvent *>(Event);
        if (e->button() == Qt::LeftButton) {
            const QPoint at = e->position().toPoint();
            Send(TMessage::Make(WM_LBUTTONDBLCLK, MouseKeyFlags(e->buttons(), e->modifiers()), at.x(), at.y()));
            Repaint();
        }
        return true;
    }
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(Event);
        // Keeps Qt from offering the wheel event to the parent widgets as well.
        e->accept();
        const QPoint at = e->position().toPoint();
        const int delta = e->angleDelta().y();
        // Needs Ctrl alone and no mouse button: then the document gets the wheel. Other
        // combinations, including no modifier at all, zoom about the mouse position.
        if (e->buttons() == Qt::NoButton && e->modifiers() == Qt::ControlModifier) {
            TMessage m = WheelMessage(MouseKeyFlags(e->buttons(), e->modifiers()), delta, at.x(), at.y());
            Send(m);
            Repaint();
        } else {
            Canvas()->setFocus();
            WheelZoom(delta, at);
        }
        return true;
    }
    case QEvent::KeyPress: {
        auto *e = static_cast<QKeyEvent *>(Event);
        const unsigned vk = VirtualKey(e->key());
        // Letter key codes equal the capital letters. C and V are passed on with or without Ctrl,
        // and the modifiers travel in the message for the document to judge.
        if (IsArrow(vk) || vk == 'C' || vk == 'V') {
            Send(KeyMessage(CN_KEYDOWN, vk, KeyShiftState(e->modifiers())));
            Repaint();
            return true;
        }
        return false;
    }
    case QEvent::KeyRelease: {
        auto *e = static_cast<QKeyEvent *>(Event);
        const unsigned vk = VirtualKey(e->key());
        // While a key is held, Qt produces repeated releases marked as auto-repeat; skipping them
        // means one message for the real release. Delete is sent on release only and isn't taken
        // on the press.
        if (!e->isAutoRepeat() && (IsArrow(vk) || vk == VK_DELETE)) {
            Send(KeyMessage(WM_KEYUP, vk, KeyShiftState(e->modifiers())));
            Repaint();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// --- Openers ---------------------------------------------------------------------------------------

void OpenPrintTemplateForm()
{
    if (!PrintTemplateOpener)
        return;
    // The cast gives null when the active window is of another type or there is none. The form
    // still opens then, with its schematic block button disabled.
    auto *schem = qobject_cast<TVLBaseSchemForm *>(ActiveSchemForm());
    PrintTemplateOpener(QStringLiteral("sPrintTemplateForm"),
                        [schem](QWidget *Owner) -> QWidget * { return new TsPrintTemplateForm(Owner, schem); });
}

void OpenElemSchemPrintTemplates(TVLBaseSchemForm *Form)
{
    // Unlike the general opener, this one requires a schematic window.
    if (!PrintTemplateOpener || !Form)
        return;
    // The window's address is part of the key, so two open schematic windows have different keys.
    // The pointer is also captured for the factory, so the form has to be alive when the opener
    // runs it.
    PrintTemplateOpener(QStringLiteral("sPrintTemplateForm_") + QString::number(quintptr(Form)),
                        [Form](QWidget *Owner) -> QWidget * { return new TsPrintTemplateForm(Owner, Form); });
}
