#pragma once
// Pictures of the main window's commands: the freedesktop icon theme's picture named for the
// command where one fits, else a tile with the caption's first letter, so that no button shows an
// empty square.
#include <QIcon>
#include <QString>

// The themed icons come from this theme when the desktop names none (bare X sessions).
void UseProgramIconTheme();
QIcon ActionIcon(const QString &name, const QString &caption);
// The tile with the caption's first letter.
QIcon LetterIcon(const QString &caption);
