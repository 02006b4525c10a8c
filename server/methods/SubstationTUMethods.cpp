// The connection business of a transformer substation: EL_Passp_TU (Id, IdParent, IdTab, Mode).
// Modes 0..3 the technical conditions (EL_TU), 10..13 the additional conditions of the condition
// IdTab (EL_DopTU), 20..23 the connection requests (EL_ZPrisoed): 0 the list of the substation
// IdParent, 1 a new record positioned for writing, 2 one record (read by its id alone when
// IdParent is 0; writable when the substation may be changed), 3 deletes one (a condition takes
// its additional conditions along). Records are rows of the session's object; reads need that
// object open, changes "Dat_ELECTRO_TP" at Edit level in the substation's contour. The JSON texts
// ("Pivots", "Stages") are kept as sent.
#include "Access.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

// Runs four actions (list, add, open, delete) over three kinds of records with one body of code.
// EL_Passp_TU splits the mode into a kind and an action, and RunTURecords builds its SQL from the
// TTURecords constant of that kind. The kinds are told apart by the address of these constants, so
// they must be passed on by reference and never copied. OwnedBy supplies the link to the
// substation, and the edit right is tested before a write or before a record is opened as
// writable. The last function fills the demo substation with sample records.
const QString kTuKey = QStringLiteral("Dat_ELECTRO_TP");
constexpr int kTuSubstationTip = 301;

// One kind of record: its table, the fields the client writes, the list's columns.
struct TTURecords
{
    const char *Table;
    // Used both as the SELECT columns of a single record and as its writable fields. Names are
    // split at commas without trimming, so write no spaces between them.
    const char *Fields;
    const char *List;
};

const TTURecords kConditions{"EL_TU",
                             "aDate,IsReady,Organisation,Declarer,Number,MaxPower,NadCat,UClass,YearIn,Pivots,MainIst,ReservIst,DopInfo,"
                             "GearsName,ObjectsName,WorkSet,WorkZayav,SrokTU,Executor",
                             "Id,Organisation,Declarer,Number,aDate,Executor,IsReady"};
// IdTab is left out of the writable fields, so an additional condition cannot be moved to another
// technical condition by an edit; PositionTURecord selects it separately for reading.
const TTURecords kAdditional{"EL_DopTU", "Srok,Events,SrokYears,Executor,DopInfo", "Id,IdTab,Events,Srok,SrokYears,Executor"};
const TTURecords kRequests{"EL_ZPrisoed",
                           "Date,DeclarerFIO,DeclarerPhone,DeclarerAddress,EPUCategory,NumPoints,N1Power,N2Power,Harakter,NeedBron,"
                           "Stages,DopInfo,EPUCaptions,EPUAddress,TehMin,Postavzhik,EveningKoef,Reason",
                           "Id,Date,DeclarerFIO,DeclarerAddress"};

QStringList TuSplit(const char *s)
{
    return QString::fromLatin1(s).split(QLatin1Char(','));
}

// Empty when the session may change the substation's records; else the refusal.
QString SubstationEditRefusal(MethodContext &c, int object, int idParent)
{
    // The Tip is part of the search, so an element of another kind counts as a missing substation.
    const QVariant k = c.Db().Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"),
                                     {object, idParent, kTuSubstationTip});
    // The right first: a role that may not change tells nothing of what exists.
    if (rights::KeyLevel(c.Session(), kTuKey, k.isValid() ? k.toInt() : 0) < 2)
        return AccessDeniedPrefix + QStringLiteral("нет права на изменение данных подстанции");
    if (!k.isValid())
        return QStringLiteral("Подстанция не найдена");
    return QString();
}

void NeedSubstationEdit(MethodContext &c, int object, int idParent)
{
    const QString refusal = SubstationEditRefusal(c, object, idParent);
    if (!refusal.isEmpty())
        throw MethodError(refusal);
}

// The condition on a record (alias r) that it belongs to the substation (the additional
// conditions through their technical condition); its one parameter is the substation.
QString OwnedBy(const TTURecords &R)
{
    // Ids are counted per object, so the subquery must compare IdObject as well: condition 5 of
    // one object is not condition 5 of another. The statement that takes this text must name its
    // table r.
    return &R == &kAdditional ? QStringLiteral("r.IdTab IN (SELECT t.Id FROM EL_TU t WHERE t.IdObject = r.IdObject AND t.IdParent = ?)")
                              : QStringLiteral("r.IdParent = ?");
}

// Positions one record: writable, and then only the substation's own, when Writable.
void PositionTURecord(MethodContext &c, const TTURecords &R, int object, int id, int idParent, bool writable)
{
    const QStringList fields = TuSplit(R.Fields);
    const QString extra = &R == &kAdditional ? QStringLiteral("r.IdTab, ") : QString();
    // The separator carries the alias to each further field, and the first gets it from the
    // pattern. For additional conditions this gives r.IdObject, r.Id, r.IdTab, r.Srok, r.Events
    // and so on; for the other kinds the extra part is empty.
    QString sql = QStringLiteral("SELECT r.IdObject, r.Id, %1r.%2 FROM %3 r WHERE r.IdObject = ? AND r.Id = ?")
                      .arg(extra, fields.join(QStringLiteral(", r.")), QString::fromLatin1(R.Table));
    QVariantList params{object, id};
    if (writable) {
        // With this clause a record of another substation gives no row at all, so the right tested
        // for one substation cannot open another's record for writing. Its placeholder comes last,
        // hence the parameter added at the end.
        sql += QStringLiteral(" AND ") + OwnedBy(R);
        params << idParent;
    }
    // CheckedByMethod names no key here, so a caller may pass writable = true only after testing
    // the edit right. Both key fields are needed, since Id alone does not tell objects apart.
    c.Position(kSpisok, sql, params,
               writable ? ProviderAccess::Table(QLatin1String(R.Table))
                              .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                              .Update(fields)
                              .CheckedByMethod()
                        : ProviderAccess::ReadOnly());
}

QVariant RunTURecords(MethodContext &c, const TTURecords &R, int op)
{
    const int id = c.Int(0), idParent = c.Int(1), idTab = c.Int(2);
    // The object comes from the session and not from an argument, so each statement below stays
    // within the open object.
    const int object = c.SessionObject();
    SqlDb &db = c.Db();
    const QString table = QString::fromLatin1(R.Table);
    const bool additional = &R == &kAdditional;
    switch (op) {
    case 0: {
        // Mode 10 for substation 7 and condition 15 binds object, 7, 15: OwnedBy takes the
        // substation and the added clause the condition. The other kinds stop after the
        // substation.
        const QString sql = QStringLiteral("SELECT r.%1 FROM %2 r WHERE r.IdObject = ? AND %3%4 ORDER BY r.Id")
                                .arg(TuSplit(R.List).join(QStringLiteral(", r.")), table, OwnedBy(R),
                                     additional ? QStringLiteral(" AND r.IdTab = ?") : QString());
        QVariantList params{object, idParent};
        if (additional)
            params << idTab;
        c.Position(kSpisok, sql, params);
        return QVariant();
    }
    case 1: {
        NeedSubstationEdit(c, object, idParent);
        // The condition must belong to the substation whose right was just tested. Otherwise the
        // new row would hang under a foreign condition, and OwnedBy would not find it when it is
        // positioned below.
        if (additional && !db.Scalar(QStringLiteral("SELECT 1 FROM EL_TU WHERE IdObject = ? AND Id = ? AND IdParent = ?"), {object, idTab, idParent})
                               .isValid())
            throw MethodError(QStringLiteral("Технические условия не найдены"));
        // Finding the number and using it are kept in one transaction. Ids run per object within
        // each table: a maximum of 15515 gives 15516, and an object without records starts at 1.
        const int newId = db.InTransaction([&] {
            const int n = db.Scalar(QStringLiteral("SELECT IFNULL(MAX(Id), 0) + 1 FROM %1 WHERE IdObject = ?").arg(table), {object}).toInt();
            // Only the link to the parent is written, IdTab for an additional condition and
            // IdParent for the others; the client fills in the remaining fields through the
            // positioned record.
            db.Exec(QStringLiteral("INSERT INTO %1 (IdObject, Id, %2) VALUES (?, ?, ?)").arg(table, additional ? QStringLiteral("IdTab") : QStringLiteral("IdParent")),
                    {object, n, additional ? idTab : idParent});
            return n;
        });
        PositionTURecord(c, R, object, newId, idParent, true);
        return newId;
    }
    case 2:
        // A refusal is not an error here, it just makes the record read-only. With IdParent 0 the
        // right is not looked up at all.
        PositionTURecord(c, R, object, id, idParent, idParent != 0 && SubstationEditRefusal(c, object, idParent).isEmpty());
        return QVariant();
    case 3: {
        NeedSubstationEdit(c, object, idParent);
        return db.InTransaction([&] {
            // The additional conditions go first, because they are found through their condition
            // in EL_TU; once that row is gone the subquery would match nothing. The substation is
            // tested here too, so a condition of another substation, which the delete below leaves
            // alone, keeps its additional conditions.
            if (&R == &kConditions)
                db.Exec(QStringLiteral("DELETE FROM EL_DopTU WHERE IdObject = ? AND IdTab IN (SELECT Id FROM EL_TU WHERE IdObject = ? AND Id = ? AND "
                                       "IdParent = ?)"),
                        {object, object, id, idParent});
            // The alias is needed because OwnedBy writes its clause for r.
            db.Exec(QStringLiteral("DELETE FROM %1 AS r WHERE r.IdObject = ? AND r.Id = ? AND %2").arg(table, OwnedBy(R)), {object, id, idParent});
            // Counts the last statement only: a condition deleted with two additional ones returns
            // 1, and an id that is not the substation's returns 0.
            return db.Changes();
        });
    }
    }
    // Reached when the units digit is 4 to 9, for example by mode 14; the four known actions have
    // all returned above.
    throw MethodError(QStringLiteral("Неизвестный режим записей подстанции: %1").arg(op));
}

QVariant EL_Passp_TU(MethodContext &c)
{
    const int mode = c.Int(3);
    // Mode 13 gives kAdditional with action 3, and mode 21 gives kRequests with action 1.
    const TTURecords &r = mode < 10 ? kConditions : mode < 20 ? kAdditional : kRequests;
    return RunTURecords(c, r, mode % 10);
}

} // namespace

void RegisterSubstationTUMethods(MethodRegistry &r)
{
    // Every mode works in the session's object (which the role must open); changes are checked
    // against the substation in the body.
    std::vector<MethodRule::Mode> modes;
    for (int m : {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23})
        modes.push_back({m, MethodAccess::LoggedIn()});
    // The 3 is the position of the mode argument, the same one EL_Passp_TU reads. A new mode needs
    // an entry in the list above as well as a case in RunTURecords.
    r.Add(QStringLiteral("EL_Passp_TU"), MethodRule::PerMode(3, modes), EL_Passp_TU);
}

// The records have fixed ids, 15500 to 15515, and are inserted with OR IGNORE, so a repeated run
// leaves existing ones as they are. The reference books should be filled first, as their smallest
// ids are looked up here.
void SeedDemoSubstationTU(SqlDb &db, int idObject)
{
    // ТП-1: its building, two records in each of its journals, two technical conditions with
    // additional conditions and a connection request.
    const QVariant tp = db.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Tip = 301 AND Cod = 'ТП-1'"), {idObject});
    if (!tp.isValid())
        return;
    const QVariant org = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Prin"));
    const QVariant mat = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM KamMaterials"));
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_TPInfo (IdObject, Id) VALUES (?, ?)"), {idObject, tp});
    // ?3 is bound once and used for both wall and roof. An empty book of materials or
    // organisations gives 0 in its place.
    db.Exec(QStringLiteral("UPDATE EL_TPInfo SET DopInfo = 'Обслуживается РЭС-2', Build_Etazh = 1, Build_Visota = 3.2, Build_MaterialWall = ?3, "
                           "Build_MaterialRoof = ?3, Build_MaterialDoor = 0, Build_Zhaluzi = 4, Build_AreaZastroy = 18.5, Build_AreaUse = 15, "
                           "Build_Prin = ?4, Build_RemontDate = '2020-07-14T00:00:00.000', Build_RemontInfo = 'Ремонт кровли' "
                           "WHERE IdObject = ?1 AND Id = ?2"),
            {idObject, tp, mat.isValid() ? mat : QVariant(0), org.isValid() ? org : QVariant(0)});
    // Shared by the statements below that need just the object as ?1 and the substation as ?2.
    const QVariantList p{idObject, tp};
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_Switches (IdObject, Id, IdParent, IdSchem, DateOff, DateOn, DateU, APV, AVR, Info, DopInfo) VALUES "
                           "(?1, 15500, ?2, 0, '2024-01-12T06:40:00', '2024-01-12T09:15:00', '2024-01-12T09:20:00', 1, 0, 'Отключение от МТЗ', ''), "
                           "(?1, 15501, ?2, 0, '2024-02-03T22:05:00', '2024-02-04T01:30:00', '2024-02-04T01:35:00', 0, 1, 'Работа АВР', '')"),
            p);
    // The second defect has no closing date, so the journal shows a closed and an open one.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_Defects (IdObject, Id, IdParent, IdSchem, DateOpen, DateClose, Defect, Executor, Info, DopInfo) VALUES "
                           "(?1, 15502, ?2, 0, '2023-11-02T00:00:00', '2023-11-20T00:00:00', 'Течь масла', 'Бригада №3', 'Т-1', ''), "
                           "(?1, 15503, ?2, 0, '2024-03-15T00:00:00', NULL, 'Скол изолятора', 'Бригада №1', 'Ввод 10 кВ', '')"),
            p);
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_Damages (IdObject, Id, IdParent, IdSchem, Date, DateEnd, Founder, Executor, Info, DopInfo) VALUES "
                           "(?1, 15504, ?2, 0, '2023-08-10T14:00:00', '2023-08-10T18:30:00', 'Диспетчер', 'Бригада №2', 'Рубильник РП-2', ''), "
                           "(?1, 15505, ?2, 0, '2024-04-01T07:20:00', '2024-04-01T11:00:00', 'Обходчик', 'Бригада №1', 'Предохранитель Ф-3', '')"),
            p);
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_Tests (IdObject, Id, IdParent, IdSchem, aDate, Tip, Executor, Prepare, Info, DopInfo, TempV, Vlaga) "
                           "VALUES (?1, 15506, ?2, 0, '2023-05-18T10:00:00', 0, 'Лаборатория', 'Петров П.П.', 'Норма', '', '18', '60'), "
                           "(?1, 15507, ?2, 0, '2024-05-20T10:00:00', 3, 'Лаборатория', 'Петров П.П.', 'Норма', '', NULL, NULL)"),
            p);
    // Written as two selects because each repair looks up its own kind of work, by Tip 0 and Tip
    // 1; 0 is stored when the book has none.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_TPRemontRecs (IdObject, Id, IdParent, aDate, Tip, Vid, Executor, Info, DopInfo) "
                           "SELECT ?1, 15508, ?2, '2022-09-01T00:00:00', 0, IFNULL((SELECT MIN(Id) FROM EL_Remonts WHERE Kind = 0 AND Tip = 0), 0), "
                           "'Бригада №3', 'Замена рубильника', '' UNION ALL "
                           "SELECT ?1, 15509, ?2, '2024-06-10T00:00:00', 1, IFNULL((SELECT MIN(Id) FROM EL_Remonts WHERE Kind = 0 AND Tip = 1), 0), "
                           "'Бригада №1', 'Плановое ТО', ''"),
            p);
    const QVariant uclass = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM UClasses"));
    // MaxPower is text with a decimal comma, while the same figure inside the Pivots JSON is a
    // number and needs a point: '0,15' beside 0.15.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_TU (IdObject, Id, IdParent, aDate, IsReady, Organisation, Declarer, Number, MaxPower, NadCat, "
                           "UClass, YearIn, Pivots, MainIst, ReservIst, DopInfo, GearsName, ObjectsName, WorkSet, WorkZayav, SrokTU, Executor) VALUES "
                           "(?1, 15510, ?2, '2023-03-01T09:00:00', 1, 'Горэлектросеть', 'ООО \"Ромашка\"', 'ТУ-15/23', '0,15', 2, ?3, '2024', "
                           "'{\"Pivots\":[{\"Name\":\"РУ-0,4 кВ\",\"Power\":0.15}]}', 'ТП-1', '', '', 'Магазин', 'ул. Мира, 3', 'Установка ПУ', "
                           "'Монтаж ВРУ', '2', 'Сидоров С.С.'), "
                           "(?1, 15511, ?2, '2024-02-11T09:00:00', 0, 'Горэлектросеть', 'ИП Иванов', 'ТУ-04/24', '0,05', 2, ?3, '2025', "
                           "'{\"Pivots\":[{\"Name\":\"Опора №5\",\"Power\":0.05}]}', 'ТП-1', '', '', 'Гараж', 'ул. Мира, 5', '', '', '2', "
                           "'Сидоров С.С.')"),
            {idObject, tp, uclass.isValid() ? uclass : QVariant(-1)});
    // IdTab repeats the ids of the two conditions inserted above, two rows for 15510 and one for
    // 15511, so change them together. The substation is reached through the condition, which is
    // why only the object is bound.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_DopTU (IdObject, Id, IdTab, Srok, Events, SrokYears, Executor, DopInfo) VALUES "
                           "(?1, 15512, 15510, '2023-06-01T00:00:00', 'Замена трансформатора тока', 2, 'Бригада №2', ''), "
                           "(?1, 15513, 15510, '2023-09-01T00:00:00', 'Прокладка кабеля', 2, 'Бригада №3', ''), "
                           "(?1, 15514, 15511, '2024-05-01T00:00:00', 'Установка опоры', 1, 'Бригада №1', '')"),
            {idObject});
    // Stages holds one JSON object with an array of stages, stored as text in the same way as
    // Pivots.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_ZPrisoed (IdObject, Id, IdParent, Date, DeclarerFIO, DeclarerPhone, DeclarerAddress, EPUCategory, "
                           "NumPoints, N1Power, N2Power, Harakter, NeedBron, Stages, DopInfo, EPUCaptions, EPUAddress, TehMin, Postavzhik, "
                           "EveningKoef, Reason) VALUES (?1, 15515, ?2, '2024-01-25T00:00:00', 'Петрова А.В.', '55-12-34', 'ул. Лесная, 7', 2, "
                           "'1', '0,015', '', 'бытовая', 0, '{\"Stages\":[{\"Stage\":\"1\",\"SrProekt\":\"03.2024\",\"SrVvod\":\"06.2024\","
                           "\"Power\":15,\"Category\":\"третья\"}]}', '', 'Жилой дом', 'ул. Лесная, 7', '', '1', '0,8', 'Новое строительство')"),
            p);
}
