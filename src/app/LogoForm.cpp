#include "app/LogoForm.h"
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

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
        v->addWidget(l);
    }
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
    PacketLab->clear();
    ProcLabel->clear();
    Label1->setText(text);
    repaint();
}

void TLogoForm::Init(int ElemsCount)
{
    fCount = qMax(0, ElemsCount);
    ProcLabel->clear();
    PacketLab->clear();
}

void TLogoForm::UpdateProgress(int Done, const QString &Packet)
{
    if (fCount > 0)
        ProcLabel->setText(QStringLiteral("%1%").arg(qBound(0, Done * 100 / fCount, 100)));
    if (!Packet.isEmpty())
        PacketLab->setText(Packet);
    repaint();
}
