-- Masters and the structure of branches (ParentMUID 0) and their departments, keyed by 64-bit
-- keys.
CREATE TABLE IF NOT EXISTS ZOZU_Struct (
  MUID BIGINT PRIMARY KEY,
  ParentMUID BIGINT NOT NULL DEFAULT 0,
  Name TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS Masters (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  FIO TEXT NOT NULL DEFAULT '',
  Dolgnost TEXT NOT NULL DEFAULT '',
  Branch BIGINT NOT NULL DEFAULT 0,
  Department BIGINT NOT NULL DEFAULT 0,
  Short TEXT NOT NULL DEFAULT ''
);
INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES ('Masters', 1, 'Spravochnik_Masters');
