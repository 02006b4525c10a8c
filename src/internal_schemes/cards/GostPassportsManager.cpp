/*
 * Tracks open cards by raw pointer. Deleting a card leads back here, as its destructor calls
 * ClosePassport to drop the entry; the closing loop ends because each delete shortens the list.
 */
#include "internal_schemes/cards/GostPassportsManager.h"
#include "internal_schemes/cards/BasePassports.h"

TGostPassportsManager::~TGostPassportsManager()
{
    CloseEverything();
}

void TGostPassportsManager::NewPassport(TGostBasePassportForm *_Form)
{
    fPassports.push_back(_Form);
}

void TGostPassportsManager::ClosePassport(TGostBasePassportForm *_Form)
{
    for (std::size_t i = 0; i < fPassports.size(); ++i)
        if (fPassports[i] == _Form) {
            _Form->hide();
            // Closing A in [A, B, C] leaves [C, B]. An entry that is already last is copied onto
            // itself and then popped.
            fPassports[i] = fPassports.back();
            fPassports.pop_back();
            return;
        }
}

TGostBasePassportForm *TGostPassportsManager::GetPassport(int Id) const
{
    for (TGostBasePassportForm *f : fPassports)
        if (f->Id == Id)
            return f;
    return nullptr;
}

void TGostPassportsManager::CloseEverything()
{
    // Each card's destructor removes its own entry.
    while (!fPassports.empty())
        delete fPassports.back();
}

void TGostPassportsManager::HideEverything()
{
    for (TGostBasePassportForm *f : fPassports)
        f->hide();
}

void TGostPassportsManager::ShowEverything()
{
    for (TGostBasePassportForm *f : fPassports)
        f->show();
}
