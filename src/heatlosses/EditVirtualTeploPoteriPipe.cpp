/*
 * Edits one pipe record in a dialog built in code, without a form file. The caller sets Id and
 * IdTab before showing it; FormShow fills the fields from the server for an existing pipe and then
 * loads the insulation choices. The OK button goes through btnOkClick to Save, which writes the
 * fields back under the same names they were read from. Reading and saving share the record
 * helpers of the virtual networks, and a field added to one side has to be added to the other.
 */
#include "heatlosses/EditVirtualTeploPoteriPipe.h"
#include "heatlosses/VirtualTeploPoteriData.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

TEditVirtualTeploPoteriPipeForm::TEditVirtualTeploPoteriPipeForm(QWidget *Parent) : TEditDialog(Parent)
{
    setObjectName(QStringLiteral("TEditVirtualTeploPoteriPipeForm"));
    setWindowTitle(QStringLiteral("Трубопровод"));
    // Creates a line edit that takes whole digits when Digits is true (the year) and otherwise a
    // decimal number. NCapEdit and KCapEdit are built by it too, so the node names carry the
    // decimal field setup although they are read and saved as text.
    const auto edit = [this](const char *Name, bool Digits = false) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(Name));
        Digits ? MakeDigitsField(e) : MakeFloatField(e);
        return e;
    };
    const auto combo = [this](const char *Name) {
        auto *b = new QComboBox(this);
        b->setObjectName(QString::fromLatin1(Name));
        return b;
    };
    NCapEdit = edit("NCapEdit");
    KCapEdit = edit("KCapEdit");
    YearEdit = edit("YearEdit", true);
    ProkladkaCB = combo("ProkladkaCB");
    // The item's position is the stored code, since reading and saving use the current index: code
    // 3 shows "Бесканальный". Inserting or reordering items would change the meaning of saved
    // records.
    ProkladkaCB->addItems({QStringLiteral("Нет"), QStringLiteral("Канальный"), QStringLiteral("Воздушный"), QStringLiteral("Бесканальный"),
                           QStringLiteral("В подвале/тоннеле"), QStringLiteral("В помещении")});
    UchTypeCBox = combo("UchTypeCBox");
    // Here too the position is the stored code, so 1 means "круглый год".
    UchTypeCBox->addItems({QStringLiteral("не определен"), QStringLiteral("круглый год"), QStringLiteral("отопительный период")});
    DiamPEdit = edit("DiamPEdit");
    DlinaPEdit = edit("DlinaPEdit");
    KoefPEdit = edit("KoefPEdit");
    IsolPCB = combo("IsolPCB");
    DiamOEdit = edit("DiamOEdit");
    DlinaOEdit = edit("DlinaOEdit");
    KoefOEdit = edit("KoefOEdit");
    IsolOCB = combo("IsolOCB");
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Начальный узел"), NCapEdit);
    form->addRow(QStringLiteral("Конечный узел"), KCapEdit);
    form->addRow(QStringLiteral("Прокладка"), ProkladkaCB);
    form->addRow(QStringLiteral("Режим работы"), UchTypeCBox);
    form->addRow(QStringLiteral("Год ввода"), YearEdit);
    const auto line = [this](const QString &Caption, QLineEdit *Diam, QLineEdit *Dlina, QLineEdit *Koef, QComboBox *Isol) {
        auto *g = new QGroupBox(Caption, this);
        auto *f = new QFormLayout(g);
        f->addRow(QStringLiteral("Условный диаметр, мм"), Diam);
        f->addRow(QStringLiteral("Длина, м"), Dlina);
        f->addRow(QStringLiteral("Коэффициент норм. потерь"), Koef);
        f->addRow(QStringLiteral("Изоляция"), Isol);
        return g;
    };
    auto *lines = new QHBoxLayout;
    lines->addWidget(line(QStringLiteral("Подающий"), DiamPEdit, DlinaPEdit, KoefPEdit, IsolPCB));
    lines->addWidget(line(QStringLiteral("Обратный"), DiamOEdit, DlinaOEdit, KoefOEdit, IsolOCB));
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(lines);
    lay->addLayout(ButtonRow());
}

void TEditVirtualTeploPoteriPipeForm::FormShow()
{
    RunShowingErrors([this] {
        TWaitScope wait;
        // The insulation ids wait here because the combos get their items only in FillIsolations;
        // for a new pipe both stay 0, which selects "Не указано".
        int isolP = 0, isolO = 0;
        if (Id != 0) {
            ReadVirtualRecord(Id, IdTab, 12, [&](TClientDataSet &ds) {
                NCapEdit->setText(ds.FieldByName("NuselCap").AsString());
                KCapEdit->setText(ds.FieldByName("KuselCap").AsString());
                ProkladkaCB->setCurrentIndex(ds.FieldByName("Prokladka").AsInteger());
                UchTypeCBox->setCurrentIndex(ds.FieldByName("UchType").AsInteger());
                // Numeric fields go through VirtualNumberText on reading and WriteVirtualNumber on
                // saving, while the codes travel as integers.
                YearEdit->setText(VirtualNumberText(ds.FieldByName("Year").Value()));
                DiamPEdit->setText(VirtualNumberText(ds.FieldByName("DiamP").Value()));
                DlinaPEdit->setText(VirtualNumberText(ds.FieldByName("DlinaP").Value()));
                KoefPEdit->setText(VirtualNumberText(ds.FieldByName("KoefNormPoteriP").Value()));
                DiamOEdit->setText(VirtualNumberText(ds.FieldByName("DiamO").Value()));
                DlinaOEdit->setText(VirtualNumberText(ds.FieldByName("DlinaO").Value()));
                KoefOEdit->setText(VirtualNumberText(ds.FieldByName("KoefNormPoteriO").Value()));
                isolP = ds.FieldByName("IsolP").AsInteger();
                isolO = ds.FieldByName("IsolO").AsInteger();
            });
        }
        FillIsolations(isolP, isolO);
    });
}

// Loads the insulation list from the server into both combos, with the id as item data, then
// selects the given ids. It works on the shared dataset DM->cdsSpisok, which is closed before the
// request and opened after it to take the new rows.
void TEditVirtualTeploPoteriPipeForm::FillIsolations(int IsolP, int IsolO)
{
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    DM->AppServer(QStringLiteral("Isolations"), {0, 0});
    ds.Open();
    // Closes the shared dataset on leaving, also when a row read throws.
    TCloseOnExit closer{ds};
    // Clearing first keeps a repeated show from doubling the items. The "Не указано" entry with id
    // 0 goes in ahead of the listed rows, so it sits at index 0.
    for (QComboBox *b : {IsolPCB, IsolOCB}) {
        b->clear();
        b->addItem(QStringLiteral("Не указано"), 0);
    }
    for (; !ds.Eof(); ds.Next())
        for (QComboBox *b : {IsolPCB, IsolOCB})
            b->addItem(ds.FieldByName("Cap").AsString(), ds.FieldByName("Id").AsInteger());
    // findData gives -1 for an id that is not in the list, and max turns that into index 0, "Не
    // указано". Saving then stores 0 for the insulation.
    IsolPCB->setCurrentIndex(std::max(0, IsolPCB->findData(IsolP)));
    IsolOCB->setCurrentIndex(std::max(0, IsolOCB->findData(IsolO)));
}

void TEditVirtualTeploPoteriPipeForm::btnOkClick()
{
    bool saved = false;
    if (!RunShowingErrors([this, &saved] { saved = Save(); }))
        return; // the conversion error was shown; the dialog stays
    // Without an exception, false from Save means the record was not stored: the message appears
    // and the dialog keeps the input.
    if (saved)
        accept();
    else
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}

bool TEditVirtualTeploPoteriPipeForm::Save()
{
    // Mode 12 rewrites an existing pipe, the same mode FormShow reads it with; mode 11 adds a new
    // one to the group IdTab.
    return SaveVirtualRecord(Id, IdTab, Id != 0 ? 12 : 11, [this](TClientDataSet &ds) {
        ds.FieldByName("NuselCap").SetAsString(NCapEdit->text());
        ds.FieldByName("KuselCap").SetAsString(KCapEdit->text());
        // A combo without a selection has index -1; max stores it as code 0.
        ds.FieldByName("Prokladka").SetAsInteger(std::max(0, ProkladkaCB->currentIndex()));
        ds.FieldByName("UchType").SetAsInteger(std::max(0, UchTypeCBox->currentIndex()));
        WriteVirtualNumber(ds.FieldByName("Year"), YearEdit->text());
        WriteVirtualNumber(ds.FieldByName("DiamP"), DiamPEdit->text());
        WriteVirtualNumber(ds.FieldByName("DlinaP"), DlinaPEdit->text());
        WriteVirtualNumber(ds.FieldByName("KoefNormPoteriP"), KoefPEdit->text());
        WriteVirtualNumber(ds.FieldByName("DiamO"), DiamOEdit->text());
        WriteVirtualNumber(ds.FieldByName("DlinaO"), DlinaOEdit->text());
        WriteVirtualNumber(ds.FieldByName("KoefNormPoteriO"), KoefOEdit->text());
        // Stores the insulation's id from the item data, not its position as with the two code
        // combos above.
        ds.FieldByName("IsolP").SetAsInteger(IsolPCB->currentData().toInt());
        ds.FieldByName("IsolO").SetAsInteger(IsolOCB->currentData().toInt());
    });
}
