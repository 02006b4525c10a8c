/*
 * Describes the switching record's dialog as a table of rows, each linking a caption and a control
 * to a field of EL_Passp_Switches: three moments, two flags and two texts. TElJournalDialog
 * receives the table and no method is overridden here.
 */
#include "cards/electric/journals/EL_EditSwitch.h"

TEl_EditSwitchForm::TEl_EditSwitchForm(QWidget *Parent)
    : TElJournalDialog(Parent, QStringLiteral("Паспорт: Отключение"), QStringLiteral("EL_Passp_Switches"),
                       {{"Дата/время отключения", "DateOffDTP", TElCtl::DateTime, "DateOff"},
                        {"Дата/время включения", "DateOnDTP", TElCtl::DateTime, "DateOn"},
                        {"Дата/время подачи напряжения", "DateUDTP", TElCtl::DateTime, "DateU"},
                        {"Признак АПВ", "IsAPVCB", TElCtl::Check, "APV"},
                        {"Признак АВР", "IsAVRCB", TElCtl::Check, "AVR"},
                        {"Описание развития события", "InfoMemo", TElCtl::Memo, "Info"},
                        {"Примечание", "DopInfoMemo", TElCtl::Memo, "DopInfo"}})
{
    setObjectName(QStringLiteral("El_EditSwitchForm"));
}
