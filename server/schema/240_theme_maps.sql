-- Thematic maps: a map recolours, marks or charts the elements of one type by their data; its
-- fields, ranges and kind settings are a JSON text. Owned by the user who made it, shared with
-- everybody when global.
CREATE TABLE IF NOT EXISTS ThemeMaps (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  NetBase INTEGER NOT NULL DEFAULT -1,
  ObjType INTEGER NOT NULL DEFAULT 0,
  Tip INTEGER NOT NULL DEFAULT 0,
  Query TEXT NOT NULL DEFAULT '',
  Params TEXT NOT NULL DEFAULT '',
  IdUser INTEGER NOT NULL DEFAULT 0,
  IsGlobal INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ThemeMapsByUser ON ThemeMaps (IdUser);
