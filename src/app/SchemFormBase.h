#pragma once
// What the main window needs of a schematic window: its drawing area, repainted and given the
// busy cursor by the window services. Schematic windows derive from it.
#include <QWidget>

class TSchemFormBase : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual QWidget *DrawArea() { return this; }
};
