#pragma once
// The common frame of the balance charts of a source: a modal window over one chart with the
// hint "Правая кнопка мышки - копировать в память" and its context menu copying the chart as a
// bitmap or as vector pictures.
#include <QDialog>

class QChartView;
class QMenu;

class TIstGraphBase : public QDialog
{
public:
    // Captioned Title, " - " and the source's caption.
    TIstGraphBase(QWidget *Owner, const QString &Title, const QString &IstokCap);

    // "Растровый файл (BitMap)" and "Векторный файл (Metafile)".
    void CopyBitmap();
    void CopyMetafile();

    QChartView *Chart;
    QMenu *CopyMenu;
};
