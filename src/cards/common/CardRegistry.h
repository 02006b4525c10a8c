#pragma once
// The card windows by name: element cards and card dialogs register their makers; the model asks
// for them through ElemWindowLinks.NewCard and the kinds' PassportClass. Until a kind's own card
// registers, the common card stands for every network kind.
#include "schemcore/ObjTypeParams.h"
#include <QString>
#include <functional>

class QWidget;
class TVLPassport;
struct TCardIds;

using TCardMaker = std::function<TVLPassport *(QWidget *Owner)>;
// Sends ahead what a card reads first at opening the element of those ids, before its window is
// made (the card's static SendReadsAhead).
using TCardReadsAhead = void (*)(const TCardIds &Ids);

// Registers (or replaces) the maker of a card window of that name, with the reads it sends ahead
// when opened (none: the card sends them itself once made).
void RegisterCardWindow(const QString &Name, TCardMaker Maker, TCardReadsAhead ReadsAhead = nullptr);
// The reads a kind's PassportClass sends ahead when the element's card is opened.
void RegisterPassportReadsAhead(TObjType Type, TCardReadsAhead ReadsAhead);
// A new card window of that name owned by Owner; none for a name not registered.
TVLPassport *NewCardWindow(const QString &Name, QWidget *Owner);
// Whether a maker of that name is registered.
bool CardWindowRegistered(const QString &Name);
// Fills ElemWindowLinks.NewCard and CardReadsAhead, gives every network kind without a card the common card as
// its PassportClass and registers it under the names the element classes ask for (never the
// building's "TBuildingForm") where no card of that name is registered.
void InstallCards();
