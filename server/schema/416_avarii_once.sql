-- A damage's accident row is made once per object: by the damage's trigger or by a copy of the
-- object's rows, whichever comes first.
CREATE TRIGGER IF NOT EXISTS AvariiOncePerDamage BEFORE INSERT ON Avarii
  WHEN NEW.IdDam IS NOT NULL AND EXISTS (SELECT 1 FROM Avarii a WHERE a.IdObject = NEW.IdObject AND a.IdDam = NEW.IdDam)
BEGIN
  SELECT RAISE(IGNORE);
END;
