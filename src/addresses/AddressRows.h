#pragma once
// The one way the register's windows talk to the server method Addresses through cdsDop.
#include <QString>
#include <functional>

class TClientDataSet;

// Positions cdsDop with Addresses(Id, Mode) and opens it.
TClientDataSet &OpenAddresses(int Id, int Mode);

// Each child of an element (mode 2): its id, level, caption and type word.
void ForEachAddrChild(int ParentId, const std::function<void(int Id, int Level, const QString &Caption, const QString &Type)> &Each);

// Saves one row: positions mode Mode for Id, lets SetFields set the fields of the row in edit,
// posts and applies. False when nothing was saved ("Проблемы при сохранении!" or the server's
// failure shown); RowId is the row's id. cdsDop is closed in every case.
bool SaveAddressRow(int Id, int Mode, const std::function<void(TClientDataSet &)> &SetFields, int &RowId);

// A deletion by mode 13 or 23: true when the server refused it (first field non-zero).
bool AddressDeletionRefused(int Id, int Mode);
