// The elements attached to a line section (EL_UchElems): poles of an overhead section, couplings
// and ducts of a cable section, listed, offered by ids, attached and detached through
// ElectroLines; the rows of the section cards.
#include "SectionElems.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "PipeCard.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// One kind of attached element: its modes' tens, its type code and the section's.
struct TSectionElemKind
{
    int Base;
    int Tip;
    int SectionTip;
    bool AttachAll;
    const char *Caption; // "опора" ... in refusals
};
const TSectionElemKind kSectionElemKinds[] = {
    {0, 303, 310, true, "опора"},
    {30, 304, 311, true, "муфта"},
    {40, 305, 311, false, "труба"},
};

const TSectionElemKind *SectionElemKindOf(int mode)
{
    for (const TSectionElemKind &k : kSectionElemKinds)
        if (mode >= k.Base && mode <= k.Base + (k.AttachAll ? 4 : 3))
            return &k;
    return nullptr;
}

QString SectionKey(int sectionTip)
{
    return sectionTip == 310 ? QStringLiteral("Dat_ELECTRO_AirLine") : QStringLiteral("Dat_ELECTRO_KabLine");
}

// The ids of a comma-separated text as a JSON array; a part that is no integer refuses the call.
QString SectionElemIds(const QString &text)
{
    QJsonArray ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            throw MethodError(QStringLiteral("Неверный перечень элементов: \"%1\"").arg(part.trimmed().left(20)));
        ids.append(id);
    }
    return QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
}

// The section's contour after the checks of a change: the section must be of the kind's type in
// the object and the session must hold the card's key at full level in its contour.
void NeedSectionEdit(MethodContext &c, int object, int section, const TSectionElemKind &k)
{
    const QVariant kontur = c.Db().Scalar(QStringLiteral("SELECT IFNULL(IdKontur, 0) FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"),
                                          {object, section, k.SectionTip});
    const QString key = SectionKey(k.SectionTip);
    if (rights::KeyLevel(c.Session(), key, kontur.isValid() ? kontur.toInt() : 0) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права на изменение участка"));
    if (!kontur.isValid())
        throw MethodError(k.SectionTip == 310 ? QStringLiteral("Участок воздушной линии не найден")
                                              : QStringLiteral("Участок кабельной линии не найден"));
    const QString refusal = rights::KonturEditRefusal(c.Session(), key, object, kontur.toInt());
    if (!refusal.isEmpty())
        throw MethodError(refusal);
}

// The ids of the JSON array that are no element of the kind's type in the object.
int ForeignElems(SqlDb &db, int object, const QString &ids, int tip)
{
    return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM json_each(?) j WHERE NOT EXISTS (SELECT 1 FROM Schem e "
                                    "WHERE e.IdObject = ? AND e.Id = j.value AND e.Tip = ?)"),
                     {ids, object, tip})
        .toInt();
}

void RefuseForeign(const TSectionElemKind &k)
{
    throw MethodError(QStringLiteral("Элемент не является элементом типа \"%1\" этого объекта").arg(QString::fromUtf8(k.Caption)));
}

} // namespace

bool IsSectionElemsMode(int mode)
{
    return SectionElemKindOf(mode) != nullptr;
}

std::vector<int> SectionElemsModes()
{
    std::vector<int> modes;
    for (const TSectionElemKind &k : kSectionElemKinds)
        for (int op = 0; op <= (k.AttachAll ? 4 : 3); ++op)
            modes.push_back(k.Base + op);
    return modes;
}

QVariant SectionElemsMode(MethodContext &c, int mode)
{
    const TSectionElemKind *k = SectionElemKindOf(mode);
    if (!k)
        throw MethodError(QStringLiteral("Неизвестный режим электролиний: %1").arg(mode));
    const int object = c.SessionObject();
    if (object <= 0 || !rights::ObjectOpen(c.Session(), object))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("объект недоступен"));
    SqlDb &db = c.Db();
    const int idA = c.Int(0), idB = c.Int(1);
    switch (mode - k->Base) {
    case 0:
        c.Position(kDop, QStringLiteral("SELECT e.Id, e.Cod FROM json_each(?) j JOIN Schem e ON e.IdObject = ? AND e.Id = j.value "
                                        "AND e.Tip = ? GROUP BY e.Id ORDER BY e.Cod, e.Id"),
                   {SectionElemIds(c.Str(2)), object, k->Tip});
        return QVariant();
    case 1:
        c.Position(kDop, QStringLiteral("SELECT e.Id, e.Cod FROM EL_UchElems a JOIN Schem e ON e.IdObject = a.IdObject AND e.Id = a.IdElem "
                                        "AND e.Tip = a.Tip WHERE a.IdObject = ? AND a.IdUch = ? AND a.Tip = ? ORDER BY e.Cod, e.Id"),
                   {object, idA, k->Tip});
        return QVariant();
    case 2: {
        NeedSectionEdit(c, object, idA, *k);
        const QString ids = SectionElemIds(QString::number(idB));
        if (ForeignElems(db, object, ids, k->Tip) > 0)
            RefuseForeign(*k);
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_UchElems (IdObject, IdUch, IdElem, Tip) VALUES (?, ?, ?, ?)"), {object, idA, idB, k->Tip});
        return db.Changes() > 0 ? 1 : 0;
    }
    case 3:
        NeedSectionEdit(c, object, idA, *k);
        db.Exec(QStringLiteral("DELETE FROM EL_UchElems WHERE IdObject = ? AND IdUch = ? AND IdElem = ? AND Tip = ?"), {object, idA, idB, k->Tip});
        return db.Changes();
    case 4: {
        NeedSectionEdit(c, object, idA, *k);
        const QString ids = SectionElemIds(c.Str(2));
        return db.InTransaction([&] {
            if (ForeignElems(db, object, ids, k->Tip) > 0)
                RefuseForeign(*k);
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_UchElems (IdObject, IdUch, IdElem, Tip) SELECT DISTINCT ?, ?, j.value, ? "
                                   "FROM json_each(?) j"),
                    {object, idA, k->Tip, ids});
            return db.Changes();
        });
    }
    }
    throw MethodError(QStringLiteral("Неизвестный режим электролиний: %1").arg(mode));
}

bool PositionLineSectionCardRows(MethodContext &c, int idObject, int id, int tip, int kontur)
{
    if (tip != 310 && tip != 311)
        return false;
    const QString table = tip == 310 ? QStringLiteral("EL_AirLineInfo") : QStringLiteral("EL_KabLineInfo");
    const QString key = SectionKey(tip);
    const QByteArray keyName = key.toLatin1();
    PositionSectionRow(c, idObject, id, {}, keyName.constData(), kontur);
    // The card keeps no heat-loss row: the card row is the section's, read only.
    c.Position(kPotrInfo, QStringLiteral("SELECT IdObject, Id FROM Uchastki WHERE IdObject = ? AND Id = ?"), {idObject, id});
    if (rights::KeyLevel(c.Session(), key, kontur) >= int(AccLevel::Edit))
        c.Db().Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id) SELECT IdObject, Id FROM Uchastki WHERE IdObject = ? AND Id = ?").arg(table),
                    {idObject, id});
    QStringList columns{QStringLiteral("IdLine"), QStringLiteral("IdMarka"), QStringLiteral("Dlina"), QStringLiteral("DateVvod"),
                        QStringLiteral("IsCheck"), QStringLiteral("NUselSost"), QStringLiteral("KUselSost")};
    if (tip == 310)
        columns << QStringLiteral("IsA") << QStringLiteral("IsB") << QStringLiteral("IsC") << QStringLiteral("IsZ");
    QStringList selected;
    for (const QString &f : columns)
        selected << QStringLiteral("i.") + f;
    c.Position(QStringLiteral("dspUchInfo"),
               QStringLiteral("SELECT u.IdObject, u.Id, %2, IFNULL(l.Caption, '') AS LineCap FROM Uchastki u "
                              "LEFT JOIN %1 i ON i.IdObject = u.IdObject AND i.Id = u.Id "
                              "LEFT JOIN ELines l ON l.IdObject = u.IdObject AND l.Id = i.IdLine WHERE u.IdObject = ? AND u.Id = ?")
                   .arg(table, selected.join(QStringLiteral(", "))),
               {idObject, id},
               ProviderAccess::Table(table)
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update(columns)
                   .NeedKey(keyName.constData(), kontur));
    return true;
}

void SeedDemoSectionElems(SqlDb &db, int object)
{
    // The first overhead section holds its first pole (the second stays a candidate); the first
    // cable section its coupling and the duct. The second substation's feeders hold nothing.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_UchElems (IdObject, IdUch, IdElem, Tip) SELECT s.IdObject, s.Id, e.Id, e.Tip FROM Schem s "
                           "JOIN Schem e ON e.IdObject = s.IdObject AND ((s.Tip = 310 AND e.Cod = 'Оп-1' AND e.Tip = 303) "
                           "OR (s.Tip = 311 AND e.Tip IN (304, 305))) WHERE s.IdObject = ?1 AND s.Tip IN (310, 311) "
                           "AND s.Id = (SELECT MIN(f.Id) FROM Schem f WHERE f.IdObject = ?1 AND f.Tip = s.Tip)"),
            {object});
}
