-- Data cards of elements: the card row of kinds without a table of their own, the
-- needs-checking marks, the documents of elements and their categories.
CREATE TABLE IF NOT EXISTS ElemCommonInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
-- An element marked as requiring a check, with its note.
CREATE TABLE IF NOT EXISTS PassUtoch (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  CheckInfo TEXT NOT NULL DEFAULT '',
  WhoMarked INTEGER NOT NULL DEFAULT 0,
  WhenMarked TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')),
  PRIMARY KEY (IdObject, Id)
);
-- Document categories and documents of an element; ids are per object, so that a variant keeps
-- them with their links.
CREATE TABLE IF NOT EXISTS PassImageCats (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdElem INTEGER NOT NULL,
  IdFrom INTEGER NOT NULL DEFAULT 0,
  Caption TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS PassImageCatsByElem ON PassImageCats (IdObject, IdElem);
CREATE TABLE IF NOT EXISTS PassImages (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdElem INTEGER NOT NULL,
  IdCat INTEGER NOT NULL DEFAULT 0,
  Caption TEXT NOT NULL DEFAULT '',
  PicExt TEXT NOT NULL DEFAULT '',
  WhenLoaded DATETIME,
  DopInfo TEXT NOT NULL DEFAULT '',
  PreviewImg BLOB,
  FileData BLOB,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS PassImagesByElem ON PassImages (IdObject, IdElem);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES
  ('ElemCommonInfo', 'Id', ''), ('PassUtoch', 'Id', ''), ('PassImageCats', 'IdElem', ''), ('PassImages', 'IdElem', '');
-- A report template may be the printout of a data card kind (its window's name).
ALTER TABLE ReportShablons ADD COLUMN FormName TEXT NOT NULL DEFAULT '';
