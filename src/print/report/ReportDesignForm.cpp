#include "print/report/ReportDesignForm.h"
#include "print/PrintMessages.h"
#include "print/report/VLReportObjectCreator.h"
#include "print/report/VLReportTextObject.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/server/ClientDataModul.h"
#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The page's distance from the drawing area's corner, window pixels.
constexpr int cPageGap = 20;

struct TObjTool
{
    const char *name;
    TReportBandObjectType type;
};
constexpr TObjTool cObjTools[] = {
    {"acObjText", rbotText}, {"acObjImage", rbotImage}, {"acObjLine", rbotLine}, {"acObjGeom", rbotGeom}, {"acObjSchem", rbotSchem},
};

unsigned VirtualKey(int Key)
{
    switch (Key) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Delete: return VK_DELETE;
    default: return Key >= Qt::Key_A && Key <= Qt::Key_Z ? unsigned(Key) : 0;
    }
}

unsigned KeyShiftState(Qt::KeyboardModifiers Mods)
{
    unsigned s = 0;
    if (Mods & Qt::ShiftModifier)
        s |= MK_SHIFT;
    if (Mods & Qt::ControlModifier)
        s |= MK_CONTROL;
    if (Mods & Qt::AltModifier)
        s |= KS_ALT;
    return s;
}
} // namespace

// The page and its bands, drawn through the template; every input goes to it as a message.
class TReportDesignForm::TDrawArea : public QWidget
{
public:
    explicit TDrawArea(TReportDesignForm *Form) : QWidget(nullptr), fForm(Form)
    {
        setObjectName(QStringLiteral("ReportDrawArea"));
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
        TSchemViewParams v = fForm->fViewParams;
        v.Cnv = &p;
        v.Parent = this;
        v.ClipR = {0, 0, width(), height()};
        fForm->fShablon->Draw(v);
    }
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
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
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
        if (!(e->modifiers() & Qt::ControlModifier)) {
            e->ignore(); // the scroll area scrolls
            return;
        }
        TMessage m = WheelMessage(MouseKeyFlags(e->buttons(), e->modifiers()), e->angleDelta().y(),
                                  int(e->position().x()), int(e->position().y()));
        fForm->fShablon->EventsHandler(m);
        e->accept();
    }
    void keyReleaseEvent(QKeyEvent *e) override
    {
        const unsigned vk = VirtualKey(e->key());
        if (e->isAutoRepeat() || vk == 0) {
            QWidget::keyReleaseEvent(e);
            return;
        }
        TMessage m = KeyMessage(WM_KEYUP, vk, KeyShiftState(e->modifiers()));
        fForm->fShablon->EventsHandler(m);
        fForm->UpdateComponents();
    }
    bool focusNextPrevChild(bool) override { return false; }

private:
    TReportDesignForm *fForm;
};

TReportDesignForm::TReportDesignForm(QWidget *AOwner, Qt::WindowFlags Flags) : QWidget(AOwner, Flags)
{
    setObjectName(QStringLiteral("ReportDesignForm"));
    setWindowTitle(QStringLiteral("Шаблон отчета"));
    setAttribute(Qt::WA_DeleteOnClose);
    fViewParams.iScale = 100;
    fViewParams.dScale = 1;
    fViewParams.DeltaX = fViewParams.DeltaY = -cPageGap;
    fShablon = std::make_unique<TReportShablon>(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fTools = new QToolBar(this);
    layout->addWidget(fTools);
    fScroll = new QScrollArea(this);
    fArea = new TDrawArea(this);
    fScroll->setWidget(fArea);
    fScroll->setWidgetResizable(false);
    layout->addWidget(fScroll, 1);
    fStatus = new QLabel(this);
    fStatus->setObjectName(QStringLiteral("ReportStatus"));
    layout->addWidget(fStatus);
    BuildTools();
    UpdateAreaSize();
    UpdateComponents();
    resize(900, 700);
}

TReportDesignForm::~TReportDesignForm()
{
    // The template goes before the window its objects call back into.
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
        connect(a, &QAction::triggered, this, [this, type = type] { fShablon->CreateBand(type); });
    }
    auto *bandsButton = new QToolButton(fTools);
    bandsButton->setObjectName(QStringLiteral("BandsButton"));
    bandsButton->setText(QStringLiteral("Полосы"));
    bandsButton->setMenu(bandsMenu);
    bandsButton->setPopupMode(QToolButton::InstantPopup);
    fTools->addWidget(bandsButton);
    fTools->addSeparator();

    for (const auto &[name, type] : cObjTools) {
        QAction *a = fTools->addAction(ReportObjectKindName(type));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        a->setToolTip(QStringLiteral("Добавить объект «%1»: щелчок или рамка мышью на полосе; Esc - закончить")
                          .arg(ReportObjectKindName(type)));
        connect(a, &QAction::triggered, this, [this, type = type](bool on) {
            if (on)
                fShablon->StartCreateObject(type);
            else
                fShablon->CancelCreateObject();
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
    connect(fCaptionEdit, &QLineEdit::textEdited, this, [this](const QString &t) { fShablon->SetCaption(t); });
    fTools->addWidget(fCaptionEdit);
    const std::pair<const char *, const char *> files[] = {
        {"acOpen", "Открыть"}, {"acSave", "Сохранить"}, {"acPreview", "Предварительный просмотр"}};
    for (const auto &[name, caption] : files) {
        QAction *a = fTools->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
    }
    connect(ToolAction(QStringLiteral("acOpen")), &QAction::triggered, this, [this] { OpenShablon(); });
    connect(ToolAction(QStringLiteral("acSave")), &QAction::triggered, this, [this] { RunShowingErrors([this] { fShablon->Save(); }); });
    connect(ToolAction(QStringLiteral("acPreview")), &QAction::triggered, this, [this] { RunShowingErrors([this] { fShablon->Preview(); }); });
    fTools->addSeparator();
    for (int zoom : {50, 100, 200}) {
        QAction *a = fTools->addAction(QStringLiteral("%1%").arg(zoom));
        a->setObjectName(QStringLiteral("acZoom%1").arg(zoom));
        connect(a, &QAction::triggered, this, [this, zoom] { SetZoom(zoom); });
    }
}

TReportShablonChooser ReportShablonChooser = [](QWidget *Parent, const QList<QPair<int, QString>> &List) {
    QStringList items;
    for (const auto &[id, caption] : List)
        items << caption;
    bool ok = false;
    const QString item = QInputDialog::getItem(Parent, QStringLiteral("Открыть отчет"), QStringLiteral("Отчет"), items, 0, false, &ok);
    const int i = int(items.indexOf(item));
    return ok && i >= 0 ? List[i].first : 0;
};

void TReportDesignForm::OpenShablon()
{
    QList<QPair<int, QString>> list;
    RunShowingErrors([&] {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("ReportShablons"), {0, 1});
        ds.Open();
        TField &id = ds.FieldByName(u"Id");
        TField &caption = ds.FieldByName(u"Caption");
        for (ds.First(); !ds.Eof(); ds.Next())
            list.append({id.AsInteger(), caption.AsString()});
        ds.Close();
    });
    if (list.isEmpty())
        return;
    const int id = ReportShablonChooser(this, list);
    if (id <= 0)
        return;
    fShablon->Load(id);
    fCaptionEdit->setText(fShablon->Caption());
    UpdateAreaSize();
    UpdateComponents();
    RepaintView();
}

QAction *TReportDesignForm::ToolAction(const QString &Name) const
{
    return findChild<QAction *>(Name);
}

void TReportDesignForm::SetZoom(int Percent)
{
    Percent = std::clamp(Percent, 5, 500);
    fViewParams.iScale = Percent;
    fViewParams.dScale = Percent / 100.0;
    UpdateAreaSize();
    RepaintView();
}

void TReportDesignForm::UpdateAreaSize()
{
    fArea->resize(RoundToInt(fShablon->PageWidth * fViewParams.dScale) + 2 * cPageGap,
                  RoundToInt(fShablon->PageHeight * fViewParams.dScale) + 2 * cPageGap);
}

void TReportDesignForm::RepaintView()
{
    fArea->update();
}

QString TReportDesignForm::StatusText() const
{
    if (TReportObject *a = fShablon->ActiveObject())
        return a->GetCaption();
    return QStringLiteral("Шаблон отчета");
}

void TReportDesignForm::UpdatePropsFrame()
{
    fStatus->setText(StatusText());
}

void TReportDesignForm::FillPropsFrame()
{
    fStatus->setText(StatusText());
}

void TReportDesignForm::UpdateComponents()
{
    const TReportObjectCreator *c = fShablon->ObjCreator();
    for (const auto &[name, type] : cObjTools) {
        QAction *a = ToolAction(QString::fromLatin1(name));
        const bool on = c && c->objType() == type;
        if (a && a->isChecked() != on)
            a->setChecked(on);
    }
    auto *detail = dynamic_cast<TReportDetailBand *>(fShablon->ActiveObject());
    if (QAction *child = ToolAction(QStringLiteral("acBandChild")))
        child->setEnabled(detail && !detail->Child());
    const std::pair<const char *, bool> singles[] = {
        {"acBandReportTitle", !fShablon->reportTitleBand}, {"acBandPageTitle", !fShablon->pageTitleBand},
        {"acBandPageFooter", !fShablon->pageFooterBand},   {"acBandReportFooter", !fShablon->reportFooterBand},
    };
    for (const auto &[name, enabled] : singles)
        if (QAction *a = ToolAction(QString::fromLatin1(name)))
            a->setEnabled(enabled);
    fStatus->setText(StatusText());
}

void TReportDesignForm::FillStructFrame(TStructElems Elems)
{
    fStructure = std::move(Elems);
}

void TReportDesignForm::SelectStructNode(void *) {}

void TReportDesignForm::SelectStructNodes(const TObjectsArr &) {}

void TReportDesignForm::SetDrawCursor(Qt::CursorShape Shape)
{
    fArea->setCursor(Shape);
}

void TReportDesignForm::ShowPopupMenu(TReportObject *, const QPoint &) {}
