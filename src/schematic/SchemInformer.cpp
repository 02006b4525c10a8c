/*
 * Draws three caption lines over a schematic picture and keeps them current. One shared Informer
 * holds the texts, so the windows show the same lines. InstallSchemInformer connects both ends:
 * the paint hook reads Informer, while the object, contour and network hooks store a new text and
 * then request a repaint.
 */
#include "schematic/SchemInformer.h"
#include "model/NetworksManadger.h"
#include "schematic/SchemHooks.h"
#include "schemcore/VLColors.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include <QPainter>

TSchemInformer Informer;

void TSchemInformer::Paint(QPainter &Cnv) const
{
    if (!IsVisible)
        return;
    // The painter belongs to the caller, so its font, pen and modes must be put back by the
    // matching restore.
    Cnv.save();
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(14);
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    Cnv.setFont(f);
    Cnv.setPen(ColorToQColor(GroupColor(cgEvery, QStringLiteral("Informer"), 0x000000)));
    Cnv.setBackgroundMode(Qt::TransparentMode);
    Cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QFontMetrics m(f);
    // a line's top at its point, as text is placed by its cell
    Cnv.drawText(5, 5 + m.ascent(), ObjectCap);
    Cnv.drawText(5, 24 + m.ascent(), KonturCap);
    Cnv.drawText(5, 43 + m.ascent(), NetworkCap);
    Cnv.restore();
}

void InstallSchemInformer()
{
    SchemHooks.PaintInformer = [](TSchemForm *, QPainter &Screen) { Informer.Paint(Screen); };
    // update() only queues a paint, so several captions set in a row need not cost a redraw each.
    auto repaint = [] {
        for (TSchemFormBase *w : OpenSchemForms())
            w->DrawArea()->update();
    };
    MainHooks.SetInformerObject = [repaint](const QString &Text) {
        Informer.SetObject(Text);
        repaint();
    };
    MainHooks.SetInformerKontur = [repaint](const QString &Text) {
        Informer.SetKontur(Text);
        repaint();
    };
    SetInformerNetworkHook = [repaint](const QString &Caption) {
        Informer.SetNetwork(Caption);
        repaint();
    };
}
