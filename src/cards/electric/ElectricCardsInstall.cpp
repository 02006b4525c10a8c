/*
 * Connects the electric cards to the program in two ways: under a window name through
 * RegisterCardWindow, and as PassportClass of an element kind in ObjTypes(). Both places get the
 * same factory, which builds the form for the owner it is given.
 */
#include "cards/electric/ElectricCardsInstall.h"
#include "cards/common/CardRegistry.h"
#include "cards/electric/EL_ComAppDat.h"
#include "cards/electric/EL_ElemDat.h"
#include "cards/electric/EL_LineDat.h"
#include "cards/electric/EL_PotrDat.h"
#include "cards/electric/EL_TPDat.h"
#include "schemcore/ObjTypeParams.h"

namespace {

// The kind is a template argument, so each instance is a plain function that needs no captured
// state, although the kinds share one form class.
template <TObjType Kind>
TVLPassport *MakeCard(QWidget *Owner)
{
    return new TEL_ElemDatForm(Owner, Kind);
}

template <TObjType Kind>
void Install()
{
    // The pointer from ElCardMember is used unchecked: a kind installed here must have an entry
    // there.
    RegisterCardWindow(QString::fromLatin1(ElCardMember(Kind)->FormName), MakeCard<Kind>);
    ObjTypes()[Kind].PassportClass = MakeCard<Kind>;
}

} // namespace

void InstallElectricCards()
{
    Install<obEL_IST>();
    Install<obEL_Opora>();
    Install<obEL_Mufta>();
    Install<obEL_Truba>();
    Install<obEL_VRU>();
    const auto comApp = [](QWidget *Owner) -> TVLPassport * { return new TEL_ComAppDatForm(Owner); };
    RegisterCardWindow(QStringLiteral("TEL_ComAppDatForm"), comApp);
    ObjTypes()[obEL_ComApparat].PassportClass = comApp;
    const auto tp = [](QWidget *Owner) -> TVLPassport * { return new TEL_TPDatForm(Owner); };
    RegisterCardWindow(QStringLiteral("TEL_TPDatForm"), tp);
    ObjTypes()[obEL_TP].PassportClass = tp;
    InstallElectricLineCards();
    RegisterCardWindow(QStringLiteral("TPotrElectroForm"), [](QWidget *Owner) -> TVLPassport * { return new TPotrElectroForm(Owner); });
}
