// The loads chart of a condition.
#include "analysis/energy/UslGrafikForm.h"
#include "analysis/energy/EnergySravForm.h"
#include "analysis/energy/EnergyUsl.h"
#include "analysis/energy/SvUslovyaForm.h"
#include "platform/MessageBox.h"
#include "platform/WindowPlace.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QValueAxis>
#include <QVBoxLayout>

// Builds the chart without values; FillGrafik supplies them when the dialog is shown. The view
// owns the chart, which owns the series and both axes.
TUslGrafikForm::TUslGrafikForm(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("График"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    auto *chart = new QChart;
    auto *series = new QBarSeries;
    series->setBarWidth(1);
    // Set i stands for load kind UslChartOrder[i]. FillGrafik walks the same order, so the titles
    // and values match only while both use it.
    for (int k : UslChartOrder)
        series->append(new QBarSet(QString::fromUtf8(UslLoadKinds[size_t(k)].ChartTitle)));
    chart->addSeries(series);
    // One value per set needs just one category, and its label says nothing to the user, so the
    // axis is hidden.
    auto *x = new QBarCategoryAxis;
    x->append(QStringLiteral("1"));
    x->setVisible(false);
    auto *y = new QValueAxis;
    y->setTitleText(QStringLiteral("МКал/ч"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignRight);
    Chart = new QChartView(chart, this);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Chart);
    resize(549, 348);
    CenterOnScreen(this);
}

void TUslGrafikForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // GrafikType must be set before showing, since the values are read at this point.
    RunShowingErrors([this] { FillGrafik(); });
}

void TUslGrafikForm::FillGrafik()
{
    auto *series = static_cast<QBarSeries *>(Chart->chart()->series().value(0));
    const QList<QBarSet *> sets = series->barSets();
    // Without this a second show would append another value to the sets instead of replacing the
    // first.
    for (QBarSet *s : sets)
        s->remove(0, s->count());
    const auto text = [this](int Kind) -> QString {
        switch (GrafikType) {
        case 1: return SvUslovyaForm ? SvUslovyaForm->FactEd[size_t(Kind)]->text() : QString();
        case 4: return SvUslovyaForm ? SvUslovyaForm->PlanEd[size_t(Kind)]->text() : QString();
        case 2:
        // Types 2 and 3 become indexes 0 and 1 of the comparison window's plan fields.
        case 3: return EnergySravForm ? EnergySravForm->PlanEd[GrafikType - 2][size_t(Kind)]->text() : QString();
        default: return QString();
        }
    };
    double top = 0;
    for (int i = 0; i < sets.size(); ++i) {
        // The text is parsed with the default locale. Text that is no number, or a source window
        // that is not open, gives 0, so the set still receives its one value.
        const double v = QLocale().toDouble(text(UslChartOrder[size_t(i)]));
        sets[i]->append(v);
        top = std::max(top, v);
    }
    if (auto *y = qobject_cast<QValueAxis *>(Chart->chart()->axes(Qt::Vertical).value(0)))
        y->setRange(0, top > 0 ? top * 1.1 : 1);
}
