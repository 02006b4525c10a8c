/*
 * Adds to the common consumer card what a cold water consumer needs: a gas water heater flag and a
 * booster pump group. The pump is described in one of two ways, by a set change of the incoming
 * head or by the number of pumps and their connection scheme, and DBCheckBox2 picks which.
 * DBCheckBox2Click keeps the controls to that choice, ApplyAccessOwn runs it again after the
 * rights are set, and Report prints only the chosen side. Loading and the common texts come from
 * the base class.
 */
#include "cards/water/PotrHydroForm.h"
#include "cards/common/BuildingPages.h"
#include "cards/common/CardPrint.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "platform/KeptSizeCombo.h"
#include "platform/KeptSizeLabel.h"
#include "platform/RowRunTabs.h"
#include "print/report/VLReportShablon.h"
#include "shell/access/AccRules.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Used by both SendReadsAhead and the constructor, so the reads sent early are for the same kind
// as the card that later needs them. The values are positional: their order must follow the fields
// of TPotrCardKind.
const TPotrCardKind kHydro{QStringLiteral("TPotrHydroForm"),   QStringLiteral("Паспорт: Потребитель ХВС"), 9,
                           QStringLiteral("Dat_PotrHydro_Caption"), QStringLiteral("Dat_PotrHydro_Main"), QStringLiteral("Расход, т/ч"),
                           QStringLiteral("Данные по потребителю (инфо) ")};
const QString kNasosKey = QStringLiteral("Dat_PotrHydro_Nasos");

// A control switched on (enabled, editable, the window colour) or off (disabled, read-only, grey).
void SwitchControl(QWidget *W, bool On)
{
    // Access and the enabled state are set together: level 1 alone would leave a read-only control
    // that can still take the focus.
    TElemCardForm::SetAccess({W}, On ? 2 : 1);
    W->setEnabled(On);
}

} // namespace

void TPotrHydroForm::SendReadsAhead(const TCardIds &Ids)
{
    SendKindOpeningReads(Ids, kHydro);
}

TPotrHydroForm::TPotrHydroForm(QWidget *Owner) : TPotrCardForm(Owner, kHydro)
{
    IsGColonkaCB = new QCheckBox(QStringLiteral("Газовая колонка"), VvodTS);
    // Goes in before the last row the base card made: with 5 rows the index is 4, and the old last
    // row moves down to 5.
    MainLayout->insertRow(MainLayout->rowCount() - 1, QString(), IsGColonkaCB);
    auto *pump = new TRowRunGroupBox(QStringLiteral("Повысительный насос"), VvodTS);
    auto *form = new QFormLayout(pump);
    DBEdit6 = new QLineEdit(pump);
    DBEdit7 = new QLineEdit(pump);
    DBEdit8 = new QLineEdit(pump);
    DBEdit13 = new QLineEdit(pump);
    // DBEdit8 is left out of this loop because the number of pumps is whole: it takes digits only
    // and is bound as Integer.
    for (QLineEdit *e : {DBEdit6, DBEdit7, DBEdit13})
        FloatField(e);
    DigitsField(DBEdit8);
    SchemCBox = new QComboBox(pump);
    AppendComboItems(SchemCBox, {QStringLiteral("ПАР"), QStringLiteral("ПОСЛ")}, {0, 1});
    DBCheckBox2 = new QCheckBox(QStringLiteral("Изменение приходящего напора, м"), pump);
    InsertKeptLabelRow(form, -1, QStringLiteral("Напор на холостом ходу, м"), DBEdit6);
    InsertKeptLabelRow(form, -1, QStringLiteral("Сопротивление рабочего колеса, м*ч²/т²"), DBEdit7);
    InsertKeptLabelRow(form, -1, QStringLiteral("Количество насосов"), DBEdit8);
    InsertKeptLabelRow(form, -1, QStringLiteral("Схема включения"), SchemCBox);
    auto *head = new QWidget(pump);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(DBCheckBox2);
    h->addWidget(DBEdit13);
    form->addRow(head);
    MainLayout->addRow(pump);
    // The note edit is inherited, but its row is added here so that it stands below the pump
    // group.
    InsertKeptLabelRow(MainLayout, -1, QStringLiteral("Дополнительная информация"), VvodDopInfoDBMemo);
    Bind(IsGColonkaCB, TCardData::System, QStringLiteral("IsGColonka"), TCardFieldKind::Check, QStringLiteral("Газовая колонка"));
    Bind(DBEdit6, TCardData::System, QStringLiteral("PNS_Napor"), TCardFieldKind::Float, QStringLiteral("Напор на холостом ходу, м"));
    Bind(DBEdit7, TCardData::System, QStringLiteral("PNS_Sopr"), TCardFieldKind::Float, QStringLiteral("Сопротивление рабочего колеса"));
    Bind(DBEdit8, TCardData::System, QStringLiteral("PNS_Kol"), TCardFieldKind::Integer, QStringLiteral("Количество насосов"));
    Bind(SchemCBox, TCardData::System, QStringLiteral("PNS_Schem"), TCardFieldKind::List, QStringLiteral("Схема включения"));
    Bind(DBCheckBox2, TCardData::System, QStringLiteral("PNS_IsDopNapor"), TCardFieldKind::Check, QStringLiteral("Изменение приходящего напора, м"));
    Bind(DBEdit13, TCardData::System, QStringLiteral("PNS_DopNapor"), TCardFieldKind::Float, QStringLiteral("Изменение приходящего напора, м"));
    connect(DBCheckBox2, &QCheckBox::clicked, this, [this] { DBCheckBox2Click(); });
    // The abonent number, not the name, tells the contour's full name.
    KonturInfoControl = AbonEdit;
    Options.LoadReadsFirst = true;
}

void TPotrHydroForm::DBCheckBox2Click()
{
    // Without the right to change the pump, the switch must not open anything, so the controls
    // keep the level they were given.
    if (GetAccType(kNasosKey, IdKontur) < 2)
        return;
    // Ticked opens DBEdit13 and closes the count and the scheme; cleared does the reverse, so the
    // two descriptions are never open together. The idle head and the wheel resistance, DBEdit6
    // and DBEdit7, belong to both and are not touched.
    const bool extra = DBCheckBox2->isChecked();
    SwitchControl(DBEdit13, extra);
    SwitchControl(DBEdit8, !extra);
    SwitchControl(SchemCBox, !extra);
}

void TPotrHydroForm::LoadOwn()
{
    TPotrCardForm::LoadOwn();
}

void TPotrHydroForm::ApplyAccessOwn()
{
    TPotrCardForm::ApplyAccessOwn();
    // The heater flag follows the card's main key, the pump controls a key of their own, so a user
    // may be allowed to change one and not the other.
    SetAccess({IsGColonkaCB}, GetAccType(Kind().MainKey, IdKontur));
    SetAccess({DBEdit6, DBEdit7, DBEdit8, DBEdit13, SchemCBox, DBCheckBox2}, GetAccType(kNasosKey, IdKontur));
    // The access step does not undo the pump rule.
    DBCheckBox2Click();
}

std::unique_ptr<TReportShablon> TPotrHydroForm::Report()
{
    // Starts from the common texts and adds to them; a key already present would be overwritten.
    QMap<QString, QString> t = PrintTexts();
    t[QStringLiteral("Napor")] = DBEdit6->text();
    t[QStringLiteral("Sopr")] = DBEdit7->text();
    t[QStringLiteral("GazCol")] = IsGColonkaCB->isChecked() ? QStringLiteral("Да") : QStringLiteral("Нет");
    // Example: with the box ticked and 5 in DBEdit13, "Izmen" prints 5 and the count and scheme
    // come out blank; with it clear and 3 pumps, "CountNasos" prints 3 and "Izmen" is blank.
    const bool extra = DBCheckBox2->isChecked();
    // A view left out is emptied: its label and its value.
    t[QStringLiteral("IzmenLabel")] = extra ? QStringLiteral("Изменение приходящего напора, м") : QString();
    t[QStringLiteral("Izmen")] = extra ? DBEdit13->text() : QString();
    t[QStringLiteral("CountNasosLabel")] = extra ? QString() : QStringLiteral("Количество насосов");
    t[QStringLiteral("CountNasos")] = extra ? QString() : DBEdit8->text();
    t[QStringLiteral("ShemaLabel")] = extra ? QString() : QStringLiteral("Схема включения");
    t[QStringLiteral("Shema")] = extra ? QString() : SchemCBox->currentText();
    return CardReport(QStringLiteral("TPotrHydroForm"), windowTitle(), t, {{QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
}
