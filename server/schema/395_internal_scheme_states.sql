-- The state of internal-scheme elements that their classes read: a pipe's direction and role,
-- the open fraction of valves and air vents, the regulators' side and link, the transformer
-- windings, the switching state, and how a text shows (its owner's caption, its own style).
CREATE TABLE IF NOT EXISTS ElemsSchemsState (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Pod BOOLEAN NOT NULL DEFAULT 1,
  pTip INTEGER NOT NULL DEFAULT 0,
  Step REAL NOT NULL DEFAULT 1,
  IsBefore BOOLEAN NOT NULL DEFAULT 0,
  LinkId INTEGER NOT NULL DEFAULT 0,
  LinkCod TEXT NOT NULL DEFAULT '',
  Schema1 INTEGER NOT NULL DEFAULT 0,
  Schema2 INTEGER NOT NULL DEFAULT 0,
  Schema3 INTEGER NOT NULL DEFAULT 0,
  IsSwitch BOOLEAN NOT NULL DEFAULT 1,
  ByParent BOOLEAN NOT NULL DEFAULT 1,
  Style TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (IdObject, Id)
);

INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES
  ('ElemsSchemsState', 'Id', 'ElemsSchemsContent');

INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES ('ElemsSchemsState', 0, '');
