// Every registered server method, and every declared mode of it, against sessions with and
// without its right. A method joins this table by being registered.
#include "ServerTestKit.h"
#include "MarvostFixture.h"
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Every method reads at most this many arguments; the rest of a call is padded with zeros.
constexpr int kArgs = 12;

// Arguments that make a call do its work where zeros do not. The argument of the declared
// scope (own user, object, contour) and the mode are set by the test.
struct Sample
{
    const char *method;
    int mode;            // -1: the method is not declared per mode
    QVariantList args;
};
const Sample kSamples[] = {
    {"FindDataErrors", -1, {901, 1, 0, "{}"}},        // the boiler house the fixture adds
    {"GetIstokChilds", -1, {901, 0, 0}},
    {"DoRaschetTeploSet", -1, {901, 1, 1, "Temp=-10", ""}},
    {"Reliability", -1, {1, 901, "", "", "", 0}},
    {"DoRaschetHVS", -1, {903, 3, "Dol_Poter=20", 1}},      // the sources of the other kinds the fixture adds
    {"DoRaschetDrain", -1, {904, 4, "", 1}},
    {"DoRaschetOthodu", -1, {905, 5, "SubNet=0", 1}},
    {"DoRaschetElectro", -1, {906, 6, "", 1}},
    {"CalcUchTeploPoteri", 0, {0, 901, 1, "", R"({"CurrTemp":-10})", 0}},
    {"CalcUchTeploPoteri", 10, {0, 901, 1, "", R"({"CurrTemp":-10})", 10}},
    {"CalcUchTeploPoteri", 1, {0, 901, 1, "", R"({"TemperP":90,"TemperO":50,"Pipes":""})", 1}},
    {"CalcUchTeploPoteri", 11, {0, 0, 0, "", R"({"Items":[{"IdIstok":901,"IdNetwork":1,"Params":[{"TemperP":90,"TemperO":50,"Pipes":""}]}]})", 11}},
    {"CalcAllUchTeploPoteri", -1, {"901", 1, R"({"CurrTemp":-10})", 10}},
    {"TeploPoteriIstoki", -1, {R"({"Sources":[901],"Networks":[1],"Potrs":"","Pipes":"","PotrMode":0})"}},
    {"Istochniki", -1, {-901, 1}},
    {"IstochnikiList", -1, {1, "901"}},
    {"ResultsDat", 1200, {0, 1, 1, 901, 0, 1200}},         // the caller's flows of the fixture's networks
    {"ResultsDat", 1210, {0, 1, 3, 903, 0, 1210}},
    {"ResultsDat", 1220, {0, 1, 4, 904, 0, 1220}},
    {"CalcPotrObem", -1, {1, 901, "", 0}},
    {"GetFullPotrRashod", -1, {1, 0, 9100}},
    {"SARZ", 50, {0, 0, 1, 901, "", 0, 0, "", 0, 50}},
    {"IstokNetworkParams", -1, {901, 1, 0, 50}},
    {"GetSumNagr", -1, {"", 901, 1, 3}},
    {"GetDispValuesTable", -1, {1, 0, 0, 3, "01_2020"}},   // the consumers' readings of a month before the archive
    {"GetIstokInfo", 4, {901, 0, 1, 1, 4}},                 // the pump group of the fixture's boiler house
    {"GetIstokInfo", 20, {0, 901, 0, 0, 20}},              // the own-needs norms of the fixture's boiler house
    {"GetIstokInfo", 22, {0, 901, 0, 0, 22}},
    {"GetIstokInfo", 23, {90, 901, 0, 0, 23}},
    {"GetIstokInfo", 25, {90, 901, 0, 0, 25}},
    {"EnergyCond", 2, {14990, 0, 0, 0, 0, "", "", 0, 0, 2}}, // the fixture's condition of its boiler house
    {"EnergyCond", 4, {14990, 0, 0, 0, 0, "", "", 0, 0, 4}},
    {"SysCoord", 3, {-1, "1", 3}},                    // creates a system in category 1
    {"SysCoord", 4, {2, 0, 4}},                       // deletes an unused system
    {"SysCoord", 13, {0, 0, 13}},                     // creates a category
    {"SysCoord", 14, {2, 0, 14}},                     // deletes an unused category
    {"SysCoord", 30, {1, R"({"M11":1,"M12":0,"M21":0,"M22":1,"dX":0,"dY":0,"MP":1})", 30}},
    {"KonturViews", -1, {0, 0, 1, 255, 12, "Arial", 1}},   // adds a font row
    {"NetworkTypeParams", 1, {1, 1}},                       // the temperatures of network type 1
    {"TeploPribor", 13, {0, 1, "", 95, 70, 10, 13}},        // a value row of device 1
    // the norm books' rows the fixture adds: group 1 with period 1, purpose 1 with regime 1
    {"NormTempers", 3, {0, 1, 1, "", 0, 0, -5, -9, 0, 0, 744, "", 1, 4, 3}},
    {"NormTempers", 4, {1, 1, 1, "", 0, 0, -5, -9, 0, 0, 744, "", 1, 4, 4}},
    {"NormTempers", 13, {0, 1, 1, "150", 150, 70, 120, 60, 0, 0, 0, "", 0, 0, 13}},
    {"NormTempers", 14, {1, 1, 1, "150", 150, 70, 120, 60, 0, 0, 0, "", 0, 0, 14}},
    {"NormTempers", 23, {0, 0, 0, "Сеть", 0, 0, 0, 0, 0, 0, 0, "", 0, 0, 23}},
    {"NormTempers", 24, {1, 0, 0, "Сеть", 0, 0, 0, 0, 0, 0, 0, "", 0, 0, 24}},
    {"NormTempers", 33, {0, 0, 0, "Набор", 0, 0, 0, 0, 0, 0, 0, "", 1, 0, 33}},
    {"NormTempers", 34, {1, 0, 0, "Набор", 0, 0, 0, 0, 0, 0, 0, "", 1, 0, 34}},
    {"SARZ", 2, {1, 0, 0, 0, "САРЗ", 100, 1.5, "", 0, 2}},
    {"SARZ", 3, {0, 0, 0, 0, "САРЗ", 100, 1.5, "", 0, 3}},
    {"SARZ", 30, {1, 14600, 1, 0, "", 0, 0, "", 2, 30}},        // a SARZ row of substation 14600
    {"SARZ", 20, {14601, 1, 1, 1, "", 0, 0, "На выходе", 3, 20}},
    {"SARZ", 40, {14601, 0, 1, 0, "", 0, 0, "", 0, 40}},
    {"PlotnostVoda", 2, {1, 20, 998.2, 2}},
    {"ElevTypes", 2, {1, "Элеватор №1", "", 2}},
    {"ElevTypes", 3, {0, "Элеватор №2", "", 3}},
    {"NormsHVS", 1, {1, 0, 1, 1}},                          // a profile of purpose 1
    {"NormsHVS", 11, {1, 0, 1, 11}},
    {"Test_Position", -1, {"dspDop", "SELECT 1 AS A", ""}},
    // the electric journals of the boiler house and of line 1, the spans of section 9890
    {"EL_Passp_Damages", 1, {0, 901, 0, 1, 1}},
    {"ReleZazhita", 1, {0, 901, 1, 0, 1}},
    {"ReleZazhita", 3, {0, 901, 1, 0, 3}},
    {"EL_Passp_Damages", 3, {0, 901, 0, 1, 3}},
    {"EL_Passp_Defects", 1, {0, 901, 0, 1, 1}},
    {"EL_Passp_Defects", 3, {0, 901, 0, 1, 3}},
    {"EL_Passp_Switches", 1, {0, 901, 0, 1, 1}},
    {"EL_Passp_Switches", 3, {0, 901, 0, 1, 3}},
    {"EL_Passp_Servise", 1, {0, 901, 0, 1, 1}},
    {"EL_Passp_Servise", 3, {0, 901, 0, 1, 3}},
    {"EL_Passp_Tests", 1, {0, 901, 0, 1, 0, 1}},
    {"EL_Passp_Tests", 3, {0, 901, 0, 1, 0, 3}},
    {"EL_Passp_Remonts", 11, {0, 1, 11}},
    {"EL_Passp_Remonts", 13, {0, 1, 13}},
    {"EL_Passp_Remonts", 21, {0, 901, 21}},
    {"EL_Passp_Remonts", 23, {0, 901, 23}},
    // the technical conditions of substation 15520 of the fixture (its condition 15521)
    {"EL_Passp_TU", 1, {0, 15520, 0, 1}},
    {"EL_Passp_TU", 3, {0, 15520, 0, 3}},
    {"EL_Passp_TU", 11, {0, 15520, 15521, 11}},
    {"EL_Passp_TU", 13, {0, 15520, 0, 13}},
    {"EL_Passp_TU", 21, {0, 15520, 0, 21}},
    {"EL_Passp_TU", 23, {0, 15520, 0, 23}},
    {"ElectroLines", 11, {9890, 0, "", 11}},
    {"ElectroLines", 20, {0, 0, R"({"UClass":0,"Tip":-1})", 20}},
    {"ElectroLines", 12, {9890, 0, "", 12}},
    {"ElectroLines", 13, {9890, 0, "", 13}},
    // The elements of overhead section 9890 (pole 9893) and cable section 9894 (coupling 9895, duct 9896).
    {"ElectroLines", 2, {9890, 9893, "", 2}},
    {"ElectroLines", 3, {9890, 9893, "", 3}},
    {"ElectroLines", 4, {9890, 0, "9893", 4}},
    {"ElectroLines", 32, {9894, 9895, "", 32}},
    {"ElectroLines", 33, {9894, 0, "", 33}},
    {"ElectroLines", 34, {9894, 0, "", 34}},
    {"ElectroLines", 42, {9894, 9896, "", 42}},
    {"ElectroLines", 43, {9894, 0, "", 43}},
    {"SchemLayers", 3, {1, 0, "", 3}},                      // opens layer 1
    {"SchemLayers", 4, {0, 0, R"({"layers":[{"Id":1,"Cap":"Котельная №1","Vis":true,"Lock":false,"Order":0}]})", 4}},
    {"SchemLayers", 5, {3, 0, "", 5}},                      // deletes an empty element layer
    {"SchemLayers", 12, {1, 0, "(1,2)", 12}},
    {"SchemLayers", 13, {1, 0, "(3)", 13}},
    {"SchemLayers", 14, {1, 0, "(4)", 14}},
    {"SchemLayers", 21, {4, 0, "", 21}},                    // the raster layer as a template
    {"SchemLayers", 22, {1, 0, "", 22}},                    // a layer from that template
    {"SetPeriod", 0, {QDateTime(QDate(2024, 1, 1), QTime()), QDateTime(QDate(2024, 1, 1), QTime()), 0, 0, 0, 0}},
    {"UchDiametrs", 13, {0, 1}},                            // a diameter row of material 1
    {"UchDiametrs", 21, {0, 0, "{}"}},
    {"UchZakladkaColors", 2, {1, 1990, 2000, 255}},         // laying period 1 changed
    {"PipesVelocity", 1, {1, 1, "{}"}},
    {"Prices", 12, {1, 1, 1, 1}},                           // price list 1, diameter row 1 of material 1
    {"DoQuery", 4, {-1, 1, 1, 1, 3, 4}},                    // a new chamber in contour 1
    {"Konturs", 1, {1, 0, 0, "Новый контур", 0, 1, 0}},
    {"DB_Objects", 1, {0, 0, 1, 0, "Новый объект", "", false, 1}},
    {"DB_Objects", 4, {1, 0, 1, -1, "Тепловые сети г. Велмор", "Демонстрационная сеть", false, 4}},
    {"MakeNewObjectByKontur", -1, {1, "Вариант контура", 0, "", 1, 1, false, 0, 1, "1,2"}},
    {"MakeNewObjectByIstok", -1, {1, "Вариант источника", 0, "", 3, 901, false, 0, 1, "1"}},
    {"ClientQuery", -1, {"SELECT Id FROM Schem_1"}},
    {"IstokTempers", 1, {1, "(901)", 2026, 1, 1}},            // the boiler house's January
    {"IstokTempers", 3, {1, "(901)", 2026, 1, 3}},
    {"NormUchTeploPoteriList", 12, {14501, 0, 12, false}},   // the loss tables the fixture adds
    {"NormUchTeploPoteriList", 14, {14502, 0, 14, true}},
    {"NormUchTeploPoteri", 1, {0, 14501, 1, 1}},
    {"NormUchTeploPoteri", 2, {14503, 14501, 1, 2}},
    {"NormUchTeploPoteri", 3, {0, 14501, 1, 3}},
    {"NormUchTeploPoteri", 4, {14504, 14501, 1, 4}},
    // the length of chamber 907 of the fixture
    {"SourceDat", 2, {1, 907, 907, 103, 2, R"({"Table":"TkInfo","IdField":"Id","Field":"Dlina","WhereId":"Id","IsParentId":false})", 0}},
    // the loads of contour 1 and of the boiler house 901, by area entry and by plot
    {"SourceDat", 10, {1, 1, 0, 0, 10, "2024-01-01", 1}},
    {"SourceDat", 10, {1, 901, 1, 1, 10, "", 0}},
    {"Kadastr", 2, {15950, 0, "69:40:0000000:1", "", 2}},   // the plot's number to the consumer at an address
    {"Kadastr", 6, {0, 1, "1", "", 6}},
    {"Kadastr", 7, {0, 1, "1", "", 7}},
    {"Kadastr", 8, {0, 1, "1", "", 8}},
    {"Kadastr", 9, {0, 1, "901", "", 9}},
    {"Kadastr", 10, {0, 1, "901", "", 10}},
    {"Kadastr", 11, {0, 1, "901", "", 11}},
    // the boiler house 901 of the fixture: its heads dated at a period
    {"CTPDat", 1, {1, 1, 0, 1, "", "2024-01-01"}},
    {"CTPDat", 2, {1, 1, 901, 2, R"({"Table":"IstokNapors","IdField":"Id","Field":"NaporP","WhereId":"Id","IsParentId":false})", "2024-01-01"}},
    // the supply roughness of pipe 900 of the fixture
    {"SourceUchDat", 2, {1, 1, 900, 2, 0, R"({"Table":"PipesOut","IdField":"Id","Field":"SherP","WhereId":"Id","IsParentId":false})", 0}},
    {"SourceUchDat", 3, {1, "[[1,900]]", 0, 3, 0, R"({"Table":"PipesOut","IdField":"Id","Field":"SherP","WhereId":"Id","IsParentId":false})", 0.5}},
    {"Labels", 6, {0, R"({"Ids":"1","Network":1,"Query":"SELECT Schem.Id FROM Schem_1 Schem WHERE #Id#"})", 6}},
    {"Labels", 5, {0, "SELECT Schem.Id FROM Schem_#IdObject# Schem WHERE #IdKontur#", 5}},
    {"Labels", 35, {0, "SELECT Schem.Id FROM Schem_#IdObject# Schem WHERE #IdKontur#", 35}},
    {"ThemeMaps", 6, {0, R"({"Istok":1,"Network":1,"Query":"SELECT Schem.Id FROM Schem_1 Schem WHERE #Id#"})", 6}},
    {"ThemeMaps", 5, {0, "SELECT Schem.Id FROM Schem_#IdObject# Schem WHERE #IdKontur#", 5}},
    {"TableQuery", 1, {"spr_Nazn", R"({"Table":"spr_Nazn","Field":"Cap","Value":"Жилое"})", 1}},
    {"DopParams", 1, {5, 0, 0, 1}},                         // a new parameter of buildings
    {"Passport", -1, {900, 1, 1, 2}},                       // the card rows of pipe 900
    {"SchetchikPribors", 2, {0, 12500, 1, 2}},              // a new instrument of metering node 12500
    {"SchetchikPribors", 3, {12500, 0, 1, 3}},
    {"SchetchikPribors", 4, {12501, 0, 1, 4}},
    {"SchetchikPribors", 12, {12500, 9100, 1, 12}},         // the consumer 9100 metered by the node
    {"SchetchikPribors", 14, {12500, 9100, 1, 14}},
    {"UchProkladka", 5, {1, 900, 0, 5, 0}},
    {"UchProkladka", 10, {1, 901, 0, 10, 0}},
    {"UchProkladka", 11, {1, "901", 0, 11, 0}},
    {"UchDam", 1, {1, 900, 0, 0, 0, "", 1}},                // an accident of pipe 900
    {"UchDam", 2, {1, 900, 0, 0, 0, "", 2}},
    {"UchDam", 10, {1, 901, 0, 0, 0, "", 10}},              // the damages source 901 feeds
    {"SKMS", 2, {1, "Задвижка", "0.5", 2}},
    {"Utochnenie", 10, {901, 1, 0, 0, 10}},                 // the needs-checking mark of source 901
    {"Utochnenie", 11, {901, 1, 0, 0, 11}},
    {"Utochnenie", 12, {901, 1, 0, 0, 12}},
    {"CheckName", -1, {"Котельная", 1, 71, 1}},
    {"DopParams", 4, {901, 1, "", 4}},                      // the user parameters of source 901
    {"DopParams", 5, {901, 1, R"({"Params":[]})", 5}},
    {"Images", 0, {901, 0, 0, "", 0}},                      // documents of source 901 (document 1, category 1)
    {"Images", 1, {1, 0, 0, "", 1}},
    {"Images", 2, {1, 0, 0, "", 2}},
    {"Images", 3, {1, 0, 0, "", 3}},
    {"Images", 4, {901, 0, QByteArray("pdf\0", 4), ".pdf", 4}},
    {"Images", 10, {901, 0, 0, "", 10}},
    {"Images", 11, {901, 0, 0, "", 11}},
    {"Images", 12, {1, 0, 0, "", 12}},
    {"Images", 13, {1, 0, 0, "", 13}},
    {"CopyElement", -1, {900, 1, 1, 1, 1, "BaseOld=0, BaseNew=0, Nusel=0, Kusel=0", 2}},
    {"UpdateGraph", -1, {"901", 1, 0, 0.0}},                // the network of source 901
    {"ElemsSchems", 1, {0, 1, 1, 0, 0, 1}},                 // a new one-line scheme of network 1
    {"ElemsSchems", 21, {907, 1, 1, 907, 0, 21}},           // whether chamber 907's scheme counts in calculations
    {"TKarm", 0, {907, 1, 1, 0}},                           // the valves of chamber 907
    {"TKarm", 1, {907, 900, 1, 1}},                         // a valve record on pipe 900's end at chamber 907
    {"ArmSwitchJournal", 0, {0, "", 0}},                    // the journal unfiltered; an event of valve 14400
    {"ArmSwitchJournal", 1, {0, R"({"IdArm":14400,"IdTK":907,"IdObject":1,"IdUser":1,"Reason":0,"MasterId":-1,"FIOFact":"","DateFact":0,"Old":1,"New":0,"Info":"","InSchem":false,"IsPod":true})", 1}},
    {"ArmSwitchJournal", 2, {14400, "", 2}},
    {"ArmSwitchJournal", 3, {14400, "", 3}},
    {"NasosChart", 0, {908, 1, R"({"G1":1,"G2":100,"cP":5,"H":50,"Tip":0})", 0}},   // the chart of station 908
    {"NasosChart", 1, {908, 1, "", 1}},
    {"RadiusTeplo", 1, {901, 901, 1, 1, 0.0, 0.0, 0.0, 0.0}},   // the radii of boiler house 901
    {"RadiusTeplo", 2, {0, 901, 1}},
    {"RadiusTeplo", 4, {0, 901, 1}},
    {"RadiusTeplo", 5, {0, 901, 1, 0, 0.0, 0.0, 0.0, 0.0}},
    {"TKRadiuses", 0, {0, 907, 1, 0}},                      // the radius records of chamber 907 (record 14300)
    {"TKRadiuses", 1, {0, 907, 1, 0}},
    {"TKRadiuses", 2, {14300, 907, 1, 0}},
    {"TKRadiuses", 3, {14300, 0, 1, 0}},
    {"TKRadiuses", 4, {0, 907, 1, 0}},
    {"TKRadiuses", 5, {14301, 907, 1, 0}},
    {"TKRadiuses", 6, {2020, 2025, 1, 901}},                // the chamber radii of boiler house 901
    {"TKRadiuses", 7, {2020, 2025, 1, 901}},
    {"IstokBalance", 0, {901, 1, 0.0, 0.0}},                // the balances of boiler house 901
    {"IstokBalance", 1, {901, 1, 45000.0, 0}},
    {"VirtualTeploPoteri", 2, {14100}},           // the virtual group and pipes the fixture adds
    {"VirtualTeploPoteri", 10, {0, 14100}},
    {"VirtualTeploPoteri", 11, {0, 14100}},
    {"VirtualTeploPoteri", 12, {14101, 14100}},
    {"VirtualTeploPoteri", 13, {14102, 14100}},
    {"ElemsSchems", 11, {0, 1, 0, 7, 0, 11}},               // the boiler house's scheme 7 (the fixture's)
    {"ElemsSchems", 12, {1, 1, 0, 7, 0, 12}},
    {"ElemsSchems", 13, {0, 1, 0, 7, 0, 13}},
    {"ElemsSchems", 101, {0, 1, 1, 7, 504, 101}},
    {"ElemsSchems", 102, {3, 1, 0, 7, 503, 102}},          // the card rows of valve 3
    {"ElemsSchems", 31, {3, 1, 0, 7, 503, 31}},
    {"ElemsSchems", 105, {9, 1, 0, 7, 505, 105}},          // a pipe's result
    {"ElemsSchems", 103, {99, 1, 0, 7, 0, 103}},
    {"ElemsSchems", 110, {3, 1, 0, 7, 503, 110}},
    {"ElemsSchemsCopy", -1, {7, 1, 7, 1, 3, 503}},          // valve 3 of scheme 7 copied into it
    {"ElectricOneLineSchem", 201, {5, 1, 0, 7, 705, 201, ""}},
    {"ElectricOneLineSchem", 203, {4, 1, 0, 7, 710, 203, ""}},
    {"ElectricOneLineSchem", 100, {0, 1, 6, 0, 0, 100, "{}"}},   // the fixture's network 6
    {"ElectricOneLineSchem", 101, {0, 1, 6, 16230, 0, 101, R"({"IdTP":15520})"}},
    {"ElectricOneLineSchem", 102, {0, 1, 6, 16230, 0, 102, R"({"IdTP":15520,"IdCA":16232})"}},
    {"MoveSchemElems", 0, {0, 0, 2, "(900)", 0}},          // pipe 900 into contour 2
    {"MoveSchemElems", 1, {0, 0, 2, "(900)", 1}},
    {"MoveSchemElems", 2, {0, 0, 0, "()", 2}},
    {"MoveSchemElems", 3, {1.5, 255, 1, "(900)", 3}},       // a zone about pipe 900 in layer 1
    {"MoveSchemElems", 4, {0, 0, 0, "()", 4}},
    {"BuildingInfo", 5, {902, 0, 0, 5}},                    // the consumers of new building 902
    {"BuildingInfo", 6, {15950, 15951, 0, 6}},              // the plot of the consumer at an address
    {"PotrSystems", 0, {9100, 1, 0, 0, -1, 9, 0}},            // the demo's water consumer
    {"PotrSystems", 1, {9100, 1, 0, 0, -1, 9, 1}},
    {"PotrSystems", 2, {9100, 1, 0, 0, -1, 7, 2}},            // a ventilation system of it (none: nothing deleted)
    {"CTPDat", 3, {0, 0, 9100, 3, "", 0}},
    {"GetPotrSystems", -1, {9100, 1}},
    {"TKO_Types", 11, {1, 905, 11}},                          // a waste class at waste facility 905
    {"TKO_KonteinerTypes", 11, {1, 905, 11}},
    {"Arendators", 3, {0, 1, 3}},                             // a tenant of the first house
    {"GetDispValues", 1, {1, "MUID-17", 0, "10-01-2024 09"}}, // the demo building's readings
    // the colouring modes' rows of each group, over the whole object
    {"SchemViewMode", 1, {1, 50, 1, 3, ""}},
    {"SchemViewMode", 2, {2, 3, 1, 3, ""}},
    {"SchemViewMode", 3, {3, 1, 1, 901, ""}},
    {"SchemViewMode", 5, {5, 51, 0, 3, ""}},
    {"SchemViewMode", 10, {10, 1, 1, 3, ""}},
    {"SchemViewMode", 11, {11, 1, 1, 3, ""}},
    {"SchemViewMode", 22, {22, 6, 1, 3, ""}},
    {"SchemViewMode", 23, {23, 3, 1, 3, ""}},
    {"SchemViewMode", 72, {72, 1, 1, 3, ""}},
    {"SchemViewMode", 73, {73, 2, 1, 3, ""}},
    {"SchemViewMode", 101, {101, 1, 1, 3, ""}},
    {"SchemViewMode", 200, {200, 1, 0, 3, "901"}},
    {"SchemViewMode", 310, {310, 1, 1, 0, "901"}},
    // the sample databases of the other drawing program (MarvostFixture)
#define MV_BASES R"("db_base":"MV_NEW_base","db_cn":"MV_NEW_cn","db_cntwn":"MV_NEW_cntwn","db_twn":"MV_NEW_Twn","db_sup":"MV_NEW_Sup")"
    {"ImpMarvost", 0, {1, 1, "{" MV_BASES "}", 0}},
    {"ImpMarvost", 1, {1, 1, "{" MV_BASES R"(,"layer_delta":700})", 1}},
    {"ImpMarvost", 2, {1, 1, "{" MV_BASES "}", 2}},
    {"ImpMarvost", 3, {1, 1, "{" MV_BASES "}", 3}},
#undef MV_BASES
};

struct Case
{
    QString method;
    int mode = -1;
    int modeArg = -1;
    MethodAccess access;
    QString Label() const { return mode < 0 ? method : QStringLiteral("%1 mode %2").arg(method).arg(mode); }
};

QList<Case> RegisteredCases(TestServer &srv)
{
    QList<Case> cases;
    srv.Run([&](ServerEngine &e) {
        for (const MethodRegistry::Entry *entry : e.Methods().Entries()) {
            if (!entry->rule.ByMode()) {
                cases.append({entry->name, -1, -1, entry->rule.All()});
                continue;
            }
            for (const auto &[mode, access] : entry->rule.Modes())
                cases.append({entry->name, mode, entry->rule.ModeArg(), access});
        }
    });
    return cases;
}

// The call's arguments; the scope argument names what the session may (own) or may not reach.
QVariantList Args(const Case &c, const QVariant &scopeValue)
{
    QVariantList args;
    for (const Sample &s : kSamples)
        if (c.method == QLatin1String(s.method) && c.mode == s.mode)
            args = s.args;
    while (args.size() < std::max(kArgs, c.modeArg + 1))
        args << 0;
    if (c.modeArg >= 0)
        args[c.modeArg] = c.mode;
    if (c.access.Arg() >= 0)
        args[c.access.Arg()] = scopeValue;
    return args;
}

using Scope = MethodAccess::Scope;

struct MethodAccessFixture : ::testing::Test
{
    void SetUp() override
    {
        // A second object, with contour 4, that only the administrators may open.
        srv.Run([](ServerEngine &e) {
            e.Db().Exec("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) VALUES (2, 0, 'Закрытая сеть', 1)");
            e.Db().Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (2, 1)");
            e.Db().Exec("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption) VALUES (4, 2, 0, 'Закрытый контур')");
            // A pipe, a boiler house, a building and a chamber of object 1 in contour 1.
            e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork) VALUES (1, 900, 2, 1, 1, 1), (1, 901, 71, 1, 1, 1), "
                        "(1, 902, 5, 1, 1, 0), (1, 903, 74, 1, 1, 3), (1, 904, 102, 1, 1, 4), (1, 905, 202, 1, 1, 5), (1, 906, 302, 1, 1, 6), (1, 907, 3, 1, 1, 1)");
            // An own-needs norm document of the boiler house.
            e.Db().Exec("INSERT INTO IstokNUR (IdObject, Id, IdIstok, Caption) VALUES (1, 90, 901, 'НУР')");
            // Its heating network record with operating hours, for the loss requests.
            e.Db().Exec("INSERT INTO IstokNetworks (IdObject, IdIstok, IdNetwork, TipSetei, KolChasov) VALUES (1, 901, 1, 0, 8400)");
            e.Db().Exec("INSERT INTO EnergyCond (Id, IdObject, IdIstok, IdNetwork, IdUser, IdRole, Access) VALUES (14990, 1, 901, 1, 1, 1, 3)");
            // A pumping station.
            e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork) VALUES (1, 908, 73, 1, 1, 1)");
            // A substation with a SARZ row.
            e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork) VALUES (1, 14600, 72, 1, 1, 1)");
            e.Db().Exec("INSERT INTO SarzUstanovki (Id, IdObject, IdElem, IdSARZ, Kol) VALUES (14601, 1, 14600, 1, 1)");
            // Pipe 900 ends at chamber 907.
            e.Db().Exec("INSERT OR REPLACE INTO Uchastki (IdObject, Id, Nusel, Kusel) VALUES (1, 900, 901, 907)");
            // Its valve record 14400 at the chamber with switching event 14400.
            e.Db().Exec("INSERT INTO Zadvizhki (IdObject, Id, IdTK, IdPipe) VALUES (1, 14400, 907, 900)");
            e.Db().Exec("INSERT INTO ArmSwitchJournal (Id, IdObject, IdArm, IdTK, IdUser) VALUES (14400, 1, 14400, 907, 1)");
            e.Db().Exec("INSERT INTO TKRadius (IdObject, Id, IdTK, IdNetwork, IdIstok) VALUES (1, 14300, 907, 1, 901), (1, 14301, 907, 1, 901)");
            // A consumer at an address and a cadastral plot.
            e.Db().Exec("INSERT INTO Houses (Id, ParentId, Number) VALUES (15950, 0, '1')");
            e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork, IdAddr) VALUES (1, 15950, 1, 1, 1, 1, 15950), "
                        "(1, 15951, 60, 1, 1, 0, 0)");
            // A water consumer and the readings of a building on the bus.
            e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork) VALUES (1, 9100, 1, 1, 1, 3)");
            // A metering node of contour 1 with two instruments.
            e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork) VALUES (1, 12500, 14, 1, 1, 1)");
            e.Db().Exec("INSERT INTO SchetchikPribors (IdObject, Id, IdSchet, Tip) VALUES (1, 12500, 12500, 0), (1, 12501, 12500, 1)");
            e.Db().Exec("INSERT INTO DispValues (Ident, Moment, Agregat, p_Otop_pod) VALUES ('MUID-17', '2024-01-10 09:00', 1, 63)");
            // A heat-exchange device the value rows name.
            e.Db().Exec("INSERT INTO TeploPribor (Id, Cap) VALUES (1, 'Радиатор')");
            // Rows of the norm books the samples change.
            e.Db().Exec("INSERT INTO NormPeriodGroups (Id, Caption) VALUES (1, 'Набор')");
            e.Db().Exec("INSERT INTO NormPeriods (Id, IdGroup, Month) VALUES (1, 1, 1)");
            e.Db().Exec("INSERT INTO NormNetPurposes (Id, Caption) VALUES (1, 'Сеть')");
            e.Db().Exec("INSERT INTO NormRegimes (Id, IdNazn, IdPeriod) VALUES (1, 1, 1)");
            e.Db().Exec("INSERT INTO SARZ (Id, Caption) VALUES (1, 'САРЗ')");
            e.Db().Exec("INSERT INTO NormUchTeploPoteriList (Id, Cap) VALUES (14501, 'Таблица'), (14502, 'Удаляемая')");
            e.Db().Exec("INSERT INTO NormUchTeploPoteri (Id, IdTable) VALUES (14503, 14501), (14504, 14501)");
            e.Db().Exec("INSERT INTO PlotnostVoda (Id, Temper, Plotnost) VALUES (1, 20, 998.2)");
            e.Db().Exec("INSERT INTO spr_ElevTypes (Id, Caption) VALUES (1, 'Элеватор')");
            e.Db().Exec("INSERT OR IGNORE INTO spr_Nazn (Id, Cap) VALUES (1, 'Жилой дом')");
            // A pipe material with a diameter row, a laying period, a price list.
            e.Db().Exec("INSERT INTO Materials (Id, Cap) VALUES (1, 'Сталь')");
            e.Db().Exec("INSERT INTO Diametrs (Id, IdMater, DiamV) VALUES (1, 1, 100)");
            e.Db().Exec("INSERT INTO UchPeriods (Id, GodMin, GodMax) VALUES (1, 1990, 2000)");
            e.Db().Exec("INSERT INTO PriceLists (Id, Cap) VALUES (1, 'Цены')");
            // The boiler house's temperature schedule.
            e.Db().Exec("INSERT OR REPLACE INTO IstokParams (IdObject, IdIstok, IdNetwork, Tnvoz, Tvvoz, Tvod_p, Tvod_o, Tvod_vhod) "
                        "VALUES (1, 901, 1, -26, 18, 150, 70, 150)");
            // The boiler house's internal scheme 7 with its layer 1, a valve 3, an entry point 4 and a
            // switching device 5 on it.
            e.Db().Exec("INSERT INTO ElemSchems (IdObject, Id, IdElem, Caption) VALUES (1, 7, 901, 'Схема')");
            e.Db().Exec("INSERT INTO ElemsSchemsLayers (IdObject, IdSchem, Id, Caption) VALUES (1, 7, 1, 'Слой')");
            e.Db().Exec("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip) VALUES (1, 7, 3, 503), (1, 7, 4, 710), (1, 7, 5, 705)");
            // A document and a category of the boiler house.
            e.Db().Exec("INSERT INTO PassImageCats (IdObject, Id, IdElem, Caption) VALUES (1, 1, 901, 'Фото')");
            e.Db().Exec("INSERT INTO PassImages (IdObject, Id, IdElem, IdCat, PicExt, FileData) VALUES (1, 1, 901, 1, '.txt', x'41')");
            // A variant of object 1: deleting object 1 is refused without a fault.
            e.Db().Exec("INSERT INTO Objects (Id, IdFrom, OPar, Caption, IdSC) VALUES (5, 1, 1, 'Вариант', 1)");
            e.Db().Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (5, 1)");
            // A transformer substation 15520 with its technical condition 15521.
            e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork) VALUES (1, 15520, 301, 1, 1, 6)");
            e.Db().Exec("INSERT INTO EL_TU (IdObject, Id, IdParent) VALUES (1, 15521, 15520)");
            // A one-line scheme 16230 of network 6, the substation's own scheme 16231 with a breaker 16232.
            e.Db().Exec("INSERT OR IGNORE INTO NetworkTypes (Id, Caption, IdBase, InGlobal) VALUES (6, 'Электрическая сеть', 5, 1)");
            e.Db().Exec("INSERT OR IGNORE INTO ObjectNetworks (IdObject, IdNetwork) VALUES (1, 6)");
            e.Db().Exec("INSERT INTO ElemSchems (IdObject, Id, IdElem, IdNetwork, Caption) VALUES (1, 16230, -16230, 6, 'ОС'), (1, 16231, 15520, 0, 'ТП')");
            e.Db().Exec("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip) VALUES (1, 16231, 16232, 705)");
            // An electric line 1 and an overhead section 9890 of object 1.
            e.Db().Exec("INSERT OR IGNORE INTO ELines (IdObject, Id, Caption) VALUES (1, 1, 'ВЛ-1')");
            e.Db().Exec("INSERT OR IGNORE INTO Schem (IdObject, Id, Tip) VALUES (1, 9890, 310)");
            e.Db().Exec("INSERT OR IGNORE INTO Schem (IdObject, Id, Tip) VALUES (1, 9893, 303), (1, 9894, 311), (1, 9895, 304), (1, 9896, 305)");
            // A virtual-network group 14100 of object 1 with its pipes 14101 and 14102.
            e.Db().Exec("INSERT INTO VirtualTPGroups (Id, IdObject, Caption) VALUES (14100, 1, 'Группа')");
            e.Db().Exec("INSERT INTO VirtualTPPipes (Id, IdGroup) VALUES (14101, 14100), (14102, 14100)");
            // A waste class and a container type the waste facility's lists take.
            e.Db().Exec("INSERT OR IGNORE INTO TKO_Types (Id, Caption) VALUES (1, 'Смешанные отходы')");
            e.Db().Exec("INSERT OR IGNORE INTO TKO_KonteinerTypes (Id, Caption) VALUES (1, 'Контейнер')");
        });
        cases = RegisteredCases(srv);
        TMarvostFixture::Sample().Write(marvost.path());
    }
    int ViewerLevel(const QString &key)
    {
        int level = 0;
        srv.Run([&](ServerEngine &e) {
            level = e.Db().Scalar("SELECT AccessType FROM AccRules WHERE IdRole = 2 AND ObjName = ? COLLATE NOCASE", {key}).toInt();
        });
        return level;
    }
    // The administrator's own user, object 1 and contour 1; what the viewer may not reach.
    static QVariant Own(const Case &) { return 1; }
    static QVariant Foreign(const Case &c)
    {
        switch (c.access.GetScope()) {
        case Scope::OwnRow: return 1;   // the administrator's row, for the viewer (user 2)
        case Scope::Object: return 2;
        case Scope::Kontur: return 4;
        default: return 0;
        }
    }
    void ExpectRefused(TestSession &s, const Case &c, const QVariantList &args)
    {
        const QByteArray before = DbChecksum(srv);
        const TestSession::Outcome o = s.Call(c.method, args);
        EXPECT_TRUE(o.fault) << "the call went through";
        EXPECT_TRUE(o.text.startsWith(AccessDeniedPrefix)) << o.text.toStdString();
        EXPECT_EQ(DbChecksum(srv), before) << "a refused call changed the database";
    }

    QTemporaryDir marvost;
    TestServer srv{[this](ServerConfig &c) { c.marvostDir = marvost.path(); }};
    QList<Case> cases;
};

} // namespace

TEST(MethodRegistry, MethodsWithoutARuleAreRefusedAtStartUp)
{
    MethodRegistry r;
    auto body = [](MethodContext &) { return QVariant(); };
    EXPECT_THROW(r.Add(QStringLiteral("NoRule"), MethodAccess(), body), std::logic_error);
    EXPECT_THROW(r.Add(QStringLiteral("NoModes"), MethodRule::PerMode(0, {}), body), std::logic_error);
    EXPECT_THROW(r.Add(QStringLiteral("OneModeUndeclared"),
                       MethodRule::PerMode(0, {{1, MethodAccess::LoggedIn()}, {2, MethodAccess()}}), body),
                 std::logic_error);
    r.Add(QStringLiteral("Once"), MethodAccess::LoggedIn(), body);
    EXPECT_THROW(r.Add(QStringLiteral("ONCE"), MethodAccess::Public(), body), std::logic_error);
    EXPECT_FALSE(r.Contains(QStringLiteral("NoRule")));
}

// A provider that takes changes names who may make them (an access key, or the method's own
// checks); positioning one that names neither is refused, so a provider is never open by default.
TEST(ProviderAccessRule, ProvidersTakingChangesDeclareWhoMayMakeThem)
{
    const ProviderAccess table = ProviderAccess::Table(QStringLiteral("HotPoints")).Update({QStringLiteral("Caption")});
    EXPECT_TRUE(ProviderAccess::ReadOnly().DeclaresWriters());
    EXPECT_FALSE(table.DeclaresWriters());
    EXPECT_FALSE(table.Insert().Delete().DeclaresWriters());
    EXPECT_TRUE(table.NeedKey("fn_Edit").DeclaresWriters());
    EXPECT_TRUE(table.CheckedByMethod().DeclaresWriters());

    TestServer srv;
    srv.Run([&](ServerEngine &e) {
        e.Methods().Replace(QStringLiteral("HotPoints"), [table](MethodContext &c) -> QVariant {
            c.Position(QStringLiteral("dspDop"), QStringLiteral("SELECT Id, Caption FROM HotPoints"), {}, table);
            return QVariant();
        });
    });
    auto admin = Admin(srv);
    const QByteArray before = DbChecksum(srv);
    const TestSession::Outcome o = admin->Call(QStringLiteral("HotPoints"), {0, 0});
    EXPECT_TRUE(o.fault);
    EXPECT_FALSE(o.text.isEmpty());
    EXPECT_EQ(DbChecksum(srv), before);
    // The session goes on.
    EXPECT_EQ(admin->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
}

TEST_F(MethodAccessFixture, EveryMethodAndModeIsRefusedWithoutItsRight)
{
    ASSERT_GT(cases.size(), 20);
    TestSession before(srv, TestServer::User, TestServer::Password, false);
    auto viewer = Viewer(srv);
    int viewerChecks = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Label().toStdString() + ": " + c.access.Describe().toStdString());
        if (c.access.GetScope() == Scope::Public)
            continue;
        // Before Login only the public methods answer.
        ExpectRefused(before, c, Args(c, Own(c)));
        // A role without the right: another user's row, an object or contour it cannot open, or
        // a key it lacks (the viewer has no reference books and reads the rest only).
        const bool scoped = c.access.GetScope() == Scope::OwnRow || c.access.GetScope() == Scope::Object
                         || c.access.GetScope() == Scope::Kontur;
        const bool lacksKey = !c.access.NeededKey().isEmpty() && ViewerLevel(c.access.NeededKey()) < int(c.access.Level());
        if (scoped || lacksKey) {
            ExpectRefused(*viewer, c, Args(c, scoped ? Foreign(c) : Own(c)));
            ++viewerChecks;
        }
    }
    EXPECT_GT(viewerChecks, 5);
    // The refusals changed nothing of the sessions: the viewer is still logged in.
    EXPECT_EQ(viewer->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
}

// The scope argument is read as the method reads it, whatever wire type carries it: a
// boolean true or a text names object, contour and user 1 as the plain number does.
TEST_F(MethodAccessFixture, ScopeArgumentsInAnyWireTypeAreChecked)
{
    // Object 1 (with contour 1) closed to the viewer; user 1 is the administrator.
    srv.Run([](ServerEngine &e) { e.Db().Exec("DELETE FROM ObjectRoles WHERE IdObject = 1 AND IdRole = 2"); });
    auto viewer = Viewer(srv);
    const QVariant disguises[] = {QVariant(true), QVariant(QStringLiteral(" 1 ")), QVariant(1.0), QVariant(qint64(1))};
    int checks = 0;
    for (const Case &c : cases) {
        const Scope scope = c.access.GetScope();
        if (scope != Scope::OwnRow && scope != Scope::Object && scope != Scope::Kontur)
            continue;
        for (const QVariant &v : disguises) {
            SCOPED_TRACE(c.Label().toStdString() + " with " + v.toString().toStdString() + " of type " + v.typeName());
            ExpectRefused(*viewer, c, Args(c, v));
            ++checks;
        }
    }
    EXPECT_GT(checks, 10);
}

// Every method and mode as the administrator: besides the method rules, each provider it
// positions must declare who may change it (MethodContext::Position refuses it otherwise).
TEST_F(MethodAccessFixture, EveryMethodAndModeWorksWithItsRight)
{
    auto admin = Admin(srv);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Label().toStdString() + ": " + c.access.Describe().toStdString());
        const TestSession::Outcome o = admin->Call(c.method, Args(c, Own(c)));
        EXPECT_FALSE(o.fault) << o.text.toStdString()
                              << " (a method that zeros do not serve needs its arguments in kSamples)";
        if (c.method == QLatin1String("ShutDownClient")) {
            admin.reset();
            admin = Admin(srv);
        }
    }
}

// Reads that the start-up makes before it tests the object's access give no rows for an
// object the role cannot open, rather than a fault that would stop the start-up.
TEST_F(MethodAccessFixture, StartUpReadsGiveNoRowsOfAClosedObject)
{
    auto viewer = Viewer(srv);
    auto admin = Admin(srv);
    srv.Run([](ServerEngine &e) { e.Db().Exec("INSERT INTO TeploKoef (IdObject, Caption) VALUES (2, 'Закрытые коэффициенты')"); });
    struct Read { const char *method; QVariantList args; TClientDataSet TDM::*ds; };
    const Read reads[] = {
        {"DB_Objects", {2, 0, 0, 0, 0, 0, -1, 3}, &TDM::cdsDop},
        {"DB_Objects", {2, 0, 0, 0, "", "2", true, 9}, &TDM::cdsPotrSystem},
        {"TeploKoef", {2, 0, 0}, &TDM::cdsSpisok},
    };
    for (const Read &r : reads) {
        SCOPED_TRACE(r.method);
        for (TestSession *s : {viewer.get(), admin.get()}) {
            TClientDataSet &ds = s->dm.*r.ds;
            ds.Close();
            ASSERT_FALSE(s->Call(QString::fromLatin1(r.method), r.args).fault);
            ds.Open();
            EXPECT_EQ(ds.RecordCount(), s == admin.get() ? 1 : 0);
            ds.Close();
        }
    }
}

// The re-projection moves the user's stored last object only while the role may open it.
TEST_F(MethodAccessFixture, ReprojectionMovesOnlyAnObjectTheRoleMayOpen)
{
    auto admin = Admin(srv);
    const QVariantList args = {1, R"({"M11":1,"M12":0,"M21":0,"M22":1,"dX":0,"dY":0,"MP":1})", 30};
    srv.Run([](ServerEngine &e) {
        e.Db().Exec("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) VALUES (3, 0, 'Ничья сеть', 2)");
        e.Db().Exec("UPDATE Users SET LastObject = 3 WHERE Id = 1");
    });
    const QByteArray before = DbChecksum(srv);
    const TestSession::Outcome o = admin->Call(QStringLiteral("SysCoord"), args);
    EXPECT_TRUE(o.fault);
    EXPECT_TRUE(o.text.startsWith(AccessDeniedPrefix)) << o.text.toStdString();
    EXPECT_EQ(DbChecksum(srv), before);
    srv.Run([](ServerEngine &e) { e.Db().Exec("UPDATE Users SET LastObject = 2 WHERE Id = 1"); });
    EXPECT_FALSE(admin->Call(QStringLiteral("SysCoord"), args).fault);
    int sc = 0;
    srv.Run([&](ServerEngine &e) { sc = e.Db().Scalar("SELECT IdSC FROM Objects WHERE Id = 2").toInt(); });
    EXPECT_EQ(sc, 1);
}

namespace {

// A second object with an administrators' role of its own (role 3, user "owner2"), bookmarks,
// a layer template, a geographic point and the temperature schedules of source 1 in both objects.
struct RightsFixture : MethodAccessFixture
{
    static constexpr const char *Owner2 = "owner2";
    static constexpr const char *Owner2Password = "owner2-pass";
    void SetUp() override
    {
        MethodAccessFixture::SetUp();
        srv.Run([](ServerEngine &e) {
            SqlDb &db = e.Db();
            db.Exec("INSERT INTO Roles (Id, Caption) VALUES (3, 'Администраторы объекта 2')");
            db.Exec("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) SELECT 3, ObjName, CheckKontur, AccessType "
                    "FROM AccRules WHERE IdRole = 1");
            db.Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (2, 3)");
            db.Exec("INSERT INTO Users (Id, Login, IdRole, LastObject) VALUES (10, 'owner2', 3, 2)");
            e.SetPassword(10, QString::fromLatin1(Owner2Password));
            db.Exec("INSERT INTO SchemLayers (Id, IdObject, IdFrom, Tip, Caption) VALUES (20, 2, 0, 0, 'Слой объекта 2')");
            db.Exec("INSERT INTO HotPoints (Id, IdObject, Caption) VALUES (1, 1, 'Закладка 1')");
            db.Exec("INSERT INTO LayerPresets (Id, Tip, Caption) VALUES (1, 2, 'Шаблон')");
            db.Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur) VALUES (1, 950, 50, 1), (1, 1, 71, 1), (2, 1, 71, 4)");
            db.Exec("INSERT INTO IstokParams (IdObject, IdIstok, IdNetwork, T1) VALUES (1, 1, 1, 150), (2, 1, 1, 130)");
            // Contour 3 the administrators only view, where fn_Edit follows the contours.
            db.Exec("UPDATE AccRules SET CheckKontur = 1 WHERE IdRole = 1 AND ObjName = 'fn_Edit'");
            db.Exec("INSERT INTO KonturRoles (IdKontur, IdRole, ViewOnly) VALUES (3, 1, 1)");
            db.Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur) VALUES (1, 960, 3, 3)");
            // Templates of the administrator (user 1) and a shared report template of user 3.
            db.Exec("INSERT INTO PrintShablons (Id, Caption, IdUser) VALUES (1, 'Схема сети (демо)', 1)");
            db.Exec("INSERT INTO PrintBlocks (Id, Caption, Tip, IdUser) VALUES (1, 'Схема сети', 1, 1)");
            db.Exec("INSERT INTO ReportShablons (Id, Caption, IsGlobal, IdUser) VALUES (1, 'Ведомость камер', 0, 1), "
                    "(2, 'Список камер (общий)', 1, 3)");
            db.Exec("INSERT INTO VuborkaShablons (Id, IdObject, IdNetwork, ObjType, IdUser, Caption) VALUES (1, 1, 1, 2, 1, 'Трубы')");
        });
    }
    std::unique_ptr<TestSession> Owner2Session() { return std::make_unique<TestSession>(srv, Owner2, Owner2Password); }
    // A user of object 1 whose role edits but may not share templates with everyone.
    std::unique_ptr<TestSession> EditorSession()
    {
        srv.Run([](ServerEngine &e) {
            SqlDb &db = e.Db();
            db.Exec("INSERT INTO Roles (Id, Caption) VALUES (4, 'Редакторы')");
            db.Exec("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) VALUES (4, 'fn_Edit', 0, 2)");
            db.Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (1, 4)");
            db.Exec("INSERT INTO Users (Id, Login, IdRole, LastObject) VALUES (11, 'editor', 4, 1)");
            e.SetPassword(11, QStringLiteral("editor-pass"));
        });
        return std::make_unique<TestSession>(srv, "editor", "editor-pass");
    }
};

vlproto::ApplyUpdatesMsg OneRowDelta(const char *provider, QVector<vlproto::FieldDef> fields, vlproto::Row oldValues,
                                     vlproto::Row newValues, QVector<bool> changed)
{
    vlproto::ApplyUpdatesMsg m;
    m.provider = QString::fromLatin1(provider);
    m.fields = std::move(fields);
    m.rows.append({vlproto::DeltaKind::Modify, std::move(oldValues), std::move(newValues), std::move(changed)});
    return m;
}

constexpr const char *SharedReport = "Список камер (общий)";

// A delta renaming record id of a template provider (Id, Caption) from the caption it has.
vlproto::ApplyUpdatesMsg RenameDelta(int id, const char *caption)
{
    using vlproto::FieldType;
    return OneRowDelta("dspDop", {{QStringLiteral("Id"), FieldType::Integer}, {QStringLiteral("Caption"), FieldType::String}},
                       {id, QString::fromUtf8(caption)}, {id, QStringLiteral("Чужое имя")}, {false, true});
}

} // namespace

// Changes beyond the role's rights, by the read-only viewer and by the administrator of another
// object: each is refused (a fault, or an error row of its delta) and the database stays as it
// was; a read that the role may make stores nothing.
TEST_F(RightsFixture, ChangesBeyondTheRoleAreRefused)
{
    enum Who { kViewer, kOwner2, kAdmin };
    using vlproto::FieldType;
    const vlproto::FieldDef id{QStringLiteral("Id"), FieldType::Integer}, obj{QStringLiteral("IdObject"), FieldType::Integer};
    const QString tree = QStringLiteral(R"({"layers":[{"Id":1,"Cap":"Чужое","Vis":false,"Lock":true,"Order":0}]})");
    struct Row
    {
        const char *what;
        Who who;
        QString method;
        QVariantList args;
        std::optional<vlproto::ApplyUpdatesMsg> delta{}; // sent after the call, which must then succeed
        bool refused = true;                             // false: a read that must store nothing
    };
    const Row rows[] = {
        {"a new bookmark", kViewer, "HotPoints", {0, 1}, std::nullopt, true},
        {"a bookmark renamed", kViewer, "HotPoints", {1, 2}, std::nullopt, true},
        {"a bookmark deleted", kViewer, "HotPoints", {1, 3}, std::nullopt, true},
        {"another object's bookmark deleted", kOwner2, "HotPoints", {1, 3}, std::nullopt, true},
        {"another object's bookmark renamed", kOwner2, "HotPoints", {1, 2}, std::nullopt, true},
        {"a new layer", kViewer, "SchemLayers", {0, 0, "", 1}, std::nullopt, true},
        {"a new layer under a layer", kViewer, "SchemLayers", {1, 0, "", 1}, std::nullopt, true},
        {"a layer renamed", kViewer, "SchemLayers", {1, 0, "", 3}, std::nullopt, true},
        {"layers hidden and locked", kViewer, "SchemLayers", {0, 0, tree, 4}, std::nullopt, true},
        {"a layer deleted", kViewer, "SchemLayers", {3, 0, "", 5}, std::nullopt, true},
        {"elements moved between layers", kViewer, "SchemLayers", {2, 0, "(900)", 12}, std::nullopt, true},
        {"a layer template stored", kViewer, "SchemLayers", {4, 0, "", 21}, std::nullopt, true},
        {"a layer from a template", kViewer, "SchemLayers", {1, 0, "", 22}, std::nullopt, true},
        {"another object's layer renamed", kOwner2, "SchemLayers", {1, 0, "", 3}, std::nullopt, true},
        {"another object's layers hidden", kOwner2, "SchemLayers", {0, 0, tree, 4}, std::nullopt, true},
        {"another object's elements moved", kOwner2, "SchemLayers", {2, 0, "(900)", 12}, std::nullopt, true},
        {"an element of a view-only contour moved", kAdmin, "SchemLayers", {2, 0, "(900,960)", 12}, std::nullopt, true},
        {"a geographic point's passport read", kViewer, "Passport", {950, 1, 0, 50}, std::nullopt, false},
        {"another object's temperature schedule", kOwner2, "IstokNetworkParams", {1, 1, 0, 50},
         OneRowDelta("dspDop", {obj, {QStringLiteral("IdIstok"), FieldType::Integer}, {QStringLiteral("IdNetwork"), FieldType::Integer},
                                {QStringLiteral("T1"), FieldType::Float}},
                     {1, 1, 1, 150.0}, {1, 1, 1, 999.0}, {false, false, false, true}), true},
        {"an element put into another object's layer", kAdmin, "DoQuery", {900, 1, 0, 0, 2, 1},
         OneRowDelta("dspSchema", {obj, id, {QStringLiteral("IdLayer"), FieldType::Integer}}, {1, 900, 1}, {1, 900, 20},
                     {false, false, true}), true},
        {"an element put into a network its object lacks", kAdmin, "DoQuery", {900, 1, 0, 0, 2, 1},
         OneRowDelta("dspSchema", {obj, id, {QStringLiteral("IdNetwork"), FieldType::Integer}}, {1, 900, 1}, {1, 900, 7},
                     {false, false, true}), true},
        // Print templates and stored blocks: made by a role with the edit right, changed by their maker.
        {"a new print template", kViewer, "PrintShablons", {0, 2}},
        {"a print template deleted", kViewer, "PrintShablons", {1, 5}},
        {"a print template saved", kViewer, "PrintShablons", {1, 3}, RenameDelta(1, "Схема сети (демо)")},
        {"a new stored block", kViewer, "PrintShablons", {10, 12}},
        {"a stored block deleted", kViewer, "PrintShablons", {1, 15}},
        {"a stored block saved", kViewer, "PrintShablons", {1, 13}, RenameDelta(1, "Схема сети")},
        {"another user's print template deleted", kOwner2, "PrintShablons", {1, 5}},
        {"another user's print template saved", kOwner2, "PrintShablons", {1, 3}, RenameDelta(1, "Схема сети (демо)")},
        {"another user's stored block deleted", kOwner2, "PrintShablons", {1, 15}},
        {"another user's stored block saved", kOwner2, "PrintShablons", {1, 13}, RenameDelta(1, "Схема сети")},
        // Report templates: the own ones changed with the edit right, shared ones with the right to share.
        {"a new report template", kViewer, "ReportShablons", {0, 2}},
        {"a report template deleted", kViewer, "ReportShablons", {1, 5}},
        {"a shared report template saved", kViewer, "ReportShablons", {2, 3}, RenameDelta(2, SharedReport)},
        {"another user's report template deleted", kOwner2, "ReportShablons", {1, 5}},
        {"another user's shared report template deleted", kOwner2, "ReportShablons", {2, 5}},
        {"another user's shared report template saved", kOwner2, "ReportShablons", {2, 3}, RenameDelta(2, SharedReport)},
        // Selection templates of an object.
        {"a new selection template", kViewer, "Labels", {2, "", 11}},
        {"a selection template deleted", kViewer, "Labels", {1, "", 13}},
        {"another object's selection template deleted", kOwner2, "Labels", {1, "", 13}},
        // New element rows hand out no id to a role that may not add them.
        {"a new free line", kViewer, "EditLinePolygon", {0, 0, 1}},
        {"a new text", kViewer, "EditTxt", {0, 0, 1}},
    };
    auto viewer = Viewer(srv);
    auto owner2 = Owner2Session();
    auto admin = Admin(srv);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TestSession &s = r.who == kViewer ? *viewer : r.who == kOwner2 ? *owner2 : *admin;
        const QByteArray before = DbChecksum(srv);
        const TestSession::Outcome o = s.Call(r.method, r.args);
        if (r.delta) {
            ASSERT_FALSE(o.fault) << o.text.toStdString();
            const vlproto::ApplyResultMsg res = s.dm.SConnection1.ApplyUpdates(*r.delta);
            EXPECT_EQ(res.errorCount, 1);
            ASSERT_EQ(res.errors.size(), 1);
            EXPECT_FALSE(res.errors[0].text.isEmpty());
        } else if (r.refused) {
            EXPECT_TRUE(o.fault) << "the call went through";
            EXPECT_TRUE(o.text.startsWith(AccessDeniedPrefix)) << o.text.toStdString();
        } else {
            EXPECT_FALSE(o.fault) << o.text.toStdString();
        }
        EXPECT_EQ(DbChecksum(srv), before) << "the database changed";
    }
}

// The positive controls of the table above: each role changes what its rights name.
TEST_F(RightsFixture, ChangesWithinTheRoleGoThrough)
{
    using vlproto::FieldType;
    const vlproto::FieldDef obj{QStringLiteral("IdObject"), FieldType::Integer}, id{QStringLiteral("Id"), FieldType::Integer};
    auto owner2 = Owner2Session();
    auto admin = Admin(srv);
    // Each object's schedule of source 1 is its own.
    ASSERT_FALSE(owner2->Call("IstokNetworkParams", {1, 1, 0, 50}).fault);
    const vlproto::ApplyResultMsg t = owner2->dm.SConnection1.ApplyUpdates(
        OneRowDelta("dspDop", {obj, {QStringLiteral("IdIstok"), FieldType::Integer}, {QStringLiteral("IdNetwork"), FieldType::Integer},
                               {QStringLiteral("T1"), FieldType::Float}},
                    {2, 1, 1, 130.0}, {2, 1, 1, 120.0}, {false, false, false, true}));
    EXPECT_EQ(t.errorCount, 0);
    EXPECT_EQ(srv.Scalar("SELECT T1 FROM IstokParams WHERE IdObject = 2").toInt(), 120);
    EXPECT_EQ(srv.Scalar("SELECT T1 FROM IstokParams WHERE IdObject = 1").toInt(), 150);
    // Layers and bookmarks of the own object.
    EXPECT_FALSE(owner2->Call("SchemLayers", {20, 0, "", 3}).fault);
    EXPECT_FALSE(owner2->Call("HotPoints", {0, 1}).fault);
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM HotPoints WHERE IdObject = 2").toInt(), 1);
    // An element moves into a layer and a network of its own object.
    ASSERT_FALSE(admin->Call("DoQuery", {900, 1, 0, 0, 2, 1}).fault);
    const vlproto::ApplyResultMsg moved = admin->dm.SConnection1.ApplyUpdates(
        OneRowDelta("dspSchema", {obj, id, {QStringLiteral("IdLayer"), FieldType::Integer}, {QStringLiteral("IdNetwork"), FieldType::Integer}},
                    {1, 900, 1, 1}, {1, 900, 2, 3}, {false, false, true, true}));
    EXPECT_EQ(moved.errorCount, 0);
    EXPECT_EQ(srv.Scalar("SELECT IdLayer || ',' || IdNetwork FROM Schem WHERE IdObject = 1 AND Id = 900").toString(), QStringLiteral("2,3"));
    // Elements of editable contours move between layers; the passport row appears for an editor.
    EXPECT_FALSE(admin->Call("SchemLayers", {2, 0, "(900)", 12}).fault);
    EXPECT_FALSE(admin->Call("Passport", {950, 1, 0, 50}).fault);
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM GeoLabelsInfo WHERE IdObject = 1 AND Id = 950").toInt(), 1);
}

// Templates change for their makers: a new one is saved, the share flag moves only with the
// right to share, another user's shared template is read but not saved.
TEST_F(RightsFixture, TemplatesChangeForTheirMakersOnly)
{
    using vlproto::FieldType;
    auto admin = Admin(srv);
    auto owner2 = Owner2Session();
    auto editor = EditorSession();
    // A print template of the other object's administrator: his to rename and delete.
    ASSERT_FALSE(owner2->Call("PrintShablons", {0, 2}).fault);
    const int print = srv.Scalar("SELECT MAX(Id) FROM PrintShablons WHERE IdUser = 10").toInt();
    ASSERT_GT(print, 0);
    ASSERT_FALSE(owner2->Call("PrintShablons", {print, 3}).fault);
    EXPECT_EQ(owner2->dm.SConnection1.ApplyUpdates(RenameDelta(print, "")).errorCount, 0);
    EXPECT_EQ(srv.Scalar("SELECT Caption FROM PrintShablons WHERE Id = ?", {print}).toString(), QStringLiteral("Чужое имя"));
    EXPECT_FALSE(owner2->Call("PrintShablons", {print, 5}).fault);
    EXPECT_FALSE(srv.Scalar("SELECT 1 FROM PrintShablons WHERE Id = ?", {print}).isValid());
    // A report template of the editor: saved, but not shared.
    const TestSession::Outcome made = editor->Call("ReportShablons", {0, 2});
    ASSERT_FALSE(made.fault) << made.text.toStdString();
    const int report = made.args.value(0).toInt();
    ASSERT_GT(report, 0);
    const auto share = [&](int id) {
        return OneRowDelta("dspDop", {{QStringLiteral("Id"), FieldType::Integer}, {QStringLiteral("IsGlobal"), FieldType::Boolean}},
                           {id, false}, {id, true}, {false, true});
    };
    EXPECT_EQ(editor->dm.SConnection1.ApplyUpdates(share(report)).errorCount, 1);
    EXPECT_EQ(srv.Scalar("SELECT IsGlobal FROM ReportShablons WHERE Id = ?", {report}).toInt(), 0);
    ASSERT_FALSE(editor->Call("ReportShablons", {report, 3}).fault);
    EXPECT_EQ(editor->dm.SConnection1.ApplyUpdates(RenameDelta(report, "")).errorCount, 0);
    EXPECT_EQ(srv.Scalar("SELECT Caption FROM ReportShablons WHERE Id = ?", {report}).toString(), QStringLiteral("Чужое имя"));
    // The administrators share their own.
    const TestSession::Outcome own = admin->Call("ReportShablons", {0, 2});
    ASSERT_FALSE(own.fault);
    EXPECT_EQ(admin->dm.SConnection1.ApplyUpdates(share(own.args.value(0).toInt())).errorCount, 0);
    EXPECT_EQ(srv.Scalar("SELECT IsGlobal FROM ReportShablons WHERE Id = ?", {own.args.value(0)}).toInt(), 1);
    // Once shared, the editor's template changes only with the right to share.
    srv.Run([&](ServerEngine &e) { e.Db().Exec("UPDATE ReportShablons SET IsGlobal = 1 WHERE Id = ?", {report}); });
    const QByteArray before = DbChecksum(srv);
    const TestSession::Outcome del = editor->Call("ReportShablons", {report, 5});
    EXPECT_TRUE(del.fault);
    EXPECT_TRUE(del.text.startsWith(AccessDeniedPrefix)) << del.text.toStdString();
    EXPECT_EQ(DbChecksum(srv), before);
    // A selection template of the editor's object.
    EXPECT_FALSE(editor->Call("Labels", {2, "", 11}).fault);
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM VuborkaShablons WHERE IdUser = 11 AND IdObject = 1").toInt(), 1);
}

// Schedules of earlier databases go to every object that has that source.
TEST(IstokParamsUpgrade, SharedRowsGoToTheObjectsOfTheSource)
{
    SqlDb db;
    db.Open(QStringLiteral(":memory:"));
    db.Exec(QStringLiteral("CREATE TABLE Objects (Id INTEGER PRIMARY KEY); INSERT INTO Objects VALUES (1), (2), (3);"
                           "CREATE TABLE Schem (IdObject INTEGER, Id INTEGER, Tip INTEGER);"
                           "INSERT INTO Schem VALUES (1, 1, 71), (2, 1, 72), (3, 1, 2), (3, 5, 71);"
                           "CREATE TABLE IstokNetworkParams (IdIstok INTEGER, IdNetwork INTEGER, Tnvoz REAL, Tnvoz_ns REAL, T1 REAL, T2 REAL,"
                           " PRIMARY KEY (IdIstok, IdNetwork));"
                           "INSERT INTO IstokNetworkParams VALUES (1, 1, -28, -25, 150, 70), (5, 2, -20, -18, 130, 70);"));
    QFile f(QStringLiteral(":/schema/042_istok_params.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(f.readAll());
    db.ExecScript(script);
    db.ExecScript(script);
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT group_concat(IdObject || ':' || IdIstok || ':' || T1, ' ') FROM "
                                       "(SELECT * FROM IstokParams ORDER BY IdObject, IdIstok)")).toString(),
              QStringLiteral("1:1:150.0 2:1:150.0 3:5:130.0"));
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokNetworkParams")).toInt(), 0);
}
