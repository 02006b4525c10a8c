/*
 * Sets up three small cards in their constructors alone: one narrows the valve card by hiding
 * rows, the others add one or two bound fields to the base card. None overrides loading or saving.
 */
#include "internal_schemes/cards/TKS_Small_Passports.h"
#include "cards/common/ValveSideFrame.h"
#include "platform/NumberFields.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

TTKS_BackKlapanForm::TTKS_BackKlapanForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TTKS_ZadForm(Owner, AParent, _ViewMode)
{
    setWindowTitle(QStringLiteral("Обратный клапан"));
    // Neither the working flag nor the opening: their controls stay as loaded and are never written.
    MainLayout->setRowVisible(IsWorkPCB, false);
    // The opening sits in the side frame's own layout, not in MainLayout. The slider's parent is
    // the widget holding slider, edit and per cent sign, so hiding its row removes all three.
    if (auto *form = qobject_cast<QFormLayout *>(Side->layout()))
        form->setRowVisible(StepPTB->parentWidget(), false);
}

TTKS_ShaibaForm::TTKS_ShaibaForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    setWindowTitle(QStringLiteral("Шайба дроссельная"));
    DiamEdit = new QLineEdit(MainPanel);
    MakeFloatField(DiamEdit);
    DBEdit6 = new QLineEdit(MainPanel);
    CardDateEdit(DBEdit6);
    MainLayout->addRow(QStringLiteral("Диаметр, мм"), DiamEdit);
    MainLayout->addRow(QStringLiteral("Дата установки"), DBEdit6);
    Bind(DiamEdit, false, QStringLiteral("Diam"), TCardFieldKind::Float, QStringLiteral("Диаметр, мм"));
    Bind(DBEdit6, false, QStringLiteral("Data"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
}

TTKS_CapHoleForm::TTKS_CapHoleForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    setWindowTitle(QStringLiteral("Заглушка"));
    DateEdit = new QLineEdit(MainPanel);
    CardDateEdit(DateEdit);
    MainLayout->addRow(QStringLiteral("Дата установки"), DateEdit);
    // The column is Date here but Data on the washer card above; the two names are not
    // interchangeable.
    Bind(DateEdit, false, QStringLiteral("Date"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
}
