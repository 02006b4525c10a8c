/*
 * Defines the one shared table of route hooks, initially empty.
 */
#include "shell/RouteLinks.h"

TRouteLinks RouteLinks;
