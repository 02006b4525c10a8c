#pragma once
// What the label tests and the benchmark share over a loaded network: the metadata, and label
// sets over the stand-in server's generated network.
#include "TestServer.h"
#include "labels/VLLabelObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"

// The elements' metadata from the program's own description, once.
inline void LoadLabelsMetaElements()
{
    if (!MetaElements.Elements.empty())
        return;
    MetaElements.ReadUserParamsFromServer = false;
    MetaElements.Load_XML();
    MetaElements.Fill();
}

// The first metadata field of each labelled type with rows in the loaded network, as a set of
// that type and network (the pipes' with their diameter and length too), none on.

inline void MakeGeneratedLabelSets(TLabelsManadger &m, TestServer &Srv)
{
    m.Clear();
    for (int t = 1; t < ObjTypesCount; ++t) {
        const TObjTypeParams &p = ObjTypes()[TObjType(t)];
        if (!p.isLabled || !ObjectsManadger->Objects(TObjType(t)) || ObjectsManadger->Objects(TObjType(t))->Count() == 0)
            continue;
        const int idNetwork = ObjectsManadger->Objects(TObjType(t))->operator[](0)->IdNetwork();
        const QVariant b = Srv.Scalar(QStringLiteral("SELECT IdBase FROM NetworkTypes WHERE Id = ?"), {idNetwork});
        const int base = b.isValid() ? b.toInt() : -1;
        const TMetaElement *meta = MetaElements.GetElement(p.TypeInd, base);
        if (!meta || meta->Fields.empty())
            continue;
        auto s = std::make_unique<TLabelSet>(&m);
        s->Id = t;
        s->Caption = p.Cap;
        s->ObjType = p.TypeInd;
        s->IdNetwork = idNetwork;
        s->NetBase = base;
        s->LabelParams = std::make_unique<TLabelParams>();
        s->LabelParams->IsScale = false;
        const TMetaField &f = meta->Fields.front();
        s->LabelParams->Fields.push_back(std::make_unique<TLabelField>(f.GetCod(), f.Cap, f.aType));
        if (t == obTruba) {
            s->LabelParams->Fields.push_back(std::make_unique<TLabelField>(QStringLiteral("Dп"), QString(), tpFloat));
            s->LabelParams->Fields.push_back(std::make_unique<TLabelField>(QStringLiteral("Длина"), QString(), tpFloat));
            s->LabelParams->Fields.back()->IsToPrevious = true;
            s->LabelParams->Fields.back()->Format = QStringLiteral("1");
        }
        m.LabelsSets.push_back(std::move(s));
    }
}
