#pragma once
// The contact persons of an organisation as its stored JSON: {"C":[{"F":person,"D":position,
// "P":phone}, ...]}; an organisation without contacts stores {}.
#include <QString>
#include <QVector>

struct TOrgContact
{
    QString Person;
    QString Position;
    QString Phone;
};

// The contacts of a stored text; none for a text that is not such JSON or lacks "C".
QVector<TOrgContact> ContactsFromJson(const QString &Text);
// The stored text of contacts; rows whose person and phone are both empty are left out.
QString ContactsToJson(const QVector<TOrgContact> &Contacts);
// The list column's text: each value followed by ",", the last comma dropped.
QString JoinContactValues(const QVector<TOrgContact> &Contacts, QString TOrgContact::*Member);
