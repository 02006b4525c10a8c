#include "shell/dialogs/WaitForm.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

QPointer<TWaitForm> WaitForm;
QPointer<QWidget> WaitCover;

TWaitForm::TWaitForm(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("WaitForm"));
    setWindowTitle(QApplication::applicationName());
    setFixedSize(331, 108);
    setFocusPolicy(Qt::StrongFocus);
    auto *title = new QLabel(QStringLiteral("Подождите"), this);
    QFont f = title->font();
    f.setPixelSize(21);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(QStringLiteral("Обработка данных..."), this);
    f.setPixelSize(16);
    text->setFont(f);
    text->setAlignment(Qt::AlignCenter);
    title->setGeometry(104, 22, 220, 30);
    text->setGeometry(104, 56, 220, 24);
    WaitProgBar = new QProgressBar(this);
    WaitProgBar->setObjectName(QStringLiteral("WaitProgBar"));
    WaitProgBar->setTextVisible(false);
    WaitProgBar->setRange(0, 100);
    WaitProgBar->setValue(0);
    WaitProgBar->setGeometry(1, height() - 5, width() - 2, 4);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

TWaitForm::~TWaitForm()
{
    StopAnimation();
}

void TWaitForm::StartAnimation()
{
    if (!fTimer)
        fTimer = startTimer(80);
}

void TWaitForm::StopAnimation()
{
    if (fTimer)
        killTimer(fTimer);
    fTimer = 0;
}

void TWaitForm::timerEvent(QTimerEvent *)
{
    fFrame = (fFrame + 1) % 12;
    update(QRect(0, 0, 104, 104));
}

void TWaitForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(250, 250, 250));
    p.setPen(QColor(83, 83, 83));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Twelve spokes, the brightest one moving round.
    const QPointF c(52, 52);
    for (int i = 0; i < 12; ++i) {
        const int age = (fFrame - i + 12) % 12;
        QColor col(47, 95, 143);
        col.setAlpha(255 - age * 18);
        p.save();
        p.translate(c);
        p.rotate(i * 30);
        p.setPen(QPen(col, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -18), QPointF(0, -32));
        p.restore();
    }
}

namespace {
// The window is inside its own key handler: freeing it then waits for the event loop.
bool InKeyHandler = false;
} // namespace

void TWaitForm::keyPressEvent(QKeyEvent *event)
{
    const QString t = event->text();
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || t == QLatin1String("E") || t == QString(QChar(0x0423))) {
        event->accept();
        InKeyHandler = true;
        HideWait();
        InKeyHandler = false;
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {
void Free()
{
    TWaitForm *w = WaitForm;
    WaitForm = nullptr;
    if (!w)
        return;
    w->StopAnimation();
    w->Tag = 0;
    w->hide();
    // Freed now, unless inside its own key handler: a window left to the event loop would stay
    // among the top-level widgets through a long run of short waits inside one handler (an
    // import shows and hides it for each element), slowing every later one down.
    if (InKeyHandler)
        w->deleteLater();
    else
        delete w;
}
} // namespace

void ShowWait()
{
    if (!WaitForm && WaitCover && WaitCover->isVisible())
        return;
    if (WaitForm) {
        ++WaitForm->Tag;
    } else {
        WaitForm = new TWaitForm;
        WaitForm->Tag = 1;
    }
    WaitForm->StartAnimation();
    WaitForm->show();
    WaitForm->raise();
    QCoreApplication::processEvents();
}

void HideWait()
{
    if (!WaitForm)
        return;
    if (--WaitForm->Tag <= 0)
        Free();
}

void CloseWait()
{
    Free();
}

void EndWait()
{
    CloseWait();
}

void SetWaitProgressMax(int Max)
{
    if (Max < 0 || !WaitForm)
        return;
    WaitForm->WaitProgBar->setRange(0, Max);
    WaitForm->WaitProgBar->setValue(0);
}

void ResetWaitProgress()
{
    if (WaitForm)
        WaitForm->WaitProgBar->setValue(0);
}

void StepWaitProgress(int Step)
{
    if (Step <= 0 || !WaitForm)
        return;
    QProgressBar *b = WaitForm->WaitProgBar;
    const int before = b->value(), after = qMin(b->maximum(), before + Step);
    if (after == before)
        return;
    b->setValue(after);
    // The window is painted again only when the bar moves by a whole percent: a step per row
    // would otherwise cost a repaint per row.
    const qint64 span = qMax<qint64>(1, qint64(b->maximum()) - b->minimum());
    if ((qint64(before) - b->minimum()) * 100 / span != (qint64(after) - b->minimum()) * 100 / span)
        WaitForm->repaint();
}

void SetWaitProgress(int Position)
{
    if (Position < 0 || !WaitForm)
        return;
    QProgressBar *b = WaitForm->WaitProgBar;
    b->setValue(qMin(b->maximum(), Position));
    WaitForm->repaint();
}
