-- A stamp of the sections' card data that the heat-loss computations read: the sections of the
-- elements, their lengths, laying, lines, diameters, insulation, fittings, coefficients and
-- shared losses, and the diameter, insulation and network type books. Triggers give it a new
-- random value on every change of those columns, whoever writes them, so rows of a network kept
-- in memory are good while the stamp is the one they were read at. Writes of other columns
-- (calculated losses, results) and of the users' own loss rows keep it.
CREATE TABLE IF NOT EXISTS LossCardStamp (
  Id INTEGER PRIMARY KEY CHECK (Id = 1),
  Stamp INTEGER NOT NULL
);
INSERT OR IGNORE INTO LossCardStamp (Id, Stamp) VALUES (1, random());

CREATE TRIGGER IF NOT EXISTS SchemLossCardInsert AFTER INSERT ON Schem
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS SchemLossCardUpdate AFTER UPDATE OF IdObject, Id, Tip, IdNetwork ON Schem
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.Tip IS NOT OLD.Tip OR NEW.IdNetwork IS NOT OLD.IdNetwork
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS SchemLossCardDelete AFTER DELETE ON Schem
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;

CREATE TRIGGER IF NOT EXISTS UchastkiLossCardInsert AFTER INSERT ON Uchastki
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS UchastkiLossCardUpdate AFTER UPDATE OF IdObject, Id, Dlina, DlinaP, DlinaO, Veter, Glubina, Visota, Rasstoyanie,
  Shirina, DataVvoda, UchType ON Uchastki
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.Dlina IS NOT OLD.Dlina OR NEW.DlinaP IS NOT OLD.DlinaP
    OR NEW.DlinaO IS NOT OLD.DlinaO OR NEW.Veter IS NOT OLD.Veter OR NEW.Glubina IS NOT OLD.Glubina OR NEW.Visota IS NOT OLD.Visota
    OR NEW.Rasstoyanie IS NOT OLD.Rasstoyanie OR NEW.Shirina IS NOT OLD.Shirina OR NEW.DataVvoda IS NOT OLD.DataVvoda
    OR NEW.UchType IS NOT OLD.UchType
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS UchastkiLossCardDelete AFTER DELETE ON Uchastki
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;

CREATE TRIGGER IF NOT EXISTS UchInfoLossCardInsert AFTER INSERT ON UchInfo
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS UchInfoLossCardUpdate AFTER UPDATE OF IdObject, Id, ProklType, IsPipeP, IsPipeO, Dlina, IdDiamP, IdDiamO, DiamP,
  DiamO, IdPrin ON UchInfo
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.ProklType IS NOT OLD.ProklType OR NEW.IsPipeP IS NOT OLD.IsPipeP
    OR NEW.IsPipeO IS NOT OLD.IsPipeO OR NEW.Dlina IS NOT OLD.Dlina OR NEW.IdDiamP IS NOT OLD.IdDiamP OR NEW.IdDiamO IS NOT OLD.IdDiamO
    OR NEW.DiamP IS NOT OLD.DiamP OR NEW.DiamO IS NOT OLD.DiamO OR NEW.IdPrin IS NOT OLD.IdPrin
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS UchInfoLossCardDelete AFTER DELETE ON UchInfo
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;

CREATE TRIGGER IF NOT EXISTS UchPoteriLossCardInsert AFTER INSERT ON UchPoteri
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS UchPoteriLossCardUpdate AFTER UPDATE OF IdObject, Id, P_Armatura, O_Armatura, P_Stepen, O_Stepen, P_TolIzol,
  O_TolIzol, P_TipIzol, O_TipIzol, KoefNormPoteriP, KoefNormPoteriO, NormTeploPoteriP, NormTeploPoteriO, NormStamp, UsedChasi, ReqHours ON UchPoteri
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.P_Armatura IS NOT OLD.P_Armatura OR NEW.O_Armatura IS NOT OLD.O_Armatura
    OR NEW.P_Stepen IS NOT OLD.P_Stepen OR NEW.O_Stepen IS NOT OLD.O_Stepen OR NEW.P_TolIzol IS NOT OLD.P_TolIzol OR NEW.O_TolIzol IS NOT OLD.O_TolIzol
    OR NEW.P_TipIzol IS NOT OLD.P_TipIzol OR NEW.O_TipIzol IS NOT OLD.O_TipIzol OR NEW.KoefNormPoteriP IS NOT OLD.KoefNormPoteriP
    OR NEW.KoefNormPoteriO IS NOT OLD.KoefNormPoteriO OR NEW.NormTeploPoteriP IS NOT OLD.NormTeploPoteriP
    OR NEW.NormTeploPoteriO IS NOT OLD.NormTeploPoteriO OR NEW.NormStamp IS NOT OLD.NormStamp OR NEW.UsedChasi IS NOT OLD.UsedChasi
    OR NEW.ReqHours IS NOT OLD.ReqHours
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS UchPoteriLossCardDelete AFTER DELETE ON UchPoteri
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;

-- The books the rows read: any change.
CREATE TRIGGER IF NOT EXISTS DiametrsLossCardInsert AFTER INSERT ON Diametrs
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS DiametrsLossCardUpdate AFTER UPDATE ON Diametrs
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS DiametrsLossCardDelete AFTER DELETE ON Diametrs
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS IsolationsLossCardInsert AFTER INSERT ON Isolations
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS IsolationsLossCardUpdate AFTER UPDATE ON Isolations
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS IsolationsLossCardDelete AFTER DELETE ON Isolations
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS NetworkTypesLossCardInsert AFTER INSERT ON NetworkTypes
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS NetworkTypesLossCardUpdate AFTER UPDATE ON NetworkTypes
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS NetworkTypesLossCardDelete AFTER DELETE ON NetworkTypes
BEGIN
  UPDATE LossCardStamp SET Stamp = random() WHERE Id = 1;
END;
