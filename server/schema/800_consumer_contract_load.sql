-- A consumer's contract heat load, Gcal/h, as the element metadata field "Qдог" shows it: the sum
-- of its heat systems' contract columns (Mcal/h), NULL when none holds a value. The one store of
-- that load is the systems' columns the input tables write; PotrInfo.Qdog is no longer written.
DROP VIEW IF EXISTS ConsumerContractLoad;
CREATE VIEW ConsumerContractLoad AS
SELECT s.IdObject AS IdObject, s.Id AS Id,
       (SELECT SUM(v) FROM (
          SELECT t.Nagr_ES AS v FROM ZavisimSource t WHERE t.IdObject = s.IdObject AND t.Id = s.Id
          UNION ALL SELECT t.Nagr_ES FROM NezavisimSource t WHERE t.IdObject = s.IdObject AND t.Id = s.Id
          UNION ALL SELECT t.Nagr_ES FROM GVSparSource t WHERE t.IdObject = s.IdObject AND t.Id = s.Id
          UNION ALL SELECT t.Nagr_ES FROM GVS2StupSource t WHERE t.IdObject = s.IdObject AND t.Id = s.Id
          UNION ALL SELECT t.NagrO_ES FROM GVSPoslZSOSource t WHERE t.IdObject = s.IdObject AND t.Id = s.Id
          UNION ALL SELECT t.NagrGVS_ES FROM GVSPoslZSOSource t WHERE t.IdObject = s.IdObject AND t.Id = s.Id
          UNION ALL SELECT t.NagrO_ES FROM GVSPredZSOSource t WHERE t.IdObject = s.IdObject AND t.Id = s.Id
          UNION ALL SELECT t.NagrGVS_ES FROM GVSPredZSOSource t WHERE t.IdObject = s.IdObject AND t.Id = s.Id
          UNION ALL SELECT t.Nagr_ES FROM GVSelevSource t WHERE t.IdObject = s.IdObject AND t.Id = s.Id
          UNION ALL SELECT t.Nagr_ES FROM VentNVSource t WHERE t.IdObject = s.IdObject AND t.Id = s.Id
          UNION ALL SELECT t.Nagr_ES FROM VentVVSource t WHERE t.IdObject = s.IdObject AND t.Id = s.Id
          UNION ALL SELECT t.NagrO_ES FROM GVSPoslNSOSource t WHERE t.IdObject = s.IdObject AND t.Id = s.Id
          UNION ALL SELECT t.NagrGVS_ES FROM GVSPoslNSOSource t WHERE t.IdObject = s.IdObject AND t.Id = s.Id)) / 1000.0 AS Qdog
FROM Schem s WHERE s.Tip = 1;
-- Read by client queries (the metadata's joins) within the objects open to the role; never written.
INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES ('ConsumerContractLoad', 0, '');
UPDATE ClientTables SET Writable = 'AbonNumber,IdOtvet,IdPrin,IsOff,DateCon' WHERE Name = 'PotrInfo';
