-- The clean water reservoir's card: its heads row and its hydraulic row.
CREATE TABLE IF NOT EXISTS ReservNapor (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  InWork INTEGER,
  UseNaporP INTEGER,
  NaporP REAL,
  UseFixRashod INTEGER,
  FixRashod REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS ReservHydro (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  VisotaVoda REAL,
  ProizvSkvazh REAL,
  OutDiam REAL,
  OutVisota REAL,
  NasosMarka TEXT,
  NasosKol INTEGER,
  NasosSposob INTEGER,
  NasosMotor REAL,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('ReservNapor', 'Id', ''), ('ReservHydro', 'Id', '');
INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES ('ReservNapor', 0, ''), ('ReservHydro', 0, '');
