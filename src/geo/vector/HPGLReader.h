#pragma once
// A small reader of HP-GL plot files into a TCadDrawing: IN, SP, PU, PD, PA, PR, CI, LB (with
// DT and SI for its labels); every other instruction is skipped. Plotter units become
// millimetres (40 to a millimetre), Y upwards; each pen is a drawing layer named by its number.
#include <QByteArray>
#include <QString>

class TCadDrawing;

// False, with a Russian ErrorText, when the data hold no plotting instruction or draw more than
// a plot may (the limits of the DXF reader); Drawing is then left empty.
bool ReadHPGL(const QByteArray &Data, TCadDrawing &Drawing, QString &ErrorText);
