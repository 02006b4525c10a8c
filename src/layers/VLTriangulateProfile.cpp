/*
 * Builds a dialog with one line chart and fills it with the heights along a polyline. The
 * constructor ties the series to both axes; each later CreateProfile call with points replaces the
 * curve and both ranges, so one form can show several lines in turn.
 */
#include "layers/VLTriangulateProfile.h"
#include "geo/SystemCoordinates.h"
#include "platform/ColorPick.h"
#include "platform/WindowPlace.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>
#include <cmath>

TProfileForm::TProfileForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProfileForm"));
    setWindowTitle(QStringLiteral("Профиль"));
    resize(640, 400);
    auto *chart = new QChart;
    chart->legend()->hide();
    Series1 = new QLineSeries(chart);
    Series1->setName(QStringLiteral("Профиль"));
    Series1->setColor(ColorToQColor(10708548));
    chart->addSeries(Series1);
    BottomAxis = new QValueAxis(chart);
    BottomAxis->setTitleText(QStringLiteral("Длина, м"));
    BottomAxis->setLabelFormat(QStringLiteral("%d"));
    LeftAxis = new QValueAxis(chart);
    chart->addAxis(BottomAxis, Qt::AlignBottom);
    chart->addAxis(LeftAxis, Qt::AlignLeft);
    Series1->attachAxis(BottomAxis);
    Series1->attachAxis(LeftAxis);
    ProfileChart = new QChartView(chart, this);
    ProfileChart->setObjectName(QStringLiteral("ProfileChart"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ProfileChart);
    CenterOnScreen(this);
}

void TProfileForm::CreateProfile(const TRealPointsZArr &Points)
{
    if (Points.empty())
        return;
    double sum = 0;
    double minY = Points[0].Z, maxY = Points[0].Z;
    QList<QPointF> pts;
    for (size_t i = 0; i < Points.size(); ++i) {
        if (i > 0) {
            const TRealPoint a = Points[i - 1].AsRealPoint(), b = Points[i].AsRealPoint();
            sum += ViewSystemCoord ? ViewSystemCoord->Distance(TRealPoint{}, a, b) : a.Distance(b);
        }
        // The sum itself stays unrounded, so rounding errors do not pile up: two steps of 0.4 give
        // X 0, 0 and 1.
        pts.append(QPointF(std::round(sum), Points[i].Z));
        minY = std::min(minY, Points[i].Z);
        maxY = std::max(maxY, Points[i].Z);
    }
    Series1->replace(pts);
    BottomAxis->setRange(0, std::max(1.0, std::round(sum)));
    // Heights from 100 to 140 get a margin of 2 and the axis runs from 98 to 142; a flat line at
    // 100 gets 99 to 101, since a range of zero height could not be drawn.
    const double pad = maxY > minY ? (maxY - minY) * 0.05 : 1;
    LeftAxis->setRange(minY - pad, maxY + pad);
}
