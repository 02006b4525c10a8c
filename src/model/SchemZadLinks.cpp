/*
 * Defines the one shared holder of the valve card callback.
 */
#include "model/SchemZadLinks.h"

TSchemZadLinks SchemZadLinks;
