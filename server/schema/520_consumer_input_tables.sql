-- The input-data tables of consumers: the columns of the heat systems' tables, the cold-water,
-- inlet, drainage-outlet and building columns, and the server's entries of what a save may
-- change. A consumer table lists the consumers (its rows PotrId, IdSys) with their address;
-- a field kept in the consumer's inlet record of a system (PipesIn, WhereCod the system's type
-- text) is read and saved by ParentId and Cod.

ALTER TABLE GVSparSource ADD COLUMN Nagr_ES REAL;
ALTER TABLE GVSparSource ADD COLUMN Nagr_Koef REAL;
ALTER TABLE GVSparSource ADD COLUMN StepNedogrev REAL;
ALTER TABLE GVSparSource ADD COLUMN UseRegul INTEGER NOT NULL DEFAULT 0;
ALTER TABLE GVS2StupSource ADD COLUMN Nagr_ES REAL;
ALTER TABLE GVS2StupSource ADD COLUMN Nagr_Koef REAL;
ALTER TABLE GVS2StupSource ADD COLUMN NagrS_ES REAL;
ALTER TABLE GVS2StupSource ADD COLUMN NagrS_Koef REAL;
ALTER TABLE GVS2StupSource ADD COLUMN TempObr REAL;
ALTER TABLE GVS2StupSource ADD COLUMN StepNedogrev REAL;
ALTER TABLE GVS2StupSource ADD COLUMN UseRegul INTEGER NOT NULL DEFAULT 0;
ALTER TABLE GVSelevSource ADD COLUMN Nagr_ES REAL;
ALTER TABLE GVSelevSource ADD COLUMN Nagr_Koef REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN NagrGVS_ES REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN NagrGVS_Koef REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN StepNedogrev REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN TempObr REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN NagrO_ES REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN NagrO_Koef REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN LSopr REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN LTempObr REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN LKol INTEGER;
ALTER TABLE GVSPoslZSOSource ADD COLUMN LDiam REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN ObemIspDoc REAL;
ALTER TABLE GVSPoslZSOSource ADD COLUMN TeploPribor INTEGER NOT NULL DEFAULT 0;
ALTER TABLE GVSPoslZSOSource ADD COLUMN UseRegul INTEGER NOT NULL DEFAULT 0;
ALTER TABLE GVSPredZSOSource ADD COLUMN NagrGVS_ES REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN NagrGVS_Koef REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN StepNedogrev REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN NagrO_ES REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN NagrO_Koef REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN ObemIspDoc REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN TeploPribor INTEGER NOT NULL DEFAULT 0;
ALTER TABLE GVSPredZSOSource ADD COLUMN UseRegul INTEGER NOT NULL DEFAULT 0;
ALTER TABLE GVSPoslNSOSource ADD COLUMN NagrGVS_ES REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN NagrGVS_Koef REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN StepNedogrev REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN StepNedogrevGVS REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN TempObr REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN NagrO_ES REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN NagrO_Koef REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN Tau1 REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN Tau2 REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN TeploPribor INTEGER NOT NULL DEFAULT 0;
ALTER TABLE GVSPoslNSOSource ADD COLUMN UseRegul INTEGER NOT NULL DEFAULT 0;

INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES ('GVSPoslNSOSource', 0, '');
ALTER TABLE InputTables ADD COLUMN Consumers INTEGER NOT NULL DEFAULT 0;
ALTER TABLE InputFields ADD COLUMN WhereCod TEXT NOT NULL DEFAULT '';

INSERT OR IGNORE INTO InputTables (TableType, Tips, RowTable, RowParent, Consumers) VALUES
  (0, '1', 'NezavisimSource', 'Id', 1),
  (1, '1', 'ZavisimSource', 'Id', 1),
  (2, '1', 'GVSparSource', 'Id', 1),
  (3, '1', 'GVS2StupSource', 'Id', 1),
  (4, '1', 'GVSelevSource', 'Id', 1),
  (5, '1', 'GVSPoslZSOSource', 'Id', 1),
  (7, '1', 'VentNVSource', 'Id', 1),
  (8, '1', 'VentVVSource', 'Id', 1),
  (9, '1', 'GVSPredZSOSource', 'Id', 1),
  (10, '1', 'GVSPoslNSOSource', 'Id', 1),
  (12, '1', 'HVS_Source', 'Id', 1),
  (13, '1', '', '', 1),
  (300, '1', 'Drain_Source', 'Id', 1),
  (1000, '5', '', '', 1);
INSERT OR IGNORE INTO InputFields (TableType, CatTable, Field, StoredTable, AccKey, IsParent, CapField, CapTable, CapColumn, StoredColumn, WhereCod) VALUES
  (0, 'NezavisimSource', 'AbonNumber', 'PotrInfo', 'read', 1, '', '', '', '', ''),
  (0, 'PipesIn', 'IsOpen', 'PipesIn', 'read', 1, '', '', '', 'IsPipeP', 'NSO'),
  (0, 'NezavisimSource', 'Nagr', 'NezavisimSource', 'Dat_Potr_NZSO_Teplo', 0, '', '', '', '', ''),
  (0, 'NezavisimSource', 'Nagr_ES', 'NezavisimSource', 'Dat_Potr_NZSO_Teplo', 0, '', '', '', '', ''),
  (0, 'NezavisimSource', 'Nagr_Koef', 'NezavisimSource', 'Dat_Potr_NZSO_Teplo', 0, '', '', '', '', ''),
  (0, 'NezavisimSource', 'Temper', 'NezavisimSource', 'Dat_Potr_NZSO_Teplo', 0, '', '', '', '', ''),
  (0, 'NezavisimSource', 'Sopr', 'NezavisimSource', 'Dat_Potr_NZSO_Sopr', 0, '', '', '', '', ''),
  (0, 'NezavisimSource', 'Kol', 'NezavisimSource', 'Dat_Potr_NZSO_NDrossel', 0, '', '', '', '', ''),
  (0, 'NezavisimSource', 'Diam', 'NezavisimSource', 'Dat_Potr_NZSO_NDrossel', 0, '', '', '', '', ''),
  (0, 'NezavisimSource', 'Tau1', 'NezavisimSource', 'Dat_Potr_NZSO_Teplo', 0, '', '', '', '', ''),
  (0, 'NezavisimSource', 'Tau2', 'NezavisimSource', 'Dat_Potr_NZSO_Teplo', 0, '', '', '', '', ''),
  (0, 'NezavisimSource', 'TeploPribor', 'NezavisimSource', 'Dat_Potr_NZSO_Teplo', 0, 'TeploPriborCap', 'TeploPriborList', 'Cap', '', ''),
  (0, 'NezavisimSource', 'UseRegul', 'NezavisimSource', 'Dat_Potr_NZSO_Regul', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'AbonNumber', 'PotrInfo', 'read', 1, '', '', '', '', ''),
  (1, 'PipesIn', 'IsOpen', 'PipesIn', 'read', 1, '', '', '', 'IsPipeP', 'Zav'),
  (1, 'ZavisimSource', 'Nagr', 'ZavisimSource', 'Dat_Potr_ZSO_Teplo', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'Nagr_ES', 'ZavisimSource', 'Dat_Potr_ZSO_Teplo', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'Nagr_Koef', 'ZavisimSource', 'Dat_Potr_ZSO_Teplo', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'Temper', 'ZavisimSource', 'Dat_Potr_ZSO_Teplo', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'Sopr', 'ZavisimSource', 'Dat_Potr_ZSO_Sopr', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'Sposob', 'ZavisimSource', 'Dat_Potr_ZSO_Drossel', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'Kol', 'ZavisimSource', 'Dat_Potr_ZSO_Drossel', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'Diam', 'ZavisimSource', 'Dat_Potr_ZSO_Drossel', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'NumElev', 'ZavisimSource', 'Dat_Potr_ZSO_Drossel', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'DiamKam', 'ZavisimSource', 'Dat_Potr_ZSO_Drossel', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'Soplo', 'ZavisimSource', 'Dat_Potr_ZSO_Drossel', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'Tau1', 'ZavisimSource', 'Dat_Potr_ZSO_Teplo', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'Tau2', 'ZavisimSource', 'Dat_Potr_ZSO_Teplo', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'ObemIspDoc', 'ZavisimSource', 'Dat_Potr_ZSO_Teplo', 0, '', '', '', '', ''),
  (1, 'ZavisimSource', 'TeploPribor', 'ZavisimSource', 'Dat_Potr_ZSO_Teplo', 0, 'TeploPriborCap', 'TeploPriborList', 'Cap', '', ''),
  (1, 'PipesIn', 'Podpor', 'PipesIn', 'Dat_Potr_ZSO_Drossel', 1, '', '', '', '', 'Zav'),
  (1, 'PipesIn', 'DiamPodpor', 'PipesIn', 'Dat_Potr_ZSO_Drossel', 1, '', '', '', '', 'Zav'),
  (1, 'ZavisimSource', 'UseRegul', 'ZavisimSource', 'Dat_Potr_ZSO_Regul', 0, '', '', '', '', ''),
  (2, 'GVSparSource', 'AbonNumber', 'PotrInfo', 'read', 1, '', '', '', '', ''),
  (2, 'PipesIn', 'IsOpen', 'PipesIn', 'read', 1, '', '', '', 'IsPipeP', 'GVSpar'),
  (2, 'GVSparSource', 'Nagr', 'GVSparSource', 'Dat_Potr_GVSpar_Teplo', 0, '', '', '', '', ''),
  (2, 'GVSparSource', 'Nagr_ES', 'GVSparSource', 'Dat_Potr_GVSpar_Teplo', 0, '', '', '', '', ''),
  (2, 'GVSparSource', 'Nagr_Koef', 'GVSparSource', 'Dat_Potr_GVSpar_Teplo', 0, '', '', '', '', ''),
  (2, 'GVSparSource', 'Temper', 'GVSparSource', 'Dat_Potr_GVSpar_Teplo', 0, '', '', '', '', ''),
  (2, 'GVSparSource', 'Sopr', 'GVSparSource', 'Dat_Potr_GVSpar_Sopr', 0, '', '', '', '', ''),
  (2, 'GVSparSource', 'Kol', 'GVSparSource', 'Dat_Potr_GVSpar_Drossel', 0, '', '', '', '', ''),
  (2, 'GVSparSource', 'Diam', 'GVSparSource', 'Dat_Potr_GVSpar_Drossel', 0, '', '', '', '', ''),
  (2, 'GVSparSource', 'TempObr', 'GVSparSource', 'Dat_Potr_GVSpar_Teplo', 0, '', '', '', '', ''),
  (2, 'GVSparSource', 'StepNedogrev', 'GVSparSource', 'Dat_Potr_GVSpar_Teplo', 0, '', '', '', '', ''),
  (2, 'GVSparSource', 'UseRegul', 'GVSparSource', 'Dat_Potr_GVSpar_Regul', 0, '', '', '', '', ''),
  (3, 'GVS2stupSource', 'AbonNumber', 'PotrInfo', 'read', 1, '', '', '', '', ''),
  (3, 'PipesIn', 'IsOpen', 'PipesIn', 'read', 1, '', '', '', 'IsPipeP', 'GVS2sm'),
  (3, 'GVS2stupSource', 'RNagr', 'GVS2StupSource', 'Dat_Potr_GVS2stup_Teplo', 0, '', '', '', '', ''),
  (3, 'GVS2stupSource', 'Nagr_ES', 'GVS2StupSource', 'Dat_Potr_GVS2stup_Teplo', 0, '', '', '', '', ''),
  (3, 'GVS2stupSource', 'Nagr_Koef', 'GVS2StupSource', 'Dat_Potr_GVS2stup_Teplo', 0, '', '', '', '', ''),
  (3, 'GVS2stupSource', 'SNagr', 'GVS2StupSource', 'Dat_Potr_GVS2stup_Teplo', 0, '', '', '', '', ''),
  (3, 'GVS2stupSource', 'NagrS_ES', 'GVS2StupSource', 'Dat_Potr_GVS2stup_Teplo', 0, '', '', '', '', ''),
  (3, 'GVS2stupSource', 'NagrS_Koef', 'GVS2StupSource', 'Dat_Potr_GVS2stup_Teplo', 0, '', '', '', '', ''),
  (3, 'GVS2stupSource', 'Temper', 'GVS2StupSource', 'Dat_Potr_GVS2stup_Teplo', 0, '', '', '', '', ''),
  (3, 'GVS2stupSource', 'Sopr', 'GVS2StupSource', 'Dat_Potr_GVS2stup_Sopr', 0, '', '', '', '', ''),
  (3, 'GVS2stupSource', 'Kol', 'GVS2StupSource', 'Dat_Potr_GVS2stup_Drossel', 0, '', '', '', '', ''),
  (3, 'GVS2stupSource', 'Diam', 'GVS2StupSource', 'Dat_Potr_GVS2stup_Drossel', 0, '', '', '', '', ''),
  (3, 'GVS2stupSource', 'TempObr', 'GVS2StupSource', 'Dat_Potr_GVS2stup_Teplo', 0, '', '', '', '', ''),
  (3, 'GVS2stupSource', 'StepNedogrev', 'GVS2StupSource', 'Dat_Potr_GVS2stup_Teplo', 0, '', '', '', '', ''),
  (3, 'GVS2stupSource', 'UseRegul', 'GVS2StupSource', 'Dat_Potr_GVS2stup_Regul', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'AbonNumber', 'PotrInfo', 'read', 1, '', '', '', '', ''),
  (4, 'PipesIn', 'IsOpen', 'PipesIn', 'read', 1, '', '', '', 'IsPipeP', 'GVSel'),
  (4, 'GVSelevSource', 'NagrGVS', 'GVSelevSource', 'Dat_Potr_GVSdros_Teplo', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'Nagr_ES', 'GVSelevSource', 'Dat_Potr_GVSdros_Teplo', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'Nagr_Koef', 'GVSelevSource', 'Dat_Potr_GVSdros_Teplo', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'SmesType', 'GVSelevSource', 'Dat_Potr_GVSdros_Teplo', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'TempGVS', 'GVSelevSource', 'Dat_Potr_GVSdros_Teplo', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'UseCirkLine', 'GVSelevSource', 'Dat_Potr_GVSdros_Teplo', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'KoefPSush', 'GVSelevSource', 'Dat_Potr_GVSdros_Teplo', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'TempVoz', 'GVSelevSource', 'Dat_Potr_GVSdros_Teplo', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'Sopr', 'GVSelevSource', 'Dat_Potr_GVSdros_Sopr', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'TipRashod', 'GVSelevSource', 'Dat_Potr_GVSdros_Rashod', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'DolRashodCirk', 'GVSelevSource', 'Dat_Potr_GVSdros_Rashod', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'DeltaTemp', 'GVSelevSource', 'Dat_Potr_GVSdros_Rashod', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'KolShaib', 'GVSelevSource', 'Dat_Potr_GVSdros_Drossel', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'DiamShaib', 'GVSelevSource', 'Dat_Potr_GVSdros_Drossel', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'KolShaib_2', 'GVSelevSource', 'Dat_Potr_GVSdros_Drossel', 0, '', '', '', '', ''),
  (4, 'GVSelevSource', 'DiamShaib_2', 'GVSelevSource', 'Dat_Potr_GVSdros_Drossel', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'AbonNumber', 'PotrInfo', 'read', 1, '', '', '', '', ''),
  (5, 'PipesIn', 'IsOpen', 'PipesIn', 'read', 1, '', '', '', 'IsPipeP', 'GVSsp'),
  (5, 'GVSposlZSOSource', 'NagrGVS_R', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Teplo', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'NagrGVS_ES', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Teplo', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'NagrGVS_Koef', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Teplo', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'TempGVS_R', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Teplo', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'Sopr1', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Sopr', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'Sopr2', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Sopr', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'StepNedogrev', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Teplo', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'TempObr', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Teplo', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'NagrO_R', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Teplo', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'NagrO_ES', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Teplo', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'NagrO_Koef', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Teplo', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'TempO_R', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Teplo', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'Sopr', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Sopr', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'Sposob', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Drossel', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'Kol', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Drossel', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'Diam', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Drossel', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'NumElev', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Drossel', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'DiamKam', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Drossel', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'Soplo', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Drossel', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'LSopr', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Drossel', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'LTempObr', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Drossel', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'LKol', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Drossel', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'LDiam', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Drossel', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'ObemIspDoc', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Teplo', 0, '', '', '', '', ''),
  (5, 'GVSposlZSOSource', 'TeploPribor', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Teplo', 0, 'TeploPriborCap', 'TeploPriborList', 'Cap', '', ''),
  (5, 'GVSposlZSOSource', 'UseRegul', 'GVSPoslZSOSource', 'Dat_Potr_GVSposlZSO_Regul', 0, '', '', '', '', ''),
  (7, 'VentNVSource', 'AbonNumber', 'PotrInfo', 'read', 1, '', '', '', '', ''),
  (7, 'PipesIn', 'IsOpen', 'PipesIn', 'read', 1, '', '', '', 'IsPipeP', 'Vnv'),
  (7, 'VentNVSource', 'Nagr', 'VentNVSource', 'Dat_Potr_Vnv_Teplo', 0, '', '', '', '', ''),
  (7, 'VentNVSource', 'Nagr_ES', 'VentNVSource', 'Dat_Potr_Vnv_Teplo', 0, '', '', '', '', ''),
  (7, 'VentNVSource', 'Nagr_Koef', 'VentNVSource', 'Dat_Potr_Vnv_Teplo', 0, '', '', '', '', ''),
  (7, 'VentNVSource', 'Temper', 'VentNVSource', 'Dat_Potr_Vnv_Teplo', 0, '', '', '', '', ''),
  (7, 'VentNVSource', 'Sopr', 'VentNVSource', 'Dat_Potr_Vnv_Sopr', 0, '', '', '', '', ''),
  (7, 'VentNVSource', 'Kol', 'VentNVSource', 'Dat_Potr_Vnv_Drossel', 0, '', '', '', '', ''),
  (7, 'VentNVSource', 'Diam', 'VentNVSource', 'Dat_Potr_Vnv_Drossel', 0, '', '', '', '', ''),
  (7, 'VentNVSource', 'ObemIspDoc', 'VentNVSource', 'Dat_Potr_Vnv_Teplo', 0, '', '', '', '', ''),
  (7, 'VentNVSource', 'TeploPribor', 'VentNVSource', 'Dat_Potr_Vnv_Teplo', 0, 'TeploPriborCap', 'TeploPriborList', 'Cap', '', ''),
  (7, 'VentNVSource', 'UseRegul', 'VentNVSource', 'Dat_Potr_Vnv_Regul', 0, '', '', '', '', ''),
  (8, 'VentVVSource', 'AbonNumber', 'PotrInfo', 'read', 1, '', '', '', '', ''),
  (8, 'PipesIn', 'IsOpen', 'PipesIn', 'read', 1, '', '', '', 'IsPipeP', 'Vvv'),
  (8, 'VentVVSource', 'Nagr', 'VentVVSource', 'Dat_Potr_Vvv_Teplo', 0, '', '', '', '', ''),
  (8, 'VentVVSource', 'Nagr_ES', 'VentVVSource', 'Dat_Potr_Vvv_Teplo', 0, '', '', '', '', ''),
  (8, 'VentVVSource', 'Nagr_Koef', 'VentVVSource', 'Dat_Potr_Vvv_Teplo', 0, '', '', '', '', ''),
  (8, 'VentVVSource', 'Proizv', 'VentVVSource', 'Dat_Potr_Vvv_Teplo', 0, '', '', '', '', ''),
  (8, 'VentVVSource', 'Temp_Vh', 'VentVVSource', 'Dat_Potr_Vvv_Teplo', 0, '', '', '', '', ''),
  (8, 'VentVVSource', 'Temp_Vih', 'VentVVSource', 'Dat_Potr_Vvv_Teplo', 0, '', '', '', '', ''),
  (8, 'VentVVSource', 'Sopr', 'VentVVSource', 'Dat_Potr_Vvv_Sopr', 0, '', '', '', '', ''),
  (8, 'VentVVSource', 'Kol', 'VentVVSource', 'Dat_Potr_Vvv_Drossel', 0, '', '', '', '', ''),
  (8, 'VentVVSource', 'Diam', 'VentVVSource', 'Dat_Potr_Vvv_Drossel', 0, '', '', '', '', ''),
  (8, 'VentVVSource', 'ObemIspDoc', 'VentVVSource', 'Dat_Potr_Vvv_Teplo', 0, '', '', '', '', ''),
  (8, 'VentVVSource', 'TeploPribor', 'VentVVSource', 'Dat_Potr_Vvv_Teplo', 0, 'TeploPriborCap', 'TeploPriborList', 'Cap', '', ''),
  (8, 'VentVVSource', 'UseRegul', 'VentVVSource', 'Dat_Potr_Vvv_Regul', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'AbonNumber', 'PotrInfo', 'read', 1, '', '', '', '', ''),
  (9, 'PipesIn', 'IsOpen', 'PipesIn', 'read', 1, '', '', '', 'IsPipeP', 'GVS1p'),
  (9, 'GVSpredZSOSource', 'NagrGVS', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Teplo', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'NagrGVS_ES', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Teplo', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'NagrGVS_Koef', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Teplo', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'TempGVS', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Teplo', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'StepNedogrev', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Teplo', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'SoprGVS', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Sopr', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'KolGVS', 'GVSPredZSOSource', 'read', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'DiamGVS', 'GVSPredZSOSource', 'read', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'KolBypass', 'GVSPredZSOSource', 'read', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'DiamShBypass', 'GVSPredZSOSource', 'read', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'NagrO', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Teplo', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'NagrO_ES', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Teplo', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'NagrO_Koef', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Teplo', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'TempO', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Teplo', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'Sopr', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Sopr', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'Sposob', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Drossel', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'Kol', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Drossel', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'Diam', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Drossel', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'NumElev', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Drossel', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'DiamKam', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Drossel', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'Soplo', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Drossel', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'ObemIspDoc', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Teplo', 0, '', '', '', '', ''),
  (9, 'GVSpredZSOSource', 'TeploPribor', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Teplo', 0, 'TeploPriborCap', 'TeploPriborList', 'Cap', '', ''),
  (9, 'GVSpredZSOSource', 'UseRegul', 'GVSPredZSOSource', 'Dat_Potr_GVSpredZSO_Regul', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'AbonNumber', 'PotrInfo', 'read', 1, '', '', '', '', ''),
  (10, 'PipesIn', 'IsOpen', 'PipesIn', 'read', 1, '', '', '', 'IsPipeP', 'GVSspNSO'),
  (10, 'GVSposlNSOSource', 'NagrGVS_R', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'NagrGVS_ES', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'NagrGVS_Koef', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'TempGVS_R', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'StepNedogrev', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'Sopr1', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Sopr', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'Sopr2', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Sopr', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'StepNedogrevGVS', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'TempObr', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'NagrO_R', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'NagrO_ES', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'NagrO_Koef', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'TempO_R', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'Sopr', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Sopr', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'Tau1', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'Tau2', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'Kol', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Drossel', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'Diam', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Drossel', 0, '', '', '', '', ''),
  (10, 'GVSposlNSOSource', 'TeploPribor', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Teplo', 0, 'TeploPriborCap', 'TeploPriborList', 'Cap', '', ''),
  (10, 'GVSposlNSOSource', 'UseRegul', 'GVSPoslNSOSource', 'Dat_Potr_GVSposlNSO_Regul', 0, '', '', '', '', ''),
  (12, 'HVS_Source', 'AbonNumber', 'PotrInfo', 'read', 1, '', '', '', '', ''),
  (12, 'HVS_Source', 'Rashod', 'HVS_Source', 'Dat_PotrHydro_Main', 0, '', '', '', '', ''),
  (12, 'HVS_Source', 'PNS_Napor', 'HVS_Source', 'Dat_PotrHydro_Nasos', 0, '', '', '', '', ''),
  (12, 'HVS_Source', 'PNS_Sopr', 'HVS_Source', 'Dat_PotrHydro_Nasos', 0, '', '', '', '', ''),
  (12, 'HVS_Source', 'PNS_Kol', 'HVS_Source', 'Dat_PotrHydro_Nasos', 0, '', '', '', '', ''),
  (12, 'HVS_Source', 'PNS_Schem', 'HVS_Source', 'Dat_PotrHydro_Nasos', 0, '', '', '', '', ''),
  (12, 'HVS_Source', 'PNS_IsDopNapor', 'HVS_Source', 'Dat_PotrHydro_Nasos', 0, '', '', '', '', ''),
  (12, 'HVS_Source', 'PNS_DopNapor', 'HVS_Source', 'Dat_PotrHydro_Nasos', 0, '', '', '', '', ''),
  (13, 'VvodInfo', 'AbonNumber', 'PotrInfo', 'read', 1, '', '', '', '', ''),
  (13, 'Schem', 'Geo', 'Schem', 'Dat_Potr_VvodInfo', 1, '', '', '', '', ''),
  (13, 'VvodInfo', 'Etazh', 'PotrInfo', 'Dat_Potr_VvodInfo', 1, '', '', '', '', ''),
  (13, 'VvodInfo', 'Visota', 'PotrInfo', 'Dat_Potr_VvodInfo', 1, '', '', '', '', ''),
  (300, 'Drain_Source', 'AbonNumber', 'PotrInfo', 'read', 1, '', '', '', '', ''),
  (300, 'Schem', 'Geo', 'Schem', 'Dat_Potr_VvodInfo', 1, '', '', '', '', ''),
  (300, 'VvodInfo', 'Etazh', 'PotrInfo', 'Dat_Potr_VvodInfo', 1, '', '', '', '', ''),
  (300, 'VvodInfo', 'Visota', 'PotrInfo', 'Dat_Potr_VvodInfo', 1, '', '', '', '', ''),
  (300, 'Drain_Source', 'Rashod', 'Drain_Source', 'Dat_Potr_VvodInfo', 0, '', '', '', '', ''),
  (300, 'DrainGlubins', 'GlubinaIn', 'Drain_Source', 'Dat_Potr_VvodInfo', 1, '', '', '', 'Glubina', ''),
  (1000, 'BuildingInfo', 'Nazn', 'BuildingInfo', 'Dat_Potr_DopInfo', 0, 'NaznCap', 'spr_Nazn', 'Cap', '', ''),
  (1000, 'BuildingInfo', 'God', 'BuildingInfo', 'Dat_Potr_DopInfo', 0, '', '', '', '', ''),
  (1000, 'BuildingInfo', 'Obem', 'BuildingInfo', 'Dat_Potr_DopInfo', 0, '', '', '', 'Volume', ''),
  (1000, 'BuildingInfo', 'Area', 'BuildingInfo', 'Dat_Potr_DopInfo', 0, '', '', '', '', ''),
  (1000, 'BuildingInfo', 'DateVkl', 'BuildingInfo', 'Dat_Potr_DopInfo', 0, '', '', '', '', ''),
  (1000, 'BuildingInfo', 'Dogovor', 'BuildingInfo', 'Dat_Potr_DopInfo', 0, '', '', '', '', ''),
  (1000, 'BuildingInfo', 'KolChel', 'BuildingInfo', 'Dat_Potr_DopInfo', 0, '', '', '', '', ''),
  (1000, 'BuildingInfo', 'Prin', 'BuildingInfo', 'Dat_Potr_DopInfo', 0, 'PrinCap', 'spr_Organizations', 'Cap', 'IdPrin', ''),
  (1000, 'BuildingInfo', 'Kadastr', 'BuildingInfo', 'Dat_Potr_DopInfo', 0, '', '', '', '', ''),
  (1000, 'BuildingInfo', 'KoefAkum', 'BuildingInfo', 'Dat_Potr_DopInfo', 0, '', '', '', '', '');

-- The life periods: any element of the object ('*'), its dates in its own record.
INSERT OR IGNORE INTO InputTables (TableType, Tips, RowTable, RowParent, Consumers) VALUES (10000, '*', '', '', 0);
INSERT OR IGNORE INTO InputFields (TableType, CatTable, Field, StoredTable, AccKey, IsParent) VALUES
  (10000, 'Schem', 'DateB', 'Schem', 'Dat_Pasports', 0),
  (10000, 'Schem', 'DateE', 'Schem', 'Dat_Pasports', 0);

-- The overhead and cable line sections (read and saved as the pipe tables: by their ends, with
-- the group row's id), the line's electric line and brand from their books.
ALTER TABLE EL_AirLineInfo ADD COLUMN DateVvod DATETIME;
ALTER TABLE EL_AirLineInfo ADD COLUMN IsA INTEGER NOT NULL DEFAULT 1;
ALTER TABLE EL_AirLineInfo ADD COLUMN IsB INTEGER NOT NULL DEFAULT 1;
ALTER TABLE EL_AirLineInfo ADD COLUMN IsC INTEGER NOT NULL DEFAULT 1;
ALTER TABLE EL_AirLineInfo ADD COLUMN IsZ INTEGER NOT NULL DEFAULT 1;
ALTER TABLE EL_AirLineInfo ADD COLUMN IsCheck INTEGER NOT NULL DEFAULT 0;
ALTER TABLE EL_KabLineInfo ADD COLUMN DateVvod DATETIME;
ALTER TABLE EL_KabLineInfo ADD COLUMN IsCheck INTEGER NOT NULL DEFAULT 0;
INSERT OR IGNORE INTO InputTables (TableType, Tips, RowTable, RowParent, IsPipe) VALUES (310, '310', '', '', 1), (311, '311', '', '', 1);
INSERT OR IGNORE INTO InputFields (TableType, CatTable, Field, StoredTable, AccKey, IsParent, CapField, CapTable, CapColumn) VALUES
  (310, 'ElG_AirLine_Table', 'IdLine', 'EL_AirLineInfo', 'Dat_ELECTRO_AirLine', 0, 'LineCap', 'ELines', 'Caption'),
  (310, 'ElG_AirLine_Table', 'IdMarka', 'EL_AirLineInfo', 'Dat_ELECTRO_AirLine', 0, 'MarkaCap', 'ElG_Provoda', 'Caption'),
  (310, 'ElG_AirLine_Table', 'Dlina', 'EL_AirLineInfo', 'Dat_ELECTRO_AirLine', 0, '', '', ''),
  (310, 'ElG_AirLine_Table', 'DateVvod', 'EL_AirLineInfo', 'Dat_ELECTRO_AirLine', 0, '', '', ''),
  (310, 'ElG_AirLine_Table', 'IsA', 'EL_AirLineInfo', 'Dat_ELECTRO_AirLine', 0, '', '', ''),
  (310, 'ElG_AirLine_Table', 'IsB', 'EL_AirLineInfo', 'Dat_ELECTRO_AirLine', 0, '', '', ''),
  (310, 'ElG_AirLine_Table', 'IsC', 'EL_AirLineInfo', 'Dat_ELECTRO_AirLine', 0, '', '', ''),
  (310, 'ElG_AirLine_Table', 'IsZ', 'EL_AirLineInfo', 'Dat_ELECTRO_AirLine', 0, '', '', ''),
  (310, 'ElG_AirLine_Table', 'IsCheck', 'EL_AirLineInfo', 'Dat_ELECTRO_AirLine', 0, '', '', ''),
  (311, 'ElG_KabLine_Table', 'IdLine', 'EL_KabLineInfo', 'Dat_ELECTRO_KabLine', 0, 'LineCap', 'ELines', 'Caption'),
  (311, 'ElG_KabLine_Table', 'IdMarka', 'EL_KabLineInfo', 'Dat_ELECTRO_KabLine', 0, 'MarkaCap', 'ElG_Kabeli', 'Caption'),
  (311, 'ElG_KabLine_Table', 'Dlina', 'EL_KabLineInfo', 'Dat_ELECTRO_KabLine', 0, '', '', ''),
  (311, 'ElG_KabLine_Table', 'DateVvod', 'EL_KabLineInfo', 'Dat_ELECTRO_KabLine', 0, '', '', ''),
  (311, 'ElG_KabLine_Table', 'IsCheck', 'EL_KabLineInfo', 'Dat_ELECTRO_KabLine', 0, '', '', '');

-- The laying table's wall thickness of each line: the chosen diameter record's (read only).
CREATE VIEW IF NOT EXISTS UchStenki AS SELECT u.IdObject AS IdObject, u.Id AS Id,
  (SELECT d.Stenka FROM Diametrs d WHERE d.Id = u.IdDiamP) AS P_TolStenki, (SELECT d.Stenka FROM Diametrs d WHERE d.Id = u.IdDiamO) AS O_TolStenki
  FROM UchInfo u;
INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES ('UchStenki', 0, '');
INSERT OR IGNORE INTO InputFields (TableType, CatTable, Field, StoredTable, AccKey, IsParent) VALUES
  (100, 'PipeProkladParams', 'P_TolStenki', 'UchStenki', 'read', 0),
  (100, 'PipeProkladParams', 'O_TolStenki', 'UchStenki', 'read', 0);
