/*
 * Edits a group record, whose source and network are chosen from lists fetched from the server.
 * FormShow first reads the record, if there is one, and then calls FillLists with the two ids,
 * because an id can be selected only once its item exists. Ids travel as item data, so Save reads
 * them back with currentData() and not from the captions. btnOkClick checks the name, runs Save
 * and accepts the dialog if the record was stored.
 */
#include "heatlosses/EditVirtualTeploPoteriGroup.h"
#include "heatlosses/VirtualTeploPoteriData.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

TEditVirtualTeploPoteriGroupForm::TEditVirtualTeploPoteriGroupForm(QWidget *Parent) : TEditDialog(Parent)
{
    setObjectName(QStringLiteral("TEditVirtualTeploPoteriGroupForm"));
    setWindowTitle(QStringLiteral("Группа"));
    const auto edit = [this](const char *Name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(Name));
        return e;
    };
    CapEdit = edit("CapEdit");
    IstoksCB = new QComboBox(this);
    IstoksCB->setObjectName(QStringLiteral("IstoksCB"));
    NetworksCB = new QComboBox(this);
    NetworksCB->setObjectName(QStringLiteral("NetworksCB"));
    TipSeteiCB = new QComboBox(this);
    TipSeteiCB->setObjectName(QStringLiteral("TipSeteiCB"));
    TipSeteiCB->addItems(VirtualTipSetiNames());
    HoursEdit = edit("HoursEdit");
    TempGEdit = edit("TempGEdit");
    KGruntEdit = edit("KGruntEdit");
    TempHVEdit = edit("TempHVEdit");
    TempPomEdit = edit("TempPomEdit");
    TempTonEdit = edit("TempTonEdit");
    PrimEdit = edit("PrimEdit");
    MakeDigitsField(HoursEdit);
    for (QLineEdit *e : {TempGEdit, KGruntEdit, TempHVEdit, TempPomEdit, TempTonEdit})
        MakeFloatField(e);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование"), CapEdit);
    form->addRow(QStringLiteral("Источник"), IstoksCB);
    form->addRow(QStringLiteral("Сеть"), NetworksCB);
    form->addRow(QStringLiteral("Тип сетей"), TipSeteiCB);
    form->addRow(QStringLiteral("Количество часов работы"), HoursEdit);
    form->addRow(QStringLiteral("Температура грунта на оси заложения, °С"), TempGEdit);
    form->addRow(QStringLiteral("Коэф. теплопроводности грунта"), KGruntEdit);
    form->addRow(QStringLiteral("Температура холодной воды, °С"), TempHVEdit);
    form->addRow(QStringLiteral("Температура воздуха в помещении, °С"), TempPomEdit);
    form->addRow(QStringLiteral("Температура воздуха в тоннеле, °С"), TempTonEdit);
    form->addRow(QStringLiteral("Примечание"), PrimEdit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
    setMinimumWidth(460);
}

void TEditVirtualTeploPoteriGroupForm::FormShow()
{
    // The wait object belongs to the lambda, so it is destroyed when loading ends, also when an
    // exception cuts it short.
    RunShowingErrors([this] {
        TWaitScope wait;
        // Defaults for a new group: -1 matches the entry for no source, and 0 selects the first
        // network unless one has that id.
        int idIstok = -1, idNetwork = 0;
        if (Id != 0) {
            ReadVirtualRecord(Id, 0, 2, [&](TClientDataSet &ds) {
                CapEdit->setText(ds.FieldByName("Caption").AsString());
                // A null field must become -1 to select the entry for no source.
                idIstok = ds.FieldByName("IdIstok").IsNull() ? -1 : ds.FieldByName("IdIstok").AsInteger();
                idNetwork = ds.FieldByName("IdNetwork").AsInteger();
                TipSeteiCB->setCurrentIndex(ds.FieldByName("TipSeti").AsInteger());
                HoursEdit->setText(VirtualNumberText(ds.FieldByName("Hours").Value()));
                TempGEdit->setText(VirtualNumberText(ds.FieldByName("TempG").Value()));
                TempHVEdit->setText(VirtualNumberText(ds.FieldByName("TempHV").Value()));
                KGruntEdit->setText(VirtualNumberText(ds.FieldByName("KGrunt").Value()));
                TempPomEdit->setText(VirtualNumberText(ds.FieldByName("TempPom").Value()));
                TempTonEdit->setText(VirtualNumberText(ds.FieldByName("TempTon").Value()));
                PrimEdit->setText(ds.FieldByName("DopInfo").AsString());
            });
        }
        FillLists(idIstok, idNetwork);
    });
}

void TEditVirtualTeploPoteriGroupForm::FillLists(int IdIstok, int IdNetwork)
{
    // Clearing first means a repeated call does not double the entries. The entry for no source
    // carries -1 as data, the same value Save writes for it.
    IstoksCB->clear();
    IstoksCB->addItem(QStringLiteral("не задан"), -1);
    // Both kinds go into one list, one after the other. The item keeps the id but not the kind.
    for (TObjType kind : {obKotel, obCTP}) {
        int type = ObjectsManadger->GetObjsArray(kind).TypeInd;
        TClientDataSet &ds = DM->cdsPotrInfo;
        // Both passes use the same dataset, so it is closed before the request and opened again to
        // read the new rows.
        ds.Close();
        DM->AppServer(QStringLiteral("GetNames"), {0, 0, VarRef(type), 0, QStringLiteral("%%"), QStringLiteral("%%")});
        ds.Open();
        TCloseOnExit closer{ds};
        for (; !ds.Eof(); ds.Next())
            IstoksCB->addItem(ds.FieldByName("Caption").AsString(), ds.FieldByName("Id").AsInteger());
    }
    // findData returns -1 for an id that is not in the list, and max turns that into index 0. An
    // unknown source thus shows as not set, and saving would store -1.
    IstoksCB->setCurrentIndex(std::max(0, IstoksCB->findData(IdIstok)));
    NetworksCB->clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("NetWorkTypes"), {0, 0});
    ds.Open();
    TCloseOnExit closer{ds};
    for (; !ds.Eof(); ds.Next())
        NetworksCB->addItem(ds.FieldByName("Caption").AsString(), ds.FieldByName("Id").AsInteger());
    // An id without a match selects the first network. If the list is empty, nothing is selected
    // and Save writes 0.
    NetworksCB->setCurrentIndex(std::max(0, NetworksCB->findData(IdNetwork)));
}

void TEditVirtualTeploPoteriGroupForm::btnOkClick()
{
    // Three ways lead on from here. An empty name leaves saved false, so its own message is
    // followed by the general one. An error already shown by RunShowingErrors returns at once,
    // without a second message. Otherwise the result of Save decides.
    bool saved = false;
    if (CapEdit->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не указано наименование!"));
        CapEdit->setFocus();
    } else if (!RunShowingErrors([this, &saved] { saved = Save(); })) {
        return; // the conversion error was shown; the dialog stays
    }
    if (saved)
        accept();
    else
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}

bool TEditVirtualTeploPoteriGroupForm::Save()
{
    // Code 2 addresses the existing record, as in FormShow; code 1 is used when Id is 0.
    return SaveVirtualRecord(Id, 0, Id != 0 ? 2 : 1, [this](TClientDataSet &ds) {
        ds.FieldByName("Caption").SetAsString(CapEdit->text());
        // Without a current item the data is invalid and toInt() would give 0, which is not the
        // value for no source, so -1 is set explicitly.
        ds.FieldByName("IdIstok").SetAsInteger(IstoksCB->currentData().isValid() ? IstoksCB->currentData().toInt() : -1);
        ds.FieldByName("IdNetwork").SetAsInteger(NetworksCB->currentData().toInt());
        // An empty choice has index -1; it is stored as 0, the first type.
        ds.FieldByName("TipSeti").SetAsInteger(std::max(0, TipSeteiCB->currentIndex()));
        WriteVirtualNumber(ds.FieldByName("Hours"), HoursEdit->text());
        WriteVirtualNumber(ds.FieldByName("TempG"), TempGEdit->text());
        WriteVirtualNumber(ds.FieldByName("TempHV"), TempHVEdit->text());
        WriteVirtualNumber(ds.FieldByName("KGrunt"), KGruntEdit->text());
        WriteVirtualNumber(ds.FieldByName("TempPom"), TempPomEdit->text());
        WriteVirtualNumber(ds.FieldByName("TempTon"), TempTonEdit->text());
        ds.FieldByName("DopInfo").SetAsString(PrimEdit->text());
    });
}
