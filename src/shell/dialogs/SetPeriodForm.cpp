/*
 * Lets the user pick a begin and an end date and closes as accepted only when they are in order.
 * The constructor starts both pickers on today's date and wires the buttons; OkBtnClick compares
 * the dates and either accepts or shows a message and leaves the form open for correction. The
 * cancel button rejects without checking.
 */
#include "shell/dialogs/SetPeriodForm.h"
#include "platform/MessageBox.h"
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TSetPeriodForm::TSetPeriodForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("SetPeriodForm"));
    setWindowTitle(QStringLiteral("Период действия"));
    // CustomizeWindowHint drops the default caption buttons, leaving only the title.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const QDate today = QDate::currentDate();
    DateBDTP = new QDateEdit(today, this);
    DateEDTP = new QDateEdit(today, this);
    for (QDateEdit *d : {DateBDTP, DateEDTP}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    DateBDTP->setObjectName(QStringLiteral("DateBDTP"));
    DateEDTP->setObjectName(QStringLiteral("DateEDTP"));
    form->addRow(QStringLiteral("c"), DateBDTP);
    form->addRow(QStringLiteral("по"), DateEDTP);
    top->addLayout(form);
    auto *buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    for (QPushButton *b : {OkBtn, CancelBtn}) {
        b->setToolTip(QStringLiteral("Записать изменения и закрыть форму"));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
}

void TSetPeriodForm::OkBtnClick()
{
    // Equal dates pass, so a one-day period is valid: 05.03 to 05.03 is accepted, 05.03 to 04.03
    // is refused.
    if (DateEDTP->date() < DateBDTP->date()) {
        ShowMessage(QStringLiteral("Начальное значение периода не должно превышать конечное!"));
        return;
    }
    accept();
}
