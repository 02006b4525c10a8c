#pragma once
// What the main window needs of a schematic window: its drawing area, repainted and given the
// busy cursor by the window services, and its view, saved when the program closes. Schematic
// windows derive from it.
#include <QWidget>

struct TSchemViewParams;

class TSchemFormBase : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual QWidget *DrawArea() { return this; }
    // The window's view transform (scale and offset), none when it has no view yet.
    virtual const TSchemViewParams *ViewParams() const { return nullptr; }
};
