#pragma once
// Three lines in the top-left corner of every schematic window: the current object, contour and
// network.
#include <QString>

class QPainter;

struct TSchemInformer
{
    QString KonturCap;
    QString ObjectCap;
    QString NetworkCap;
    bool IsVisible = true;

    // The lines at (5, 5), (5, 24), (5, 43): Arial 14 pixels, colour "Informer" of "Общие".
    void Paint(QPainter &Cnv) const;
    void SetKontur(const QString &_Value) { KonturCap = QStringLiteral("Контур: ") + _Value; }
    void SetObject(const QString &_Value) { ObjectCap = QStringLiteral("Объект: ") + _Value; }
    void SetNetwork(const QString &_Value) { NetworkCap = QStringLiteral("Сеть: ") + _Value; }
};

extern TSchemInformer Informer;

// Fills the informer's seams: the windows' paint, the main window's object and contour lines,
// the network line of the network types.
void InstallSchemInformer();
