-- The input-data tables of point elements: their stored columns, the dictionaries their link
-- lists read, and the server's table of what a save may change.

ALTER TABLE TkInfo ADD COLUMN Material INTEGER;
ALTER TABLE TkInfo ADD COLUMN DataRem DATETIME;
ALTER TABLE TkInfo ADD COLUMN HasSchem INTEGER NOT NULL DEFAULT 0;
ALTER TABLE TkInfo ADD COLUMN SchemInRaschet INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Zadvizhki ADD COLUMN CapP TEXT;
ALTER TABLE Zadvizhki ADD COLUMN IsWorkP INTEGER;
ALTER TABLE Zadvizhki ADD COLUMN DiamP REAL;
ALTER TABLE Zadvizhki ADD COLUMN DataP DATETIME;
ALTER TABLE Zadvizhki ADD COLUMN DataRemP DATETIME;
ALTER TABLE Zadvizhki ADD COLUMN PrisoedP INTEGER;
ALTER TABLE Zadvizhki ADD COLUMN CapO TEXT;
ALTER TABLE Zadvizhki ADD COLUMN IsWorkO INTEGER;
ALTER TABLE Zadvizhki ADD COLUMN DiamO REAL;
ALTER TABLE Zadvizhki ADD COLUMN DataO DATETIME;
ALTER TABLE Zadvizhki ADD COLUMN DataRemO DATETIME;
ALTER TABLE Zadvizhki ADD COLUMN PrisoedO INTEGER;
ALTER TABLE RegulInfo ADD COLUMN DiamP REAL;
ALTER TABLE RegulInfo ADD COLUMN DiamO REAL;
ALTER TABLE ShaibaTable ADD COLUMN Address TEXT;
ALTER TABLE ShaibaTable ADD COLUMN IsNaladka INTEGER;
ALTER TABLE ShaibaTable ADD COLUMN PlaceSetup INTEGER;
ALTER TABLE PeremTable ADD COLUMN InWork INTEGER;
ALTER TABLE PeremTable ADD COLUMN IsRegul INTEGER;
ALTER TABLE RegulDHInfo ADD COLUMN Place INTEGER;
ALTER TABLE RegulDHInfo ADD COLUMN Perepad REAL;
ALTER TABLE RegulDHInfo ADD COLUMN Diam REAL;
ALTER TABLE PNSTable ADD COLUMN MaxRashod REAL;
ALTER TABLE PNSTable ADD COLUMN Mesto INTEGER;
ALTER TABLE PNSTable ADD COLUMN Schem INTEGER;
ALTER TABLE PNSTable ADD COLUMN IsDopNapor INTEGER;
ALTER TABLE PNSTable ADD COLUMN IsDogrev INTEGER;
ALTER TABLE PNSTable ADD COLUMN HasRegul INTEGER;
ALTER TABLE PNSTable ADD COLUMN RegNapor REAL;
ALTER TABLE PNSTable ADD COLUMN RegBefore INTEGER;

-- The instruments of a metering node (IdSchet), one row each.
CREATE TABLE IF NOT EXISTS SchetchikPribors (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdSchet INTEGER NOT NULL,
  Tip INTEGER,
  IsPod INTEGER,
  Diam REAL,
  Sopr REAL,
  DataVvoda DATETIME,
  DataPoverki DATETIME,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS SchetchikPriborsBySchet ON SchetchikPribors (IdObject, IdSchet);
CREATE TABLE IF NOT EXISTS WellsSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  MinNapor REAL,
  Rashod REAL,
  DataVvoda DATETIME,
  Prin INTEGER,
  Mode INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS DrainKolodec (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  MaxRashod REAL,
  IsNas INTEGER,
  Rashod REAL,
  Napor REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS DrainGlubins (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  GlubinaIn REAL,
  GlubinaOut REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS DrainSeeWell (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  KamVisota REAL,
  KamDiam REAL,
  GorlVisota REAL,
  GorlDiam REAL,
  Perehod INTEGER,
  Shod INTEGER,
  Luk INTEGER,
  PRIMARY KEY (IdObject, Id)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES
  ('SchetchikPribors', 'IdSchet', ''), ('WellsSource', 'Id', ''), ('DrainKolodec', 'Id', ''), ('DrainGlubins', 'Id', ''),
  ('DrainSeeWell', 'Id', '');

-- The dictionaries the link lists read, under the names the lists use.
CREATE VIEW IF NOT EXISTS spr_Materials AS SELECT Id, Cap FROM KamMaterials;
CREATE VIEW IF NOT EXISTS spr_IsolTypes AS SELECT Id, Cap FROM Isolations;
CREATE TABLE IF NOT EXISTS TeploPriborList (Id INTEGER PRIMARY KEY AUTOINCREMENT, Cap TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS UchDiamsList (Id INTEGER PRIMARY KEY AUTOINCREMENT, Caption TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS UchDiamsValues (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdTab INTEGER NOT NULL,
  DiamV REAL,
  DiamU REAL,
  DiamN REAL
);
CREATE TABLE IF NOT EXISTS ElG_Kabeli (Id INTEGER PRIMARY KEY AUTOINCREMENT, Caption TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS ElG_Trubu (Id INTEGER PRIMARY KEY AUTOINCREMENT, Caption TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS ELG_ComAppTypes_Spr (Id INTEGER PRIMARY KEY AUTOINCREMENT, Caption TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS ELG_ComPrivods_Spr (Id INTEGER PRIMARY KEY AUTOINCREMENT, Caption TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS ElG_Lines_Spr (Id INTEGER PRIMARY KEY AUTOINCREMENT, Caption TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS ElG_Provoda (Id INTEGER PRIMARY KEY AUTOINCREMENT, Caption TEXT NOT NULL DEFAULT '');

INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES
  ('Zadvizhki', 0, ''), ('RegulDHInfo', 0, ''), ('SchetchikPribors', 0, ''), ('WellsSource', 0, ''),
  ('DrainKolodec', 0, ''), ('DrainGlubins', 0, ''), ('DrainSeeWell', 0, ''),
  ('spr_Materials', 1, ''), ('spr_IsolTypes', 1, ''), ('TeploPriborList', 1, ''), ('UchDiamsList', 1, ''),
  ('UchDiamsValues', 1, ''), ('ElG_Kabeli', 1, ''), ('ElG_Trubu', 1, ''), ('ELG_ComAppTypes_Spr', 1, ''),
  ('ELG_ComPrivods_Spr', 1, ''), ('ElG_Lines_Spr', 1, ''), ('ElG_Provoda', 1, ''), ('TKTypes', 1, '');

-- The rows of each table type: elements of these type codes, or the records of RowTable whose
-- RowParent names such an element (the valves of a chamber, the instruments of a meter).
CREATE TABLE IF NOT EXISTS InputTables (
  TableType INTEGER PRIMARY KEY,
  Tips TEXT NOT NULL,
  RowTable TEXT NOT NULL DEFAULT '',
  RowParent TEXT NOT NULL DEFAULT ''
);
INSERT OR IGNORE INTO InputTables (TableType, Tips, RowTable, RowParent) VALUES
  (103, '3', '', ''), (104, '4', '', ''), (110, '3', 'Zadvizhki', 'IdTK'), (111, '11', '', ''), (112, '12', '', ''),
  (113, '13', '', ''), (114, '14', 'SchetchikPribors', 'IdSchet'), (115, '15', '', ''), (117, '17', '', ''),
  (173, '73', '', ''), (1101, '101', '', ''), (1103, '103', '', '');

-- Every column of a table type: the catalogue's table and field, the stored table (keyed by
-- IdObject and Id: the row's record, or its parent element with IsParent), the access key of a
-- change ('read': never changed) and, for a link, its caption field read from a dictionary.
CREATE TABLE IF NOT EXISTS InputFields (
  TableType INTEGER NOT NULL,
  CatTable TEXT NOT NULL COLLATE NOCASE,
  Field TEXT NOT NULL,
  StoredTable TEXT NOT NULL,
  AccKey TEXT NOT NULL,
  IsParent INTEGER NOT NULL DEFAULT 0,
  CapField TEXT NOT NULL DEFAULT '',
  CapTable TEXT NOT NULL DEFAULT '',
  CapColumn TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (TableType, CatTable, Field)
);
INSERT OR IGNORE INTO InputFields (TableType, CatTable, Field, StoredTable, AccKey, IsParent, CapField, CapTable, CapColumn) VALUES
  (103, 'TkInfo', 'Cod', 'Schem', 'read', 0, '', '', ''),
  (103, 'Schem', 'Geo', 'Schem', 'Dat_TK_Params', 0, '', '', ''),
  (103, 'TkInfo', 'Otvet', 'TkInfo', 'Dat_TK_Datas', 0, 'OtvetFIO', 'spr_OtvetTable', 'FIO'),
  (103, 'TkInfo', 'Prin', 'TkInfo', 'Dat_TK_Datas', 0, 'PrinCap', 'spr_Organizations', 'Cap'),
  (103, 'TkInfo', 'Dlina', 'TkInfo', 'Dat_TK_Params', 0, '', '', ''),
  (103, 'TkInfo', 'Shirina', 'TkInfo', 'Dat_TK_Datas', 0, '', '', ''),
  (103, 'TkInfo', 'Visota', 'TkInfo', 'Dat_TK_Datas', 0, '', '', ''),
  (103, 'TkInfo', 'TolSten', 'TkInfo', 'Dat_TK_Datas', 0, '', '', ''),
  (103, 'TkInfo', 'NadZem', 'TkInfo', 'Dat_TK_Datas', 0, '', '', ''),
  (103, 'TkInfo', 'KolLukov', 'TkInfo', 'Dat_TK_Datas', 0, '', '', ''),
  (103, 'TkInfo', 'Zagaz', 'TkInfo', 'Dat_TK_Datas', 0, '', '', ''),
  (103, 'TkInfo', 'Zalitie', 'TkInfo', 'Dat_TK_Datas', 0, '', '', ''),
  (103, 'TkInfo', 'Material', 'TkInfo', 'Dat_TK_Datas', 0, 'MaterialCap', 'spr_Materials', 'Cap'),
  (103, 'TkInfo', 'Drenazh', 'TkInfo', 'Dat_TK_Datas', 0, '', '', ''),
  (103, 'TkInfo', 'God', 'TkInfo', 'Dat_TK_Datas', 0, '', '', ''),
  (103, 'TkInfo', 'DataRem', 'TkInfo', 'Dat_TK_Datas', 0, '', '', ''),
  (103, 'TkInfo', 'IdType', 'TkInfo', 'Dat_TK_Cap', 0, 'TypeCap', 'TKTypes', 'Caption'),
  (103, 'TkInfo', 'HasSchem', 'TkInfo', 'read', 0, '', '', ''),
  (103, 'TkInfo', 'SchemInRaschet', 'TkInfo', 'read', 0, '', '', ''),
  (104, 'Schem', 'Cod', 'Schem', 'read', 0, '', '', ''),
  (104, 'Schem', 'Geo', 'Schem', 'Dat_TK_Params', 0, '', '', ''),
  (110, 'TK_Armatura', 'Cod', 'Schem', 'read', 1, '', '', ''),
  (110, 'Schem', 'Geo', 'Schem', 'Dat_Zad_Techn', 1, '', '', ''),
  (110, 'TK_Armatura', 'Pod', 'Zadvizhki', 'Dat_Zad_Techn', 0, '', '', ''),
  (110, 'TK_Armatura', 'CapP', 'Zadvizhki', 'Dat_Zad_Techn', 0, '', '', ''),
  (110, 'TK_Armatura', 'IsWorkP', 'Zadvizhki', 'Dat_Zad_Techn', 0, '', '', ''),
  (110, 'TK_Armatura', 'DiamP', 'Zadvizhki', 'Dat_Zad_Techn', 0, '', '', ''),
  (110, 'TK_Armatura', 'DataP', 'Zadvizhki', 'Dat_Zad_DopInfo', 0, '', '', ''),
  (110, 'TK_Armatura', 'DataRemP', 'Zadvizhki', 'Dat_Zad_DopInfo', 0, '', '', ''),
  (110, 'TK_Armatura', 'PrisoedP', 'Zadvizhki', 'Dat_Zad_Techn', 0, '', '', ''),
  (110, 'TK_Armatura', 'StepP', 'Zadvizhki', 'Dat_Zad_Techn', 0, '', '', ''),
  (110, 'TK_Armatura', 'Obr', 'Zadvizhki', 'Dat_Zad_Techn', 0, '', '', ''),
  (110, 'TK_Armatura', 'CapO', 'Zadvizhki', 'Dat_Zad_Techn', 0, '', '', ''),
  (110, 'TK_Armatura', 'IsWorkO', 'Zadvizhki', 'Dat_Zad_Techn', 0, '', '', ''),
  (110, 'TK_Armatura', 'DiamO', 'Zadvizhki', 'Dat_Zad_Techn', 0, '', '', ''),
  (110, 'TK_Armatura', 'DataO', 'Zadvizhki', 'Dat_Zad_DopInfo', 0, '', '', ''),
  (110, 'TK_Armatura', 'DataRemO', 'Zadvizhki', 'Dat_Zad_DopInfo', 0, '', '', ''),
  (110, 'TK_Armatura', 'PrisoedO', 'Zadvizhki', 'Dat_Zad_Techn', 0, '', '', ''),
  (110, 'TK_Armatura', 'StepO', 'Zadvizhki', 'Dat_Zad_Techn', 0, '', '', ''),
  (111, 'Schem', 'Cod', 'Schem', 'read', 0, '', '', ''),
  (111, 'Schem', 'Geo', 'Schem', 'Dat_Reg_DopInfo', 0, '', '', ''),
  (111, 'RegulInfo', 'FixNaporP', 'RegulInfo', 'Dat_Reg_Napor', 0, '', '', ''),
  (111, 'RegulInfo', 'FixNaporO', 'RegulInfo', 'Dat_Reg_Napor', 0, '', '', ''),
  (111, 'RegulInfo', 'DiamP', 'RegulInfo', 'Dat_Reg_DopInfo', 0, '', '', ''),
  (111, 'RegulInfo', 'DiamO', 'RegulInfo', 'Dat_Reg_DopInfo', 0, '', '', ''),
  (112, 'ShaibaTable', 'Cod', 'Schem', 'read', 0, '', '', ''),
  (112, 'ShaibaTable', 'Address', 'ShaibaTable', 'read', 0, '', '', ''),
  (112, 'Schem', 'Geo', 'Schem', 'Dat_Shaiba_Techn', 0, '', '', ''),
  (112, 'ShaibaTable', 'DiamSh', 'ShaibaTable', 'Dat_Shaiba_Techn', 0, '', '', ''),
  (112, 'ShaibaTable', 'IsNaladka', 'ShaibaTable', 'Dat_Shaiba_Techn', 0, '', '', ''),
  (112, 'ShaibaTable', 'PlaceSetup', 'ShaibaTable', 'Dat_Shaiba_Techn', 0, '', '', ''),
  (113, 'Schem', 'Cod', 'Schem', 'read', 0, '', '', ''),
  (113, 'Schem', 'Geo', 'Schem', 'Dat_Perem_Gidr', 0, '', '', ''),
  (113, 'PeremTable', 'InWork', 'PeremTable', 'Dat_Perem_Gidr', 0, '', '', ''),
  (113, 'PeremTable', 'Diam', 'PeremTable', 'Dat_Perem_Gidr', 0, '', '', ''),
  (113, 'PeremTable', 'Dlina', 'PeremTable', 'Dat_Perem_Gidr', 0, '', '', ''),
  (113, 'PeremTable', 'Sher', 'PeremTable', 'Dat_Perem_Gidr', 0, '', '', ''),
  (113, 'PeremTable', 'SKMS', 'PeremTable', 'Dat_Perem_Gidr', 0, '', '', ''),
  (113, 'PeremTable', 'IsRegul', 'PeremTable', 'Dat_Perem_Gidr', 0, '', '', ''),
  (113, 'PeremTable', 'Rashod', 'PeremTable', 'Dat_Perem_Gidr', 0, '', '', ''),
  (114, 'SchetchikInfo', 'Cod', 'Schem', 'read', 1, '', '', ''),
  (114, 'Schem', 'Geo', 'Schem', 'Dat_Schetchik_Tehn', 1, '', '', ''),
  (114, 'SchetchikPribors', 'Tip', 'SchetchikPribors', 'Dat_Schetchik_Tehn', 0, '', '', ''),
  (114, 'SchetchikPribors', 'IsPod', 'SchetchikPribors', 'Dat_Schetchik_Tehn', 0, '', '', ''),
  (114, 'SchetchikPribors', 'Diam', 'SchetchikPribors', 'Dat_Schetchik_Tehn', 0, '', '', ''),
  (114, 'SchetchikPribors', 'Sopr', 'SchetchikPribors', 'Dat_Schetchik_Tehn', 0, '', '', ''),
  (114, 'SchetchikPribors', 'DataVvoda', 'SchetchikPribors', 'Dat_Schetchik_Tehn', 0, '', '', ''),
  (114, 'SchetchikPribors', 'DataPoverki', 'SchetchikPribors', 'Dat_Schetchik_Tehn', 0, '', '', ''),
  (115, 'WellsSource', 'Cod', 'Schem', 'read', 0, '', '', ''),
  (115, 'Schem', 'Geo', 'Schem', 'Dat_HydroKolodec_Main', 0, '', '', ''),
  (115, 'Schem', 'Vid', 'Schem', 'Dat_HydroKolodec_Main', 0, '', '', ''),
  (115, 'WellsSource', 'MinNapor', 'WellsSource', 'Dat_HydroKolodec_Main', 0, '', '', ''),
  (115, 'WellsSource', 'Rashod', 'WellsSource', 'Dat_HydroKolodec_Main', 0, '', '', ''),
  (115, 'WellsSource', 'DataVvoda', 'WellsSource', 'Dat_HydroKolodec_Main', 0, '', '', ''),
  (115, 'WellsSource', 'Prin', 'WellsSource', 'Dat_HydroKolodec_Main', 0, 'PrinCap', 'spr_Organizations', 'Cap'),
  (115, 'WellsSource', 'Mode', 'WellsSource', 'Dat_HydroKolodec_Main', 0, '', '', ''),
  (117, 'Schem', 'Cod', 'Schem', 'read', 0, '', '', ''),
  (117, 'Schem', 'Geo', 'Schem', 'Dat_RegDH_DopInfo', 0, '', '', ''),
  (117, 'RegulDHInfo', 'Place', 'RegulDHInfo', 'Dat_RegDH_Params', 0, '', '', ''),
  (117, 'RegulDHInfo', 'Perepad', 'RegulDHInfo', 'Dat_RegDH_Params', 0, '', '', ''),
  (117, 'RegulDHInfo', 'Diam', 'RegulDHInfo', 'Dat_RegDH_Params', 0, '', '', ''),
  (173, 'Schem', 'Cod', 'Schem', 'read', 0, '', '', ''),
  (173, 'Schem', 'Geo', 'Schem', 'Dat_PNS_Tehn', 0, '', '', ''),
  (173, 'PNSTable', 'Napor', 'PNSTable', 'Dat_PNS_Tehn', 0, '', '', ''),
  (173, 'PNSTable', 'Sopr', 'PNSTable', 'Dat_PNS_Tehn', 0, '', '', ''),
  (173, 'PNSTable', 'MaxRashod', 'PNSTable', 'Dat_PNS_Tehn', 0, '', '', ''),
  (173, 'PNSTable', 'Mesto', 'PNSTable', 'Dat_PNS_Tehn', 0, '', '', ''),
  (173, 'PNSTable', 'Schem', 'PNSTable', 'Dat_PNS_Tehn', 0, '', '', ''),
  (173, 'PNSTable', 'Kol', 'PNSTable', 'Dat_PNS_Tehn', 0, '', '', ''),
  (173, 'PNSTable', 'IsDopNapor', 'PNSTable', 'Dat_PNS_Tehn', 0, '', '', ''),
  (173, 'PNSTable', 'DopNapor', 'PNSTable', 'Dat_PNS_Tehn', 0, '', '', ''),
  (173, 'PNSTable', 'IsDogrev', 'PNSTable', 'Dat_PNS_Tehn', 0, '', '', ''),
  (173, 'PNSTable', 'HasRegul', 'PNSTable', 'Dat_PNS_Tehn', 0, '', '', ''),
  (173, 'PNSTable', 'RegNapor', 'PNSTable', 'Dat_PNS_Tehn', 0, '', '', ''),
  (173, 'PNSTable', 'RegBefore', 'PNSTable', 'Dat_PNS_Tehn', 0, '', '', ''),
  (1101, 'DrainKolodec', 'Cod', 'Schem', 'read', 0, '', '', ''),
  (1101, 'Schem', 'Geo', 'Schem', 'Dat_DrKolodec_Tehn', 0, '', '', ''),
  (1101, 'DrainGlubins', 'GlubinaIn', 'DrainGlubins', 'Dat_DrKolodec_Tehn', 0, '', '', ''),
  (1101, 'DrainGlubins', 'GlubinaOut', 'DrainGlubins', 'Dat_DrKolodec_Tehn', 0, '', '', ''),
  (1101, 'DrainKolodec', 'MaxRashod', 'DrainKolodec', 'Dat_DrKolodec_Tehn', 0, '', '', ''),
  (1101, 'DrainKolodec', 'IsNas', 'DrainKolodec', 'Dat_DrKolodec_Tehn', 0, '', '', ''),
  (1101, 'DrainKolodec', 'Rashod', 'DrainKolodec', 'Dat_DrKolodec_Tehn', 0, '', '', ''),
  (1101, 'DrainKolodec', 'Napor', 'DrainKolodec', 'Dat_DrKolodec_Tehn', 0, '', '', ''),
  (1103, 'DrainSeeWell', 'Cod', 'Schem', 'read', 0, '', '', ''),
  (1103, 'Schem', 'Geo', 'Schem', 'Dat_DrSeeWell_Tehn', 0, '', '', ''),
  (1103, 'DrainGlubins', 'GlubinaIn', 'DrainGlubins', 'Dat_DrSeeWell_Tehn', 0, '', '', ''),
  (1103, 'DrainSeeWell', 'KamVisota', 'DrainSeeWell', 'Dat_DrSeeWell_Tehn', 0, '', '', ''),
  (1103, 'DrainSeeWell', 'KamDiam', 'DrainSeeWell', 'Dat_DrSeeWell_Tehn', 0, '', '', ''),
  (1103, 'DrainSeeWell', 'GorlVisota', 'DrainSeeWell', 'Dat_DrSeeWell_Tehn', 0, '', '', ''),
  (1103, 'DrainSeeWell', 'GorlDiam', 'DrainSeeWell', 'Dat_DrSeeWell_Tehn', 0, '', '', ''),
  (1103, 'DrainSeeWell', 'Perehod', 'DrainSeeWell', 'Dat_DrSeeWell_Tehn', 0, '', '', ''),
  (1103, 'DrainSeeWell', 'Shod', 'DrainSeeWell', 'Dat_DrSeeWell_Tehn', 0, '', '', ''),
  (1103, 'DrainSeeWell', 'Luk', 'DrainSeeWell', 'Dat_DrSeeWell_Tehn', 0, '', '', '');

-- Texts kept in columns that the data cards declared as numbers: read and written as texts.
ALTER TABLE InputFields ADD COLUMN AsText INTEGER NOT NULL DEFAULT 0;
UPDATE InputFields SET AsText = 1 WHERE TableType = 103 AND Field IN ('Zagaz', 'Zalitie', 'God');
