#pragma once
// Turns the pipes of the active source that carry a negative flow in the stored results of the
// last calculation: their vertices reversed, their ends swapped, their topology saved.

// The command "Направления по расходу": asks first, works on heating, water-supply and drainage
// networks and says so for any other kind.
void StreamByRashod();
