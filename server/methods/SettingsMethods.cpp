// Per-user settings beyond the user's row: contour-level fonts and caption separators; what the
// settings dialog reads and writes of the reference books: network-type temperatures, insulations.
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

void RegisterSettingsMethods(MethodRegistry &r)
{
    // KonturViews(var Id, IdUser, KontLevel, FontColor, FontSize, FontName, Mode):
    // 0 list into dspDop, 1 new row (Id receives its id), 3 update, 2 delete.
    r.Add(QStringLiteral("KonturViews"), MethodAccess::OwnRow(1), [](MethodContext &c) {
        c.Need(7);
        const int idUser = c.Session().UserId();
        const int mode = c.Int(6);
        switch (mode) {
        case 0:
            c.Position(QStringLiteral("dspDop"),
                       QStringLiteral("SELECT Id, KontLevel, FontColor, FontSize, FontName FROM KonturViews "
                                      "WHERE IdUser = ? ORDER BY KontLevel, Id"),
                       {idUser},
                       ProviderAccess::Table(QStringLiteral("KonturViews"))
                           .Update({QStringLiteral("KontLevel"), QStringLiteral("FontColor"), QStringLiteral("FontSize"), QStringLiteral("FontName")})
                           .Insert({QStringLiteral("IdUser")})
                           .Delete()
                           .CheckedByMethod());   // the user's own rows
            return QVariant();
        case 1:
            c.Db().Exec(QStringLiteral("INSERT INTO KonturViews (IdUser, KontLevel, FontColor, FontSize, FontName) VALUES (?, ?, ?, ?, ?)"),
                        {idUser, c.Int(2), c.Int(3), c.Int(4), c.Str(5)});
            c.Set(0, QVariant(int(c.Db().LastInsertId())));
            return QVariant();
        case 3:
            c.Db().Exec(QStringLiteral("UPDATE KonturViews SET KontLevel = ?, FontColor = ?, FontSize = ?, FontName = ? "
                                       "WHERE Id = ? AND IdUser = ?"),
                        {c.Int(2), c.Int(3), c.Int(4), c.Str(5), c.Int(0), idUser});
            if (c.Db().Changes() == 0)
                throw MethodError(QStringLiteral("Шрифт уровня контура %1 не найден").arg(c.Int(0)));
            return QVariant();
        case 2:
            c.Db().Exec(QStringLiteral("DELETE FROM KonturViews WHERE Id = ? AND IdUser = ?"), {c.Int(0), idUser});
            return QVariant();
        default:
            throw MethodError(QStringLiteral("KonturViews: неизвестный режим %1").arg(mode));
        }
    });

    // CaptionDeviders(Mode, var House, var Block, var Structure, var Vvod): 0 reads the user's
    // separators into the arguments, 2 stores them.
    r.Add(QStringLiteral("CaptionDeviders"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Need(5);
        const int mode = c.Int(0);
        const int idUser = c.Session().UserId();
        if (mode == 2) {
            c.Db().Exec(QStringLiteral("UPDATE Users SET cdNumber = ?, cdBlock = ?, cdStructure = ?, cdVvod = ? WHERE Id = ?"),
                        {c.Str(1), c.Str(2), c.Str(3), c.Str(4), idUser});
            return QVariant();
        }
        if (mode != 0)
            throw MethodError(QStringLiteral("CaptionDeviders: неизвестный режим %1").arg(mode));
        SqlQuery q(c.Db(), QStringLiteral("SELECT cdNumber, cdBlock, cdStructure, cdVvod FROM Users WHERE Id = ?"));
        q.Bind(1, idUser);
        if (q.Next())
            for (int i = 0; i < 4; ++i)
                c.Set(i + 1, q.Value(i).toString());
        return QVariant();
    });

    // NetworkTypeParams(IdNetwork, Mode): 0 the type's caption and fixed temperatures into
    // dspDop; 1 the same row positioned for an update of the five temperatures.
    r.Add(QStringLiteral("NetworkTypeParams"),
          MethodRule::PerMode(1, {{0, MethodAccess::LoggedIn()},
                                  {1, MethodAccess::Key("Spravochnik_Networks", AccLevel::Edit)}}),
          [](MethodContext &c) {
              c.Need(2);
              const QString sql = QStringLiteral("SELECT Id, Caption, PTemp, OTemp, TempVoz, TempHV, TempGrunt "
                                                 "FROM NetworkTypes WHERE Id = ?");
              if (c.Int(1) == 0) {
                  c.Position(QStringLiteral("dspDop"), sql, {c.Int(0)});
                  return QVariant();
              }
              c.Position(QStringLiteral("dspDop"), sql, {c.Int(0)},
                         ProviderAccess::Table(QStringLiteral("NetworkTypes"))
                             .Update({QStringLiteral("PTemp"), QStringLiteral("OTemp"), QStringLiteral("TempVoz"),
                                      QStringLiteral("TempHV"), QStringLiteral("TempGrunt")})
                             .NeedKey("Spravochnik_Networks"));
              return QVariant();
          });
}
