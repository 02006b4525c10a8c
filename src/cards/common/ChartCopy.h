#pragma once
// Copies of the charts to the clipboard ("В память", "Растровый файл (BitMap)", "Векторный файл
// (Metafile)"): the chart drawn on a white background, its own background restored afterwards.
class QChartView;
class QImage;
class QMimeData;

// The chart's image with a white background; the chart keeps its background.
QImage ChartImageOnWhite(QChartView *View);
// Puts that image on the clipboard.
void CopyChartOnWhite(QChartView *View);
// The chart on white as vector pictures: an enhanced metafile ("image/x-emf", left out when the
// metafile cannot be written) and SVG ("image/svg+xml"); the caller owns the result.
QMimeData *ChartMetafileOnWhite(QChartView *View);
// Puts those pictures on the clipboard.
void CopyChartMetafile(QChartView *View);
