#include "platform/RowRunTabs.h"
#include <QPaintEvent>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <algorithm>

namespace {

// Qt parts a blend of (rows + 32) / 64 parts when there are two or more of them.
constexpr int kRunRows = 64;

} // namespace

void PaintInRowRuns(QPainter &P, const QRect &Area, const std::function<void()> &Paint)
{
    const qreal ratio = P.device() ? P.device()->devicePixelRatio() : 1.0;
    const int rows = std::max(1, int(kRunRows / ratio));
    if (Area.height() <= rows || !P.transform().isIdentity()) {
        Paint();
        return;
    }
    const bool clipped = P.hasClipping();
    const QRegion clip = P.clipRegion();
    for (int y = Area.top(); y <= Area.bottom(); y += rows) {
        const QRect run(Area.left(), y, Area.width(), std::min(rows, Area.bottom() + 1 - y));
        if (clipped)
            P.setClipRegion(clip.intersected(run));
        else
            P.setClipRect(run);
        Paint();
    }
    if (clipped)
        P.setClipRegion(clip);
    else
        P.setClipping(false);
}

void TRowRunTabWidget::paintEvent(QPaintEvent *Event)
{
    if (documentMode()) {
        QTabWidget::paintEvent(Event);
        return;
    }
    // As QTabWidget: the frame of the pages' pane.
    QStylePainter p(this);
    QStyleOptionTabWidgetFrame opt;
    initStyleOption(&opt);
    opt.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &opt, this);
    PaintInRowRuns(p, Event->rect().intersected(opt.rect), [&] { p.drawPrimitive(QStyle::PE_FrameTabWidget, opt); });
}
