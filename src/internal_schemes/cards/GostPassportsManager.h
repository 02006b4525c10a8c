#pragma once
// The open data cards of one internal-scheme window: hidden and shown with the window's tab in
// the main window, destroyed with the window. The order of the entries carries no meaning.
#include <vector>

class TGostBasePassportForm;

class TGostPassportsManager
{
public:
    TGostPassportsManager() = default;
    // Destroys the cards still open, without saving.
    ~TGostPassportsManager();
    TGostPassportsManager(const TGostPassportsManager &) = delete;
    TGostPassportsManager &operator=(const TGostPassportsManager &) = delete;

    void NewPassport(TGostBasePassportForm *_Form);
    // Removes the entry (the last one takes its place); a card not listed is ignored. Called from
    // the card's destructor: the card is not freed here.
    void ClosePassport(TGostBasePassportForm *_Form);
    // The first open card of element Id; none.
    TGostBasePassportForm *GetPassport(int Id) const;
    // Destroys every card; the list ends empty.
    void CloseEverything();
    void HideEverything();
    void ShowEverything();
    int Count() const { return int(fPassports.size()); }
    TGostBasePassportForm *Passport(int Index) const { return fPassports[std::size_t(Index)]; }

private:
    std::vector<TGostBasePassportForm *> fPassports;
};
