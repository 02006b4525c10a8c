/*
 * Shows a dialog with one line drawn from a JSON table of value pairs, and copies the chart to the
 * clipboard. The constructor builds the chart with one series and one axis each way; FillDiams()
 * then replaces the series' points and fits those axes to them. It can be called again, since it
 * starts by clearing the line.
 */
#include "cards/heat/RadiusGraph.h"
#include "cards/common/ChartCopy.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineSeries>
#include <QLocale>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

TRadiusGraphForm::TRadiusGraphForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("RadiusGraphForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(480, 409);
    auto *chart = new QChart;
    chart->legend()->setVisible(false);
    chart->setBackgroundRoundness(0);
    Series1 = new QLineSeries(chart);
    Series1->setColor(ColorToQColor(327912));
    chart->addSeries(Series1);
    auto *x = new QValueAxis(chart);
    x->setTitleText(QStringLiteral("R, км"));
    x->setLabelFormat(QStringLiteral("%.0f"));
    auto *y = new QValueAxis(chart);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // A series can be attached only to axes of its own chart, so addSeries() and addAxis() have to
    // come first.
    Series1->attachAxis(x);
    Series1->attachAxis(y);
    Chart1 = new QChartView(chart, this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    CopyBtn = new QPushButton(QStringLiteral("В память"), this);
    CopyBtn->setObjectName(QStringLiteral("CopyBtn"));
    CopyBtn->setToolTip(QStringLiteral("Вставить изображение графика в буфер обмена"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(Chart1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CopyBtn);
    bottom->addStretch(1);
    v->addLayout(bottom);
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyBtnClick(); });
}

void TRadiusGraphForm::FillDiams(const QString &DiamsR)
{
    // Cleared before any test, so each early return leaves an empty line; the axes keep their
    // earlier ranges.
    Series1->clear();
    if (DiamsR.trimmed().isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(DiamsR.toUtf8(), &error);
    // Text that fails to parse gives a document that is no object, so it ends in the same message
    // as a missing "Diams".
    const QJsonValue diams = doc.isObject() ? doc.object().value(QStringLiteral("Diams")) : QJsonValue();
    if (!diams.isArray()) {
        ShowMessage(QStringLiteral("Нет данных для построения графика"));
        return;
    }
    // The map sorts by V and keeps the last R for a repeated V: pairs (3, 100), (1, 50), (3, 80)
    // become (1, 50), (3, 80). Elements without two numbers are skipped.
    QMap<double, double> points;
    for (const QJsonValue &e : diams.toArray()) {
        const QJsonObject o = e.toObject();
        if (o.value(QStringLiteral("V")).isDouble() && o.value(QStringLiteral("R")).isDouble())
            points.insert(o.value(QStringLiteral("V")).toDouble(), o.value(QStringLiteral("R")).toDouble());
    }
    for (auto it = points.cbegin(); it != points.cend(); ++it)
        Series1->append(it.key(), it.value());
    // The axes span the points.
    QChart *chart = Chart1->chart();
    if (!points.isEmpty()) {
        // Copied once, because both iterators of a range must come from the same list.
        const auto ys = points.values();
        const double yMax = *std::max_element(ys.cbegin(), ys.cend()), yMin = *std::min_element(ys.cbegin(), ys.cend());
        // A single V of 2 gets the range 2 to 3, as a range of zero width would show nothing
        // useful.
        chart->axes(Qt::Horizontal).first()->setRange(points.firstKey(), points.lastKey() > points.firstKey() ? points.lastKey() : points.firstKey() + 1);
        // Zero stays in view and the top has 5% to spare: values 50 and 80 give 0 to 84. With no
        // positive value the top is 1.
        chart->axes(Qt::Vertical).first()->setRange(std::min(0.0, yMin), yMax > 0 ? yMax * 1.05 : 1);
    }
}

void TRadiusGraphForm::CopyBtnClick()
{
    CopyChartOnWhite(Chart1);
}
