/*
 * Supplies the line type captions and fills a combo with the voltage classes, read through the
 * shared dataset.
 */
#include "cards/electric/lines/ElectricLineTypes.h"
#include "platform/ClientDataSet.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>

const QStringList &ElectricLineTypes()
{
    // The position is the stored type code, so new captions belong at the end.
    static const QStringList types = {QStringLiteral("Не задано"), QStringLiteral("КЛ"), QStringLiteral("ВЛ"), QStringLiteral("КВЛ"),
                                      QStringLiteral("ВЛИ")};
    return types;
}

QString ElectricLineTypeCaption(int Tip)
{
    return Tip >= 0 && Tip < ElectricLineTypes().size() ? ElectricLineTypes()[Tip] : QString();
}

void AddUClassItems(QComboBox *Combo)
{
    TWaitScope wait;
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    TCloseOnExit closer{dop};
    DM->AppServer(QStringLiteral("EL_UClasses"), {0, 0});
    dop.Open();
    TField &id = dop.FieldByName("Id");
    TField &u = dop.FieldByName("U");
    // Items are appended to whatever Combo already holds; their text follows the default locale.
    for (dop.First(); !dop.Eof(); dop.Next())
        Combo->addItem(QLocale().toString(u.AsFloat()), id.AsInteger());
}
