/*
 * Builds the clean water reservoir's passport card, whose fields are spread over three sets of
 * data: Schema, Info and System. Two check boxes, for the outlet head and the water flow, each
 * govern one edit, and that rule runs through the whole class: LoadOwn sets it after loading, the
 * click handlers apply it through OutletRule, ApplyAccessOwn repeats it after the rights are set,
 * and Report prints the values only while the boxes are ticked. CheckOwn looks at the head alone.
 * InstallReservoirCard makes the class the card of its object kind.
 */
#include "cards/water/HydroRezervWhaterForm.h"
#include "cards/common/CardPrint.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "platform/MessageBox.h"
#include "print/report/VLReportShablon.h"
#include "shell/access/AccRules.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Serves both the base card, through Options.AccessKey, and MainLevel, so the box rule and the
// general access cannot follow different rights.
const QString kMainKey = QStringLiteral("Dat_ReservClear_Main");

// A box and its value edit in one row.
QWidget *BoxRow(QWidget *Parent, QCheckBox *Box, QLineEdit *Edit)
{
    // Box and Edit may come with another parent: adding them to this row's layout moves them under
    // the row, which then shows, hides and deletes them together.
    auto *row = new QWidget(Parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(Box);
    h->addWidget(Edit);
    return row;
}

} // namespace

THydroRezervWhaterForm::THydroRezervWhaterForm(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("THydroRezervWhaterForm"));
    ObjType = obReservuar;
    setWindowTitle(QStringLiteral("Паспорт: Резервуар чистой воды"));
    resize(520, 640);
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Параметры"));
    // The caption comes from the table of object types, so the three messages follow the kind's
    // name there; %1 is replaced by it, and the bracketed word tells which set of data was not
    // found.
    const QString cap = ObjTypes()[obReservuar].Cap;
    Options.NotFoundSchemaText = QStringLiteral("Не удалось найти данные по \"%1\" (Схема)").arg(cap);
    Options.NotFoundInfoText = QStringLiteral("Не удалось найти данные по \"%1\" (Напоры)").arg(cap);
    Options.NotFoundSystemText = QStringLiteral("Не удалось найти данные по \"%1\" (Инфо)").arg(cap);
    Options.InfoInUchInfo = true;
    Options.SystemRow = true;
    // The write order is spelled out: System and Info first, the Schema data last.
    Options.ApplyOrder = {TCardData::System, TCardData::Info, TCardData::Schema};
    // Every refusal is told and the save goes on, then fails.
    Options.GoOnAfterRefusal = true;
    Options.HasAddress = true;
    Options.FocusName = false;
    Options.AccessKey = kMainKey;
    IstBtn->hide();

    // Unlike the two pump edits made by hand below, every edit from here is limited to numbers by
    // FloatField. The parent is a parameter because some edits live in the group boxes.
    auto edit = [this](QWidget *Parent, const char *Name) {
        auto *e = new QLineEdit(Parent);
        e->setObjectName(QString::fromLatin1(Name));
        FloatField(e);
        return e;
    };
    DBEdit5 = edit(MainPage, "DBEdit5");
    MainLayout->addRow(QStringLiteral("Геодезия, м"), DBEdit5);
    DBCheckBox1 = new QCheckBox(QStringLiteral("Участвует в расчете"), MainPage);
    MainLayout->addRow(QString(), DBCheckBox1);
    DBEdit1 = edit(MainPage, "DBEdit1");
    MainLayout->addRow(QStringLiteral("Высота воды в резервуаре, м"), DBEdit1);
    DBEdit4 = edit(MainPage, "DBEdit4");
    MainLayout->addRow(QStringLiteral("Произв-ть скважины, м3/ч"), DBEdit4);
    auto *outlet = new QGroupBox(QStringLiteral("Выходное отверстие"), MainPage);
    auto *outletForm = new QFormLayout(outlet);
    DBEdit2 = edit(outlet, "DBEdit2");
    DBEdit3 = edit(outlet, "DBEdit3");
    outletForm->addRow(QStringLiteral("Диаметр, м"), DBEdit2);
    outletForm->addRow(QStringLiteral("Длина, м"), DBEdit3);
    MainLayout->addRow(outlet);
    UseNaporPCBox = new QCheckBox(QStringLiteral("Напор на выходе, м"), MainPage);
    NaporPEdit = edit(MainPage, "NaporPEdit");
    MainLayout->addRow(BoxRow(MainPage, UseNaporPCBox, NaporPEdit));
    FixRashodCBox = new QCheckBox(QStringLiteral("Расход воды, м3/ч"), MainPage);
    FixRashodEdit = edit(MainPage, "FixRashodEdit");
    MainLayout->addRow(BoxRow(MainPage, FixRashodCBox, FixRashodEdit));
    auto *pumps = new QGroupBox(QStringLiteral("Насосная группа"), MainPage);
    auto *pumpForm = new QFormLayout(pumps);
    // The pump's mark is free text, so it gets no number filter. The count beside it takes digits
    // only, to match its Integer binding.
    DBEdit8 = new QLineEdit(pumps);
    DBEdit6 = new QLineEdit(pumps);
    DigitsField(DBEdit6);
    SchemCBox = new QComboBox(pumps);
    // The data 0 and 1 is what the list binding works with, not the caption; keep the numbers if
    // the wording changes.
    SchemCBox->addItem(QStringLiteral("ПАР"), 0);
    SchemCBox->addItem(QStringLiteral("ПОСЛ"), 1);
    DBEdit7 = edit(pumps, "DBEdit7");
    pumpForm->addRow(QStringLiteral("Марка насоса"), DBEdit8);
    pumpForm->addRow(QStringLiteral("Количество насосов"), DBEdit6);
    pumpForm->addRow(QStringLiteral("Схема включения"), SchemCBox);
    pumpForm->addRow(QStringLiteral("Мощность электромотора, кВт"), DBEdit7);
    MainLayout->addRow(pumps);
    DBMemo3 = new QPlainTextEdit(MainPage);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo3);

    // Mind the third argument's partner: the geodetic height is Schema, the calculation flag with
    // both outlet boxes and their values is Info, and the level, outlet size, pumps and note are
    // System. A field moved to another set must have its column there.
    Bind(DBEdit5, TCardData::Schema, QStringLiteral("Geo"), TCardFieldKind::Float, QStringLiteral("Геодезия, м"));
    Bind(DBCheckBox1, TCardData::Info, QStringLiteral("InWork"), TCardFieldKind::Check, QStringLiteral("Участвует в расчете"));
    Bind(DBEdit1, TCardData::System, QStringLiteral("VisotaVoda"), TCardFieldKind::Float, QStringLiteral("Высота воды в резервуаре, м"));
    Bind(DBEdit4, TCardData::System, QStringLiteral("ProizvSkvazh"), TCardFieldKind::Float, QStringLiteral("Произв-ть скважины, м3/ч"));
    Bind(DBEdit2, TCardData::System, QStringLiteral("OutDiam"), TCardFieldKind::Float, QStringLiteral("Диаметр, м"));
    Bind(DBEdit3, TCardData::System, QStringLiteral("OutVisota"), TCardFieldKind::Float, QStringLiteral("Длина, м"));
    Bind(UseNaporPCBox, TCardData::Info, QStringLiteral("UseNaporP"), TCardFieldKind::Check, QStringLiteral("Напор на выходе, м"));
    Bind(NaporPEdit, TCardData::Info, QStringLiteral("NaporP"), TCardFieldKind::Float, QStringLiteral("Напор на выходе, м"));
    Bind(FixRashodCBox, TCardData::Info, QStringLiteral("UseFixRashod"), TCardFieldKind::Check, QStringLiteral("Расход воды, м3/ч"));
    Bind(FixRashodEdit, TCardData::Info, QStringLiteral("FixRashod"), TCardFieldKind::Float, QStringLiteral("Расход воды, м3/ч"));
    Bind(DBEdit8, TCardData::System, QStringLiteral("NasosMarka"), TCardFieldKind::Text, QStringLiteral("Марка насоса"));
    Bind(DBEdit6, TCardData::System, QStringLiteral("NasosKol"), TCardFieldKind::Integer, QStringLiteral("Количество насосов"));
    Bind(SchemCBox, TCardData::System, QStringLiteral("NasosSposob"), TCardFieldKind::List, QStringLiteral("Схема включения"));
    Bind(DBEdit7, TCardData::System, QStringLiteral("NasosMotor"), TCardFieldKind::Float, QStringLiteral("Мощность электромотора, кВт"));
    Bind(DBMemo3, TCardData::System, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    // Qt's clicked comes only from the user, not from setChecked, so a box filled by loading does
    // not run its rule; LoadOwn and ApplyAccessOwn do that instead.
    connect(UseNaporPCBox, &QCheckBox::clicked, this, [this] { UseNaporP_CBClick(); });
    connect(FixRashodCBox, &QCheckBox::clicked, this, [this] { FixRashodCBoxClick(); });
}

// Asked anew at each call and not stored, so the answer fits the current IdKontur.
int THydroRezervWhaterForm::MainLevel() const
{
    return GetAccType(kMainKey, IdKontur);
}

void THydroRezervWhaterForm::OutletRule(QCheckBox *Box, QLineEdit *Edit)
{
    // Below level 2 the edit keeps the access it was given. Going on would let a ticked box open
    // the edit to a user who may only look.
    if (MainLevel() < 2)
        return;
    const bool on = Box->isChecked();
    // Ticked gives level 2 and an enabled edit; cleared gives level 1 and a disabled one. The text
    // stays, so a head of 25 is back when the box is ticked again.
    SetAccess({Edit}, on ? 2 : 1);
    Edit->setEnabled(on);
}

void THydroRezervWhaterForm::UseNaporP_CBClick()
{
    OutletRule(UseNaporPCBox, NaporPEdit);
}

void THydroRezervWhaterForm::FixRashodCBoxClick()
{
    OutletRule(FixRashodCBox, FixRashodEdit);
}

void THydroRezervWhaterForm::LoadOwn()
{
    // Set directly and not through OutletRule, which does nothing below level 2: this way the edit
    // of a cleared box is disabled for a user without the right to change it too.
    NaporPEdit->setEnabled(UseNaporPCBox->isChecked());
    FixRashodEdit->setEnabled(FixRashodCBox->isChecked());
}

// A head is required only while its box is ticked; with the box clear even unreadable text in the
// edit passes.
bool THydroRezervWhaterForm::CheckOwn()
{
    if (!UseNaporPCBox->isChecked())
        return true;
    bool ok = false;
    // Read by the default locale's rules: with a decimal comma "12,5" gives 12.5. Empty text fails
    // the conversion and gets the "not correct" message, "0" converts and gets the other one, and
    // a negative head is accepted.
    const double head = QLocale().toDouble(NaporPEdit->text().trimmed(), &ok);
    if (!ok || head == 0) {
        ShowMessage(ok ? QStringLiteral("Напор должен быть отличен от 0!") : QStringLiteral("Не корректное значение напора!"));
        // The page is brought forward before the focus is set, as the user may be saving from
        // another page.
        PageControl->setCurrentWidget(MainPage);
        NaporPEdit->setFocus();
        return false;
    }
    return true;
}

void THydroRezervWhaterForm::ApplyAccessOwn()
{
    const int level = MainLevel();
    QList<QWidget *> own;
    // Walks the bound fields, so a control added with Bind falls under the key without a change
    // here. DBCheckBox1 is the exception: its access is not set by this method.
    for (const TCardField &f : Fields)
        if (f.Control != DBCheckBox1)
            own << f.Control;
    own << NameEdit << AddressBtn << DelAddressSB << AddressEdit;
    SetAccess(own, level);
    // The access step does not undo the box rule.
    UseNaporP_CBClick();
    FixRashodCBoxClick();
}

// The default branch answers for the Schema data, and would do so for a set added later, so a new
// one needs its own case.
QString THydroRezervWhaterForm::ApplyTextOf(TCardData Data) const
{
    switch (Data) {
    case TCardData::System:
        return QStringLiteral("Проблемы с записью данных по Резервуару (Гидравлика)");
    case TCardData::Info:
        return QStringLiteral("Проблемы с записью данных по Резервуару (Напоры)");
    default:
        return QStringLiteral("Проблемы с записью данных по Резервуару (Схема)");
    }
}

std::unique_ptr<TReportShablon> THydroRezervWhaterForm::Report()
{
    // Each flag is read once and decides both the caption and the value. With the head box clear,
    // "NaporLabel" and "Napor" are still passed, but as empty strings, so the template's own text
    // does not stay on the page.
    const bool head = UseNaporPCBox->isChecked(), flow = FixRashodCBox->isChecked();
    const QMap<QString, QString> t{
        {QStringLiteral("NameMemo"), NameEdit->text()},
        {QStringLiteral("Address"), AddressEdit->text()},
        {QStringLiteral("Geo"), DBEdit5->text()},
        {QStringLiteral("UchRasch"), DBCheckBox1->isChecked() ? QStringLiteral("Да") : QStringLiteral("Нет")},
        {QStringLiteral("Vis"), DBEdit1->text()},
        {QStringLiteral("Proizv"), DBEdit4->text()},
        // A row left out is emptied: its caption and its value.
        {QStringLiteral("NaporLabel"), head ? QStringLiteral("Напор на выходе, м:") : QString()},
        {QStringLiteral("Napor"), head ? NaporPEdit->text() : QString()},
        {QStringLiteral("RashodLabel"), flow ? QStringLiteral("Расход воды, м3/ч:") : QString()},
        {QStringLiteral("Rashod"), flow ? FixRashodEdit->text() : QString()},
        {QStringLiteral("Diam"), DBEdit2->text()},
        {QStringLiteral("Dlina"), DBEdit3->text()},
        {QStringLiteral("Marka"), DBEdit8->text()},
        {QStringLiteral("Count"), DBEdit6->text()},
        {QStringLiteral("Shema"), SchemCBox->currentText()},
        {QStringLiteral("P"), DBEdit7->text()},
        {QStringLiteral("DopInfo"), DBMemo3->toPlainText()},
    };
    return CardReport(objectName(), QStringLiteral("Паспортные данные резервуара чистой воды"), t,
                      {{QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
}

void THydroRezervWhaterForm::PrintBtnClick()
{
    Report()->Preview();
}

void InstallReservoirCard()
{
    // The return type is written out so that the lambda yields the base pointer, the signature the
    // type table's other card makers have.
    ObjTypes()[obReservuar].PassportClass = [](QWidget *Owner) -> TVLPassport * { return new THydroRezervWhaterForm(Owner); };
}
