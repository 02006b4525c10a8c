/*
 * Sets up a dialog filled by one chart view and its copy menu; derived windows add their series to
 * the view's chart. A right click opens the menu, whose two entries pass the view to the shared
 * copy functions.
 */
#include "analysis/energy/IstGraphBase.h"
#include "cards/common/ChartCopy.h"
#include <QChart>
#include <QChartView>
#include <QMenu>
#include <QVBoxLayout>

TIstGraphBase::TIstGraphBase(QWidget *Owner, const QString &Title, const QString &IstokCap) : QDialog(Owner)
{
    setWindowTitle(Title + QStringLiteral(" - ") + IstokCap);
    resize(720, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Chart = new QChartView(new QChart, this);
    Chart->setObjectName(QStringLiteral("Chart1"));
    Chart->setRenderHint(QPainter::Antialiasing);
    Chart->setToolTip(QStringLiteral("Правая кнопка мышки - копировать в память"));
    // Without this policy Qt doesn't emit customContextMenuRequested, and the menu connected below
    // would not open.
    Chart->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(Chart);
    CopyMenu = new QMenu(this);
    CopyMenu->setObjectName(QStringLiteral("CopyMenu"));
    connect(CopyMenu->addAction(QStringLiteral("Растровый файл (BitMap)")), &QAction::triggered, this, [this] { CopyBitmap(); });
    connect(CopyMenu->addAction(QStringLiteral("Векторный файл (Metafile)")), &QAction::triggered, this, [this] { CopyMetafile(); });
    // The signal gives widget coordinates, while popup needs screen ones.
    connect(Chart, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) { CopyMenu->popup(Chart->mapToGlobal(At)); });
}

void TIstGraphBase::CopyBitmap()
{
    CopyChartOnWhite(Chart);
}

void TIstGraphBase::CopyMetafile()
{
    CopyChartMetafile(Chart);
}
