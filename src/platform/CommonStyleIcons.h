#pragma once
// Standard icons the common style makes of its own PNG pictures (the arrows, the bin, a file, a
// new folder, the detailed view, the title bar's maximise), the same pictures read as PNG without
// the format guess: the style lets Qt guess, which loads every image-format plugin at the first
// of them (a window's buttons, an MDI window's menu).
#include <QIcon>
#include <QStyle>

// The icon of Icon as the common style makes it; null where Base gives another (a base style
// other than Fusion, a right-to-left layout, an icon theme that has the icon) or does not make it
// of its pictures.
QIcon CommonStyleIcon(const QStyle *Base, QStyle::StandardPixmap Icon, const QStyleOption *Option);
// Starts reading the pictures of those icons on a pool thread for the first windows that show
// them; CommonStyleIcon waits for them from then on. Once; GUI thread.
void ReadCommonStyleIconsAhead();
