/*
 * Lets the user compose a notification and hands the result back in CallParams. The constructor
 * lays out the start time, scenario, contact types and message and wires the two buttons. The OK
 * handler validates the entries and fills CallParams only once the checks have passed, so its
 * contents count only after the dialog was accepted. The scenario is carried from one dialog to
 * the next through ParamSet.Disp.LastScenariy.
 */
#include "analysis/damage/DamageCallForm.h"
#include "platform/MessageBox.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDamageCallForm::TDamageCallForm(QWidget *Owner) : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DamageCallForm"));
    setWindowTitle(QStringLiteral("Параметры оповещения"));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    StartCallDTP = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    StartCallDTP->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    form->addRow(QStringLiteral("Начало оповещения"), StartCallDTP);
    ScenariyEdit = new QLineEdit(ParamSet.Disp.LastScenariy, this);
    form->addRow(QStringLiteral("Сценарий оповещения"), ScenariyEdit);
    top->addLayout(form);
    auto *types = new QGroupBox(QStringLiteral("Типы оповещения"), this);
    auto *tl = new QHBoxLayout(types);
    IsPhoneCB = new QCheckBox(QStringLiteral("Телефон"), types);
    IsSMSCB = new QCheckBox(QStringLiteral("СМС"), types);
    IsEmailCB = new QCheckBox(QStringLiteral("Почта"), types);
    for (QCheckBox *c : {IsPhoneCB, IsSMSCB, IsEmailCB}) {
        c->setChecked(true);
        tl->addWidget(c);
    }
    top->addWidget(types);
    top->addWidget(new QLabel(QStringLiteral("Текст сообщения"), this));
    MsgMemo = new QPlainTextEdit(this);
    top->addWidget(MsgMemo, 1);
    auto *bottom = new QHBoxLayout;
    AddressBtn = new QPushButton(QStringLiteral("Адреса"), this);
    AddressBtn->setToolTip(QStringLiteral("Обозначить место всавки адресов абонентов"));
    // Push buttons in a QDialog are auto-default, so Enter in the scenario field would otherwise
    // click one of them.
    AddressBtn->setAutoDefault(false);
    OkBtn = new QPushButton(QStringLiteral("Создать"), this);
    OkBtn->setAutoDefault(false);
    bottom->addWidget(AddressBtn);
    bottom->addStretch();
    bottom->addWidget(OkBtn);
    top->addLayout(bottom);
    connect(AddressBtn, &QPushButton::clicked, this, [this] { AddressBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    resize(460, 360);
}

void TDamageCallForm::AddressBtnClick()
{
    // Text selected in the memo is replaced by the marker. Focus then goes back to the memo so
    // that typing continues behind it.
    MsgMemo->insertPlainText(QStringLiteral("#address#"));
    MsgMemo->setFocus();
}

bool TDamageCallForm::StartFarEnough(const QDateTime &Now, const QDateTime &Start)
{
    // Negative when Start is already past, which fails the test as well. For example, 299 seconds
    // give 4 and are refused, 300 give 5 and pass.
    const qint64 seconds = Now.secsTo(Start);
    return seconds / 60 >= 5; // whole minutes, toward zero
}

void TDamageCallForm::OkBtnClick()
{
    // An empty message or scenario only moves the focus to its field; the time check below is the
    // one that shows a message.
    if (MsgMemo->toPlainText().isEmpty()) {
        MsgMemo->setFocus();
        return;
    }
    if (ScenariyEdit->text().isEmpty()) {
        ScenariyEdit->setFocus();
        return;
    }
    // The clock is read at the click, not when the dialog opened. The start field is prefilled
    // with the opening time, so an untouched start is refused.
    if (!StartFarEnough(QDateTime::currentDateTime(), StartCallDTP->dateTime())) {
        ShowMessage(QStringLiteral("Временной интервал до наступления оповещения должен быть больше 5 минут!"));
        StartCallDTP->setFocus();
        return;
    }
    CallParams.text = MsgMemo->toPlainText();
    CallParams.date = StartCallDTP->dateTime();
    CallParams.scenariy = ScenariyEdit->text();
    CallParams.IsPhone = IsPhoneCB->isChecked();
    CallParams.IsSMS = IsSMSCB->isChecked();
    CallParams.IsEmail = IsEmailCB->isChecked();
    // Stored only on success; a cancelled dialog keeps the earlier scenario.
    ParamSet.Disp.LastScenariy = CallParams.scenariy;
    accept();
}
