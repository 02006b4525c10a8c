-- The accident row of a damage is the damage's trigger's: a copy of elements leaves such rows
-- (Derived: a condition over the source row "src") to the trigger of the damage it copies, which
-- makes them with the copy's pipe and damage.
ALTER TABLE ElemTables ADD COLUMN Derived TEXT NOT NULL DEFAULT '';
UPDATE ElemTables SET Derived = 'EXISTS (SELECT 1 FROM UchDam d WHERE d.IdObject = src.IdObject AND d.Id = src.IdDam)'
  WHERE Name = 'Avarii';
-- A damage's accident row is made once per object.
DROP TRIGGER IF EXISTS AvariiOncePerDamage;
CREATE TRIGGER IF NOT EXISTS AvariiOncePerDamage BEFORE INSERT ON Avarii
  WHEN NEW.IdDam IS NOT NULL
   AND EXISTS (SELECT 1 FROM UchDam d WHERE d.IdObject = NEW.IdObject AND d.Id = NEW.IdDam)
   AND EXISTS (SELECT 1 FROM Avarii a WHERE a.IdObject = NEW.IdObject AND a.IdDam = NEW.IdDam)
BEGIN
  SELECT RAISE(IGNORE);
END;
