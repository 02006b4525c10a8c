-- Data label sets: the fields, fonts and frame of the labels of one element type as a JSON text,
-- an optional condition, and the preview picture; owned by the user who made them, shared with
-- everybody when global.
CREATE TABLE IF NOT EXISTS Labels (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  ObjType INTEGER NOT NULL DEFAULT 0,
  IdNetwork INTEGER NOT NULL DEFAULT -1,
  IdUser INTEGER NOT NULL DEFAULT 0,
  IsGlobal INTEGER NOT NULL DEFAULT 0,
  Query TEXT NOT NULL DEFAULT '',
  Params TEXT NOT NULL DEFAULT '',
  Pic BLOB
);
CREATE INDEX IF NOT EXISTS LabelsByUser ON Labels (IdUser);
