// The journals of electric elements and lines (EL_Passp_Damages, _Defects, _Switches, _Servise,
// _Tests; the repair records through EL_Passp_Remonts) and the composition of the electric
// network (ElectroLines: lines, spans, the poles, couplings and ducts of sections).
// A journal's owner is IdParent with IdSchem: 0 an element of the schematic (changes need
// "Dat_ELECTRO_TP" at Edit level in the element's contour), -1 an electric line (the key
// "Spravochnik_ELLines"), above 0 an element of that internal scheme ("Dat_ELECTRO_TP").
// Records are rows of the object named by the call (0 or below: the session's).
#include "Access.h"
#include "ElectricJournals.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "RefBookTable.h"
#include "SectionElems.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QJsonObject>

namespace {

// It is compared with the IdSchem argument of a call, and the repair modes of lines pass it
// themselves, so that lines go through the same owner check as elements.
constexpr int kLineOwner = -1;
// Changing line records and changing a line's card both ask for this key.
const QString kLinesKey = QStringLiteral("Spravochnik_ELLines");
const QString kTPKey = QStringLiteral("Dat_ELECTRO_TP");

// One journal: its method, the tables of element and of line records, the record's fields.
struct TElJournal
{
    // The name the method is registered under; RunJournal also compares it to choose the provider.
    const char *Method;
    // This table has an IdSchem column beside IdParent, since elements of the schematic and of
    // internal schemes share it.
    const char *Table;
    // Here IdParent is the id in ELines and there is no IdSchem column, so statements on this
    // table must leave it out.
    const char *LineTable;
    // One list serves as the SELECT columns and as the fields a client may write, for both tables;
    // a name added here must exist as a column in both.
    const char *Fields;
    bool Tests = false; // a kind argument before the mode, measurements in dspDop
};

// A row added here is registered as a method and its line table is emptied when a line is deleted,
// both by loops over this array. The registered handlers hold references to the rows, so the array
// must keep its static lifetime.
const TElJournal kJournals[] = {
    {"EL_Passp_Damages", "EL_Damages", "EL_LineDamages", "Date,DateEnd,Founder,Executor,Info,DopInfo"},
    {"EL_Passp_Defects", "EL_Defects", "EL_LineDefects", "DateOpen,DateClose,Defect,Executor,Info,DopInfo"},
    {"EL_Passp_Switches", "EL_Switches", "EL_LineSwitches", "DateOff,DateOn,DateU,APV,AVR,Info,DopInfo"},
    {"EL_Passp_Servise", "EL_Servise", "EL_LineServise", "Date,Vid,Executor,Info,DopInfo"},
    {"EL_Passp_Tests", "EL_Tests", "EL_LineTests", "aDate,Tip,Executor,Prepare,Info,DopInfo", true},
};

// The measurement columns of a test's row (each kind writes its own).
const QStringList &TestMeasurements()
{
    // The literal pieces are joined before the split, so each piece but the last has to end with a
    // comma; without it two column names would fuse into one.
    static const QStringList m = QStringLiteral(
        "TempV,Vlaga,Preashure,ASopr,BSopr,CSopr,UNominal,UIsput,Along,KomAppPlace,KomAppType,INominal,Grunt,PriborType,"
        "PriborNumber,SoprFact,SoprDopusk,SoprPer,Prisoed,SwitchType,SoprPolusA,SoprPolusB,SoprPolusC,SoprSemkaA,SoprSemkaB,"
        "SoprSemkaC,SoprRozetkaA,SoprRozetkaB,SoprRozetkaC,PrivodType,VelocityOn,VelocityOff,MaxVelocityOn,MaxVelocityOff,"
        "PriborTip,Opora,ISopr,DSopr,Sopr,OporaDetail,DiamGood,DiamBad,Izm1,Izm2,Izm3,DiamNom,Uisp,Iutech,Hours,SoprBefore,"
        "SoprAfter,Ikz").split(QLatin1Char(','));
    return m;
}

QStringList Split(const char *s)
{
    return QString::fromLatin1(s).split(QLatin1Char(','));
}

// The object of a call: the one named, else the session's; one the role cannot open is refused.
int JournalObject(MethodContext &c, int arg)
{
    // A negative position means that the method has no object argument, as with ElectroLines and
    // the repair records; they then work on the session's object.
    const int named = arg >= 0 ? c.Int(arg) : 0;
    const int object = named > 0 ? named : c.SessionObject();
    // The test covers both sources: a session without an object gives 0 or less and is refused
    // here, before any table is read.
    if (object <= 0 || !rights::ObjectOpen(c.Session(), object))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("объект недоступен"));
    return object;
}

// Empty when the session may change the records of the owner; else the refusal.
QString OwnerEditRefusal(MethodContext &c, int object, int idParent, int idSchem)
{
    // The right first: a role that may not change tells nothing of what exists.
    if (idSchem == kLineOwner) {
        // Level 2 is the least that allows a change; the same limit is used in the other checks of
        // this file.
        if (rights::KeyLevel(c.Session(), kLinesKey) < 2)
            return AccessDeniedPrefix + QStringLiteral("нет права на изменение электролиний");
        // The constant 1 is selected only to see whether a row exists: no row gives an invalid
        // value. The object is part of the condition, so a line with the same id in another object
        // does not count.
        if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM ELines WHERE IdObject = ? AND Id = ?"), {object, idParent}).isValid())
            return QStringLiteral("Электролиния не найдена");
        return QString();
    }
    // It stays 0 for an element of an internal scheme; only an element of the schematic has its
    // contour looked up.
    int kontur = 0;
    if (idSchem == 0) {
        // The contour is read from the stored element rather than taken from the call, so the
        // caller cannot choose the contour the right is judged by.
        const QVariant k = c.Db().Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ?"), {object, idParent});
        if (!k.isValid())
            return QStringLiteral("Элемент не найден");
        kontur = k.toInt();
    }
    if (rights::KeyLevel(c.Session(), kTPKey, kontur) < 2)
        return AccessDeniedPrefix + QStringLiteral("нет права на изменение журналов элемента");
    return QString();
}

// The throwing form, for the modes that change something. The read modes call OwnerEditRefusal
// itself and use an empty answer to decide whether the record is positioned writable.
void NeedOwnerEdit(MethodContext &c, int object, int idParent, int idSchem)
{
    const QString refusal = OwnerEditRefusal(c, object, idParent, idSchem);
    if (!refusal.isEmpty())
        throw MethodError(refusal);
}

// The next record id of a table in an object.
int NextId(SqlDb &db, const QString &table, int object)
{
    // Ids run through the whole object, not per owner, because IdObject and Id together are the
    // key of the writable providers. An empty table gives 1; ids 1, 2, 5 give 6, and once 5 is
    // deleted the next is 3, so an id can be used again. Call it in the same transaction as the
    // insert.
    return db.Scalar(QStringLiteral("SELECT IFNULL(MAX(Id), 0) + 1 FROM %1 WHERE IdObject = ?").arg(table), {object}).toInt();
}

// Positions the record: writable (its fields, or the measurements) when the owner may be changed.
void PositionRecord(MethodContext &c, const QString &provider, const QString &table, const QStringList &fields, int object,
                    int id, int idParent, const QString &ownerCond, bool writable)
{
    // IdObject and Id are selected beside the fields because the writable provider names them as
    // its key.
    const QString sql = QStringLiteral("SELECT IdObject, Id, %1 FROM %2 WHERE IdObject = ? AND Id = ?%3")
                            .arg(fields.join(QStringLiteral(", ")), table, ownerCond);
    // The condition, when there is one, holds exactly one question mark, for the owner's id; the
    // parameter list has to grow with it.
    QVariantList params{object, id};
    if (!ownerCond.isEmpty())
        params << idParent;
    // Nothing is checked here: CheckedByMethod relies on the caller having settled the owner's
    // right before passing writable. Only the listed fields are open to updates, so IdParent and
    // IdSchem cannot be changed to move a record to another owner.
    c.Position(provider, sql, params,
               writable ? ProviderAccess::Table(table)
                              .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                              .Update(fields)
                              .CheckedByMethod()
                        : ProviderAccess::ReadOnly());
}

// Arguments: record id, owner, owner's scheme, object, then the mode; tests have their kind before
// the mode. Modes 0 list, 1 new, 2 read, 3 delete. A list and a read answer with the positioned
// provider alone, a new record with its id, a delete with the number of rows removed.
QVariant RunJournal(MethodContext &c, const TElJournal &j)
{
    // The same choice is made in RegisterElectricJournalMethods; the two must agree, or the access
    // rule would be picked by another argument than the mode run here.
    const int modeArg = j.Tests ? 5 : 4;
    const int mode = c.Int(modeArg);
    const int id = c.Int(0), idParent = c.Int(1), idSchem = c.Int(2);
    const int object = JournalObject(c, 3);
    // From here on the owner's kind is settled by the pair of table and owner condition, and the
    // two must be chosen by the same test.
    const QString table = QString::fromLatin1(idSchem == kLineOwner ? j.LineTable : j.Table);
    const QStringList fields = Split(j.Fields);
    // Line records have no scheme column; the others are told apart by it.
    const QString owner = idSchem == kLineOwner ? QStringLiteral(" AND IdParent = ?")
                                                : QStringLiteral(" AND IdParent = ? AND IdSchem = %1").arg(idSchem);
    // EL_Passp_Servise is the one journal shown in kDop; the others use kSpisok. For tests kDop
    // holds the second half of the record, the measurements, so their main fields cannot go there.
    const QString provider = j.Tests || QLatin1String(j.Method) != QLatin1String("EL_Passp_Servise") ? kSpisok : kDop;
    switch (mode) {
    case 0:
        c.Position(provider,
                   QStringLiteral("SELECT Id, %1 FROM %2 WHERE IdObject = ?%3 ORDER BY Id").arg(fields.join(QStringLiteral(", ")), table, owner),
                   {object, idParent});
        return QVariant();
    case 1: {
        // The right is settled before the transaction, so a refused call leaves no empty record
        // behind.
        NeedOwnerEdit(c, object, idParent, idSchem);
        // Taking the number and inserting the row belong together: otherwise two calls could
        // compute the same next id.
        const int newId = c.Db().InTransaction([&] {
            const int n = NextId(c.Db(), table, object);
            // A test is made with its kind.
            const QString tip = j.Tests ? QStringLiteral(", Tip") : QString();
            // The values must follow the order of the column list below: object, id, owner, then
            // the scheme for elements, then the kind for tests.
            QVariantList values{object, n, idParent};
            if (idSchem != kLineOwner)
                values << idSchem;
            if (j.Tests)
                values << c.Int(4);
            // Three question marks are fixed and one is added for each further value. A test of an
            // element has five values, so ", ?" is repeated twice and the columns end in IdSchem,
            // Tip; a damage of a line has three and nothing is added.
            c.Db().Exec(QStringLiteral("INSERT INTO %1 (IdObject, Id, IdParent%2%3) VALUES (?, ?, ?%4)")
                            .arg(table, idSchem != kLineOwner ? QStringLiteral(", IdSchem") : QString(), tip,
                                 QStringLiteral(", ?").repeated(int(values.size()) - 3)),
                        values);
            return n;
        });
        // The new row was inserted with this same owner, so the owner condition finds it; its
        // remaining fields are then filled through the provider.
        PositionRecord(c, provider, table, fields, object, newId, idParent, owner, true);
        // Both providers stand on the same row of one table and differ in the fields they may
        // write.
        if (j.Tests)
            PositionRecord(c, kDop, table, TestMeasurements(), object, newId, idParent, owner, true);
        return newId;
    }
    case 2: {
        // Read by id alone (the owner is not needed to read); a write needs the owner's right.
        const bool writable = OwnerEditRefusal(c, object, idParent, idSchem).isEmpty();
        // A writable record must match the owner whose right was checked; otherwise the right for
        // one element could be used to open the record of another. Without the right the condition
        // falls away, and the record is found by object and id, read-only.
        const QString cond = writable ? owner : QString();
        PositionRecord(c, provider, table, fields, object, id, idParent, cond, writable);
        if (j.Tests)
            PositionRecord(c, kDop, table, TestMeasurements(), object, id, idParent, cond, writable);
        return QVariant();
    }
    case 3:
        NeedOwnerEdit(c, object, idParent, idSchem);
        // The owner condition contributes the third question mark. An id that belongs to another
        // owner matches nothing, and the answer is 0.
        c.Db().Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = ? AND Id = ?%2").arg(table, owner), {object, id, idParent});
        return c.Db().Changes();
    }
    throw MethodError(QStringLiteral("Неизвестный режим журнала: %1").arg(mode));
}

// ElectroLines ---------------------------------------------------------------------------------

const QString kELineFields = QStringLiteral(
    "Caption,UClass,Tip,InvNumber,YearVvod,Dlina,Prin,DateRem,PodveskaCap,PodveskaOwner,PodveskaNumbers,DopInfo");

// The sections of the object's lines with their measured lengths (type 310 overhead, 311 cable).
QString LineLengthsSql()
{
    // Each line gets one row with two sums, since a mixed line may own sections of both types.
    // IdLine 0 means that a section belongs to no line and is left out. A line without sections
    // has no row here, so the list joins this with LEFT JOIN and turns the missing sums into 0.
    // The object parameter :o occurs twice and has to be bound twice.
    return QStringLiteral(
        "SELECT i.IdLine, SUM(CASE WHEN s.Tip = 310 THEN vl_stlength(s.Shape) ELSE 0 END) AS A, "
        "SUM(CASE WHEN s.Tip = 311 THEN vl_stlength(s.Shape) ELSE 0 END) AS K FROM ("
        "SELECT IdObject, Id, IdLine FROM EL_AirLineInfo WHERE IdObject = :o AND IdLine <> 0 UNION ALL "
        "SELECT IdObject, Id, IdLine FROM EL_KabLineInfo WHERE IdObject = :o AND IdLine <> 0) i "
        "JOIN Schem s ON s.IdObject = i.IdObject AND s.Id = i.Id AND s.Tip IN (310, 311) GROUP BY i.IdLine");
}

// The filter of the list: {"UClass": id or 0 for all, "Tip": type or -1 for all}.
void ReadLineFilter(const QString &text, int &uclass, int &tip)
{
    // The defaults are set first, so a blank text returns with no restriction at all.
    uclass = 0;
    tip = -1;
    if (text.trimmed().isEmpty())
        return;
    const QJsonDocument doc = ClientJson(text);
    if (!doc.isObject())
        throw MethodError(QStringLiteral("Фильтр электролиний должен быть объектом JSON"));
    const QJsonObject o = doc.object();
    const auto member = [&](const char *name, int deflt) {
        // A missing member and an explicit null both leave the default in force.
        const QJsonValue v = o.value(QLatin1String(name));
        if (v.isUndefined() || v.isNull())
            return deflt;
        // The value is cut to a whole number and compared with itself: 2.0 passes, 2.5 becomes 2
        // and is refused, as is a number written as a string.
        if (!v.isDouble() || v.toDouble() != double(qint64(v.toDouble())))
            throw MethodError(QStringLiteral("Поле \"%1\" фильтра электролиний должно быть целым числом").arg(QLatin1String(name)));
        return int(v.toDouble());
    };
    uclass = member("UClass", 0);
    tip = member("Tip", -1);
}

// The sections of a line (both kinds) as a subquery of element ids.
const QString kLineSections = QStringLiteral(
    "(SELECT Id FROM EL_AirLineInfo WHERE IdObject = :o AND IdLine = :l UNION "
    "SELECT Id FROM EL_KabLineInfo WHERE IdObject = :o AND IdLine = :l)");

// Elements of a type at the ends of the given sections, or (ducts) within a metre of them.
QString AttachedSql(int tip, const QString &sections)
{
    // The node numbers are compared by absolute value, so their sign plays no part, and a missing
    // one counts as 0. The distance is an alternative to the end nodes for whatever type is asked
    // for, so an element within 1.0 of a section is found even if it is not its end. EXISTS lists
    // an element once although it may touch several sections.
    return QStringLiteral(
               "SELECT e.Id, e.Cod FROM Schem e WHERE e.IdObject = :o AND e.Tip = %1 AND EXISTS ("
               "SELECT 1 FROM Schem s WHERE s.IdObject = :o AND s.Id IN %2 AND (ABS(IFNULL(s.Nusel, 0)) = e.Id "
               "OR ABS(IFNULL(s.Kusel, 0)) = e.Id OR vl_stdistance(s.Shape, e.Shape) <= 1.0)) ORDER BY e.Cod, e.Id")
        .arg(tip)
        .arg(sections);
}

// The elements of a type (0: every type) attached to the sections of the line (EL_UchElems), as
// a subquery of element ids.
QString LineAttachedIds(int tip)
{
    // Type 0 adds no type condition. The text carries :o and :l several times over; NamedParams
    // supplies a value for every occurrence.
    return QStringLiteral("(SELECT a.IdElem FROM EL_UchElems a WHERE a.IdObject = :o%1 AND a.IdUch IN %2)")
        .arg(tip > 0 ? QStringLiteral(" AND a.Tip = %1").arg(tip) : QString(), kLineSections);
}

// The poles, couplings or ducts attached to the sections of a line, by name.
QString LineElemsSql(int tip)
{
    // The type is tested on the element itself as well as on its attachment row, so both must
    // agree for the element to be listed.
    return QStringLiteral("SELECT e.Id, e.Cod FROM Schem e WHERE e.IdObject = :o AND e.Tip = %1 AND e.Id IN %2 ORDER BY e.Cod, e.Id")
        .arg(tip)
        .arg(LineAttachedIds(tip));
}

// Binds named parameters :o (object), :l (line), :s (section) by position of appearance.
QVariantList NamedParams(const QString &sql, int object, int line, int section)
{
    // One value is added per occurrence, in text order. For AttachedSql with "(:s)" the text has
    // :o, :o, :s, and the list becomes object, object, section.
    QVariantList p;
    // Every colon in the text is taken for a parameter, so the SQL passed in must hold no other
    // one, for instance inside a time literal.
    for (int i = sql.indexOf(QLatin1Char(':')); i >= 0; i = sql.indexOf(QLatin1Char(':'), i + 1)) {
        const QChar n = i + 1 < sql.size() ? sql[i + 1] : QChar();
        // A letter other than o or l falls through to the section, so a further named parameter
        // needs its own case here and a replacement in PositionNamed.
        p << (n == QLatin1Char('o') ? object : n == QLatin1Char('l') ? line : section);
    }
    return p;
}

void PositionNamed(MethodContext &c, QString sql, int object, int line, int section,
                   const ProviderAccess &access = ProviderAccess::ReadOnly())
{
    // The values are collected before the names are replaced: afterwards no colons are left to
    // tell which parameter stands where.
    const QVariantList p = NamedParams(sql, object, line, section);
    sql.replace(QStringLiteral(":o"), QStringLiteral("?")).replace(QStringLiteral(":l"), QStringLiteral("?")).replace(QStringLiteral(":s"), QStringLiteral("?"));
    c.Position(kDop, sql, p, access);
}

// An overhead section of the object, with its contour; refused when there is none.
int SectionKontur(MethodContext &c, int object, int section)
{
    // The type is part of the condition, so a cable section or any other element is refused just
    // like an unknown id.
    const QVariant k = c.Db().Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = 310"),
                                     {object, section});
    if (!k.isValid())
        throw MethodError(QStringLiteral("Участок воздушной линии не найден"));
    return k.toInt();
}

// Answers with the refusal as text, empty when spans of the section may be changed. The general
// right is tested first, then the contour of the section. A section that does not exist is not
// returned as text: SectionKontur throws, which ends the calling mode too.
QString SpanEditRefusal(MethodContext &c, int object, int section)
{
    if (rights::KeyLevel(c.Session(), QStringLiteral("fn_Edit")) < 2)
        return AccessDeniedPrefix + QStringLiteral("нет права на изменение пролетов");
    return rights::KonturEditRefusal(c.Session(), QStringLiteral("fn_Edit"), object, SectionKontur(c, object, section));
}

const QString kSpanFields = QStringLiteral("IdAirLine,OporaN,OporaK,Dlina,DopInfo");

void PositionSpan(MethodContext &c, int object, int section, int id, bool writable)
{
    // The section is part of the condition and IdAirLine is not among the updatable fields, so a
    // span can neither be opened through another section nor be moved to one. As in
    // PositionRecord, the caller must have checked the right.
    c.Position(kDop,
               QStringLiteral("SELECT IdObject, Id, OporaN, OporaK, Dlina, DopInfo FROM EL_Prolets WHERE IdObject = ? AND IdAirLine = ? AND Id = ?"),
               {object, section, id},
               writable ? ProviderAccess::Table(QStringLiteral("EL_Prolets"))
                              .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                              .Update({QStringLiteral("OporaN"), QStringLiteral("OporaK"), QStringLiteral("Dlina"), QStringLiteral("DopInfo")})
                              .CheckedByMethod()
                        : ProviderAccess::ReadOnly());
}

void PositionLine(MethodContext &c, int object, int id, bool writable)
{
    // Unlike the journals, this provider names the key that writing needs instead of leaving the
    // check to the method. The field list serves both for reading and for updating.
    c.Position(kDop, QStringLiteral("SELECT IdObject, Id, %1 FROM ELines WHERE IdObject = ? AND Id = ?").arg(kELineFields), {object, id},
               writable ? ProviderAccess::Table(QStringLiteral("ELines"))
                              .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                              .Update(kELineFields.split(QLatin1Char(',')))
                              .NeedKey("Spravochnik_ELLines")
                        : ProviderAccess::ReadOnly());
}

// Arguments: two ids whose meaning depends on the mode, the filter text of the list, the mode.
// Modes 5 to 13 take a section and a span, modes 20 to 29 a line; new records answer with their
// id, deletions with a row count.
QVariant ElectroLines(MethodContext &c)
{
    const int idA = c.Int(0), idB = c.Int(1), mode = c.Int(3);
    // These modes leave before the switch and before the object is resolved here, so a number
    // listed for them must not be used for a case below: it would not be reached.
    if (IsSectionElemsMode(mode))
        return SectionElemsMode(c, mode);
    const int object = JournalObject(c, -1);
    SqlDb &db = c.Db();
    switch (mode) {
    case 5: // the poles a span of section idA may start or end at
        // The section goes in as a one-element list because AttachedSql places it after IN; there
        // is no line here, hence the 0.
        PositionNamed(c, AttachedSql(303, QStringLiteral("(:s)")), object, 0, idA);
        return QVariant();
    case 10:
        // The poles are joined with LEFT JOIN, so a span whose pole is not chosen yet, as right
        // after mode 11, is still listed, with an empty name.
        c.Position(kDop, QStringLiteral("SELECT p.Id, p.OporaN, p.OporaK, p.Dlina, p.DopInfo, IFNULL(n.Cod, '') AS OporaNCap, "
                                        "IFNULL(k.Cod, '') AS OporaKCap FROM EL_Prolets p "
                                        "LEFT JOIN Schem n ON n.IdObject = p.IdObject AND n.Id = p.OporaN "
                                        "LEFT JOIN Schem k ON k.IdObject = p.IdObject AND k.Id = p.OporaK "
                                        "WHERE p.IdObject = ? AND p.IdAirLine = ? ORDER BY p.Id"),
                   {object, idA});
        return QVariant();
    case 11: {
        // The check also proves that the section exists and is an overhead one, so the insert
        // cannot attach a span to a missing section.
        const QString refusal = SpanEditRefusal(c, object, idA);
        if (!refusal.isEmpty())
            throw MethodError(refusal);
        const int id = db.InTransaction([&] {
            const int n = NextId(db, QStringLiteral("EL_Prolets"), object);
            db.Exec(QStringLiteral("INSERT INTO EL_Prolets (IdObject, Id, IdAirLine) VALUES (?, ?, ?)"), {object, n, idA});
            return n;
        });
        PositionSpan(c, object, idA, id, true);
        return id;
    }
    case 12:
        // Without the right the span is still shown, but read-only; the refusal text is not passed
        // on.
        PositionSpan(c, object, idA, idB, SpanEditRefusal(c, object, idA).isEmpty());
        return QVariant();
    case 13: {
        const QString refusal = SpanEditRefusal(c, object, idA);
        if (!refusal.isEmpty())
            throw MethodError(refusal);
        // The section stays in the condition because the right was checked for it: a span id of
        // another section deletes nothing and gives 0.
        db.Exec(QStringLiteral("DELETE FROM EL_Prolets WHERE IdObject = ? AND IdAirLine = ? AND Id = ?"), {object, idA, idB});
        return db.Changes();
    }
    case 20: {
        int uclass = 0, tip = -1;
        ReadLineFilter(c.Str(2), uclass, tip);
        // The voltage is written without a fraction when it is whole: 6.0 equals its integer cast
        // and becomes "6", while 0.4 stays "0.4". A class or a Prin entry that is not found gives
        // an empty text. Class 0 and a negative type each make their part of the condition true
        // for all lines.
        const QString sql = QStringLiteral(
            "SELECT l.Id, l.Caption, IFNULL(CASE WHEN u.U = CAST(u.U AS INTEGER) THEN CAST(CAST(u.U AS INTEGER) AS TEXT) "
            "ELSE CAST(u.U AS TEXT) END, '') AS UClassCap, l.InvNumber, l.YearVvod, l.Dlina, "
            "CAST(IFNULL(m.A, 0) AS REAL) AS ADlina, CAST(IFNULL(m.K, 0) AS REAL) AS KDlina, l.Tip, IFNULL(p.Cap, '') AS PrinCap, "
            "l.DateRem, l.PodveskaCap, l.PodveskaNumbers, l.PodveskaOwner FROM ELines l "
            "LEFT JOIN UClasses u ON u.Id = l.UClass LEFT JOIN Prin p ON p.Id = l.Prin "
            "LEFT JOIN (%1) m ON m.IdLine = l.Id "
            "WHERE l.IdObject = :o AND (:u = 0 OR l.UClass = :u) AND (:t < 0 OR l.Tip = :t) ORDER BY l.Caption, l.Id")
                                .arg(LineLengthsSql());
        QVariantList p;
        // The same walk over the colons as in NamedParams, with other letters. The two :o of the
        // length subquery come first, so object 1, class 2 and type -1 give 1, 1, 1, 2, 2, -1, -1.
        for (int i = sql.indexOf(QLatin1Char(':')); i >= 0; i = sql.indexOf(QLatin1Char(':'), i + 1)) {
            const QChar n = sql[i + 1];
            p << (n == QLatin1Char('o') ? object : n == QLatin1Char('u') ? uclass : tip);
        }
        // The replacement works on a copy, as the loop above needed the names.
        QString bound = sql;
        bound.replace(QStringLiteral(":o"), QStringLiteral("?")).replace(QStringLiteral(":u"), QStringLiteral("?")).replace(QStringLiteral(":t"), QStringLiteral("?"));
        c.Position(kDop, bound, p);
        return QVariant();
    }
    case 21: {
        // No right is tested in this case: the registration demands the Edit level of the lines'
        // key for mode 21, which is also why the new line is positioned writable straight away.
        const int id = db.InTransaction([&] {
            const int n = NextId(db, QStringLiteral("ELines"), object);
            db.Exec(QStringLiteral("INSERT INTO ELines (IdObject, Id) VALUES (?, ?)"), {object, n});
            return n;
        });
        PositionLine(c, object, id, true);
        return id;
    }
    case 22:
        // Here the mode is open to every logged-in user, so the level decides between a writable
        // and a read-only card.
        PositionLine(c, object, idA, rights::KeyLevel(c.Session(), kLinesKey) >= 2);
        return QVariant();
    case 23:
        // The line goes with its records; its sections belong to no line any more.
        return db.InTransaction([&] {
            // The count must be taken right after this statement, because the updates and deletes
            // that follow would replace it.
            db.Exec(QStringLiteral("DELETE FROM ELines WHERE IdObject = ? AND Id = ?"), {object, idA});
            const int deleted = db.Changes();
            // An unknown line leaves its possible leftovers untouched and answers 0.
            if (deleted > 0) {
                // Sections of both kinds are released, since a mixed line has overhead and cable
                // ones; 0 is the value LineLengthsSql skips. The sections and their spans remain.
                for (const char *t : {"EL_AirLineInfo", "EL_KabLineInfo"})
                    db.Exec(QStringLiteral("UPDATE %1 SET IdLine = 0 WHERE IdObject = ? AND IdLine = ?").arg(QLatin1String(t)), {object, idA});
                // Ids of deleted lines can be handed out again by NextId, so records left behind
                // would turn up under a new line.
                for (const TElJournal &j : kJournals)
                    db.Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = ? AND IdParent = ?").arg(QLatin1String(j.LineTable)), {object, idA});
                // The repair records are not part of kJournals, being served by RemontRecordMode,
                // and need a statement of their own.
                db.Exec(QStringLiteral("DELETE FROM EL_LineRemontRecs WHERE IdObject = ? AND IdParent = ?"), {object, idA});
            }
            return deleted;
        });
    case 25:
        PositionNamed(c, LineElemsSql(303), object, idA, 0);
        return QVariant();
    case 26:
        // The inner join with the section cards limits the spans to those of the line and gives
        // the wire brand. Here :l stands before :o in the text, which is allowed because values
        // are bound by appearance.
        PositionNamed(c, QStringLiteral("SELECT p.Id, p.IdAirLine, IFNULL(n.Cod, '') AS OporaNCap, IFNULL(k.Cod, '') AS OporaKCap, "
                                        "p.Dlina, IFNULL(pr.Cap, '') AS Marka FROM EL_Prolets p "
                                        "JOIN EL_AirLineInfo a ON a.IdObject = p.IdObject AND a.Id = p.IdAirLine AND a.IdLine = :l "
                                        "LEFT JOIN Provoda pr ON pr.Id = a.IdMarka "
                                        "LEFT JOIN Schem n ON n.IdObject = p.IdObject AND n.Id = p.OporaN "
                                        "LEFT JOIN Schem k ON k.IdObject = p.IdObject AND k.Id = p.OporaK "
                                        "WHERE p.IdObject = :o ORDER BY p.IdAirLine, p.Id"),
                     object, idA, 0);
        return QVariant();
    case 27:
        PositionNamed(c, LineElemsSql(304), object, idA, 0);
        return QVariant();
    case 28:
        PositionNamed(c, LineElemsSql(305), object, idA, 0);
        return QVariant();
    case 29:
        // The line's sections and the elements attached to them.
        PositionNamed(c, QStringLiteral("SELECT s.Id, s.Tip FROM Schem s WHERE s.IdObject = :o AND (s.Id IN %1 OR s.Id IN %2) ORDER BY s.Id")
                             .arg(kLineSections, LineAttachedIds(0)),
                     object, idA, 0);
        return QVariant();
    }
    throw MethodError(QStringLiteral("Неизвестный режим электролиний: %1").arg(mode));
}

} // namespace

// Serves the repair modes 10 to 13 and 20 to 23 of the book table. The tens choose the owner, the
// last digit the action: mode 21 gives line false and op 1, a new record of a substation.
QVariant RemontRecordMode(MethodContext &c, const TBookMethod &, int Mode)
{
    const bool line = Mode < 20;
    const int op = Mode % 10;
    const int id = c.Int(0), idParent = c.Int(1);
    // These calls carry no object argument, so the session's object is used, with the same test
    // that it is open.
    const int object = JournalObject(c, -1);
    const QString table = line ? QStringLiteral("EL_LineRemontRecs") : QStringLiteral("EL_TPRemontRecs");
    // The owner is checked as a line or as an element of the schematic; for the latter its contour
    // counts.
    const int idSchem = line ? kLineOwner : 0;
    const QStringList fields = QStringLiteral("aDate,Tip,Vid,Executor,Info,DopInfo").split(QLatin1Char(','));
    switch (op) {
    case 0:
        // A repair kind is matched by its id and by Kind, so a line's record cannot show the name
        // of a substation's kind; if nothing matches, VidCap is empty.
        c.Position(kSpisok,
                   QStringLiteral("SELECT r.Id, r.Tip, r.aDate, r.Vid, IFNULL(k.Cap, '') AS VidCap, r.Executor, r.Info, r.DopInfo FROM %1 r "
                                  "LEFT JOIN EL_Remonts k ON k.Id = r.Vid AND k.Kind = %2 WHERE r.IdObject = ? AND r.IdParent = ? ORDER BY r.Id")
                       .arg(table)
                       .arg(line ? 1 : 0),
                   {object, idParent});
        return QVariant();
    case 1: {
        NeedOwnerEdit(c, object, idParent, idSchem);
        const int n = c.Db().InTransaction([&] {
            const int next = NextId(c.Db(), table, object);
            c.Db().Exec(QStringLiteral("INSERT INTO %1 (IdObject, Id, IdParent) VALUES (?, ?, ?)").arg(table), {object, next, idParent});
            return next;
        });
        // The owner condition has no IdSchem part, as both repair tables are addressed by IdParent
        // alone.
        PositionRecord(c, kSpisok, table, fields, object, n, idParent, QStringLiteral(" AND IdParent = ?"), true);
        return n;
    }
    case 2: {
        // With owner 0 the record is read-only at once and no owner is looked up. As in the
        // journals, the owner condition is added only to a writable record.
        const bool writable = idParent != 0 && OwnerEditRefusal(c, object, idParent, idSchem).isEmpty();
        PositionRecord(c, kSpisok, table, fields, object, id, idParent, writable ? QStringLiteral(" AND IdParent = ?") : QString(), writable);
        return QVariant();
    }
    case 3:
        NeedOwnerEdit(c, object, idParent, idSchem);
        c.Db().Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = ? AND Id = ? AND IdParent = ?").arg(table), {object, id, idParent});
        return c.Db().Changes();
    }
    throw MethodError(QStringLiteral("Неизвестный режим журнала ремонтов: %1").arg(Mode));
}

void RegisterElectricJournalMethods(MethodRegistry &r)
{
    // The loop variable is a reference and the handler captures it as one, so each handler keeps
    // pointing at its row of the static array; a copy made by the loop would be gone by the time
    // of the call.
    for (const TElJournal &j : kJournals) {
        const int modeArg = j.Tests ? 5 : 4;
        // Reads need the object open; changes are checked against the owner in the body.
        r.Add(QLatin1String(j.Method),
              MethodRule::PerMode(modeArg, {{0, MethodAccess::Object(3)}, {1, MethodAccess::Object(3)},
                                            {2, MethodAccess::Object(3)}, {3, MethodAccess::Object(3)}}),
              [&j](MethodContext &c) { return RunJournal(c, j); });
    }
    std::vector<MethodRule::Mode> modes;
    // Modes 11 and 13 change data although a login is enough here: SpanEditRefusal decides on them
    // in the body, as the right depends on the section's contour.
    for (int m : {5, 10, 12, 13, 11, 20, 22, 25, 26, 27, 28, 29})
        modes.push_back({m, MethodAccess::LoggedIn()});
    // A section's elements: changes checked against the section's card key in the body.
    for (int m : SectionElemsModes())
        modes.push_back({m, MethodAccess::LoggedIn()});
    // For modes 21 and 23 the rule is the only check, as their cases test no right; loosening it
    // would open them.
    modes.push_back({21, MethodAccess::Key("Spravochnik_ELLines", AccLevel::Edit)});
    modes.push_back({23, MethodAccess::Key("Spravochnik_ELLines", AccLevel::Delete)});
    r.Add(QStringLiteral("ElectroLines"), MethodRule::PerMode(3, modes), ElectroLines);
}

// Needs the object's elements and the electric books to be stored already; a missing row mostly
// shows as an empty reference or a record that is not made. The fixed ids demand an object without
// lines and line records.
void SeedDemoElectricLines(SqlDb &db, int object)
{
    // Three lines: 0.4 kV overhead over the overhead section, 6 kV cable over the cable section,
    // a mixed 10 kV line over the second substation's feeders; spans between the supports and a record in each
    // journal of the first line.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO UClasses (U, Color) SELECT 10, 255 WHERE NOT EXISTS (SELECT 1 FROM UClasses WHERE U = 10)"));
    // MIN picks one class if a voltage is stored twice; a voltage that is missing gives NULL.
    const auto uclass = [&](double u) { return db.Scalar(QStringLiteral("SELECT MIN(Id) FROM UClasses WHERE U = ?"), {u}); };
    const QVariant prin = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Prin"));
    // The ids 1, 2 and 3 are written out because the sections and journal records below refer to
    // them. The third line takes no prin parameter, its value being -1 in the text, so eight
    // values are bound in all.
    db.Exec(QStringLiteral("INSERT INTO ELines (IdObject, Id, Caption, UClass, Tip, InvNumber, YearVvod, Dlina, Prin, DateRem, "
                           "PodveskaCap, PodveskaOwner, PodveskaNumbers, DopInfo) VALUES "
                           "(?, 1, 'ВЛ-0,4 кВ Ф-1', ?, 2, 'ИН-0401', 1985, 1200, ?, '2024-06-15T00:00:00', 'Связь-1', 'ПАО Связь', '1-3', ''), "
                           "(?, 2, 'КЛ-6 кВ ТП-1 - ЭС-1', ?, 1, 'ИН-0602', 2010, 450.5, ?, NULL, '', '', '', 'Кабель в трубе'), "
                           "(?, 3, 'КВЛ-10 кВ Резерв', ?, 3, 'ИН-1003', 0, 0, -1, NULL, '', '', '', '')"),
            {object, uclass(0.4), prin, object, uclass(6), prin, object, uclass(10)});
    for (const auto &[table, tip, line] : {std::tuple{"EL_AirLineInfo", 310, 1}, std::tuple{"EL_KabLineInfo", 311, 2}}) {
        // The update that follows reaches existing rows only, so missing cards are made first;
        // cards already there are kept.
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = ?")
                    .arg(QLatin1String(table)),
                {object, tip});
        db.Exec(QStringLiteral("UPDATE %1 SET IdLine = ? WHERE IdObject = ? AND Id IN (SELECT Id FROM Schem WHERE IdObject = ? AND Tip = ?)")
                    .arg(QLatin1String(table)),
                {line, object, object, tip});
    }
    // The second substation's feeders (the overhead ВЛ-1 and the cable КЛ-1) make up the mixed line.
    db.Exec(QStringLiteral("UPDATE EL_AirLineInfo SET IdLine = 3 WHERE IdObject = ? AND Id = 16201"), {object});
    db.Exec(QStringLiteral("UPDATE EL_KabLineInfo SET IdLine = 3 WHERE IdObject = ? AND Id = 16202"), {object});
    // Only sections without a brand get one, so a brand set earlier survives.
    db.Exec(QStringLiteral("UPDATE EL_AirLineInfo SET IdMarka = (SELECT MIN(Id) FROM Provoda) WHERE IdObject = ? AND IdMarka IS NULL"), {object});
    // The section and both poles are looked up by one query, so without either pole no span is
    // made at all; LIMIT 1 keeps it to a single row when several sections match.
    db.Exec(QStringLiteral("INSERT INTO EL_Prolets (IdObject, Id, IdAirLine, OporaN, OporaK, Dlina, DopInfo) "
                           "SELECT ?, 1, s.Id, n.Id, k.Id, 9, 'Переход через дорогу' FROM Schem s, Schem n, Schem k WHERE s.IdObject = ? AND s.Tip = 310 "
                           "AND n.IdObject = ? AND n.Cod = 'Оп-1' AND k.IdObject = ? AND k.Cod = 'Оп-2' LIMIT 1"),
            {object, object, object, object});
    // The second span is derived from the first by swapping its poles, so it needs the statement
    // above and is left out when that one inserted nothing.
    db.Exec(QStringLiteral("INSERT INTO EL_Prolets (IdObject, Id, IdAirLine, OporaN, OporaK, Dlina, DopInfo) "
                           "SELECT ?, 2, IdAirLine, OporaK, OporaN, 10, '' FROM EL_Prolets WHERE IdObject = ? AND Id = 1"),
            {object, object});
    // The records below all have id 1, which does not clash because each journal has its own
    // table.
    db.Exec(QStringLiteral("INSERT INTO EL_LineDamages (IdObject, Id, IdParent, Date, DateEnd, Founder, Executor, Info, DopInfo) VALUES "
                           "(?, 1, 1, '2024-03-02T08:15:00', '2024-03-02T14:40:00', 'Обходчик', 'Бригада №2', 'Обрыв провода', '')"),
            {object});
    db.Exec(QStringLiteral("INSERT INTO EL_LineDefects (IdObject, Id, IdParent, DateOpen, DateClose, Defect, Executor, Info, DopInfo) VALUES "
                           "(?, 1, 1, '2024-04-10T10:00:00', NULL, 'Наклон опоры', 'Бригада №1', 'Опора Оп-2', '')"),
            {object});
    db.Exec(QStringLiteral("INSERT INTO EL_LineSwitches (IdObject, Id, IdParent, DateOff, DateOn, DateU, APV, AVR, Info, DopInfo) VALUES "
                           "(?, 1, 1, '2024-03-02T08:10:00', '2024-03-02T14:45:00', '2024-03-02T14:50:00', 1, 0, 'Отключение от защиты', '')"),
            {object});
    db.Exec(QStringLiteral("INSERT INTO EL_LineServise (IdObject, Id, IdParent, Date, Vid, Executor, Info, DopInfo) VALUES "
                           "(?, 1, 1, '2024-05-20T00:00:00', 1, 'Бригада №1', 'Осмотр трассы', '')"),
            {object});
    db.Exec(QStringLiteral("INSERT INTO EL_LineTests (IdObject, Id, IdParent, aDate, Tip, Executor, Prepare, Info, DopInfo, PriborTip, "
                           "PriborNumber, Opora, Sopr) VALUES (?, 1, 1, '2024-05-21T11:00:00', 11, 'Лаборатория', 'Иванов И.И.', 'Норма', '', "
                           "'М-416', '1024', 'Оп-1', '3,5')"),
            {object});
    // The repair kind is taken from the seeded books by kind and type, not by a fixed id; if there
    // is none, no record is inserted.
    db.Exec(QStringLiteral("INSERT INTO EL_LineRemontRecs (IdObject, Id, IdParent, aDate, Tip, Vid, Executor, Info, DopInfo) "
                           "SELECT ?, 1, 1, '2024-06-15T09:00:00', 0, Id, 'Бригада №2', 'Замена опоры Оп-2', '' FROM EL_Remonts "
                           "WHERE Kind = 1 AND Tip = 0 ORDER BY Id LIMIT 1"),
            {object});
}
