#pragma once
// The piezometer's route points as the route commands clear them.

// Every loaded object loses its route mark and the route-point list is emptied.
void ClearPezoMarshrut();
