/*
 * Turns the tick flags of a material's networks into their stored text and back, without keeping
 * any state.
 */
#include "refbooks/FavNets.h"
#include <QStringList>

QString FavNetsText(bool All, const QVector<bool> &Bases)
{
    if (All)
        return QString();
    QString out;
    for (int b = 0; b < FavNetBaseCount && b < Bases.size(); ++b)
        if (Bases[b])
            out += u'#' + QString::number(b);
    // A base brings its own leading "#", so one closing "#" is enough; with nothing ticked the
    // text stays empty.
    return out.isEmpty() ? out : out + u'#';
}

QVector<bool> FavNetsBases(const QString &Text)
{
    QVector<bool> out(FavNetBaseCount, false);
    for (const QString &piece : Text.split(u'#', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int b = piece.trimmed().toInt(&ok);
        if (ok && b >= 0 && b < FavNetBaseCount)
            out[b] = true;
    }
    return out;
}
