#pragma once
// Client queries: the subset of the SQL Server dialect that the client composes, translated into
// SQLite. One SELECT (with joins, sub-selects, unions, TOP) after an optional prologue of
// DECLARE/SET; variables become bound values; ISNULL, string "+", CAST to dates, LOG, the
// geometry methods (X.Shape.STArea () ...) and the rest map onto SQLite or onto functions
// registered on the connection (RegisterClientSqlFunctions). Anything else, a second statement
// or a write included, is refused with a Russian text. Every table goes through a resolver, so
// that a query reads only what the session may see.
#include "geo/VLGeometry.h"
#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <functional>
#include <vector>

class MethodContext;
class SqlDb;
struct sqlite3;

struct TClientQuery
{
    QString sql;
    QVariantList params;
};

// What a table of the client's text stands for: SQL for the FROM clause (a table name or a
// parenthesised select); raises MethodError for a table the session may not read.
using TTableResolver = std::function<QString(const QString &table)>;

// Translates a text; raises MethodError with a Russian text for what the dialect refuses.
TClientQuery TranslateTsql(const QString &text, const TTableResolver &resolver);

// The translation for a session: tables resolve to the rows of the objects open to its role
// ("Schem_<N>" to the elements of object N, "SchemPolygons" to the free lines of the session's
// object), dictionaries as they are; the result is checked by preparing it.
TClientQuery TranslateClientQuery(MethodContext &c, const QString &text);

// Replaces every tag ("#Id#", in any case) of a client's text by value; raises MethodError with
// a Russian text, before building it, when the text would grow past the client text limit.
void ReplaceTag(QString &text, const QString &tag, const QString &value);

// The functions the translation calls (T-SQL arithmetic and text semantics, geometry methods).
void RegisterClientSqlFunctions(sqlite3 *db);

// The zone within radius of an element geometry field (GEOS, 16 segments a quarter circle): its
// rings, outer rings of each part followed by its holes, closed; none for a field that does not
// decode or a zone that comes out empty.
std::vector<TRealPointsArr> BufferRings(const QByteArray &shape, double radius);

// The stored text of a date-time ("yyyy-MM-ddTHH:mm:ss.zzz") from the forms CAST accepts
// ("yyyy-MM-dd", "yyyyMMdd", with an optional time); empty when the text is none of them.
QString StoredDateTime(const QString &text);
