#pragma once
// Where the model reports what the user should know without stopping the work: the message line
// of the main window, and elements that could not be loaded.
#include <QString>
#include <functional>

class TClientDataSet;

// An element whose coordinates could not be written into its row.
QString CoordinatesNotSavedText();

// One line for the message panel; without a panel it goes to the log.
extern std::function<void(const QString &)> MessageLineHook;
void AddMessageLine(const QString &text);

// An element row that cannot be turned into an object (its geometry is unreadable): the loader
// skips it and reports it. Without a loader the report goes to the message line.
struct TBadElement
{
    int Id = 0;
    int TypeInd = 0;
    QString Reason;
};
extern std::function<void(const TBadElement &)> BadElementHook;
// The message-panel line of an element row the loader could not use.
QString BadElementLine(int Id);
void BadElementOnLoad(const TBadElement &bad);
// The same for the current row of a dataset (its "Id" and "Tip" or "elTip" fields when present).
void BadElementOnLoad(TClientDataSet &DS, const QString &reason);
