/*
 * Defines the one state object, starting in mdInfo with no operation.
 */
#include "schematic/VLSchemState.h"

TSchemState SchemState;
