/*
 * Describes the damage record's dialog as a table: each row ties a caption and a named control of
 * a given kind to one field of EL_Passp_Damages. TElJournalDialog receives the whole table, so a
 * field is added by adding a row.
 */
#include "cards/electric/journals/EL_EditDamage.h"

TEl_EditDamageForm::TEl_EditDamageForm(QWidget *Parent)
    : TElJournalDialog(Parent, QStringLiteral("Паспорт: Повреждение"), QStringLiteral("EL_Passp_Damages"),
                       {{"Дата/время обнаружения", "DateDTP", TElCtl::DateTime, "Date"},
                        {"Дата/время устранения", "DateEndDTP", TElCtl::DateTime, "DateEnd"},
                        {"Обнаружил/Виновник", "FounderEdit", TElCtl::Edit, "Founder"},
                        {"Устранил", "ExecutorEdit", TElCtl::Edit, "Executor"},
                        {"Описание повреждения", "InfoMemo", TElCtl::Memo, "Info"},
                        {"Примечание", "DopInfoMemo", TElCtl::Memo, "DopInfo"}})
{
    setObjectName(QStringLiteral("El_EditDamageForm"));
}
