/*
 * Runs one card for three jobs, chosen by OperType: 1 makes a new object, 2 edits one, 3 copies
 * one into a variant. FormShow fills the fields and the address frame; btnOkClick then saves in
 * two steps. SaveObject writes the main data and returns an id or a negative code, and SaveDetails
 * writes the address and the journal flag to that object's row. fCreatedId records that the first
 * step succeeded, so a retry after a failed second step does not make another object.
 */
#include "model/forms/ObjEditForm.h"
#include "geo/forms/GetProjectForm.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/AddressLinks.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Button ids are positions in items, and SaveObject sends them to the server as they are, so the
// order of the captions matters. checked must be a valid position, since its button is used
// without a null check.
QGroupBox *RadioGroup(QWidget *owner, const QString &caption, const QStringList &items, QButtonGroup *&group, int checked)
{
    auto *box = new QGroupBox(caption, owner);
    group = new QButtonGroup(box);
    auto *v = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], box);
        group->addButton(r, i);
        v->addWidget(r);
    }
    group->button(checked)->setChecked(true);
    return box;
}

// Positions cdsDop on an object (DB_Objects mode 3 or 5).
void OpenObjectRow(int IdObject, int Mode)
{
    // cdsDop is shared by several queries, so whatever it still holds is closed before the call
    // and the new result opened after it.
    DM->cdsDop.Close();
    DM->AppServer(QStringLiteral("DB_Objects"), {IdObject, 0, 0, 0, 0, 0, -1, Mode});
    DM->cdsDop.Open();
}

} // namespace

TObjEditForm::TObjEditForm(QWidget *parent) : TEditDialog(parent)
{
    setObjectName(QStringLiteral("ObjEditForm"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    CaptionEdit = new QLineEdit(this);
    CaptionEdit->setObjectName(QStringLiteral("CaptionEdit"));
    CaptionEdit->setMinimumWidth(360);
    form->addRow(QStringLiteral("Наименование объекта/варианта"), CaptionEdit);
    DopInfoMemo = new QPlainTextEdit(this);
    DopInfoMemo->setObjectName(QStringLiteral("DopInfoMemo"));
    DopInfoMemo->setMaximumHeight(70);
    form->addRow(QStringLiteral("Примечание"), DopInfoMemo);
    auto *proj = new QHBoxLayout;
    ProjectEdit = new QLineEdit(QStringLiteral("Локальная"), this);
    ProjectEdit->setObjectName(QStringLiteral("ProjectEdit"));
    ProjectEdit->setReadOnly(true);
    // The projection's id travels in this property beside the name shown; SaveObject reads it from
    // here. It is 0 until a projection is loaded or chosen.
    ProjectEdit->setProperty("Tag", 0);
    ProjectBtn = new QToolButton(this);
    ProjectBtn->setObjectName(QStringLiteral("ProjectBtn"));
    ProjectBtn->setText(QStringLiteral("..."));
    ProjectBtn->setToolTip(QStringLiteral("Задать исходную проекцию для объекта"));
    proj->addWidget(ProjectEdit, 1);
    proj->addWidget(ProjectBtn);
    form->addRow(QStringLiteral("Проекция"), proj);
    v->addLayout(form);

    auto *boxes = new QHBoxLayout;
    // Ids 0 to 2 copy by contour and 3 to 4 by source; SaveObject and btnOkClick both rely on that
    // border. The current contour is preselected.
    CopyIstsBox = RadioGroup(this, QStringLiteral("Копировать"),
                             {QStringLiteral("Весь объект"), QStringLiteral("Текущий контур"),
                              QStringLiteral("Текущий контур со вложенными"), QStringLiteral("Текущий источник"),
                              QStringLiteral("Текущий источник с питаемыми")},
                             CopyIstsRG, 1);
    ForThisRoleBox = RadioGroup(this, QStringLiteral("Доступ"),
                                {QStringLiteral("Текущая роль"), QStringLiteral("Роли текущей вложенности"), QStringLiteral("Все роли")},
                                ForThisRoleCBox, 0);
    boxes->addWidget(CopyIstsBox);
    boxes->addWidget(ForThisRoleBox);
    v->addLayout(boxes);
    IsNoDeleteCB = new QCheckBox(QStringLiteral("запрет редактирования в списке"), this);
    IsNoDeleteCB->setObjectName(QStringLiteral("IsNoDeleteCB"));
    v->addWidget(IsNoDeleteCB);
    NetworksCheckLB = new QListWidget(this);
    NetworksCheckLB->setObjectName(QStringLiteral("NetworksCheckLB"));
    NetworksCheckLB->setMaximumHeight(90);
    v->addWidget(new QLabel(QStringLiteral("Типы сетей"), this));
    v->addWidget(NetworksCheckLB);
    IsArmJournalCB = new QCheckBox(QStringLiteral("журнал переключений запорной арматуры"), this);
    IsArmJournalCB->setObjectName(QStringLiteral("IsArmJournalCB"));
    v->addWidget(IsArmJournalCB);
    // The address register's frame when it is installed, else an empty place.
    AddressesFrame = AddressLinks.CreateFrame ? AddressLinks.CreateFrame(this) : new QWidget(this);
    AddressesFrame->setObjectName(QStringLiteral("AddressesFrame"));
    v->addWidget(AddressesFrame);
    v->addLayout(ButtonRow());
    connect(ProjectBtn, &QToolButton::clicked, this, [this] { ProjectBtnClick(); });
}

void TObjEditForm::FormShow()
{
    const bool ok = RunShowingErrors([this] {
        switch (OperType) {
        case 1:
            setWindowTitle(QStringLiteral("Новый объект"));
            CaptionEdit->setText(QStringLiteral("Новый объект"));
            // A new object has nothing to copy from, so the copy choice is closed.
            CopyIstsBox->setEnabled(false);
            NetworksCheckLB->setEnabled(false);
            ProjectBtn->show();
            break;
        case 2:
        case 3: {
            setWindowTitle(OperType == 2 ? QStringLiteral("Редактирование объекта") : QStringLiteral("Новый вариант"));
            OpenObjectRow(Id, 3);
            TClientDataSet &ds = DM->cdsDop;
            if (ds.RecordCount() == 0)
                throw ETextError(QStringLiteral("Объект не найден или недоступен"));
            const QString caption = ds.FieldByName(QStringLiteral("Caption")).AsString();
            // A variant starts from the object's name with a suffix, "A" giving "A(вариант)",
            // because the save can turn down a name that is already taken.
            CaptionEdit->setText(OperType == 2 ? caption : caption + QStringLiteral("(вариант)"));
            DopInfoMemo->setPlainText(ds.FieldByName(QStringLiteral("DopInfo")).AsString());
            ProjectEdit->setProperty("Tag", ds.FieldByName(QStringLiteral("IdSC")).AsInteger());
            // A null projection keeps the "Локальная" set in the constructor.
            if (!ds.FieldByName(QStringLiteral("IdSC")).IsNull())
                ProjectEdit->setText(ds.FieldByName(QStringLiteral("SCCap")).AsString());
            AddrParams = ds.FieldByName(QStringLiteral("AddrParams")).AsString();
            // A variant takes over the name, note, projection and address, but not the two flags.
            // Its address frame is switched off, which makes btnOkClick keep the AddrParams loaded
            // here.
            if (OperType == 2) {
                IsNoDeleteCB->setChecked(ds.FieldByName(QStringLiteral("IsNoDelete")).AsBoolean());
                fLoadedJournal = ds.FieldByName(QStringLiteral("IsARMJournal")).AsBoolean();
                IsArmJournalCB->setChecked(fLoadedJournal);
                CopyIstsBox->setEnabled(false);
                NetworksCheckLB->setEnabled(false);
            } else {
                AddressesFrame->setEnabled(false);
            }
            // The projection can be chosen for a new object only; in the other cases the loaded id
            // is sent back unchanged.
            ProjectBtn->hide();
            break;
        }
        }
        // Closed here because the same dataset is opened again below for the network types.
        DM->cdsDop.Close();
        CallHook(AddressLinks.Fill, AddressesFrame, AddrParams);
        // The frame's own reading right after filling is kept for comparison, not AddrParams: if
        // the frame words the same address differently, that must not count as a change by the
        // user.
        if (AddressLinks.GetParams)
            fShownAddress = AddressLinks.GetParams(AddressesFrame);
        ForThisRoleBox->setEnabled(GetAccType(QStringLiteral("Dat_Obj_Acc")) == 2);
        IsArmJournalCB->setEnabled(GetAccType(QStringLiteral("fn_ArmJournal")) == 2);
        IsNoDeleteCB->setEnabled(false);
        // Has to come after the switch, which loads the flag: an object marked as closed to
        // editing keeps its name.
        CaptionEdit->setReadOnly(OperType == 2 && IsNoDeleteCB->isChecked());
        // The networks offered: all of them, checked, not changeable.
        NetworksCheckLB->clear();
        TClientDataSet &ds = DM->cdsDop;
        DM->AppServer(QStringLiteral("NetWorkTypes"), {0, 0});
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            auto *item = new QListWidgetItem(ds.FieldByName(QStringLiteral("Caption")).AsString(), NetworksCheckLB);
            item->setData(Qt::UserRole, ds.FieldByName(QStringLiteral("Id")).AsInteger());
            // Without this flag the check mark is still drawn, but the user cannot change it.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        ds.Close();
    });
    // An exception may have left the shared dataset open halfway through.
    if (!ok)
        DM->cdsDop.Close();
}

void TObjEditForm::ProjectBtnClick()
{
    // id goes in as the current projection and comes back as the chosen one. If the choice is
    // cancelled, neither the stored id nor the name changes, so they cannot drift apart.
    int id = ProjectEdit->property("Tag").toInt();
    QString caption;
    if (ChooseProjection(this, id, caption)) {
        ProjectEdit->setProperty("Tag", id);
        ProjectEdit->setText(caption);
    }
}

int TObjEditForm::SaveObject(const QString &Networks)
{
    const int idSC = ProjectEdit->property("Tag").toInt();
    const int access = ForThisRoleCBox->checkedId();
    const QString name = CaptionEdit->text();
    const QString note = DopInfoMemo->toPlainText();
    const bool noDelete = IsNoDeleteCB->isChecked();
    switch (OperType) {
    case 1:
        return DM->AppServer(QStringLiteral("DB_Objects"), {0, 0, idSC, access, name, note, noDelete, 1}).toInt();
    case 2: {
        const int r = DM->AppServer(QStringLiteral("DB_Objects"), {Id, 0, idSC, -1, name, note, noDelete, 4}).toInt();
        // The answer serves only as an error sign here; success returns the object's own Id, so an
        // answer of 0 for object 15 gives 15 and btnOkClick can store it in fCreatedId.
        return r >= 0 ? Id : r;
    }
    default: {
        const int copy = CopyIstsRG->checkedId();
        // VarRef needs a variable it can refer to, hence the local copies of the network list and
        // of the contour or source id.
        QString networks = Networks;
        TWaitScope wait;
        // Choices 0 to 2 copy around the active contour, 3 and 4 around the active source, each
        // with its own server call.
        if (copy <= 2) {
            int kontur = ObjectsManadger ? ObjectsManadger->ActiveKontur.Id : -1;
            return DM->AppServer(QStringLiteral("MakeNewObjectByKontur"),
                                 {Id, name, access, note, copy, VarRef(kontur), noDelete, 0, idSC, VarRef(networks)})
                .toInt();
        }
        int istok = ObjectsManadger ? ObjectsManadger->ActiveIstok.Id : -1;
        return DM->AppServer(QStringLiteral("MakeNewObjectByIstok"),
                             {Id, name, access, note, copy, VarRef(istok), noDelete, 0, idSC, VarRef(networks)})
            .toInt();
    }
    }
}

bool TObjEditForm::SaveDetails(int IdObject)
{
    OpenObjectRow(IdObject, 5);
    TClientDataSet &ds = DM->cdsDop;
    // A missing row counts as a failed save: the message is shown and false keeps the card open.
    if (ds.RecordCount() == 0) {
        ds.Close();
        ShowMessage(QStringLiteral("Проблемы при сохранении объекта!"));
        return false;
    }
    ds.Edit();
    // Both fields are set only where they differ from the row just read, so unchanged values are
    // not written.
    if (ds.FieldByName(QStringLiteral("AddrParams")).AsString() != AddrParams)
        ds.FieldByName(QStringLiteral("AddrParams")).SetAsString(AddrParams);
    if (ds.FieldByName(QStringLiteral("IsARMJournal")).AsBoolean() != IsArmJournalCB->isChecked())
        ds.FieldByName(QStringLiteral("IsARMJournal")).SetAsBoolean(IsArmJournalCB->isChecked());
    ds.Post();
    const bool saved = ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы при сохранении объекта!"));
    ds.Close();
    return saved;
}

void TObjEditForm::btnOkClick()
{
    QStringList ids;
    for (int i = 0; i < NetworksCheckLB->count(); ++i)
        ids << NetworksCheckLB->item(i)->data(Qt::UserRole).toString();
    const QString networks = ids.join(QLatin1Char(','));
    // Skipped on a retry after the first step has succeeded, so neither the questions nor
    // SaveObject run twice.
    if (fCreatedId == 0) {
        const int copy = CopyIstsRG->checkedId();
        // The network list, such as "1,2,5", is sent only for a variant, so an empty one matters
        // only there.
        if (OperType == 3 && networks.isEmpty()) {
            ShowMessage(QStringLiteral("Не отмечено ни одного типа сети!"));
            return;
        }
        // Choices 3 and 4 copy from the active source, so one must exist before the server is
        // called.
        if (OperType == 3 && copy >= 3 && (!ObjectsManadger || ObjectsManadger->ActiveIstok.Id <= 0)) {
            ShowMessage(QStringLiteral("Нет активного источника!"));
            return;
        }
        if (ForThisRoleCBox->checkedId() != 0
            && !ShowRequest(QStringLiteral("Данный объект/вариант будет доступен другим ролям! Продолжить?"), true, true))
            return;
        int result = 0;
        try {
            result = SaveObject(networks);
        } catch (const std::exception &e) {
            ShowMessage(OperType == 3 ? QStringLiteral("Произошла ошибка при создании варианта!: \n") + ErrorTextOf(e) : ErrorTextOf(e));
            return;
        }
        // Negative results are refusals: -2 for the limit on the number of objects, -1 for a name
        // in use. The card stays open with fCreatedId still 0, so the next press starts again from
        // the checks.
        if (result == -2) {
            ShowMessage(QStringLiteral("Превышено максимальное количество объектов/вариантов, которые Вы можете создать!\n"
                                       "Обратитесь к админиcтратору."));
            return;
        }
        if (result == -1) {
            ShowMessage(QStringLiteral("Объект с таким наименованием уже существует!"));
            CaptionEdit->setFocus();
            return;
        }
        // Made (or saved): from here on only the second write is repeated.
        fCreatedId = result;
        // After an accepted card the caller finds the new object's id here; an edit keeps the one
        // it had.
        if (OperType != 2)
            Id = result;
    }
    // The frame's choice once the user changed it, unless the frame is off (a variant keeps its
    // object's address) or has none.
    if (AddressLinks.GetParams && AddressesFrame->isEnabled()) {
        const QString params = AddressLinks.GetParams(AddressesFrame);
        if (!params.isEmpty() && params != fShownAddress)
            AddrParams = params;
    }
    // Stays false if SaveDetails throws, so the card closes only after both steps have succeeded.
    bool saved = false;
    RunShowingErrors([&] { saved = SaveDetails(fCreatedId); });
    if (saved)
        accept();
}
