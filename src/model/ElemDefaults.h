#pragma once
// What a new element takes from its type.
class TSchemObject;

// The type's default caption, symbol and line and fill styles.
void ApplyTypeDefaults(TSchemObject &o);
