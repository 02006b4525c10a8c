/*
 * Loads the valves at a pipe's ends, registers damage on it and stores the heat-loss defaults of a
 * new pipe. InstallPipeClass connects the class to the rest: it sets the factory for obTruba and
 * the load hook that passes the current row to LoadZads. From there ZadOf and StepOf turn the
 * columns prefixed "N" and "K" into the two valve objects that TNetEdge owns. Results and damage
 * go out through the EdgeLinks callbacks, which are tested before use because they may be unset.
 */
#include "model/elements/Pipe.h"
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "model/ElemPersistence.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "schemcore/VLSchemState.h"
#include "shell/Globals.h"
#include "shell/SchemFormBase.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include <QApplication>
#include <QPainter>
#include <cmath>

namespace {

void EditRow(TClientDataSet &ds)
{
    if (ds.IsEmpty())
        ds.Append();
    else
        ds.Edit();
}

// The opening of a valve end from its row: a line is shut when it has a valve ("Pod", "Obr")
// with opening 0; 1 when no line is shut, 0.5 when one is, 0 when both are.
double StepOf(TClientDataSet &ds, const QString &End)
{
    // A missing column counts as not shut. With valves on both lines, StepP 0 and StepO 0.3 make
    // one line shut, so the end gets 0.5; the 0.3 itself is not kept.
    auto shut = [&](const char *has, const char *step) {
        const TField *h = ds.FindField(End + QLatin1String(has));
        const TField *s = ds.FindField(End + QLatin1String(step));
        return h && s && h->AsBoolean() && s->AsFloat() == 0;
    };
    const int n = int(shut("Pod", "StepP")) + int(shut("Obr", "StepO"));
    return n == 0 ? 1 : n == 1 ? 0.5 : 0;
}

// An id of 0 or less, or no id, means no valve at this end and gives null, so users of ZadN and
// ZadK must test the pointer.
std::unique_ptr<TPipeZad> ZadOf(TClientDataSet &ds, const QString &End)
{
    const int id = FieldInt(ds.FindField(End + QLatin1String("Id")));
    if (id <= 0)
        return nullptr;
    auto z = std::make_unique<TPipeZad>(id, FieldInt(ds.FindField(End + QLatin1String("IdTk"))));
    z->Step = StepOf(ds, End);
    return z;
}

} // namespace

namespace {
// TNetEdge keeps a reference to this table, not a copy, so it must outlive the pipes; static
// storage ensures that.
const TEdgeKeys PipeKeys{cgPipe, "PipeMain", "PipeEdit", "PipeBW"};
} // namespace

TPipe::TPipe(TSchemObjectsArr *Owner) : TNetEdge(Owner, obTruba, PipeKeys) {}

// Assigning destroys the previous valves, so a pointer taken from ZadN or ZadK earlier is no
// longer valid after a reload.
void TPipe::LoadZads(TClientDataSet &cdsGraph)
{
    fZadN = ZadOf(cdsGraph, QStringLiteral("N"));
    fZadK = ZadOf(cdsGraph, QStringLiteral("K"));
}

TPipeMenuSpec TPipe::PipeMenu() const
{
    TPipeMenuSpec s;
    s.DamageVisible = ObjectsManadger && ObjectsManadger->ActiveNetwork.Base < 2;
    s.DamageTag = GetTypeInd();
    return s;
}

void TPipe::GetResult()
{
    if (EdgeLinks.ShowPipeResult)
        EdgeLinks.ShowPipeResult(fId);
}

void TPipe::SetDamage()
{
    const QString text = EdgeLinks.OutdoorTemperatureText ? EdgeLinks.OutdoorTemperatureText().trimmed() : QString();
    double temperature = 0;
    if (!text.isEmpty()) {
        bool ok = false;
        // The default locale is tried first, then the plain form with a dot, so under a comma
        // locale both "-5,5" and "-5.5" are read. Empty text leaves 0 degrees; unreadable text
        // stops before anything is registered.
        temperature = QLocale().toDouble(text, &ok);
        if (!ok)
            temperature = text.toDouble(&ok);
        if (!ok) {
            ShowMessage(QStringLiteral("\"%1\" не является температурой наружного воздуха").arg(text));
            return;
        }
    }
    const TObjectsManadger &m = Man();
    if (EdgeLinks.DoCommunTask && EdgeLinks.DoCommunTask(fId, m.ActiveIstok.Id, m.ActiveNetwork.Id, temperature))
        Marker(nullptr, true, true);
}

// Runs only for a new pipe saved with its vertices, so later saves do not overwrite heat-loss
// values the user has changed.
void TPipe::AfterCardSaved(bool IsNew, bool DoVertex)
{
    if (!IsNew || !DoVertex)
        return;
    TClientDataSet &pot = DM->cdsPotrInfo;
    TCloseOnExit closing{pot};
    // Closing before opening makes the data set fetch afresh rather than keep rows of an earlier
    // pipe; closing shuts it again on each way out.
    pot.Close();
    pot.Open();
    EditRow(pot);
    const TTeploPoteriParams &t = ParamSet.TeploPoteri;
    for (const char *f : {"P_Stepen", "O_Stepen"})
        pot.FieldByName(QLatin1String(f)).SetAsFloat(t.Pokr);
    for (const char *f : {"P_Armatura", "O_Armatura"})
        pot.FieldByName(QLatin1String(f)).SetAsFloat(t.KoefArm);
    for (const char *f : {"P_TolIzol", "O_TolIzol"})
        pot.FieldByName(QLatin1String(f)).SetAsFloat(t.TolIz);
    for (const char *f : {"P_TipIzol", "O_TipIzol"})
        pot.FieldByName(QLatin1String(f)).SetAsInteger(t.DefIsol);
    for (const char *f : {"KoefNormPoteriP", "KoefNormPoteriO"})
        pot.FieldByName(QLatin1String(f)).SetAsFloat(t.KoefNorm);
    pot.Post();
    ApplyUpdatesOrShow(pot, QStringLiteral("Проблемы при сохранении объекта \"%1\"").arg(TypeParams().Cap));
}

void InstallPipeClass()
{
    ObjTypes()[obTruba].SetElemClass([](TSchemObjectsArr *Owner) -> TSchemObject * { return new TPipe(Owner); });
    // The cast makes the hook pass over an object that is not a TPipe.
    ElemLoadHooks.LoadZads[obTruba] = [](TSchemObject *Pipe, TClientDataSet &Row) {
        if (auto *p = dynamic_cast<TPipe *>(Pipe))
            p->LoadZads(Row);
    };
}
