#pragma once
// The network kinds a pipe material is offered for, as stored in `FavNets`: empty for every
// kind, else each chosen base 0…5 in ascending order after "#" and one closing "#" ("#0#2#").
#include <QString>
#include <QVector>

constexpr int FavNetBaseCount = 6;
// The text of the ticked bases (FavNetBaseCount flags); empty when All or none is ticked.
QString FavNetsText(bool All, const QVector<bool> &Bases);
// The bases a text ticks (FavNetBaseCount flags): none for "" and "##"; pieces that are not a
// base 0…5 (negative, larger, not a number) are ignored.
QVector<bool> FavNetsBases(const QString &Text);
