#pragma once
// The generation of one-line schemes of an electric network (ElectricOneLineSchem 1, 2, 100,
// 101, 102): the lists the creation dialog offers and the scheme drawn from the network rows.
#include <QVariant>

class MethodContext;

// Operations of ElectricOneLineSchem that generate.
enum : int { olgListTP = 1, olgListCA = 2, olgNewSchem = 100, olgAddTP = 101, olgAddCA = 102 };

// ElectricOneLineSchem(Id, IdObject, IdNetwork, IdSchem, 0, Op, var Params):
// 1 the substations (type 301) of the network into dspDop ("Id", "Cod");
// 2 the switching devices of the own scheme of substation Id ("Id", "Cod");
// 100 a new one-line scheme of the network, its id back in Id;
// 101 substation "IdTP" placed on scheme IdSchem at "TPX", "TPY";
// 102 the switching device "IdCA" of substation "IdTP" placed likewise.
// 101 and 102 give back {"Elems":[{"Tip", "Id"}…]} in Params. One transaction per call: a call
// that fails leaves nothing.
QVariant OneLineSchemGeneration(MethodContext &c);
