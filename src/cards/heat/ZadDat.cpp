/*
 * Builds and runs the card of a valve element that has two alike sides, supply and return, each
 * shown in its own TValveSideFrame tab. Bound controls exchange their values through Bind, while
 * the state and type lists are handled here by hand. LoadOwn fills those lists and records what
 * was loaded, OwnWrites compares the controls with that record and queues the differences, and
 * SaveOwn makes the saved values the new record. OwnWrites has to run before SaveOwn, which takes
 * over the steps it worked out. RefreshOwn colours the element from the saved state.
 */
#include "cards/heat/ZadDat.h"
#include "cards/common/ValveSideFrame.h"
#include "model/SchemObjects.h"
#include "platform/ClientDataSet.h"
#include "refbooks/RefBooks.h"
#include "model/elements/ElemSupport.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include "viewmodes/EquipmentStates.h"
#include "viewmodes/ViewModes.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

TZadDatForm::TZadDatForm(QWidget *Owner) : TPipeEquipCard(Owner, obZad)
{
    Options.AccessBeforeLoad = true;
    resize(520, 620);
    InfoZadCBox = new QCheckBox(QStringLiteral("Информация"), MainPage);
    InfoZadCBox->setObjectName(QStringLiteral("InfoZadCBox"));
    MainLayout->addRow(InfoZadCBox);
    POPageControl = new QTabWidget(MainPage);
    Pod = new TValveSideFrame(POPageControl);
    Obr = new TValveSideFrame(POPageControl);
    POPageControl->addTab(Pod, QStringLiteral("На подающей"));
    POPageControl->addTab(Obr, QStringLiteral("На обратной"));
    MainLayout->addRow(POPageControl);
    Bind(InfoZadCBox, TCardData::Info, QStringLiteral("InfoZad"), TCardFieldKind::Check, QStringLiteral("Информация"));
    const struct
    {
        TValveSideFrame *Side;
        const char *Suffix, *Name;
    } sides[] = {{Pod, "P", "на подающей"}, {Obr, "O", "на обратной"}};
    // Both sides share one set of bindings, and the suffix completes the field name, so "Diam"
    // with "P" gives DiamP. StateCBox and MarkaCBox are left out because OwnWrites decides when
    // Step and Marka are written.
    for (const auto &s : sides) {
        const QString x = QString::fromLatin1(s.Suffix), side = QString::fromUtf8(s.Name);
        // The installation flags break the suffix pattern: their fields are named Pod and Obr.
        Bind(s.Side->SetupCheck, TCardData::Info, x == QLatin1String("P") ? QStringLiteral("Pod") : QStringLiteral("Obr"),
             TCardFieldKind::Check, QStringLiteral("Установка ") + side);
        Bind(s.Side->DiamEdit, TCardData::Info, QStringLiteral("Diam") + x, TCardFieldKind::Float, QStringLiteral("Диаметр, мм (%1)").arg(side));
        Bind(s.Side->PrisoedCBox, TCardData::Info, QStringLiteral("Prisoed") + x, TCardFieldKind::List, QStringLiteral("Присоединение (%1)").arg(side));
        Bind(s.Side->DateEdit, TCardData::Info, QStringLiteral("Data") + x, TCardFieldKind::Date, QStringLiteral("Дата установки (%1)").arg(side));
        Bind(s.Side->DateRemEdit, TCardData::Info, QStringLiteral("DataRem") + x, TCardFieldKind::Date,
             QStringLiteral("Дата посл. ремонта (%1)").arg(side));
        Bind(s.Side->InfoMemo, TCardData::Info, QStringLiteral("Info") + x, TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
        connect(s.Side->ArmBtn, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    }
    connect(Pod->SetupCheck, &QCheckBox::clicked, this, [this] { PodCheckClick(); });
    connect(Obr->SetupCheck, &QCheckBox::clicked, this, [this] { ObrCBoxClick(); });
}

// Level 2 or higher of the technical right is needed. The answer is passed to Toggle on every
// switch of a side, so both sides follow the same right.
bool TZadDatForm::CatalogueAllowed() const
{
    return GetAccType(QStringLiteral("Dat_Zad_Techn"), IdKontur) >= 2;
}

void TZadDatForm::PodCheckClick()
{
    Pod->Toggle(CatalogueAllowed());
}

void TZadDatForm::ObrCBoxClick()
{
    Obr->Toggle(CatalogueAllowed());
}

// Expects the bound controls to hold the record already, because the installation and information
// baselines below are read from the controls and not from the dataset.
void TZadDatForm::LoadOwn()
{
    TClientDataSet &info = DM->cdsPotrInfo;
    PodCheckClick();
    ObrCBoxClick();
    // The stored ids are kept first because the list alone cannot show a type it lacks. For
    // example, with 57 stored and MarkaId() returning 0 after LoadMarks, the baseline ends as -1,
    // whereas a stored 0 stays 0.
    fLoadedMarkaP = info.FieldByName("MarkaP").AsInteger();
    fLoadedMarkaO = info.FieldByName("MarkaO").AsInteger();
    TValveSideFrame::LoadMarks(*Pod, *Obr, fLoadedMarkaP, fLoadedMarkaO);
    PodCheckClick();
    ObrCBoxClick();
    fInfo = info.FieldByName("InfoZad").AsInteger() != 0;
    fStepP = info.FieldByName("StepP").AsInteger();
    fStepO = info.FieldByName("StepO").AsInteger();
    // The list has two positions, so every nonzero step shows as index 1. The number itself stays
    // in fStepP and fStepO and is not replaced until the side is touched and saved.
    Pod->StateCBox->setCurrentIndex(fStepP != 0 ? 1 : 0);
    Obr->StateCBox->setCurrentIndex(fStepO != 0 ? 1 : 0);
    // Baselines are taken after the lists are set, so filling the card does not count as an edit.
    fLoadedStateP = Pod->StateCBox->currentIndex();
    fLoadedStateO = Obr->StateCBox->currentIndex();
    fLoadedInfo = InfoZadCBox->isChecked();
    fLoadedPod = Pod->SetupCheck->isChecked();
    fLoadedObr = Obr->SetupCheck->isChecked();
    // A stored type the catalogue lacks shows "Не задано" and stays stored until chosen anew.
    fLoadedMarkaP = Pod->MarkaId() == 0 && fLoadedMarkaP > 0 ? -1 : Pod->MarkaId();
    fLoadedMarkaO = Obr->MarkaId() == 0 && fLoadedMarkaO > 0 ? -1 : Obr->MarkaId();
}

// Turns the controls of one side into the values to store. An installed side gives step 1 for
// state index 1 and step 0 for index 0, leaving the diameter alone. A side that is not installed
// gives step 0 whatever its state list shows, and also sets the diameter to 1500.
TZadDatForm::TSideSave TZadDatForm::SideSave(bool Informational, bool Installed, int StateIndex)
{
    TSideSave s;
    if (Informational)
        return s;
    if (Installed) {
        s.Step = StateIndex > 0 ? 1 : 0;
        return s;
    }
    s.WritesDiam = true;
    s.Diam = 1500.0;
    s.Step = 0;
    return s;
}

// Queues only what differs from the baselines and leaves the resulting steps in fNextStepP and
// fNextStepO. The stored steps are not changed here, so they still describe the record until
// SaveOwn runs.
void TZadDatForm::OwnWrites(QVector<TCardWrite> &Writes)
{
    const bool info = InfoZadCBox->isChecked();
    const bool infoChanged = info != fLoadedInfo;
    auto side = [&](TValveSideFrame *S, const char *X, bool LoadedSetup, int LoadedState, int LoadedMarka, int Stored, int &Next) {
        const QString x = QString::fromLatin1(X);
        Next = Stored;
        // A type is written even for an informational valve, as this test comes before the early
        // return. With baseline -1, showing 0 writes nothing and keeps the stored id, while
        // choosing 12 writes 12.
        if (S->MarkaId() != LoadedMarka && !(LoadedMarka < 0 && S->MarkaId() == 0))
            Writes.append({TCardData::Info, QStringLiteral("Marka") + x, S->MarkaId()});
        // A change of the information flag touches both sides, so clearing it writes both steps
        // even if neither side was edited. While the flag is set, the steps stay as stored.
        const bool touched = infoChanged || S->SetupCheck->isChecked() != LoadedSetup || S->StateCBox->currentIndex() != LoadedState;
        if (!touched || info)
            return;
        const TSideSave s = SideSave(info, S->SetupCheck->isChecked(), S->StateCBox->currentIndex());
        if (s.WritesDiam)
            Writes.append({TCardData::Info, QStringLiteral("Diam") + x, s.Diam});
        Writes.append({TCardData::Info, QStringLiteral("Step") + x, s.Step});
        Next = s.Step;
    };
    side(Pod, "P", fLoadedPod, fLoadedStateP, fLoadedMarkaP, fStepP, fNextStepP);
    side(Obr, "O", fLoadedObr, fLoadedStateO, fLoadedMarkaO, fStepO, fNextStepO);
}

// Moves every baseline to the saved values; otherwise a second save from the same open card would
// queue the same changes again.
void TZadDatForm::SaveOwn()
{
    fInfo = InfoZadCBox->isChecked();
    fStepP = fNextStepP;
    fStepO = fNextStepO;
    fLoadedInfo = fInfo;
    fLoadedPod = Pod->SetupCheck->isChecked();
    fLoadedObr = Obr->SetupCheck->isChecked();
    fLoadedStateP = Pod->StateCBox->currentIndex();
    fLoadedStateO = Obr->StateCBox->currentIndex();
    // The -1 mark survives a save as long as no type is chosen. Once one is, its id becomes the
    // baseline, and going back to 0 later is then written as a change.
    if (fLoadedMarkaP >= 0 || Pod->MarkaId() != 0)
        fLoadedMarkaP = Pod->MarkaId();
    if (fLoadedMarkaO >= 0 || Obr->MarkaId() != 0)
        fLoadedMarkaO = Obr->MarkaId();
}

void TZadDatForm::RefreshOwn()
{
    // The colour of the stored states, by the valve mode's rule, while that mode is on.
    if (!Element || !ZadModes.Contains(zInf))
        return;
    // Uses the saved fields and not the controls, so edits that are not yet saved leave the colour
    // alone. Border and background get the same colour.
    const TColor c = KeyColor(cgZad, ZadStateKey(ZadState(fInfo, fStepP, fStepO)));
    Element->SetColBorder(c);
    Element->SetColBgnd(c);
}

void TZadDatForm::SpeedButton5Click()
{
    // The choices are read before the book opens and handed back to LoadMarks, which reloads both
    // sides whichever button was pressed. The baselines stay untouched, so a choice not yet saved
    // still counts as a change.
    const int p = Pod->MarkaId(), o = Obr->MarkaId();
    ShowRefBook(QStringLiteral("TArmForm"), this);
    TValveSideFrame::LoadMarks(*Pod, *Obr, p, o);
}

// Three rights divide the card: one for the name, one for dates and notes, and one for the height,
// the information flag and the technical controls of both sides.
void TZadDatForm::ApplyAccessOwn()
{
    const int cap = GetAccType(QStringLiteral("Dat_Zad_Cap"), IdKontur);
    const int dop = GetAccType(QStringLiteral("Dat_Zad_DopInfo"), IdKontur);
    const int techn = GetAccType(QStringLiteral("Dat_Zad_Techn"), IdKontur);
    SetAccess({NameEdit}, cap);
    SetAccess({Pod->DateEdit, Pod->DateRemEdit, Pod->InfoMemo, Obr->DateEdit, Obr->DateRemEdit, Obr->InfoMemo, DateBEdit, DateEEdit}, dop);
    QList<QWidget *> techControls{GeoEdit, InfoZadCBox};
    for (TValveSideFrame *s : {Pod, Obr})
        techControls << s->DiamEdit << s->SetupCheck << s->StateCBox << s->MarkaCBox << s->PrisoedCBox << s->ArmBtn << s->MatLab
                     << s->GostLab << s->PrisoedLab << s->SoprLab;
    SetAccess(techControls, techn);
}

QMap<QString, QString> TZadDatForm::PrintTexts() const
{
    // Texts come from the controls, so a printout shows the card as it stands, including unsaved
    // edits. Side keys end in P or O, as in DiamP and DiamO.
    QMap<QString, QString> t{{QStringLiteral("GeoMemo"), GeoEdit->text()}, {QStringLiteral("IsInfoMemo"), YesNo(InfoZadCBox->isChecked())}};
    for (const auto &[s, x] : {std::pair<TValveSideFrame *, QString>{Pod, QStringLiteral("P")}, {Obr, QStringLiteral("O")}}) {
        t.insert(QStringLiteral("Marka") + x, s->MarkaCBox->currentText());
        t.insert(QStringLiteral("Material") + x, s->MatLab->text());
        t.insert(QStringLiteral("GOST") + x, s->GostLab->text());
        t.insert(QStringLiteral("MPrisoed") + x, s->PrisoedLab->text());
        t.insert(QStringLiteral("Sopr") + x, s->SoprLab->text());
        t.insert(QStringLiteral("IsSetup") + x, YesNo(s->SetupCheck->isChecked()));
        t.insert(QStringLiteral("Sost") + x, s->StateCBox->currentText());
        t.insert(QStringLiteral("Diam") + x, s->DiamEdit->text());
        t.insert(QStringLiteral("Prisoed") + x, s->PrisoedCBox->currentText());
        t.insert(QStringLiteral("DateSetup") + x, s->DateEdit->displayText());
        t.insert(QStringLiteral("DateRem") + x, s->DateRemEdit->displayText());
        t.insert(QStringLiteral("DopInfo") + x, s->InfoMemo->toPlainText());
    }
    return t;
}
