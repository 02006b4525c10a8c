/*
 * Fills the table from which cards are made by class name and sets the hooks that open them. A
 * maker just constructs a card; the opener then calls Init, with an element or with plain ids, and
 * shows the card last, so one that fails to load is deleted before it appears. Cards opened for an
 * element go through the manager of its scheme, while the valve card opened by ids has no manager.
 */
#include "internal_schemes/cards/GostCardsInstall.h"
#include "internal_schemes/cards/BasePassports.h"
#include "internal_schemes/cards/EL_Commutator_Passport.h"
#include "internal_schemes/cards/EL_Line_Passport.h"
#include "internal_schemes/cards/EL_Passports.h"
#include "internal_schemes/cards/EL_Point_Passport.h"
#include "internal_schemes/cards/ESP_IST_HolVoda_Passport.h"
#include "internal_schemes/cards/ESP_IST_Passports.h"
#include "internal_schemes/cards/EL_Text_Passport.h"
#include "internal_schemes/cards/EL_TransfU_Passport.h"
#include "internal_schemes/cards/GostPassportsManager.h"
#include "internal_schemes/cards/TKS_PNS_Passport.h"
#include "internal_schemes/cards/TKS_Pipe_Passport.h"
#include "internal_schemes/cards/TKS_Pipe_Result.h"
#include "internal_schemes/cards/TKS_Point_Passport.h"
#include "internal_schemes/cards/TKS_RegDH_Passport.h"
#include "internal_schemes/cards/TKS_Reg_Passport.h"
#include "internal_schemes/cards/TKS_Small_Passports.h"
#include "internal_schemes/cards/TKS_Usel_Passport.h"
#include "internal_schemes/cards/TKS_Zad_Passport.h"
#include "internal_schemes/elements/ThermalElements.h"
#include "internal_schemes/model/GostSchemeHost.h"
#include "internal_schemes/model/GostSchemeObject.h"
#include "model/SchemZadLinks.h"
#include "platform/core/TextError.h"
#include "shell/Globals.h"

namespace {

// Turns a card class into a function of one common signature, so the class must have a constructor
// taking owner, manager and view mode. The owner passed is null: no owner widget will delete the
// card, and an opener that fails before showing it has to do so itself.
template <class Card>
TGostCardMaker GostCardMakerOf()
{
    return [](TGostPassportsManager *AParent, bool ViewMode) -> TGostBasePassportForm * { return new Card(nullptr, AParent, ViewMode); };
}

// The card may have been hidden along with its window by HideEverything, so it is shown before it
// is raised and activated.
void BringCardForward(TGostBasePassportForm *Card)
{
    Card->show();
    Card->raise();
    Card->activateWindow();
}

} // namespace

// The strings are lookup keys: NewGostCard gets the same text from the element's card class, or
// from the literal in the valve opener below, so a key and its users must change together.
void InstallGostCards()
{
    RegisterGostCard(QStringLiteral("TTKS_ZadForm"), GostCardMakerOf<TTKS_ZadForm>());
    RegisterGostCard(QStringLiteral("TTKS_UselForm"), GostCardMakerOf<TTKS_UselForm>());
    RegisterGostCard(QStringLiteral("TTKS_BackKlapanForm"), GostCardMakerOf<TTKS_BackKlapanForm>());
    RegisterGostCard(QStringLiteral("TTKS_ShaibaForm"), GostCardMakerOf<TTKS_ShaibaForm>());
    RegisterGostCard(QStringLiteral("TTKS_CapHoleForm"), GostCardMakerOf<TTKS_CapHoleForm>());
    RegisterGostCard(QStringLiteral("TEl_Predohranitel_PasspForm"), GostCardMakerOf<TEl_Predohranitel_PasspForm>());
    RegisterGostCard(QStringLiteral("TEl_TransfI_PasspForm"), GostCardMakerOf<TEl_TransfI_PasspForm>());
    RegisterGostCard(QStringLiteral("TEl_PriborUchet_PasspForm"), GostCardMakerOf<TEl_PriborUchet_PasspForm>());
    RegisterGostCard(QStringLiteral("TEl_Marshrutizator_PasspForm"), GostCardMakerOf<TEl_Marshrutizator_PasspForm>());
    RegisterGostCard(QStringLiteral("TEl_Text_PasspForm"), GostCardMakerOf<TEl_Text_PasspForm>());
    RegisterGostCard(QStringLiteral("TEl_Point_Passport"), GostCardMakerOf<TEl_Point_Passport>());
    RegisterGostCard(QStringLiteral("TEl_Line_PasspForm"), GostCardMakerOf<TEl_Line_PasspForm>());
    RegisterGostCard(QStringLiteral("TEl_Commutator_PasspForm"), GostCardMakerOf<TEl_Commutator_PasspForm>());
    RegisterGostCard(QStringLiteral("TEl_TransfU_PasspForm"), GostCardMakerOf<TEl_TransfU_PasspForm>());
    RegisterGostCard(QStringLiteral("TTKS_PipeForm"), GostCardMakerOf<TTKS_PipeForm>());
    RegisterGostCard(QStringLiteral("TTKS_PNSForm"), GostCardMakerOf<TTKS_PNSForm>());
    RegisterGostCard(QStringLiteral("TTKS_PipeResForm"), GostCardMakerOf<TTKS_PipeResForm>());
    RegisterGostCard(QStringLiteral("TTKS_PointForm"), GostCardMakerOf<TTKS_PointForm>());
    RegisterGostCard(QStringLiteral("TTKS_RegForm"), GostCardMakerOf<TTKS_RegForm>());
    RegisterGostCard(QStringLiteral("TTKS_RegDHForm"), GostCardMakerOf<TTKS_RegDHForm>());
    RegisterGostCard(QStringLiteral("TESP_IST_KotelForm"), GostCardMakerOf<TESP_IST_KotelForm>());
    RegisterGostCard(QStringLiteral("TESP_IST_TeploobmenForm"), GostCardMakerOf<TESP_IST_TeploobmenForm>());
    RegisterGostCard(QStringLiteral("TESP_IST_DatchikForm"), GostCardMakerOf<TESP_IST_DatchikForm>());
    RegisterGostCard(QStringLiteral("TESP_IST_BakForm"), GostCardMakerOf<TESP_IST_BakForm>());
    RegisterGostCard(QStringLiteral("TIstok_UniForm"), GostCardMakerOf<TIstok_UniForm>());
    RegisterGostCard(QStringLiteral("TESP_IST_HolVodaForm"), GostCardMakerOf<TESP_IST_HolVodaForm>());
    GostOpenCard = [](TGostSchemeObject &Obj, const QString &CardClass, bool ViewOnly) {
        // An element without a parent has no manager: the search below is skipped and the card is
        // made unlisted. The search compares both id and class, so one element may have cards of
        // different classes open at once.
        TGostPassportsManager *m = Obj.Parent() ? Obj.Parent()->PassportsManager() : nullptr;
        // A card of the element open already comes forward: two cards could overwrite each other's save.
        for (int i = 0; m && i < m->Count(); ++i)
            if (TGostBasePassportForm *open = m->Passport(i); open->Id == Obj.Id() && open->CardClass == CardClass) {
                BringCardForward(open);
                return;
            }
        // A null result ends the opening quietly, with nothing shown.
        TGostBasePassportForm *card = NewGostCard(CardClass, m, ViewOnly);
        if (!card)
            return;
        try {
            // Init may throw when the card already exists. Deleting it runs the destructor, which
            // also takes it off the manager's list, and the rethrow leaves the report to the
            // caller.
            card->Init(&Obj);
        } catch (...) {
            delete card;
            throw;
        }
        card->show();
    };
    GostOpenValveCard = [](int Id, int IdObject, int IdNetwork, int IdSchem, int IdTK, int TypeInd) {
        // With a null manager the card joins no window's list, so it is not hidden or destroyed
        // with a scheme window, and no search for an open card is made: each call builds a new
        // one.
        TGostBasePassportForm *card = NewGostCard(QStringLiteral("TTKS_ZadForm"), nullptr, false);
        try {
            card->Init(Id, IdObject, IdNetwork, IdSchem, IdTK, TypeInd);
        } catch (...) {
            delete card;
            throw;
        }
        card->show();
    };
    SchemZadLinks.ShowSchemZadPassport = [](int Id, int IdTK, int IdNetwork, int IdObject) {
        // The last two ids change places here: the hook receives network then object, GetPassport
        // takes object then network. All are plain ints, so the compiler would not notice a
        // mix-up.
        TIstok_ZadObj::GetPassport(Id, IdTK, IdObject, IdNetwork);
    };
}
