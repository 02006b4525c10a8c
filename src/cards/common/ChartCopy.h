#pragma once
// "В память" of the cards' charts: the chart copied to the clipboard as an image on a white
// background, its own background restored afterwards.
class QChartView;
class QImage;

// The chart's image with a white background; the chart keeps its background.
QImage ChartImageOnWhite(QChartView *View);
// Puts that image on the clipboard.
void CopyChartOnWhite(QChartView *View);
