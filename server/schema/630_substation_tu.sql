-- The transformer substation's card: its note and building fields on EL_TPInfo; its technical
-- conditions (EL_TU) with their additional conditions (EL_DopTU, below the condition they belong
-- to) and its connection requests (EL_ZPrisoed). The connection points ("Pivots") and the stages
-- ("Stages") are JSON texts kept as the client sent them.
ALTER TABLE EL_TPInfo ADD COLUMN DopInfo TEXT;
ALTER TABLE EL_TPInfo ADD COLUMN Build_Etazh INTEGER;
ALTER TABLE EL_TPInfo ADD COLUMN Build_Visota REAL;
ALTER TABLE EL_TPInfo ADD COLUMN Build_MaterialWall INTEGER;
ALTER TABLE EL_TPInfo ADD COLUMN Build_MaterialRoof INTEGER;
ALTER TABLE EL_TPInfo ADD COLUMN Build_MaterialDoor INTEGER;
ALTER TABLE EL_TPInfo ADD COLUMN Build_Zhaluzi INTEGER;
ALTER TABLE EL_TPInfo ADD COLUMN Build_AreaZastroy REAL;
ALTER TABLE EL_TPInfo ADD COLUMN Build_AreaUse REAL;
ALTER TABLE EL_TPInfo ADD COLUMN Build_Prin INTEGER;
ALTER TABLE EL_TPInfo ADD COLUMN Build_RemontDate DATETIME;
ALTER TABLE EL_TPInfo ADD COLUMN Build_RemontInfo TEXT;
CREATE TABLE IF NOT EXISTS EL_TU (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  aDate DATETIME,
  IsReady INTEGER NOT NULL DEFAULT 0,
  Organisation TEXT,
  Declarer TEXT,
  Number TEXT,
  MaxPower TEXT,
  NadCat INTEGER NOT NULL DEFAULT 0,
  UClass INTEGER NOT NULL DEFAULT -1,
  YearIn TEXT,
  Pivots TEXT,
  MainIst TEXT,
  ReservIst TEXT,
  DopInfo TEXT,
  GearsName TEXT,
  ObjectsName TEXT,
  WorkSet TEXT,
  WorkZayav TEXT,
  SrokTU TEXT,
  Executor TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_TUByParent ON EL_TU (IdObject, IdParent);
CREATE TABLE IF NOT EXISTS EL_DopTU (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdTab INTEGER NOT NULL,
  Srok DATETIME,
  Events TEXT,
  SrokYears INTEGER,
  Executor TEXT,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_DopTUByTab ON EL_DopTU (IdObject, IdTab);
CREATE TABLE IF NOT EXISTS EL_ZPrisoed (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  Date DATETIME,
  DeclarerFIO TEXT,
  DeclarerPhone TEXT,
  DeclarerAddress TEXT,
  EPUCategory INTEGER NOT NULL DEFAULT 0,
  NumPoints TEXT,
  N1Power TEXT,
  N2Power TEXT,
  Harakter TEXT,
  NeedBron INTEGER NOT NULL DEFAULT 0,
  Stages TEXT,
  DopInfo TEXT,
  EPUCaptions TEXT,
  EPUAddress TEXT,
  TehMin TEXT,
  Postavzhik TEXT,
  EveningKoef TEXT,
  Reason TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_ZPrisoedByParent ON EL_ZPrisoed (IdObject, IdParent);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES
  ('EL_TU', 'IdParent', ''), ('EL_DopTU', 'IdTab', 'EL_TU'), ('EL_ZPrisoed', 'IdParent', '');
