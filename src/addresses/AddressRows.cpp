/*
 * Reads, saves and deletes address elements through one shared dataset, DM->cdsDop: close it, let
 * the server position it for an id and a mode, open it, use the rows, close it. A nested call
 * therefore replaces the rows an outer one is still using.
 */
#include "addresses/AddressRows.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/server/ClientDataModul.h"

TClientDataSet &OpenAddresses(int Id, int Mode)
{
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("Addresses"), {Id, Mode});
    ds.Open();
    return ds;
}

void ForEachAddrChild(int ParentId, const std::function<void(int Id, int Level, const QString &Caption, const QString &Type)> &Each)
{
    TClientDataSet &ds = OpenAddresses(ParentId, 2);
    TField &id = ds.FieldByName(QStringLiteral("ID"));
    TField &level = ds.FieldByName(QStringLiteral("Level"));
    TField &cap = ds.FieldByName(QStringLiteral("Caption"));
    TField &type = ds.FieldByName(QStringLiteral("TypeCaption"));
    // Each runs while cdsDop is open, so it must not call back into these functions: that would
    // close the dataset in the middle of the loop.
    for (ds.First(); !ds.Eof(); ds.Next())
        Each(id.AsInteger(), level.AsInteger(), cap.AsString(), type.AsString());
    ds.Close();
}

bool SaveAddressRow(int Id, int Mode, const std::function<void(TClientDataSet &)> &SetFields, int &RowId)
{
    TClientDataSet &ds = DM->cdsDop;
    bool saved = false;
    RunShowingErrors([&] {
        TClientDataSet &row = OpenAddresses(Id, Mode);
        if (row.RecordCount() == 0) {
            ShowMessage(QStringLiteral("Проблемы при сохранении!"));
            return;
        }
        row.Edit();
        // RowId is set before SetFields and the apply, so it can hold an id even when the result
        // is false.
        RowId = row.FieldByName(QStringLiteral("Id")).AsInteger();
        SetFields(row);
        row.Post();
        saved = ApplyUpdatesOrShow(row, QStringLiteral("Проблемы при сохранении!"));
    });
    ds.Close();
    return saved;
}

bool AddressDeletionRefused(int Id, int Mode)
{
    TClientDataSet &ds = OpenAddresses(Id, Mode);
    // A reply without fields or rows counts as not refused.
    const bool refused = ds.FieldCount() > 0 && ds.RecordCount() > 0 && ds.Fields(0).AsInteger() != 0;
    ds.Close();
    return refused;
}
