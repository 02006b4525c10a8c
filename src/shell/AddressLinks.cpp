/*
 * Defines the one shared table of address hooks, all initially empty.
 */
#include "shell/AddressLinks.h"

TAddressLinks AddressLinks;
