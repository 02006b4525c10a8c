#pragma once
// The application's style: the platform's own (Fusion) with the frames of line edits, group boxes
// and plain framed widgets (a memo's frame), a list's box and button, check boxes, radio buttons,
// push and tool buttons that fill their widget, check-box and radio-button indicators and plain
// texts (labels) drawn once and then copied.
// A part is kept for its size, its option's state and palette, the painter's font, pen and hints
// and the one colour of the pixels under it: drawn over that colour, it is the part as drawn
// directly (antialiased edges blend with the same pixels). Where the pixels under a part are not
// one colour, the device cannot be read (not a 32-bit image) or the painter is scaled, rotated,
// translucent or not at a whole pixel, the part is drawn directly. The kept parts are bounded
// (kMaxKeptBytes). The common style's standard icons of its own pictures are read without the
// image-format guess (CommonStyleIcon).
#include <QProxyStyle>

class TPaintCacheStyle : public QProxyStyle
{
public:
    // Base: the style drawn through; none: the application's default style.
    explicit TPaintCacheStyle(QStyle *Base = nullptr);

    void drawPrimitive(PrimitiveElement Element, const QStyleOption *Option, QPainter *Painter,
                       const QWidget *Widget = nullptr) const override;
    void drawComplexControl(ComplexControl Control, const QStyleOptionComplex *Option, QPainter *Painter,
                            const QWidget *Widget = nullptr) const override;
    void drawControl(ControlElement Element, const QStyleOption *Option, QPainter *Painter,
                     const QWidget *Widget = nullptr) const override;
    void drawItemText(QPainter *Painter, const QRect &Rect, int Flags, const QPalette &Palette, bool Enabled,
                      const QString &Text, QPalette::ColorRole TextRole = QPalette::NoRole) const override;
    QIcon standardIcon(StandardPixmap Icon, const QStyleOption *Option = nullptr, const QWidget *Widget = nullptr) const override;

    // The bytes of kept parts at most.
    static constexpr qsizetype kMaxKeptBytes = 8 * 1024 * 1024;
    // Parts drawn from what was kept and parts drawn directly since the start (for tests).
    static qint64 KeptDraws();
    static qint64 DirectDraws();
};
