// Internal schemes of elements (ElemsSchems).
#include "MethodRegistry.h"
#include "Access.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "Edges.h"
#include "db/SqlDb.h"

namespace {

// Operations of ElemsSchems.
enum : int { esList = 0, esNew = 1, esCaption = 2, esDelete = 3, esSchemOf = 4, esToDelete = 5, esClearMarks = 20, esPipeLeft = 42 };

int ObjectArg(MethodContext &c, int i)
{
    const int id = c.Int(i);
    if (id <= 0)
        throw MethodError(QStringLiteral("Не выбран объект сети"));
    return id;
}

// The contour of an element of the object; an unknown element is refused.
int ElementKontur(SqlDb &db, int idObject, int id)
{
    const QVariant k = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, id});
    if (!k.isValid())
        throw MethodError(QStringLiteral("Элемент %1 не найден").arg(id));
    return k.toInt();
}

// Changing an element's scheme needs full access to "Dat_TK_Schem_Delete" in its contour.
void NeedDeleteRight(MethodContext &c, int kontur)
{
    if (rights::KeyLevel(c.Session(), QStringLiteral("Dat_TK_Schem_Delete"), kontur) < int(AccLevel::Delete))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("удаление внутренних схем запрещено"));
}

// ElemsSchems(var Id, var IdObject, var IdNetwork, Param4, Param5, Operation)
QVariant ElemsSchems(MethodContext &c)
{
    c.Need(6);
    SqlDb &db = c.Db();
    const int idObject = ObjectArg(c, 1);
    const int id = c.Int(0);
    switch (c.Int(5)) {
    case esList:
        // The schemes of a network (one-line schemes, and element schemes given to it).
        c.Position(kDop,
                   QStringLiteral("SELECT Id, IdFrom, CASE WHEN IdElem > 0 THEN IdElem ELSE 0 END AS IdParent, Caption "
                                  "FROM ElemSchems WHERE IdObject = ? AND IdNetwork = ? ORDER BY IdFrom, Id"),
                   {idObject, c.Int(2)});
        return QVariant();
    case esNew: {
        const int network = c.Int(2);
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM ObjectNetworks WHERE IdObject = ? AND IdNetwork = ?"), {idObject, network}).isValid())
            throw MethodError(QStringLiteral("Сеть %1 не найдена в объекте").arg(network));
        const int next = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM ElemSchems WHERE IdObject = ?"), {idObject}).toInt();
        db.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, IdNetwork) VALUES (?, ?, ?, ?)"), {idObject, next, -next, network});
        c.Set(0, next);
        c.Position(kDop, QStringLiteral("SELECT IdObject, Id, Caption FROM ElemSchems WHERE IdObject = ? AND Id = ?"), {idObject, next},
                   ProviderAccess::Table(QStringLiteral("ElemSchems")).KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                       .Fixed(QStringLiteral("IdObject"), idObject).Update({QStringLiteral("Caption")}).NeedKey("Dat_TK_Schem"));
        return QVariant();
    }
    case esSchemOf:
    case esToDelete: {
        const QVariant s = db.Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = ? AND IdElem = ?"), {idObject, id});
        return s.isValid() ? s.toInt() : 0;
    }
    case esCaption: {
        const QString row = QStringLiteral("SELECT IdObject, Id, IdElem, Caption FROM ElemSchems WHERE IdObject = ? AND Id = ?");
        // With a network the name of a one-line scheme is saved, where the role may edit schemes.
        const bool oneLine = db.Scalar(QStringLiteral("SELECT 1 FROM ElemSchems WHERE IdObject = ? AND Id = ? AND IdElem <= 0"), {idObject, id}).isValid();
        if (c.Int(2) > 0 && oneLine && rights::KeyLevel(c.Session(), QStringLiteral("Dat_TK_Schem"), 0) >= int(AccLevel::Edit))
            c.Position(kDop, row, {idObject, id},
                       ProviderAccess::Table(QStringLiteral("ElemSchems")).KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                           .Fixed(QStringLiteral("IdObject"), idObject).Update({QStringLiteral("Caption")}).NeedKey("Dat_TK_Schem"));
        else
            c.Position(kDop, row, {idObject, id});
        return QVariant();
    }
    case esDelete: {
        const QVariant elem = db.Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = ? AND Id = ?"), {idObject, id});
        if (!elem.isValid())
            return 0;
        NeedDeleteRight(c, elem.toInt() > 0 ? ElementKontur(db, idObject, elem.toInt()) : 0);
        db.Begin();
        try {
            db.Exec(QStringLiteral("DELETE FROM ElemsSchemsContent WHERE IdObject = ? AND IdSchem = ?"), {idObject, id});
            db.Exec(QStringLiteral("DELETE FROM ElemSchems WHERE IdObject = ? AND Id = ?"), {idObject, id});
            db.Commit();
        } catch (...) {
            db.Rollback();
            throw;
        }
        return 1;
    }
    case esClearMarks: {
        const QVariant kontur = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, id});
        if (!kontur.isValid())
            return 0;
        NeedDeleteRight(c, kontur.toInt());
        db.Exec(QStringLiteral("UPDATE Schem SET REG_Count = 0, PNS_Count = 0, InCalc = 0 WHERE IdObject = ? AND Id = ?"), {idObject, id});
        return 1;
    }
    case esPipeLeft:
        // A pipe no longer ends at the node: schemes hold no pipes here, nothing to change.
        return QVariant();
    default:
        throw MethodError(QStringLiteral("Неизвестная операция внутренних схем: %1").arg(c.Int(5)));
    }
}

} // namespace

void RegisterElemSchemMethods(MethodRegistry &r)
{
    const MethodAccess read = MethodAccess::Object(1);
    r.Add(QStringLiteral("ElemsSchems"),
          MethodRule::PerMode(5, {{esList, read},
                                  {esNew, read.AndKey("Dat_TK_Schem", AccLevel::Edit)},
                                  {esCaption, read},
                                  {esDelete, read.AndKey("Dat_TK_Schem", AccLevel::Read)},
                                  {esSchemOf, read},
                                  {esToDelete, read},
                                  {esClearMarks, read.AndKey("Dat_TK_Schem", AccLevel::Read)},
                                  {esPipeLeft, read.AndKey("fn_Edit", AccLevel::Edit)}}),
          ElemsSchems);
}
