#pragma once
// The calls of the pipe books' server methods, each with its dataset closed first.
#include <QString>
#include <QVariant>

class QComboBox;

// UchDiametrs(Id, IdTab, Text, '', 0 x 7, Mode) over cdsSpisok; the call's answer. Id goes by
// reference: NewId, when given, receives it after the call (the new entry's id after the new
// modes).
QVariant CallUchDiametrs(int Id, int IdTab, int Mode, const QString &Text = QString(), int *NewId = nullptr);

// Fills Box with the pipe materials (UchDiametrs mode 1: caption, id as item data) under the wait
// window and selects the first; the box signals no change meanwhile.
void FillPipeMaterials(QComboBox *Box);
