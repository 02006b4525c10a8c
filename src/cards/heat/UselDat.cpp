/*
 * Adds a note, bound to the DopInfo field, below the rows of the pipe equipment card, then spreads
 * the card's editors over three access rights.
 */
#include "cards/heat/UselDat.h"
#include "shell/access/AccRules.h"
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

TUselDatForm::TUselDatForm(QWidget *Owner) : TPipeEquipCard(Owner, obUsel)
{
    resize(480, 400);
    Options.FocusName = true;
    DBMemo1 = new QPlainTextEdit(MainPage);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo1);
    Bind(DBMemo1, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
}

void TUselDatForm::ApplyAccessOwn()
{
    // The rights are looked up under Dat_TK_ names, so changing those also changes this card.
    SetAccess({NameEdit}, GetAccType(QStringLiteral("Dat_TK_Cap"), IdKontur));
    SetAccess({DBMemo1, DateBEdit, DateEEdit}, GetAccType(QStringLiteral("Dat_TK_DopInfo"), IdKontur));
    SetAccess({GeoEdit}, GetAccType(QStringLiteral("Dat_TK_Params"), IdKontur));
}
