#pragma once
// The heat source card on the server: the network types a source feeds (IstokNetworkParams modes
// 0, 1 and 3) and the demo source's card data.
#include <QVariant>

class MethodContext;
class MethodRegistry;
class SqlDb;

// IstokNetworkParams(IdIstok, IdNetwork, IdPeriod, Mode) for the network list of a source card:
// 2 the scheme figures and radii (SourceSchemeParams); 0 one row per network type of the session's object into dspDop (Id, Caption, IdBase,
// IsPresent: 1 when the source has its record of that type); 1 makes that record, 3 deletes it
// with its heads and flows (both need "Kot_Dat_Tehn" or "fn_Edit" at Edit level in the source's
// contour, "Dat_CTP_DopInfo" in a substation's; 1 when changed); 5 the printed rows of the fed
// networks into dspDop (CapNetwork, Tvod_p, Tvod_o, the current UseNaporP, NaporP, UseNaporO,
// NaporO, UseFixRashod, FixRashod, MaxRashod, UseFixPodpitka, FixPodpitka, MaxPodpitka and the
// purpose's caption TipSeteiCap). The heads and flows by period (IstokNapor), into dspDop: 10 the
// periods (IdPeriod, DateB, DateE; the current one, IdPeriod 0, first); 7 the record IdPeriod
// (the current one made when the source feeds the network; none when it does not); 11 makes a
// dated period from the current one's values and positions its dates (returns its IdPeriod);
// 12 positions a dated period's dates; 13 deletes a dated period. Changes need "Kot_Dat_Ras" or
// "fn_Edit" at Edit level in the source's contour; without them records are read only.
// False when the mode is none of these.
bool SourceNetworkMode(MethodContext &c, int mode, QVariant &Result);
// The contour of a source (heat source or substation) of the object; refused when there is none.
int SourceKontur(MethodContext &c, int idObject, int idIstok);
// The demo boiler house's card row and the network it feeds.
void SeedDemoSourceCard(SqlDb &db, int idObject);
// IstOborud(IdObject, IdIstok, Id, Mode): the source's equipment, mode = kind base (0 boilers,
// 10 rooms, 20 tanks, 30 fuel storage tanks, 40 fuel-oil pipelines) + operation: 0 the list into
// dspSpisok, 1 the row Id, 2 a new row (its Id set by the server), both changeable with
// "Kot_Dat_Kotlu" at Edit level in the source's contour, 3 deletes the row Id (the same right).
void RegisterSourceCardMethods(MethodRegistry &r);
// GetIstokInfo(IdIstok, 0, IdNetwork, 1, 4) of the session's object: dspDop the source's Geo and
// SoprSP; dspUchInfo its NaporP, NaporO and RashodP in the network (the heads at the source's end
// of its pipes and the flow leaving it in the caller's last results, else the fixed heads and the
// fixed or greatest flow of the period in force); dspPotrInfo its pump group (Napor, Nominal,
// Sopr, Marki, Kol, Schem), made for and changeable with "Kot_Dat_Nas" at Edit in its contour.
QVariant SourcePumpGroupInfo(MethodContext &c);
// The demo boiler house's pump group.
void SeedDemoSourcePumpGroup(SqlDb &db, int idObject);
