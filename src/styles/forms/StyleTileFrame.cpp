/*
 * Runs one tile: a click caught by eventFilter goes through PreviewImageClick to SetActive, and a
 * paint of PaintBox goes to the derived tile's PaintBoxPaint. UpdateInfo fills the tile from the
 * row it is given, or opens the tile's own row by Id and calls itself with that. The check box
 * state and the active state are independent.
 */
#include "styles/forms/StyleTileFrame.h"
#include "schemcore/VLColors.h"
#include "styles/StyleLibrary.h"
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// 16510433: the tile of the chosen style.
const QColor kActiveColor = ColorToQColor(0xFBEDE1);

void SetBackground(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}
} // namespace

TStyleTileFrame::TStyleTileFrame(QWidget *AOwner, int w, int h, int pw, int ph) : QFrame(AOwner)
{
    setFixedSize(w, h);
    SetBackground(this, Qt::white);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setGeometry(3, 3, w - 6, h - 6);
    SetBackground(Panel1, Qt::white);
    PaintBox = new QWidget(Panel1);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    PaintBox->setFixedSize(pw, ph);
    IsCheckCB = new QCheckBox(Panel1);
    IsCheckCB->setObjectName(QStringLiteral("IsCheckCB"));
    CapLabel = new QLabel(Panel1);
    CapLabel->setObjectName(QStringLiteral("CapLabel"));
    CapLabel->setWordWrap(true);
    CapLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    IsCheckCB->move(4, 4);
    PaintBox->move((Panel1->width() - pw) / 2, 20);
    // For a 112 x 117 tile with a 50 x 50 preview the panel is 106 x 111: the preview sits at x
    // 28, y 20, and the caption at y 72 with height 35, 4 pixels above the lower edge.
    CapLabel->setGeometry(4, 22 + ph, Panel1->width() - 8, Panel1->height() - 26 - ph);
    for (QWidget *c : {static_cast<QWidget *>(this), static_cast<QWidget *>(Panel1), PaintBox, static_cast<QWidget *>(CapLabel)})
        c->installEventFilter(this);
}

void TStyleTileFrame::SetActive(bool Value)
{
    if (Value == fActive)
        return;
    // fActive is still false here, so the list's sweep over its tiles skips this one; set earlier,
    // it would be switched off again.
    if (Value && OnActivating)
        OnActivating();
    fActive = Value;
    SetBackground(Panel1, fActive ? kActiveColor : QColor(Qt::white));
}

void TStyleTileFrame::UpdateInfo(TClientDataSet *_DS)
{
    if (!_DS) {
        TClientDataSet &ds = OpenOwnRow();
        TCloseOnExit closer{ds};
        ds.First();
        // A row that is gone leaves the tile as it was.
        if (!ds.Eof())
            UpdateInfo(&ds);
        return;
    }
    Id = _DS->FieldByName(QStringLiteral("Id")).AsInteger();
    setObjectName(QStringLiteral("Frame_%1").arg(Id));
    CapLabel->setText(_DS->FieldByName(QStringLiteral("Caption")).AsString());
    LoadStyle(*_DS);
    PaintBox->update();
}

TClientDataSet &TStyleTileFrame::OpenOwnRow()
{
    return OpenLineStylesRows(Id, OneMode());
}

bool TStyleTileFrame::IsChecked() const
{
    return IsCheckCB->isChecked();
}

void TStyleTileFrame::PreviewImageClick()
{
    SetActive(!fActive);
}

bool TStyleTileFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Consumed, so that the press does not climb to the panel and the frame, which are watched
    // too, and toggle the tile again. The check box is not watched.
    if (event->type() == QEvent::MouseButtonPress) {
        PreviewImageClick();
        return true;
    }
    if (watched == PaintBox && event->type() == QEvent::Paint) {
        QPainter p(PaintBox);
        PaintBoxPaint(p);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
