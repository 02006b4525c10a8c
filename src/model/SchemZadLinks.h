#pragma once
// The data card of a valve of a chamber's internal scheme, beside EdgeLinks.ShowZadPassport (the
// card of a valve at a pipe end): filled by the internal schemes' valve card at start-up.
#include <functional>

struct TSchemZadLinks
{
    // Opens the card of valve Id of chamber IdTK's scheme (network, object), modal; empty until
    // the internal schemes' valve card fills it.
    std::function<void(int Id, int IdTK, int IdNetwork, int IdObject)> ShowSchemZadPassport;
};
extern TSchemZadLinks SchemZadLinks;
