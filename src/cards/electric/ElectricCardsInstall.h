#pragma once
// Registers the cards of the power source, pole, coupling, duct and input distribution device and
// makes them their kinds' cards.
void InstallElectricCards();
