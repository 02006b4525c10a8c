/*
 * Builds the defect record's dialog from a table of rows, each joining a caption, a control name,
 * a control kind and a field of EL_Passp_Defects. TElJournalDialog works from that table; nothing
 * is overridden here.
 */
#include "cards/electric/journals/EL_EditDefect.h"

TEl_EditDefectForm::TEl_EditDefectForm(QWidget *Parent)
    : TElJournalDialog(Parent, QStringLiteral("Паспорт: Дефект"), QStringLiteral("EL_Passp_Defects"),
                       {{"Дефект", "DefectEdit", TElCtl::Edit, "Defect"},
                        {"Дата обнаружения", "DateOpenDTP", TElCtl::DateTime, "DateOpen"},
                        {"Дата устранения", "DateCloseDTP", TElCtl::DateTime, "DateClose"},
                        {"Исполнитель", "ExecutorEdit", TElCtl::Edit, "Executor"},
                        {"Описание", "InfoMemo", TElCtl::Memo, "Info"},
                        {"Примечание", "DopInfoMemo", TElCtl::Memo, "DopInfo"}})
{
    setObjectName(QStringLiteral("El_EditDefectForm"));
}
