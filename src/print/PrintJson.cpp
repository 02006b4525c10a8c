/*
 * Reads JSON members by key and falls back to a neutral value instead of reporting an error. Int
 * builds on Real, and Real on Finite, so rounding never sees NaN or infinity.
 */
#include "print/PrintJson.h"
#include "geo/VLGeometry.h"
#include <cmath>

namespace printjson {

double Finite(double Value)
{
    return std::isfinite(Value) ? Value : 0.0;
}

double Real(const QJsonObject &Obj, QLatin1String Key)
{
    const QJsonValue v = Obj.value(Key);
    // A number stored as a string, such as "5", is not converted and reads as 0.
    return v.isDouble() ? Finite(v.toDouble()) : 0.0;
}

int Int(const QJsonObject &Obj, QLatin1String Key)
{
    return RoundToInt(Real(Obj, Key));
}

bool Bool(const QJsonObject &Obj, QLatin1String Key)
{
    const QJsonValue v = Obj.value(Key);
    return v.isBool() && v.toBool();
}

QString Text(const QJsonObject &Obj, QLatin1String Key)
{
    const QJsonValue v = Obj.value(Key);
    return v.isString() ? v.toString() : QString();
}

bool Object(const QJsonObject &Obj, QLatin1String Key, QJsonObject &Out)
{
    const QJsonValue v = Obj.value(Key);
    if (!v.isObject())
        return false;
    // Out is written only here, so on failure the caller keeps its previous content.
    Out = v.toObject();
    return true;
}

QJsonArray Array(const QJsonObject &Obj, QLatin1String Key)
{
    const QJsonValue v = Obj.value(Key);
    return v.isArray() ? v.toArray() : QJsonArray();
}

} // namespace printjson
