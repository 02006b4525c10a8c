-- Free texts keep their anchor, text and font in their element row; the text itself is "Cod".
-- Strike-out is stored with the other font flags (a row without it reads as false).
ALTER TABLE Schem ADD COLUMN X REAL;
ALTER TABLE Schem ADD COLUMN Y REAL;
ALTER TABLE Schem ADD COLUMN FontName TEXT;
ALTER TABLE Schem ADD COLUMN FontHeight REAL;
ALTER TABLE Schem ADD COLUMN FontColor INTEGER;
ALTER TABLE Schem ADD COLUMN FontBold INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN FontItalic INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN FontUnderline INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN FontStrikeOut INTEGER NOT NULL DEFAULT 0;
