-- Input and results of the water, drainage, waste and electric calculations: the water pipe's
-- velocity and end heads, the drainage pipe's filling, the electric line's reactive power,
-- voltage drop, end voltage and short-circuit current; the inflow a user's waste calculation
-- brings to each facility; the brands' resistances per km, the substation's load, the power
-- source's voltage class, the waste volume of a producer.
ALTER TABLE RezUchHydro ADD COLUMN Vel REAL;
ALTER TABLE RezUchHydro ADD COLUMN HN REAL;
ALTER TABLE RezUchHydro ADD COLUMN HK REAL;
ALTER TABLE RezUchDrain ADD COLUMN Napolnenie REAL;
ALTER TABLE RezEL ADD COLUMN Q REAL;
ALTER TABLE RezEL ADD COLUMN dU REAL;
ALTER TABLE RezEL ADD COLUMN U REAL;
ALTER TABLE RezEL ADD COLUMN Ikz REAL;
CREATE TABLE IF NOT EXISTS RezTKO (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdUser INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  Prihod REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (IdObject, IdUser, Id)
);
ALTER TABLE Kabeli ADD COLUMN R0 REAL;
ALTER TABLE Kabeli ADD COLUMN X0 REAL;
ALTER TABLE Provoda ADD COLUMN R0 REAL;
ALTER TABLE Provoda ADD COLUMN X0 REAL;
ALTER TABLE EL_TPInfo ADD COLUMN P REAL;
ALTER TABLE EL_TPInfo ADD COLUMN CosFi REAL;
CREATE TABLE IF NOT EXISTS EL_ISTInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdU INTEGER,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE PotrInfo ADD COLUMN ObemTKO REAL;
INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES ('EL_ISTInfo', 0, ''), ('RezTKO', 0, '');
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('RezTKO', 'Id', ''), ('EL_ISTInfo', 'Id', '');
UPDATE ElemTables SET Kind = 'result' WHERE Name = 'RezTKO';
-- The calculated heat losses of a pipe's lines (W) at the outdoor temperature TempRas.
ALTER TABLE UchPoteri ADD COLUMN QRasP REAL;
ALTER TABLE UchPoteri ADD COLUMN QRasO REAL;
ALTER TABLE UchPoteri ADD COLUMN TempRas REAL;
