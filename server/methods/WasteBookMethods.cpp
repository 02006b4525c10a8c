// The waste dictionaries as book methods: container types and waste types (Id, 0, Mode) with
// list 1, create 2 (the entry is stored at once and positioned), read 3, delete 5; operators
// (Id, Mode) with the same modes. The waste types' list mode is also the main window's selector.
// The same two methods keep the lists of a waste element (Item, Element, Mode): 9 the entries
// offered, 10 the element's list, 11 a new entry positioned for its volume or count, 15 delete.
#include "RefBookTable.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "SchemDemoData.h"
#include "db/SqlDb.h"

namespace {
using O = TBookOp;

// The key that changes the lists of a waste element of type tip; none for other types.
const char *WasteListKey(int tip)
{
    // A type without a case here is refused by WasteListKontur, so a new kind of waste element
    // needs its key added before modes 11 and 15 will work on it.
    switch (tip) {
    case 1: return "Dat_PotrTKO_Main";
    case 201: return "Dat_TKO_Konteiner_Main";
    case 202: return "Dat_TKO_Keeper_Main";
    case 203: return "Dat_TKO_Neutralizer_Main";
    case 204: return "Dat_TKO_Utiler_Main";
    case 205: return "Dat_TKO_Import_Main";
    default: return nullptr;
    }
}

// The waste element's contour when the session may change its lists; else a refusal.
int WasteListKontur(MethodContext &c, int idObject, int elem)
{
    // Ids are looked up within the object, so an element of another object is reported as not
    // found.
    SqlQuery q(c.Db(), QStringLiteral("SELECT Tip, IdKontur FROM Schem WHERE IdObject = ? AND Id = ?"));
    q.BindAll({idObject, elem});
    if (!q.Next())
        throw MethodError(QStringLiteral("Элемент %1 не найден").arg(elem));
    const int tip = q.Value(0).toInt(), kontur = q.Value(1).toInt();
    // The query is finished before the rights lookup; tip and kontur are already copied out, and
    // nothing may be read from q after this.
    q.Reset();
    const char *key = WasteListKey(tip);
    if (!key)
        throw MethodError(QStringLiteral("Элемент %1 не относится к сети сбора ТКО").arg(elem));
    // The level is taken for the element's own contour, so the same user may edit one element's
    // lists and not another's. Any level from Edit upwards passes.
    if (rights::KeyLevel(c.Session(), QString::fromLatin1(key), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять списки элемента"));
    // Both callers here ignore the contour and rely only on the exceptions.
    return kontur;
}

// The element modes of both books: the waste classes with a volume (TKO_ElemTypes) or the
// placed containers with a count (TKO_ElemKonteiners).
QVariant WasteElemList(MethodContext &c, const TBookMethod &b, int mode)
{
    c.Need(3);
    // The table name of the book decides everything that differs between the two dictionaries: the
    // list table and the wording of refusals. Any book other than TKO_Types is treated as the
    // containers, so a third book needs its own branch.
    const bool classes = QLatin1String(b.Table) == QLatin1String("TKO_Types");
    // Table names cannot be bound as parameters, so they are put in with arg; they come from
    // literals in this code, while all ids from the call are bound.
    const QString list = classes ? QStringLiteral("TKO_ElemTypes") : QStringLiteral("TKO_ElemKonteiners");
    const QString types = QString::fromLatin1(b.Table);
    // The object is the session's and is not an argument. The item is a dictionary id in mode 11
    // but the id of a list row in mode 15; modes 9 and 10 do not use it.
    const int idObject = c.SessionObject(), item = c.Int(0), elem = c.Int(1);
    SqlDb &db = c.Db();
    switch (mode) {
    case 9:
        // Types already in the element's list are left out, which matches the duplicate refusal in
        // mode 11.
        c.Position(kDop, QStringLiteral("SELECT t.Id, t.Caption FROM %1 t WHERE t.Id NOT IN (SELECT IdType FROM %2 "
                                        "WHERE IdObject = ? AND IdElem = ?) ORDER BY t.Caption, t.Id").arg(types, list),
                   {idObject, elem});
        return QVariant();
    case 10:
        // The row id returned here is the one mode 15 expects as its item. The inner join hides a
        // list row whose dictionary entry no longer exists.
        c.Position(kDop, QStringLiteral("SELECT e.Id, t.Caption, e.Quant FROM %1 e JOIN %2 t ON t.Id = e.IdType "
                                        "WHERE e.IdObject = ? AND e.IdElem = ? ORDER BY e.Id").arg(list, types),
                   {idObject, elem});
        return QVariant();
    case 11: {
        // Throws when the element is unknown, is of the wrong type or may not be edited, so it has
        // to come before the INSERT.
        WasteListKontur(c, idObject, elem);
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM %1 WHERE Id = ?").arg(types), {item}).isValid())
            throw MethodError(classes ? QStringLiteral("Класс отходов %1 не найден").arg(item)
                                      : QStringLiteral("Тип контейнера %1 не найден").arg(item));
        // An element holds each type at most once; a larger amount goes into Quant, not into a
        // second row.
        if (db.Scalar(QStringLiteral("SELECT 1 FROM %1 WHERE IdObject = ? AND IdElem = ? AND IdType = ?").arg(list), {idObject, elem, item}).isValid())
            throw MethodError(classes ? QStringLiteral("Этот класс отходов уже есть в списке элемента")
                                      : QStringLiteral("Этот тип контейнера уже есть на площадке"));
        // The row is stored at once with Quant unset, and the client fills it in through the
        // position opened below. If the client gives up, the row remains until mode 15 removes it.
        db.Exec(QStringLiteral("INSERT INTO %1 (IdObject, IdElem, IdType, Quant) VALUES (?, ?, ?, NULL)").arg(list), {idObject, elem, item});
        // Must be read right after the INSERT, before another insert on this connection changes
        // it.
        const int id = int(db.LastInsertId());
        // Only Quant is writable, so the client cannot move the row to another element or type. No
        // key is named because WasteListKontur has already tested the rights.
        c.Position(kDop, QStringLiteral("SELECT Id, Quant FROM %1 WHERE Id = ?").arg(list), {id},
                   ProviderAccess::Table(list).Update({QStringLiteral("Quant")}).CheckedByMethod());
        return id;
    }
    case 15:
        // A row that is gone or belongs to another element answers 0 without a refusal. This match
        // also lets the DELETE below go by id alone.
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM %1 WHERE Id = ? AND IdObject = ? AND IdElem = ?").arg(list), {item, idObject, elem}).isValid())
            return 0;
        WasteListKontur(c, idObject, elem);
        db.Exec(QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(list), {item});
        return db.Changes();
    }
    // The book table sends only modes 9, 10, 11 and 15 here; another mode would get an empty
    // answer.
    return QVariant();
}

const std::vector<TBookMethod> &WasteBooks()
{
    // The numbers after dspDop follow the argument order: 0, 2 for (Id, 0, Mode) and 0, 1 for the
    // operators' (Id, Mode). In the element modes the middle argument carries the element. Modes
    // marked Custom go to WasteElemList, so a mode added to its switch must be listed here too.
    // TKO_Types brings its own INSERT, which starts an entry with an empty caption and the colour
    // 0xFFFFFF, white.
    static const std::vector<TBookMethod> books = {
        {"TKO_KonteinerTypes", "TKO_KonteinerTypes", "Spravochnik_TKO_Konteiners", "dspDop", 0, 2,
         "Caption,Producer,Material,Volume,Length,Width,Height,Zagruzka,HazLid", "Caption, Id", nullptr, nullptr,
         {{1, O::List}, {2, O::New}, {3, O::Read}, {5, O::Delete}, {9, O::Custom}, {10, O::Custom}, {11, O::Custom}, {15, O::Custom}},
         WasteElemList},
        {"TKO_Types", "TKO_Types", "Spravochnik_TKO_Types", "dspDop", 0, 2, "Cod,Caption,Class,DopInfo,Color", "Id", nullptr,
         "Uchastki.UchType",
         {{1, O::List}, {2, O::New}, {3, O::Read}, {5, O::Delete}, {9, O::Custom}, {10, O::Custom}, {11, O::Custom}, {15, O::Custom}},
         WasteElemList, -1, nullptr,
         "INSERT INTO TKO_Types (Caption, Color) VALUES ('', 16777215)"},
        {"TKO_Operators", "TKO_Operators", "Spravochnik_TKO_Operators", "dspDop", 0, 1, "Cap,Adres,Contact,Phone,DopInfo,Color",
         "Cap, Id", nullptr, nullptr, {{1, O::List}, {2, O::New}, {3, O::Read}, {5, O::Delete}}, nullptr},
    };
    return books;
}
} // namespace

void RegisterWasteBookMethods(MethodRegistry &r)
{
    // The table is a function static, so the reference stays valid for the rest of the program.
    RegisterBookTable(r, WasteBooks());
}

void SeedDemoWasteBooks(SqlDb &db)
{
    // SeedDemoWasteCards finds the first two types by these exact captions; renaming one here
    // would drop it from the demo site's list.
    db.Exec(QStringLiteral("INSERT INTO TKO_KonteinerTypes (Caption, Producer, Material, Volume, Length, Width, Height, Zagruzka, HazLid) "
                           "VALUES ('МКК-1,1', 'ООО «Контейнер»', 'Пластик', 1.1, 1370, 1070, 1340, 1, 1), "
                           "('Бункер 8 м3', 'ЗАО «Металлист»', 'Сталь', 8, 3500, 2000, 1700, 2, 0), "
                           "('Евроконтейнер 0,77', 'ООО «Контейнер»', 'Оцинкованная сталь', 0.77, 1260, 770, 1325, 0, 1)"));
    // Only updates, so the waste types must already exist. The ELSE branches keep the code and
    // class of every other type as they were.
    db.Exec(QStringLiteral("UPDATE TKO_Types SET Cod = CASE Caption WHEN 'Смешанные отходы' THEN '7 33 100 01 72 4' "
                           "WHEN 'Пластик' THEN '4 34 110 02 29 5' WHEN 'Бумага' THEN '4 05 122 02 60 5' ELSE Cod END, "
                           "Class = CASE Caption WHEN 'Смешанные отходы' THEN 4 WHEN 'Пластик' THEN 5 WHEN 'Бумага' THEN 5 ELSE Class END"));
    // The cards take the operator with the lowest id, so this must run before SeedDemoWasteCards.
    db.Exec(QStringLiteral("INSERT INTO TKO_Operators (Cap, Adres, Contact, Phone, DopInfo, Color) VALUES "
                           "('ООО «Чистый город»', 'г. Велмор, ул. Северная, 10', 'Морозов А. А.', '8 (4822) 70-80-90', 'Региональный оператор', 32768), "
                           "('АО «Экотранс»', 'г. Велмор, ул. Южная, 15', 'Зайцева Л. М.', '8 (4822) 71-81-91', '', 16711680)"));
}

void SeedDemoWasteCards(SqlDb &db, int idObject)
{
    // An export point beside ИП-1 (which imports), drawn from its direction.
    {
        // Without ИП-1 in the scheme there is no position to start from, and the export point is
        // not drawn.
        SqlQuery q(db, QStringLiteral("SELECT XMin, YMin, IdKontur, IdLayer FROM Schem WHERE IdObject = ? AND Tip = 205 AND Cod = 'ИП-1'"));
        q.BindAll({idObject});
        if (q.Next()) {
            ElementRowWriter::Row x;
            x.id = 13900;
            x.tip = 205;
            x.kontur = q.Value(2).toInt();
            x.layer = q.Value(3).toInt();
            x.network = 5;
            x.cod = QStringLiteral("ЭП-1");
            // Placed 80 units along X from the import point, at the same Y: a point at (100, 50)
            // gives (180, 50).
            x.points = {TRealPoint{q.Value(0).toDouble() + 80, q.Value(1).toDouble()}};
            // The SELECT on Schem is closed before the writer adds a row; all its values must be
            // in x by then.
            q.Reset();
            ElementRowWriter w(db, idObject);
            w.Add(x);
        }
    }
    // Among elements of type 205, Vid tells the directions apart: 1 for the export point 13900, 0
    // for the import points.
    db.Exec(QStringLiteral("UPDATE Schem SET Vid = CASE Id WHEN 13900 THEN 1 ELSE 0 END WHERE IdObject = ? AND Tip = 205"), {idObject});
    // MIN picks the lowest id when several elements fit. With no match it still returns a row
    // holding NULL, so the result is then a null value and not an error.
    const auto elem = [&](int tip, const char *cod) {
        return db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = ? AND Tip = ? AND (? = '' OR Cod = ?)"),
                         {idObject, tip, QString::fromUtf8(cod), QString::fromUtf8(cod)});
    };
    const QVariant kp1 = elem(201, "КП-1"), kp2 = elem(201, "КП-2"), ip1 = elem(205, "ИП-1");
    const QVariant producer = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = ? AND Tip = 1 AND IdNetwork = 5"), {idObject});
    // КП-1: a mesh fence, no owner chosen ("Не задано"), the first operator; КП-2: nothing chosen.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO TKO_KonteinerInfo (IdObject, Id, Zabor, Prin, Operator, DopInfo) VALUES "
                           "(?, ?, 1, 0, (SELECT MIN(Id) FROM TKO_Operators), 'Во дворе'), (?, ?, 0, -1, -1, '')"),
            {idObject, kp1, idObject, kp2});
    // Adds a row for each of the two captions found in the dictionary: МКК-1,1 matches the pattern
    // and gets 4, the other gets 1.
    db.Exec(QStringLiteral("INSERT INTO TKO_ElemKonteiners (IdObject, IdElem, IdType, Quant) "
                           "SELECT ?, ?, Id, CASE WHEN Caption LIKE 'МКК%' THEN 4 ELSE 1 END FROM TKO_KonteinerTypes "
                           "WHERE Caption IN ('МКК-1,1', 'Бункер 8 м3')"),
            {idObject, kp1});
    // The first row is the import point's, with the lowest operator id; the second is the export
    // point's, with operator 0.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO TKO_ImportInfo (IdObject, Id, Region, Operator, Dogovor, DopInfo) VALUES "
                           "(?, ?, 'Тверская область', (SELECT MIN(Id) FROM TKO_Operators), 'Д-5/2024', ''), "
                           "(?, 13900, 'Московская область', 0, '', '')"),
            {idObject, ip1, idObject});
    // The producer and the import point get the same two classes: 1.5 of mixed waste and 0.25 of
    // plastic.
    for (const QVariant &e : {producer, ip1})
        db.Exec(QStringLiteral("INSERT INTO TKO_ElemTypes (IdObject, IdElem, IdType, Quant) "
                               "SELECT ?, ?, Id, CASE Caption WHEN 'Смешанные отходы' THEN 1.5 ELSE 0.25 END FROM TKO_Types "
                               "WHERE Caption IN ('Смешанные отходы', 'Пластик')"),
                {idObject, e});
}

void PositionWasteProducerSite(MethodContext &c, int idObject, int id)
{
    // An unknown element or network gives an invalid value, which toInt turns into 0, so the
    // function then returns below without positioning anything.
    const int base = c.Db()
                         .Scalar(QStringLiteral("SELECT n.IdBase FROM Schem s JOIN NetworkTypes n ON n.Id = s.IdNetwork "
                                                "WHERE s.IdObject = ? AND s.Id = ?"),
                                 {idObject, id})
                         .toInt();
    if (base != 4)
        return;
    // For these elements Vid holds the id of a container site, unlike type 205, where it is a
    // direction. The join on Tip 201 leaves the result empty when Vid names no such site in the
    // same object.
    c.Position(kUchastki, QStringLiteral("SELECT k.Id, k.Cod FROM Schem p JOIN Schem k ON k.IdObject = p.IdObject AND k.Id = p.Vid "
                                         "AND k.Tip = 201 WHERE p.IdObject = ? AND p.Id = ?"),
               {idObject, id});
}
