/*
 * Converts contact lists between the stored JSON text and TOrgContact rows, and joins one member
 * of the rows into a single line.
 */
#include "refbooks/OrgContacts.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QVector<TOrgContact> ContactsFromJson(const QString &Text)
{
    QVector<TOrgContact> out;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(Text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return out;
    // A missing "C" or one that is no array gives an empty loop. An entry that is no object, or
    // lacks a key, still adds a row with empty texts.
    for (const QJsonValue &v : doc.object().value(QStringLiteral("C")).toArray()) {
        const QJsonObject o = v.toObject();
        out << TOrgContact{o.value(QStringLiteral("F")).toString(), o.value(QStringLiteral("D")).toString(),
                           o.value(QStringLiteral("P")).toString()};
    }
    return out;
}

QString ContactsToJson(const QVector<TOrgContact> &Contacts)
{
    QJsonArray list;
    for (const TOrgContact &c : Contacts) {
        // A position alone does not keep a row: {"", "Director", ""} is dropped.
        if (c.Person.isEmpty() && c.Phone.isEmpty())
            continue;
        list.append(QJsonObject{{QStringLiteral("F"), c.Person}, {QStringLiteral("D"), c.Position}, {QStringLiteral("P"), c.Phone}});
    }
    QJsonObject root;
    if (!list.isEmpty())
        root.insert(QStringLiteral("C"), list);
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

QString JoinContactValues(const QVector<TOrgContact> &Contacts, QString TOrgContact::*Member)
{
    QString out;
    for (const TOrgContact &c : Contacts)
        out += c.*Member + u',';
    // Empty values keep their place, so "a", "" and "b" give "a,,b"; on an empty list chop has
    // nothing to remove.
    out.chop(1);
    return out;
}
