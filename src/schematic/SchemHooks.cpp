/*
 * Defines the one shared table of entries that tools fill and windows call.
 */
#include "schematic/SchemHooks.h"

TSchemHooks SchemHooks;
