/*
 * Builds and runs a modal card from the common element card, the shared building pages, a list of
 * network layers and a tab of device readings. A change of address drives the rest: the pages get
 * the new address first, then the layer list is refilled and the readings tab shown or hidden.
 * Ticks in the layer list reach the server at once, while CheckOwn and SaveLinked pass the card's
 * save on to the pages. The server fills datasets that belong to DM and are shared, so the methods
 * here close them after reading.
 */
#include "cards/map/BuildingForm.h"
#include "cards/common/BuildingPages.h"
#include "cards/common/CardPrint.h"
#include "cards/common/CardRegistry.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/common/PassImagesFrame.h"
#include "model/ElemPersistence.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/SocketConnection.h"
#include "platform/core/IntegrationBus.h"
#include "print/report/VLReportShablon.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order is fixed by position: DispEdits[i] shows kDispFields[i], and the constructor's rows
// array lists its labels in the same order. Index 4, t_Otop_pod, lands in the "на входе:" edit of
// the heating temperatures, so a field added or moved here needs the same change there.
const char *const kDispFields[] = {"p_Otop_pod", "p_Otop_obr", "p_GVS_pod", "p_GVS_obr", "t_Otop_pod",
                                   "t_Otop_obr", "t_GVS_pod",  "t_GVS_obr", "g_Otop_pod", "g_GVS_pod"};
// Used both to show the picker and to write the hour sent to the server, so the two agree. Minutes
// are dropped: a picker standing at 14:45 asks for hour 14.
const QString kDispFormat = QStringLiteral("dd-MM-yyyy hh");

} // namespace

TBuildingForm::TBuildingForm(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("TBuildingForm"));
    setWindowTitle(QStringLiteral("Паспорт: Строение"));
    // Modal and not kept on top; freed by its opener.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    resize(395, 569);
    // No name, no source, no needs-checking mark, no user parameters.
    NameEdit->hide();
    // The layout keeps the row's label as a widget of its own, so hiding the edit alone would
    // leave the label behind.
    if (QWidget *label = MainLayout->labelForField(NameEdit))
        label->hide();
    IstBtn->hide();
    NeedCheckCB->hide();
    // removeTab takes a page off the tabs without deleting it, so pointers to these pages stay
    // valid and MainPage can be placed again below. Each index is looked up anew because a removal
    // shifts the ones after it.
    PageControl->removeTab(PageControl->indexOf(UtochnenieTS));
    PageControl->removeTab(PageControl->indexOf(ElemDopParamsFrame1));
    PageControl->removeTab(PageControl->indexOf(MainPage));
    // The address and the period above the pages.
    auto *top = qobject_cast<QVBoxLayout *>(layout());
    top->insertWidget(1, MainPage);

    // Has to exist before the group box below, whose parent is Pages->BuildTS, and before
    // AddressChanged, which hands the address to it.
    Pages = new TBuildingPages(this, PageControl, 0, BuildingPagesKind(QStringLiteral("TBuildingForm")));
    InNetworksGB = new QGroupBox(QStringLiteral("Присутствует в сетях"), Pages->BuildTS);
    auto *nets = new QVBoxLayout(InNetworksGB);
    InNetworksLB = new QListWidget(InNetworksGB);
    InNetworksLB->setMaximumHeight(90);
    nets->addWidget(InNetworksLB);
    Pages->BuildLayout->insertWidget(0, InNetworksGB);

    PriborsTS = new QWidget(PageControl);
    auto *pribors = new QVBoxLayout(PriborsTS);
    auto *identRow = new QHBoxLayout;
    identRow->addWidget(new QLabel(QStringLiteral("Идентификатор:"), PriborsTS));
    IdentDBEdit = new QLineEdit(PriborsTS);
    IdentDBEdit->setReadOnly(true);
    identRow->addWidget(IdentDBEdit);
    DispDatePic = new QDateTimeEdit(QDateTime::currentDateTime(), PriborsTS);
    DispDatePic->setDisplayFormat(kDispFormat);
    identRow->addWidget(DispDatePic);
    RefreshDispSB = new QToolButton(PriborsTS);
    RefreshDispSB->setText(QStringLiteral("Обновить"));
    RefreshDispSB->setToolTip(QStringLiteral("Обновить показания с приборов"));
    identRow->addWidget(RefreshDispSB);
    pribors->addLayout(identRow);
    const struct
    {
        const char *group, *label;
    } rows[] = {{"Напоры - отопление (м):", "подающая: (P3)"},         {"Напоры - отопление (м):", "обратная: (P4)"},
                {"Напоры - ГВС (м):", "подающая: (P7)"},               {"Напоры - ГВС (м):", "обратная: (P13)"},
                {"Температуры - отопление (°С):", "на входе:"},       {"Температуры - отопление (°С):", "на выходе:"},
                {"Температуры - ГВС (°С):", "на входе:"},             {"Температуры - ГВС (°С):", "на выходе:"},
                {"Расход в подающей магистрали: т/ч:", "отопление:"}, {"Расход в подающей магистрали: т/ч:", "ГВС:"}};
    QFormLayout *form = nullptr;
    QString group;
    // A new box starts whenever the group text differs from the row before, so rows of one group
    // must stand together. The first row always differs from the empty text, which sets form
    // before its first use. The ten rows give five boxes.
    for (const auto &r : rows) {
        if (group != QString::fromUtf8(r.group)) {
            group = QString::fromUtf8(r.group);
            auto *box = new QGroupBox(group, PriborsTS);
            form = new QFormLayout(box);
            pribors->addWidget(box);
        }
        auto *edit = new QLineEdit(PriborsTS);
        edit->setReadOnly(true);
        form->addRow(QString::fromUtf8(r.label), edit);
        DispEdits << edit;
    }
    pribors->addStretch();
    PageControl->insertTab(2, PriborsTS, QStringLiteral("С приборов"));
    // Hidden until AddressChanged gets a real address.
    PageControl->setTabVisible(PageControl->indexOf(PriborsTS), false);

    // itemChanged also fires when code sets a tick. Without the fFilling test, filling the list
    // would ask the user to create a consumer for each layer that is already ticked.
    connect(InNetworksLB, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!fFilling)
            InNetworksLBClickCheck(item);
    });
    connect(RefreshDispSB, &QToolButton::clicked, this, [this] { RefreshDispSBClick(); });

    Options.CheckName = false;
    Options.HasAddress = true;
    Options.AccessBeforeLoad = true;
    Options.RefreshOnSave = false;
    Options.FocusName = false;
    Options.ApplySchemaText = QStringLiteral("Проблемы с записью данных по потребителю (Схема)!");
    Options.ApplyInfoText = Options.ApplySchemaText;
    Options.AccessKey = QStringLiteral("Dat_Potr_Caption");
}

// True only after accept(), which OkBtnClick calls once the save has succeeded.
bool TBuildingForm::ExecModal()
{
    return exec() == QDialog::Accepted;
}

TDate TBuildingForm::DateB() const
{
    return CardDateToDays(DateBEdit->displayText());
}

TDate TBuildingForm::DateE() const
{
    return CardDateToDays(DateEEdit->displayText());
}

// A failed save leaves the window open with what was typed, so the user can correct it and try
// again.
void TBuildingForm::OkBtnClick()
{
    if (SaveData())
        accept();
    else
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}

// Ends ExecModal with false. Layer ticks confirmed before this have already been sent to the
// server.
void TBuildingForm::CancelBtnClick()
{
    reject();
}

void TBuildingForm::ApplyAccessOwn()
{
    const int caption = GetAccType(Options.AccessKey, IdKontur);
    SetAccess({AddressBtn, DelAddressSB, AddressEdit, DateBEdit, DateEEdit}, caption);
    if (caption < 2)
        AddressEdit->setEnabled(false);
}

// An address below 1 means none is set: the readings tab, the layer list and the identifier are
// emptied or hidden. Otherwise the order matters, since Ident() and Editable() are asked of the
// pages after they have been given the address.
void TBuildingForm::AddressChanged()
{
    const int address = TElemCardForm::IdAddress();
    Pages->SetIdAddress(address, IdKontur);
    const int pribors = PageControl->indexOf(PriborsTS);
    if (address < 1) {
        PageControl->setTabVisible(pribors, false);
        PageControl->setCurrentWidget(PassImagesFrame1);
        InNetworksLB->clear();
        IdentDBEdit->clear();
        return;
    }
    LoadInNetworks();
    IdentDBEdit->setText(Pages->Ident());
    PageControl->setTabVisible(pribors, true);
    // The readings follow the building's key, not the card's access step.
    PriborsTS->setEnabled(Pages->Editable());
    PageControl->setCurrentWidget(Pages->BuildTS);
}

// A layer is ticked when its cCount is above zero, so 2 gives a tick and 0 none. The layer's id is
// kept in the item's user data, where InNetworksLBClickCheck finds it. Closing the dataset and
// clearing fFilling stand outside RunShowingErrors, so they also happen after a reported failure.
void TBuildingForm::LoadInNetworks()
{
    fFilling = true;
    InNetworksLB->clear();
    TClientDataSet &b = DM->cdsBuilding;
    b.Close();
    int address = TElemCardForm::IdAddress();
    RunShowingErrors([&] {
        DM->AppServer(QStringLiteral("BuildingInfo"), {VarRef(address), 0, 0, 3});
        b.Open();
        for (b.First(); !b.Eof(); b.Next()) {
            auto *item = new QListWidgetItem(b.FieldByName("Caption").AsString(), InNetworksLB);
            item->setData(Qt::UserRole, b.FieldByName("Id").AsInteger());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(b.FieldByName("cCount").AsInteger() > 0 ? Qt::Checked : Qt::Unchecked);
        }
    });
    b.Close();
    fFilling = false;
}

// The item already carries its new state here, so that state tells what the user wants. A refused
// question, a failed creation or a failed read of the ids puts the former state back.
void TBuildingForm::InNetworksLBClickCheck(QListWidgetItem *Item)
{
    const int network = Item->data(Qt::UserRole).toInt();
    const int address = TElemCardForm::IdAddress();
    // Guarded by fFilling because setCheckState fires itemChanged again: taking back a refused
    // tick would otherwise run the delete branch.
    auto setChecked = [&](bool On) {
        fFilling = true;
        Item->setCheckState(On ? Qt::Checked : Qt::Unchecked);
        fFilling = false;
    };
    if (Item->checkState() == Qt::Checked) {
        if (!ShowRequest(QStringLiteral("Создать потребитель с текущим адресом в выбранном слое сетей?"))) {
            setChecked(false);
            return;
        }
        int id = fId;
        // Stays 0 both when the server answers 0 and when the call fails, so the one test below
        // covers both.
        int made = 0;
        RunShowingErrors([&] { made = DM->AppServer(QStringLiteral("BuildingInfo"), {VarRef(id), network, address, 4}).toInt(); });
        if (made == 0) {
            setChecked(false);
            ShowRequest(QStringLiteral("Ошибка создания потребителя в выбранном слое сетей?"), true, false);
            return;
        }
        // Consumer id first, network second: consumer 51 made in layer 7 is kept as {51, 7}, and
        // the deletion below looks it up by 51.
        fNewPotrs.push_back({made, network});
        return;
    }
    if (!ShowRequest(QStringLiteral("Удалить потребители с текущим адресом в выбранном слое сетей?"))) {
        setChecked(true);
        return;
    }
    // The ids are copied out and the dataset closed before the first deletion, so no deletion runs
    // while the shared dataset is being walked.
    QVector<int> ids;
    TClientDataSet &b = DM->cdsBuilding;
    const bool read = RunShowingErrors([&] {
        b.Close();
        DM->AppServer(QStringLiteral("BuildingInfo"), {address, network, 0, 7});
        b.Open();
        TCloseOnExit closing{b};
        for (b.First(); !b.Eof(); b.Next())
            ids << b.FieldByName("Id").AsInteger();
    });
    if (!read) {
        setChecked(true);
        return;
    }
    TSchemObjectsArr *potrs = ObjectsManadger ? ObjectsManadger->Objects(obPotr) : nullptr;
    // Each id has its own RunShowingErrors, so one failure does not stop the others. The id also
    // leaves fNewPotrs, which only has an effect for consumers made in this window.
    for (int id : ids) {
        fNewPotrs.removeIf([id](const std::pair<int, int> &p) { return p.first == id; });
        RunShowingErrors([&] {
            if (TSchemObject *p = potrs ? potrs->Find(id) : nullptr) {
                p->DeleteObj(false);
                potrs->Del(p);
                return;
            }
            // A consumer not loaded here is deleted on the server only.
            int gone = id;
            DoQuery(gone, network, IdKontur, ObjTypes()[obPotr].TypeInd, dqDelete);
        });
    }
    if (MainServices.UpdateSchemWindows)
        MainServices.UpdateSchemWindows();
}

void TBuildingForm::RefreshDispSBClick()
{
    ShowWait();
    QString dateText = DispDatePic->dateTime().toString(kDispFormat);
    const QString ident = IdentDBEdit->text().trimmed();
    if (ident.isEmpty() || ident == QLatin1String("0")) {
        HideWait();
        ShowMessage(QStringLiteral("Отсутствует идентификатор (MUID)"));
        return;
    }
    TClientDataSet &s = DM->cdsSpisok;
    QString failure;
    try {
        s.Close();
        TCloseOnExit closing{s};
        DM->AppServer(QStringLiteral("GetDispValues"),
                      {1, ident, VarRef(Agregat), TServerArg{QVariant(dateText), [&dateText](const QVariant &v) { dateText = v.toString(); }}});
        s.Open();
        // An empty answer, an absent field or a null gives an empty text, so old readings do not
        // stay beside new ones. When the request throws, the edits keep what they showed before.
        QStringList texts;
        for (const char *f : kDispFields) {
            const TField *field = s.IsEmpty() ? nullptr : s.FindField(QLatin1String(f));
            texts << (field && !field->IsNull() ? field->AsString() : QString());
        }
        for (int i = 0; i < DispEdits.size(); ++i)
            DispEdits[i]->setText(texts.value(i));
    } catch (const EServerError &e) {
        qWarning("GetDispValues: %s", qPrintable(e.Text()));
        failure = e.Text().startsWith(BusUnreachablePrefix()) ? QStringLiteral("Не удается подключиться к Веб Сервису")
                                                                : QStringLiteral("Ошибка выполнения запроса на интеграционной шине");
    } catch (const std::exception &e) {
        qWarning("GetDispValues: %s", e.what());
        failure = QStringLiteral("Ошибка обработки данных \"Вельмор\"");
    }
    // The error text is kept until here so that the wait window is gone before the message
    // appears.
    HideWait();
    if (!failure.isEmpty())
        ShowMessage(failure);
}

bool TBuildingForm::CheckOwn()
{
    return Pages->PrepareSave();
}

bool TBuildingForm::SaveLinked()
{
    return Pages->SaveBuildingInfo();
}

// Takes the texts from the controls, so edits not yet saved are printed too. Without an address
// only NameMemo is filled. The commissioning date is printed only if it reads as a day above zero,
// and KadastrEdit may be null.
std::unique_ptr<TReportShablon> TBuildingForm::Report()
{
    QMap<QString, QString> t;
    t[QStringLiteral("NameMemo")] = AddressEdit->text();
    if (TElemCardForm::IdAddress() > 0) {
        t[QStringLiteral("BuildYear")] = Pages->YearEdit->text();
        t[QStringLiteral("Value")] = Pages->ObemEdit->text();
        t[QStringLiteral("Area")] = Pages->AreaEdit->text();
        t[QStringLiteral("DateIn")] = CardDateToDays(Pages->DateVvodEdit->displayText()) > 0 ? Pages->DateVvodEdit->text() : QString();
        t[QStringLiteral("DogovorNumber")] = Pages->DogNumberEdit->text();
        t[QStringLiteral("People")] = Pages->NumPeopleEdit->text();
        t[QStringLiteral("Prin")] = Pages->PrinCBox->currentText();
        t[QStringLiteral("Kadastr")] = Pages->KadastrEdit ? Pages->KadastrEdit->text() : QString();
        t[QStringLiteral("DopInfo")] = Pages->BuildDopInfoMemo->toPlainText();
    }
    return CardReport(QStringLiteral("TBuildingForm"), windowTitle(), t, {});
}

void TBuildingForm::PrintBtnClick()
{
    RunShowingErrors([&] { Report()->Preview(); });
}

// The name must match the object name set in the constructor. The cast goes through TElemCardForm
// because the form has a second base, TBuildingCard.
void InstallBuildingCard()
{
    RegisterCardWindow(QStringLiteral("TBuildingForm"),
                       [](QWidget *Owner) -> TVLPassport * { return static_cast<TElemCardForm *>(new TBuildingForm(Owner)); });
}
