#pragma once
// A window's pixels under the plain platform style and under the application's style
// (TPaintCacheStyle) drawn twice: first into the images it keeps, then from them.
#include "platform/PaintCacheStyle.h"
#include <QApplication>
#include <QImage>
#include <QStyleFactory>
#include <QWidget>

struct TStyleGrabs
{
    QImage Plain, Kept, KeptAgain;
    qint64 KeptDraws = 0;   // parts drawn from kept images in the second drawing
};

inline QImage GrabShown(QWidget &W)
{
    QApplication::processEvents();
    return W.grab().toImage();
}

// Leaves the application's style a new TPaintCacheStyle.
inline TStyleGrabs GrabUnderBothStyles(QWidget &W)
{
    auto *cached = dynamic_cast<QProxyStyle *>(QApplication::style());
    const QString base = cached && cached->baseStyle() ? cached->baseStyle()->name() : QStringLiteral("Fusion");
    TStyleGrabs g;
    QApplication::setStyle(QStyleFactory::create(base));
    g.Plain = GrabShown(W);
    QApplication::setStyle(new TPaintCacheStyle);
    g.Kept = GrabShown(W);
    const qint64 kept = TPaintCacheStyle::KeptDraws();
    g.KeptAgain = GrabShown(W);
    g.KeptDraws = TPaintCacheStyle::KeptDraws() - kept;
    return g;
}
