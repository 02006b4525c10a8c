#include "platform/PaintCacheStyle.h"
#include "platform/CommonStyleIcons.h"
#include "platform/KeptHints.h"
#include <QCache>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOption>
#include <QThread>
#include <QVarLengthArray>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace {

// A part larger than this is drawn directly.
constexpr qsizetype kMaxPartBytes = 1024 * 1024;
// How far beyond its rectangle a frame is looked for when first drawn.
constexpr QSize kFrameMargin(4, 4);

std::atomic<qint64> gKeptDraws{0};
std::atomic<qint64> gDirectDraws{0};
// Set while a part is drawn into the image kept for it: the parts it draws are drawn directly.
thread_local bool gKeeping = false;

QCache<QByteArray, QImage> &KeptParts()
{
    // Costs in kilobytes.
    static QCache<QByteArray, QImage> kept(TPaintCacheStyle::kMaxKeptBytes / 1024);
    return kept;
}

// The key of a part: its values appended as they are.
class TPartKey
{
public:
    TPartKey() { fBytes.reserve(kReserved); }
    template <class T>
    TPartKey &operator<<(const T &Value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        fBytes.append(reinterpret_cast<const char *>(&Value), qsizetype(sizeof(T)));
        return *this;
    }
    TPartKey &operator<<(const QString &Text)
    {
        *this << Text.size();
        fBytes.append(reinterpret_cast<const char *>(Text.constData()), Text.size() * qsizetype(sizeof(QChar)));
        return *this;
    }
    TPartKey &operator<<(const QSize &Size) { return *this << Size.width() << Size.height(); }
    TPartKey &operator<<(const QColor &Color) { return *this << Color.rgba64(); }
    // A brush of one colour (or none); false for gradients, patterns and textures.
    bool AddBrush(const QBrush &Brush)
    {
        *this << int(Brush.style()) << Brush.color();
        return Brush.style() == Qt::SolidPattern || Brush.style() == Qt::NoBrush;
    }
    // The palette's brushes; false when one is not of one colour. The last palette's bytes are
    // kept: the parts of one window mostly share their palette.
    bool AddPalette(const QPalette &Palette)
    {
        *this << int(Palette.currentColorGroup());
        struct TLast
        {
            QPalette Palette;
            QByteArray Bytes;
            bool Plain = false;
            bool Set = false;
        };
        thread_local TLast last;
        if (!last.Set || !(last.Palette == Palette)) {
            TPartKey brushes;
            bool plain = true;
            for (int g = 0; g < QPalette::NColorGroups && plain; ++g)
                for (int r = 0; r < QPalette::NColorRoles && plain; ++r)
                    plain = brushes.AddBrush(Palette.brush(QPalette::ColorGroup(g), QPalette::ColorRole(r)));
            last.Palette = Palette;
            last.Bytes = brushes.Bytes();
            last.Plain = plain;
            last.Set = true;
        }
        fBytes.append(last.Bytes);
        return last.Plain;
    }
    // The font's key.
    TPartKey &operator<<(const QFont &Font) { return *this << LastFontKey(Font); }
    void AddOption(const QStyleOption &Option)
    {
        *this << int(Option.state) << int(Option.direction) << Option.rect.size();
    }
    const QByteArray &Bytes() const { return fBytes; }

private:
    // A part's key with its palette takes some 800 bytes.
    static constexpr qsizetype kReserved = 1024;
    QByteArray fBytes;
};

// Where a part lands: the device's image and the part's rectangle on it.
struct TTarget
{
    QImage *Image = nullptr;
    QPoint Offset;      // device minus logical coordinates
    quint32 Under = 0;  // the one pixel value under the part, where it may paint
};

// The pixels of Area (within the image) all Pixel.
bool AllOf(const QImage &Image, const QRect &Area, quint32 Pixel)
{
    if (Area.isEmpty())
        return true;
    // Each row compared at once with a row of the pixel.
    QVarLengthArray<quint32, 1024> pixels(Area.width());
    std::fill(pixels.begin(), pixels.end(), Pixel);
    const size_t bytes = size_t(Area.width()) * sizeof(quint32);
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        if (std::memcmp(Image.constScanLine(y) + size_t(Area.left()) * sizeof(quint32), pixels.constData(), bytes) != 0)
            return false;
    return true;
}

// The target of a part that may paint Extent (logical); none where it is to be drawn directly.
std::optional<TTarget> TargetOf(QPainter &P, const QRect &Extent)
{
    if (gKeeping || !P.isActive() || Extent.isEmpty() || qsizetype(Extent.width()) * Extent.height() * 4 > kMaxPartBytes)
        return std::nullopt;
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return std::nullopt;
    if (P.opacity() != 1.0 || P.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    QPaintEngine *engine = P.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() || engine->paintDevice()->devType() != QInternal::Image)
        return std::nullopt;
    auto *image = static_cast<QImage *>(engine->paintDevice());
    if (image->depth() != 32 || image->devicePixelRatio() != 1.0)
        return std::nullopt;
    const QTransform t = P.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != qRound(t.dx()) || t.dy() != qRound(t.dy()))
        return std::nullopt;
    TTarget target;
    target.Image = image;
    target.Offset = QPoint(qRound(t.dx()), qRound(t.dy()));
    // Only the pixels the part may paint need to be one colour: each pixel drawn blends with the
    // pixel under it alone.
    QRect painted = Extent.translated(target.Offset) & image->rect();
    if (P.hasClipping())
        painted &= P.clipBoundingRect().toAlignedRect().translated(target.Offset);
    const QRegion system = engine->systemClip();
    if (!system.isEmpty())
        painted &= system.boundingRect();
    if (painted.isEmpty())
        return std::nullopt;
    target.Under = reinterpret_cast<const quint32 *>(image->constScanLine(painted.top()))[painted.left()];
    if (!AllOf(*image, painted, target.Under))
        return std::nullopt;
    return target;
}

// Draws a part at Rect from the image kept for it under Key, or directly by Draw. Margin: how far
// beyond Rect it may paint (across, down); a part that Fits (when given) does not find within it,
// or that is found to paint beyond Rect when first drawn into its image, is always drawn directly.
void DrawPart(QPainter *P, const QRect &Rect, QSize Margin, TPartKey &Key, bool Keepable, const std::function<void(QPainter *)> &Draw,
              const std::function<bool(const QRect &Extent)> &Fits = {})
{
    const QRect extent = Rect.adjusted(-Margin.width(), -Margin.height(), Margin.width(), Margin.height());
    const std::optional<TTarget> target = Keepable ? TargetOf(*P, extent) : std::nullopt;
    if (!target || !Key.AddBrush(P->brush())) {
        ++gDirectDraws;
        Draw(P);
        return;
    }
    const QPaintDevice *device = P->device();
    Key << target->Under << int(target->Image->format()) << Rect.size() << Margin << int(P->renderHints())
        << int(P->layoutDirection()) << P->pen().color() << P->pen().widthF() << int(P->pen().style())
        << device->logicalDpiX() << device->logicalDpiY() << P->font();
    QImage *kept = KeptParts().object(Key.Bytes());
    if (!kept) {
        auto image = std::make_unique<QImage>(extent.size(), target->Image->format());
        if (!image->isNull()) {
            image->setDotsPerMeterX(target->Image->dotsPerMeterX());
            image->setDotsPerMeterY(target->Image->dotsPerMeterY());
        }
        // An image the part cannot be drawn into as on the device is kept null: drawn directly.
        if (!image->isNull() && image->logicalDpiX() == device->logicalDpiX() && image->logicalDpiY() == device->logicalDpiY()
            && (!Fits || Fits(extent))) {
            image->fill(target->Under);
            {
                QPainter ip(image.get());
                ip.setRenderHints(P->renderHints());
                ip.setLayoutDirection(P->layoutDirection());
                ip.setFont(P->font());
                ip.setPen(P->pen());
                ip.setBrush(P->brush());
                ip.translate(-extent.topLeft());
                gKeeping = true;
                Draw(&ip);
                gKeeping = false;
            }
            const QRect inner(QPoint(Margin.width(), Margin.height()), Rect.size());
            const QRegion margin = QRegion(image->rect()) - inner;
            for (const QRect &r : margin)
                if (!AllOf(*image, r, target->Under)) {
                    *image = QImage();
                    break;
                }
            if (!image->isNull())
                *image = image->copy(inner);
        } else {
            *image = QImage();
        }
        const qsizetype cost = std::max<qsizetype>(1, image->sizeInBytes() / 1024);
        kept = image.get();
        if (!KeptParts().insert(Key.Bytes(), image.release(), cost))
            kept = nullptr;
    }
    if (!kept || kept->isNull()) {
        ++gDirectDraws;
        Draw(P);
        return;
    }
    ++gKeptDraws;
    P->save();
    P->setCompositionMode(QPainter::CompositionMode_Source);
    P->drawImage(Rect.topLeft(), *kept);
    P->restore();
}

// What of a widget the style looks at besides the option: its class and its parent's.
void AddWidget(TPartKey &Key, const QWidget *Widget)
{
    Key << static_cast<const void *>(Widget ? Widget->metaObject() : nullptr)
        << static_cast<const void *>(Widget && Widget->parentWidget() ? Widget->parentWidget()->metaObject() : nullptr);
}

// A control that covers its whole widget (a check box, a button): the widget's clip holds what it
// paints, so that it is kept without a margin beyond its rectangle.
bool WholeWidget(const QStyleOption &Option, const QWidget *Widget)
{
    return Widget && Option.rect == Widget->rect();
}

} // namespace

TPaintCacheStyle::TPaintCacheStyle(QStyle *Base) : QProxyStyle(Base) {}

qint64 TPaintCacheStyle::KeptDraws()
{
    return gKeptDraws;
}

qint64 TPaintCacheStyle::DirectDraws()
{
    return gDirectDraws;
}

void TPaintCacheStyle::drawPrimitive(PrimitiveElement Element, const QStyleOption *Option, QPainter *Painter, const QWidget *Widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(Option);
    const bool indicator = Element == PE_IndicatorCheckBox || Element == PE_IndicatorRadioButton;
    if (((Element != PE_PanelLineEdit && Element != PE_Frame) || !frame) && !indicator) {
        QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
        return;
    }
    if (!Option || !Painter || gKeeping) {
        QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
        return;
    }
    TPartKey key;
    key << int(Element) << Option->type << Option->version;
    if (frame)
        key << frame->lineWidth << frame->midLineWidth << int(frame->features) << int(frame->frameShape);
    key.AddOption(*Option);
    AddWidget(key, Widget);
    const bool keepable = key.AddPalette(Option->palette);
    DrawPart(Painter, Option->rect, kFrameMargin, key, keepable, [&](QPainter *P) { QProxyStyle::drawPrimitive(Element, Option, P, Widget); });
}

void TPaintCacheStyle::drawComplexControl(ComplexControl Control, const QStyleOptionComplex *Option, QPainter *Painter,
                                          const QWidget *Widget) const
{
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(Option);
    const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(Option);
    const auto *tool = qstyleoption_cast<const QStyleOptionToolButton *>(Option);
    const bool whole = Control == CC_ToolButton && tool && Option && WholeWidget(*Option, Widget);
    const bool kept = (Control == CC_GroupBox && box) || (Control == CC_ComboBox && combo) || whole;
    // A focused control's focus frame may reach out of its rectangle.
    if (!kept || !Painter || gKeeping || (!whole && (Option->state & State_HasFocus))) {
        QProxyStyle::drawComplexControl(Control, Option, Painter, Widget);
        return;
    }
    TPartKey key;
    key << int(Control) << int(Option->subControls) << int(Option->activeSubControls);
    if (box)
        key << int(box->features) << box->lineWidth << box->midLineWidth << int(box->textAlignment) << box->textColor << box->text;
    // The list's frame and button; its text and icon are drawn as a control of their own.
    if (combo)
        key << combo->editable << combo->frame << combo->iconSize << combo->currentIcon.cacheKey() << combo->currentText;
    // The tool button whole: its panel, arrows, icon and text.
    if (tool)
        key << int(tool->features) << tool->icon.cacheKey() << tool->iconSize << tool->text << int(tool->arrowType)
            << int(tool->toolButtonStyle) << tool->pos.x() << tool->pos.y() << tool->font;
    key.AddOption(*Option);
    AddWidget(key, Widget);
    const bool keepable = key.AddPalette(Option->palette);
    DrawPart(Painter, Option->rect, whole ? QSize(0, 0) : kFrameMargin, key, keepable,
             [&](QPainter *P) { QProxyStyle::drawComplexControl(Control, Option, P, Widget); });
}

void TPaintCacheStyle::drawControl(ControlElement Element, const QStyleOption *Option, QPainter *Painter, const QWidget *Widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(Option);
    const bool kept = Element == CE_CheckBox || Element == CE_RadioButton || Element == CE_PushButton;
    if (!kept || !button || !Painter || gKeeping || !WholeWidget(*Option, Widget)) {
        QProxyStyle::drawControl(Element, Option, Painter, Widget);
        return;
    }
    // The button whole: its indicator or panel, icon, text and focus frame.
    TPartKey key;
    key << -2 << int(Element) << int(button->features) << button->text << button->icon.cacheKey() << button->iconSize;
    key.AddOption(*button);
    AddWidget(key, Widget);
    const bool keepable = key.AddPalette(button->palette);
    DrawPart(Painter, button->rect, QSize(0, 0), key, keepable, [&](QPainter *P) { QProxyStyle::drawControl(Element, Option, P, Widget); });
}

QIcon TPaintCacheStyle::standardIcon(StandardPixmap Icon, const QStyleOption *Option, const QWidget *Widget) const
{
    const QIcon own = CommonStyleIcon(baseStyle(), Icon, Option);
    return own.isNull() ? QProxyStyle::standardIcon(Icon, Option, Widget) : own;
}

void TPaintCacheStyle::drawItemText(QPainter *Painter, const QRect &Rect, int Flags, const QPalette &Palette, bool Enabled,
                                    const QString &Text, QPalette::ColorRole TextRole) const
{
    if (!Painter || gKeeping || Text.isEmpty()) {
        QProxyStyle::drawItemText(Painter, Rect, Flags, Palette, Enabled, Text, TextRole);
        return;
    }
    TPartKey key;
    key << -1 << Flags << Enabled << int(TextRole) << Text;
    const bool keepable = key.AddPalette(Palette);
    // Glyphs reach out of their advances by their bearings at most; the laid out text must lie
    // within the rectangle and those margins.
    const QFontMetrics metrics = Painter->fontMetrics();
    const int across = std::max({0, -metrics.minLeftBearing(), -metrics.minRightBearing()}) + 2;
    const QSize margin(across, metrics.height());
    const auto fits = [&](const QRect &Extent) { return Extent.contains(metrics.boundingRect(Rect, Flags, Text).adjusted(-across, 0, across, 0)); };
    DrawPart(Painter, Rect, margin, key, keepable,
             [&](QPainter *P) { QProxyStyle::drawItemText(P, Rect, Flags, Palette, Enabled, Text, TextRole); }, fits);
}
