#pragma once
// Reading and writing the members of the stored print and report templates. Reading trusts
// nothing: a member that is missing or of another JSON type reads as 0, false, empty text or
// none, and a number that is not finite reads as 0. Writing never puts a non-finite number.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace printjson {

double Real(const QJsonObject &Obj, QLatin1String Key);
// The number rounded to the nearest integer (halves to even), clamped to the int range.
int Int(const QJsonObject &Obj, QLatin1String Key);
bool Bool(const QJsonObject &Obj, QLatin1String Key);
QString Text(const QJsonObject &Obj, QLatin1String Key);
// The member when it is an object; false when missing or of another type.
bool Object(const QJsonObject &Obj, QLatin1String Key, QJsonObject &Out);
// The member when it is an array, else an empty array.
QJsonArray Array(const QJsonObject &Obj, QLatin1String Key);

// A finite value as it is, anything else as 0.
double Finite(double Value);

} // namespace printjson
