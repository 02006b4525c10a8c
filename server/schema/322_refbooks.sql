-- Reference books: responsible persons, organisations, purposes and their categories, valve
-- types, materials of chambers, wells and electric structures, notification contacts with their
-- address links, valve switching reasons.
ALTER TABLE Otvet ADD COLUMN Dolzhnost TEXT NOT NULL DEFAULT '';
ALTER TABLE Otvet ADD COLUMN Adres TEXT NOT NULL DEFAULT '';
ALTER TABLE Otvet ADD COLUMN Phone TEXT NOT NULL DEFAULT '';
ALTER TABLE Otvet ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';
-- 1: a person responsible for equipment of the sources' internal schemes.
ALTER TABLE Otvet ADD COLUMN IsIst INTEGER NOT NULL DEFAULT 0;

ALTER TABLE Prin ADD COLUMN Adres TEXT NOT NULL DEFAULT '';
ALTER TABLE Prin ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';
ALTER TABLE Prin ADD COLUMN Contacts TEXT NOT NULL DEFAULT '{}';
-- The short name follows the name while it is empty or equal to it.
CREATE TRIGGER IF NOT EXISTS PrinShortCapFollows AFTER UPDATE OF Cap ON Prin
  WHEN OLD.ShortCap = '' OR OLD.ShortCap = OLD.Cap
BEGIN
  UPDATE Prin SET ShortCap = NEW.Cap WHERE Id = NEW.Id;
END;

ALTER TABLE spr_Nazn ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';
ALTER TABLE spr_Nazn ADD COLUMN Tip INTEGER NOT NULL DEFAULT 0;
CREATE TABLE IF NOT EXISTS spr_NaznTypes (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Cap TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS Armatura (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Cap TEXT NOT NULL DEFAULT '',
  GOST TEXT NOT NULL DEFAULT '',
  Material TEXT NOT NULL DEFAULT '',
  Sopr REAL,
  Privod TEXT NOT NULL DEFAULT '',
  Prisoed INTEGER NOT NULL DEFAULT 0,
  DopInfo TEXT NOT NULL DEFAULT ''
);

-- Materials of chambers, wells and electric structures (Materials holds the pipe materials).
CREATE TABLE IF NOT EXISTS KamMaterials (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Cap TEXT NOT NULL DEFAULT '',
  DopInfo TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS DispOrgs (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  FIO TEXT NOT NULL DEFAULT '',
  Status TEXT NOT NULL DEFAULT '',
  GPhones TEXT NOT NULL DEFAULT '',
  MPhones TEXT NOT NULL DEFAULT '',
  Faxes TEXT NOT NULL DEFAULT '',
  Mailes TEXT NOT NULL DEFAULT '',
  Sposob INTEGER NOT NULL DEFAULT 0,
  IsAlways INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS DispOrgAddresses (
  IdDispOrg INTEGER NOT NULL,
  IdAddress INTEGER NOT NULL,
  PRIMARY KEY (IdDispOrg, IdAddress)
);

CREATE TABLE IF NOT EXISTS ArmSwitchReasons (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  DopInfo TEXT NOT NULL DEFAULT ''
);
-- The valve switching journal (its events' columns come with the journal): a reason it names
-- is in use.
CREATE TABLE IF NOT EXISTS ArmSwitchJournal (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdReason INTEGER
);

INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES
  ('Armatura', 1, 'Spravochnik_Armat'),
  ('KamMaterials', 1, 'fn_Edit'),
  ('Isolations', 1, 'Spravochnik_Isolation'),
  ('spr_NaznTypes', 1, 'Spravochnik_Nazn'),
  ('DispOrgs', 1, 'Spravochnik_DispOrgs'),
  ('ArmSwitchReasons', 1, 'Spravochnik_ArmSwitchesReasons');

-- The imports' names of the organisations and responsible persons: every entry of the books.
CREATE VIEW IF NOT EXISTS spr_Organizations AS SELECT Id, Cap FROM Prin;
CREATE VIEW IF NOT EXISTS spr_OtvetTable AS SELECT Id, FIO FROM Otvet WHERE IsIst = 0;

-- Metering devices: heat meters, calculators, temperature, flow and pressure sensors.
CREATE TABLE IF NOT EXISTS Schetchiki (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Marka TEXT NOT NULL DEFAULT '', Tip TEXT NOT NULL DEFAULT '', PoverochInterval REAL, TipPreobr TEXT NOT NULL DEFAULT '',
  DiamMin TEXT NOT NULL DEFAULT '', DiamMax TEXT NOT NULL DEFAULT '', Gmin TEXT NOT NULL DEFAULT '', Gmax TEXT NOT NULL DEFAULT '',
  DlinaDo TEXT NOT NULL DEFAULT '', DlinaPosle TEXT NOT NULL DEFAULT '', Pmax TEXT NOT NULL DEFAULT '', Tmin REAL, Tmax REAL,
  Poteri TEXT NOT NULL DEFAULT '', DopInfo TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS spr_DatchikCalcs (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Marka TEXT NOT NULL DEFAULT '', md_Presure TEXT NOT NULL DEFAULT '', md_Rashod TEXT NOT NULL DEFAULT '',
  md_Temp TEXT NOT NULL DEFAULT '', md_DeltaTemp TEXT NOT NULL DEFAULT '', md_Volume TEXT NOT NULL DEFAULT '',
  md_Time TEXT NOT NULL DEFAULT '', d_Rashod_O REAL, d_Rashod_N REAL, d_Temper_A REAL, d_DeltaTemp_A REAL, d_QM_O REAL,
  d_Temper_O REAL, d_Volume_O REAL, d_Time_O REAL, YearsWork REAL, YearsGarant REAL, Hours REAL,
  Ekspl TEXT NOT NULL DEFAULT '', MechParams TEXT NOT NULL DEFAULT '', ElectroParams TEXT NOT NULL DEFAULT '',
  DataOutput TEXT NOT NULL DEFAULT '', Design TEXT NOT NULL DEFAULT '', OutSign TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS spr_DatchikTemp (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Marka TEXT NOT NULL DEFAULT '', Class TEXT NOT NULL DEFAULT '', Inert REAL, OutSign TEXT NOT NULL DEFAULT '',
  Defense TEXT NOT NULL DEFAULT '', U REAL, Power REAL, MeasDelta TEXT NOT NULL DEFAULT '', MeasRange TEXT NOT NULL DEFAULT '',
  Poverka REAL, Hours REAL, YearsGarant REAL, YearsWork REAL
);
CREATE TABLE IF NOT EXISTS spr_DatchikRashod (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Marka TEXT NOT NULL DEFAULT '', Class TEXT NOT NULL DEFAULT '', NDiam REAL, Qv REAL, MaxPres REAL,
  PipesLen TEXT NOT NULL DEFAULT '', MinTemp REAL, MaxTemp REAL, Defense TEXT NOT NULL DEFAULT '', U REAL, Power REAL,
  MeasDelta TEXT NOT NULL DEFAULT '', Poverka REAL, Hours REAL, YearsGarant REAL, YearsWork REAL
);
CREATE TABLE IF NOT EXISTS spr_DatchikPresure (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Marka TEXT NOT NULL DEFAULT '', Class TEXT NOT NULL DEFAULT '', MinTemp REAL, MaxTemp REAL, OutSign TEXT NOT NULL DEFAULT '',
  MeasRange TEXT NOT NULL DEFAULT '', Defense TEXT NOT NULL DEFAULT '', U REAL, Power REAL, MeasDelta TEXT NOT NULL DEFAULT '',
  Poverka REAL, Hours REAL, YearsGarant REAL, YearsWork REAL
);

-- Network types: a short sign and a note.
ALTER TABLE NetworkTypes ADD COLUMN cSign TEXT NOT NULL DEFAULT '';
ALTER TABLE NetworkTypes ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';

-- Water heaters of the consumers' hot-water systems (Tip: 0 plate, 1 shell-and-tube).
CREATE TABLE IF NOT EXISTS Vodopodogrev (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '', Tip INTEGER NOT NULL DEFAULT 0, DiamS REAL, Diam REAL, Massa REAL, Hmax REAL, Hr REAL,
  Tmin REAL, Tmax REAL, S REAL, Q REAL, G REAL, DopInfo TEXT NOT NULL DEFAULT ''
);

-- Fuels (Tip: 0 fuel oil, 1 coal, 2 gas).
ALTER TABLE Toplivo ADD COLUMN Caption TEXT NOT NULL DEFAULT '';
ALTER TABLE Toplivo ADD COLUMN Tip INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Toplivo ADD COLUMN Qr REAL;
ALTER TABLE Toplivo ADD COLUMN Tk_sliv REAL;
ALTER TABLE Toplivo ADD COLUMN T_hran REAL;
ALTER TABLE Toplivo ADD COLUMN R_teplo REAL;
ALTER TABLE Toplivo ADD COLUMN R_holod REAL;
ALTER TABLE Toplivo ADD COLUMN Plot REAL;
ALTER TABLE Toplivo ADD COLUMN Qmr REAL;
ALTER TABLE Toplivo ADD COLUMN Qmp_par REAL;
ALTER TABLE Toplivo ADD COLUMN Qmp_meh REAL;
ALTER TABLE Toplivo ADD COLUMN Qmp_voz REAL;
ALTER TABLE Toplivo ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';

-- Heat-consumption coefficients of a set, one per consumer system and hot-water scheme.
ALTER TABLE TeploKoef ADD COLUMN ZSO REAL NOT NULL DEFAULT 1;
ALTER TABLE TeploKoef ADD COLUMN NSO REAL NOT NULL DEFAULT 1;
ALTER TABLE TeploKoef ADD COLUMN GVSpar REAL NOT NULL DEFAULT 1;
ALTER TABLE TeploKoef ADD COLUMN GVSsm REAL NOT NULL DEFAULT 1;
ALTER TABLE TeploKoef ADD COLUMN GVSposl REAL NOT NULL DEFAULT 1;
ALTER TABLE TeploKoef ADD COLUMN GVSposlNSO REAL NOT NULL DEFAULT 1;
ALTER TABLE TeploKoef ADD COLUMN GVSoDros REAL NOT NULL DEFAULT 1;
ALTER TABLE TeploKoef ADD COLUMN GVSops REAL NOT NULL DEFAULT 1;
ALTER TABLE TeploKoef ADD COLUMN GVSpred REAL NOT NULL DEFAULT 1;
ALTER TABLE TeploKoef ADD COLUMN VentNV REAL NOT NULL DEFAULT 1;
ALTER TABLE TeploKoef ADD COLUMN VentVV REAL NOT NULL DEFAULT 1;

-- Heat-exchange devices and their values per temperature drop.
CREATE TABLE IF NOT EXISTS TeploPribor (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Cap TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS TeploPriborValues (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdPribor INTEGER NOT NULL,
  Tau1 REAL, Tau2 REAL, Obem REAL
);

INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES
  ('Schetchiki', 1, 'Spravochnik_Schet'),
  ('spr_DatchikCalcs', 1, 'Spravochnik_DatchikCalcs'),
  ('spr_DatchikTemp', 1, 'Spravochnik_DatchikTemper'),
  ('spr_DatchikRashod', 1, 'Spravochnik_DatchikRashod'),
  ('spr_DatchikPresure', 1, 'Spravochnik_DatchikPresure'),
  ('TKTypes', 1, 'Spravochnik_TKTypes'),
  ('Vodopodogrev', 1, 'Spravochnik_Vodopodogrev'),
  ('Toplivo', 1, 'Spravochnik_Toplivo'),
  ('TeploPribor', 1, 'Spravochnik_TeploPribor'),
  ('TeploPriborValues', 1, 'Spravochnik_TeploPribor');
