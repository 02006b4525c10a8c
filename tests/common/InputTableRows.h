#pragma once
// Input-data columns and rows for tests and benchmarks: a writable column of the chambers' table
// of a kind, and the fields of the rows as the server sends them.
#include "calc/VLTables.h"
#include "platform/ClientDataSet.h"

// A writable column stored in TkInfo; numbers and the first column show in the group rows, a
// list holds three texts, a link's caption comes in the field named after it with "Cap".
inline TColCapField InputColumn(const char *cap, const char *field, TFType type, bool first)
{
    TColCapField f;
    f.SetDefault(QStringLiteral("TkInfo"));
    f.ColCap = QString::fromUtf8(cap);
    f.Field = QString::fromLatin1(field);
    f.fType = type;
    f.Access = QStringLiteral("write");
    f.inParent = type == TFType::tpFloat || type == TFType::tpInt || first;
    if (type == TFType::tpArrStr)
        f.strValues = QStringList{QStringLiteral("не известно"), QStringLiteral("отсутствует"), QStringLiteral("работает")};
    if (type == TFType::tpLink)
        f.FieldCap = f.Field + QStringLiteral("Cap");
    return f;
}

// The row keys ParId, Id, IdKontur, ElTip, then each column's field (and a link's caption field)
// by the column's kind.
inline QVector<vlproto::FieldDef> InputRowFields(const TColsArr &cols)
{
    using vlproto::FieldType;
    QVector<vlproto::FieldDef> defs{{QStringLiteral("ParId"), FieldType::Integer}, {QStringLiteral("Id"), FieldType::Integer},
                                    {QStringLiteral("IdKontur"), FieldType::Integer}, {QStringLiteral("ElTip"), FieldType::Integer}};
    for (const TColCapField &c : cols) {
        const FieldType t = c.fType == TFType::tpFloat ? FieldType::Float : c.fType == TFType::tpString ? FieldType::String
                            : c.fType == TFType::tpDate ? FieldType::DateTime : c.fType == TFType::tpBool ? FieldType::Boolean : FieldType::Integer;
        defs.append({c.Field, t});
        if (c.fType == TFType::tpLink)
            defs.append({c.FieldCap, FieldType::String});
    }
    return defs;
}
