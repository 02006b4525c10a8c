/*
 * Keeps tables of card makers by window name and of read-ahead functions by name or element kind,
 * and connects them to the model through ElemWindowLinks. InstallCards gives the common card only
 * to names and kinds still vacant, while RegisterCardWindow replaces what is there, so a specific
 * card may register under a name before or after it.
 */
#include "cards/common/CardRegistry.h"
#include "cards/common/CommonElemCard.h"
#include "cards/common/VLPassportForm.h"
#include "model/SchemObjects.h"
#include "model/elements/ElemSupport.h"
#include "schemcore/ObjTypeParams.h"
#include <QHash>

namespace {

// Created on the first call, so a registration made during static initialization elsewhere finds a
// live table.
QHash<QString, TCardMaker> &CardMakers()
{
    static QHash<QString, TCardMaker> makers;
    return makers;
}

QHash<QString, TCardReadsAhead> &CardReadsAhead()
{
    static QHash<QString, TCardReadsAhead> reads;
    return reads;
}

QHash<int, TCardReadsAhead> &PassportReadsAhead()
{
    static QHash<int, TCardReadsAhead> reads;
    return reads;
}

TVLPassport *MakeCommonElemCard(QWidget *Owner)
{
    return new TCommonElemCard(Owner);
}

// The card names the element classes ask for by the active network.
const char *const kCommonCardNames[] = {"TUselDatForm",    "TUselDrainDatForm", "TZadDatForm",    "TZadHydroDatForm",
                                        "TRegulDatForm",   "TRegulHydroDatForm", "TPotrForm",     "TPotrHydroForm",
                                        "TPotrDrainForm",  "TPotrTKOForm",      "TPotrElectroForm"};

} // namespace

void RegisterCardWindow(const QString &Name, TCardMaker Maker, TCardReadsAhead ReadsAhead)
{
    CardMakers().insert(Name, std::move(Maker));
    // A replacement without reads must also drop the old entry, or opening the new card would send
    // its predecessor's reads.
    if (ReadsAhead)
        CardReadsAhead().insert(Name, ReadsAhead);
    else
        CardReadsAhead().remove(Name);
}

void RegisterPassportReadsAhead(TObjType Type, TCardReadsAhead ReadsAhead)
{
    PassportReadsAhead().insert(int(Type), ReadsAhead);
}

TVLPassport *NewCardWindow(const QString &Name, QWidget *Owner)
{
    const auto it = CardMakers().constFind(Name);
    // An empty maker counts as no card, since calling an empty std::function throws.
    return it == CardMakers().constEnd() || !*it ? nullptr : (*it)(Owner);
}

bool CardWindowRegistered(const QString &Name)
{
    return CardMakers().contains(Name);
}

void InstallCards()
{
    for (const char *name : kCommonCardNames)
        if (!CardWindowRegistered(QString::fromLatin1(name)))
            RegisterCardWindow(QString::fromLatin1(name), MakeCommonElemCard);
    // The links consult the tables when called, so cards registered later are found too.
    ElemWindowLinks.NewCard = [](const QString &Form, QWidget *Owner) { return NewCardWindow(Form, Owner); };
    ElemWindowLinks.CardReadsAhead = [](const QString &Form, const TSchemObject &Obj) {
        // An empty form name means a card made by the kind's PassportClass, so the reads are
        // looked up by kind; a missing key yields a null pointer and nothing is sent.
        const TCardReadsAhead reads = Form.isEmpty() ? PassportReadsAhead().value(int(Obj.ObjType())) : CardReadsAhead().value(Form);
        if (reads)
            reads(TVLPassportForm::IdsOf(Obj));
    };
    // The network kinds: from the consumer to the cable line.
    for (int t = obPotr; t <= obEL_KabLine; ++t) {
        TObjTypeParams &type = ObjTypes()[TObjType(t)];
        if (!type.PassportClass)
            type.PassportClass = MakeCommonElemCard;
    }
}
