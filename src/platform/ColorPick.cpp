/*
 * Runs the platform's colour dialog and writes the caller's colour only on acceptance.
 */
#include "platform/ColorPick.h"
#include <QColorDialog>

bool PickColorDialog(int &Color, QWidget *Parent)
{
    const QColor c = QColorDialog::getColor(ColorToQColor(Color), Parent);
    if (!c.isValid())
        return false;
    Color = QColorToColor(c);
    return true;
}
