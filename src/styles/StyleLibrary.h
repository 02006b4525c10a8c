#pragma once
// The library of one kind of stored style (line styles, fill styles): every style of the server
// in load order, each kept as the same object for the life of the program, so that the objects
// drawn with a style keep their reference across synchronisation and editing.
#include "styles/StyleServer.h"
#include <memory>
#include <vector>

// Closes cdsDop, positions its provider with LineStyles(Id, "", Mode) and opens it.
TClientDataSet &OpenLineStylesRows(int Id, int Mode);
// Closes cdsSynhro, calls Synhro(0, CurrObjectId by reference, 0, Kind) and opens it.
TClientDataSet &OpenSynhroRows(int Kind);

// Re-reads a style's row (LineStyles in its OneMode) in place; nothing when the server has none.
template <class TStyle>
void ReloadStyle(TStyle &s)
{
    TClientDataSet &ds = OpenLineStylesRows(s.Id, TStyle::OneMode);
    TCloseOnExit closer{ds};
    ds.First();
    if (!ds.Eof())
        s.LoadFromBase(ds);
}

// TStyle has Id, LoadFromBase(TClientDataSet &), Update() and the constants ListMode, OneMode
// and SynhroKind.
template <class TStyle>
class TStyleLibrary
{
public:
    TStyleLibrary() = default;
    TStyleLibrary(const TStyleLibrary &) = delete;
    TStyleLibrary &operator=(const TStyleLibrary &) = delete;

    std::vector<std::unique_ptr<TStyle>> Styles;

    void Clear() { Styles.clear(); }
    // Replaces the library with the server's styles (under the wait window).
    void Load();
    // Reads the styles changed on the server since the previous call: a known one is read again
    // in place, an unknown one appended. Deleted styles stay.
    void Synhro();
    // None when absent.
    TStyle *GetById(int _Id) const
    {
        for (const auto &s : Styles)
            if (s->Id == _Id)
                return s.get();
        return nullptr;
    }
    // Loads one stored style; the present one when the id is already in the library, none when
    // the server has no such row.
    TStyle *AddStyle(int _Id);
    // Re-reads a style in place; nothing when absent.
    void UpdateStyle(int _Id)
    {
        if (TStyle *s = GetById(_Id))
            s->Update();
    }
    // Frees the style and keeps the order of the rest; no server call; nothing when absent.
    void DeleteStyle(int _Id)
    {
        for (auto it = Styles.begin(); it != Styles.end(); ++it)
            if ((*it)->Id == _Id) {
                Styles.erase(it);
                return;
            }
    }

protected:
    TStyle *Append(std::unique_ptr<TStyle> s) { return Styles.emplace_back(std::move(s)).get(); }
};

template <class TStyle>
void TStyleLibrary<TStyle>::Load()
{
    Clear();
    TWaitScope wait;
    TClientDataSet &ds = OpenLineStylesRows(0, TStyle::ListMode);
    TCloseOnExit closer{ds};
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto s = std::make_unique<TStyle>();
        s->LoadFromBase(ds);
        Append(std::move(s));
    }
}

template <class TStyle>
void TStyleLibrary<TStyle>::Synhro()
{
    TClientDataSet &ds = OpenSynhroRows(TStyle::SynhroKind);
    TCloseOnExit closer{ds};
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TStyle *s = GetById(ds.FieldByName(QStringLiteral("Id")).AsInteger());
        if (!s)
            s = Append(std::make_unique<TStyle>());
        s->LoadFromBase(ds);
    }
}

template <class TStyle>
TStyle *TStyleLibrary<TStyle>::AddStyle(int _Id)
{
    if (TStyle *s = GetById(_Id))
        return s;
    TWaitScope wait;
    TClientDataSet &ds = OpenLineStylesRows(_Id, TStyle::OneMode);
    TCloseOnExit closer{ds};
    ds.First();
    if (ds.Eof())
        return nullptr;
    auto s = std::make_unique<TStyle>();
    s->LoadFromBase(ds);
    return Append(std::move(s));
}
