/*
 * Supplies the overhead and cable lines with their colour keys, result window and menu. Both
 * differ in type code and keys alone; the behaviour sits in their common base, and the install
 * function registers a factory for each.
 */
#include "model/elements/ElectroLines.h"
#include "model/elements/ElemSupport.h"
#include "schemcore/ObjTypeParams.h"

namespace {

const TEdgeKeys AirKeys{cgEL_AirLine, "EL_AirLineMain", "EL_AirLineEdit", "EL_AirLineBW"};
const TEdgeKeys KabKeys{cgEL_KabLine, "EL_KabLineMain", "EL_KabLineEdit", "EL_KabLineBW"};

} // namespace

TEL_Line::TEL_Line(TSchemObjectsArr *Owner, TObjType Type, const TEdgeKeys &Keys) : TNetEdge(Owner, Type, Keys) {}

void TEL_Line::GetResult()
{
    ShowElemResult(*this, QStringLiteral("TELineHintForm"));
}

TPipeMenuSpec TEL_Line::PipeMenu() const
{
    TPipeMenuSpec s;
    s.KZVisible = true;
    // The type code travels with the menu item, which tells the two kinds of line apart.
    s.KZTag = GetTypeInd();
    return s;
}

void TEL_Line::SetZamukanie()
{
    // The calculation is reached through a hook; while none is installed the command does nothing.
    if (EdgeLinks.RunRaschetElectro)
        EdgeLinks.RunRaschetElectro(1, fId);
}

TEL_AirLine::TEL_AirLine(TSchemObjectsArr *Owner) : TEL_Line(Owner, obEL_AirLine, AirKeys) {}
TEL_KabLine::TEL_KabLine(TSchemObjectsArr *Owner) : TEL_Line(Owner, obEL_KabLine, KabKeys) {}

void InstallElectroLineClasses()
{
    ObjTypes()[obEL_AirLine].SetElemClass([](TSchemObjectsArr *Owner) -> TSchemObject * { return new TEL_AirLine(Owner); });
    ObjTypes()[obEL_KabLine].SetElemClass([](TSchemObjectsArr *Owner) -> TSchemObject * { return new TEL_KabLine(Owner); });
}
