#pragma once
// The program's message box: owned by the application window, captioned with the application
// title, OK button only. Tests and unattended runs may route the texts elsewhere.
#include <QString>
#include <functional>

void ShowMessage(const QString &text);
// When set, messages go here instead of a box.
extern std::function<void(const QString &)> MessageHook;
