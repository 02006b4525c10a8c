#include "cards/common/CardRegistry.h"
#include "cards/common/CommonElemCard.h"
#include "model/elements/ElemSupport.h"
#include "schemcore/ObjTypeParams.h"
#include <QHash>

namespace {

QHash<QString, TCardMaker> &CardMakers()
{
    static QHash<QString, TCardMaker> makers;
    return makers;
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

void RegisterCardWindow(const QString &Name, TCardMaker Maker)
{
    CardMakers().insert(Name, std::move(Maker));
}

TVLPassport *NewCardWindow(const QString &Name, QWidget *Owner)
{
    const auto it = CardMakers().constFind(Name);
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
    ElemWindowLinks.NewCard = [](const QString &Form, QWidget *Owner) { return NewCardWindow(Form, Owner); };
    // The network kinds: from the consumer to the cable line.
    for (int t = obPotr; t <= obEL_KabLine; ++t) {
        TObjTypeParams &type = ObjTypes()[TObjType(t)];
        if (!type.PassportClass)
            type.PassportClass = MakeCommonElemCard;
    }
}
