-- The switching apparatus card's further fields and the relay protection records of switching
-- devices (of the schematic, IdSchem 0, or of an internal scheme).
ALTER TABLE EL_ComAppInfo ADD COLUMN PeremInfo TEXT;
ALTER TABLE EL_ComAppInfo ADD COLUMN ZemlyaNogiInfo TEXT;
ALTER TABLE EL_ComAppInfo ADD COLUMN Prim TEXT;
CREATE TABLE IF NOT EXISTS EL_ReleZazhita (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  IdSchem INTEGER NOT NULL DEFAULT 0,
  Tip TEXT,
  UstavkaI REAL,
  UstavkaT REAL,
  DateSetup DATETIME,
  DateTO DATETIME,
  Prin INTEGER NOT NULL DEFAULT 0,
  Prim TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_ReleZazhitaByParent ON EL_ReleZazhita (IdObject, IdParent);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('EL_ReleZazhita', 'IdParent', '');
