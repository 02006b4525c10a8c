/*
 * Shows the generated pages as one vertical stack in a scrollable dialog, and prints or exports
 * them. The scroll position lives in ViewParams.DeltaX and DeltaY: dragging, the wheel, zooming
 * and page jumps change it and then call UpdateView, which limits it and copies it to the scroll
 * bars and the page number. Painting runs from the box through Paint to DrawPreview, which draws
 * the pages one below another. Preview fills the data and builds the pages before the dialog
 * opens, and frees both afterwards. Printing and export use the pages already built and reach them
 * through a drawing callback.
 */
#include "print/report/VLReportPreview.h"
#include "geo/VLGeometry.h"
#include "platform/MessageBox.h"
#include "print/PageOutput.h"
#include "print/report/VLReportPage.h"
#include "print/report/VLReportShablon.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {
// The grey space above each page and to the left of the stack, in page units.
constexpr int cGap = 15;
} // namespace

// The client area: paints through the form and hands it the mouse.
class TReportPreviewForm::TBox : public QWidget
{
public:
    explicit TBox(TReportPreviewForm *Form) : fForm(Form)
    {
        setObjectName(QStringLiteral("ScrollBox"));
        setFocusPolicy(Qt::StrongFocus);
        // Qt no longer clears the background, so each paint has to cover its whole rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // One buffer the size of the area; only the paint rectangle is drawn into it.
        if (fBuffer.size() != size())
            fBuffer = QImage(size(), QImage::Format_RGB32);
        {
            // The inner block ends this painter before the buffer is drawn onto the widget.
            QPainter p(&fBuffer);
            fForm->Paint(p, e->rect());
        }
        QPainter w(this);
        w.drawImage(e->rect(), fBuffer, e->rect());
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::MiddleButton) {
            fForm->Mode = rpmMove;
            fForm->CurrMovePoint = e->position().toPoint();
        }
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // Mouse tracking delivers moves with no button held, so only a middle-button drag may
        // scroll.
        if (fForm->Mode != rpmMove)
            return;
        const QPoint p = e->position().toPoint();
        // Moving the pointer 10 to the right lowers DeltaX by 10, so the page follows the hand.
        fForm->ViewParams.DeltaX += fForm->CurrMovePoint.x() - p.x();
        fForm->ViewParams.DeltaY += fForm->CurrMovePoint.y() - p.y();
        fForm->UpdateView();
        fForm->CurrMovePoint = p;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::MiddleButton)
            fForm->Mode = rpmNil;
        else if (e->button() == Qt::LeftButton)
            setFocus();
        update();
    }
    void wheelEvent(QWheelEvent *e) override { fForm->Wheel(e->angleDelta().y()); }
    void resizeEvent(QResizeEvent *) override { fForm->UpdateView(); }

private:
    TReportPreviewForm *fForm;
    QImage fBuffer;
};

TReportPreviewForm::TReportPreviewForm(TReportShablon *Report, QWidget *Parent) : QDialog(Parent), report(Report)
{
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // iScale is the percentage and dScale the factor; they must always change together, as they do
    // in SetZoom.
    ViewParams.iScale = 100;
    ViewParams.dScale = 1;

    fTools = new QToolBar(this);
    fTools->setIconSize(QSize(20, 20));
    // The object name is what Action later searches for; the hint serves as both text and tooltip.
    auto add = [&](const char *name, const char *hint, const char *icon, auto slot) {
        QAction *a = fTools->addAction(QIcon::fromTheme(QString::fromLatin1(icon)), QString::fromUtf8(hint));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromUtf8(hint));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("PrintBtn", "Распечатать", "document-print", [this] { report->Print(); });
    add("PDFbtn", "Экспортировать в файл формата PDF", "document-save", [this] { report->ExportToPDF(); });
    add("WordBtn", "Экспортировать в файл формата Doc", "x-office-document", [this] { report->ExportToWord(); });
    add("HtmlBtn", "Экспортировать в файл формата HTML", "text-html", [this] { report->ExportToHtml(); });
    fTools->addSeparator();
    add("UpScaleBtn", "Увеличить масштаб", "zoom-in", [this] { SetZoom(Scale() + 25); });
    fScaleCB = new QComboBox(this);
    fScaleCB->setObjectName(QStringLiteral("ScaleCB"));
    fScaleCB->setToolTip(QStringLiteral("Масштаб отображения"));
    fScaleCB->setEditable(true);
    fScaleCB->setValidator(new QIntValidator(1, 100000, fScaleCB));
    for (int p : {5, 10, 25, 50, 100, 200, 300, 400, 500})
        fScaleCB->addItem(QString::number(p));
    fScaleCB->setCurrentText(QStringLiteral("100"));
    // textActivated reports only the user's choice, so the setCurrentText in SetZoom does not come
    // back here.
    connect(fScaleCB, &QComboBox::textActivated, this, [this](const QString &t) {
        bool ok = false;
        const int p = t.toInt(&ok);
        if (ok && isVisible())
            SetZoom(p);
    });
    fTools->addWidget(fScaleCB);
    // From 25 this asks for 0, which SetZoom turns into 5; at 5 it asks for -20, becomes 5 again
    // and changes nothing.
    add("DownScaleBtn", "Уменьшить масштаб", "zoom-out", [this] { SetZoom(Scale() - 25); });
    fTools->addSeparator();
    add("FirstPageBtn", "Перейти к первой странице отчета", "go-first", [this] { SetNPage(1); });
    add("PrevPageBtn", "Перейти к предыдущей странице отчета", "go-previous", [this] {
        if (fNPage > 1)
            SetNPage(fNPage - 1);
    });
    fPageEdit = new QLineEdit(QStringLiteral("1"), this);
    fPageEdit->setObjectName(QStringLiteral("PageEdit"));
    fPageEdit->setToolTip(QStringLiteral("Текущая страница отчета"));
    fPageEdit->setAlignment(Qt::AlignRight);
    // Zero passes the validator; SetNPage raises it to page 1.
    fPageEdit->setValidator(new QIntValidator(0, 999999, fPageEdit));
    fPageEdit->setMaximumWidth(60);
    connect(fPageEdit, &QLineEdit::returnPressed, this, [this] {
        bool ok = false;
        const int n = fPageEdit->text().toInt(&ok);
        if (!ok) {
            ShowMessage(QStringLiteral("«%1» не является целым числом").arg(fPageEdit->text()));
            return;
        }
        if (n != fNPage)
            SetNPage(n);
    });
    fTools->addWidget(fPageEdit);
    fPagesLabel = new QLabel(QStringLiteral("из 1"), this);
    fPagesLabel->setObjectName(QStringLiteral("PagesLabel"));
    fTools->addWidget(fPagesLabel);
    add("NextPageBtn", "Перейти к следующей странице отчета", "go-next", [this] {
        if (fNPage < report->pagesCount())
            SetNPage(fNPage + 1);
    });
    add("LastPageBtn", "Перейти к последней странице отчета", "go-last", [this] { SetNPage(report->pagesCount()); });

    fBox = new TBox(this);
    fHBar = new QScrollBar(Qt::Horizontal, this);
    fVBar = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar *bar : {fHBar, fVBar}) {
        bar->setSingleStep(20);
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int v) {
            // UpdateView sets the bars itself; without this check its own changes would come back
            // as scrolling by the user.
            if (fSyncing)
                return;
            (bar == fHBar ? ViewParams.DeltaX : ViewParams.DeltaY) = v;
            UpdatePageNumber();
            fBox->update();
        });
    }
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(fBox, 0, 0);
    grid->addWidget(fVBar, 0, 1);
    grid->addWidget(fHBar, 1, 0);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(fTools);
    lay->addLayout(grid, 1);
    // DrawPreview fills the rectangle of this widget with grey.
    ViewParams.Parent = fBox;
    resize(900, 700);
}

TReportPreviewForm::~TReportPreviewForm() = default;

QWidget *TReportPreviewForm::ScrollBox() const
{
    return fBox;
}

QAction *TReportPreviewForm::Action(const QString &Name) const
{
    // Null when no action has that name.
    return findChild<QAction *>(Name);
}

int TReportPreviewForm::ClientWidth() const
{
    return fBox->width();
}

int TReportPreviewForm::ClientHeight() const
{
    return fBox->height();
}

void TReportPreviewForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    SetNPage(1);
    fPagesLabel->setText(QStringLiteral("из ") + QString::number(report->pagesCount()));
    fBox->setFocus();
    UpdateView();
}

void TReportPreviewForm::SetNPage(int N)
{
    N = std::max(1, std::min(N, report->pagesCount()));
    fNPage = N;
    fPageEdit->setText(QString::number(N));
    ViewParams.DeltaX = 0;
    // With a page height of 1100 at 100 percent, page 3 starts at 1115 * 2 + 15 = 2245, the upper
    // edge of its sheet. UpdateView then limits the offset and works out the page number from it
    // again.
    ViewParams.DeltaY = RoundToInt((report->PageHeight + cGap) * (N - 1) * ViewParams.dScale) + cGap;
    UpdateView();
    fBox->update();
}

void TReportPreviewForm::SetZoom(int P)
{
    if (P <= 0)
        P = 5;
    if (P == ViewParams.iScale)
        return;
    // Keeps the same height of the stack in the middle of the window. If the centre was at 1300
    // and reads 650 at the new factor 2, DeltaY grows by 650 * 2 = 1300. The horizontal offset
    // starts again at 0.
    const int cx = ClientWidth() / 2, cy = ClientHeight() / 2;
    const TRealPoint before = ViewParams.ScreenToLocal(cx, cy);
    ViewParams.iScale = P;
    ViewParams.dScale = P / 100.0;
    const TRealPoint after = ViewParams.ScreenToLocal(cx, cy);
    ViewParams.DeltaX = 0;
    ViewParams.DeltaY -= RoundToInt((after.Y - before.Y) * ViewParams.dScale);
    UpdateView();
    fBox->update();
    fScaleCB->setCurrentText(QString::number(P));
}

void TReportPreviewForm::UpdateView()
{
    // Content smaller than the window is held at 0, and so is a negative offset. Past the end, the
    // offset goes back to the last full window: a stack of 5000 at factor 0.5 is 2500 long, so
    // with a window of 600 an offset of 2000 becomes 1900.
    auto hold = [](int &Offset, double Extent, int Client, double dScale, double Natural) {
        if (Extent < Client)
            Offset = 0;
        else if (Offset < 0)
            Offset = 0;
        else if ((Client + Offset) / dScale > Natural)
            Offset = RoundToInt(Extent - Client);
    };
    const double s = ViewParams.dScale;
    const double stack = report->pagesCount() * (report->PageHeight + cGap);
    const double W = report->PageWidth * s, H = stack * s;
    hold(ViewParams.DeltaX, W, ClientWidth(), s, report->PageWidth);
    hold(ViewParams.DeltaY, H, ClientHeight(), s, stack);
    // Both setRange and setValue can emit valueChanged, so the flag has to cover all the bar
    // updates.
    fSyncing = true;
    fHBar->setRange(0, std::max(0, RoundToInt(W) - ClientWidth()));
    fHBar->setPageStep(std::max(1, ClientWidth()));
    fHBar->setValue(ViewParams.DeltaX);
    fVBar->setRange(0, std::max(0, RoundToInt(H) - ClientHeight()));
    fVBar->setPageStep(std::max(1, ClientHeight()));
    fVBar->setValue(ViewParams.DeltaY);
    fSyncing = false;
    UpdatePageNumber();
}

void TReportPreviewForm::UpdatePageNumber()
{
    // One page with its gap, in screen pixels. At 1115 per page an offset of 1114 is still page 1,
    // and 2245 gives page 3.
    const double per = (report->PageHeight + cGap) * ViewParams.dScale;
    if (!(per > 0))
        return;
    fNPage = std::max(1, std::min(int(std::floor(ViewParams.DeltaY / per)) + 1, std::max(1, report->pagesCount())));
    fPageEdit->setText(QString::number(fNPage));
}

void TReportPreviewForm::Wheel(int Delta)
{
    // By the sign of the delta: fine wheels send less than one notch.
    if (Delta == 0)
        return;
    // Five millimetres of screen whatever the zoom: at 96 pixels per inch, 19 pixels.
    const int step = RoundToInt(ScreenPixelsPerInch() * 5 / 25.4);
    ViewParams.DeltaY += Delta < 0 ? step : -step;
    UpdateView();
    fBox->update();
}

void TReportPreviewForm::Paint(QPainter &P, const QRect &R)
{
    P.fillRect(R, Qt::white);
    P.setClipRect(R);
    // The painter lives only for this call, so it goes into a copy and ViewParams never keeps a
    // pointer to it.
    TSchemViewParams v = ViewParams;
    v.Cnv = &P;
    // QRect's right and bottom are the last pixels inside, hence the added 1.
    v.ClipR = TRect{R.left(), R.top(), R.right() + 1, R.bottom() + 1};
    report->DrawPreview(v);
    P.setClipping(false);
}

// ---------------------------------------------------------------------------------------------
// The template's preview, printing and export

namespace {
// The callback keeps a reference to the template, so the output must not outlive it. Count is read
// now, so the pages have to be built already. Sheet chooses between drawing with the white sheet
// and its border or without; an index outside the pages draws nothing.
TPageOutput OutputOf(TReportShablon &rs, bool Sheet)
{
    TPageOutput out;
    out.Count = rs.pagesCount();
    out.Width = rs.PageWidth;
    out.Height = rs.PageHeight;
    out.Draw = [&rs, Sheet](int I, const TSchemViewParams &View) {
        if (TReportPage *p = rs.GetPage(I))
            Sheet ? p->Draw(View) : p->Print(View);
    };
    return out;
}
} // namespace

void TReportShablon::Preview()
{
    // Cleans up on every way out, including a failed fill. Pages go before values because their
    // bands point into the rows. Being declared before the form, it runs after the form is
    // destroyed.
    struct TFree
    {
        TReportShablon &rs;
        ~TFree()
        {
            rs.ClearPages();
            rs.ClearValues();
        }
    } free{*this};
    if (!FillDataSources())
        return;
    BuildPages();
    TReportPreviewForm form(this, QApplication::activeWindow());
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    form.exec();
}

void TReportShablon::DrawPreview(const TSchemViewParams &_ViewParams)
{
    if (!_ViewParams.Cnv)
        return;
    QPainter &cnv = *_ViewParams.Cnv;
    if (_ViewParams.Parent)
        cnv.fillRect(_ViewParams.Parent->rect(), QColor(0xC0, 0xC0, 0xC0));
    TSchemViewParams v = _ViewParams;
    const double s = v.dScale;
    // Lowering an offset moves the drawing right or down. At 100 percent with pages 1100 high, the
    // first page is shifted down by 15 and the second by 15 + 1100 + 15 = 1130, the offset
    // SetNPage uses for page 2.
    v.DeltaX -= RoundToInt(cGap * s);
    for (const auto &p : pages) {
        v.DeltaY -= RoundToInt(cGap * s);
        p->Draw(v);
        v.DeltaY -= RoundToInt(PageHeight * s);
    }
}

QImage TReportShablon::ShablonToBmp(int I) const
{
    // OutputOf takes a template that is not const, hence the cast.
    return PagePicture(OutputOf(const_cast<TReportShablon &>(*this), true), I);
}

void TReportShablon::Print()
{
    // Printed without the sheet, so no white background or page border reaches the paper; the PDF
    // export does the same.
    PrintPages(OutputOf(*this, false), QStringLiteral("\"Вельмор\" отчет - ") + fCaption, fOrientation != 0);
}

void TReportShablon::ExportToPDF()
{
    ExportPages(TExportKind::Pdf, OutputOf(*this, false));
}

void TReportShablon::ExportToWord()
{
    // Word and HTML pages are drawn with the white sheet and its border.
    ExportPages(TExportKind::Word, OutputOf(*this, true));
}

void TReportShablon::ExportToHtml()
{
    ExportPages(TExportKind::Html, OutputOf(*this, true));
}
