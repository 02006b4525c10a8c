/*
 * Describes the service record's dialog as a table of captions, controls and fields of
 * EL_Passp_Servise, with the work kinds given as a fixed list of items. TElJournalDialog does the
 * work on the set that RecordSet returns.
 */
#include "cards/electric/journals/EL_EditService.h"
#include "shell/server/ClientDataModul.h"

TEl_EditServiceForm::TEl_EditServiceForm(QWidget *Parent)
    : TElJournalDialog(Parent, QStringLiteral("Обслуживание"), QStringLiteral("EL_Passp_Servise"),
                       {{"Дата", "DateDTP", TElCtl::Date, "Date"},
                        {"Вид", "VidCB", TElCtl::Choice, "Vid",
                         {QStringLiteral("Текущий и средний"), QStringLiteral("Техническое обслуживание"), QStringLiteral("Другой")}},
                        {"Содержание работ", "InfoMemo", TElCtl::Memo, "Info"},
                        {"Провел", "ExecutorEdit", TElCtl::Edit, "Executor"},
                        {"Примечание", "DopInfoMemo", TElCtl::Memo, "DopInfo"}})
{
    setObjectName(QStringLiteral("El_EditServiceForm"));
}

// Reading the record replaces whatever cdsDop held, so no caller may keep using that set across
// this dialog.
TClientDataSet &TEl_EditServiceForm::RecordSet() const
{
    return DM->cdsDop;
}
