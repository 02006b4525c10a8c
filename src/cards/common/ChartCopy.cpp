#include "cards/common/ChartCopy.h"
#include <QApplication>
#include <QBrush>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QImage>
#include <QPainter>

QImage ChartImageOnWhite(QChartView *View)
{
    QChart *chart = View->chart();
    const QBrush old = chart->backgroundBrush();
    chart->setBackgroundBrush(Qt::white);
    QImage image(View->viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        View->render(&p, QRectF(image.rect()), View->viewport()->rect());
    }
    chart->setBackgroundBrush(old);
    return image;
}

void CopyChartOnWhite(QChartView *View)
{
    QApplication::clipboard()->setImage(ChartImageOnWhite(View));
}
