#pragma once
// The program's own icon: the main window, its child windows and the dialogs show it. Its
// pictures are drawn on a pool thread from the program's start (DrawProgramIconAhead); an icon
// asked for before or without that is drawn at once.
#include <QIcon>

class QPaintDevice;

void DrawProgramIconAhead();
QIcon ProgramIcon();
// The icon's picture for one size, painted on Device (Size pixels square, transparent).
void PaintProgramIcon(QPaintDevice &Device, int Size);
