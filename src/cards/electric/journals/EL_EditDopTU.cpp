/*
 * Sets up the dialog of an additional condition by passing TElTURecordDialog the mode base 10 and
 * a table of bound controls.
 */
#include "cards/electric/journals/EL_EditDopTU.h"
#include "platform/NumberFields.h"
#include <QLineEdit>

TEl_EditDopTUForm::TEl_EditDopTUForm(QWidget *Parent)
    : TElTURecordDialog(Parent, QStringLiteral("Паспорт: Дополнительное тех. условие"), 10,
                        {{"Срок выполнения", "SrokDTP", TElCtl::DateTime, "Srok"},
                         {"Мероприятия", "EventsMemo", TElCtl::Memo, "Events"},
                         {"Срок действия тех условий, лет", "SrokYearsEdit", TElCtl::Edit, "SrokYears"},
                         {"Исполнитель", "ExecutorEdit", TElCtl::Edit, "Executor"},
                         {"Примечание", "DopInfoMemo", TElCtl::Memo, "DopInfo"}})
{
    setObjectName(QStringLiteral("El_EditDopTUForm"));
    // The control is found by name and cast unchecked, so the "SrokYearsEdit" row must keep both
    // its name and its Edit kind.
    MakeDigitsField(static_cast<QLineEdit *>(Control(QStringLiteral("SrokYearsEdit"))));
    resize(328, 286);
}
