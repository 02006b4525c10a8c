#pragma once
// Small widgets shared by the export windows' type lists.
#include <QStyle>

class QListWidget;
class QToolButton;
class QWidget;

// A tool button with an object name, a hint and a standard picture, owned by Owner.
QToolButton *ListButton(QWidget *Owner, const char *Name, const char *Hint, QStyle::StandardPixmap Icon);
// Every row of a checkable list ticked or unticked.
void SetListChecked(QListWidget *List, bool Checked);
