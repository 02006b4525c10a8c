-- only when: SELECT 1 FROM PotrInfo WHERE Qdog IS NOT NULL LIMIT 1
-- PotrInfo.Qdog (a consumer's contract load, Gcal/h) into the one store, the systems' contract
-- columns (Mcal/h). A stored total cannot be split among systems, so it moves only where nothing
-- is guessed: the consumer has exactly one heating system row and none of its systems holds a
-- contract value yet. Every old value is written to LoadStoreMoves (moved, already equal, or
-- kept out with the sum readers now see), then the old column is emptied, so a second run finds
-- nothing to do.
CREATE TEMP TABLE QdogMoveRows (
  IdObject INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  Qdog REAL NOT NULL,
  -- the consumer's heating system rows, and the table of the one when there is one
  Heating INTEGER NOT NULL,
  Target TEXT,
  -- the contract sum before the move, Gcal/h
  Held REAL
);
INSERT INTO QdogMoveRows (IdObject, Id, Qdog, Heating, Target, Held)
SELECT p.IdObject, p.Id, p.Qdog,
       (SELECT COUNT(*) FROM (
          SELECT 1 FROM ZavisimSource t WHERE t.IdObject = p.IdObject AND t.Id = p.Id
          UNION ALL SELECT 1 FROM NezavisimSource t WHERE t.IdObject = p.IdObject AND t.Id = p.Id
          UNION ALL SELECT 1 FROM GVSPoslZSOSource t WHERE t.IdObject = p.IdObject AND t.Id = p.Id
          UNION ALL SELECT 1 FROM GVSPredZSOSource t WHERE t.IdObject = p.IdObject AND t.Id = p.Id
          UNION ALL SELECT 1 FROM GVSPoslNSOSource t WHERE t.IdObject = p.IdObject AND t.Id = p.Id)),
       COALESCE((SELECT 'ZavisimSource' FROM ZavisimSource t WHERE t.IdObject = p.IdObject AND t.Id = p.Id),
                (SELECT 'NezavisimSource' FROM NezavisimSource t WHERE t.IdObject = p.IdObject AND t.Id = p.Id),
                (SELECT 'GVSPoslZSOSource' FROM GVSPoslZSOSource t WHERE t.IdObject = p.IdObject AND t.Id = p.Id),
                (SELECT 'GVSPredZSOSource' FROM GVSPredZSOSource t WHERE t.IdObject = p.IdObject AND t.Id = p.Id),
                (SELECT 'GVSPoslNSOSource' FROM GVSPoslNSOSource t WHERE t.IdObject = p.IdObject AND t.Id = p.Id)),
       (SELECT c.Qdog FROM ConsumerContractLoad c WHERE c.IdObject = p.IdObject AND c.Id = p.Id)
FROM PotrInfo p WHERE p.Qdog IS NOT NULL;

INSERT INTO LoadStoreMoves (IdObject, Id, OldColumn, NewColumn, OldValue, Converted, KeptValue, Overruled)
SELECT IdObject, Id, 'PotrInfo.Qdog',
       CASE WHEN Heating = 1 THEN Target || CASE Target WHEN 'ZavisimSource' THEN '.Nagr_ES' WHEN 'NezavisimSource' THEN '.Nagr_ES' ELSE '.NagrO_ES' END ELSE '' END,
       Qdog, round(Qdog * 1000, 9),
       CASE WHEN Heating = 1 AND Held IS NULL THEN round(Qdog * 1000, 9) ELSE round(Held * 1000, 9) END,
       NOT (Heating = 1 AND Held IS NULL) AND (Held IS NULL OR abs(Held - Qdog) > 1e-9 * max(1.0, abs(Qdog)))
FROM QdogMoveRows;

-- The moves: only into the one heating row's empty column of a consumer without contract values.
UPDATE ZavisimSource SET Nagr_ES = (SELECT round(m.Qdog * 1000, 9) FROM QdogMoveRows m WHERE m.IdObject = ZavisimSource.IdObject AND m.Id = ZavisimSource.Id)
WHERE Nagr_ES IS NULL AND EXISTS (SELECT 1 FROM QdogMoveRows m WHERE m.Target = 'ZavisimSource' AND m.Heating = 1 AND m.Held IS NULL AND m.IdObject = ZavisimSource.IdObject AND m.Id = ZavisimSource.Id);
UPDATE NezavisimSource SET Nagr_ES = (SELECT round(m.Qdog * 1000, 9) FROM QdogMoveRows m WHERE m.IdObject = NezavisimSource.IdObject AND m.Id = NezavisimSource.Id)
WHERE Nagr_ES IS NULL AND EXISTS (SELECT 1 FROM QdogMoveRows m WHERE m.Target = 'NezavisimSource' AND m.Heating = 1 AND m.Held IS NULL AND m.IdObject = NezavisimSource.IdObject AND m.Id = NezavisimSource.Id);
UPDATE GVSPoslZSOSource SET NagrO_ES = (SELECT round(m.Qdog * 1000, 9) FROM QdogMoveRows m WHERE m.IdObject = GVSPoslZSOSource.IdObject AND m.Id = GVSPoslZSOSource.Id)
WHERE NagrO_ES IS NULL AND EXISTS (SELECT 1 FROM QdogMoveRows m WHERE m.Target = 'GVSPoslZSOSource' AND m.Heating = 1 AND m.Held IS NULL AND m.IdObject = GVSPoslZSOSource.IdObject AND m.Id = GVSPoslZSOSource.Id);
UPDATE GVSPredZSOSource SET NagrO_ES = (SELECT round(m.Qdog * 1000, 9) FROM QdogMoveRows m WHERE m.IdObject = GVSPredZSOSource.IdObject AND m.Id = GVSPredZSOSource.Id)
WHERE NagrO_ES IS NULL AND EXISTS (SELECT 1 FROM QdogMoveRows m WHERE m.Target = 'GVSPredZSOSource' AND m.Heating = 1 AND m.Held IS NULL AND m.IdObject = GVSPredZSOSource.IdObject AND m.Id = GVSPredZSOSource.Id);
UPDATE GVSPoslNSOSource SET NagrO_ES = (SELECT round(m.Qdog * 1000, 9) FROM QdogMoveRows m WHERE m.IdObject = GVSPoslNSOSource.IdObject AND m.Id = GVSPoslNSOSource.Id)
WHERE NagrO_ES IS NULL AND EXISTS (SELECT 1 FROM QdogMoveRows m WHERE m.Target = 'GVSPoslNSOSource' AND m.Heating = 1 AND m.Held IS NULL AND m.IdObject = GVSPoslNSOSource.IdObject AND m.Id = GVSPoslNSOSource.Id);

UPDATE PotrInfo SET Qdog = NULL WHERE Qdog IS NOT NULL;
DROP TABLE QdogMoveRows;
