#pragma once
// Registers the cards of the power source, pole, coupling, duct and input distribution device and
// makes them their kinds' cards; registers the electric subscriber's card "TPotrElectroForm".
void InstallElectricCards();
