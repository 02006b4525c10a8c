-- Actual monthly means of a source by network type: coolant supply and return, air, ground and
-- cold-water temperatures and the hours worked in that month of that year.
CREATE TABLE IF NOT EXISTS IstokTempers (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdIstok INTEGER NOT NULL,
  IdNetwork INTEGER NOT NULL,
  Month INTEGER NOT NULL CHECK (Month BETWEEN 1 AND 12),
  Year INTEGER NOT NULL CHECK (Year BETWEEN 1900 AND 2200),
  KolChasov INTEGER NOT NULL DEFAULT 0 CHECK (KolChasov BETWEEN 0 AND 744),
  TempP REAL NOT NULL DEFAULT 0,
  TempO REAL NOT NULL DEFAULT 0,
  TempVoz REAL NOT NULL DEFAULT 0,
  TempGrunt REAL NOT NULL DEFAULT 0,
  TempHV REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (IdObject, IdIstok, IdNetwork, Year, Month)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('IstokTempers', 'IdIstok', '');
