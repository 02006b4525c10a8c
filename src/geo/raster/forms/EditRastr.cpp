/*
 * Runs the dialog that ties a background picture to the schema: file, projection, colours,
 * reference points and a cropping outline. FormShow copies the picture's values into the widgets,
 * the two tables act as the working copy, and each change to them is read back into a TPixPoints
 * list that the preview paints. Coordinates reach the tables by typing, by clicks in the preview,
 * by the corner buttons, or from the schema through the shared RastrPickRequest. The picture
 * itself is written in OkBtnClick, after its checks have passed, and closeEvent then reports
 * through OnClosed whether anything was stored.
 */
#include "geo/raster/forms/EditRastr.h"
#include "geo/SystemCoordinates.h"
#include "geo/forms/GetProjectForm.h"
#include "geo/raster/RastrBGND.h"
#include "geo/raster/RastrCache.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/settings/TextHelpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

// One request for the whole program, so at most one form waits for a schema point. SetGetCoord
// takes it; the form gives it back when its button is released, when cropping picks start, on
// closing and on destruction, and outside the destructor it first checks that the request is still
// its own.
TRastrPickRequest RastrPickRequest;

namespace {

QString NumText(double v)
{
    // Eight decimals, then trailing zeros and a bare point are cut: 12.5 becomes "12.50000000" and
    // ends as "12.5", 100 ends as "100". The test for a point stops the loop there, otherwise 100
    // would shrink to "1". The locale's separator goes in last because the loop looks for '.'.
    QString s = QString::number(v, 'f', 8);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString Cell(const QTableWidget *g, int r, int c)
{
    // A table cell has no item until something is put into it, so a cell of a freshly inserted row
    // reads as empty text.
    const QTableWidgetItem *i = g->item(r, c);
    return i ? i->text() : QString();
}

void SetCell(QTableWidget *g, int r, int c, const QString &t)
{
    // Either branch makes the table emit itemChanged, which the dialog answers by rereading the
    // whole table. Code that fills several cells therefore blocks the table's signals and calls
    // UpdatePoints once at the end. A new item belongs to the table.
    if (QTableWidgetItem *i = g->item(r, c))
        i->setText(t);
    else
        g->setItem(r, c, new QTableWidgetItem(t));
}

QToolButton *Tool(QWidget *p, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(p);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    // A click must not take the focus from the tables: CornerClick finds its target by asking
    // which table has the focus.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QTableWidget *PointsGrid(QWidget *p, const char *name, const QStringList &cols)
{
    auto *g = new QTableWidget(0, int(cols.size()), p);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(cols);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    return g;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Point lists of the tables
// ---------------------------------------------------------------------------------------------

void TPixPoints::Init(QTableWidget *_Grid, QWidget *_preview)
{
    grid = _Grid;
    preview = _preview;
}

void TPixPoints::Clear() { pix.clear(); }

void TPixPoints::SetPoint(int ind, bool IsX, const QString &Value)
{
    // An index outside the list is ignored, so a caller may pass a row that has no point yet.
    if (ind < 0 || ind >= int(pix.size()))
        return;
    (IsX ? pix[size_t(ind)].X : pix[size_t(ind)].Y) = StrToFloatAnySep(Value.trimmed(), 0);
    if (preview)
        preview->update();
}

void TPixPoints::UpdatePoints()
{
    // The list is rebuilt whole from the first two columns, one point per row. Rows with empty
    // cells are kept as 0 rather than skipped, so point i stays the point of row i.
    pix.clear();
    if (grid)
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QString x = Cell(grid, r, 0).trimmed(), y = Cell(grid, r, 1).trimmed();
            pix.push_back({x.isEmpty() ? 0 : StrToFloatAnySep(x, 0), y.isEmpty() ? 0 : StrToFloatAnySep(y, 0)});
        }
    if (preview)
        preview->update();
}

// ---------------------------------------------------------------------------------------------
// Preview
// ---------------------------------------------------------------------------------------------

TRastrPreview::TRastrPreview(TEditRastrForm *Form) : QAbstractScrollArea(Form), fForm(Form)
{
    setObjectName(QStringLiteral("PreviewSB"));
    // Without tracking, move events come only while a button is held, and the pixel readout would
    // not follow a free cursor.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
}

void TRastrPreview::UpdateRanges()
{
    // The range is the part of the scaled picture that does not fit: 2000 pixels at 50 % take
    // 1000, so an 800 wide viewport scrolls 0..200. A picture that fits gets the range 0..0. This
    // has to run after each change of scale or picture, which SetScale takes care of.
    const double sc = fForm->fScale / 100.0;
    horizontalScrollBar()->setRange(0, std::max(0, RoundToInt(fForm->PicWidth * sc) - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, RoundToInt(fForm->PicHeight * sc) - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    viewport()->update();
}

void TRastrPreview::paintEvent(QPaintEvent *)
{
    const TEditRastrForm &f = *fForm;
    if (f.PicWidth <= 0 || f.Bmp.isNull())
        return;
    QPainter p(viewport());
    const double sc = f.fScale / 100.0;
    const int H = horizontalScrollBar()->value(), V = verticalScrollBar()->value();
    // The drawn area ends where the scaled picture ends, so a small picture is not stretched over
    // the viewport.
    const double w = std::min<double>(viewport()->width(), f.PicWidth * sc - H);
    const double h = std::min<double>(viewport()->height(), f.PicHeight * sc - V);
    if (w > 0 && h > 0) {
        // Scroll positions are in screen pixels; dividing by sc gives picture pixels, and k turns
        // those into pixels of the possibly reduced Bmp. For a picture 10000 wide held as 5000, k
        // is 0.5; at 50 % and H = 1000 the source starts at 1000 / 0.5 * 0.5 = 1000. The height
        // uses the same k because LoadPreview reduces both sides by one factor.
        const double k = double(f.Bmp.width()) / f.PicWidth; // reduced preview of a large picture
        p.drawImage(QRectF(0, 0, w, h), f.Bmp, QRectF(H / sc * k, V / sc * k, w / sc * k, h / sc * k));
    }
    // Points are stored in pixels of the full-size picture, so k plays no part here. This is the
    // inverse of PixelAt.
    auto screen = [&](const TRealPoint &q) { return QPointF(RoundToInt(q.X * sc) - H, RoundToInt(q.Y * sc) - V); };
    const TRealPointsArr &t = f.truncPoints.pix;
    if (t.size() >= 2) {
        QPolygonF poly;
        for (const TRealPoint &q : t)
            poly << screen(q);
        p.setPen(QPen(QColor(0, 0x80, 0), 2));
        p.drawPolygon(poly);
        // Set only after the polygon is drawn, so the outline stays hollow and just its corner
        // marks are filled.
        p.setBrush(QColor(0, 0x80, 0));
        for (const QPointF &q : poly)
            p.drawEllipse(q, 4, 4);
    }
    // Drops the green fill of the corner marks; otherwise the red circles would cover the picture
    // under the reference points.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xFF, 0, 0), 2));
    for (const TRealPoint &q : f.oporPoints.pix) {
        const QPointF c = screen(q);
        p.drawEllipse(c, 10, 10);
        p.drawLine(c - QPointF(15, 0), c + QPointF(15, 0));
        p.drawLine(c - QPointF(0, 15), c + QPointF(0, 15));
    }
}

void TRastrPreview::mousePressEvent(QMouseEvent *e)
{
    viewport()->setFocus();
    // Either button picks, and the form decides whether the click counts: PreviewClick ignores it
    // unless one of the pick modes is on and that table has a current row.
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
        fForm->PreviewClick(e->position().toPoint());
}

// Accepted with no action, so the event does not travel on to the parent; the first press of the
// pair has already picked the point.
void TRastrPreview::mouseDoubleClickEvent(QMouseEvent *e) { e->accept(); }

void TRastrPreview::mouseMoveEvent(QMouseEvent *e)
{
    // The pixel is not limited to the picture, so beyond its right or lower edge the readout goes
    // on counting.
    const QPoint px = fForm->PixelAt(e->position().toPoint());
    fForm->PicCoordLab->setText(QStringLiteral("Пикс: %1,%2").arg(px.x()).arg(px.y()));
}

void TRastrPreview::wheelEvent(QWheelEvent *e)
{
    // A plain wheel turn zooms in steps of 5 percentage points; with Shift, Ctrl, Alt or a mouse
    // button held, the event keeps its usual scrolling.
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) || e->buttons() != Qt::NoButton) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    fForm->SetScale(fForm->fScale + (e->angleDelta().y() > 0 ? 5 : -5));
    e->accept();
}

// ---------------------------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------------------------

TEditRastrForm::TEditRastrForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("EditRastrForm"));
    setWindowTitle(QStringLiteral("Растровый файл"));
    // The form deletes itself after closing, so nobody may hold on to a plain pointer to it. Being
    // non-modal, it leaves the schema usable for picking points, but the picture can also change
    // or leave its layer meanwhile; OkBtnClick checks for that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    // The file, projection and colour dialogs are called through these members, so a different
    // function can be put in their place. The file chooser reads PathFileEdit only when it runs,
    // which is why it may be set up before that widget exists.
    ChooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QFileInfo(PathFileEdit->text()).path(),
                                            QStringLiteral("All Graphics Types (*.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff);;BMP (*.bmp);;"
                                                           "JPG (*.jpg *.jpeg);;PNG (*.png);;GIF (*.gif);;TIFF (*.tif *.tiff)"));
    };
    ChooseProjection = [this](int &Id, QString &Cap) { return ::ChooseProjection(this, Id, Cap); };
    ChooseColor = [this](int &Color) { return PickColorDialog(Color, this); };

    PathFileEdit = new QLineEdit(this);
    PathFileEdit->setObjectName(QStringLiteral("PathFileEdit"));
    PathFileEdit->setReadOnly(true);
    PathFileEdit->setToolTip(QStringLiteral("Расположение файла подложки"));
    FileBroseSB = Tool(this, "FileBroseSB", QStringLiteral("..."), QStringLiteral("Указать файл"));
    VisibleCB = new QCheckBox(QStringLiteral("Видимый"), this);
    ProjectEdit = new QLineEdit(QStringLiteral("Локальная"), this);
    ProjectEdit->setObjectName(QStringLiteral("ProjectEdit"));
    ProjectEdit->setReadOnly(true);
    SetProjectBtn = Tool(this, "SetProjectBtn", QStringLiteral("..."), QStringLiteral("Указать проекцию файла"));
    IsDegreeCB = new QCheckBox(QStringLiteral("Градусы"), this);
    IsDegreeCB->setToolTip(QStringLiteral("Определение опорных точек в градусах или метрах"));
    FonColorShape = new QPushButton(this);
    FonColorShape->setObjectName(QStringLiteral("FonColorShape"));
    TransparentCB = new QCheckBox(QStringLiteral("Прозрачный цвет"), this);
    TranspColorShape = new QPushButton(this);
    TranspColorShape->setObjectName(QStringLiteral("TranspColorShape"));
    for (QPushButton *b : {FonColorShape, TranspColorShape})
        b->setFixedSize(40, 20);

    auto *top = new QGridLayout;
    top->addWidget(PathFileEdit, 0, 0, 1, 3);
    top->addWidget(FileBroseSB, 0, 3);
    top->addWidget(ProjectEdit, 1, 0, 1, 3);
    top->addWidget(SetProjectBtn, 1, 3);
    top->addWidget(VisibleCB, 2, 0);
    top->addWidget(IsDegreeCB, 2, 1);
    top->addWidget(new QLabel(QStringLiteral("Цвет фона"), this), 3, 0);
    top->addWidget(FonColorShape, 3, 1);
    top->addWidget(TransparentCB, 4, 0);
    top->addWidget(TranspColorShape, 4, 1);

    auto *tabs = new QTabWidget(this);
    auto *oporPage = new QWidget(tabs);
    ProjGrid = PointsGrid(oporPage, "ProjGrid", {QStringLiteral("x (растр)"), QStringLiteral("y (растр)"), QStringLiteral("X (схема)"), QStringLiteral("Y (схема) ")});
    AddOPointBtn = Tool(oporPage, "AddOPointBtn", QStringLiteral("+"), QStringLiteral("Добавить новую точку"));
    DelOPointBtn = Tool(oporPage, "DelOPointBtn", QStringLiteral("-"), QStringLiteral("Удалить текущую выбранную точку"));
    GetCoordBtn = Tool(oporPage, "GetCoordBtn", QStringLiteral("⌖"), QStringLiteral("Указать координаты точки в области просмотра"));
    GetCoordBtn->setCheckable(true);
    auto *ob = new QHBoxLayout;
    ob->addWidget(AddOPointBtn);
    ob->addWidget(DelOPointBtn);
    ob->addWidget(GetCoordBtn);
    ob->addStretch();
    auto *ol = new QVBoxLayout(oporPage);
    ol->addLayout(ob);
    ol->addWidget(ProjGrid);
    tabs->addTab(oporPage, QStringLiteral("Опорные точки"));
    auto *truncPage = new QWidget(tabs);
    TruncGrid = PointsGrid(truncPage, "TruncGrid", {QStringLiteral("x"), QStringLiteral("y")});
    TruncCB = new QCheckBox(QStringLiteral("Обрезать"), truncPage);
    AddTPointBtn = Tool(truncPage, "AddTPointBtn", QStringLiteral("+"), QString());
    DelTPointBtn = Tool(truncPage, "DelTPointBtn", QStringLiteral("-"), QString());
    GetTruncCoordBtn = Tool(truncPage, "GetTruncCoordBtn", QStringLiteral("⌖"), QString());
    GetTruncCoordBtn->setCheckable(true);
    auto *tb = new QHBoxLayout;
    tb->addWidget(TruncCB);
    tb->addWidget(AddTPointBtn);
    tb->addWidget(DelTPointBtn);
    tb->addWidget(GetTruncCoordBtn);
    tb->addStretch();
    auto *tl = new QVBoxLayout(truncPage);
    tl->addLayout(tb);
    tl->addWidget(TruncGrid);
    tabs->addTab(truncPage, QStringLiteral("Кадрирование"));

    auto *view = new QGroupBox(QStringLiteral("Просмотр"), this);
    PreviewSB = new TRastrPreview(this);
    // The preview is constructed with the form as parent because its constructor also keeps that
    // pointer to reach the scale, the picture and the point lists. Moving it into the group box
    // changes the widget parent alone.
    PreviewSB->setParent(view);
    PicCoordLab = new QLabel(QStringLiteral("Пикс:"), view);
    GetLeftUpPoint = Tool(view, "GetLeftUpPoint", QStringLiteral("↖"), QString());
    GetRightUpPoint = Tool(view, "GetRightUpPoint", QStringLiteral("↗"), QString());
    GetRightDownPoint = Tool(view, "GetRightDownPoint", QStringLiteral("↘"), QString());
    GetLeftDownPoint = Tool(view, "GetLeftDownPoint", QStringLiteral("↙"), QString());
    ZoomPlusBtn = Tool(view, "ZoomPlusBtn", QStringLiteral("+"), QString());
    ZoomMinusBtn = Tool(view, "ZoomMinusBtn", QStringLiteral("-"), QString());
    auto *vb = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(GetLeftUpPoint), static_cast<QWidget *>(GetRightUpPoint),
                       static_cast<QWidget *>(GetRightDownPoint), static_cast<QWidget *>(GetLeftDownPoint),
                       static_cast<QWidget *>(ZoomPlusBtn), static_cast<QWidget *>(ZoomMinusBtn), static_cast<QWidget *>(PicCoordLab)})
        vb->addWidget(w);
    vb->addStretch();
    auto *vl = new QVBoxLayout(view);
    vl->addLayout(vb);
    vl->addWidget(PreviewSB, 1);

    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);

    auto *left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(tabs, 1);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 2);
    body->addWidget(view, 3);
    auto *all = new QVBoxLayout(this);
    all->addLayout(body, 1);
    all->addLayout(buttons);
    resize(1000, 600);

    connect(FileBroseSB, &QToolButton::clicked, this, [this] { FileBroseSBClick(); });
    connect(SetProjectBtn, &QToolButton::clicked, this, [this] { SetProjectBtnClick(); });
    connect(IsDegreeCB, &QCheckBox::toggled, this, [this] { IsDegreeCBClick(); });
    connect(FonColorShape, &QPushButton::clicked, this, [this] {
        if (ChooseColor(FonColor))
            ShowColor(FonColorShape, FonColor);
    });
    connect(TranspColorShape, &QPushButton::clicked, this, [this] {
        if (ChooseColor(TranspColor))
            ShowColor(TranspColorShape, TranspColor);
    });
    // Inserting a row creates no items and so emits no itemChanged, hence the explicit
    // UpdatePoints. The new row becomes current, which makes it the target of the next pick.
    auto addRow = [this](QTableWidget *g, TPixPoints &pts) {
        g->insertRow(g->rowCount());
        g->setCurrentCell(g->rowCount() - 1, 0);
        pts.UpdatePoints();
    };
    // Removing a row emits no itemChanged either. With no current row nothing is removed and the
    // list is simply read again.
    auto delRow = [](QTableWidget *g, TPixPoints &pts) {
        if (g->currentRow() >= 0)
            g->removeRow(g->currentRow());
        pts.UpdatePoints();
    };
    // The lambda is captured by value because addRow is a local that is gone once the constructor
    // returns; the table and the list are reached through this.
    connect(AddOPointBtn, &QToolButton::clicked, this, [=, this] { addRow(ProjGrid, oporPoints); });
    connect(DelOPointBtn, &QToolButton::clicked, this, [=, this] { delRow(ProjGrid, oporPoints); });
    connect(AddTPointBtn, &QToolButton::clicked, this, [=, this] { addRow(TruncGrid, truncPoints); });
    connect(DelTPointBtn, &QToolButton::clicked, this, [=, this] { delRow(TruncGrid, truncPoints); });
    connect(GetCoordBtn, &QToolButton::toggled, this, [this](bool d) { SetGetCoord(d); });
    connect(GetTruncCoordBtn, &QToolButton::toggled, this, [this](bool d) { SetGetTruncCoord(d); });
    connect(ProjGrid, &QTableWidget::itemChanged, this, [this] { oporPoints.UpdatePoints(); });
    connect(TruncGrid, &QTableWidget::itemChanged, this, [this] { truncPoints.UpdatePoints(); });
    // Tags run clockwise from the upper left: 0 left-up, 1 right-up, 2 right-down, 3 left-down.
    // CornerClick derives its coordinates from this order, so the list and that method must change
    // together.
    int tag = 0;
    for (QToolButton *b : {GetLeftUpPoint, GetRightUpPoint, GetRightDownPoint, GetLeftDownPoint}) {
        connect(b, &QToolButton::clicked, this, [this, tag] { CornerClick(tag); });
        ++tag;
    }
    connect(ZoomPlusBtn, &QToolButton::clicked, this, [this] { SetScale(fScale + 5); });
    connect(ZoomMinusBtn, &QToolButton::clicked, this, [this] { SetScale(fScale - 5); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
    connect(PreviewSB->horizontalScrollBar(), &QScrollBar::valueChanged, PreviewSB->viewport(), qOverload<>(&QWidget::update));
    connect(PreviewSB->verticalScrollBar(), &QScrollBar::valueChanged, PreviewSB->viewport(), qOverload<>(&QWidget::update));
}

TEditRastrForm::~TEditRastrForm()
{
    // A request whose Form is already empty is reset as well, so that its other contents do not
    // outlive the form.
    if (RastrPickRequest.Form == this || !RastrPickRequest.Form)
        RastrPickRequest = TRastrPickRequest();
}

void TEditRastrForm::ShowColor(QPushButton *B, int Color)
{
    B->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(ColorToQColor(Color).name()));
}

void TEditRastrForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Show events can come again for the same form; filling the widgets a second time would throw
    // away what the user has typed.
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TEditRastrForm::closeEvent(QCloseEvent *e)
{
    if (RastrPickRequest.Form == this)
        RastrPickRequest = TRastrPickRequest();
    QDialog::closeEvent(e);
    if (OnClosed) {
        // The callback is moved out before the call, so it runs once even if it leads to another
        // close. It gets fStored, which is true only after a successful save.
        auto f = std::move(OnClosed);
        OnClosed = nullptr;
        f(fStored);
    }
}

void TEditRastrForm::FormShow()
{
    mode = pmNil;
    // Init must come before any UpdatePoints call, since that reads the grid and repaints the
    // preview set here.
    truncPoints.Init(TruncGrid, PreviewSB->viewport());
    oporPoints.Init(ProjGrid, PreviewSB->viewport());
    truncPoints.Clear();
    oporPoints.Clear();
    if (!Rastr)
        return;
    TWaitScope wait;
    PathFileEdit->setText(Rastr->GetFullName());
    ProjectId = Rastr->GetProj();
    ProjectEdit->setText(ProjectId <= 0 ? QStringLiteral("Локальная") : Rastr->GetProjCap());
    // This blocker lasts until the method ends, so setChecked does not bring up the column titles;
    // the IsDegreeCBClick call at the end does that.
    const QSignalBlocker b1(IsDegreeCB);
    IsDegreeCB->setChecked(Rastr->IsDegree);
    TruncCB->setChecked(Rastr->isTrunc);
    TransparentCB->setChecked(Rastr->isTransparent);
    VisibleCB->setChecked(Rastr->isVisible);
    TranspColor = Rastr->trColor;
    FonColor = Rastr->fonColor;
    ShowColor(TranspColorShape, TranspColor);
    ShowColor(FonColorShape, FonColor);
    {
        // Unblocked, every SetCell would reread a half-filled table. Both lists are read once
        // after this block instead.
        const QSignalBlocker b2(TruncGrid), b3(ProjGrid);
        // At least one row is shown even when the picture has no points, so there is a row to fill
        // in.
        TruncGrid->setRowCount(std::max<int>(1, int(Rastr->tPoints.size())));
        for (size_t i = 0; i < Rastr->tPoints.size(); ++i) {
            SetCell(TruncGrid, int(i), 0, NumText(Rastr->tPoints[i].X));
            SetCell(TruncGrid, int(i), 1, NumText(Rastr->tPoints[i].Y));
        }
        ProjGrid->setRowCount(std::max<int>(1, int(Rastr->oPoints.size())));
        for (size_t i = 0; i < Rastr->oPoints.size(); ++i) {
            const TOporPoint &o = Rastr->oPoints[i];
            SetCell(ProjGrid, int(i), 0, NumText(o.x));
            SetCell(ProjGrid, int(i), 1, NumText(o.y));
            // Columns 2 and 3 show one of the point's two pairs: gX, gY in degree mode, mX, mY
            // otherwise. Switching the check box later changes the titles only and converts no
            // numbers.
            SetCell(ProjGrid, int(i), 2, NumText(Rastr->IsDegree ? o.gX : o.mX));
            SetCell(ProjGrid, int(i), 3, NumText(Rastr->IsDegree ? o.gY : o.mY));
        }
    }
    truncPoints.UpdatePoints();
    oporPoints.UpdatePoints();
    LoadPreview(PathFileEdit->text());
    IsDegreeCBClick();
}

void TEditRastrForm::LoadPreview(const QString &FileName)
{
    TWaitScope wait;
    if (QFileInfo(FileName).isFile()) {
        // Cleared before decoding, so a file that cannot be read leaves a null Bmp and zero sizes,
        // and paintEvent then draws nothing.
        Bmp = QImage();
        PicWidth = PicHeight = 0;
        QImageReader r(FileName);
        // The format comes from the content, so a wrong file extension does no harm. Automatic
        // rotation stays off so that points refer to the pixels as stored and agree with the size
        // read below.
        r.setDecideFormatFromContent(true);
        r.setAutoTransform(false);
        const QSize size = r.size();
        if (size.isValid()) {
            // a large picture is previewed reduced, its pixels still counted in its own size
            if (qint64(size.width()) * size.height() > RastrDecodeWholeBound) {
                // The root spreads the reduction over both sides: a picture with four times the
                // allowed pixels gets k = 0.5, so 20000 x 10000 is read as 10000 x 5000. The lower
                // bound of 1 keeps a very narrow picture from losing a side.
                const double k = std::sqrt(double(RastrDecodeWholeBound) / (double(size.width()) * size.height()));
                r.setScaledSize(QSize(std::max(1, int(size.width() * k)), std::max(1, int(size.height() * k))));
            }
            Bmp = r.read();
            if (!Bmp.isNull()) {
                PicWidth = size.width();
                PicHeight = size.height();
            }
        }
    }
    SetScale(100);
}

void TEditRastrForm::SetScale(int Value)
{
    // The lower limit also keeps fScale from reaching 0, by which PixelAt divides. Stepping down
    // from 5 gives 0, which is raised back to 5.
    fScale = std::clamp(Value, 5, 500);
    PreviewSB->UpdateRanges();
}

QPoint TEditRastrForm::PixelAt(QPoint Pos) const
{
    const int H = PreviewSB->horizontalScrollBar()->value(), V = PreviewSB->verticalScrollBar()->value();
    // Viewport position plus scroll offset, divided by the scale: at 50 % with the bar at 100, a
    // click at x = 30 gives 130 / 50 * 100 = 260, counted in the full-size picture.
    return QPoint(RoundToInt((H + Pos.x()) / double(fScale) * 100), RoundToInt((V + Pos.y()) / double(fScale) * 100));
}

void TEditRastrForm::PreviewClick(QPoint Pos)
{
    // The mode chooses the table, and the click overwrites the pixel columns of its current row;
    // the schema columns of a reference point stay as they are.
    QTableWidget *g = mode == pmGetPoint ? ProjGrid : mode == pmGetTruncPoint ? TruncGrid : nullptr;
    if (!g || g->currentRow() < 0)
        return;
    const QPoint px = PixelAt(Pos);
    {
        const QSignalBlocker b(g);
        SetCell(g, g->currentRow(), 0, QString::number(px.x()));
        SetCell(g, g->currentRow(), 1, QString::number(px.y()));
    }
    (g == ProjGrid ? oporPoints : truncPoints).UpdatePoints();
}

void TEditRastrForm::IsDegreeCBClick()
{
    const bool d = IsDegreeCB->isChecked();
    ProjGrid->setHorizontalHeaderItem(2, new QTableWidgetItem(d ? QStringLiteral("Долгота") : QStringLiteral("X (схема)")));
    ProjGrid->setHorizontalHeaderItem(3, new QTableWidgetItem(d ? QStringLiteral("Широта") : QStringLiteral("Y (схема) ")));
}

void TEditRastrForm::FileBroseSBClick()
{
    const QString f = ChooseFile ? ChooseFile() : QString();
    if (f.isEmpty())
        return;
    PathFileEdit->setText(f);
    LoadPreview(f);
}

void TEditRastrForm::SetProjectBtnClick() { TakeProjectionChoice(ChooseProjection, ProjectId, ProjectEdit); }

bool TakeProjectionChoice(const std::function<bool(int &, QString &)> &Choose, int &Id, QLineEdit *Edit)
{
    // The chooser works on a copy, so a cancelled choice leaves Id and the shown caption
    // untouched. An id of 0 or less means a local system and gets the fixed caption instead of the
    // chooser's.
    int id = Id;
    QString cap;
    if (!Choose || !Choose(id, cap))
        return false;
    Id = id;
    Edit->setText(id <= 0 ? QStringLiteral("Локальная") : cap);
    return true;
}

void TEditRastrForm::CornerClick(int Tag)
{
    QTableWidget *g = ProjGrid->hasFocus() ? ProjGrid : TruncGrid->hasFocus() ? TruncGrid : nullptr;
    if (!g || g->currentRow() < 0)
        return;
    // Pixels count from 0, so the far edges are size minus 1: for an 800 x 600 picture tag 0 gives
    // (0, 0), tag 1 (799, 0), tag 2 (799, 599) and tag 3 (0, 599).
    const int x = Tag == 0 || Tag == 3 ? 0 : PicWidth - 1;
    const int y = Tag == 0 || Tag == 1 ? 0 : PicHeight - 1;
    {
        const QSignalBlocker b(g);
        SetCell(g, g->currentRow(), 0, QString::number(x));
        SetCell(g, g->currentRow(), 1, QString::number(y));
    }
    (g == ProjGrid ? oporPoints : truncPoints).UpdatePoints();
}

void TEditRastrForm::SetGetCoord(bool Down)
{
    if (Down) {
        // The two pick buttons exclude each other. The other one is released with its signals
        // blocked, so its own handler does not run in the middle of this switch.
        const QSignalBlocker b(GetTruncCoordBtn);
        GetTruncCoordBtn->setChecked(false);
        mode = pmGetPoint;
        RastrPickRequest = TRastrPickRequest{true, this};
    } else {
        mode = pmNil;
        if (RastrPickRequest.Form == this)
            RastrPickRequest = TRastrPickRequest();
    }
}

void TEditRastrForm::SetGetTruncCoord(bool Down)
{
    if (Down) {
        const QSignalBlocker b(GetCoordBtn);
        GetCoordBtn->setChecked(false);
        // Since the blocked button does not run SetGetCoord(false), the schema request has to be
        // given back here; otherwise a click on the schema would still write into the reference
        // points.
        if (RastrPickRequest.Form == this)
            RastrPickRequest = TRastrPickRequest();
        mode = pmGetTruncPoint;
    } else {
        mode = pmNil;
    }
}

void TEditRastrForm::SetOporPointFromSchem(const TRealPoint &P)
{
    const int row = ProjGrid->currentRow();
    if (row < 0)
        return;
    TRealPoint v = P;
    if (IsDegreeCB->isChecked()) {
        // degrees are the point's longitude and latitude in the picture's system
        std::unique_ptr<TSystemCoord> own;
        const TSystemCoord *sc = nullptr;
        if (ProjectId > 0) {
            // The projection chosen in the dialog counts, not the one stored in the picture. The
            // picture's object is reused while the ids agree; after a new choice a temporary one
            // is built, and own keeps it alive until the method returns.
            if (Rastr && Rastr->proj && Rastr->proj->Id == ProjectId) {
                sc = Rastr->proj.get();
            } else {
                own = std::make_unique<TSystemCoord>(0, QString(), QString(), 0, 1);
                own->SetById(ProjectId);
                sc = own.get();
            }
        }
        // NAN stands for "no answer": with a local projection or none, the conversion is skipped
        // and the check below shows the message, leaving the row unchanged.
        RLatLon ll{NAN, NAN};
        if (sc && !sc->IsLocal()) {
            TRealPoint w = P;
            // P comes in the view's system, so it is first carried over to the picture's system
            // when the two differ and the view's is not local.
            if (ViewSystemCoord && ViewSystemCoord->Id != sc->Id && !ViewSystemCoord->IsLocal())
                ViewSystemCoord->ReprojectPoint(*sc, w);
            ll = sc->ToLatLon(w.X, w.Y);
        }
        if (!std::isfinite(ll.lat) || !std::isfinite(ll.lon)) {
            ShowMessage(QStringLiteral("Точку в градусах можно указать только для файла в географической проекции: задайте проекцию файла."));
            return;
        }
        // Longitude goes to X and latitude to Y, matching the titles that IsDegreeCBClick sets on
        // columns 2 and 3.
        v = TRealPoint{ll.lon, ll.lat};
    }
    {
        const QSignalBlocker b(ProjGrid);
        SetCell(ProjGrid, row, 2, NumText(v.X));
        SetCell(ProjGrid, row, 3, NumText(v.Y));
    }
    oporPoints.UpdatePoints();
}

void SetOporPointFromSchem(TRastrPickRequest &Request, const TRealPoint &P)
{
    if (Request.Form)
        Request.Form->SetOporPointFromSchem(P);
}

QString TEditRastrForm::PointsFromTables() const
{
    QJsonArray trunc, opor;
    bool ok = true;
    auto num = [&ok](const QString &s) {
        const double v = StrToFloatAnySep(s.trimmed(), 0);
        // One bad number marks the whole result as failed, because JSON has no form for infinity
        // or NaN.
        ok = ok && std::isfinite(v);
        return v;
    };
    for (int r = 0; r < TruncGrid->rowCount(); ++r) {
        const QString x = Cell(TruncGrid, r, 0), y = Cell(TruncGrid, r, 1);
        // A cropping row with an empty cell is left out, whereas every row of the reference table
        // is written. The row that FormShow adds to an empty cropping table thus yields no point.
        if (!x.trimmed().isEmpty() && !y.trimmed().isEmpty())
            trunc.append(QJsonObject{{QStringLiteral("x"), num(x)}, {QStringLiteral("y"), num(y)}});
    }
    for (int r = 0; r < ProjGrid->rowCount(); ++r)
        opor.append(QJsonObject{{QStringLiteral("lX"), num(Cell(ProjGrid, r, 0))},
                                {QStringLiteral("lY"), num(Cell(ProjGrid, r, 1))},
                                {QStringLiteral("pX"), num(Cell(ProjGrid, r, 2))},
                                {QStringLiteral("pY"), num(Cell(ProjGrid, r, 3))}});
    if (!ok) {
        ShowMessage(QStringLiteral("Ошибка записи координат."));
        // Empty text is the failure signal. It cannot be mistaken for a result, as even two empty
        // tables give an object with two empty arrays.
        return QString();
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("Trunc"), trunc}, {QStringLiteral("Opor"), opor}}).toJson(QJsonDocument::Compact));
}

void TEditRastrForm::OkBtnClick()
{
    // All checks come before the first assignment, so a refused dialog leaves the picture as it
    // was and stays open for correction.
    if (PathFileEdit->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не выбран файл."));
        return;
    }
    if (ProjGrid->rowCount() == 0) {
        ShowMessage(QStringLiteral("Некорректно заданы опорные точки."));
        return;
    }
    const QString text = PointsFromTables();
    if (text.isEmpty()) {
        ShowMessage(QStringLiteral("Ошибка сохранения координат."));
        return;
    }
    if (!Rastr || !Rastr->Owner || Rastr->Owner->IndexOf(Rastr) < 0) {
        ShowMessage(QStringLiteral("Файл подложки удален из слоя."));
        return;
    }
    Rastr->SetFullName(PathFileEdit->text());
    Rastr->isTrunc = TruncCB->isChecked();
    Rastr->IsDegree = IsDegreeCB->isChecked();
    Rastr->isTransparent = TransparentCB->isChecked();
    Rastr->isVisible = VisibleCB->isChecked();
    Rastr->trColor = TranspColor;
    Rastr->fonColor = FonColor;
    Rastr->LoadPoints(text);
    Rastr->SetProj(ProjectId);
    Rastr->Load();
    // When saving fails the dialog stays open, OnStored is not called and fStored is not set, so
    // the user can try again or cancel.
    if (Rastr->Owner && !Rastr->Owner->SaveToBase())
        return;
    // Must be set before close(), because closeEvent hands this value to OnClosed.
    fStored = true;
    if (OnStored)
        OnStored();
    close();
}
