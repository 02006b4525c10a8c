#pragma once
// Registers the address register with the main window ("Адреса", acAddresses) and fills
// AddressLinks (the object dialog's frame, the picker of the data cards).
void InstallAddresses();
