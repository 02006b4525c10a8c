-- Rows read from the other drawing program's databases for the client to fetch (ImpMarvost
-- modes 2 and 3): one call's rows under its token, dropped by the session's next call or a day on.
CREATE TABLE IF NOT EXISTS MarvostCalls (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Session TEXT NOT NULL,
  Created DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS MarvostRows (
  Token INTEGER NOT NULL REFERENCES MarvostCalls(Id) ON DELETE CASCADE,
  Seq INTEGER NOT NULL,
  NUM INTEGER,
  NAME TEXT,
  DLEVEL INTEGER,
  CLOSE INTEGER,
  ICOLOUR INTEGER,
  ICOLBOUM INTEGER,
  ICOLTEXT INTEGER,
  WIDTH REAL,
  USEORDER INTEGER,
  XCENTER REAL,
  YCENTER REAL,
  XYB BLOB,
  PRIMARY KEY (Token, Seq)
);
