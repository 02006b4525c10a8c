/*
 * Shows the loading text, a percentage and a packet line in a frameless stay-on-top window, and
 * limits how often it paints itself. A text change is made without a repaint, its rectangle joins
 * one shared pending region, and that region is painted at once or left to a single-shot timer.
 * Init sets the share of one step, UpdateProgress adds it under a recursive lock, and ShowPercent
 * moves the label change to the window's own thread.
 */
#include "app/LogoForm.h"
#include <QApplication>
#include <QPainter>
#include <QHBoxLayout>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

QPointer<TLogoForm> LogoForm;

TLogoForm::TLogoForm(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LogoForm"));
    setWindowTitle(QStringLiteral("Вельмор"));
    setFixedSize(420, 200);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 70, 24, 16);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProcLabel = new QLabel(this);
    ProcLabel->setObjectName(QStringLiteral("ProcLabel"));
    PacketLab = new QLabel(this);
    PacketLab->setObjectName(QStringLiteral("PacketLab"));
    for (QLabel *l : {Label1, ProcLabel, PacketLab}) {
        l->setStyleSheet(QStringLiteral("color: white;"));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setAttribute(Qt::WA_TranslucentBackground);
        v->addWidget(l);
    }
    Label1->setText(QStringLiteral("Загрузка:"));
    ProcLabel->setText(QStringLiteral("0%"));
    PacketLab->setText(QStringLiteral("Пакет: 1"));
    // the modules: data cards, heating (calculation, adjustment), sources, hot and cold water,
    // heat losses, drainage
    static const char *const names[8] = {"PaspIm", "OtopRIm", "OtopNIm", "IstIm", "GVSIm", "HVSIm", "PoteriIm", "DrainIm"};
    static const QRgb colors[8] = {0x9FC5E8, 0xE06666, 0xF6B26B, 0xCC4125, 0xFF9900, 0x3D85C6, 0x93C47D, 0x8E7CC3};
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addStretch(1);
    for (int i = 0; i < 8; ++i) {
        QPixmap pic(16, 16);
        pic.fill(QColor::fromRgb(colors[i]));
        auto *im = new QLabel(this);
        im->setObjectName(QString::fromLatin1(names[i]));
        im->setPixmap(pic);
        im->hide();
        ModuleImages[size_t(i)] = im;
        row->addWidget(im);
    }
    v->addLayout(row);
    minimizeBtn = new QToolButton(this);
    minimizeBtn->setObjectName(QStringLiteral("minimizeBtn"));
    minimizeBtn->setAutoRaise(true);
    minimizeBtn->setText(QStringLiteral("_"));
    minimizeBtn->setToolTip(QStringLiteral("Свернуть"));
    minimizeBtn->setStyleSheet(QStringLiteral("color: white;"));
    minimizeBtn->setGeometry(width() - 26, 2, 24, 20);
    connect(minimizeBtn, &QToolButton::clicked, this, [this] { minimizeBtnClick(); });
    fPaintDue.setSingleShot(true);
    connect(&fPaintDue, &QTimer::timeout, this, [this] {
        // The region is emptied once its paint is queued, so the next change starts a new one.
        update(fDue);
        fDue = QRegion();
    });
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TLogoForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(47, 72, 98));
    QFont f = font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 14, width() - 48, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Вельмор"));
}

void TLogoForm::Step(const QString &text)
{
    // The three labels change first and the window is marked once, so a step costs at most one
    // immediate paint instead of three.
    SetHeld(PacketLab, QString());
    SetHeld(ProcLabel, QString());
    SetHeld(Label1, text);
    if (Changed(rect()))
        PaintDue();
}

void TLogoForm::SetLine(QLabel *Line, const QString &Text)
{
    SetHeld(Line, Text);
    if (Changed(Line->geometry()))
        PaintDue();
}

// The text changed without asking for a paint of its own.
void TLogoForm::SetHeld(QLabel *Line, const QString &Text)
{
    // The attribute is set directly because setUpdatesEnabled would ask for a repaint when
    // switched on again. The former state is put back, so a label that was already held stays
    // held.
    const bool held = Line->testAttribute(Qt::WA_UpdatesDisabled);
    Line->setAttribute(Qt::WA_UpdatesDisabled, true);
    Line->setText(Text);
    Line->setAttribute(Qt::WA_UpdatesDisabled, held);
}

// Part is to be painted; true when it is time to paint at once.
bool TLogoForm::Changed(const QRect &Part)
{
    fDue += Part;
    // For example, 15 ms after the last immediate paint the timer starts for 40 - 15 = 25 ms and
    // the result is false. A timer already running is left alone, so frequent changes cannot
    // postpone the paint for ever.
    if (fPainted.isValid() && fPainted.elapsed() < kPaintMs) {
        if (!fPaintDue.isActive())
            fPaintDue.start(int(std::max<qint64>(0, kPaintMs - fPainted.elapsed())));
        return false;
    }
    return true;
}

void TLogoForm::PaintDue()
{
    fPaintDue.stop();
    const QRegion due = std::exchange(fDue, QRegion());
    repaint(due);
    fPainted.start();
}

void TLogoForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    for (QLabel *im : ModuleImages)
        im->show();
}

void TLogoForm::minimizeBtnClick()
{
    showMinimized();
}

void TLogoForm::Init(int _ElemsCount)
{
    QMutexLocker lock(&fLock);
    // no steps: nothing to show progress of
    ProcDelta = _ElemsCount > 0 ? 100.0 / _ElemsCount : 0;
    Proc = 0;
    Proc_Old = 0;
    ProcLabel->setText(QStringLiteral("0%"));
}

void TLogoForm::UpdateProgress()
{
    // the step and its display as one: the label never goes back (re-entrant for the main
    // thread, which lets pending events run while it shows the label)
    QMutexLocker lock(&fLock);
    Proc += ProcDelta;
    // With 250 steps a step is 0.4: after two calls 0.8 has gathered and nothing changes, after
    // the third 1.2 exceeds one point and the label shows 1%.
    if (Proc - Proc_Old <= 1)
        return;
    Proc_Old = Proc;
    ShowPercent(QStringLiteral("%1%").arg(std::lrint(Proc)));
}

void TLogoForm::ShowPercent(const QString &Text)
{
    // A worker thread queues the call and returns without waiting; the guarded pointer covers a
    // window deleted before the call runs.
    if (QThread::currentThread() != thread()) {
        QPointer<TLogoForm> self(this);
        QMetaObject::invokeMethod(this, [self, Text] {
            if (self)
                self->ShowPercent(Text);
        }, Qt::QueuedConnection);
        return;
    }
    // In between the loads let events run after each percent painted at once.
    SetHeld(ProcLabel, Text);
    if (!Changed(ProcLabel->geometry()))
        return;
    PaintDue();
    // User input is held back, so a click cannot start a command in the middle of a load. Timers
    // and queued calls still run, so this method can be entered again from here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
