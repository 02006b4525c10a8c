#pragma once
// The program's message box: owned by the application window, captioned with the application
// title, OK button only. Tests and unattended runs may route the texts elsewhere.
#include <QString>
#include <exception>
#include <functional>

void ShowMessage(const QString &text);
// When set, messages go here instead of a box.
extern std::function<void(const QString &)> MessageHook;

// The text to show for a failure: its own when it carries one (ETextError), else a general
// sentence (the detail goes to the log).
QString ErrorTextOf(const std::exception &e);

// The program's handler for a failure inside an event: runs Work and shows an exception it
// raises in the message box, with its own text when it carries one (ETextError) and a general
// sentence otherwise (the detail goes to the log). False when Work raised.
bool RunShowingErrors(const std::function<void()> &Work);
