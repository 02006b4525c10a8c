#pragma once
// Colours as the program stores them (0x00BBGGRR, red in the low byte) and the platform's colour
// dialog.
#include <QColor>

class QWidget;

// 0x00BBGGRR to a colour and back (the high byte is ignored / zero).
inline QColor ColorToQColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline int QColorToColor(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// The colour dialog preset to Color; false, and Color unchanged, when it is cancelled.
bool PickColorDialog(int &Color, QWidget *Parent);
