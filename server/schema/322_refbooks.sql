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
