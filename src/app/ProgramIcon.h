#pragma once
// The program's own icon: the main window, its child windows and the dialogs show it.
#include <QIcon>

QIcon ProgramIcon();
