-- only when: SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM pragma_table_info('SarzUstanovki') WHERE name = 'Mesto')
-- The regulation devices of a substation become a list of rows: a device type may stand twice
-- (at the inlet and at the outlet), each row with its count, place (0 inlet, 1 outlet) and note.
CREATE TABLE SarzUstanovkiNew (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdElem INTEGER NOT NULL,
  IdSARZ INTEGER NOT NULL,
  Kol INTEGER NOT NULL DEFAULT 1 CHECK (Kol >= 0),
  Mesto INTEGER NOT NULL DEFAULT 0 CHECK (Mesto IN (0, 1)),
  Prim TEXT NOT NULL DEFAULT ''
);
INSERT INTO SarzUstanovkiNew (IdObject, IdElem, IdSARZ, Kol) SELECT IdObject, IdElem, IdSARZ, MAX(Kol, 0) FROM SarzUstanovki;
DROP TABLE SarzUstanovki;
ALTER TABLE SarzUstanovkiNew RENAME TO SarzUstanovki;
CREATE INDEX IF NOT EXISTS SarzUstanovkiByElem ON SarzUstanovki (IdObject, IdElem);
