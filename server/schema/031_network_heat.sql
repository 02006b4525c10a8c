-- Fixed temperatures of a network type (supply, return, air, cold water, ground), set in the
-- settings dialog for the active network.
ALTER TABLE NetworkTypes ADD COLUMN PTemp REAL;
ALTER TABLE NetworkTypes ADD COLUMN OTemp REAL;
ALTER TABLE NetworkTypes ADD COLUMN TempVoz REAL;
ALTER TABLE NetworkTypes ADD COLUMN TempHV REAL;
ALTER TABLE NetworkTypes ADD COLUMN TempGrunt REAL;
-- Insulation coating types: the reference book of insulations and the default of new pipes.
CREATE TABLE IF NOT EXISTS Isolations (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Cap TEXT NOT NULL,
  Koef REAL NOT NULL DEFAULT 0,
  K_325 INTEGER NOT NULL DEFAULT 0,
  Prim TEXT NOT NULL DEFAULT ''
);
