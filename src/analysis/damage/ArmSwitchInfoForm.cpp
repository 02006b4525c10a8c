/*
 * Edits one valve switching event. The boxes hold the reason, the person, the actual date and the
 * note, while the ids, openings and flags live in the form's public fields. A caller sets either
 * those fields or the Id of a stored event before showing the dialog, and the first show reads a
 * stored event over them. On "Готово" SaveEvent sends what EventJson gathers from both places, and
 * the dialog closes only if that succeeds.
 */
#include "analysis/damage/ArmSwitchInfoForm.h"
#include "analysis/damage/ArmSwitchData.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/Globals.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

void FillArmSwitchReasons(QComboBox *Box, const QString &None)
{
    // The id goes into the item's data, where LoadEvent finds a reason by it and EventJson and the
    // journal's filter read it back.
    Box->addItem(None, 0);
    TClientDataSet &ds = DM->cdsDop;
    // Closes the shared data set on leaving the function, also when the server call throws, so
    // that the next user finds it free.
    TCloseOnExit closing{ds};
    ds.Close();
    DM->AppServer(QStringLiteral("ArmSwitchReasons"), {0, 0});
    ds.Open();
    const TField &id = ds.FieldByName("Id"), &cap = ds.FieldByName("Caption");
    for (ds.First(); !ds.Eof(); ds.Next())
        Box->addItem(cap.AsString(), id.AsInteger());
    Box->setCurrentIndex(0);
}

TArmSwitchInfoForm::TArmSwitchInfoForm(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("Событие переключения"));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    ReasonCB = new QComboBox(this);
    form->addRow(QStringLiteral("Причина"), ReasonCB);
    MasterEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Мастер"), MasterEdit);
    DateFactCB = new QCheckBox(QStringLiteral("Дата факт. переключения"), this);
    form->addRow(DateFactCB);
    auto *dateRow = new QWidget(this);
    auto *dl = new QHBoxLayout(dateRow);
    dl->setContentsMargins(0, 0, 0, 0);
    DateFactDTP = new QDateTimeEdit(QDateTime::currentDateTime(), dateRow);
    DateFactDTP->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    DateFactDTP->setCalendarPopup(true);
    NowBtn = new QToolButton(dateRow);
    NowBtn->setText(QStringLiteral("..."));
    NowBtn->setToolTip(QStringLiteral("Установить текущие дату и время"));
    dl->addWidget(DateFactDTP, 1);
    dl->addWidget(NowBtn);
    form->addRow(dateRow);
    top->addLayout(form);

    auto *states = new QGroupBox(QStringLiteral("Степень открытия, %"), this);
    auto *sl = new QHBoxLayout(states);
    OldEdit = new QLineEdit(states);
    NewEdit = new QLineEdit(states);
    // The openings come from the caller or the journal; here they can only be swapped, not typed.
    for (QLineEdit *e : {OldEdit, NewEdit})
        e->setReadOnly(true);
    SwapBtn = new QToolButton(states);
    SwapBtn->setText(QStringLiteral("<->"));
    SwapBtn->setToolTip(QStringLiteral("Поменять местами значения состояний"));
    SwapBtn->setVisible(false);
    sl->addWidget(new QLabel(QStringLiteral("Предыдущее состояние"), states));
    sl->addWidget(OldEdit);
    sl->addWidget(SwapBtn);
    sl->addWidget(new QLabel(QStringLiteral("Новое состояние"), states));
    sl->addWidget(NewEdit);
    top->addWidget(states);
    top->addWidget(new QLabel(QStringLiteral("Дополнительная информация"), this));
    InfoMemo = new QPlainTextEdit(this);
    top->addWidget(InfoMemo, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    // Keeps Enter in one of the edits from storing the event or cancelling it.
    OkBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    top->addLayout(buttons);

    // The reasons must be in the box before LoadEvent tries to select the stored one.
    FillArmSwitchReasons(ReasonCB, QStringLiteral("не указано"));
    // The check box starts off and sends no signal for that, so the row is hidden by hand once;
    // later changes arrive through toggled.
    dateRow->setVisible(false);
    connect(DateFactCB, &QCheckBox::toggled, dateRow, &QWidget::setVisible);
    connect(NowBtn, &QToolButton::clicked, this, [this] { DateFactDTP->setDateTime(QDateTime::currentDateTime()); });
    connect(SwapBtn, &QToolButton::clicked, this, [this] {
        // The fields are swapped and not the texts, because EventJson reads the fields.
        std::swap(OldSost, NewSost);
        ShowStates();
    });
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        if (SaveEvent())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TArmSwitchInfoForm::SetCanChange(bool Value)
{
    SwapBtn->setVisible(Value);
}

void TArmSwitchInfoForm::showEvent(QShowEvent *Event)
{
    // Loading again at a later show would overwrite what the user has entered. The flag is set
    // first, so a load that fails is not repeated either.
    if (!fLoaded) {
        fLoaded = true;
        LoadEvent();
    }
    QDialog::showEvent(Event);
}

// For a new event (Id 0) nothing is read and the openings set by the caller are shown. A stored id
// that returns no record also leaves the fields as they are.
void TArmSwitchInfoForm::LoadEvent()
{
    if (Id > 0) {
        TClientDataSet &ds = DM->cdsDop;
        TCloseOnExit closing{ds};
        ds.Close();
        int id = Id;
        DM->AppServer(QStringLiteral("ArmSwitchJournal"), {VarRef(id), QString(), 2});
        ds.Open();
        if (!ds.IsEmpty()) {
            IdArm = ds.FieldByName("IdArm").AsInteger();
            IdTK = ds.FieldByName("IdTK").AsInteger();
            IdObject = ds.FieldByName("IdObject").AsInteger();
            const int reason = ReasonCB->findData(ds.FieldByName("IdReason").AsInteger());
            // A reason no longer in the book gives -1, and the "none" entry stays chosen.
            if (reason >= 0)
                ReasonCB->setCurrentIndex(reason);
            const double date = ds.FieldByName("DateFact").AsFloat();
            // A date of 0 means not given: the editor offers the present moment, while the check
            // box below stays off, so 0 is sent back.
            DateFactDTP->setDateTime(date > 0 ? SerialToDateTime(date) : QDateTime::currentDateTime());
            // Rounded to the nearest per cent, so that a stored 0.29 is saved back as 0.29.
            OldSost = ArmPercentOf(ds.FieldByName("OldSost").AsFloat());
            NewSost = ArmPercentOf(ds.FieldByName("NewSost").AsFloat());
            InSchem = ds.FieldByName("InSchem").AsBoolean();
            IsPod = ds.FieldByName("IsPod").AsBoolean();
            InfoMemo->setPlainText(ds.FieldByName("DopInfo").AsString());
            MasterEdit->setText(ds.FieldByName("FIOFact").AsString());
            DateFactCB->setChecked(date > 0);
        }
    }
    ShowStates();
}

void TArmSwitchInfoForm::ShowStates()
{
    OldEdit->setText(QString::number(OldSost));
    NewEdit->setText(QString::number(NewSost));
}

QString TArmSwitchInfoForm::EventJson() const
{
    TArmSwitchEventData e;
    e.IdArm = IdArm;
    e.IdTK = IdTK;
    e.IdObject = IdObject;
    // The user sent is the current one, also when a stored event is edited.
    e.IdUser = CurrUserId;
    e.Reason = ReasonCB->currentData().toInt();
    e.FIOFact = MasterEdit->text();
    // The editor always holds some date, so the check box alone decides whether it counts.
    e.DateFact = DateFactCB->isChecked() ? DateTimeToSerial(DateFactDTP->dateTime()) : 0;
    e.OldSost = OldSost;
    e.NewSost = NewSost;
    e.Info = InfoMemo->toPlainText();
    e.InSchem = InSchem;
    e.IsPod = IsPod;
    return ArmSwitchEventJson(e);
}

bool TArmSwitchInfoForm::SaveEvent()
{
    // A refusal here returns false before anything is sent, and the dialog stays open for the date
    // to be entered.
    if (!DateFactCB->isChecked() && !ShowRequest(QStringLiteral("Не указана дата фактического переключения. Продолжить?")))
        return false;
    try {
        // The call may change the id through VarRef. It is copied back only after success, so a
        // failed new event keeps Id 0 and can be sent again as new.
        int id = Id;
        DM->AppServer(QStringLiteral("ArmSwitchJournal"), {VarRef(id), EventJson(), 1});
        Id = id;
    } catch (const std::exception &e) {
        // The cause goes to the log and the user gets a short message; returning false keeps the
        // dialog open with its entries.
        qWarning("switching event not stored: %s", e.what());
        ShowMessage(QStringLiteral("Ошибка сохранения!"));
        return false;
    }
    return true;
}
