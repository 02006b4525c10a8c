/*
 * Makes the heat equipment cards available to the rest of the program by window name and, for many
 * of them, by object kind. InstallHeatCards passes factories made from MakeCard to the card
 * registry and to the PassportClass of the object types. It also fills two callbacks that menus
 * and other cards use, so it must run before those are needed.
 */
#include "cards/heat/HeatCardsInstall.h"
#include "cards/common/CardRegistry.h"
#include "cards/heat/BackKlapanDat.h"
#include "cards/heat/IstKotel.h"
#include "cards/heat/PNSDat.h"
#include "cards/heat/NaporRashod.h"
#include "cards/heat/PeremDat.h"
#include "cards/heat/RegulDHDat.h"
#include "cards/heat/RegulDat.h"
#include "cards/heat/RezhimGVS.h"
#include "cards/heat/SchetchikDat.h"
#include "cards/heat/ShaibaDat.h"
#include "cards/heat/TKZadDat.h"
#include "cards/heat/TkDat.h"
#include "cards/heat/UselDat.h"
#include "cards/heat/ZadDat.h"
#include "schemcore/ObjTypeParams.h"
#include "schematic/SchemElemMenus.h"
#include "shell/CalcLinks.h"

namespace {

// Each instantiation is a plain function with the same signature, so one form fits both the
// registry and PassportClass. Card must derive from TVLPassport and be constructible from its
// owner widget.
template <class Card>
TVLPassport *MakeCard(QWidget *Owner)
{
    return new Card(Owner);
}

} // namespace

void InstallHeatCards()
{
    // The first three cards are registered by name only; no PassportClass is set for them here.
    RegisterCardWindow(QStringLiteral("TZadDatForm"), MakeCard<TZadDatForm>);
    RegisterCardWindow(QStringLiteral("TRegulDatForm"), MakeCard<TRegulDatForm>);
    RegisterCardWindow(QStringLiteral("TUselDatForm"), MakeCard<TUselDatForm>);
    RegisterCardWindow(QStringLiteral("TShaibaDatForm"), MakeCard<TShaibaDatForm>);
    ObjTypes()[obShaiba].PassportClass = MakeCard<TShaibaDatForm>;
    RegisterCardWindow(QStringLiteral("TIstKotelDatForm"), MakeCard<TIstKotelDatForm>);
    ObjTypes()[obKotel].PassportClass = MakeCard<TIstKotelDatForm>;
    RegisterCardWindow(QStringLiteral("TNapornRashodForm"), MakeCard<TNapornRashodForm>);
    SchemMenuLinks.ShowNapornRashod = [](int IdIstok, int IdNetwork, int AccEdit) { ShowNapornRashod(nullptr, IdIstok, IdNetwork, AccEdit); };
    // While this link is unset, TFedNetworksGroup keeps its temperature button off for a network
    // of base 1.
    CalcLinks.OpenGVSTemp = [](int IdIstok, int IdKontur, int IdNetwork) { ShowRezhimGVS(nullptr, IdIstok, IdKontur, IdNetwork); };
    RegisterCardWindow(QStringLiteral("TPeremDatForm"), MakeCard<TPeremDatForm>);
    ObjTypes()[obPeremuchka].PassportClass = MakeCard<TPeremDatForm>;
    RegisterCardWindow(QStringLiteral("TRegulDHDatForm"), MakeCard<TRegulDHDatForm>);
    ObjTypes()[obRegulDH].PassportClass = MakeCard<TRegulDHDatForm>;
    RegisterCardWindow(QStringLiteral("TBackKlapanForm"), MakeCard<TBackKlapanForm>);
    ObjTypes()[obBackKlapan].PassportClass = MakeCard<TBackKlapanForm>;
    RegisterCardWindow(QStringLiteral("TSchetDatForm"), MakeCard<TSchetDatForm>);
    ObjTypes()[obSchetchik].PassportClass = MakeCard<TSchetDatForm>;
    RegisterCardWindow(QStringLiteral("TTkDatForm"), MakeCard<TTkDatForm>);
    ObjTypes()[obTKam].PassportClass = MakeCard<TTkDatForm>;
    RegisterCardWindow(QStringLiteral("TPNSDatForm"), MakeCard<TPNSDatForm>);
    ObjTypes()[obPNS].PassportClass = MakeCard<TPNSDatForm>;
    InstallChamberValveCard();
}
