// Point symbols, line styles and fill styles: their reference books and what Synhro answers of
// them. Everyone logged in reads them (they draw every schematic); changes need the reference
// book's key.
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "Synhro.h"
#include "db/SqlDb.h"

namespace {

// Answers requests for the three style tables in two ways: registered methods list, open, add and
// delete rows by a mode number, and the Synhro functions select the rows changed since a given
// moment. Both ways build their SELECT from the shared column lists below, so a listed style and a
// synchronised one carry the same columns. Rights sit at two places: a rule per mode given to the
// registry, and a ProviderAccess attached to a single positioned row for the edits that follow.
// Rows reach the client through named providers, not through the return value.
const QString kSymbolFields = QStringLiteral("Id, ObjType, Caption, IsScale, BaseScale, Params, Pic");
const QString kLineFields = QStringLiteral("Id, Caption, DopInfo, Layers");
const QString kFillFields = QStringLiteral("Id, Caption, IsTransparent, TranspColor, UseFon, Pic");

// ObjType is selected but not among the writable fields, so a symbol's element type is set by its
// insert and stays out of later edits.
ProviderAccess SymbolRow()
{
    return ProviderAccess::Table(QStringLiteral("Symbols"))
        .Update({QStringLiteral("Caption"), QStringLiteral("IsScale"), QStringLiteral("BaseScale"), QStringLiteral("Params"),
                 QStringLiteral("Pic")})
        .NeedKey("Spravochnik_Symbols");
}

// Every selected column except Id is writable. A column added to kLineFields must be added here
// too before a client can change it.
ProviderAccess LineStyleRow()
{
    return ProviderAccess::Table(QStringLiteral("LineStyles"))
        .Update({QStringLiteral("Caption"), QStringLiteral("DopInfo"), QStringLiteral("Layers")})
        .NeedKey("Spravochnik_LineStyles");
}

ProviderAccess FillStyleRow()
{
    return ProviderAccess::Table(QStringLiteral("FillStyles"))
        .Update({QStringLiteral("Caption"), QStringLiteral("IsTransparent"), QStringLiteral("TranspColor"),
                 QStringLiteral("UseFon"), QStringLiteral("Pic")})
        .NeedKey("Spravochnik_FillStyles");
}

// A new row of the table (its defaults), positioned for editing; its id goes back through
// argument 0 as well.
void PositionNewRow(MethodContext &c, const QString &provider, const QString &table, const QString &fields,
                    const QString &insert, const QVariantList &params, const ProviderAccess &access)
{
    c.Db().Exec(insert, params);
    // Read straight after the insert: another insert on this connection would replace the value.
    const int id = int(c.Db().LastInsertId());
    c.Set(0, id);
    // Reading the row back by its id shows the values the database filled in, which the insert did
    // not name.
    c.Position(provider, QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?").arg(fields, table), {id}, access);
}

} // namespace

void SynhroSymbols(MethodContext &c, const QString &since)
{
    // The comparison includes the moment itself, so a row stamped exactly at since comes again and
    // the receiver must accept repeats; a strict comparison could miss a row written later within
    // the same tick. Id settles the order of rows with equal stamps. A deleted row has nothing
    // left to select, so deletions do not show here.
    c.Position(QStringLiteral("dspSynhro"),
               QStringLiteral("SELECT %1 FROM Symbols WHERE WhenUpdated >= ? ORDER BY WhenUpdated, Id").arg(kSymbolFields), {since});
}

void SynhroLineStyles(MethodContext &c, const QString &since)
{
    c.Position(QStringLiteral("dspSynhro"),
               QStringLiteral("SELECT %1 FROM LineStyles WHERE WhenUpdated >= ? ORDER BY WhenUpdated, Id").arg(kLineFields), {since});
}

void SynhroFillStyles(MethodContext &c, const QString &since)
{
    c.Position(QStringLiteral("dspSynhro"),
               QStringLiteral("SELECT %1 FROM FillStyles WHERE WhenUpdated >= ? ORDER BY WhenUpdated, Id").arg(kFillFields), {since});
}

void RegisterStyleMethods(MethodRegistry &r)
{
    const auto read = MethodAccess::LoggedIn();

    // Symbols(var A, Text, Mode): 0 the symbols of element type A, 1 a new symbol of type A,
    // 2 symbol A, 3 delete symbol A, 10 all symbols.
    r.Add(QStringLiteral("Symbols"),
          MethodRule::PerMode(2, {{0, read},
                                  {1, MethodAccess::Key("Spravochnik_Symbols", AccLevel::Edit)},
                                  {2, read},
                                  {3, MethodAccess::Key("Spravochnik_Symbols", AccLevel::Delete)},
                                  {10, read}}),
          [](MethodContext &c) -> QVariant {
              // Arguments 0 to 2 must be present before the mode is read from argument 2. The
              // switch and the PerMode table above list the same modes; a new mode needs an entry
              // in both.
              c.Need(3);
              const QString list = QStringLiteral("dspSpisok");
              switch (c.Int(2)) {
              case 0:
                  c.Position(list, QStringLiteral("SELECT %1 FROM Symbols WHERE ObjType = ? ORDER BY Id").arg(kSymbolFields), {c.Int(0)});
                  break;
              case 1:
                  // Argument 0 comes in as the element type and goes out as the new symbol's id.
                  PositionNewRow(c, list, QStringLiteral("Symbols"), kSymbolFields, QStringLiteral("INSERT INTO Symbols (ObjType) VALUES (?)"),
                                 {c.Int(0)}, SymbolRow());
                  break;
              case 2:
                  c.Position(list, QStringLiteral("SELECT %1 FROM Symbols WHERE Id = ?").arg(kSymbolFields), {c.Int(0)}, SymbolRow());
                  break;
              case 3:
                  // An id that matches no row deletes nothing and is not reported.
                  c.Db().Exec(QStringLiteral("DELETE FROM Symbols WHERE Id = ?"), {c.Int(0)});
                  break;
              case 10:
                  c.Position(list, QStringLiteral("SELECT %1 FROM Symbols ORDER BY Id").arg(kSymbolFields));
                  break;
              }
              return QVariant();
          });

    // LineStyles(var Id, Text, Mode): line styles 0 all, 1 new, 2 one, 3 delete; fill styles
    // 10 all, 11 new, 12 one, 13 delete.
    r.Add(QStringLiteral("LineStyles"),
          MethodRule::PerMode(2, {{0, read},
                                  {1, MethodAccess::Key("Spravochnik_LineStyles", AccLevel::Edit)},
                                  {2, read},
                                  {3, MethodAccess::Key("Spravochnik_LineStyles", AccLevel::Delete)},
                                  {10, read},
                                  {11, MethodAccess::Key("Spravochnik_FillStyles", AccLevel::Edit)},
                                  {12, read},
                                  {13, MethodAccess::Key("Spravochnik_FillStyles", AccLevel::Delete)}}),
          [](MethodContext &c) -> QVariant {
              c.Need(3);
              const int mode = c.Int(2);
              // The tens choose the table and the units the action: mode 12 gives fill = true and
              // 12 % 10 = 2, so one fill style is opened; mode 2 does the same for a line style.
              const bool fill = mode >= 10;
              // The table name comes from these two constants and never from an argument, which is
              // why it can be put into the SQL text while ids are bound.
              const QString table = fill ? QStringLiteral("FillStyles") : QStringLiteral("LineStyles");
              const QString &fields = fill ? kFillFields : kLineFields;
              const ProviderAccess row = fill ? FillStyleRow() : LineStyleRow();
              const QString dop = QStringLiteral("dspDop");
              switch (mode % 10) {
              case 0:
                  c.Position(dop, QStringLiteral("SELECT %1 FROM %2 ORDER BY Id").arg(fields, table));
                  break;
              case 1:
                  // The table name is filled in before the call, and the empty list matches an
                  // insert without placeholders.
                  PositionNewRow(c, dop, table, fields, QStringLiteral("INSERT INTO %1 (Caption) VALUES ('')").arg(table), {}, row);
                  break;
              case 2:
                  c.Position(dop, QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?").arg(fields, table), {c.Int(0)}, row);
                  break;
              case 3:
                  c.Db().Exec(QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(table), {c.Int(0)});
                  break;
              }
              return QVariant();
          });
}
