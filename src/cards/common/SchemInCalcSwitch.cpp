/*
 * Keeps one check box in step with a flag stored on the server through ElemsSchems. Load records
 * the stored state in Old, Changed compares the box with it, and Save writes only a difference, so
 * Load has to run before either answer means anything.
 */
#include "cards/common/SchemInCalcSwitch.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>

namespace {
// The last argument of ElemsSchems selects the action; the one before it carries the value to save
// and is 0 when reading.
enum : int { esInCalcSave = 20, esInCalcRead = 21 };
}

TSchemInCalcSwitch::TSchemInCalcSwitch(QWidget *Parent) : Box(new QCheckBox(QStringLiteral("Учитывать внутреннюю схему в расчете"), Parent))
{
    Box->setObjectName(QStringLiteral("SchemInRaschetCB"));
    Box->setToolTip(QStringLiteral("Учитывать схему камеры в расчетах"));
}

void TSchemInCalcSwitch::Load(int Id, int IdObject, int IdNetwork)
{
    int id = Id, object = IdObject, network = IdNetwork;
    Old = DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(id), VarRef(object), VarRef(network), Id, 0, esInCalcRead}).toInt() != 0;
    Box->setChecked(Old);
}

TAheadRead TSchemInCalcSwitch::LoadRead(int Id, int IdObject, int IdNetwork)
{
    // Has to repeat Load's arguments in the same order; the empty list says that no dataset is
    // opened with the answer.
    return {QStringLiteral("ElemsSchems"), {Id, IdObject, IdNetwork, Id, 0, esInCalcRead}, {}};
}

bool TSchemInCalcSwitch::Changed() const
{
    // isHidden is true only for a box hidden explicitly, so a change still counts while the box
    // sits on a tab page that is not in front.
    return !Box->isHidden() && Box->isChecked() != Old;
}

bool TSchemInCalcSwitch::Save(int Id, int IdObject, int IdNetwork)
{
    if (!Changed())
        return true;
    int id = Id, object = IdObject, network = IdNetwork;
    try {
        DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(id), VarRef(object), VarRef(network), Id, Box->isChecked() ? 1 : 0, esInCalcSave});
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
        return false;
    }
    // Reached only after the server accepted the value. After a refusal Old keeps its value,
    // Changed stays true and the next Save tries again.
    Old = Box->isChecked();
    return true;
}
