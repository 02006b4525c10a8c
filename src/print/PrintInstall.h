#pragma once
// Start-up of the print subsystem: the main window's report command and the seams the report
// objects call.
#include <QString>
#include <functional>

class QWidget;

// The main window's single-instance opener: the window Create made under Name, or none when one
// of that name exists already.
using TOpenMDIFormFunc = std::function<QWidget *(const QString &Name, const std::function<QWidget *(QWidget *Owner)> &Create)>;

// OpenMDIForm opens the list of report templates.
void InstallPrint(const TOpenMDIFormFunc &OpenMDIForm);
