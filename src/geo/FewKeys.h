#pragma once
// A few whole-number keys (the ids a search gives, a dozen as a rule): sorted, and written as one
// comma-separated text.
#include <QString>
#include <cstddef>

// Sorts Keys[0..Count) ascending: up to 32 by the rank of each among the others, eight compared at
// once where the processor can (or by insertion), more by std::sort.
void SortFewKeys(int *Keys, std::size_t Count);

// Whether SortFewKeys ranks eight keys at once (where the processor can): On false keeps it to
// insertion, so that both ways can be checked on one machine. Gives the way before.
bool SetWideKeySort(bool On);

// Keys[0..Count) in decimal, separated by commas, written once at the text's final length.
QString JoinedKeys(const int *Keys, std::size_t Count);
