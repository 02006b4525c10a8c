#include "platform/RowRunTabs.h"
#include <QPaintEvent>
#include <QProxyStyle>
#include <QStyleOptionGroupBox>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <algorithm>

namespace {

// Qt parts a blend of (rows + 32) / 64 parts when there are two or more of them.
constexpr int kRunRows = 64;
// How far from its top and bottom a pane frame of the platform style differs from row to row.
constexpr int kFrameEdgeRows = 8;

// The style under the proxies: Fusion draws a pane frame's rows away from its top and bottom
// edges alike (a fill and lines), whatever the frame's height.
bool RowsAlikeInPaneFrame(const QStyle *Style)
{
    while (const auto *proxy = qobject_cast<const QProxyStyle *>(Style)) {
        if (!proxy->baseStyle() || proxy->baseStyle() == Style)
            break;
        Style = proxy->baseStyle();
    }
    return Style && Style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

} // namespace

void PaintInRowRuns(QPainter &P, const QRegion &Area, const std::function<void()> &Paint)
{
    const QRect bounds = Area.boundingRect();
    const qreal ratio = P.device() ? P.device()->devicePixelRatio() : 1.0;
    const int rows = std::max(1, int(kRunRows / ratio));
    if (bounds.height() <= rows || !P.transform().isIdentity()) {
        Paint();
        return;
    }
    // Each run is painted rectangle by rectangle of the area (and of the painter's own clip): a
    // clip of several rectangles leaves the blends their whole height.
    const bool clipped = P.hasClipping();
    const QRegion clip = P.clipRegion();
    const QRegion area = clipped ? Area.intersected(clip) : Area;
    for (int y = bounds.top(); y <= bounds.bottom(); y += rows) {
        const QRect run(bounds.left(), y, bounds.width(), std::min(rows, bounds.bottom() + 1 - y));
        for (const QRect &r : area.intersected(run)) {
            P.setClipRect(r);
            Paint();
        }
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
    const QRect pane = opt.rect;
    const bool alike = RowsAlikeInPaneFrame(style());
    PaintInRowRuns(p, Event->region().intersected(pane), [&] {
        // A run within the frame's middle gets a frame of its own rows and a few beyond: the same
        // pixels, without walking the whole frame's height for each run.
        opt.rect = pane;
        if (alike && p.hasClipping()) {
            const QRect run = p.clipBoundingRect().toAlignedRect();
            if (run.top() - kFrameEdgeRows > pane.top())
                opt.rect.setTop(run.top() - kFrameEdgeRows);
            if (run.bottom() + kFrameEdgeRows < pane.bottom())
                opt.rect.setBottom(run.bottom() + kFrameEdgeRows);
        }
        p.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
    });
}

void TRowRunGroupBox::paintEvent(QPaintEvent *Event)
{
    // As QGroupBox; the title and its check box only where a run meets them.
    QStylePainter p(this);
    QStyleOptionGroupBox opt;
    initStyleOption(&opt);
    QRect title;
    for (const QStyle::SubControl c : {QStyle::SC_GroupBoxLabel, QStyle::SC_GroupBoxCheckBox})
        title |= style()->subControlRect(QStyle::CC_GroupBox, &opt, c, this);
    // The focus frame of a checkable title is drawn beside it.
    title.adjust(-8, -8, 8, 8);
    QStyleOptionGroupBox frame = opt;
    frame.subControls &= ~(QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxCheckBox);
    PaintInRowRuns(p, Event->region(), [&] {
        const bool titled = !p.hasClipping() || p.clipBoundingRect().toAlignedRect().intersects(title);
        p.drawComplexControl(QStyle::CC_GroupBox, titled ? opt : frame);
    });
}
