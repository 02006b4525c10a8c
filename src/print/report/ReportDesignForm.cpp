/*
 * Runs the report designer window: a template drawn on a scrollable page, with tool bars, rulers
 * and side panels around it. Mouse and key input on the page is turned into messages for the
 * template, which holds the document and its selection; UpdateComponents then reads the template
 * back into the controls. The controls act the other way, calling the template through a pointer
 * captured when the bars are built. Those bars therefore need the template to exist first, and the
 * destructor must release the panels before it. A JSON snapshot of the last loaded or saved state
 * decides whether closing asks a question.
 */
#include "print/report/ReportDesignForm.h"
#include "print/PrintMessages.h"
#include "print/DesignerControls.h"
#include "print/StructureFrame.h"
#include "print/report/OpenReportShablon.h"
#include "print/report/ReportRuler.h"
#include "print/report/VLReportDataSourcesFrame.h"
#include "platform/TreeGrid.h"
#include "geo/VLGeometry.h"
#include "schematic/widgets/PropertiesFrame.h"
#include "print/report/VLReportObjectCreator.h"
#include "print/report/VLReportTextObject.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/server/ClientDataModul.h"
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// The page's distance from the drawing area's corner, window pixels.
constexpr int cPageGap = 20;

// Ties a tool's object name to the kind of object it creates. BuildTools makes the actions from
// this table and UpdateComponents finds them again by the same names, so a new kind needs one
// entry here.
struct TObjTool
{
    const char *name;
    TReportBandObjectType type;
};
constexpr TObjTool cObjTools[] = {
    {"acObjText", rbotText}, {"acObjImage", rbotImage}, {"acObjLine", rbotLine}, {"acObjGeom", rbotGeom}, {"acObjSchem", rbotSchem},
};

} // namespace

// The page and its bands, drawn through the template; every input goes to it as a message.
class TReportDesignForm::TDrawArea : public QWidget
{
public:
    // Created without a parent because QScrollArea::setWidget takes the ownership later.
    explicit TDrawArea(TReportDesignForm *Form) : QWidget(nullptr), fForm(Form)
    {
        setObjectName(QStringLiteral("ReportDrawArea"));
        // Without tracking, moves would arrive only while a button is held, and the coordinates
        // and ruler marks would stand still.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        // Qt does not clear the background under this attribute, so paintEvent has to fill the
        // whole rectangle itself before drawing.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
        // The painter lives only for this event. Setting it on a copy keeps a dangling canvas
        // pointer out of the form's own view parameters.
        TSchemViewParams v = fForm->fViewParams;
        v.Cnv = &p;
        v.Parent = this;
        v.ClipR = {0, 0, width(), height()};
        fForm->fShablon->Draw(v);
    }
    // Any message may change the selection or end the creation of an object, so the tool bars are
    // brought into step after each one.
    void Send(unsigned Msg, unsigned Keys, const QPoint &At)
    {
        TMessage m = TMessage::Make(Msg, Keys, At.x(), At.y());
        fForm->fShablon->EventsHandler(m);
        fForm->UpdateComponents();
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        setFocus();
        if (e->button() == Qt::LeftButton)
            Send(WM_LBUTTONDOWN, MouseKeyFlags(e->buttons(), e->modifiers()), e->position().toPoint());
        else if (e->button() == Qt::RightButton)
            Send(WM_RBUTTONDOWN, MouseKeyFlags(e->buttons(), e->modifiers()), e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // The pointer is stored before the message is sent, so whatever the template calls back
        // during the move already finds the new position.
        fForm->ShowPointer(e->position().toPoint());
        Send(WM_MOUSEMOVE, MouseKeyFlags(e->buttons(), e->modifiers()), e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            Send(WM_LBUTTONUP, MouseKeyFlags(e->buttons(), e->modifiers()), e->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            Send(WM_LBUTTONDBLCLK, MouseKeyFlags(e->buttons(), e->modifiers()), e->position().toPoint());
    }
    void wheelEvent(QWheelEvent *e) override
    {
        // Accepting the event keeps the scroll area from scrolling a second time. Only Ctrl held
        // alone passes the wheel to the template; with other modifiers, or none, the page scrolls.
        e->accept();
        if (e->modifiers() != Qt::ControlModifier) {
            fForm->WheelScroll(e->angleDelta().y());
            return;
        }
        TMessage m = WheelMessage(MouseKeyFlags(e->buttons(), e->modifiers()), e->angleDelta().y(),
                                  int(e->position().x()), int(e->position().y()));
        fForm->fShablon->EventsHandler(m);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Copy and paste act on the press and need exactly Ctrl. Other keys reach the template on
        // release, in keyReleaseEvent.
        if (e->modifiers() == Qt::ControlModifier && (e->key() == Qt::Key_C || e->key() == Qt::Key_V)) {
            fForm->CopyPasteKey(e->key());
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent *e) override
    {
        const unsigned vk = VirtualKey(e->key());
        // A held key makes Qt send repeated release events; dropping them gives the template one
        // WM_KEYUP per real release. Keys without a virtual code go to the base class.
        if (e->isAutoRepeat() || vk == 0) {
            QWidget::keyReleaseEvent(e);
            return;
        }
        TMessage m = KeyMessage(WM_KEYUP, vk, KeyShiftState(e->modifiers()));
        fForm->fShablon->EventsHandler(m);
        fForm->UpdateComponents();
    }
    // Refusing the focus change keeps Tab on the page, where it arrives as an ordinary key.
    bool focusNextPrevChild(bool) override { return false; }

private:
    TReportDesignForm *fForm;
};

// The order of the steps matters. The template comes before the bars, whose handlers capture its
// pointer; BuildTextBar runs before BuildFrameBar, which puts the font colour button on the text
// bar; the scroll area exists before BuildRulers lays it out.
TReportDesignForm::TReportDesignForm(QWidget *AOwner, Qt::WindowFlags Flags) : QWidget(AOwner, Flags)
{
    setObjectName(QStringLiteral("ReportDesignForm"));
    setWindowTitle(QStringLiteral("Шаблон отчета"));
    // An accepted close deletes the form, so it has to be created with new and not used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    fViewParams.iScale = 100;
    fViewParams.dScale = 1;
    // The negative shift puts the page's corner 20 pixels into the area. It is in window pixels
    // and stays the same at every zoom.
    fViewParams.DeltaX = fViewParams.DeltaY = -cPageGap;
    fShablon = std::make_unique<TReportShablon>(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fTools = new QToolBar(this);
    layout->addWidget(fTools);
    BuildTextBar(layout);
    BuildAlignBar(layout);
    BuildFrameBar(layout);
    auto *split = new QSplitter(this);
    FramesPC = new QTabWidget(split);
    FramesPC->setObjectName(QStringLiteral("FramesPC"));
    auto *mainPanel = new QWidget(split);
    fScroll = new QScrollArea(mainPanel);
    fScroll->setObjectName(QStringLiteral("ScrollBox"));
    fScroll->setFrameShape(QFrame::NoFrame);
    fArea = new TDrawArea(this);
    fScroll->setWidget(fArea);
    // The area keeps the size given by UpdateAreaSize; a resizable widget would be stretched to
    // the viewport instead.
    fScroll->setWidgetResizable(false);
    BuildRulers(mainPanel);
    split->addWidget(FramesPC);
    split->addWidget(mainPanel);
    split->setStretchFactor(1, 1);
    split->setSizes({219, 771});
    layout->addWidget(split, 1);
    auto *status = new QWidget(this);
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    statusLayout->addWidget(new QLabel(QStringLiteral("Масштаб:"), status));
    ScaleCB = new QComboBox(status);
    ScaleCB->setObjectName(QStringLiteral("ScaleCB"));
    ScaleCB->setEditable(true);
    for (int z : {5, 10, 25, 50, 75, 100, 150, 200, 300, 400, 500})
        ScaleCB->addItem(QString::number(z));
    ScaleCB->setCurrentText(QStringLiteral("100"));
    statusLayout->addWidget(ScaleCB);
    statusLayout->addWidget(new QLabel(QStringLiteral("%"), status));
    CoordsLabel = new QLabel(QStringLiteral("Координаты:"), status);
    CoordsLabel->setObjectName(QStringLiteral("CoordsLabel"));
    CoordsLabel->setMinimumWidth(200);
    statusLayout->addWidget(CoordsLabel);
    fStatus = new QLabel(status);
    fStatus->setObjectName(QStringLiteral("ReportStatus"));
    statusLayout->addWidget(fStatus, 1);
    layout->addWidget(status);
    connect(ScaleCB, &QComboBox::textActivated, this, [this] { ScaleCBChange(); });
    // Picking an item or pressing Enter gives textActivated, while leaving the field after typing
    // gives only editingFinished, so both are needed.
    connect(ScaleCB->lineEdit(), &QLineEdit::editingFinished, this, [this] { ScaleCBChange(); });
    BuildTools();
    BuildPanels();
    UpdateAreaSize();
    FillPropsFrame();
    UpdateComponents();
    // Taken last, so that a window closed without edits does not ask about saving.
    KeepState();
    resize(990, 709);
}

TReportDesignForm::~TReportDesignForm()
{
    // The panels let go of the template's objects, then the template goes before the window its
    // objects call back into.
    PropsFrame->ClearProperties();
    StructFrame->ClearStructure();
    fShablon.reset();
}

QWidget *TReportDesignForm::DrawArea() const
{
    return fArea;
}

void TReportDesignForm::BuildTools()
{
    auto *bandsMenu = new QMenu(this);
    const std::pair<const char *, TReportBandType> bands[] = {
        {"acBandReportTitle", rbtReportTitle}, {"acBandPageTitle", rbtPageTitle}, {"acBandDetail", rbtDetail},
        {"acBandChild", rbtChild},             {"acBandPageFooter", rbtPageFooter}, {"acBandReportFooter", rbtReportFooter},
    };
    for (const auto &[name, type] : bands) {
        QAction *a = bandsMenu->addAction(ReportBandTypeName(type));
        a->setObjectName(QString::fromLatin1(name));
        // The type is copied into the lambda under its own name, because a structured binding
        // belongs to the loop and is gone when the action fires.
        connect(a, &QAction::triggered, this, [this, type = type] {
            // A child band grows from the selected data band, which may hold one only.
            if (!fShablon->CreateBand(type) && type == rbtChild)
                ShowMessage(QStringLiteral("Дочерняя полоса добавляется к выбранной полосе данных, у которой её ещё нет."));
        });
    }
    auto *bandsButton = new QToolButton(fTools);
    bandsButton->setObjectName(QStringLiteral("BandsButton"));
    bandsButton->setText(QStringLiteral("Полосы"));
    bandsButton->setToolTip(QStringLiteral("Добавить полосу в отчет"));
    bandsButton->setMenu(bandsMenu);
    // Bands may have come or gone since the last update, so the actions are enabled or disabled
    // afresh just before the menu appears.
    connect(bandsMenu, &QMenu::aboutToShow, this, [this] { UpdateComponents(); });
    bandsButton->setPopupMode(QToolButton::InstantPopup);
    fTools->addWidget(bandsButton);
    fTools->addSeparator();

    for (const auto &[name, type] : cObjTools) {
        QAction *a = fTools->addAction(ReportObjectKindName(type));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        a->setToolTip(QStringLiteral("Добавить объект «%1»: щелчок или рамка мышью на полосе; Esc - закончить")
                          .arg(ReportObjectKindName(type)));
        // Connected to triggered, which only the user's click emits. UpdateComponents checks and
        // unchecks these actions with setChecked, and toggled would then start or cancel a
        // creation in answer to the template's own state.
        connect(a, &QAction::triggered, this, [this, type = type](bool on) {
            if (on)
                fShablon->StartCreateObject(type);
            else
                fShablon->CancelCreateObject();
            // The click may have taken the keyboard; the page needs it back for Esc to reach the
            // template.
            fArea->setFocus();
        });
    }
    fTools->addSeparator();
    // The template's name, storage and preview.
    fCaptionEdit = new QLineEdit(fTools);
    fCaptionEdit->setObjectName(QStringLiteral("CaptionEdit"));
    fCaptionEdit->setPlaceholderText(QStringLiteral("Наименование"));
    fCaptionEdit->setToolTip(QStringLiteral("Наименование"));
    fCaptionEdit->setMaximumWidth(220);
    // textEdited reports typing only, so the setText in Load does not write the caption back.
    connect(fCaptionEdit, &QLineEdit::textEdited, this, [this](const QString &t) { fShablon->SetCaption(t); });
    fTools->addWidget(fCaptionEdit);
    const char *const files[][3] = {{"acOpen", "Открыть", "Загрузить шаблон отчета"},
                                    {"acSave", "Сохранить", "Сохранить шаблон отчета"},
                                    {"acPreview", "Предварительный просмотр", "Открыть форму предварительного просмотра"}};
    for (const auto &f : files) {
        QAction *a = fTools->addAction(QString::fromUtf8(f[1]));
        a->setObjectName(QString::fromLatin1(f[0]));
        a->setToolTip(QString::fromUtf8(f[2]));
    }
    connect(ToolAction(QStringLiteral("acOpen")), &QAction::triggered, this, [this] { OpenShablon(); });
    connect(ToolAction(QStringLiteral("acSave")), &QAction::triggered, this, [this] {
        RunShowingErrors([this] {
            // The snapshot moves on only after a successful save; after a failed one the template
            // still counts as changed.
            if (fShablon->Save())
                KeepState();
        });
    });
    connect(ToolAction(QStringLiteral("acPreview")), &QAction::triggered, this, [this] { RunShowingErrors([this] { fShablon->Preview(); }); });
}

void TReportDesignForm::OpenShablon()
{
    TsOpenReportShablon dlg(this);
    if (dlg.exec() == QDialog::Accepted && dlg.Id > 0) {
        Load(dlg.Id);
        return;
    }
    // A cancelled dialog still ends in a repaint and a refill of the data panel. Load does both
    // itself, hence the early return above.
    RepaintView();
    FillDataSources();
}

// Refreshes all that depends on the template's contents: the page size, the property list, the
// tool states and the data sources. The snapshot comes last, making the loaded state the one that
// later edits are compared with.
void TReportDesignForm::Load(int Id)
{
    fShablon->Load(Id);
    fCaptionEdit->setText(fShablon->Caption());
    UpdateAreaSize();
    FillPropsFrame();
    UpdateComponents();
    RepaintView();
    FillDataSources();
    KeepState();
}

void TReportDesignForm::KeepState()
{
    fKept = fShablon->AsJSON();
}

bool TReportDesignForm::Modified() const
{
    // The whole contents are compared rather than a flag kept, so an edit that is put back by hand
    // counts as no change.
    return fShablon->AsJSON() != fKept;
}

// Yes saves and closes, but a save that returns false keeps the window open with its edits. No
// falls through to the accept at the end and drops the changes. Cancel, or no button at all, keeps
// the window.
void TReportDesignForm::closeEvent(QCloseEvent *Event)
{
    if (!Modified()) {
        Event->accept();
        return;
    }
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), QStringLiteral("Сохранить изменения в шаблоне отчета?"),
                    QMessageBox::NoButton, this);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Esc and the box's own close button then count as a cancel, so dismissing the question never
    // loses edits.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes) {
        if (!fShablon->Save()) {
            Event->ignore();
            return;
        }
        KeepState();
    } else if (box.clickedButton() == cancel || !box.clickedButton()) {
        Event->ignore();
        return;
    }
    Event->accept();
}

void TReportDesignForm::FillDataSources()
{
    ReportDataSourcesFrame->Fill();
}

void TReportDesignForm::BuildTextBar(QBoxLayout *Layout)
{
    TextBar = new QToolBar(this);
    TextBar->setObjectName(QStringLiteral("TextBar"));
    Layout->addWidget(TextBar);
    cbTextFont = new QFontComboBox(TextBar);
    cbTextFont->setObjectName(QStringLiteral("cbTextFont"));
    cbTextFont->setCurrentText(QStringLiteral("Arial"));
    TextBar->addWidget(cbTextFont);
    cbTextWidth = new QComboBox(TextBar);
    cbTextWidth->setObjectName(QStringLiteral("cbTextWidth"));
    cbTextWidth->setEditable(true);
    for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbTextWidth->addItem(QString::number(size));
    TextBar->addWidget(cbTextWidth);
    // The pointer may be captured by the handlers for good: the template is created once, Load
    // refills the same object, and only the destructor releases it.
    TReportShablon *rs = fShablon.get();
    connect(cbTextFont, &QComboBox::textActivated, this, [rs](const QString &name) {
        rs->UpdateTextObjects([&](TReportTextObject &t) { t.SetFontName(name); });
    });
    connect(cbTextWidth, &QComboBox::textActivated, this, [rs](const QString &text) {
        bool ok = false;
        const int size = text.trimmed().toInt(&ok);
        // Only a positive whole number is applied: " 12 " sets 12, while "0", "9.5" or an empty
        // text changes nothing.
        if (ok && size > 0)
            rs->UpdateTextObjects([&](TReportTextObject &t) { t.SetFontHeight(size); });
    });
    struct TCheck
    {
        const char *name, *caption, *hint;
        // The setter is stored as a member pointer, so one handler serves all three styles.
        void (TReportTextObject::*set)(bool);
    };
    static const TCheck checks[] = {
        {"tbFontBold", "Ж", "Полужирный", &TReportTextObject::SetIsBold},
        {"tbFontItalic", "К", "Курсив", &TReportTextObject::SetIsItalic},
        {"tbFontUnderline", "Ч", "Подчеркнутый", &TReportTextObject::SetIsUnderline},
    };
    for (const TCheck &c : checks) {
        QAction *a = TextBar->addAction(QString::fromUtf8(c.caption));
        a->setObjectName(QString::fromLatin1(c.name));
        a->setToolTip(QString::fromUtf8(c.hint));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [rs, set = c.set](bool on) {
            rs->UpdateTextObjects([&](TReportTextObject &t) { (t.*set)(on); });
        });
    }
    TextBar->addSeparator();
    struct TAlign
    {
        const char *name, *hint;
        bool horizontal;
        int value;
    };
    static const TAlign aligns[] = {
        {"tbFontLeft", "По левому краю", true, 0},    {"tbFontHCenter", "По центру", true, 1},
        {"tbFontRight", "По правому краю", true, 2},  {"tbFontTop", "По верхнему краю", false, 0},
        {"tbFontVCenter", "По центру вертикально", false, 1}, {"tbFontBottom", "По нижнему краю", false, 2},
    };
    for (const TAlign &al : aligns) {
        QAction *a = TextBar->addAction(QString::fromUtf8(al.hint));
        a->setObjectName(QString::fromLatin1(al.name));
        a->setToolTip(QString::fromUtf8(al.hint));
        a->setCheckable(true);
        // The checked state of the click is ignored: pressing an alignment already in force sets
        // the same value again. The six actions form no exclusive group; UpdateComponents checks
        // the right ones from the text's values.
        connect(a, &QAction::triggered, this, [rs, al] {
            rs->UpdateTextObjects([&](TReportTextObject &t) {
                if (al.horizontal)
                    t.SetHorizontally(al.value);
                else
                    t.SetVertically(al.value);
            });
        });
    }
}

void TReportDesignForm::BuildAlignBar(QBoxLayout *Layout)
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("AlignBar"));
    Layout->addWidget(bar);
    TReportShablon *rs = fShablon.get();
    QAction *snap = bar->addAction(QStringLiteral("Привязка"));
    snap->setObjectName(QStringLiteral("tbAlignGridOn"));
    snap->setToolTip(QStringLiteral("Привязка к сетке"));
    snap->setCheckable(true);
    connect(snap, &QAction::toggled, this, [rs](bool on) { rs->isAlignGrid = on; });
    QAction *grid = bar->addAction(QStringLiteral("Сетка"));
    grid->setObjectName(QStringLiteral("tbGrid"));
    grid->setToolTip(QStringLiteral("Сетка"));
    grid->setCheckable(true);
    // Checked before the handler is connected, so the initial state does not run it or cause a
    // repaint.
    grid->setChecked(true);
    connect(grid, &QAction::toggled, this, [rs](bool on) {
        rs->IsGrid = on;
        rs->Repaint();
    });
    bar->addSeparator();
    // These entries go to AlignObject and place objects against the page; the TLine table further
    // down goes to AlignGroup and lines objects up with one another.
    struct TPlace
    {
        const char *name, *caption, *hint;
        TVLAlignPosition pos;
    };
    static const TPlace places[] = {
        {"tbAlignLeft", "⇤", "К левой границе", vlalLeft},
        {"tbAlignTop", "⤒", "К верхней границе", vlalTop},
        {"tbAlignRight", "⇥", "К правой границе", vlalRight},
        {"tbAlignBottom", "⤓", "К нижней границе", vlalBottom},
        {"tbAlignVCenter", "↕", "По центру вертикально", vlalVCenter},
        {"tbAlignHCenter", "↔", "По центру горизонтально", vlalHCenter},
        {"tbAlignCenter", "✛", "По центру листа", vlalCenter},
        {"tbAllScreen", "▣", "Растянуть на весь лист", vlalAllScreen},
        {"tbAllWidth", "⬌", "Растянуть по всей ширине листа", vlalAllWidth},
        {"tbAllHeight", "⬍", "Растянуть по всей высоте листа", vlalAllHeight},
    };
    for (const TPlace &p : places) {
        QAction *a = bar->addAction(QString::fromUtf8(p.caption));
        a->setObjectName(QString::fromLatin1(p.name));
        a->setToolTip(QString::fromUtf8(p.hint));
        connect(a, &QAction::triggered, this, [rs, pos = p.pos] { rs->AlignObject(pos); });
    }
    bar->addSeparator();
    struct TLine
    {
        const char *name, *caption, *hint;
        TVLGroupAlign how;
    };
    static const TLine lines[] = {
        {"tbGroupLeft", "|◧", "Выровнять объекты по левому краю", vlgaLeft},
        {"tbGroupVert", "|◫", "Выровнять объекты по горизонтали центров", vlgaVert},
        {"tbGroupRight", "◨|", "Выровнять объекты по правому краю", vlgaRight},
        {"tbGroupTop", "⬒", "Выровнять объекты по верхнему краю", vlgaTop},
        {"tbGroupHorz", "⊟", "Выровнять объекты по вертикали центров", vlgaHorz},
        {"tbGroupBottom", "⬓", "Выровнять объекты по нижнему краю", vlgaBottom},
        {"tbGroupHeight", "=В", "Уравнять объекты по высоте", vlgaHeight},
        {"tbGroupWidth", "=Ш", "Уравнять объекты по ширине", vlgaWidth},
        {"tbGroupSize", "=Р", "Уравнять объекты по размеру", vlgaSize},
    };
    for (const TLine &l : lines) {
        QAction *a = bar->addAction(QString::fromUtf8(l.caption));
        a->setObjectName(QString::fromLatin1(l.name));
        a->setToolTip(QString::fromUtf8(l.hint));
        connect(a, &QAction::triggered, this, [rs, how = l.how] { rs->AlignGroup(how); });
    }
}

void TReportDesignForm::BuildFrameBar(QBoxLayout *Layout)
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("FrameBar"));
    Layout->addWidget(bar);
    TReportShablon *rs = fShablon.get();
    tbFrame = new TFrameButton(bar);
    tbFrame->Apply = [rs](TVLFrameType f) { rs->UpdateFrame(f); };
    bar->addWidget(tbFrame);
    cbLineType = new TFrameLineTypeCombo(bar);
    // The activated signal comes from the user alone. UpdateComponents sets the index when the
    // selection changes, and currentIndexChanged would write that value back into the template.
    connect(cbLineType, &QComboBox::activated, this, [rs](int i) { rs->UpdateLineType(i); });
    bar->addWidget(cbLineType);
    cbFrameWidth = MakeFrameWidthCombo(bar);
    // Typed millimetres become document units: 0.5 mm at 96 pixels per inch is 0.5 x 96 / 25.4,
    // about 1.89. A text that does not parse leaves the frames alone.
    auto width = [rs, this] {
        double mm = 0;
        if (ParseFrameWidthMM(cbFrameWidth->currentText(), mm))
            rs->UpdateFrameWidth(mm * ScreenPixelsPerInch() / 25.4);
    };
    connect(cbFrameWidth, &QComboBox::textActivated, this, width);
    connect(cbFrameWidth->lineEdit(), &QLineEdit::editingFinished, this, width);
    bar->addWidget(cbFrameWidth);
    tbFrameColor = new TColorButton(QStringLiteral("Л"), QStringLiteral("Изменить цвет линии"), bar);
    tbFrameColor->setObjectName(QStringLiteral("tbFrameColor"));
    tbFrameColor->Apply = [rs](int c) { rs->UpdateFrameColor(c); };
    bar->addWidget(tbFrameColor);
    tbFillColor = new TColorButton(QStringLiteral("З"), QStringLiteral("Изменить цвет заливки"), bar);
    tbFillColor->setObjectName(QStringLiteral("tbFillColor"));
    tbFillColor->Apply = [rs](int c) { rs->UpdateFillColor(c); };
    bar->addWidget(tbFillColor);
    // This button sits on the text bar, so it is enabled and disabled together with the font
    // controls.
    tbFontColor = new TColorButton(QStringLiteral("А"), QStringLiteral("Изменить цвет шрифта выбранных элементов"), TextBar);
    tbFontColor->setObjectName(QStringLiteral("tbFontColor"));
    tbFontColor->Apply = [rs](int c) { rs->UpdateFontColor(c); };
    TextBar->addWidget(tbFontColor);
}

void TReportDesignForm::BuildRulers(QWidget *Holder)
{
    auto *grid = new QGridLayout(Holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    HorzBox = new TReportRuler(Qt::Horizontal, Holder);
    HorzBox->setObjectName(QStringLiteral("HorzBox"));
    VertBox = new TReportRuler(Qt::Vertical, Holder);
    VertBox->setObjectName(QStringLiteral("VertBox"));
    auto *corner = new QWidget(Holder);
    corner->setFixedSize(18, 18);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(HorzBox, 0, 1);
    grid->addWidget(VertBox, 1, 0);
    grid->addWidget(fScroll, 1, 1);
    const TReportShablon *rs = fShablon.get();
    // Gives the window position of the ruler's zero, which is the left margin and not the page
    // edge. At scale 2 with a margin of 50, a shift of -20 and the bar at 30 it is 100 + 20 - 30 =
    // 90.
    HorzBox->Origin = [this, rs] {
        return rs->LeftMargin * fViewParams.dScale - fViewParams.DeltaX - fScroll->horizontalScrollBar()->value();
    };
    VertBox->Origin = [this, rs] {
        return rs->TopMargin * fViewParams.dScale - fViewParams.DeltaY - fScroll->verticalScrollBar()->value();
    };
    for (TReportRuler *r : {HorzBox, VertBox}) {
        // The rulers get functions, not values, so a new zoom or grid step needs only a repaint to
        // show.
        r->Step = [this, rs] { return rs->GridStep * fViewParams.dScale; };
        r->StepMM = [rs] { return rs->GridStepMM(); };
    }
    HorzBox->Marks = [this] { return RulerMarks(true); };
    VertBox->Marks = [this] { return RulerMarks(false); };
    // Scrolling moves the page but not the ruler widgets, so they must be redrawn to follow. The
    // empty qOverload picks the update without arguments.
    connect(fScroll->horizontalScrollBar(), &QScrollBar::valueChanged, HorzBox, qOverload<>(&QWidget::update));
    connect(fScroll->verticalScrollBar(), &QScrollBar::valueChanged, VertBox, qOverload<>(&QWidget::update));
}

// Gives the positions to mark on a ruler: the two outer edges of the selection, or the pointer
// alone when nothing is selected. Scrolling is subtracted because the rulers stay put while the
// page moves.
std::vector<int> TReportDesignForm::RulerMarks(bool Horizontal) const
{
    const int shift = Horizontal ? fScroll->horizontalScrollBar()->value() : fScroll->verticalScrollBar()->value();
    std::vector<TRect> rects;
    if (TReportObject *a = fShablon->ActiveObject())
        rects.push_back(a->ScreenRect(fViewParams));
    else
        for (TReportObject *o : fShablon->Group.Objects)
            rects.push_back(o->ScreenRect(fViewParams));
    if (rects.empty())
        return {(Horizontal ? fPointer.x() : fPointer.y()) - shift};
    int lo = Horizontal ? rects[0].Left : rects[0].Top, hi = Horizontal ? rects[0].Right : rects[0].Bottom;
    // The edges span the whole group: objects at 100 to 180 and 150 to 250 with the bar at 30 give
    // the marks 70 and 220.
    for (const TRect &r : rects) {
        lo = std::min(lo, Horizontal ? r.Left : r.Top);
        hi = std::max(hi, Horizontal ? r.Right : r.Bottom);
    }
    return {lo - shift, hi - shift};
}

void TReportDesignForm::BuildPanels()
{
    PropsFrame = new TPropsFrame(FramesPC);
    PropsFrame->setObjectName(QStringLiteral("PropsFrame"));
    FramesPC->addTab(PropsFrame, QStringLiteral("Свойства"));
    ReportDataSourcesFrame = new TReportDataSourcesFrame(FramesPC);
    // Has to be set before FillDataSources runs at the end of this method.
    ReportDataSourcesFrame->report = fShablon.get();
    FramesPC->addTab(ReportDataSourcesFrame, QStringLiteral("Данные"));
    StructFrame = new TStructFrame(FramesPC);
    StructFrame->StructureVST->SetColumns({{QStringLiteral("Блок"), 205}});
    FramesPC->addTab(StructFrame, QStringLiteral("Структура"));
    FramesPC->setCurrentIndex(0);
    TReportShablon *rs = fShablon.get();
    StructFrame->SetGroup = [rs](const TObjectsArr &Objs) { rs->SetGroupFromStructure(Objs); };
    StructFrame->SetActiveBlock = [rs](void *Obj) { rs->DoActiveObject(Obj); };
    // The tree lists bands and objects from the start of their lists: up in the tree is down in
    // the document's order.
    StructFrame->UpElem = [rs] { return rs->DownStructure(); };
    StructFrame->DownElem = [rs] { return rs->UpStructure(); };
    StructFrame->FirstElem = [rs] { return rs->DoFirstStructure(); };
    StructFrame->LastElem = [rs] { return rs->DoLastStructure(); };
    // The template's DeleteObject works on its own selection, which the panel's two callbacks
    // above keep in step with the tree, so one call serves both a single part and several.
    StructFrame->DeleteBlocks = [rs] { return rs->DeleteObject(); };
    StructFrame->DeleteBlock = [rs] { return rs->DeleteObject(); };
    FillDataSources();
}

void TReportDesignForm::WheelScroll(int Delta)
{
    if (Delta == 0)
        return;
    // A wheel event moves the page by 5 mm of screen whatever its size, 19 pixels at 96 per inch;
    // only the sign of Delta counts, a negative one scrolling down. The scroll bar limits the
    // value at both ends.
    const int step = RoundToInt(ScreenPixelsPerInch() * 5 / 25.4);
    QScrollBar *bar = fScroll->verticalScrollBar();
    bar->setValue(bar->value() + (Delta < 0 ? step : -step));
}

void TReportDesignForm::CopyPasteKey(int Key)
{
    if (Key == Qt::Key_C) {
        fShablon->CopyObjects();
        return;
    }
    // Into the band under the pointer, else the selected band or the selected object's band.
    const TRealPoint p = fViewParams.ScreenToLocal(double(fPointer.x()), double(fPointer.y()));
    auto *band = dynamic_cast<TReportBand *>(fShablon->GetHitObject(p, true));
    // The cast gives null when the pointer is over no band. An active object then offers its own
    // band, and an active band, having no band above it, offers itself. With neither, PasteObjects
    // receives null.
    if (!band)
        if (TReportObject *a = fShablon->ActiveObject())
            band = a->band ? a->band : dynamic_cast<TReportBand *>(a);
    fShablon->PasteObjects(band);
    UpdateComponents();
}

void TReportDesignForm::ShowPointer(const QPoint &At)
{
    // Kept for later use: RulerMarks shows it when nothing is selected, and CopyPasteKey pastes
    // into the band found there.
    fPointer = At;
    HorzBox->update();
    VertBox->update();
    const TRealPoint p = fViewParams.ScreenToLocal(double(At.x()), double(At.y()));
    // The position is rounded to a whole document unit and then measured from the margin, so the
    // label shows negative values over the left and top margins.
    const double x = PixToMM(std::round(p.X)) - PixToMM(fShablon->LeftMargin);
    const double y = PixToMM(std::round(p.Y)) - PixToMM(fShablon->TopMargin);
    CoordsLabel->setText(QStringLiteral("Координаты X: %1; Y: %2").arg(x, 0, 'f', 1).arg(y, 0, 'f', 1));
}

void TReportDesignForm::ScaleCBChange()
{
    bool ok = false;
    const int v = ScaleCB->currentText().trimmed().toInt(&ok);
    // An unusable entry such as "abc", "3" or "501" keeps the current zoom, and the typed text
    // stays in the box.
    if (!ok || v < 5 || v > 500)
        return;
    SetZoom(v);
}

QAction *TReportDesignForm::ToolAction(const QString &Name) const
{
    // The search goes through all descendants, so it also finds the band actions, which belong to
    // the menu and not to the tool bar. Object names must be unique in the window; an unknown one
    // gives null.
    return findChild<QAction *>(Name);
}

void TReportDesignForm::SetZoom(int Percent)
{
    if (Percent < 5 || Percent > 500)
        return;
    // The vertical centre of the view stays where it was on the page.
    QScrollBar *vbar = fScroll->verticalScrollBar();
    const double half = fScroll->viewport()->height() / 2.0;
    // Converts the middle of the view to an unscaled page position, leaving out the gap, which
    // does not scale. With a view 400 high, the bar at 220 and scale 1 this is 220 + 200 - 20 =
    // 400; at scale 2 the bar goes to 800 + 20 - 200 = 620.
    const double centre = (vbar->value() + half - cPageGap) / fViewParams.dScale;
    fViewParams.iScale = Percent;
    fViewParams.dScale = Percent / 100.0;
    // The area must get its new size before the bar is set, as the bar's range follows it;
    // otherwise zooming in would be cut off at the old maximum.
    UpdateAreaSize();
    vbar->setValue(RoundToInt(centre * fViewParams.dScale + cPageGap - half));
    fScroll->horizontalScrollBar()->setValue(0);
    if (ScaleCB->currentText() != QString::number(Percent))
        ScaleCB->setCurrentText(QString::number(Percent));
    RepaintView();
}

void TReportDesignForm::UpdateAreaSize()
{
    // The gap is added on both sides after scaling: a page 800 wide at scale 0.5 gives 400 + 40 =
    // 440 pixels.
    fArea->resize(RoundToInt(fShablon->PageWidth * fViewParams.dScale) + 2 * cPageGap,
                  RoundToInt(fShablon->PageHeight * fViewParams.dScale) + 2 * cPageGap);
}

void TReportDesignForm::RepaintView()
{
    fArea->update();
    // Both rulers are created together in BuildRulers, so one test covers the two.
    if (HorzBox) {
        HorzBox->update();
        VertBox->update();
    }
}

QString TReportDesignForm::StatusText() const
{
    if (TReportObject *a = fShablon->ActiveObject())
        return a->GetCaption();
    return QStringLiteral("Шаблон отчета");
}

void TReportDesignForm::UpdatePropsFrame()
{
    // Refreshes the values of the properties already listed. When another object becomes active,
    // FillPropsFrame is the one to call, as it replaces the list itself.
    PropsFrame->UpdateValues();
    fStatus->setText(StatusText());
}

void TReportDesignForm::FillPropsFrame()
{
    // The panel keeps working with the object passed here, which is why the destructor clears it
    // before the template goes.
    if (TReportObject *a = fShablon->ActiveObject())
        PropsFrame->FillProperties(a->GetProperties(), a);
    else
        PropsFrame->FillProperties(fShablon->GetProperties(), fShablon.get());
    fStatus->setText(StatusText());
}

// Copies the template's state into the controls. It runs after nearly every input, mouse moves
// included, so it has to stay cheap and must not trigger the handlers that write to the template.
void TReportDesignForm::UpdateComponents()
{
    const TReportObjectCreator *c = fShablon->ObjCreator();
    for (const auto &[name, type] : cObjTools) {
        QAction *a = ToolAction(QString::fromLatin1(name));
        // The creator is null when no object is being placed, which unchecks every tool; this is
        // how a tool is released after Esc or a finished object.
        const bool on = c && c->objType() == type;
        if (a && a->isChecked() != on)
            a->setChecked(on);
    }
    // The template holds one band of each of these kinds, so an existing one disables its action.
    // Detail and child bands are left out and stay enabled.
    const std::pair<const char *, bool> singles[] = {
        {"acBandReportTitle", !fShablon->reportTitleBand}, {"acBandPageTitle", !fShablon->pageTitleBand},
        {"acBandPageFooter", !fShablon->pageFooterBand},   {"acBandReportFooter", !fShablon->reportFooterBand},
    };
    for (const auto &[name, enabled] : singles)
        if (QAction *a = ToolAction(QString::fromLatin1(name)))
            a->setEnabled(enabled);
    // The frame controls show the active object's frame and fill, else the template's.
    if (TReportObject *a = fShablon->ActiveObject()) {
        // The combo has five entries, so a stored type outside them is brought to the nearest: -1
        // shows entry 0 and 9 shows entry 4.
        cbLineType->setCurrentIndex(std::clamp(a->FrameLineType(), 0, 4));
        // Three significant digits in the user's locale, so a width of 1.8897 mm shows as 1.89
        // with the local decimal sign.
        cbFrameWidth->setCurrentText(QLocale().toString(a->FrameWidthMM(), 'g', 3));
        tbFrameColor->ShowColor(a->FrameColor());
        tbFillColor->ShowColor(a->FillColor());
    } else if (fShablon->Group.Count() == 0) {
        // Reached only with neither an active object nor a group. With a group the controls keep
        // what they last showed, since its members may differ.
        cbLineType->setCurrentIndex(std::clamp(fShablon->Frame.LineType, 0, 4));
        cbFrameWidth->setCurrentText(QLocale().toString(PixToMM(fShablon->Frame.Width), 'g', 3));
        tbFrameColor->ShowColor(fShablon->Frame.Color);
        tbFillColor->ShowColor(fShablon->Color);
    }
    // The text tool bar serves a text object or a group and shows the text's values.
    auto *text = dynamic_cast<TReportTextObject *>(fShablon->ActiveObject());
    // A group enables the bar whatever it contains. Its values are not shown, because the block
    // below needs a single active text.
    TextBar->setEnabled(text || (!fShablon->ActiveObject() && fShablon->Group.Count() > 0));
    if (text) {
        cbTextFont->setCurrentText(text->FontName());
        cbTextWidth->setCurrentText(QString::number(text->FontHeight()));
        tbFontColor->ShowColor(text->FontColor());
        const std::pair<const char *, bool> states[] = {
            {"tbFontBold", text->IsBold()},
            {"tbFontItalic", text->IsItalic()},
            {"tbFontUnderline", text->IsUnderline()},
            {"tbFontLeft", text->Horizontally() == 0},
            {"tbFontHCenter", text->Horizontally() == 1},
            {"tbFontRight", text->Horizontally() == 2},
            {"tbFontTop", text->Vertically() == 0},
            {"tbFontVCenter", text->Vertically() == 1},
            {"tbFontBottom", text->Vertically() == 2},
        };
        // setChecked emits toggled but not triggered, so showing the states does not apply them to
        // the text again.
        for (const auto &[name, on] : states)
            if (QAction *a = TextBar->findChild<QAction *>(QString::fromLatin1(name)))
                a->setChecked(on);
    }
    fStatus->setText(StatusText());
}

void TReportDesignForm::FillStructFrame(TStructElems Elems)
{
    // The elements are moved on, and the structure panel owns them from here.
    StructFrame->FillStructure(std::move(Elems));
}

void TReportDesignForm::SelectStructNode(void *Obj)
{
    // SelectNode does not call the designer back, so a selection made on the page is not returned
    // to the template as a new one.
    StructFrame->SelectNode(Obj);
}

void TReportDesignForm::SelectStructNodes(const TObjectsArr &Objs)
{
    StructFrame->SelectNodes(Objs);
}

void TReportDesignForm::SetDrawCursor(Qt::CursorShape Shape)
{
    fArea->setCursor(Shape);
}

// Opens the context menu at At, in drawing area pixels, for a band, an object or, when Obj is
// null, for the empty page. The menu is a local object and exec waits for the choice, so the
// captured pointers are used only while this method runs.
void TReportDesignForm::ShowPopupMenu(TReportObject *Obj, const QPoint &At)
{
    TReportShablon *rs = fShablon.get();
    QMenu menu(this);
    using TMove = bool (TReportShablon::*)();
    struct TItem
    {
        const char *caption;
        TMove move;
    };
    // The band menu reads the bands top to bottom, the object menu front to back: the same words
    // move the opposite ways.
    static const TItem bandItems[] = {{"Вверх", &TReportShablon::DownObject},
                                      {"Вниз", &TReportShablon::UpObject},
                                      {"В конец", &TReportShablon::DoLastObject},
                                      {"В начало", &TReportShablon::DoFirstObject}};
    static const TItem objectItems[] = {{"Вперёд", &TReportShablon::UpObject},
                                        {"Назад", &TReportShablon::DownObject},
                                        {"В конец", &TReportShablon::DoFirstObject},
                                        {"В начало", &TReportShablon::DoLastObject}};
    auto *band = dynamic_cast<TReportBand *>(Obj);
    const bool onBand = band != nullptr;
    // Among bands only detail bands can be moved. An empty spot gets the object menu with its move
    // items disabled.
    const bool enabled = onBand ? band->bandType() == rbtDetail : Obj != nullptr;
    menu.setObjectName(onBand ? QStringLiteral("BandPositionMenu") : QStringLiteral("ObjectPositionMenu"));
    const TItem *items = onBand ? bandItems : objectItems;
    for (int i = 0; i < 4; ++i) {
        const TItem &item = items[i];
        QAction *a = menu.addAction(QString::fromUtf8(item.caption));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [rs, move = item.move] { (rs->*move)(); });
    }
    if (!onBand)
        connect(menu.addAction(QStringLiteral("Копировать")), &QAction::triggered, this, [rs] { rs->CopyObjects(); });
    // The paste goes to the band under the pointer.
    const TRealPoint p = fViewParams.ScreenToLocal(double(At.x()), double(At.y()));
    // Found before the menu opens, so the paste goes to the band that was clicked, even though the
    // pointer has since moved to the menu item.
    auto *target = dynamic_cast<TReportBand *>(rs->GetHitObject(p, true));
    QAction *paste = menu.addAction(QStringLiteral("Вставить"));
    // Unlike Ctrl+V, the menu does not fall back on the selected band: without a band under the
    // click or without copied objects the item is disabled.
    paste->setEnabled(target && rs->HasClipBoard());
    connect(paste, &QAction::triggered, this, [this, rs, target] {
        rs->PasteObjects(target);
        UpdateComponents();
    });
    menu.exec(fArea->mapToGlobal(At));
    // Repaints after any choice, so the move items need no repaint of their own.
    RepaintView();
}
