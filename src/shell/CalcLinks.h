#pragma once
// The calculation requests and the schedule windows, for the main window and the element cards
// below them; the calculation subsystem and the schedule windows fill them at start-up. An empty
// entry does nothing.
#include <functional>

struct TCalcLinks
{
    std::function<void(int Mode, int TeploKoefID)> RunRaschetTeplo;
    std::function<void(int Mode)> RunRaschetHVS;
    std::function<void(int Mode)> RunRaschetDrain;
    std::function<void(int Mode)> RunRaschetOthodu;
    std::function<void(int Mode, int LineKZ)> RunRaschetElectro;
    // The heating schedule window "Температурный график регулирования отпуска тепловой энергии".
    std::function<void(int IdIstok, int IdKontur, int IdNetwork)> OpenTempGraph;
    // The hot-water temperature dialog "Температура ГВС".
    std::function<void(int IdIstok, int IdKontur, int IdNetwork)> OpenGVSTemp;
};

extern TCalcLinks CalcLinks;
