#pragma once
// The input-data tables' save path as the windows drive it: a column's field description as the
// client sends it, and values set into the record a save method positions, then applied.
#include "ServerTestKit.h"
#include "calc/VLTables.h"
#include "platform/ClientDataSet.h"
#include <QVariantMap>
#include <gtest/gtest.h>

inline QString InputFieldDesc(const char *table, const char *field, const QStringList &binds = {})
{
    TColCapField c;
    c.SetDefault(QString::fromUtf8(table));
    c.Field = QString::fromUtf8(field);
    c.AddBinds(binds);
    return c.GetFieldForQuery();
}

// Calls method with args (it positions the cell's record into cdsPotrInfo), sets the values
// (field -> value) and applies them; the apply's error count, -1 when the call was refused.
inline int SaveInputCell(TestSession &s, const QString &method, const QVariantList &args, const QVariantMap &values)
{
    TClientDataSet &ds = s.dm.cdsPotrInfo;
    ds.Close();
    if (s.Call(method, args).fault)
        return -1;
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 1);
    ds.Edit();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        ds.FieldByName(it.key()).SetValue(it.value());
    ds.Post();
    const int errors = ds.ApplyUpdates(-1);
    ds.Close();
    return errors;
}
