#pragma once
// Seams of the route and reliability commands: what the main window and modules still to come
// fill at start-up; an empty one does nothing.
#include <QVector>
#include <functional>

class TSchemObject;

struct TRouteLinks
{
    // The piezometric graph of the marked route: the drainage profile window "Профиль" when
    // IsDrain, else the piezometer window "Пьезометр", over the route points (the first point's
    // id its start node, the last one's the graph's end). Empty until that module comes:
    // "Пьезометр" then stays greyed with its hint.
    std::function<void(bool IsDrain, const QVector<TSchemObject *> &RoutePoints)> ShowPezo;
    // The id of the selected coefficient set ("Тепл. коэф."); empty without a main window.
    std::function<int()> TeploKoefID;
};
extern TRouteLinks RouteLinks;
