/*
 * Edits the header record of a loss table through the server procedure NormUchTeploPoteriList.
 * FormShow loads an existing record over the constructor's defaults, and for TableId 0 the
 * defaults stay. btnOkClick runs Store, which checks the laying years before it contacts the
 * server, then writes the fields and accepts the dialog. The four combo boxes are loaded and
 * stored by item index, so the order of their name lists is part of the stored data.
 */
#include "heatlosses/EditPotTable.h"
#include "heatlosses/NormPoteriData.h"
#include "heatlosses/VirtualTeploPoteriData.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TEditPotTable::TEditPotTable(QWidget *Owner, int TableId_) : TEditDialog(Owner), TableId(TableId_)
{
    setObjectName(QStringLiteral("TEditPotTable"));
    setWindowTitle(QStringLiteral("Таблица тепловых потерь"));
    const auto edit = [this](const char *Name, const QString &Text = QString()) {
        auto *e = new QLineEdit(Text, this);
        e->setObjectName(QString::fromLatin1(Name));
        return e;
    };
    const auto combo = [this](const char *Name, const QStringList &Items) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(Name));
        c->addItems(Items);
        return c;
    };
    CapEdit = edit("CapEdit");
    ProklCB = combo("ProklCB", NormProklNames());
    // The starting choice for a new table. No handler is connected yet, so the temperature label
    // is not set here.
    ProklCB->setCurrentIndex(1);
    GodMinEdit = edit("GodMinEdit");
    GodMaxEdit = edit("GodMaxEdit");
    ChasMinEdit = edit("ChasMinEdit", QStringLiteral("0"));
    ChasMaxEdit = edit("ChasMaxEdit", QStringLiteral("8784"));
    for (QLineEdit *e : {GodMinEdit, GodMaxEdit, ChasMinEdit, ChasMaxEdit})
        MakeDigitsField(e);
    TempEdit = edit("TempEdit", QStringLiteral("0"));
    MakeFloatField(TempEdit);
    TempLabel = new QLabel(this);
    TipTemperCB = combo("TipTemperCB", NormTipTemperNames());
    TipTableCB = combo("TipTableCB", NormTipTableNames());
    TipPoteriCB = combo("TipPoteriCB", NormTipPoteriNames());
    DopInfoEdit = edit("DopInfoEdit");

    // Puts two edits side by side in a titled box. They were created as children of the dialog;
    // adding them to the box's layout makes the box their parent.
    const auto range = [this](const QString &Caption, QLineEdit *From, QLineEdit *To) {
        auto *g = new QGroupBox(Caption, this);
        auto *l = new QHBoxLayout(g);
        l->addWidget(new QLabel(QStringLiteral("с :"), g));
        l->addWidget(From);
        l->addWidget(new QLabel(QStringLiteral("по :"), g));
        l->addWidget(To);
        return g;
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование:"), CapEdit);
    form->addRow(QStringLiteral("Тип прокладки:"), ProklCB);
    form->addRow(range(QStringLiteral("Период закладки"), GodMinEdit, GodMaxEdit));
    form->addRow(range(QStringLiteral("Период работы системы, час"), ChasMinEdit, ChasMaxEdit));
    form->addRow(TempLabel, TempEdit);
    form->addRow(QStringLiteral("Тип темп-ры:"), TipTemperCB);
    form->addRow(QStringLiteral("Тип таблицы:"), TipTableCB);
    form->addRow(QStringLiteral("Тип потерь:"), TipPoteriCB);
    form->addRow(QStringLiteral("Доп. инфо:"), DopInfoEdit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
    // Keeps the caption of the temperature field in step with the laying type, both when the user
    // changes it and when FormShow loads another index.
    connect(ProklCB, &QComboBox::currentIndexChanged, this, [this] { UpdateTempLabel(); });
}

void TEditPotTable::UpdateTempLabel()
{
    // Indexes 0 and 1 give the ground caption, 2 and above the air caption. An empty choice, index
    // -1, also counts as ground.
    TempLabel->setText(ProklCB->currentIndex() < 2 ? QStringLiteral("Температура грунта, °С:") : QStringLiteral("Температура воздуха, °С:"));
}

void TEditPotTable::FormShow()
{
    if (TableId != 0) {
        QVariant id = TableId;
        // Code 12 asks for the existing record here, and Store uses it again to save that record;
        // a new table is saved with 13.
        ReadDopRecord([&] { DM->AppServer(QStringLiteral("NormUchTeploPoteriList"), {VarRef(id), 0, 12, false}); }, [this](TClientDataSet &ds) {
            CapEdit->setText(ds.FieldByName("Cap").AsString());
            ProklCB->setCurrentIndex(ds.FieldByName("TipProkl").AsInteger());
            GodMinEdit->setText(ds.FieldByName("GodMin").AsString());
            GodMaxEdit->setText(ds.FieldByName("GodMax").AsString());
            ChasMinEdit->setText(ds.FieldByName("KolChasovMin").AsString());
            ChasMaxEdit->setText(ds.FieldByName("KolChasovMax").AsString());
            TempEdit->setText(FloatFieldText(ds.FieldByName("TemperOkrSreda").AsFloat()));
            DopInfoEdit->setText(ds.FieldByName("DopInfo").AsString());
            TipTemperCB->setCurrentIndex(ds.FieldByName("TipTemper").AsInteger());
            TipTableCB->setCurrentIndex(ds.FieldByName("TipTable").AsInteger());
            TipPoteriCB->setCurrentIndex(ds.FieldByName("TipPoteri").AsInteger());
        });
    }
    // Needed besides the signal: setCurrentIndex emits nothing when the index stays the same, so
    // for a new table or a stored index of 1 the label would remain empty.
    UpdateTempLabel();
}

void TEditPotTable::btnOkClick()
{
    RunShowingErrors([this] { Store(); });
}

void TEditPotTable::Store()
{
    bool okMin = false, okMax = false;
    // The flags tell a real 0 from text that is no number: an empty edit gives 0 with the flag
    // false. Spaces around the number are accepted.
    const int godMin = GodMinEdit->text().trimmed().toInt(&okMin), godMax = GodMaxEdit->text().trimmed().toInt(&okMax);
    if (!okMin || !okMax) {
        ShowMessage(QStringLiteral("Указаны некорректные значения периода закладки!"));
        ShowMessage(QStringLiteral("Ошибка сохранения"));
        return;
    }
    // Equal years pass, so a period of one year such as 1990 to 1990 can be stored, while 1990 to
    // 1989 is refused.
    if (godMax < godMin) {
        ShowMessage(QStringLiteral("Год конца периода не должен быть меньше года начала!"));
        ShowMessage(QStringLiteral("Ошибка сохранения"));
        return;
    }
    QVariant id = TableId;
    // The request lambda runs with id by reference, and the second lambda fills the record. The
    // years come from the numbers checked above, while the hours and the temperature are written
    // from their text.
    const bool saved = SaveDopRecord(
        [&] { DM->AppServer(QStringLiteral("NormUchTeploPoteriList"), {VarRef(id), 0, TableId != 0 ? 12 : 13, false}); },
        [&](TClientDataSet &ds) {
            ds.FieldByName("Cap").SetAsString(CapEdit->text());
            ds.FieldByName("GodMin").SetAsInteger(godMin);
            ds.FieldByName("GodMax").SetAsInteger(godMax);
            WriteVirtualNumber(ds.FieldByName("KolChasovMin"), ChasMinEdit->text());
            WriteVirtualNumber(ds.FieldByName("KolChasovMax"), ChasMaxEdit->text());
            WriteVirtualNumber(ds.FieldByName("TemperOkrSreda"), TempEdit->text());
            ds.FieldByName("DopInfo").SetAsString(DopInfoEdit->text());
            // The bare index is stored and FormShow selects by it again. Inserting or reordering
            // names in the lists would change the meaning of records already saved.
            ds.FieldByName("TipProkl").SetAsInteger(ProklCB->currentIndex());
            ds.FieldByName("TipTemper").SetAsInteger(TipTemperCB->currentIndex());
            ds.FieldByName("TipTable").SetAsInteger(TipTableCB->currentIndex());
            ds.FieldByName("TipPoteri").SetAsInteger(TipPoteriCB->currentIndex());
        });
    if (!saved) {
        ShowMessage(QStringLiteral("Ошибка сохранения"));
        return;
    }
    accept();
}
