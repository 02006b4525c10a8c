/*
 * Renders a chart view off screen on white and puts the result on the clipboard, as a bitmap or as
 * vector data. Both ways draw inside OnWhite, which changes the live chart's background while
 * drawing, and take the viewport at its current size. The vector way offers EMF and SVG in one
 * mime object, so the pasting program can pick the format it knows.
 */
#include "cards/common/ChartCopy.h"
#include "schematic/EmfDevice.h"
#include <QApplication>
#include <QBrush>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>
#include <QTemporaryDir>

namespace {

// Runs Draw with the chart's background white, restoring it afterwards.
template <class F>
void OnWhite(QChartView *View, F Draw)
{
    // This is the chart on screen, so its brush is put back on the exception path as well.
    QChart *chart = View->chart();
    const QBrush old = chart->backgroundBrush();
    chart->setBackgroundBrush(Qt::white);
    try {
        Draw();
    } catch (...) {
        chart->setBackgroundBrush(old);
        throw;
    }
    chart->setBackgroundBrush(old);
}

} // namespace

QImage ChartImageOnWhite(QChartView *View)
{
    QImage image(View->viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    OnWhite(View, [&] {
        QPainter p(&image);
        View->render(&p, QRectF(image.rect()), View->viewport()->rect());
    });
    return image;
}

void CopyChartOnWhite(QChartView *View)
{
    QApplication::clipboard()->setImage(ChartImageOnWhite(View));
}

QMimeData *ChartMetafileOnWhite(QChartView *View)
{
    auto *mime = new QMimeData;
    const QSize size = View->viewport()->size();
    OnWhite(View, [&] {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("chart.emf"));
        {
            // Converts pixels to hundredths of a millimetre: 96 pixels give 96 * 2540 / 96 = 2540,
            // one inch.
            const int dpi = 96;
            TEmfDevice emf(file, size, QSize(size.width() * 2540 / dpi, size.height() * 2540 / dpi), dpi, QStringLiteral("Velmor"));
            if (emf.IsValid()) {
                {
                    // The painter has to end before the device is closed, and the device before
                    // the file is read back.
                    QPainter p(&emf);
                    View->render(&p, QRectF(QPointF(0, 0), size), View->viewport()->rect());
                }
                emf.Close();
            }
        }
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            mime->setData(QStringLiteral("image/x-emf"), f.readAll());
        QBuffer svg;
        svg.open(QIODevice::WriteOnly);
        {
            // The scope ends the painter before svg.data() is taken, as the SVG document is
            // completed only when painting ends.
            QSvgGenerator gen;
            gen.setOutputDevice(&svg);
            gen.setSize(size);
            gen.setViewBox(QRect(QPoint(0, 0), size));
            QPainter p(&gen);
            View->render(&p, QRectF(QPointF(0, 0), size), View->viewport()->rect());
        }
        mime->setData(QStringLiteral("image/svg+xml"), svg.data());
    });
    return mime;
}

void CopyChartMetafile(QChartView *View)
{
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(ChartMetafileOnWhite(View));
}
