/*
 * Puts together the water valve's card on the shared pipe equipment card. The constructor builds
 * the controls and binds the plain ones to fields of the info data, while the catalogue type and
 * the open or closed state are read and written by hand. LoadOwn fills those two and keeps what
 * was shown in the fLoaded fields, OwnWrites compares the controls with them, and SaveOwn makes
 * the current values the new baseline. The type list must be loaded before its baseline is taken.
 */
#include "cards/water/ZadHydroDat.h"
#include "cards/common/ValveSideFrame.h"
#include "cards/heat/ZadDat.h"
#include "platform/ClientDataSet.h"
#include "refbooks/RefBooks.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

// A copy of the obZad row with only the form name replaced, so every other setting follows that
// row. It is built on the first call and the reference stays valid afterwards.
const TPipeEquipMember &ZadHydroMember()
{
    static const TPipeEquipMember m = [] {
        TPipeEquipMember r = *PipeEquipMember(obZad);
        r.FormName = QStringLiteral("TZadHydroDatForm");
        return r;
    }();
    return m;
}

TZadHydroDatForm::TZadHydroDatForm(QWidget *Owner) : TPipeEquipCard(Owner, ZadHydroMember())
{
    Options.AccessBeforeLoad = true;
    resize(460, 600);
    InfoZadCBox = new QCheckBox(QStringLiteral("Информация"), MainPage);
    InfoZadCBox->setObjectName(QStringLiteral("InfoZadCBox"));
    MainLayout->addRow(InfoZadCBox);
    Side = new TValveSideFrame(MainPage);
    Side->SetupCheck->setText(QStringLiteral("Установлена"));
    Side->StateCBox->setObjectName(QStringLiteral("ZakrPCBox"));
    Side->PrisoedCBox->setItemText(1, TValveSideFrame::PrisoedText(1));
    MainLayout->addRow(Side);
    Bind(InfoZadCBox, TCardData::Info, QStringLiteral("InfoZad"), TCardFieldKind::Check, QStringLiteral("Информация"));
    Bind(Side->SetupCheck, TCardData::Info, QStringLiteral("Pod"), TCardFieldKind::Check, QStringLiteral("Установлена"));
    Bind(Side->DiamEdit, TCardData::Info, QStringLiteral("DiamP"), TCardFieldKind::Float, QStringLiteral("Диаметр, мм"));
    Bind(Side->PrisoedCBox, TCardData::Info, QStringLiteral("PrisoedP"), TCardFieldKind::List, QStringLiteral("Присоединение"));
    Bind(Side->DateEdit, TCardData::Info, QStringLiteral("DataP"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(Side->DateRemEdit, TCardData::Info, QStringLiteral("DataRemP"), TCardFieldKind::Date, QStringLiteral("Дата посл. ремонта"));
    Bind(Side->InfoMemo, TCardData::Info, QStringLiteral("InfoP"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    connect(Side->ArmBtn, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    connect(Side->SetupCheck, &QCheckBox::clicked, this, [this] { PodCheckClick(); });
}

// Toggle gets true only with a level of 2 or more on the technical right, the one ApplyAccessOwn
// uses for the same group of controls.
void TZadHydroDatForm::PodCheckClick()
{
    Side->Toggle(GetAccType(QStringLiteral("Dat_Zad_Techn"), IdKontur) >= 2);
}

void TZadHydroDatForm::LoadOwn()
{
    TClientDataSet &info = DM->cdsPotrInfo;
    PodCheckClick();
    const int marka = info.FieldByName("MarkaP").AsInteger();
    TValveSideFrame::LoadMarks(*Side, marka);
    // Run again because LoadMarks has just refilled the type controls.
    PodCheckClick();
    // Any step other than zero selects item 1, so a stored 0.5 shows the same as 1. The baseline
    // is the list index, so merely opening such a card changes nothing.
    Side->StateCBox->setCurrentIndex(info.FieldByName("StepP").AsFloat() != 0 ? 1 : 0);
    fLoadedState = Side->StateCBox->currentIndex();
    fLoadedInfo = InfoZadCBox->isChecked();
    fLoadedPod = Side->SetupCheck->isChecked();
    // A stored type the catalogue lacks shows "Не задано" and stays stored until chosen anew.
    fLoadedMarka = Side->MarkaId() == 0 && marka > 0 ? -1 : Side->MarkaId();
}

void TZadHydroDatForm::OwnWrites(QVector<TCardWrite> &Writes)
{
    const bool info = InfoZadCBox->isChecked(), pod = Side->SetupCheck->isChecked();
    const int state = Side->StateCBox->currentIndex();
    // With a stored type 57 missing from the catalogue the baseline is -1 and MarkaId() is 0: they
    // differ, yet the second condition holds the write back and 57 survives. Choosing type 12 then
    // writes 12.
    if (Side->MarkaId() != fLoadedMarka && !(fLoadedMarka < 0 && Side->MarkaId() == 0))
        Writes.append({TCardData::Info, QStringLiteral("MarkaP"), Side->MarkaId()});
    // The diameter and step derived from the check boxes are added only after one of the three
    // controls changed, and not for an informational valve. Untouched cards therefore keep their
    // stored step.
    const bool touched = info != fLoadedInfo || pod != fLoadedPod || state != fLoadedState;
    if (!touched || info)
        return;
    const TZadDatForm::TSideSave s = TZadDatForm::SideSave(info, pod, state);
    if (s.WritesDiam)
        Writes.append({TCardData::Info, QStringLiteral("DiamP"), s.Diam});
    Writes.append({TCardData::Info, QStringLiteral("StepP"), s.Step});
}

void TZadHydroDatForm::SaveOwn()
{
    fLoadedInfo = InfoZadCBox->isChecked();
    fLoadedPod = Side->SetupCheck->isChecked();
    fLoadedState = Side->StateCBox->currentIndex();
    // A baseline of -1 stays until a type is chosen, so a second save also leaves the unknown
    // stored type alone.
    if (fLoadedMarka >= 0 || Side->MarkaId() != 0)
        fLoadedMarka = Side->MarkaId();
}

void TZadHydroDatForm::SpeedButton5Click()
{
    // The selection is read first because LoadMarks rebuilds the list and needs the id to select
    // again. The baseline is left as it was.
    const int id = Side->MarkaId();
    ShowRefBook(QStringLiteral("TArmForm"), this);
    TValveSideFrame::LoadMarks(*Side, id);
}

void TZadHydroDatForm::ApplyAccessOwn()
{
    SetAccess({NameEdit}, GetAccType(QStringLiteral("Dat_Zad_Cap"), IdKontur));
    SetAccess({Side->DateEdit, Side->DateRemEdit, Side->InfoMemo}, GetAccType(QStringLiteral("Dat_Zad_DopInfo"), IdKontur));
    SetAccess({InfoZadCBox, Side->SetupCheck, Side->StateCBox, Side->MarkaCBox, Side->ArmBtn, Side->MatLab, Side->GostLab, Side->PrisoedLab,
               Side->SoprLab, Side->DiamEdit, Side->PrisoedCBox},
              GetAccType(QStringLiteral("Dat_Zad_Techn"), IdKontur));
}

// The values come from the controls, not from the data set, so edits not yet saved are printed
// too.
QMap<QString, QString> TZadHydroDatForm::PrintTexts() const
{
    return {{QStringLiteral("GeoMemo"), GeoEdit->text()},
            {QStringLiteral("IsInfoMemo"), YesNo(InfoZadCBox->isChecked())},
            {QStringLiteral("IsSetupP"), YesNo(Side->SetupCheck->isChecked())},
            {QStringLiteral("SostP"), Side->StateCBox->currentText()},
            {QStringLiteral("MarkaP"), Side->MarkaCBox->currentText()},
            {QStringLiteral("MaterialP"), Side->MatLab->text()},
            {QStringLiteral("GOSTP"), Side->GostLab->text()},
            {QStringLiteral("MPrisoedP"), Side->PrisoedLab->text()},
            {QStringLiteral("SoprP"), Side->SoprLab->text()},
            {QStringLiteral("DiamP"), Side->DiamEdit->text()},
            {QStringLiteral("PrisoedP"), Side->PrisoedCBox->currentText()},
            {QStringLiteral("DateSetupP"), Side->DateEdit->displayText()},
            {QStringLiteral("DateRemP"), Side->DateRemEdit->displayText()},
            {QStringLiteral("DopInfoP"), Side->InfoMemo->toPlainText()}};
}
