-- Selection templates: a named condition and column list over one element type, kept for a
-- network of an object; changed only by the user who made it.
CREATE TABLE IF NOT EXISTS VuborkaShablons (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdNetwork INTEGER NOT NULL DEFAULT 0,
  ObjType INTEGER NOT NULL DEFAULT 0,
  IdUser INTEGER NOT NULL DEFAULT 0,
  Caption TEXT NOT NULL DEFAULT '',
  Params TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS VuborkaShablonsByNetwork ON VuborkaShablons (IdObject, IdNetwork);
