/*
 * Paints the about picture in code and shows it in a frameless window of the same fixed size. The
 * constructor puts the picture in a label and watches that label's events; a key press or a mouse
 * release there ends the modal loop started by Execute.
 */
#include "shell/dialogs/AboutForm.h"
#include "platform/WindowPlace.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int PicWidth = 479;
constexpr int PicHeight = 335;
} // namespace

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap pic = Picture();
    Image1->setPixmap(pic);
    Image1->setFixedSize(pic.size());
    // The label covers the whole window, so clicks arrive there and not at the dialog.
    Image1->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);
    setFixedSize(PicWidth, PicHeight);
    // Centring comes after the size is fixed, since it depends on the final size.
    CenterOnScreen(this);
}

QPixmap TAboutForm::Picture()
{
    QPixmap pic(PicWidth, PicHeight);
    QPainter p(&pic);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, PicHeight);
    bg.setColorAt(0, QColor(22, 62, 104));
    bg.setColorAt(1, QColor(8, 28, 52));
    // A new pixmap has undefined contents, so the gradient must cover all of it before anything
    // else is drawn.
    p.fillRect(pic.rect(), bg);

    // A stylised network: a source and pipes running to its consumers.
    p.setPen(QPen(QColor(232, 96, 60), 3));
    const QPointF source(70, 250);
    const QPointF ends[] = {{180, 205}, {200, 285}, {300, 240}, {410, 270}, {420, 200}};
    // The pipes go first, so the circles and the source square drawn later cover their ends. The
    // square is 24 pixels wide around (70,250), spanning x 58 to 82.
    for (const QPointF &e : ends)
        p.drawLine(source, e);
    p.setBrush(QColor(120, 190, 240));
    p.setPen(Qt::NoPen);
    for (const QPointF &e : ends)
        p.drawEllipse(e, 7, 7);
    p.setBrush(QColor(232, 96, 60));
    p.drawRect(QRectF(source.x() - 12, source.y() - 12, 24, 24));

    p.setPen(Qt::white);
    QFont title = QApplication::font();
    // Font sizes are in pixels, like the text rectangles, so the text keeps its proportion to the
    // picture whatever the screen's DPI.
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 30, PicWidth, 70), Qt::AlignCenter, QStringLiteral("Вельмор"));
    QFont sub = QApplication::font();
    sub.setPixelSize(16);
    p.setFont(sub);
    p.drawText(QRect(20, 100, PicWidth - 40, 50), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("Информационная система инженерных сетей"));
    QString version = QCoreApplication::applicationVersion();
    // Without an application version the line is left out and its band, 150 to 174, stays empty.
    if (!version.isEmpty()) {
        p.drawText(QRect(0, 150, PicWidth, 24), Qt::AlignCenter, QStringLiteral("Версия %1").arg(version));
    }
    QFont note = QApplication::font();
    note.setPixelSize(11);
    p.setFont(note);
    p.setPen(QColor(180, 200, 220));
    p.drawText(QRect(0, PicHeight - 22, PicWidth - 10, 18), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Нажмите любую клавишу, чтобы закрыть окно"));
    return pic;
}

void TAboutForm::keyPressEvent(QKeyEvent *e)
{
    e->accept();
    // The base handler is not called, so Esc also ends the dialog as accepted; Execute ignores the
    // result.
    accept();
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Image1 && e->type() == QEvent::MouseButtonRelease) {
        // Acts on the release, so the whole click is used up here before the window goes away.
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TAboutForm::Execute(QWidget *owner)
{
    TAboutForm f(owner);
    f.exec();
}
