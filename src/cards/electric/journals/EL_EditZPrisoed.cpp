/*
 * Sets up the connection request dialog from a table of controls and adds what the table cannot
 * express: numeric input, a preselected category and the grid of stages. The table pairs each
 * control with a field of the record, while the stages pass through the base class as a single
 * text field. Loading and saving therefore need no code here beyond naming that grid and its
 * field.
 */
#include "cards/electric/journals/EL_EditZPrisoed.h"
#include "cards/electric/journals/ElJsonGrid.h"
#include "platform/NumberFields.h"
#include <QComboBox>
#include <QLineEdit>

// The base 20 gives the modes by addition: 21 creates, 22 reads and edits, 23 deletes. The
// journal's TuDef(20) lists with 20 and deletes with 23, so the two bases must change together.
TEl_EditZPrisoedForm::TEl_EditZPrisoedForm(QWidget *Parent)
    : TElTURecordDialog(Parent, QStringLiteral("Паспорт: Заявка на техническое присоединение"), 20,
                        {{"Дата", "DateDTP", TElCtl::Date, "Date"},
                         {"Заявитель", "DeclarerFIOEdit", TElCtl::Edit, "DeclarerFIO"},
                         {"Телефон", "DeclarerPhoneEdit", TElCtl::Edit, "DeclarerPhone"},
                         {"Адрес места нахождения заявителя", "DeclarerAddressMemo", TElCtl::Memo, "DeclarerAddress"},
                         {"Категория надежности", "EPUCategoryCB", TElCtl::Choice, "EPUCategory", {QStringLiteral("первая"), QStringLiteral("вторая"), QStringLiteral("третья")}},
                         {"Количество точек присоединения", "NumPointsEdit", TElCtl::Edit, "NumPoints"},
                         {"Заявленная мощность (точка 1), МВт", "N1PowerEdit", TElCtl::Edit, "N1Power"},
                         {"Заявленная мощность (точка 2), МВт", "N2PowerEdit", TElCtl::Edit, "N2Power"},
                         {"Характер нагрузки", "HarakterEdit", TElCtl::Edit, "Harakter"},
                         {"Необходимость наличия аварийной и техн-ой брони", "NeedBronCB", TElCtl::Check, "NeedBron"},
                         {"Примечание", "DopInfoMemo", TElCtl::Memo, "DopInfo"},
                         {"Наименование энергопринимающих устройств", "EPUCaptionsMemo", TElCtl::Memo, "EPUCaptions"},
                         {"Адрес места нахождения энергопринимающих устройств", "EPUAddressMemo", TElCtl::Memo, "EPUAddress"},
                         {"Величина и обоснование технологического минимума", "TehMinMemo", TElCtl::Memo, "TehMin"},
                         {"Гарантирующий поставщик электроэнергии", "PostavzhikEdit", TElCtl::Edit, "Postavzhik"},
                         {"Вечерний коэффициент", "EveningKoefEdit", TElCtl::Edit, "EveningKoef"},
                         {"Причина", "ReasonMemo", TElCtl::Memo, "Reason"}})
{
    setObjectName(QStringLiteral("El_EditZPrisoedForm"));
    // The casts are unchecked, so a name listed here or in the next loop must stay declared as
    // TElCtl::Edit in the table above.
    for (const char *n : {"N1PowerEdit", "N2PowerEdit", "EveningKoefEdit"})
        MakeFloatField(static_cast<QLineEdit *>(Control(QLatin1String(n))));
    for (const char *n : {"NumPointsEdit", "PostavzhikEdit"})
        MakeDigitsField(static_cast<QLineEdit *>(Control(QLatin1String(n))));
    // Index 0 is "первая"; the cast relies on the control being declared as TElCtl::Choice.
    static_cast<QComboBox *>(Control(QStringLiteral("EPUCategoryCB")))->setCurrentIndex(0);
    // Must be created here, since LoadOwn and WriteOwn hand the pointer to the base without a
    // test.
    StagesGrid = new TElJsonGrid(this, QStringLiteral("Stages"),
                                 {{"Этап", "Stage", 80},
                                  {"План. срок проектирования", "SrProekt", 120},
                                  {"План. срок введения", "SrVvod", 110},
                                  {"Макс мощность, кВт", "Power", 110, true},
                                  {"Категория надежности", "Category", 120}},
                                 QStringLiteral("Добавить точку присоединения"), QStringLiteral("Удалить выбранную точку присоединения"));
    PlaceGrid(StagesGrid, QStringLiteral("Сроки проектирования и введения в эксплуатацию"));
    resize(631, 626);
}
