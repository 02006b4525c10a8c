// The import from the other drawing program's databases (ImpMarvost): addresses and layers are
// stored here, background lines and texts are read for the client into dspLoadSchem. The
// databases are SQLite files of the folder [Import] MarvostDir, named by plain identifiers only.
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerEngine.h"
#include "ServerLog.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <climits>
#include <cmath>
#include <sqlite3.h>

namespace {

const char *const kNameKeys[] = {"db_base", "db_cn", "db_cntwn", "db_twn", "db_sup"};
// The sum of a source layer number and the increment stays a sound layer id.
constexpr int kMaxLayerDelta = 100000000;

struct TMarvostRequest
{
    QHash<QString, QString> Names;   // by key
    int LayerDelta = 0;
};

TMarvostRequest ParseRequest(const QString &text, bool needDelta)
{
    const QJsonDocument doc = ClientJson(text);
    if (!doc.isObject())
        throw MethodError(QStringLiteral("Неверный запрос импорта из Марвост"));
    const QJsonObject o = doc.object();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    TMarvostRequest r;
    for (const char *key : kNameKeys) {
        const QString k = QString::fromLatin1(key);
        const QJsonValue v = o.value(k);
        if (!v.isString())
            throw MethodError(QStringLiteral("В запросе импорта из Марвост нет имени базы данных \"%1\"").arg(k));
        const QString name = v.toString();
        if (!plain.match(name).hasMatch())
            throw MethodError(QStringLiteral("Недопустимое имя базы данных Марвост \"%1\": допускаются только латинские буквы, "
                                             "цифры и знак подчеркивания")
                                  .arg(name.left(64)));
        r.Names.insert(k, name);
    }
    if (needDelta) {
        const QJsonValue d = o.value(QStringLiteral("layer_delta"));
        const double v = d.toDouble(std::nan(""));
        if (!d.isDouble() || v != std::floor(v) || std::abs(v) > kMaxLayerDelta)
            throw MethodError(QStringLiteral("Неверный прирост номеров слоев в запросе импорта из Марвост"));
        r.LayerDelta = int(v);
    }
    return r;
}

// One of the other program's databases, opened read-only; reads stop at the call's deadline.
class TSourceDb
{
public:
    TSourceDb(MethodContext &c, const QString &name) : fName(name), fCall(c.Db())
    {
        const QString dir = c.Engine().Config().marvostDir;
        if (dir.isEmpty())
            throw MethodError(QStringLiteral("Каталог баз данных Марвост не задан в настройках сервера"));
        QString path;
        for (const char *ext : {".sqlite", ".db"}) {
            const QString p = QDir(dir).filePath(name + QLatin1String(ext));
            if (QFileInfo(p).isFile()) {
                path = p;
                break;
            }
        }
        if (path.isEmpty())
            throw MethodError(QStringLiteral("База данных Марвост \"%1\" не найдена").arg(name));
        if (sqlite3_open_v2(path.toUtf8().constData(), &fDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            Fail(QStringLiteral("Не удалось открыть базу данных Марвост \"%1\"").arg(name));
        sqlite3_progress_handler(fDb, 5000, [](void *call) -> int { return static_cast<SqlDb *>(call)->Expired() ? 1 : 0; }, &fCall);
    }
    ~TSourceDb() { sqlite3_close_v2(fDb); }
    TSourceDb(const TSourceDb &) = delete;
    TSourceDb &operator=(const TSourceDb &) = delete;

    // Each row of the query (the table named for the message) as values.
    void Each(const char *sql, const char *table, const std::function<void(const QVariantList &)> &row)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(fDb, sql, -1, &st, nullptr) != SQLITE_OK)
            Fail(QStringLiteral("В базе данных Марвост \"%1\" нет таблицы %2 с нужными полями").arg(fName, QLatin1String(table)));
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> owner(st, sqlite3_finalize);
        QVariantList values;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            values.clear();
            for (int i = 0, n = sqlite3_column_count(st); i < n; ++i)
                values << Value(st, i);
            row(values);
        }
        if (rc != SQLITE_DONE)
            Fail(QStringLiteral("Ошибка чтения базы данных Марвост \"%1\"").arg(fName));
    }

private:
    static QVariant Value(sqlite3_stmt *st, int i)
    {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(st, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(st, i);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
        case SQLITE_BLOB: {
            const void *p = sqlite3_column_blob(st, i);
            return QByteArray(static_cast<const char *>(p), p ? sqlite3_column_bytes(st, i) : 0);
        }
        default:
            return QVariant();
        }
    }
    [[noreturn]] void Fail(const QString &text)
    {
        qCWarning(lcServer).noquote() << "Marvost database" << fName << ":" << (fDb ? sqlite3_errmsg(fDb) : "out of memory");
        if (fCall.Expired())
            throw MethodError(QStringLiteral("Чтение базы данных Марвост \"%1\" прервано: превышено время обработки").arg(fName));
        throw MethodError(text);
    }

    QString fName;
    SqlDb &fCall;
    sqlite3 *fDb = nullptr;
};

// The object of the call (argument 0), where the role must hold the edit level of elements.
int EditedObject(MethodContext &c)
{
    const int idObject = c.Int(0);
    const QString refusal = rights::ObjectEditRefusal(c.Session(), idObject);
    if (!refusal.isEmpty())
        throw MethodError(refusal);
    return idObject;
}

// Mode 0: streets and houses into the address register, matched by their source ids.
int ImportAddresses(MethodContext &c, const TMarvostRequest &r)
{
    TSourceDb src(c, r.Names.value(QStringLiteral("db_base")));
    SqlDb &db = c.Db();
    return db.InTransaction([&] {
        int count = 0;
        src.Each("SELECT ID, NAME, SOCR FROM STREETS ORDER BY ID", "STREETS", [&](const QVariantList &v) {
            const QString code = QStringLiteral("MARVOST:S%1").arg(v[0].toLongLong());
            const QVariant id = db.Scalar(QStringLiteral("SELECT Id FROM AddrObjs WHERE FIAS_ID = ?"), {code});
            if (id.isValid())
                db.Exec(QStringLiteral("UPDATE AddrObjs SET Caption = ?, ShortCap = ? WHERE Id = ?"), {v[1].toString(), v[2].toString(), id});
            else
                db.Exec(QStringLiteral("INSERT INTO AddrObjs (ParentId, Level, Caption, ShortCap, TypeCaption, FIAS_ID) VALUES (0, 7, ?, ?, ?, ?)"),
                        {v[1].toString(), v[2].toString(), v[2].toString(), code});
            ++count;
        });
        src.Each("SELECT ID, ID_STREET, NUM, KORP FROM HOUSES ORDER BY ID", "HOUSES", [&](const QVariantList &v) {
            const QString code = QStringLiteral("MARVOST:H%1").arg(v[0].toLongLong());
            const int street = db.Scalar(QStringLiteral("SELECT Id FROM AddrObjs WHERE FIAS_ID = ?"),
                                         {QStringLiteral("MARVOST:S%1").arg(v[1].toLongLong())})
                                   .toInt();
            const QVariant id = db.Scalar(QStringLiteral("SELECT Id FROM Houses WHERE FIAS_ID = ?"), {code});
            if (id.isValid())
                db.Exec(QStringLiteral("UPDATE Houses SET ParentId = ?, Number = ?, Block = ? WHERE Id = ?"),
                        {street, v[2].toString(), v[3].toString(), id});
            else
                db.Exec(QStringLiteral("INSERT INTO Houses (ParentId, Number, Block, FIAS_ID) VALUES (?, ?, ?, ?)"),
                        {street, v[2].toString(), v[3].toString(), code});
            ++count;
        });
        return count;
    });
}

// Mode 1: the source layers become top layers of the object with the id number + increment. A
// layer of the object with that id stays as it is; an id held by another object's layer
// refuses the whole import.
int ImportLayers(MethodContext &c, const TMarvostRequest &r)
{
    const int idObject = EditedObject(c);
    TSourceDb src(c, r.Names.value(QStringLiteral("db_cn")));
    SqlDb &db = c.Db();
    return db.InTransaction([&] {
        int count = 0;
        src.Each("SELECT NUM, NAME FROM LAYERS ORDER BY NUM", "LAYERS", [&](const QVariantList &v) {
            const qint64 id = v[0].toLongLong() + r.LayerDelta;
            if (id <= 0 || id > INT_MAX)
                throw MethodError(QStringLiteral("Слой Марвост %1 с приростом %2 не получает допустимого номера").arg(v[0].toLongLong()).arg(r.LayerDelta));
            const QVariant owner = db.Scalar(QStringLiteral("SELECT IdObject FROM SchemLayers WHERE Id = ?"), {id});
            if (owner.isValid()) {
                if (owner.toInt() != idObject)
                    throw MethodError(QStringLiteral("Номер слоя %1 уже занят слоем другого объекта: задайте другой прирост по ИД").arg(id));
                return;
            }
            db.Exec(QStringLiteral("INSERT INTO SchemLayers (Id, IdObject, IdFrom, Tip, Caption, Ord) VALUES (?, ?, 0, 0, ?, "
                                   "(SELECT COALESCE(MAX(Ord), -1) + 1 FROM SchemLayers WHERE IdObject = ? AND IdFrom = 0))"),
                    {id, idObject, v[1].toString(), idObject});
            ++count;
        });
        return count;
    });
}

// Modes 2 and 3: the rows are kept under a token of this call and dspLoadSchem is positioned on them.
void PositionSourceRows(MethodContext &c, const TMarvostRequest &r, bool texts)
{
    EditedObject(c);
    // the source table and the fields of the rows, in the order the client reads them
    struct TKind
    {
        const char *table, *fields;
    };
    const TKind kind = texts ? TKind{"TEXTS", "NUM, NAME, XCENTER, YCENTER, DLEVEL, ICOLTEXT, XYB"}
                             : TKind{"GRAPH", "NUM, DLEVEL, CLOSE, ICOLOUR, ICOLBOUM, WIDTH, USEORDER, XYB"};
    TSourceDb src(c, r.Names.value(QStringLiteral("db_twn")));
    SqlDb &db = c.Db();
    const QString session = QStringLiteral("%1:%2").arg(quintptr(&c.Session())).arg(c.Session().ConnectedAt());
    const qint64 token = db.InTransaction([&] {
        db.Exec(QStringLiteral("DELETE FROM MarvostRows WHERE Token IN (SELECT Id FROM MarvostCalls WHERE Session = ? "
                               "OR Created < datetime('now', '-1 day'))"),
                {session});
        db.Exec(QStringLiteral("DELETE FROM MarvostCalls WHERE Session = ? OR Created < datetime('now', '-1 day')"), {session});
        db.Exec(QStringLiteral("INSERT INTO MarvostCalls (Session) VALUES (?)"), {session});
        const qint64 t = db.LastInsertId();
        qint64 seq = 0;
        const QString fields = QString::fromLatin1(kind.fields);
        SqlQuery ins(db, QStringLiteral("INSERT INTO MarvostRows (Token, Seq, %1) VALUES (?, ?%2)")
                             .arg(fields, QStringLiteral(", ?").repeated(fields.count(QLatin1Char(',')) + 1)));
        src.Each(QStringLiteral("SELECT %1 FROM %2 ORDER BY NUM").arg(fields, QLatin1String(kind.table)).toUtf8().constData(), kind.table,
                 [&](const QVariantList &v) {
                     ins.Reset();
                     ins.BindAll(QVariantList{t, ++seq} + v).Exec();
                 });
        return t;
    });
    c.Position(kLoadSchem, QStringLiteral("SELECT %1 FROM MarvostRows WHERE Token = ? ORDER BY Seq").arg(QLatin1String(kind.fields)),
               {token});
}

// ImpMarvost(IdObject, IdNetwork, Request, Mode): 0 addresses, 1 layers (their count back),
// 2 background lines, 3 texts (dspLoadSchem positioned).
QVariant ImpMarvost(MethodContext &c)
{
    c.Need(4);
    const int mode = c.Int(3);
    const TMarvostRequest r = ParseRequest(c.Str(2), mode == 1);
    switch (mode) {
    case 0:
        return ImportAddresses(c, r);
    case 1:
        return ImportLayers(c, r);
    case 2:
    case 3:
        PositionSourceRows(c, r, mode == 3);
        return QVariant();
    default:
        throw MethodError(QStringLiteral("Неизвестный режим импорта из Марвост: %1").arg(mode));
    }
}

} // namespace

void RegisterMarvostMethods(MethodRegistry &r)
{
    const MethodAccess object = MethodAccess::Object(0);
    r.Add(QStringLiteral("ImpMarvost"),
          MethodRule::PerMode(3, {{0, object.AndKey("Dat_Addresses", AccLevel::Edit)},
                                  {1, object.AndKey("fn_Edit", AccLevel::Edit)},
                                  {2, object.AndKey("fn_Edit", AccLevel::Edit)},
                                  {3, object.AndKey("fn_Edit", AccLevel::Edit)}}),
          ImpMarvost);
}
