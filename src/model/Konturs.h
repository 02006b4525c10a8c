#pragma once
// Contours of the open object: the record of what the dynamic loading mode has loaded, the
// dynamic loading of the active contour's part of the schematic, the full name of a contour and
// the switch to an element's contour.
#include <QString>
#include <QVariant>
#include <QVector>

struct TLoadKonts
{
    // The top contour of the loaded part; -1 when nothing was loaded by contour.
    int IdHigh = -1;
    // The loaded contours below the top.
    QVector<qint32> ChildKonts;
    void Reset()
    {
        IdHigh = -1;
        ChildKonts.clear();
    }
};
extern TLoadKonts LoadKonts;

// The server method `Konturs` (object, contour, IdTo, text, role, mode, extra) for the open
// object (or IdObject when positive) with the login's role; Text carries the text argument in and
// out. The method's result; server failures raise.
QVariant KontursCall(int IdKontur, int IdTo, int Mode, int Extra = 0, QString *Text = nullptr, int IdObject = 0);

// Loads the active contour's part of the schematic in the dynamic loading mode: nothing when it
// is loaded already (the top or one below it); from the active contour up when it encloses the
// loaded top; else anew from the active contour (nothing without one). Server failures raise.
void LoadKonturSchem();
// Appends every contour below IdKontur (the rows of DM->cdsPotrSystem, as `Konturs` mode 0 lists
// them) to LoadKonts.ChildKonts, not descending into ExcludedId when Exclude is set.
void CollectChildKonturs(int IdKontur, bool Exclude, int ExcludedId);

// The full (path) name of a contour (`Konturs` mode 42); the fixed error text when the server fails.
void GetKonturFullName(int IdKontur, QString &Name);
// Makes the contour of an element active (asking first in the dynamic loading mode); false when
// nothing was switched: the contour is the active one, the user said no, or it is none and the
// login does not grant every contour.
bool GoToKontur(int IdKontur);
