-- Saved element sets of a user in an object: selection sets (Kind 0) and marker sets (Kind 1),
-- each a JSON text of its elements.
CREATE TABLE IF NOT EXISTS ElemsSets (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdUser INTEGER NOT NULL DEFAULT 0,
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Kind INTEGER NOT NULL DEFAULT 0,
  Caption TEXT NOT NULL DEFAULT '',
  Prim TEXT NOT NULL DEFAULT '',
  Elems TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ElemsSetsByUser ON ElemsSets (IdUser, IdObject, Kind);
