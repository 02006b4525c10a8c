-- The old values the move into one store per consumer load took over or overruled (the next script).
CREATE TABLE IF NOT EXISTS LoadStoreMoves (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  OldColumn TEXT NOT NULL,
  NewColumn TEXT NOT NULL,
  OldValue REAL,
  -- the old value converted to the new column's unit
  Converted REAL,
  -- the value the new column holds after the move
  KeptValue REAL,
  -- 1: the new column already held another value and kept it
  Overruled INTEGER NOT NULL DEFAULT 0,
  Moved DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);
