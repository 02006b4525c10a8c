#pragma once
// A count of the schematic objects' frame changes (a move, an edit of the geometry, a reload):
// a cache of places worked out from the objects is stale once the count has moved.
#include <cstdint>

std::uint64_t SchemFrameChanges();
void NoteSchemFrameChange();
