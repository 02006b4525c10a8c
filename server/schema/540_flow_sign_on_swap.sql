-- A pipe whose start and end nodes trade places (its drawn direction turned) keeps results true
-- to the new direction: every user's stored flows and velocities change sign and the values of
-- its two ends trade places.
CREATE TRIGGER IF NOT EXISTS UchastkiEndsSwapped AFTER UPDATE OF Nusel, Kusel ON Uchastki
  WHEN NEW.Nusel IS OLD.Kusel AND NEW.Kusel IS OLD.Nusel AND NEW.Nusel IS NOT NEW.Kusel
BEGIN
  UPDATE RezUch SET G1 = -G1, V1 = -V1, RashodP = -RashodP, RashodO = -RashodO, VelP = -VelP, VelO = -VelO,
    TauPN = TauPK, TauPK = TauPN, TauON = TauOK, TauOK = TauON, HPN = HPK, HPK = HPN, HON = HOK, HOK = HON
    WHERE IdObject = NEW.IdObject AND Id = NEW.Id;
  UPDATE RezUchHydro SET G = -G, Rashod = -Rashod, Vel = -Vel, HN = HK, HK = HN WHERE IdObject = NEW.IdObject AND Id = NEW.Id;
  UPDATE RezUchDrain SET Rashod = -Rashod WHERE IdObject = NEW.IdObject AND Id = NEW.Id;
END;
