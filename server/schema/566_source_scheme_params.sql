-- The heat-supply-scheme figures of a source in a network type, beside its two supply radii:
-- mean coolant temperatures of the heating season, its length in days, costs and tariffs,
-- specific fuel and electricity use, own needs, repair norms and the allowed hydraulic loss.
ALTER TABLE IstokRadius ADD COLUMN TempOZPP REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN TempOZPO REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN OZPChasov REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN PriceTE REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN NVV REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN RashodG REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN RashodE REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN DolyaSN REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN DolyaPr REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN ZarPlata REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN KapRem REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN TekRem REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN TarifPrice REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN TarifEnergy REAL NOT NULL DEFAULT 0;
ALTER TABLE IstokRadius ADD COLUMN DopustGP REAL NOT NULL DEFAULT 0;
