/*
 * Carries property values between the edited thing, the entry and the inspector's text. Update
 * reads through UpdateValue and, for points, converts to the entry's unit; FromString changes only
 * the stored value; SetElemValue converts back and hands the result to SetValue. An edit of a
 * point needs that order, because a row changes one coordinate and the other is written back as it
 * was last read.
 */
#include "schemcore/ElemProperty.h"
#include "geo/SystemCoordinates.h"
#include "shell/settings/TextHelpers.h"
#include <QLocale>

namespace {

// In the application locale without group separators, so that the text reads back.
QString FloatText(double v)
{
    QLocale l;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    // Fifteen significant digits keep the binary tail of a double out of sight: 0.1 shows as 0.1,
    // where seventeen digits would show 0.10000000000000001.
    return l.toString(v, 'g', 15);
}

double ParseFloat(const QString &Value)
{
    return StrToFloatAnySep(Value, 0);
}

// Both directions of the conversion ask this, so a point left unconverted on reading is also left
// unconverted on writing.
bool Projected()
{
    return ViewSystemCoord && !ViewSystemCoord->IsLocal();
}

} // namespace

QString CoordTypeSuffix(TCoordType Type)
{
    switch (Type) {
    case ctPixel:
        return QStringLiteral(", пикс");
    case ctMM:
        return QStringLiteral(", мм");
    case ctLatLong:
        return QStringLiteral(", °");
    }
    return QString();
}

TRealPoint PointToCoordType(const TRealPoint &P, TCoordType Type)
{
    if (Type == ctMM)
        return {PixToMM(P.X), PixToMM(P.Y)};
    if (Type == ctLatLong && Projected()) {
        const RLatLon ll = ViewSystemCoord->ToLatLon(P.X, P.Y);
        // Longitude goes into X and latitude into Y; PointFromCoordType passes them to ToXY in the
        // same order.
        return {ll.lon, ll.lat};
    }
    return P;
}

TRealPoint PointFromCoordType(const TRealPoint &P, TCoordType Type)
{
    if (Type == ctMM)
        return {MMToPix(P.X), MMToPix(P.Y)};
    if (Type == ctLatLong && Projected())
        return ViewSystemCoord->ToXY(P.X, P.Y);
    return P;
}

QString TIntegerProperty::ToString(int) const
{
    return QString::number(fValue);
}

void TIntegerProperty::FromString(int, const QString &Value)
{
    bool ok = false;
    // Empty text, a fraction such as 1.5 and a number beyond the range of int all clear ok, and
    // the old value stays.
    const int v = Value.trimmed().toInt(&ok);
    if (ok)
        fValue = v;
}

QString TFloatProperty::ToString(int) const
{
    return FloatText(fValue);
}

void TFloatProperty::FromString(int, const QString &Value)
{
    fValue = ParseFloat(Value);
}

QString TBooleanProperty::ToString(int) const
{
    return fValue ? QStringLiteral("*") : QString();
}

void TBooleanProperty::FromString(int, const QString &Value)
{
    fValue = Value == QLatin1String("*");
}

void TVertexProperty::SetCoordType(TCoordType Value)
{
    fCoordType = Value;
    // The suffix is appended to whatever the name holds, so the unit is to be set once per entry;
    // a second call would add a second suffix.
    Name += CoordTypeSuffix(Value);
}

void TVertexProperty::Update()
{
    if (UpdateValue)
        fValue = PointToCoordType(UpdateValue(), fCoordType);
}

void TVertexProperty::SetElemValue()
{
    if (isEditable && SetValue)
        SetValue(PointFromCoordType(fValue, fCoordType));
}

QString TVertexProperty::ToString(int SubInd) const
{
    if (SubInd == 0)
        return FloatText(fValue.X);
    if (SubInd == 1)
        return FloatText(fValue.Y);
    return QString();
}

void TVertexProperty::FromString(int SubInd, const QString &Value)
{
    if (SubInd == 0)
        fValue.X = ParseFloat(Value);
    else if (SubInd == 1)
        fValue.Y = ParseFloat(Value);
}

void TVertexArrProperty::SetCoordType(TCoordType Value)
{
    fCoordType = Value;
    Name += CoordTypeSuffix(Value);
}

void TVertexArrProperty::Update()
{
    if (!UpdateValue)
        return;
    fValue = UpdateValue();
    for (TRealPoint &p : fValue)
        p = PointToCoordType(p, fCoordType);
}

void TVertexArrProperty::SetElemValue()
{
    if (!isEditable || !SetValue)
        return;
    // Converted into a separate array, because fValue must stay in the entry's unit for later
    // ToString and FromString calls.
    TRealPointsArr out(fValue.size());
    for (size_t i = 0; i < fValue.size(); ++i)
        out[i] = PointFromCoordType(fValue[i], fCoordType);
    SetValue(out);
}

QString TVertexArrProperty::ToString(int SubInd) const
{
    // The sign needs its own test: -1 / 2 is 0 in C++, so the entry's own row would pass for
    // vertex 0. Row 5 is Y of vertex 2, as 5 / 2 = 2 and 5 % 2 = 1.
    if (SubInd < 0 || SubInd / 2 >= VertexCount())
        return QString();
    const TRealPoint &p = fValue[size_t(SubInd / 2)];
    return FloatText(SubInd % 2 == 0 ? p.X : p.Y);
}

void TVertexArrProperty::FromString(int SubInd, const QString &Value)
{
    if (SubInd < 0 || SubInd / 2 >= VertexCount())
        return;
    TRealPoint &p = fValue[size_t(SubInd / 2)];
    (SubInd % 2 == 0 ? p.X : p.Y) = ParseFloat(Value);
}

void TGroupProperty::Update()
{
    for (const auto &m : fValue)
        m->Update();
}

QString TArrayProperty::ToString(int) const
{
    if (fValue >= 0 && fValue < Values.size())
        return Values[fValue];
    // Only the shown text falls back; fValue keeps its index. The empty list is tested because
    // first() needs at least one text.
    return Values.isEmpty() ? QString() : Values.first();
}

QString TPictureProperty::ToString(int) const
{
    return fValue.isNull() ? QStringLiteral("(Не задано)") : QStringLiteral("(Изображение)");
}
