#pragma once
// A layer read from one row of the layers table, as the layer manager reads it.
#include "layers/VLLayers.h"
#include "platform/ClientDataSet.h"
#include <memory>

struct TLayerRow
{
    int id, idFrom, tip;
    const char *caption;
    bool vis = true, lock = false;
    int minS = 0, maxS = 0;
    const char *params = "";
};

// The layer of the row for Parent (not yet among its children); none for an unknown kind.
inline std::unique_ptr<TVLLayer> LayerFromRow(const TLayerRow &r, TVLLayer *Parent)
{
    using vlproto::FieldType;
    TClientDataSet ds;
    ds.CreateDataSet({{QStringLiteral("Id"), FieldType::Integer}, {QStringLiteral("IdFrom"), FieldType::Integer},
                      {QStringLiteral("Tip"), FieldType::Integer}, {QStringLiteral("Caption"), FieldType::String},
                      {QStringLiteral("IsVisible"), FieldType::Boolean}, {QStringLiteral("IsLocked"), FieldType::Boolean},
                      {QStringLiteral("MinScale"), FieldType::Integer}, {QStringLiteral("MaxScale"), FieldType::Integer},
                      {QStringLiteral("Params"), FieldType::String}},
                     {{r.id, r.idFrom, r.tip, QString::fromUtf8(r.caption), r.vis, r.lock, r.minS, r.maxS, QString::fromUtf8(r.params)}});
    std::unique_ptr<TVLLayer> l = TVLLayer::Create(r.tip, Parent);
    if (l)
        l->LoadFromBase(ds);
    return l;
}
