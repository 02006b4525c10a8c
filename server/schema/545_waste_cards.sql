-- The waste cards: the container site's and the import point's rows, the waste classes of the
-- waste elements with their daily volumes and the containers placed on a container site.
CREATE TABLE IF NOT EXISTS TKO_KonteinerInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Zabor INTEGER,
  Prin INTEGER,
  Operator INTEGER,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS TKO_ImportInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Region TEXT,
  Operator INTEGER,
  Dogovor TEXT,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS TKO_ElemTypes (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdElem INTEGER NOT NULL,
  IdType INTEGER NOT NULL REFERENCES TKO_Types(Id) ON DELETE CASCADE,
  Quant REAL
);
CREATE INDEX IF NOT EXISTS TKO_ElemTypesElem ON TKO_ElemTypes (IdObject, IdElem);
CREATE TABLE IF NOT EXISTS TKO_ElemKonteiners (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdElem INTEGER NOT NULL,
  IdType INTEGER NOT NULL REFERENCES TKO_KonteinerTypes(Id) ON DELETE CASCADE,
  Quant INTEGER
);
CREATE INDEX IF NOT EXISTS TKO_ElemKonteinersElem ON TKO_ElemKonteiners (IdObject, IdElem);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('TKO_KonteinerInfo', 'Id', ''), ('TKO_ImportInfo', 'Id', ''),
  ('TKO_ElemTypes', 'IdElem', ''), ('TKO_ElemKonteiners', 'IdElem', '');
-- A volume or a count is above zero.
CREATE TRIGGER IF NOT EXISTS TKO_ElemTypesQuant BEFORE UPDATE OF Quant ON TKO_ElemTypes
WHEN NEW.Quant IS NULL OR NEW.Quant <= 0
BEGIN SELECT RAISE(ABORT, 'Объем должен быть больше 0'); END;
CREATE TRIGGER IF NOT EXISTS TKO_ElemKonteinersQuant BEFORE UPDATE OF Quant ON TKO_ElemKonteiners
WHEN NEW.Quant IS NULL OR NEW.Quant < 1 OR NEW.Quant <> CAST(NEW.Quant AS INTEGER)
BEGIN SELECT RAISE(ABORT, 'Количество должно быть целым и больше 0'); END;
-- A waste producer's refuse chutes (all and in use) and its waste operator.
ALTER TABLE TKO_Source ADD COLUMN KonteinersQuant INTEGER;
ALTER TABLE TKO_Source ADD COLUMN KonteinersWork INTEGER;
ALTER TABLE TKO_Source ADD COLUMN Operator INTEGER;
