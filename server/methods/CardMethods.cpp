// Data cards of elements: their rows (Passport), the name check (CheckName), the needs-checking
// mark (Utochnenie), documents (Images) and user parameters (DopParams 4, 5).
#include "Cards.h"
#include "DataChecks.h"
#include "ConsumerCards.h"
#include "WaterCards.h"
#include "Edges.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

namespace {

// The card table of each element type (server type code) and the provider it comes in
// (dspPotrInfo unless named); a type not listed keeps its card row in ElemCommonInfo. A type's
// own card adds its line here. The jumper's card row is its input table's row (one store for the
// card and the calculation).
struct KindCardTable
{
    // Compared with the TypeInd argument of Passport and the Tip column of Schem, so it has to be
    // the code stored there.
    int tip;
    // Put into SQL text as it stands, since a table name can't be bound as a parameter; it must
    // stay a literal from this table.
    const char *table;
    // Null means kPotrInfo, see CardProviderOf. An entry that needs a key but no provider of its
    // own writes nullptr here to reach the next field.
    const char *provider = nullptr;
    const char *key = "fn_Edit";   // the key that changes it
};
// KindCardOf takes the first entry with a matching code. Each code stands here once, so the order
// of entries has no effect; a second entry for a code would never be reached.
const KindCardTable kKindCardTables[] = {
    {1, "PotrInfo"},    {3, "TkInfo", "dspUchInfo"}, {4, "UzInfo", "dspUchInfo"}, {10, "ZadInfo"}, {11, "RegulInfo"},
    {12, "ShaibaInfo"}, {13, "PeremTable"},   {14, "SchetchikInfo"}, {16, "BackKlapanInfo"}, {17, "RegulDHInfo"},
    {50, "GeoLabelsInfo"}, {71, "IstInfo"},  {72, "CTPInfo", nullptr, "Dat_CTP_DopInfo"},    {73, "PNSTable"},
    {101, "DrainKolodec"}, {103, "DrainSeeWell"}, {102, "DrClearInfo", "dspUchInfo", "Dat_DrainClear_DopInfo"}, {74, "ReservNapor", "dspUchInfo", "Dat_ReservClear_Main"},
    {15, "WellsSource", nullptr, "Dat_HydroKolodec_Main"},
    // The small electric cards: power source, pole, coupling, duct, input distribution device.
    {302, "EL_ISTInfo", nullptr, "Dat_ELECTRO_Istok"}, {303, "EL_OporaInfo", nullptr, "Dat_ELECTRO_Opora"},
    {304, "EL_MuftaInfo", nullptr, "Dat_ELECTRO_Mufta"}, {305, "EL_TrubaInfo", nullptr, "Dat_ELECTRO_KabTruba"},
    {307, "EL_VRUInfo", nullptr, "Dat_ELECTRO_VRU"},
    // The container site and the waste import and export point.
    {201, "TKO_KonteinerInfo", nullptr, "Dat_TKO_Konteiner_Main"}, {205, "TKO_ImportInfo", nullptr, "Dat_TKO_Import_Main"},
    // The waste facilities: placement, neutralisation, utilisation.
    {202, "TKO_KeeperInfo", nullptr, "Dat_TKO_Keeper_Main"}, {203, "TKO_NeutralizerInfo", nullptr, "Dat_TKO_Neutralizer_Main"},
    {204, "TKO_UtilerInfo", nullptr, "Dat_TKO_Utiler_Main"},
    {306, "EL_ComAppInfo", nullptr, "Dat_ELECTRO_ComApp"},
    {301, "EL_TPInfo", nullptr, "Dat_ELECTRO_TP"},
};

// Null is an ordinary answer, not an error: callers then fall back to ElemCommonInfo, kPotrInfo
// and fn_Edit. The pointer leads into the constant table, so nobody owns or frees it.
const KindCardTable *KindCardOf(int tip)
{
    for (const KindCardTable &k : kKindCardTables)
        if (k.tip == tip)
            return &k;
    return nullptr;
}

QString CardTableOf(int tip)
{
    const KindCardTable *k = KindCardOf(tip);
    return k ? QString::fromLatin1(k->table) : QStringLiteral("ElemCommonInfo");
}

// Falls back twice: for a type that isn't listed and for a listed one without a provider. Type 3
// gives dspUchInfo, while type 1 and an unlisted type both give kPotrInfo.
QString CardProviderOf(int tip)
{
    const KindCardTable *k = KindCardOf(tip);
    return k && k->provider ? QString::fromLatin1(k->provider) : kPotrInfo;
}

// The columns of the element row a kind's card reads and changes besides the common ones (the
// kind-specific columns of point elements).
struct KindSchemaColumn
{
    int tip;
    // Split on bare commas and used as column names in SQL and in the update list, so write the
    // names without spaces. They must be columns of Schem.
    const char *columns;
};
// A column named here becomes both readable and changeable on that kind's card, because
// PositionCardCommonRows builds its SELECT and its update list from the same names.
const KindSchemaColumn kKindSchemaColumns[] = {{3, "REG_Count,PNS_Count,InCalc"}, {101, "IsNas"}, {15, "Vid"}, {205, "Vid"},
                                               // the geographic point's place, the road's street
                                               {50, "XMin,XMax,YMin,YMax,Shape"}, {61, "Vid"}};

// The key that changes the element row of a kind whose card has a key of its own (the map
// objects); fn_Edit for the other kinds.
struct KindSchemaKey
{
    int tip;
    const char *key;
};
// This key guards the Schem row alone; the kind's own card row is guarded by the key in
// kKindCardTables. Kinds 51 and 52 have a key here without extra columns, which is why the two
// lists are separate.
const KindSchemaKey kKindSchemaKeys[] = {{50, "Dat_GeoLab"}, {51, "Dat_Isoline"}, {52, "Dat_Distance_Main"}, {61, "Dat_Road"}};

const char *KindSchemaKeyOf(int tip)
{
    for (const KindSchemaKey &k : kKindSchemaKeys)
        if (k.tip == tip)
            return k.key;
    return "fn_Edit";
}

// An empty list means the kind has just the common columns; the caller appends the result, so no
// special case is needed there.
QStringList KindSchemaColumns(int tip)
{
    for (const KindSchemaColumn &k : kKindSchemaColumns)
        if (k.tip == tip)
            return QString::fromLatin1(k.columns).split(QLatin1Char(','));
    return {};
}

// Modes of Utochnenie.
enum : int { utRead = 10, utMark = 11, utUnmark = 12 };
// The same key is used at registration, in the check inside Utochnenie and on the positioned row,
// so the three can't drift apart.
const char *const kUtochKey = "Dat_Passp_Utoch";

// Reads argument i as the object id and stops the method with a message when it is zero or
// negative, so callers can bind the result without testing it.
int ObjectOf(MethodContext &c, int i)
{
    const int id = c.Int(i);
    if (id <= 0)
        throw MethodError(QStringLiteral("Не выбран объект сети"));
    return id;
}

// The element's contour; -1 when the object has no such element (of that type, when tip is
// not 0).
int KonturOf(SqlDb &db, int idObject, int id, int tip = 0)
{
    // The type is bound twice: with tip 0 the first half of the OR holds for any row and the type
    // is ignored, with tip 3 the row must have Tip 3.
    const QVariant k = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND (? = 0 OR Tip = ?)"),
                                 {idObject, id, tip, tip});
    // An invalid variant means no row was found. Contour 0 is thus kept apart from a missing
    // element, and callers must test for a value below 0 rather than for 0.
    return k.isValid() ? k.toInt() : -1;
}

} // namespace

// Positions the one row of a card table for an element. With the Edit level for the key in the
// contour, the row is created if needed and made changeable; otherwise it is read-only, and a
// missing row is replaced by an empty one made in the query, so that viewing a card writes
// nothing.
void PositionCardRow(MethodContext &c, const QString &table, const QString &provider, int idObject, int id, int kontur, const char *key)
{
    SqlDb &db = c.Db();
    // The column list comes from the table itself, so a column added to a card table reaches the
    // card and its update list without a change here.
    const QStringList fields = db.TableFields(table);
    QStringList columns, empty;
    for (const QString &f : fields) {
        const bool isKey = f.compare(QLatin1String("IdObject"), Qt::CaseInsensitive) == 0 || f.compare(QLatin1String("Id"), Qt::CaseInsensitive) == 0;
        // The key columns stay out of the update list: changing them would move the row to another
        // element.
        if (!isKey)
            columns << f;
        empty << (isKey ? QStringLiteral("?") : QStringLiteral("NULL"));
    }
    const QString row = QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = ? AND Id = ?").arg(fields.join(QLatin1String(", ")), table);
    // The level is asked for this contour, so the same user may get a changeable card for one
    // element and a read-only one for another. The three pairs of values bound below go, in order,
    // to the real row, the key of the empty row and the NOT EXISTS test.
    if (rights::KeyLevel(c.Session(), QString::fromLatin1(key), kontur) < int(AccLevel::Edit)) {
        // The key columns come first in every card table.
        c.Position(provider,
                   row + QStringLiteral(" UNION ALL SELECT %1 WHERE NOT EXISTS (SELECT 1 FROM %2 WHERE IdObject = ? AND Id = ?)")
                             .arg(empty.join(QLatin1String(", ")), table),
                   {idObject, id, idObject, id, idObject, id});
        return;
    }
    // Must come before the positioning: an update needs an existing row to change. OR IGNORE
    // leaves a row that is already there with its values.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id) VALUES (?, ?)").arg(table), {idObject, id});
    // NeedKey attaches the same key and contour to the row's updates, since a change arrives after
    // this method has returned.
    c.Position(provider, row, {idObject, id},
               ProviderAccess::Table(table)
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update(columns)
                   .NeedKey(key, kontur));
}

namespace {

// The kind's card row of a non-edge element, under the provider given.
void PositionKindCard(MethodContext &c, int idObject, int id, int tip, int kontur, const QString &provider)
{
    // Table and key are found by type, while the provider is given by the caller; that lets
    // Passport position the same row under a second provider name.
    const KindCardTable *k = KindCardOf(tip);
    PositionCardRow(c, CardTableOf(tip), provider, idObject, id, kontur, k ? k->key : "fn_Edit");
}

// Passport(Id, IdObject, IdNetwork, TypeInd): the card rows of an element. An element the object
// lacks gives no rows (the card reports it).
QVariant Passport(MethodContext &c)
{
    c.Need(4);
    const int tip = c.Int(3);
    // Edges are handed over with the whole argument list before anything else is read; the code
    // below deals with point elements alone.
    if (IsEdgeTypeCode(tip))
        return EdgePassport(c);
    const int idObject = ObjectOf(c, 1), id = c.Int(0);
    // The type takes part in the search, so an id that exists under another type counts as missing
    // instead of opening the wrong card.
    const int kontur = KonturOf(c.Db(), idObject, id, tip);
    // The datasets are still positioned, with "WHERE 0" giving columns but no rows, so the client
    // finds each provider it expects and no rows from an earlier call.
    if (kontur < 0) {
        c.Position(kSchema, QStringLiteral("SELECT IdObject, Id, Cod FROM Schem WHERE 0"));
        c.Position(CardProviderOf(tip), QStringLiteral("SELECT IdObject, Id FROM Schem WHERE 0"));
        c.Position(kDop, QStringLiteral("SELECT 0 AS SourceId WHERE 0"));
        return QVariant();
    }
    PositionCardCommonRows(c, idObject, id, kontur, tip);
    PositionKindCard(c, idObject, id, tip, kontur, CardProviderOf(tip));
    // The heat source's and the pumping station's cards read their row as dspPotrSystem.
    if (tip == 71 || tip == 73)
        PositionKindCard(c, idObject, id, tip, kontur, QStringLiteral("dspPotrSystem"));
    // Consumers have more parts to their card than the common rows and their own table; these
    // calls add the outlet, the electric subscriber and the waste producer rows.
    if (tip == 1) {
        PositionConsumerOutlet(c, idObject, id, kontur);
        PositionElectricSubscriberRows(c, idObject, id, kontur);
        PositionWasteProducerSite(c, idObject, id);
    }
    // Called for any point element found, whatever its type; the type is passed on so that the
    // choice is made there.
    PositionWaterCardRows(c, idObject, id, tip, kontur);
    return QVariant();
}

// CheckName(Name, IdNetwork, TypeInd, 1): the elements of that type and network in the session's
// object bearing that name.
QVariant CheckName(MethodContext &c)
{
    c.Need(3);
    // A result of 0 means the name is free. The count doesn't leave out the element being edited,
    // so an element already stored under this name is counted too.
    return c.Db()
        .Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = ? AND IdNetwork = ? AND Tip = ? AND Cod = ?"),
                {c.SessionObject(), c.Int(1), c.Int(2), c.Str(0)})
        .toInt();
}

// Utochnenie(Id, IdObject, 0, 0, Mode): 10 the element's mark into dspDop (no row when unmarked;
// its note changed with full access in the contour), 11 marks it and positions as 10, 12 unmarks.
QVariant Utochnenie(MethodContext &c)
{
    c.Need(5);
    // Modes 1 to 3 list marked elements and are handled elsewhere. They leave before the element
    // lookup below, which would refuse a call that names no element.
    if (c.Int(4) >= 1 && c.Int(4) <= 3) {
        PositionMarkedElements(c);
        return QVariant();
    }
    SqlDb &db = c.Db();
    const int idObject = ObjectOf(c, 1), id = c.Int(0), mode = c.Int(4);
    const int kontur = KonturOf(db, idObject, id);
    if (kontur < 0)
        throw MethodError(QStringLiteral("Элемент %1 не найден").arg(id));
    // Reading needs no key. Registration already asks for the key in modes 11 and 12, but the
    // element's contour is known only here, after the lookup.
    if (mode != utRead && rights::KeyLevel(c.Session(), QString::fromLatin1(kUtochKey), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права отмечать элементы, требующие проверки"));
    // Returns the number of rows deleted, so unmarking an element that had no mark gives 0 and no
    // error.
    if (mode == utUnmark) {
        db.Exec(QStringLiteral("DELETE FROM PassUtoch WHERE IdObject = ? AND Id = ?"), {idObject, id});
        return db.Changes();
    }
    // Runs on into the positioning below, so the caller gets the new row at once and can write its
    // note. OR IGNORE keeps an existing mark, with its note and WhoMarked, when the element is
    // marked again.
    if (mode == utMark)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO PassUtoch (IdObject, Id, WhoMarked) VALUES (?, ?, ?)"),
                {idObject, id, c.Session().UserId()});
    c.Position(kDop, QStringLiteral("SELECT IdObject, Id, CheckInfo FROM PassUtoch WHERE IdObject = ? AND Id = ?"), {idObject, id},
               ProviderAccess::Table(QStringLiteral("PassUtoch"))
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update({QStringLiteral("CheckInfo")})
                   .NeedKey(kUtochKey, kontur));
    return QVariant();
}

// Modes of Images.
enum : int { imDocs = 0, imFile = 1, imDoc = 2, imDelDoc = 3, imNewDoc = 4, imCats = 10, imNewCat = 11, imCat = 12, imDelCat = 13 };
const char *const kImagesKey = "Dat_Images";

// A new per-object id of a documents table.
int NextImagesId(SqlDb &db, const QString &table, int idObject)
{
    // Ids are counted per object: an empty table gives 0 + 1 = 1, ids 1, 2 and 5 give 6. The id of
    // a deleted last row is handed out again, so an id must not be kept as a lasting reference.
    return db.Scalar(QStringLiteral("SELECT IFNULL(MAX(Id), 0) + 1 FROM %1 WHERE IdObject = ?").arg(table), {idObject}).toInt();
}

// The element a category or document row belongs to; refused when there is none.
int ImagesElem(SqlDb &db, const QString &table, int idObject, int id)
{
    // The table name goes into the SQL text, so it must come from the constants in Images and
    // never from an argument of the call.
    const QVariant e = db.Scalar(QStringLiteral("SELECT IdElem FROM %1 WHERE IdObject = ? AND Id = ?").arg(table), {idObject, id});
    if (!e.isValid())
        throw MethodError(table == QLatin1String("PassImages") ? QStringLiteral("Документ %1 не найден").arg(id)
                                                               : QStringLiteral("Категория %1 не найдена").arg(id));
    return e.toInt();
}

// Full access to documents in the element's contour, else a refusal.
int NeedImagesRight(MethodContext &c, int idObject, int elem)
{
    // No type is passed, as documents may belong to an element of any type.
    const int kontur = KonturOf(c.Db(), idObject, elem);
    if (kontur < 0)
        throw MethodError(QStringLiteral("Элемент %1 не найден").arg(elem));
    if (rights::KeyLevel(c.Session(), QString::fromLatin1(kImagesKey), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять документы элемента"));
    // The contour is returned for callers that go on to position a changeable row; those that just
    // delete or insert ignore it.
    return kontur;
}

// Images(Id, Id2, Data, Ext, Mode): the documents of an element and their categories in the
// session's object. The file travels as a byte array of N + 1 bytes whose last is 0.
QVariant Images(MethodContext &c)
{
    c.Need(5);
    SqlDb &db = c.Db();
    // The meaning of id depends on the mode: an element for imDocs, imCats, imNewDoc and imNewCat,
    // a document for imFile, imDoc and imDelDoc, a category for imCat and imDelCat. The object
    // comes from the session, not from an argument as in Passport.
    const int idObject = c.SessionObject(), id = c.Int(0);
    const QString cats = QStringLiteral("PassImageCats"), docs = QStringLiteral("PassImages");
    // Describes a row that may be changed with the documents key in the given contour. The plain
    // lists are positioned without it and so stay read-only.
    auto editable = [&](const QString &table, const QStringList &columns, int kontur) {
        return ProviderAccess::Table(table).KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")}).Update(columns).NeedKey(kImagesKey, kontur);
    };
    switch (c.Int(4)) {
    case imCats:
        c.Position(kDop, QStringLiteral("SELECT Id, IdFrom, Caption FROM PassImageCats WHERE IdObject = ? AND IdElem = ? ORDER BY Id"),
                   {idObject, id});
        break;
    case imDocs:
        // Lists the preview but not FileData, so opening the list doesn't load the files; a file
        // is fetched by imFile when it is wanted.
        c.Position(kDop, QStringLiteral("SELECT Id, IdCat, Caption, PicExt, WhenLoaded, PreviewImg FROM PassImages "
                                        "WHERE IdObject = ? AND IdElem = ? ORDER BY Id"),
                   {idObject, id});
        break;
    case imFile: {
        // The typeof test tells a stored file from a NULL, for which it gives 0. The rowid is
        // selected because the blob is read by rowid, not by the table's own key.
        SqlQuery q(db, QStringLiteral("SELECT rowid, PicExt, typeof(FileData) = 'blob' FROM PassImages WHERE IdObject = ? AND Id = ?"));
        q.BindAll({idObject, id});
        if (!q.Next())
            throw MethodError(QStringLiteral("Документ %1 не найден").arg(id));
        // The three values are copied out before Reset, after which the row can no longer be read.
        const qint64 rowid = q.Value(0).toLongLong();
        const QString ext = q.Value(1).toString();
        const bool stored = q.Value(2).toBool();
        // Ends the SELECT before the blob of the same row is read.
        q.Reset();
        // The file and its closing 0 in one buffer, read once from the table.
        QByteArray bytes = stored ? db.ReadBlob("PassImages", "FileData", rowid, 1) : QByteArray(1, '\0');
        // Sets the closing 0 in the spare byte asked for by the last argument of ReadBlob: a file
        // of 10 bytes travels as 11. A document without a file travels as a single 0, so size() -
        // 1 is never negative.
        bytes[bytes.size() - 1] = '\0';
        // The file and its extension go back through the arguments Data and Ext; the return value
        // of this mode stays empty.
        c.Set(2, bytes);
        c.Set(3, ext);
        break;
    }
    case imDoc: {
        // The id names a document, so the owning element is looked up first and its contour
        // decides whether the row may be changed. Without the right the row can still be read.
        const int kontur = KonturOf(db, idObject, ImagesElem(db, docs, idObject, id));
        c.Position(kDop, QStringLiteral("SELECT IdObject, Id, Caption, WhenLoaded, DopInfo, PicExt, PreviewImg FROM PassImages "
                                        "WHERE IdObject = ? AND Id = ?"),
                   {idObject, id},
                   editable(docs, {QStringLiteral("Caption"), QStringLiteral("DopInfo"), QStringLiteral("PicExt"), QStringLiteral("PreviewImg")},
                            kontur));
        break;
    }
    case imDelDoc:
        // The right is checked on the element that owns the document. A document that doesn't
        // exist is refused inside ImagesElem, before the DELETE.
        NeedImagesRight(c, idObject, ImagesElem(db, docs, idObject, id));
        db.Exec(QStringLiteral("DELETE FROM PassImages WHERE IdObject = ? AND Id = ?"), {idObject, id});
        return db.Changes();
    case imNewDoc: {
        NeedImagesRight(c, idObject, id);
        // The raw argument is tested because conversion would also accept a string as bytes. An
        // empty array is refused since even an empty file carries its closing 0, and the length
        // below is size() - 1.
        const QVariant data = c.Args().at(2);
        if (data.typeId() != QMetaType::QByteArray || data.toByteArray().isEmpty())
            throw MethodError(QStringLiteral("Файл документа не передан"));
        // " .PDF" becomes ".pdf". An empty extension is allowed; otherwise it must start with a
        // dot, hold no slash and be at most 16 characters long, dot included, so "pdf" is refused.
        const QString ext = c.Str(3).trimmed().toLower();
        if (ext.size() > 16 || (!ext.isEmpty() && (!ext.startsWith(QLatin1Char('.')) || ext.contains(QLatin1Char('/')))))
            throw MethodError(QStringLiteral("Неверное расширение файла документа"));
        // Zero or a negative number means the top level and is stored as 0. A real category must
        // belong to the same element, or the document would point into another element's tree.
        const int cat = c.Int(1);
        if (cat > 0 && !db.Scalar(QStringLiteral("SELECT 1 FROM PassImageCats WHERE IdObject = ? AND Id = ? AND IdElem = ?"), {idObject, cat, id}).isValid())
            throw MethodError(QStringLiteral("Категория %1 не найдена").arg(cat));
        // Held in a local until the INSERT is done, because fromRawData below doesn't copy: it
        // shows the same memory less the closing 0, so 11 received bytes are stored as 10.
        const QByteArray bytes = data.toByteArray();
        // The new id is read and used within one transaction, so no other writer can take the same
        // number between the two statements.
        const int newId = db.InTransaction([&] {
            const int n = NextImagesId(db, docs, idObject);
            db.Exec(QStringLiteral("INSERT INTO PassImages (IdObject, Id, IdElem, IdCat, PicExt, WhenLoaded, FileData) "
                                   "VALUES (?, ?, ?, ?, ?, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), ?)"),
                    {idObject, n, id, std::max(cat, 0), ext, QByteArray::fromRawData(bytes.constData(), bytes.size() - 1)});
            return n;
        });
        // The id is given back both in argument 0 and as the result.
        c.Set(0, newId);
        return newId;
    }
    case imNewCat: {
        const int kontur = NeedImagesRight(c, idObject, id);
        // Follows the rule for a document's category: zero or less means the top level, and a
        // parent must be a category of the same element.
        const int parent = c.Int(1);
        if (parent > 0 && !db.Scalar(QStringLiteral("SELECT 1 FROM PassImageCats WHERE IdObject = ? AND Id = ? AND IdElem = ?"), {idObject, parent, id}).isValid())
            throw MethodError(QStringLiteral("Категория %1 не найдена").arg(parent));
        const int n = NextImagesId(db, cats, idObject);
        // The row is stored without a caption; the positioning below makes Caption changeable, and
        // the name is written through it.
        db.Exec(QStringLiteral("INSERT INTO PassImageCats (IdObject, Id, IdElem, IdFrom) VALUES (?, ?, ?, ?)"), {idObject, n, id, std::max(parent, 0)});
        c.Position(kDop, QStringLiteral("SELECT IdObject, Id, IdFrom, Caption FROM PassImageCats WHERE IdObject = ? AND Id = ?"), {idObject, n},
                   editable(cats, {QStringLiteral("Caption")}, kontur));
        break;
    }
    case imCat: {
        const int kontur = KonturOf(db, idObject, ImagesElem(db, cats, idObject, id));
        c.Position(kDop, QStringLiteral("SELECT IdObject, Id, IdFrom, Caption FROM PassImageCats WHERE IdObject = ? AND Id = ?"), {idObject, id},
                   editable(cats, {QStringLiteral("Caption")}, kontur));
        break;
    }
    case imDelCat: {
        NeedImagesRight(c, idObject, ImagesElem(db, cats, idObject, id));
        // Its subcategories and documents move up to its parent.
        return db.InTransaction([&] {
            // Must be read before the row is deleted. If category 5 lies in category 2, its
            // subcategories and documents get 2; if it lies at the top level they get 0 and become
            // top-level themselves.
            const int parent = db.Scalar(QStringLiteral("SELECT IdFrom FROM PassImageCats WHERE IdObject = ? AND Id = ?"), {idObject, id}).toInt();
            db.Exec(QStringLiteral("UPDATE PassImageCats SET IdFrom = ? WHERE IdObject = ? AND IdFrom = ?"), {parent, idObject, id});
            db.Exec(QStringLiteral("UPDATE PassImages SET IdCat = ? WHERE IdObject = ? AND IdCat = ?"), {parent, idObject, id});
            db.Exec(QStringLiteral("DELETE FROM PassImageCats WHERE IdObject = ? AND Id = ?"), {idObject, id});
            // Called straight after the DELETE, so it counts the category and not the rows moved
            // before it.
            return db.Changes();
        });
    }
    }
    return QVariant();
}

// CardShablon(FormName): the printout template of a card kind: the user's own, else a global one;
// empty when there is none.
QVariant CardShablon(MethodContext &c)
{
    c.Need(1);
    // Bound twice, for the filter and for the order. "IdUser = ?" is 1 for the user's own template
    // and 0 for another's, so DESC puts the user's own first; among equals the lowest Id wins.
    const int user = c.Session().UserId();
    return c.Db()
        .Scalar(QStringLiteral("SELECT Params FROM ReportShablons WHERE FormName = ? AND (IdUser = ? OR IsGlobal <> 0) "
                               "ORDER BY IdUser = ? DESC, Id LIMIT 1"),
                {c.Str(0), user, user})
        .toString();
}

} // namespace

// Lists the parameters defined for the element's type, with or without a stored value. The LEFT
// JOIN keeps those without one and gives them an empty text and the number 0, or -1 for type 4,
// where 0 could be taken for a choice. An element that isn't found gives no rows.
void PositionElemDopParams(MethodContext &c)
{
    const int idObject = ObjectOf(c, 1), id = c.Int(0);
    c.Position(kDop,
               QStringLiteral("SELECT p.Id, p.aType, p.Cap, IFNULL(v.sValue, '') AS sValue, IFNULL(v.nValue, "
                              "CASE p.aType WHEN 4 THEN -1 ELSE 0 END) AS nValue, p.ListValues FROM Schem s "
                              "JOIN DopParams p ON p.ObjType = s.Tip "
                              "LEFT JOIN DopParamsValues v ON v.IdObject = s.IdObject AND v.Id = s.Id AND v.IdParam = p.Id "
                              "WHERE s.IdObject = ? AND s.Id = ? ORDER BY p.OrderNum, p.Id"),
               {idObject, id});
}

// Stores the parameter values of an element from the JSON in argument 2 and returns how many rows
// it read. Everything is checked before the first write, so a refused document changes nothing.
int StoreElemDopParams(MethodContext &c)
{
    SqlDb &db = c.Db();
    const int idObject = ObjectOf(c, 1), id = c.Int(0);
    // The type decides which parameters are allowed below, and its absence shows that the object
    // has no such element.
    const QVariant tip = db.Scalar(QStringLiteral("SELECT Tip FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, id});
    if (!tip.isValid())
        throw MethodError(QStringLiteral("Элемент %1 не найден").arg(id));
    const int kontur = KonturOf(db, idObject, id);
    if (rights::KeyLevel(c.Session(), QStringLiteral("Dat_UsersParams"), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять пользовательские параметры"));
    // The document read strictly: every row a parameter of the element's type, finite numbers.
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(c.Str(2).toUtf8(), &err);
    // Taken before the checks without harm: for text that isn't a JSON object, object() is empty,
    // the value is undefined and isArray() fails below.
    const QJsonValue params = doc.object().value(QStringLiteral("Params"));
    if (err.error != QJsonParseError::NoError || !doc.isObject() || !params.isArray())
        throw MethodError(QStringLiteral("Неверный документ пользовательских параметров"));
    // The ids of the parameters that belong to the element's type. Without this set a document
    // could attach values of another type's parameters to the element.
    QSet<int> allowed;
    {
        SqlQuery q(db, QStringLiteral("SELECT Id FROM DopParams WHERE ObjType = ?"));
        q.BindAll({tip});
        while (q.Next())
            allowed.insert(q.Value(0).toInt());
    }
    struct Value
    {
        int param;
        double n;
        QString s;
    };
    QVector<Value> values;
    for (const QJsonValue &v : params.toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue idv = o.value(QStringLiteral("Id")), nv = o.value(QStringLiteral("nValue")), sv = o.value(QStringLiteral("sValue"));
        // A missing or non-numeric Id becomes -1, and an Id such as 3.5 fails the comparison with
        // its floor. nValue and sValue must both be present in each row, even where the parameter
        // uses just one of them.
        const double pid = idv.toDouble(-1);
        if (!v.isObject() || !idv.isDouble() || pid != std::floor(pid) || !allowed.contains(int(pid)) || !nv.isDouble()
            || !std::isfinite(nv.toDouble()) || !sv.isString())
            throw MethodError(QStringLiteral("Неверное значение пользовательского параметра в документе"));
        values.append({int(pid), nv.toDouble(), sv.toString()});
    }
    // One transaction for all rows, so a failure part way leaves the earlier values in place.
    db.InTransaction([&] {
        // Inserts or overwrites by object, element and parameter. Parameters the document doesn't
        // name keep their values, and if one is named twice the later row wins.
        for (const Value &v : values)
            db.Exec(QStringLiteral("INSERT INTO DopParamsValues (IdObject, Id, IdParam, sValue, nValue) VALUES (?, ?, ?, ?, ?) "
                                   "ON CONFLICT (IdObject, Id, IdParam) DO UPDATE SET sValue = excluded.sValue, nValue = excluded.nValue"),
                    {idObject, id, v.param, v.s, v.n});
        return 0;
    });
    return int(values.size());
}

// Positions the two datasets shared by the cards: the element's own row in Schem, changeable with
// the kind's key, and a one-row summary of its heat source and contour in kDop.
void PositionCardCommonRows(MethodContext &c, int idObject, int id, int kontur, int Tip)
{
    SqlDb &db = c.Db();
    QStringList updatable{QStringLiteral("Cod"), QStringLiteral("IdAddr"), QStringLiteral("Geo"), QStringLiteral("DateB"), QStringLiteral("DateE")};
    // Extends the list before it is used in both the SELECT and the update rule. For type 101 it
    // becomes Cod, IdAddr, Geo, DateB, DateE, IsNas.
    updatable << KindSchemaColumns(Tip);
    // The columns outside the update list, such as Tip, IdKontur and IdNetwork, are shown but
    // can't be changed here. WhoUpdated is filled from the session, so a client can't write
    // another user's id.
    c.Position(kSchema, QStringLiteral("SELECT IdObject, Id, Tip, IdKontur, IdNetwork, %1 FROM Schem WHERE IdObject = ? AND Id = ?")
                            .arg(updatable.join(QLatin1String(", "))),
               {idObject, id},
               ProviderAccess::Table(QStringLiteral("Schem"))
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update(updatable)
                   .Fixed(QStringLiteral("WhoUpdated"), c.Session().UserId())
                   .NeedKey(KindSchemaKeyOf(Tip), kontur));
    // These values stand when no source feeds the element, so the summary row still exists with 0
    // and an empty caption.
    int sourceId = 0, sourceTip = 0;
    QString sourceCap;
    // An element may be fed by several sources; the one with the lowest id is shown. With none,
    // MIN gives NULL and no row matches. ?1 is used twice, so two bound values fill three places.
    SqlQuery q(db, QStringLiteral("SELECT s.Id, s.Tip, s.Cod FROM Schem s WHERE s.IdObject = ?1 AND s.Id = (SELECT MIN(g.IdIstok) "
                                  "FROM IstokGraph g WHERE g.IdObject = ?1 AND g.IdElem = ?2)"));
    q.BindAll({idObject, id});
    if (q.Next()) {
        sourceId = q.Value(0).toInt();
        sourceTip = q.Value(1).toInt();
        sourceCap = q.Value(2).toString();
    }
    q.Reset();
    const QString konturCap =
        db.Scalar(QStringLiteral("SELECT Caption FROM Konturs WHERE IdObject = ? AND Id = ?"), {idObject, kontur}).toString();
    // A SELECT without a table gives exactly one row made of the bound values, whether or not a
    // source or a contour caption was found.
    c.Position(kDop, QStringLiteral("SELECT ? AS SourceId, ? AS SourceTip, ? AS SourceCap, ? AS KonturId, ? AS KonturCap"),
               {sourceId, sourceTip, sourceCap, kontur, konturCap});
}

// Ties the method names to their functions and access rules. A new mode of Utochnenie or Images
// needs a rule here as well as a branch in the method.
void RegisterCardMethods(MethodRegistry &r)
{
    // The 1 is the place of the object id in the argument list, the same one Passport and
    // Utochnenie read through ObjectOf.
    const MethodAccess read = MethodAccess::Object(1);
    r.Add(QStringLiteral("Passport"), read, Passport);
    r.Add(QStringLiteral("CheckName"), MethodAccess::LoggedIn(), CheckName);
    // The 4 is the place of the mode argument, as in c.Int(4). Reading modes need access to the
    // object; marking and unmarking need the key as well.
    r.Add(QStringLiteral("Utochnenie"),
          MethodRule::PerMode(4, {{1, read}, {2, read}, {3, read}, {utRead, read},
                                  {utMark, read.AndKey(kUtochKey, AccLevel::Edit)},
                                  {utUnmark, read.AndKey(kUtochKey, AccLevel::Edit)}}),
          Utochnenie);
    const MethodAccess logged = MethodAccess::LoggedIn();
    r.Add(QStringLiteral("CardShablon"), logged, CardShablon);
    // A first test of the key that doesn't know the element; NeedImagesRight repeats it for the
    // element's contour.
    const MethodAccess write = MethodAccess::LoggedIn().AndKey(kImagesKey, AccLevel::Edit);
    r.Add(QStringLiteral("Images"),
          MethodRule::PerMode(4, {{imDocs, logged}, {imFile, logged}, {imDoc, logged}, {imDelDoc, write}, {imNewDoc, write},
                                  {imCats, logged}, {imNewCat, write}, {imCat, logged}, {imDelCat, write}}),
          Images);
}

namespace {

// Encodes the picture into memory: the buffer writes straight into the byte array, which is then
// returned.
QByteArray DemoImageBytes(const QImage &Img, const char *Format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    Img.save(&buf, Format);
    return bytes;
}

// A one-page PDF with a line of text.
QByteArray DemoPdf()
{
    QByteArray pdf = "%PDF-1.4\n";
    // The byte position at which each object starts, needed for the cross-reference table at the
    // end of the PDF.
    QVector<int> offsets;
    const QByteArray stream = "BT /F1 18 Tf 40 760 Td (Velmor demo) Tj ET";
    // The place in the list is the object's number, and references such as "4 0 R" rely on it: 1
    // catalogue, 2 page tree, 3 page, 4 text, 5 font. Moving an entry means changing the
    // references to it.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended. The header line is 9 bytes long, so the first
        // offset is 9.
        offsets << int(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = int(pdf.size());
    // Counts the five objects and the free entry 0 that opens the table, which makes 6. The
    // trailer's /Size below must give the same number.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // The format wants entries of exactly 20 bytes: ten digits, then ten more characters with the
    // space before the line end. Offset 9 becomes "0000000009 00000 n" followed by a space and a
    // line feed.
    for (int o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A drawing of an outline and its diagonal.
QByteArray DemoDxf()
{
    QByteArray dxf = "0\nSECTION\n2\nENTITIES\n";
    // Start and end points as x1, y1, x2, y2: the four sides of a 100 by 60 rectangle, then the
    // diagonal from the origin.
    const double lines[][4] = {{0, 0, 100, 0}, {100, 0, 100, 60}, {100, 60, 0, 60}, {0, 60, 0, 0}, {0, 0, 100, 60}};
    // DXF is made of pairs of lines, a group code and its value: 8 is the layer, 10 and 20 the
    // start point, 11 and 21 the end point.
    for (const auto &l : lines)
        dxf += "0\nLINE\n8\n0\n10\n" + QByteArray::number(l[0]) + "\n20\n" + QByteArray::number(l[1]) + "\n11\n" +
               QByteArray::number(l[2]) + "\n21\n" + QByteArray::number(l[3]) + "\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    return dxf;
}

} // namespace

// Fills the cards of an object with demo data. The network must already be in Schem, because
// elements are found there by type and name; where one is missing, its statement changes nothing.
void SeedDemoCards(SqlDb &db, int idObject)
{
    // The global printout templates of the cards, owned by the administrators' demo user.
    const QDir reports(QStringLiteral(":/cardreports"));
    // Sorted by name, so the templates get their ids in a fixed order. The file name without its
    // last suffix becomes FormName, the value CardShablon searches by.
    for (const QString &name : reports.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile f(reports.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            db.Exec(QStringLiteral("INSERT INTO ReportShablons (Caption, IsGlobal, IdUser, Params, FormName) VALUES (?, 1, 1, ?, ?)"),
                    {QStringLiteral("Паспорт элемента (%1)").arg(QFileInfo(name).completeBaseName()), QString::fromUtf8(f.readAll()),
                     QFileInfo(name).completeBaseName()});
    }
    // User parameters of consumers, one of each kind, with the values of the first consumer.
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM DopParams WHERE ObjType = 1")).isValid()) {
        // Parameters belong to a type and not to an object, so they are added once. The documents
        // and values below lie in the same branch and are therefore made just for the object
        // seeded at that time.
        db.Exec(QStringLiteral("INSERT INTO DopParams (ObjType, Cap, aType, OrderNum, ListValues) VALUES "
                               "(1, 'Ответственный', 0, 1, ''), (1, 'Площадь, м2', 1, 2, ''), (1, 'Дата обследования', 2, 3, ''), "
                               "(1, 'Есть ИТП', 3, 4, ''), (1, 'Категория', 4, 5, 'Жилой#Общественный#|Промышленный объект|')"));
        // With no consumers MIN gives NULL, which reads as 0; the tests for potr > 0 then skip the
        // documents and values.
        const int potr = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = ? AND Tip = 1"), {idObject}).toInt();
        // Its documents: a photograph and a PDF in "Фото", a drawing at the top level.
        if (potr > 0) {
            QImage photo(160, 120, QImage::Format_RGB32);
            photo.fill(QColor(120, 160, 210));
            QPainter p(&photo);
            p.fillRect(QRect(40, 50, 80, 70), QColor(150, 90, 60));
            // The painter must let go of the image before it is scaled and encoded below.
            p.end();
            // Scaled without keeping the proportions: 160 by 120 becomes a square of 70 by 70, the
            // same size as the blank preview.
            QImage preview = photo.scaled(70, 70);
            // A white preview for the PDF and the drawing, which have no picture of their own
            // here.
            QImage blank(70, 70, QImage::Format_RGB32);
            blank.fill(Qt::white);
            // The ids are fixed: category 1 here and documents 1 to 3 below, so the object must
            // have none yet. NextImagesId then goes on with category 2 and document 4.
            db.Exec(QStringLiteral("INSERT INTO PassImageCats (IdObject, Id, IdElem, IdFrom, Caption) VALUES (?, 1, ?, 0, 'Фото')"), {idObject, potr});
            // FileData takes the plain file without the closing 0, which Images adds when it sends
            // the file.
            const QString insert = QStringLiteral("INSERT INTO PassImages (IdObject, Id, IdElem, IdCat, Caption, PicExt, WhenLoaded, DopInfo, "
                                                  "PreviewImg, FileData) VALUES (?, ?, ?, ?, ?, ?, '2024-04-01 10:00:00', '', ?, ?)");
            db.Exec(insert, {idObject, 1, potr, 1, QStringLiteral("Фасад"), QStringLiteral(".jpg"), DemoImageBytes(preview, "BMP"),
                             DemoImageBytes(photo, "JPG")});
            db.Exec(insert, {idObject, 2, potr, 1, QStringLiteral("Акт обследования"), QStringLiteral(".pdf"),
                             DemoImageBytes(blank, "BMP"), DemoPdf()});
            // Category 0 puts the drawing at the top level, beside the category that holds the
            // other two.
            db.Exec(insert, {idObject, 3, potr, 0, QStringLiteral("План ввода"), QStringLiteral(".dxf"), DemoImageBytes(blank, "BMP"), DemoDxf()});
        }
        // One INSERT gives the consumer a value for each parameter of type 1. The CASE picks by
        // aType: type 0 gets a text, types 1 to 4 get a number, and the unused half is '' or 0.
        if (potr > 0)
            db.Exec(QStringLiteral("INSERT INTO DopParamsValues (IdObject, Id, IdParam, sValue, nValue) "
                                   "SELECT ?, ?, Id, CASE aType WHEN 0 THEN 'Петров П. П.' ELSE '' END, "
                                   "CASE aType WHEN 1 THEN 1250.5 WHEN 2 THEN 45000 WHEN 3 THEN 1 WHEN 4 THEN 1 ELSE 0 END "
                                   "FROM DopParams WHERE ObjType = 1"),
                    {idObject, potr});
    }
    // Pipe equipment: З-1 with the catalogue's first type on both sides, Ш-1 with its diameter
    // calculation kept, У-1 with a note.
    db.Exec(QStringLiteral("UPDATE ZadInfo SET Pod = 1, Obr = 1, MarkaP = 1, MarkaO = 1, DiamP = 200, DiamO = 200, PrisoedP = 1, "
                           "PrisoedO = 1 WHERE IdObject = ?1 AND Id IN (SELECT Id FROM Schem WHERE IdObject = ?1 AND Tip = 10 AND Cod = 'З-1')"),
            {idObject});
    // OR REPLACE drops an existing row and writes a new one, so columns not listed here return to
    // their defaults. The UPDATE of ZadInfo above, in contrast, changes a row only if it exists.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO ShaibaInfo (IdObject, Id, Diam, DiamSh, IsNaladka, PlaceSetup, IsCalcDiam, Perepad, DopInfo) "
                           "SELECT IdObject, Id, 45, 45, 1, 0, 1, 7.5, '' FROM Schem WHERE IdObject = ? AND Tip = 12 AND Cod = 'Ш-1'"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO UzInfo (IdObject, Id, DopInfo) SELECT IdObject, Id, 'Узел ответвления на магистрали' "
                           "FROM Schem WHERE IdObject = ? AND Tip = 4 AND Cod = 'У-1'"),
            {idObject});
    // OR IGNORE, unlike the REPLACE above, keeps a mark the element already has. The row is the
    // one Utochnenie reads back in mode 10.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO PassUtoch (IdObject, Id, CheckInfo) SELECT IdObject, Id, 'Уточнить тип камеры на месте' "
                           "FROM Schem WHERE IdObject = ? AND Tip = 3 AND Cod = 'ТК-3'"),
            {idObject});
}
