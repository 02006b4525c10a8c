-- only when: SELECT 1 FROM (SELECT Q AS v FROM ZavisimSource UNION ALL SELECT Q FROM NezavisimSource UNION ALL SELECT Q FROM GVSSource UNION ALL SELECT Q FROM VentSource UNION ALL SELECT Qhv FROM PotrHydroInfo UNION ALL SELECT Qst FROM PotrDrainInfo UNION ALL SELECT NULLIF(IsGColonka, 0) FROM PotrHydroInfo) WHERE v IS NOT NULL LIMIT 1
-- One store for each consumer load. The older columns (ZavisimSource.Q, NezavisimSource.Q,
-- GVSSource.Q, VentSource.Q in Gcal/h; PotrHydroInfo.Qhv, PotrDrainInfo.Qst in m3 a day; the
-- gas heater mark PotrHydroInfo.IsGColonka) move into the columns the input tables, cards,
-- labels, statistics and calculations use: the system table's load in Mcal/h, HVS_Source.Rashod
-- in t/h, Drain_Source.Rashod in l/s, HVS_Source.IsGColonka. A value only in the old column
-- moves; where both hold different values the newer column keeps its own. Every moved or
-- overruled old value is written to LoadStoreMoves; the old column is emptied, so a second run
-- finds nothing to do.
-- Where each old row goes: its table, key prefix and column, and its value in the column's unit
-- (a load in Gcal/h times 1000 to the nearest 1e-9, a day's volume over 24 h or 86.4 ks).
CREATE TEMP TABLE LoadMoveRows (
  IdObject INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  OldColumn TEXT NOT NULL,
  NewTable TEXT NOT NULL,
  NewColumn TEXT NOT NULL,
  Prefix TEXT NOT NULL,
  OldValue REAL NOT NULL,
  Converted REAL NOT NULL,
  Held REAL
);
INSERT INTO LoadMoveRows (IdObject, Id, OldColumn, NewTable, NewColumn, Prefix, OldValue, Converted) SELECT IdObject, Id, 'ZavisimSource.Q', 'ZavisimSource', 'Nagr', 'Zav_', Q, round(Q * 1000, 9) FROM ZavisimSource WHERE Q IS NOT NULL;
INSERT INTO LoadMoveRows (IdObject, Id, OldColumn, NewTable, NewColumn, Prefix, OldValue, Converted) SELECT IdObject, Id, 'NezavisimSource.Q', 'NezavisimSource', 'Nagr', 'NSO_', Q, round(Q * 1000, 9) FROM NezavisimSource WHERE Q IS NOT NULL;
-- A hot-water load goes to the hot-water system the consumer has (the first in this order); a
-- consumer with none gets the system the statistics counted it as: drawing from the supply pipe
-- the one-stage preheating system, else the parallel one.
INSERT INTO LoadMoveRows (IdObject, Id, OldColumn, NewTable, NewColumn, Prefix, OldValue, Converted)
SELECT g.IdObject, g.Id, 'GVSSource.Q', t.NewTable, t.NewColumn, t.Prefix, g.Q, round(g.Q * 1000, 9)
FROM GVSSource g
JOIN (SELECT 1 AS n, 'GVSparSource' AS NewTable, 'Nagr' AS NewColumn, 'GVSpar_' AS Prefix UNION ALL
      SELECT 2, 'GVS2StupSource', 'RNagr', 'GVS2sm_' UNION ALL
      SELECT 3, 'GVSPoslZSOSource', 'NagrGVS_R', 'GVSsp_' UNION ALL
      SELECT 4, 'GVSPoslNSOSource', 'NagrGVS_R', 'GVSspNSO_' UNION ALL
      SELECT 5, 'GVSPredZSOSource', 'NagrGVS', 'GVS1p_' UNION ALL
      SELECT 6, 'GVSelevSource', 'NagrGVS', 'GVSel_') t
  ON t.n = COALESCE(
       CASE WHEN EXISTS (SELECT 1 FROM GVSparSource x WHERE x.IdObject = g.IdObject AND x.Id = g.Id) THEN 1
            WHEN EXISTS (SELECT 1 FROM GVS2StupSource x WHERE x.IdObject = g.IdObject AND x.Id = g.Id) THEN 2
            WHEN EXISTS (SELECT 1 FROM GVSPoslZSOSource x WHERE x.IdObject = g.IdObject AND x.Id = g.Id) THEN 3
            WHEN EXISTS (SELECT 1 FROM GVSPoslNSOSource x WHERE x.IdObject = g.IdObject AND x.Id = g.Id) THEN 4
            WHEN EXISTS (SELECT 1 FROM GVSPredZSOSource x WHERE x.IdObject = g.IdObject AND x.Id = g.Id) THEN 5
            WHEN EXISTS (SELECT 1 FROM GVSelevSource x WHERE x.IdObject = g.IdObject AND x.Id = g.Id) THEN 6 END,
       CASE WHEN g.FromPod = 1 THEN 5 ELSE 1 END)
WHERE g.Q IS NOT NULL;
-- A ventilation load goes to the indoor-air system where the consumer has only that one.
INSERT INTO LoadMoveRows (IdObject, Id, OldColumn, NewTable, NewColumn, Prefix, OldValue, Converted)
SELECT v.IdObject, v.Id, 'VentSource.Q',
       CASE WHEN EXISTS (SELECT 1 FROM VentVVSource x WHERE x.IdObject = v.IdObject AND x.Id = v.Id)
             AND NOT EXISTS (SELECT 1 FROM VentNVSource x WHERE x.IdObject = v.IdObject AND x.Id = v.Id) THEN 'VentVVSource' ELSE 'VentNVSource' END,
       'Nagr',
       CASE WHEN EXISTS (SELECT 1 FROM VentVVSource x WHERE x.IdObject = v.IdObject AND x.Id = v.Id)
             AND NOT EXISTS (SELECT 1 FROM VentNVSource x WHERE x.IdObject = v.IdObject AND x.Id = v.Id) THEN 'Vvv_' ELSE 'Vnv_' END,
       v.Q, round(v.Q * 1000, 9)
FROM VentSource v WHERE v.Q IS NOT NULL;
INSERT INTO LoadMoveRows (IdObject, Id, OldColumn, NewTable, NewColumn, Prefix, OldValue, Converted) SELECT IdObject, Id, 'PotrHydroInfo.Qhv', 'HVS_Source', 'Rashod', 'HVS_', Qhv, Qhv / 24.0 FROM PotrHydroInfo WHERE Qhv IS NOT NULL;
INSERT INTO LoadMoveRows (IdObject, Id, OldColumn, NewTable, NewColumn, Prefix, OldValue, Converted) SELECT IdObject, Id, 'PotrDrainInfo.Qst', 'Drain_Source', 'Rashod', 'Drain_', Qst, Qst / 86.4 FROM PotrDrainInfo WHERE Qst IS NOT NULL;
INSERT INTO LoadMoveRows (IdObject, Id, OldColumn, NewTable, NewColumn, Prefix, OldValue, Converted) SELECT IdObject, Id, 'PotrHydroInfo.IsGColonka', 'HVS_Source', 'IsGColonka', 'HVS_', 1, 1 FROM PotrHydroInfo WHERE IsGColonka <> 0;

-- The system rows the old values need.
INSERT OR IGNORE INTO ZavisimSource (IdObject, Id, Cod) SELECT IdObject, Id, Prefix || Id FROM LoadMoveRows WHERE NewTable = 'ZavisimSource';
INSERT OR IGNORE INTO NezavisimSource (IdObject, Id, Cod) SELECT IdObject, Id, Prefix || Id FROM LoadMoveRows WHERE NewTable = 'NezavisimSource';
INSERT OR IGNORE INTO GVSparSource (IdObject, Id, Cod) SELECT IdObject, Id, Prefix || Id FROM LoadMoveRows WHERE NewTable = 'GVSparSource';
INSERT OR IGNORE INTO GVSPredZSOSource (IdObject, Id, Cod) SELECT IdObject, Id, Prefix || Id FROM LoadMoveRows WHERE NewTable = 'GVSPredZSOSource';
INSERT OR IGNORE INTO VentNVSource (IdObject, Id, Cod) SELECT IdObject, Id, Prefix || Id FROM LoadMoveRows WHERE NewTable = 'VentNVSource';
INSERT OR IGNORE INTO HVS_Source (IdObject, Id, Cod) SELECT IdObject, Id, Prefix || Id FROM LoadMoveRows WHERE NewTable = 'HVS_Source';
INSERT OR IGNORE INTO Drain_Source (IdObject, Id, Cod) SELECT IdObject, Id, Prefix || Id FROM LoadMoveRows WHERE NewTable = 'Drain_Source';

-- What the new columns hold before the move.
UPDATE LoadMoveRows SET Held = CASE NewTable || '.' || NewColumn
  WHEN 'ZavisimSource.Nagr' THEN (SELECT Nagr FROM ZavisimSource x WHERE x.IdObject = LoadMoveRows.IdObject AND x.Id = LoadMoveRows.Id)
  WHEN 'NezavisimSource.Nagr' THEN (SELECT Nagr FROM NezavisimSource x WHERE x.IdObject = LoadMoveRows.IdObject AND x.Id = LoadMoveRows.Id)
  WHEN 'GVSparSource.Nagr' THEN (SELECT Nagr FROM GVSparSource x WHERE x.IdObject = LoadMoveRows.IdObject AND x.Id = LoadMoveRows.Id)
  WHEN 'GVS2StupSource.RNagr' THEN (SELECT RNagr FROM GVS2StupSource x WHERE x.IdObject = LoadMoveRows.IdObject AND x.Id = LoadMoveRows.Id)
  WHEN 'GVSPoslZSOSource.NagrGVS_R' THEN (SELECT NagrGVS_R FROM GVSPoslZSOSource x WHERE x.IdObject = LoadMoveRows.IdObject AND x.Id = LoadMoveRows.Id)
  WHEN 'GVSPoslNSOSource.NagrGVS_R' THEN (SELECT NagrGVS_R FROM GVSPoslNSOSource x WHERE x.IdObject = LoadMoveRows.IdObject AND x.Id = LoadMoveRows.Id)
  WHEN 'GVSPredZSOSource.NagrGVS' THEN (SELECT NagrGVS FROM GVSPredZSOSource x WHERE x.IdObject = LoadMoveRows.IdObject AND x.Id = LoadMoveRows.Id)
  WHEN 'GVSelevSource.NagrGVS' THEN (SELECT NagrGVS FROM GVSelevSource x WHERE x.IdObject = LoadMoveRows.IdObject AND x.Id = LoadMoveRows.Id)
  WHEN 'VentNVSource.Nagr' THEN (SELECT Nagr FROM VentNVSource x WHERE x.IdObject = LoadMoveRows.IdObject AND x.Id = LoadMoveRows.Id)
  WHEN 'VentVVSource.Nagr' THEN (SELECT Nagr FROM VentVVSource x WHERE x.IdObject = LoadMoveRows.IdObject AND x.Id = LoadMoveRows.Id)
  WHEN 'HVS_Source.Rashod' THEN (SELECT Rashod FROM HVS_Source x WHERE x.IdObject = LoadMoveRows.IdObject AND x.Id = LoadMoveRows.Id)
  WHEN 'Drain_Source.Rashod' THEN (SELECT Rashod FROM Drain_Source x WHERE x.IdObject = LoadMoveRows.IdObject AND x.Id = LoadMoveRows.Id)
  WHEN 'HVS_Source.IsGColonka' THEN (SELECT NULLIF(IsGColonka, 0) FROM HVS_Source x WHERE x.IdObject = LoadMoveRows.IdObject AND x.Id = LoadMoveRows.Id)
  END;

INSERT INTO LoadStoreMoves (IdObject, Id, OldColumn, NewColumn, OldValue, Converted, KeptValue, Overruled)
SELECT IdObject, Id, OldColumn, NewTable || '.' || NewColumn, OldValue, Converted, COALESCE(Held, Converted),
       Held IS NOT NULL AND abs(Held - Converted) > 1e-9 * max(1.0, abs(Held))
FROM LoadMoveRows;

-- The moves: only into an empty column.
UPDATE ZavisimSource SET Nagr = (SELECT m.Converted FROM LoadMoveRows m WHERE m.NewTable = 'ZavisimSource' AND m.IdObject = ZavisimSource.IdObject AND m.Id = ZavisimSource.Id)
WHERE Nagr IS NULL AND EXISTS (SELECT 1 FROM LoadMoveRows m WHERE m.NewTable = 'ZavisimSource' AND m.IdObject = ZavisimSource.IdObject AND m.Id = ZavisimSource.Id);
UPDATE NezavisimSource SET Nagr = (SELECT m.Converted FROM LoadMoveRows m WHERE m.NewTable = 'NezavisimSource' AND m.IdObject = NezavisimSource.IdObject AND m.Id = NezavisimSource.Id)
WHERE Nagr IS NULL AND EXISTS (SELECT 1 FROM LoadMoveRows m WHERE m.NewTable = 'NezavisimSource' AND m.IdObject = NezavisimSource.IdObject AND m.Id = NezavisimSource.Id);
UPDATE GVSparSource SET Nagr = (SELECT m.Converted FROM LoadMoveRows m WHERE m.NewTable = 'GVSparSource' AND m.IdObject = GVSparSource.IdObject AND m.Id = GVSparSource.Id)
WHERE Nagr IS NULL AND EXISTS (SELECT 1 FROM LoadMoveRows m WHERE m.NewTable = 'GVSparSource' AND m.IdObject = GVSparSource.IdObject AND m.Id = GVSparSource.Id);
UPDATE GVS2StupSource SET RNagr = (SELECT m.Converted FROM LoadMoveRows m WHERE m.NewTable = 'GVS2StupSource' AND m.IdObject = GVS2StupSource.IdObject AND m.Id = GVS2StupSource.Id)
WHERE RNagr IS NULL AND EXISTS (SELECT 1 FROM LoadMoveRows m WHERE m.NewTable = 'GVS2StupSource' AND m.IdObject = GVS2StupSource.IdObject AND m.Id = GVS2StupSource.Id);
UPDATE GVSPoslZSOSource SET NagrGVS_R = (SELECT m.Converted FROM LoadMoveRows m WHERE m.NewTable = 'GVSPoslZSOSource' AND m.IdObject = GVSPoslZSOSource.IdObject AND m.Id = GVSPoslZSOSource.Id)
WHERE NagrGVS_R IS NULL AND EXISTS (SELECT 1 FROM LoadMoveRows m WHERE m.NewTable = 'GVSPoslZSOSource' AND m.IdObject = GVSPoslZSOSource.IdObject AND m.Id = GVSPoslZSOSource.Id);
UPDATE GVSPoslNSOSource SET NagrGVS_R = (SELECT m.Converted FROM LoadMoveRows m WHERE m.NewTable = 'GVSPoslNSOSource' AND m.IdObject = GVSPoslNSOSource.IdObject AND m.Id = GVSPoslNSOSource.Id)
WHERE NagrGVS_R IS NULL AND EXISTS (SELECT 1 FROM LoadMoveRows m WHERE m.NewTable = 'GVSPoslNSOSource' AND m.IdObject = GVSPoslNSOSource.IdObject AND m.Id = GVSPoslNSOSource.Id);
UPDATE GVSPredZSOSource SET NagrGVS = (SELECT m.Converted FROM LoadMoveRows m WHERE m.NewTable = 'GVSPredZSOSource' AND m.IdObject = GVSPredZSOSource.IdObject AND m.Id = GVSPredZSOSource.Id)
WHERE NagrGVS IS NULL AND EXISTS (SELECT 1 FROM LoadMoveRows m WHERE m.NewTable = 'GVSPredZSOSource' AND m.IdObject = GVSPredZSOSource.IdObject AND m.Id = GVSPredZSOSource.Id);
UPDATE GVSelevSource SET NagrGVS = (SELECT m.Converted FROM LoadMoveRows m WHERE m.NewTable = 'GVSelevSource' AND m.IdObject = GVSelevSource.IdObject AND m.Id = GVSelevSource.Id)
WHERE NagrGVS IS NULL AND EXISTS (SELECT 1 FROM LoadMoveRows m WHERE m.NewTable = 'GVSelevSource' AND m.IdObject = GVSelevSource.IdObject AND m.Id = GVSelevSource.Id);
UPDATE VentNVSource SET Nagr = (SELECT m.Converted FROM LoadMoveRows m WHERE m.NewTable = 'VentNVSource' AND m.IdObject = VentNVSource.IdObject AND m.Id = VentNVSource.Id)
WHERE Nagr IS NULL AND EXISTS (SELECT 1 FROM LoadMoveRows m WHERE m.NewTable = 'VentNVSource' AND m.IdObject = VentNVSource.IdObject AND m.Id = VentNVSource.Id);
UPDATE VentVVSource SET Nagr = (SELECT m.Converted FROM LoadMoveRows m WHERE m.NewTable = 'VentVVSource' AND m.IdObject = VentVVSource.IdObject AND m.Id = VentVVSource.Id)
WHERE Nagr IS NULL AND EXISTS (SELECT 1 FROM LoadMoveRows m WHERE m.NewTable = 'VentVVSource' AND m.IdObject = VentVVSource.IdObject AND m.Id = VentVVSource.Id);
UPDATE HVS_Source SET Rashod = (SELECT m.Converted FROM LoadMoveRows m WHERE m.NewTable = 'HVS_Source' AND m.NewColumn = 'Rashod' AND m.IdObject = HVS_Source.IdObject AND m.Id = HVS_Source.Id)
WHERE Rashod IS NULL AND EXISTS (SELECT 1 FROM LoadMoveRows m WHERE m.NewTable = 'HVS_Source' AND m.NewColumn = 'Rashod' AND m.IdObject = HVS_Source.IdObject AND m.Id = HVS_Source.Id);
UPDATE HVS_Source SET IsGColonka = 1
WHERE IsGColonka = 0 AND EXISTS (SELECT 1 FROM LoadMoveRows m WHERE m.NewTable = 'HVS_Source' AND m.NewColumn = 'IsGColonka' AND m.IdObject = HVS_Source.IdObject AND m.Id = HVS_Source.Id);
UPDATE Drain_Source SET Rashod = (SELECT m.Converted FROM LoadMoveRows m WHERE m.NewTable = 'Drain_Source' AND m.IdObject = Drain_Source.IdObject AND m.Id = Drain_Source.Id)
WHERE Rashod IS NULL AND EXISTS (SELECT 1 FROM LoadMoveRows m WHERE m.NewTable = 'Drain_Source' AND m.IdObject = Drain_Source.IdObject AND m.Id = Drain_Source.Id);

-- The old columns are no longer read or written.
UPDATE ZavisimSource SET Q = NULL WHERE Q IS NOT NULL;
UPDATE NezavisimSource SET Q = NULL WHERE Q IS NOT NULL;
UPDATE GVSSource SET Q = NULL WHERE Q IS NOT NULL;
UPDATE VentSource SET Q = NULL WHERE Q IS NOT NULL;
UPDATE PotrHydroInfo SET Qhv = NULL WHERE Qhv IS NOT NULL;
UPDATE PotrDrainInfo SET Qst = NULL WHERE Qst IS NOT NULL;
UPDATE PotrHydroInfo SET IsGColonka = 0 WHERE IsGColonka <> 0;
DROP TABLE LoadMoveRows;
