/*
 * Lays out the card of a switching device as two tabs of fields and two of journals, and ties the
 * plain fields to the kind row through one table. The reference lists join the card as parts, so
 * they load and write their own fields outside that table. The journals wait for the card's own
 * load step, because their owner is the link target and its ids are not known in the constructor.
 * After a save the scheme element re-reads the kind row, which is how its symbol picks up the new
 * switch state.
 */
#include "internal_schemes/cards/EL_Commutator_Passport.h"
#include "cards/electric/journals/ElJournalGrid.h"
#include "internal_schemes/cards/EL_Passports.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

TEl_Commutator_PasspForm::TEl_Commutator_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    // Comes first because it hides the note panel and sets the shared texts; the tabs then take
    // the main area below the name.
    SetUpElectricCard(*this, QStringLiteral("Коммутационный аппарат"));
    PageControl = ElCardTabs(*this);
    QFormLayout *main = ElCardPage(PageControl, QStringLiteral("Главная"));
    DBEdit1 = ElTextRow(main, "Марка");
    IsSwitchCB = new QCheckBox(QStringLiteral("Включен"), main->parentWidget());
    main->addRow(IsSwitchCB);
    // A list row registers itself with the card under its field name, here Tip. It must therefore
    // stay out of the table below, or the same field would have two writers.
    Types = ElListRow(*this, main, "Тип", QStringLiteral("TElectricCommAppForm"), "Tip");
    DBEdit3 = ElNumberRow(main, "Uн, кВ");
    DBEdit2 = ElNumberRow(main, "Iн, A");
    DBEdit9 = ElNumberRow(main, "U рабочее, кВ");
    DBEdit5 = ElNumberRow(main, "I динам., A");
    DBEdit10 = ElNumberRow(main, "Iкз, A");
    DBEdit11 = ElTextRow(main, "Завод изготовитель");
    DBEdit12 = ElTextRow(main, "Заводской номер");
    DBEdit13 = ElDigitsRow(main, "Год выпуска");
    DBEdit4 = ElDateRow(main, "Дата установки");
    DBEdit6 = ElDateRow(main, "Дата демонтажа");
    DBEdit7 = ElDateRow(main, "Дата посл. ремонта");
    DBEdit14 = ElDateRow(main, "Дата посл. испытания");
    Privods = ElListRow(*this, main, "Тип привода", QStringLiteral("TElectricCommAppPrivodsForm"), "TipPrivod");
    QFormLayout *dop = ElCardPage(PageControl, QStringLiteral("Доп. инфо"));
    DBMemo2 = ElMemoRow(dop, "Сведения о перемещении");
    DBMemo3 = ElMemoRow(dop, "Заземляющие ножи");
    DBEdit8 = ElTextRow(dop, "Исполнитель");
    Prin = ElPrinRow(*this, dop);
    DBMemo1 = ElMemoRow(dop, "Примечание");
    // The two grids get a provisional owner here and stay unread until LoadOwn.
    RZVST = ElJournalPage(PageControl, QStringLiteral("РЗиА"), TElJournal::Relay, "RZVST");
    DamagesVST = ElJournalPage(PageControl, QStringLiteral("Повреждения"), TElJournal::Damages, "DamagesVST");
    // Pairs each control with its column. The numbers in the control names follow neither the rows
    // nor the columns (DBEdit3 is Unom, DBEdit2 is Inom), so check a change against the field name
    // and the label. The label repeats the row's caption.
    BindKindFields({{DBEdit1, "Marka", TCardFieldKind::Text, "Марка"},
                  {IsSwitchCB, "IsSwitch", TCardFieldKind::Check, "Включен"},
                  {DBEdit3, "Unom", TCardFieldKind::Float, "Uн, кВ"},
                  {DBEdit2, "Inom", TCardFieldKind::Float, "Iн, A"},
                  {DBEdit9, "Ur", TCardFieldKind::Float, "U рабочее, кВ"},
                  {DBEdit5, "Idin", TCardFieldKind::Float, "I динам., A"},
                  {DBEdit10, "Ikz", TCardFieldKind::Float, "Iкз, A"},
                  {DBEdit11, "Zavod", TCardFieldKind::Text, "Завод изготовитель"},
                  {DBEdit12, "ZavNumber", TCardFieldKind::Text, "Заводской номер"},
                  {DBEdit13, "YearVupusk", TCardFieldKind::Integer, "Год выпуска"},
                  {DBEdit4, "DateSetup", TCardFieldKind::Date, "Дата установки"},
                  {DBEdit6, "DateDemontag", TCardFieldKind::Date, "Дата демонтажа"},
                  {DBEdit7, "DateRemont", TCardFieldKind::Date, "Дата посл. ремонта"},
                  {DBEdit14, "DateTest", TCardFieldKind::Date, "Дата посл. испытания"},
                  {DBMemo2, "PeremInfo", TCardFieldKind::Text, "Сведения о перемещении"},
                  {DBMemo3, "ZemlyaNogiInfo", TCardFieldKind::Text, "Заземляющие ножи"},
                  {DBEdit8, "Executor", TCardFieldKind::Text, "Исполнитель"},
                  {DBMemo1, "Prim", TCardFieldKind::Text, "Примечание"}});
}

void TEl_Commutator_PasspForm::LoadOwn(TClientDataSet &)
{
    // A journal that cannot be read does not stop the card from opening: the helper catches the
    // failure and reports it.
    ElLoadJournals(*this, {RZVST, DamagesVST});
}

void TEl_Commutator_PasspForm::UpdateElement()
{
    // Does nothing for a card opened by ids, which has no element to refresh.
    ElReReadKindRow(*this);
}
