// Group save of elements: one JSON document {"Elems": [...]} with the new geometry, rectangle and
// drawing attributes of several elements of the session's object, applied in one transaction.
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "model/blob/GeomSQL.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Element codes whose rows keep the line width in "Angle": isolines, cadastral plots, roads and
// electric cable ducts.
bool WidthInAngle(int Tip)
{
    return Tip == 51 || Tip == 60 || Tip == 61 || Tip == 305;
}

// The valve's element code: stored as one point, drawn with line and fill styles, no symbol.
constexpr int kValveTip = 10;

struct TGroupElem
{
    int Id = 0;
    int Tip = 0;
    double Xo = 0;
    double Yo = 0;
    int Xmin = 0, Ymin = 0, Xmax = 0, Ymax = 0;
    bool IsFixed = true;
    int GType = 0;
    std::vector<TRealPointsArr> Figures;
    bool HasTol = false;
    double Tol = 0;
    int bCol = -1, bgCol = -1, LS = 0, FS = 0, SS = 0;
};

bool ReadNumber(const QJsonObject &O, const char *Key, double &Out)
{
    const QJsonValue v = O.value(QLatin1String(Key));
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return false;
    Out = v.toDouble();
    return true;
}

// A whole number within the 32-bit range.
bool ReadInt(const QJsonObject &O, const char *Key, int &Out)
{
    double d = 0;
    if (!ReadNumber(O, Key, d) || d != std::floor(d) || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return false;
    Out = int(d);
    return true;
}

bool ReadBool(const QJsonObject &O, const char *Key, bool &Out)
{
    const QJsonValue v = O.value(QLatin1String(Key));
    if (!v.isBool())
        return false;
    Out = v.toBool();
    return true;
}

// One figure: "XYCount" and as many "Points" of "x" and "y".
bool ReadFigure(const QJsonValue &V, TRealPointsArr &Out)
{
    if (!V.isObject())
        return false;
    const QJsonObject o = V.toObject();
    int count = 0;
    const QJsonValue points = o.value(QLatin1String("Points"));
    if (!ReadInt(o, "XYCount", count) || !points.isArray() || points.toArray().size() != count)
        return false;
    Out.reserve(size_t(count));
    for (const QJsonValue &p : points.toArray()) {
        TRealPoint pt;
        if (!p.isObject() || !ReadNumber(p.toObject(), "x", pt.X) || !ReadNumber(p.toObject(), "y", pt.Y))
            return false;
        Out.push_back(pt);
    }
    return true;
}

bool ReadElem(const QJsonValue &V, TGroupElem &E)
{
    if (!V.isObject())
        return false;
    const QJsonObject o = V.toObject();
    if (!ReadInt(o, "Id", E.Id) || !ReadInt(o, "Tip", E.Tip) || !ReadNumber(o, "Xo", E.Xo) || !ReadNumber(o, "Yo", E.Yo)
        || !ReadInt(o, "Xmin", E.Xmin) || !ReadInt(o, "Ymin", E.Ymin) || !ReadInt(o, "Xmax", E.Xmax)
        || !ReadInt(o, "Ymax", E.Ymax) || !ReadBool(o, "IsFixed", E.IsFixed) || !ReadInt(o, "g_type", E.GType)
        || !ReadInt(o, "bCol", E.bCol) || !ReadInt(o, "bgCol", E.bgCol) || !ReadInt(o, "LS", E.LS)
        || !ReadInt(o, "FS", E.FS) || !ReadInt(o, "SS", E.SS))
        return false;
    if (E.GType != 0 && E.GType != 1)
        return false;
    if (o.contains(QLatin1String("Tol"))) {
        if (!ReadNumber(o, "Tol", E.Tol))
            return false;
        E.HasTol = true;
    }
    if (E.IsFixed)
        return !o.contains(QLatin1String("Figures"));
    // Polygon and polyline objects carry their figures (and their line width when the user set it).
    const QJsonValue figures = o.value(QLatin1String("Figures"));
    if (!figures.isArray() || figures.toArray().isEmpty())
        return false;
    for (const QJsonValue &f : figures.toArray())
        if (!ReadFigure(f, E.Figures.emplace_back()))
            return false;
    return true;
}

// The document's elements; false for anything but an object whose "Elems", when present, is an
// array of well-formed elements. An object without "Elems" has nothing to save.
bool ReadDocument(const QString &Text, std::vector<TGroupElem> &Out)
{
    QJsonParseError error{};
    const QJsonDocument doc = ClientJson(Text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    if (!root.contains(QLatin1String("Elems")))
        return true;
    const QJsonValue elems = root.value(QLatin1String("Elems"));
    if (!elems.isArray())
        return false;
    Out.reserve(size_t(elems.toArray().size()));
    for (const QJsonValue &v : elems.toArray())
        if (!ReadElem(v, Out.emplace_back()))
            return false;
    return true;
}

// "Shape": the point of a point element; every ring of three points or more, closed, of a
// polygon; the first figure of a line.
QByteArray ShapeOf(const TGroupElem &E)
{
    if (E.IsFixed)
        return SavePointToBytes({E.Xo, E.Yo});
    if (E.GType == 0)
        return SavePolylineToBytes(E.Figures.front());
    TGeometryPolygon g;
    for (const TRealPointsArr &f : E.Figures) {
        if (f.size() < 3)
            continue;
        g.AddFigure(0);
        g.pix.insert(g.pix.end(), f.begin(), f.end());
        if (!(f.back() == f.front()))
            g.AddPix(f.front());
    }
    return g.SaveToBytes();
}

void ApplyElem(MethodContext &C, int IdObject, const TGroupElem &E)
{
    QStringList sets{QStringLiteral("Shape = ?"), QStringLiteral("XMin = ?"), QStringLiteral("YMin = ?"),
                     QStringLiteral("XMax = ?"), QStringLiteral("YMax = ?"), QStringLiteral("WhoUpdated = ?")};
    QVariantList values{ShapeOf(E), E.Xmin, E.Ymin, E.Xmax, E.Ymax, C.Session().UserId()};
    auto set = [&](const QString &Column, const QVariant &Value) {
        sets << Column + QStringLiteral(" = ?");
        values << Value;
    };
    // A width only when the document carries one: the row keeps its own otherwise.
    if (E.HasTol)
        set(WidthInAngle(E.Tip) ? QStringLiteral("Angle") : QStringLiteral("Tol"), E.Tol);
    if (!E.IsFixed || E.Tip == kValveTip) {
        set(QStringLiteral("LineStyle"), E.LS);
        set(QStringLiteral("FillStyle"), E.FS);
    } else if (E.Tip != kTextTip) {
        set(QStringLiteral("Symbol"), E.SS);
    }
    // -1: the element has no such colour. A text's fill is its font colour. An isoline and a road
    // keep their one colour in "Color" (bgCol carries it), none in "ColorBorder".
    if (E.bCol != -1 && E.Tip != 51 && E.Tip != 61)
        set(QStringLiteral("ColorBorder"), E.bCol);
    if (E.bgCol != -1)
        set(E.Tip == kTextTip ? QStringLiteral("FontColor") : QStringLiteral("Color"), E.bgCol);
    values << IdObject << E.Id;
    C.Db().Exec(QStringLiteral("UPDATE Schem SET %1 WHERE IdObject = ? AND Id = ?").arg(sets.join(QStringLiteral(", "))),
                values);
}

// 0 when every element was stored; 1, with nothing changed, when the document is malformed or
// names an element the object does not have (or not of that type).
int SaveElements(MethodContext &C)
{
    std::vector<TGroupElem> elems;
    if (!ReadDocument(C.Str(0), elems))
        return 1;
    if (elems.empty())
        return 0;
    const int idObject = C.SessionObject();
    SqlDb &db = C.Db();
    for (const TGroupElem &e : elems) {
        SqlQuery q(db, QStringLiteral("SELECT Tip, IdKontur FROM Schem WHERE IdObject = ? AND Id = ?"));
        q.BindAll({idObject, e.Id});
        if (!q.Next() || q.Value(0).toInt() != e.Tip)
            return 1;
        const int kontur = q.Value(1).toInt();
        if (rights::KeyLevel(C.Session(), QStringLiteral("fn_Edit"), kontur) < int(AccLevel::Edit))
            throw MethodError(AccessDeniedPrefix + QStringLiteral("контур %1 закрыт на редактирование").arg(kontur));
    }
    db.Begin();
    try {
        for (const TGroupElem &e : elems)
            ApplyElem(C, idObject, e);
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
    return 0;
}

} // namespace

void RegisterGroupSaveMethods(MethodRegistry &r)
{
    // SaveElements(var Text, 0): the elements of the document, in the object the session works
    // in, each inside a contour the role may edit.
    r.Add(QStringLiteral("SaveElements"), MethodRule::PerMode(1, {{0, MethodAccess::Key("fn_Edit", AccLevel::Edit)}}),
          [](MethodContext &c) {
              c.Need(2);
              return QVariant(SaveElements(c));
          });
}
