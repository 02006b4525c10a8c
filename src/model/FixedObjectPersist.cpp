// Point elements in their rows: the symbol, angle and subtype columns, the point of "Shape" in
// the storage system.
#include "model/FixedObject.h"
#include "model/GeomSQLFields.h"
#include "model/GroupSave.h"
#include "model/ModelMessages.h"
#include "model/ObjectsManadger.h"
#include "model/SchemBounds.h"
#include "geo/SystemCoordinates.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/VLSymbols.h"

namespace {

int IntOf(TClientDataSet &DS, const char16_t *Name)
{
    const TField *f = DS.FindField(Name);
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

} // namespace

void TFixedObject::LoadSymbol(TClientDataSet &cdsGraph)
{
    if (auto *s = dynamic_cast<TSOFixedStyle *>(fStyle.get()))
        s->SetSymbol(SymbolsManadger.GetByTypeAndId(GetTypeInd(), IntOf(cdsGraph, u"Symbol")));
}

void TFixedObject::LoadXY(TClientDataSet &cdsLoadXY)
{
    TRealPoint p;
    if (!ReadPointFromField(p, cdsLoadXY))
        return;
    if (SystemCoord && ViewSystemCoord && !SystemCoord->ReprojectPoint(*ViewSystemCoord, p)) {
        BadElementOnLoad({fId, GetTypeInd(), QStringLiteral("точка не переводится в систему координат изображения")});
        return;
    }
    fXYPoint = p;
    IncludeInSchemBounds(p);
}

void TFixedObject::LoadGraphicFromBase(TClientDataSet &cdsGraph)
{
    LoadSymbol(cdsGraph);
    LoadXY(cdsGraph);
    UpdateRect();
}

void TFixedObject::LoadFromBase(TClientDataSet &cdsGraph)
{
    // Elements of a running load are repainted together at its end.
    const bool repaint = fId > 0 && !(ObjectsManadger && ObjectsManadger->IsLoadSchem);
    if (repaint)
        BeginUpdate(true);
    TSchemObject::LoadFromBase(cdsGraph);
    const TField *angle = cdsGraph.FindField(u"Angle");
    fAngle = angle && !angle->IsNull() ? angle->AsFloat() : 0;
    SetSubType(IntOf(cdsGraph, u"Vid"));
    LoadSymbol(cdsGraph);
    LoadParamsFromBase(cdsGraph);
    fIsReady = true;
    if (repaint)
        EndUpdate(true);
    else
        UpdateRect();
}

bool TFixedObject::SaveXY(TClientDataSet &cdsSaveXY)
{
    bool ok = false;
    try {
        TRealPoint p = fXYPoint;
        IncludeInSchemBounds(p);
        ok = SaveRectToFields(fRect, cdsSaveXY) && (!SystemCoord || !ViewSystemCoord || SystemCoord->Id == ViewSystemCoord->Id
                                                       || ViewSystemCoord->ReprojectPoint(*SystemCoord, p))
             && SavePointToField(p, cdsSaveXY);
    } catch (const std::exception &) {
        // A dataset that refuses the values (not in edit): the same failure.
    }
    if (!ok)
        ShowMessage(QStringLiteral("Ошибка сохранения координат! Необходимо перезагрузить комплекс!"));
    return ok;
}

void TFixedObject::SaveDepends()
{
    if (depends.empty())
        return;
    QString text = DependsToJSON(depends);
    if (text.isEmpty())
        return;
    int result = -1;
    try {
        result = SaveElements(text);
    } catch (const std::exception &e) {
        qCWarning(lcGroupSave) << "SaveElements of the dependent edges of" << fId << ":" << e.what();
    }
    if (result != 0)
        ShowMessage(QStringLiteral("Ошибка сохранения! Необходимо перезагрузить комплекс!"));
}
