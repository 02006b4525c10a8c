#include "internal_schemes/window/GostCopyPast.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostObjectsManadger.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "internal_schemes/model/GostSchemeText.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>
#include <algorithm>

Q_LOGGING_CATEGORY(lcGostCopyPast, "velmor.ischeme.copypast")

TGostCopyPastManager GostCopyPastManager;

namespace {

// The paste group of an element: lines before the elements on them, texts last.
int CopyOrderOf(const TGostSchemeObject *o)
{
    if (dynamic_cast<const TGostSchemeLine *>(o))
        return 1;
    if (dynamic_cast<const TGostOnLineElement *>(o))
        return 2;
    if (dynamic_cast<const TGostSchemeText *>(o))
        return 3;
    return 0;
}

int IntField(TClientDataSet &ds, QStringView name)
{
    TField *f = ds.FindField(name);
    return f ? f->AsInteger() : 0;
}

// A line end bound to the copy of what it was bound to, else free.
void RebindCopyEnd(TBindNode &Node, int OldId, const TGostCopyPastManager &Buffer)
{
    if (TGostSchemeObject *n = OldId > 0 ? Buffer.FindNewElement(OldId) : nullptr)
        Node.Id = n->Id();
    else
        Node.Clear();
}

} // namespace

void TGostCopyPastManager::Clear()
{
    LeftTopPoint = {INT_MAX, INT_MAX};
    items.clear();
}

void TGostCopyPastManager::AddItem(TGostSchemeObject *_Element)
{
    items.push_back({_Element->Id(), 0, CopyOrderOf(_Element), nullptr, _Element->ObjType()});
    LeftTopPoint.X = std::min(LeftTopPoint.X, _Element->MidleX());
    LeftTopPoint.Y = std::min(LeftTopPoint.Y, _Element->MidleY());
}

void TGostCopyPastManager::CopyFrom(TGostObjectsManadger &_ObjManager, bool _IsCut)
{
    IdSchem = _ObjManager.IdSchem();
    IdObject = _ObjManager.IdObject();
    IsCut = _IsCut;
    Clear();
    for (const auto &a : _ObjManager.Arrays())
        if (a->ObjType() != gobNil)
            for (int i = 0; i < a->Length(); ++i)
                if (TGostSchemeObject *o = a->GetElement(i); o && o->IsSelected() && !o->IsDeleted() && o->Id() > 0)
                    AddItem(o);
}

TGostSchemeObject *TGostCopyPastManager::FindNewElement(int OldId) const
{
    for (const TCopyObject &c : items)
        if (c.Id == OldId)
            return c.NewElement;
    return nullptr;
}

void TGostCopyPastManager::PrepareItems()
{
    Sort();
    for (TCopyObject &c : items) {
        c.NewId = 0;
        c.NewElement = nullptr;
    }
}

void TGostCopyPastManager::Sort()
{
    std::stable_sort(items.begin(), items.end(), [](const TCopyObject &a, const TCopyObject &b) { return a.Order < b.Order; });
}

TRealPoint TGostCopyPastManager::PasteOffset(bool _AlignToGrid, double _GridStep) const
{
    double dX = double(PastPoint.X) - LeftTopPoint.X, dY = double(PastPoint.Y) - LeftTopPoint.Y;
    if (_AlignToGrid && _GridStep > 0) {
        dX = RoundToInt(dX / _GridStep) * _GridStep;
        dY = RoundToInt(dY / _GridStep) * _GridStep;
    }
    return {dX, dY};
}

void TGostCopyPastManager::Past(TGostObjectsManadger &_ObjManager)
{
    _ObjManager.ClearSelection();
    if (items.empty()) {
        _ObjManager.Repaint();
        return;
    }
    const TGostLayer *layer = _ObjManager.LayerManager()->Current();
    if (!layer || !layer->Visible() || layer->Lock()) {
        ShowMessage(!layer ? QStringLiteral("На схеме нет слоя! Вставка элементов невозможна.")
                    : !layer->Visible() ? QStringLiteral("Слой скрыт! Вставка элементов невозможна.")
                                        : QStringLiteral("Слой заблокирован! Вставка элементов невозможна."));
        return;
    }
    PrepareItems();
    const TRealPoint d = PasteOffset(_ObjManager.UseAlignToGrid(), _ObjManager.GridStep());
    const bool sameScheme = IdSchem == _ObjManager.IdSchem() && IdObject == _ObjManager.IdObject();
    QStringList skipped;
    std::vector<TCopyObject> pasted;
    TClientDataSet &rows = DM->cdsSchema, &kind = DM->cdsUchastki;
    TWaitScope wait;
    auto finish = [&] {
        rows.Close();
        kind.Close();
        _ObjManager.SortAllIdsArr();
        _ObjManager.RecalcIntersects();
        _ObjManager.Repaint();
    };
    try {
        for (TCopyObject &c : items) {
            BaseElements::TSchemObjectsArr *arr = _ObjManager.ElemsArr(c.Tip);
            if (!arr || arr->ObjType() == gobNil) {
                const QString cap = GostObjTypes(c.Tip).Cap;
                if (!skipped.contains(cap))
                    skipped << cap;
                continue;
            }
            rows.Close();
            kind.Close();
            int srcSchem = IdSchem, srcObject = IdObject, toSchem = _ObjManager.IdSchem(), toObject = _ObjManager.IdObject();
            c.NewId = DM->AppServer(QStringLiteral("ElemsSchemsCopy"),
                                    {srcSchem, srcObject, toSchem, toObject, c.Id, GostObjTypes(c.Tip).TypeInd})
                          .toInt();
            rows.Open();
            kind.Open();
            TGostSchemeObject *o = arr->Add(-1);
            c.NewElement = o;
            if (!rows.IsEmpty())
                o->LoadFromBase(rows, nullptr);
            o->SetId(c.NewId);
            o->SetLayer(_ObjManager.LayerManager()->Current());
            switch (c.Order) {
            case 1:
                if (auto *line = dynamic_cast<TGostSchemeLine *>(o)) {
                    RebindCopyEnd(line->Nusel, IntField(kind, u"Nusel"), *this);
                    RebindCopyEnd(line->Kusel, IntField(kind, u"Kusel"), *this);
                }
                o->Offset(d.X, d.Y, false, false);
                break;
            case 2:
                o->Offset(d.X, d.Y, false, false);
                if (auto *e = dynamic_cast<TGostOnLineElement *>(o)) {
                    e->SetLine(nullptr);
                    e->SetLine(dynamic_cast<TGostSchemeLine *>(FindNewElement(IntField(kind, u"IdPipe"))));
                }
                break;
            case 3:
                o->Offset(d.X, d.Y, false, false);
                if (auto *t = dynamic_cast<TGostSchemeText *>(o)) {
                    t->SetOwner(FindNewElement(IntField(rows, u"Vid")));
                }
                break;
            default:
                o->Offset(d.X, d.Y, false, false);
                break;
            }
            rows.Close();
            kind.Close();
            o->SaveToBase();
            _ObjManager.SelectionGroup()->AddRef(o);
            pasted.push_back(c);
        }
        if (IsCut) {
            std::vector<std::pair<int, int>> gone;
            for (const TCopyObject &c : items) {
                if (c.NewId <= 0)
                    continue;
                BaseElements::TSchemObjectsArr *arr = sameScheme ? _ObjManager.ElemsArr(c.Tip) : nullptr;
                if (TGostSchemeObject *src = arr ? arr->Find(c.Id, false) : nullptr) {
                    src->DeleteObj(false);
                    continue;
                }
                int id = c.Id, obj = IdObject, schem = IdSchem, tip = GostObjTypes(c.Tip).TypeInd;
                DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(id), VarRef(obj), 0, schem, VarRef(tip), 103});
                gone.emplace_back(tip, c.Id);
            }
            if (!sameScheme && !gone.empty())
                if (TElemSchemForm *source = TElemSchemForm::FindOpenSchem(IdSchem, IdObject)) {
                    QJsonArray elems;
                    for (const auto &[tip, id] : gone)
                        elems.append(QJsonObject{{QStringLiteral("Tip"), tip}, {QStringLiteral("Id"), id}, {QStringLiteral("Del"), true}});
                    source->Manadger()->ApplyElemsChanges(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("Elems"), elems}}).toJson()));
                }
            // The sources are gone: the buffer now holds what was pasted, as a plain copy.
            IdSchem = _ObjManager.IdSchem();
            IdObject = _ObjManager.IdObject();
            IsCut = false;
            Clear();
            for (const TCopyObject &c : pasted)
                AddItem(c.NewElement);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (!skipped.isEmpty())
        ShowMessage(QStringLiteral("Элементы вида \"%1\" на этой схеме не используются и не вставлены.").arg(skipped.join(QStringLiteral("\", \""))));
}
