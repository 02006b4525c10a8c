-- The circulation pump group of a heat source in a network type: shut-off head of one pump (m),
-- nominal flow (t/h), impeller resistance (m·h²/t²), pump models, number of pumps and the
-- connection (0 parallel, 1 series).
CREATE TABLE IF NOT EXISTS IstNasos (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdIstok INTEGER NOT NULL,
  IdNetwork INTEGER NOT NULL,
  Napor REAL,
  Nominal REAL,
  Sopr REAL,
  Marki TEXT,
  Kol INTEGER,
  Schem INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (IdObject, IdIstok, IdNetwork)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('IstNasos', 'IdIstok', '');
