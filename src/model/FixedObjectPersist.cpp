// Point elements in their rows: the symbol, angle and subtype columns, the point of "Shape" in
// the storage system.
#include "model/FixedObject.h"
#include "model/EdgeObject.h"
#include "model/ElemPersistence.h"
#include "model/GeomSQLFields.h"
#include "model/GroupSave.h"
#include "schemcore/ModelMessages.h"
#include "model/ObjectsManadger.h"
#include "model/SchemBounds.h"
#include "geo/SystemCoordinates.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include <QLoggingCategory>
#include "shell/SchemFormBase.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/settings/VLSettings.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/VLSymbols.h"

Q_LOGGING_CATEGORY(lcFixedSave, "velmor.model.fixed")

namespace {

// The point from one system into the other; nothing to do (true) without two different systems.
bool Convert(const TSystemCoord *From, const TSystemCoord *To, TRealPoint &P)
{
    return !From || !To || From->Id == To->Id || From->ReprojectPoint(*To, P);
}

} // namespace

void TFixedObject::LoadSymbol(TClientDataSet &cdsGraph)
{
    if (auto *s = dynamic_cast<TSOFixedStyle *>(fStyle.get()))
        s->SetSymbol(SymbolsManadger.GetByTypeAndId(GetTypeInd(), FieldInt(TElemFields::Of(cdsGraph).Symbol)));
}

void TFixedObject::LoadXY(TClientDataSet &cdsLoadXY)
{
    TRealPoint p;
    if (!ReadPointFromField(p, cdsLoadXY))
        return;
    if (!Convert(SystemCoord, ViewSystemCoord, p)) {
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
    const TElemFields &f = TElemFields::Of(cdsGraph);
    fAngle = FieldFloat(f.Angle);
    SetSubType(FieldInt(f.Vid));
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
        ok = SaveRect(cdsSaveXY) && Convert(ViewSystemCoord, SystemCoord, p)
             && SavePointToField(p, cdsSaveXY);
    } catch (const std::exception &) {
        // A dataset that refuses the values (not in edit): the same failure.
    }
    if (!ok)
        ShowMessage(CoordinatesNotSavedText());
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
        qCWarning(lcFixedSave) << "SaveElements of the dependent edges of" << fId << ":" << e.what();
    }
    if (result != 0)
        ShowMessage(QStringLiteral("Ошибка сохранения! Необходимо перезагрузить комплекс!"));
}

bool TFixedObject::SaveToBase(bool DoVertex)
{
    return SaveElementRow(
        DoVertex,
        [this](TClientDataSet &ds) {
            const TElemFields &f = TElemFields::Of(ds);
            if (f.Vid)
                f.Vid->SetAsInteger(GetSubType());
            if (f.Angle)
                f.Angle->SetAsFloat(fAngle);
            if (f.Symbol)
                f.Symbol->SetAsInteger(Symbol() ? Symbol()->Id() : 0);
            // A point that cannot be written leaves the row as it was (the message is shown).
            if (!SaveXY(ds))
                throw EAbort();
        },
        [this] {
            TWaitScope wait;
            SaveDepends();
            // Without moved ends the edges at the node look for their nodes themselves.
            if (depends.empty() || !ParamSet.AutoUsels)
                CheckEdgesUselsById(fId);
        });
}

void TFixedObject::Cancel()
{
    TSchemObject::Cancel();
    if (fId < 0 || depends.empty() || !ObjectsManadger)
        return;
    QStringList ids;
    for (const TDepend &d : depends)
        if (d.obj)
            ids << QString::number(d.obj->Id());
    if (ids.isEmpty())
        return;
    try {
        TWaitScope wait;
        ObjectsManadger->LoadElementsGraphic(QLatin1Char('(') + ids.join(QLatin1Char(',')) + QLatin1Char(')'), 0);
    } catch (const std::exception &e) {
        qCWarning(lcFixedSave) << "reloading the dependent edges of" << fId << ":" << e.what();
        ShowMessage(QStringLiteral("Ошибка отмены изменений! Необходимо перезагрузить комплекс!"));
    }
    for (TSchemFormBase *w : OpenSchemForms())
        w->Repaint();
}
