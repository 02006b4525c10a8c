#pragma once
// "Профиль": the terrain height along a line, charted over the length in whole metres.
#include "geo/VLGeometry.h"
#include <QDialog>

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

class TProfileForm : public QDialog
{
    Q_OBJECT
public:
    explicit TProfileForm(QWidget *parent = nullptr);

    QChartView *ProfileChart;
    QLineSeries *Series1;
    QValueAxis *BottomAxis;
    QValueAxis *LeftAxis;

    // Fills the chart: X the running length in whole metres (the view system's distance), Y the
    // height; nothing for an empty list.
    void CreateProfile(const TRealPointsZArr &Points);
};
