#pragma once
// Titles of the help documents in the folder "Help" beside the program (title + ".pdf"),
// in the order of the help menu.
#include <QStringList>

const QStringList &HelpTitles();
