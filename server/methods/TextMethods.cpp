// Free texts of the schematic: one text row read, written or deleted (EditTxt), in the object the
// session works in.
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "Edges.h"
#include "db/SqlDb.h"

namespace {

const QString kProvider = QStringLiteral("dspPotrInfo");

const QString kTextRow = QStringLiteral(
    "SELECT IdObject, Id, Tip, X, Y, Angle, Cod AS Cap, FontName, FontHeight, FontColor, FontBold, FontItalic, "
    "FontUnderline, FontStrikeOut, IdLayer, IdNetwork, IdKontur, WhenUpdated, WhoUpdated, XMin, XMax, YMin, YMax "
    "FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = %1").arg(kTextTip);

int StoredTextKontur(SqlDb &db, int idObject, int id)
{
    return db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"), {idObject, id, kTextTip}).toInt();
}

// What a text row may change: its place, turn, text and font, layer, network and rectangle; the
// server stamps who changed it.
ProviderAccess TextRowAccess(MethodContext &c, int idObject, int kontur)
{
    return ProviderAccess::Table(QStringLiteral("Schem"))
        .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
        .Update({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Angle"), QStringLiteral("Cod"), QStringLiteral("FontName"),
                 QStringLiteral("FontHeight"), QStringLiteral("FontColor"), QStringLiteral("FontBold"), QStringLiteral("FontItalic"),
                 QStringLiteral("FontUnderline"), QStringLiteral("FontStrikeOut"), QStringLiteral("IdLayer"), QStringLiteral("IdNetwork"),
                 QStringLiteral("WhenUpdated"), QStringLiteral("XMin"), QStringLiteral("XMax"), QStringLiteral("YMin"), QStringLiteral("YMax")})
        .Alias(QStringLiteral("Cap"), QStringLiteral("Cod"))
        .Fixed(QStringLiteral("WhoUpdated"), c.Session().UserId())
        .NeedKey("fn_Edit", kontur)
        .SameObject(QStringLiteral("IdLayer"), QStringLiteral("SchemLayers"), idObject)
        .SameObject(QStringLiteral("IdNetwork"), QStringLiteral("ObjectNetworks"), idObject, QStringLiteral("IdNetwork"));
}

// EditTxt(var Id, var IdNetwork, Mode): 1 positions dspPotrInfo on the text (a new one for an Id
// of 0 or less: its id comes back in Id and the row is made by the save that follows), 2 deletes it.
QVariant EditTxt(MethodContext &c)
{
    c.Need(3);
    SqlDb &db = c.Db();
    const int idObject = c.SessionObject();
    int id = c.Int(0);
    switch (c.Int(2)) {
    case 1: {
        ProviderAccess access = TextRowAccess(c, idObject, id > 0 ? StoredTextKontur(db, idObject, id) : 0);
        if (id <= 0) {
            // A new id only for a role that may add the text: a refused call hands out none.
            if (const QString refusal = rights::ObjectEditRefusal(c.Session(), idObject); !refusal.isEmpty())
                throw MethodError(refusal);
            id = NextElementId(db, idObject);
            c.Set(0, id);
            access = access.Insert()
                         .Fixed(QStringLiteral("IdObject"), idObject)
                         .Fixed(QStringLiteral("Id"), id)
                         .Fixed(QStringLiteral("Tip"), kTextTip);
        }
        c.Position(kProvider, kTextRow, {idObject, id}, access);
        break;
    }
    case 2: {
        const int kontur = StoredTextKontur(db, idObject, id);
        if (rights::KeyLevel(c.Session(), QStringLiteral("fn_Edit"), kontur) < int(AccLevel::Delete))
            throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права на удаление надписи"));
        db.Exec(QStringLiteral("DELETE FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"), {idObject, id, kTextTip});
        return db.Changes();
    }
    default:
        throw MethodError(QStringLiteral("Неизвестный режим работы с надписью: %1").arg(c.Int(2)));
    }
    return QVariant();
}

} // namespace

void RegisterTextMethods(MethodRegistry &r)
{
    r.Add(QStringLiteral("EditTxt"),
          MethodRule::PerMode(2, {{1, MethodAccess::LoggedIn()}, {2, MethodAccess::Key("fn_Edit", AccLevel::Delete)}}), EditTxt);
}
