#pragma once
// The data cards of internal-scheme elements at start-up: each card class registered under its
// catalogue name, the element's card opener (GostOpenCard: a second opening brings the open card
// forward), the valve card by ids (GostOpenValveCard, SchemZadLinks.ShowSchemZadPassport).
void InstallGostCards();
