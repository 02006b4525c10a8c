-- Parameters that the workbook imports write: the consumer input table (subscriber number,
-- storeys, height), the consumer systems keyed by the consumer (their Cod is the system's prefix
-- and the consumer's id), the source and equipment tables, and the dictionaries their values
-- refer to. A table that client writes may change names its access key and its writable columns
-- in ClientTables; every other column, and every other table, stays closed to them.
ALTER TABLE ClientTables ADD COLUMN Writable TEXT NOT NULL DEFAULT '';

CREATE TABLE IF NOT EXISTS VvodInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE VvodInfo ADD COLUMN AbonNumber TEXT;
ALTER TABLE VvodInfo ADD COLUMN Etazh INTEGER;
ALTER TABLE VvodInfo ADD COLUMN Visota REAL;
ALTER TABLE ZavisimSource ADD COLUMN Cod TEXT;
ALTER TABLE ZavisimSource ADD COLUMN Nagr REAL;
ALTER TABLE ZavisimSource ADD COLUMN Nagr_ES REAL;
ALTER TABLE ZavisimSource ADD COLUMN Temper REAL;
ALTER TABLE ZavisimSource ADD COLUMN Sopr REAL;
ALTER TABLE ZavisimSource ADD COLUMN ElevType INTEGER;
ALTER TABLE ZavisimSource ADD COLUMN NumElev INTEGER;
ALTER TABLE ZavisimSource ADD COLUMN Soplo REAL;
ALTER TABLE ZavisimSource ADD COLUMN DiamKam REAL;
ALTER TABLE ZavisimSource ADD COLUMN Kol INTEGER;
ALTER TABLE ZavisimSource ADD COLUMN Diam REAL;
ALTER TABLE ZavisimSource ADD COLUMN Visota REAL;
CREATE TABLE IF NOT EXISTS PipesIn (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE PipesIn ADD COLUMN ParentId INTEGER;
ALTER TABLE PipesIn ADD COLUMN Cod TEXT;
ALTER TABLE PipesIn ADD COLUMN DiamPodpor REAL;
ALTER TABLE NezavisimSource ADD COLUMN Cod TEXT;
ALTER TABLE NezavisimSource ADD COLUMN Nagr REAL;
ALTER TABLE NezavisimSource ADD COLUMN Nagr_ES REAL;
ALTER TABLE NezavisimSource ADD COLUMN Temper REAL;
ALTER TABLE NezavisimSource ADD COLUMN Sopr REAL;
ALTER TABLE NezavisimSource ADD COLUMN Kol INTEGER;
ALTER TABLE NezavisimSource ADD COLUMN Diam REAL;
CREATE TABLE IF NOT EXISTS GVSparSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE GVSparSource ADD COLUMN Cod TEXT;
ALTER TABLE GVSparSource ADD COLUMN Nagr REAL;
ALTER TABLE GVSparSource ADD COLUMN Temper REAL;
ALTER TABLE GVSparSource ADD COLUMN Sopr REAL;
ALTER TABLE GVSparSource ADD COLUMN TempObr REAL;
ALTER TABLE GVSparSource ADD COLUMN Kol INTEGER;
ALTER TABLE GVSparSource ADD COLUMN Diam REAL;
CREATE TABLE IF NOT EXISTS GVS2StupSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE GVS2StupSource ADD COLUMN Cod TEXT;
ALTER TABLE GVS2StupSource ADD COLUMN RNagr REAL;
ALTER TABLE GVS2StupSource ADD COLUMN SNagr REAL;
ALTER TABLE GVS2StupSource ADD COLUMN Temper REAL;
ALTER TABLE GVS2StupSource ADD COLUMN Sopr REAL;
ALTER TABLE GVS2StupSource ADD COLUMN Kol INTEGER;
ALTER TABLE GVS2StupSource ADD COLUMN Diam REAL;
CREATE TABLE IF NOT EXISTS GVSelevSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE GVSelevSource ADD COLUMN Cod TEXT;
ALTER TABLE GVSelevSource ADD COLUMN NagrGVS REAL;
ALTER TABLE GVSelevSource ADD COLUMN TempGVS REAL;
ALTER TABLE GVSelevSource ADD COLUMN UseCirkLine INTEGER;
ALTER TABLE GVSelevSource ADD COLUMN KoefPSush REAL;
ALTER TABLE GVSelevSource ADD COLUMN TempVoz REAL;
ALTER TABLE GVSelevSource ADD COLUMN Sopr REAL;
ALTER TABLE GVSelevSource ADD COLUMN TipRashod INTEGER;
ALTER TABLE GVSelevSource ADD COLUMN DolRashodCirk REAL;
ALTER TABLE GVSelevSource ADD COLUMN DeltaTemp REAL;
ALTER TABLE GVSelevSource ADD COLUMN KolShaib INTEGER;
ALTER TABLE GVSelevSource ADD COLUMN DiamShaib REAL;
ALTER TABLE GVSelevSource ADD COLUMN KolShaib_2 INTEGER;
ALTER TABLE GVSelevSource ADD COLUMN DiamShaib_2 REAL;
ALTER TABLE GVSelevSource ADD COLUMN NumElev INTEGER;
ALTER TABLE GVSelevSource ADD COLUMN Soplo REAL;
ALTER TABLE GVSelevSource ADD COLUMN DiamKam REAL;
ALTER TABLE GVSelevSource ADD COLUMN Tsmesh REAL;
CREATE TABLE IF NOT EXISTS GVSPoslZSOSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE GVSPoslZSOSource ADD COLUMN Cod TEXT;
ALTER TABLE GVSPoslZSOSource ADD COLUMN NagrGVS_R REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN TempGVS_R REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN Sopr1 REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN Sopr2 REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN NagrO_R REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN TempO_R REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN Sopr REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN Sposob INTEGER;
ALTER TABLE GVSPoslZSOSource ADD COLUMN ElevType INTEGER;
ALTER TABLE GVSPoslZSOSource ADD COLUMN Kol INTEGER;
ALTER TABLE GVSPoslZSOSource ADD COLUMN Diam REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN NumElev INTEGER;
ALTER TABLE GVSPoslZSOSource ADD COLUMN DiamKam REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN Soplo REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN Visota REAL;
CREATE TABLE IF NOT EXISTS GVSPredZSOSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE GVSPredZSOSource ADD COLUMN Cod TEXT;
ALTER TABLE GVSPredZSOSource ADD COLUMN NagrGVS REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN TempGVS REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN SoprGVS REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN KolGVS INTEGER;
ALTER TABLE GVSPredZSOSource ADD COLUMN DiamGVS REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN KolBypass INTEGER;
ALTER TABLE GVSPredZSOSource ADD COLUMN DiamShBypass REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN NagrO REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN Visota REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN TempO REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN Sopr REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN Sposob INTEGER;
ALTER TABLE GVSPredZSOSource ADD COLUMN Kol INTEGER;
ALTER TABLE GVSPredZSOSource ADD COLUMN Diam REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN NumElev INTEGER;
ALTER TABLE GVSPredZSOSource ADD COLUMN DiamKam REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN Soplo REAL;
CREATE TABLE IF NOT EXISTS GVSOtkrSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE GVSOtkrSource ADD COLUMN Cod TEXT;
ALTER TABLE GVSOtkrSource ADD COLUMN Nagr REAL;
ALTER TABLE GVSOtkrSource ADD COLUMN Temper REAL;
ALTER TABLE GVSOtkrSource ADD COLUMN Razbor INTEGER;
CREATE TABLE IF NOT EXISTS VentNVSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE VentNVSource ADD COLUMN Cod TEXT;
ALTER TABLE VentNVSource ADD COLUMN Nagr REAL;
ALTER TABLE VentNVSource ADD COLUMN Temper REAL;
ALTER TABLE VentNVSource ADD COLUMN Sopr REAL;
ALTER TABLE VentNVSource ADD COLUMN Kol INTEGER;
ALTER TABLE VentNVSource ADD COLUMN Diam REAL;
CREATE TABLE IF NOT EXISTS VentVVSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE VentVVSource ADD COLUMN Cod TEXT;
ALTER TABLE VentVVSource ADD COLUMN Nagr REAL;
ALTER TABLE VentVVSource ADD COLUMN Proizv REAL;
ALTER TABLE VentVVSource ADD COLUMN Temp_Vh REAL;
ALTER TABLE VentVVSource ADD COLUMN Temp_Vih REAL;
ALTER TABLE VentVVSource ADD COLUMN Sopr REAL;
ALTER TABLE VentVVSource ADD COLUMN Kol INTEGER;
ALTER TABLE VentVVSource ADD COLUMN Diam REAL;
CREATE TABLE IF NOT EXISTS HVS_Source (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE HVS_Source ADD COLUMN Cod TEXT;
ALTER TABLE HVS_Source ADD COLUMN IdPeriod INTEGER NOT NULL DEFAULT 0;
ALTER TABLE HVS_Source ADD COLUMN Rashod REAL;
ALTER TABLE HVS_Source ADD COLUMN PNS_Napor REAL;
ALTER TABLE HVS_Source ADD COLUMN PNS_Sopr REAL;
ALTER TABLE HVS_Source ADD COLUMN PNS_Kol INTEGER;
ALTER TABLE HVS_Source ADD COLUMN PNS_DopNapor REAL;
CREATE TABLE IF NOT EXISTS Drain_Source (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE Drain_Source ADD COLUMN Cod TEXT;
ALTER TABLE Drain_Source ADD COLUMN Rashod REAL;
ALTER TABLE Drain_Source ADD COLUMN Glubina REAL;
CREATE TABLE IF NOT EXISTS Istochnik (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE Istochnik ADD COLUMN IdNetwork INTEGER;
CREATE TABLE IF NOT EXISTS IstokInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE IstokInfo ADD COLUMN Street INTEGER;
ALTER TABLE IstokInfo ADD COLUMN Home TEXT;
ALTER TABLE CTPInfo ADD COLUMN Street INTEGER;
ALTER TABLE CTPInfo ADD COLUMN Home TEXT;
ALTER TABLE CTPInfo ADD COLUMN Prin INTEGER;
ALTER TABLE CTPInfo ADD COLUMN Nazn INTEGER;
ALTER TABLE CTPInfo ADD COLUMN God INTEGER;
ALTER TABLE CTPInfo ADD COLUMN Dlina REAL;
ALTER TABLE CTPInfo ADD COLUMN Shirina REAL;
ALTER TABLE CTPInfo ADD COLUMN Visota REAL;
CREATE TABLE IF NOT EXISTS PNSTable (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE PNSTable ADD COLUMN Napor REAL;
ALTER TABLE PNSTable ADD COLUMN Sopr REAL;
ALTER TABLE PNSTable ADD COLUMN Kol INTEGER;
ALTER TABLE PNSTable ADD COLUMN DopNapor REAL;
ALTER TABLE TkInfo ADD COLUMN Street INTEGER;
ALTER TABLE TkInfo ADD COLUMN TolSten REAL;
ALTER TABLE TkInfo ADD COLUMN NadZem REAL;
ALTER TABLE TkInfo ADD COLUMN Zalitie INTEGER;
ALTER TABLE TkInfo ADD COLUMN Zagaz INTEGER;
ALTER TABLE TkInfo ADD COLUMN God INTEGER;
ALTER TABLE TkInfo ADD COLUMN Prin INTEGER;
ALTER TABLE TkInfo ADD COLUMN Otvet INTEGER;
ALTER TABLE RegulInfo ADD COLUMN FixNaporP REAL;
ALTER TABLE RegulInfo ADD COLUMN FixNaporO REAL;
CREATE TABLE IF NOT EXISTS ShaibaTable (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE ShaibaTable ADD COLUMN DiamSh REAL;
CREATE TABLE IF NOT EXISTS PeremTable (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE PeremTable ADD COLUMN Dlina REAL;
ALTER TABLE PeremTable ADD COLUMN Diam REAL;
ALTER TABLE PeremTable ADD COLUMN Sher REAL;
ALTER TABLE PeremTable ADD COLUMN SKMS REAL;
ALTER TABLE PeremTable ADD COLUMN Rashod REAL;
ALTER TABLE Schem ADD COLUMN Geo REAL;
CREATE INDEX IF NOT EXISTS PipesInByParent ON PipesIn (IdObject, ParentId);
-- VvodInfo is a view of PotrInfo (430_vvod_info_view.sql): the subscriber numbers are indexed there.
CREATE INDEX IF NOT EXISTS PotrInfoByAbon ON PotrInfo (IdObject, AbonNumber);

-- Dictionaries of the imported references; the streets are those of the address register.
CREATE TABLE IF NOT EXISTS spr_ElevTypes (Id INTEGER PRIMARY KEY AUTOINCREMENT);
ALTER TABLE spr_ElevTypes ADD COLUMN Caption TEXT NOT NULL DEFAULT '';
-- spr_Organizations and spr_OtvetTable are views over Prin and Otvet (320_refbooks.sql).
CREATE VIEW IF NOT EXISTS Streets AS SELECT Id, Caption AS Cap FROM AddrObjs WHERE Level = 7;

INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES
  ('VvodInfo', 0, ''),
  ('ZavisimSource', 0, ''),
  ('PipesIn', 0, ''),
  ('NezavisimSource', 0, ''),
  ('GVSparSource', 0, ''),
  ('GVS2StupSource', 0, ''),
  ('GVSelevSource', 0, ''),
  ('GVSPoslZSOSource', 0, ''),
  ('GVSPredZSOSource', 0, ''),
  ('GVSOtkrSource', 0, ''),
  ('VentNVSource', 0, ''),
  ('VentVVSource', 0, ''),
  ('HVS_Source', 0, ''),
  ('Drain_Source', 0, ''),
  ('Istochnik', 0, ''),
  ('IstokInfo', 0, ''),
  ('CTPInfo', 0, ''),
  ('PNSTable', 0, ''),
  ('TkInfo', 0, ''),
  ('RegulInfo', 0, ''),
  ('ShaibaTable', 0, ''),
  ('PeremTable', 0, ''),
  ('Schem', 0, ''),
  ('spr_ElevTypes', 1, 'Spravochnik_Elevators'),
  ('spr_Organizations', 1, 'Spravochnik_Prin'),
  ('spr_OtvetTable', 1, 'Spravochnik_Otvet'),
  ('Streets', 1, '');
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Etazh,Visota' WHERE Name = 'VvodInfo';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Nagr,Nagr_ES,Temper,Sopr,Sposob,ElevType,NumElev,Soplo,DiamKam,Kol,Diam,Visota' WHERE Name = 'ZavisimSource';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'DiamPodpor' WHERE Name = 'PipesIn';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Nagr,Nagr_ES,Temper,Sopr,Kol,Diam' WHERE Name = 'NezavisimSource';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Nagr,Temper,Sopr,TempObr,Kol,Diam' WHERE Name = 'GVSparSource';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'RNagr,SNagr,Temper,Sopr,Kol,Diam' WHERE Name = 'GVS2StupSource';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'NagrGVS,TempGVS,UseCirkLine,KoefPSush,TempVoz,Sopr,TipRashod,DolRashodCirk,DeltaTemp,KolShaib,DiamShaib,KolShaib_2,DiamShaib_2,NumElev,Soplo,DiamKam,Tsmesh' WHERE Name = 'GVSelevSource';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'NagrGVS_R,TempGVS_R,Sopr1,Sopr2,NagrO_R,TempO_R,Sopr,Sposob,ElevType,Kol,Diam,NumElev,DiamKam,Soplo,Visota' WHERE Name = 'GVSPoslZSOSource';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'NagrGVS,TempGVS,SoprGVS,KolGVS,DiamGVS,KolBypass,DiamShBypass,NagrO,Visota,TempO,Sopr,Sposob,Kol,Diam,NumElev,DiamKam,Soplo' WHERE Name = 'GVSPredZSOSource';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Nagr,Temper,Razbor' WHERE Name = 'GVSOtkrSource';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Nagr,Temper,Sopr,Kol,Diam' WHERE Name = 'VentNVSource';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Nagr,Proizv,Temp_Vh,Temp_Vih,Sopr,Kol,Diam' WHERE Name = 'VentVVSource';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Rashod,PNS_Napor,PNS_Sopr,PNS_Kol,PNS_DopNapor' WHERE Name = 'HVS_Source';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Rashod,Glubina' WHERE Name = 'Drain_Source';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = '' WHERE Name = 'Istochnik';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Street,Home' WHERE Name = 'IstokInfo';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Street,Home,Prin,Nazn,God,Dlina,Shirina,Visota' WHERE Name = 'CTPInfo';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Napor,Sopr,Kol,DopNapor' WHERE Name = 'PNSTable';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Street,Dlina,Shirina,Visota,TolSten,NadZem,KolLukov,Zalitie,Zagaz,God,Prin,Otvet' WHERE Name = 'TkInfo';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'FixNaporP,FixNaporO' WHERE Name = 'RegulInfo';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'DiamSh' WHERE Name = 'ShaibaTable';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Dlina,Diam,Sher,SKMS,Rashod' WHERE Name = 'PeremTable';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Geo' WHERE Name = 'Schem';

INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES
  ('PipesIn', 'ParentId', ''),
  ('GVSparSource', 'Id', ''),
  ('GVS2StupSource', 'Id', ''),
  ('GVSelevSource', 'Id', ''),
  ('GVSPoslZSOSource', 'Id', ''),
  ('GVSPredZSOSource', 'Id', ''),
  ('GVSOtkrSource', 'Id', ''),
  ('VentNVSource', 'Id', ''),
  ('VentVVSource', 'Id', ''),
  ('HVS_Source', 'Id', ''),
  ('Drain_Source', 'Id', ''),
  ('Istochnik', 'Id', ''),
  ('IstokInfo', 'Id', ''),
  ('PNSTable', 'Id', ''),
  ('ShaibaTable', 'Id', ''),
  ('PeremTable', 'Id', '');
UPDATE ElemTables SET Kind = 'systems' WHERE Name IN ('GVSparSource', 'GVS2StupSource', 'GVSelevSource', 'GVSPoslZSOSource',
  'GVSPredZSOSource', 'GVSOtkrSource', 'VentNVSource', 'VentVVSource');
