/*
 * Runs the card of a scheme's entry or exit point: a direction list and seven electrical values
 * for each of three phases. The list is filled from the server at load, and its choice is kept as
 * a pipe id, with 0 for none. Picking a direction renames the point and highlights the pipe or
 * section on the main scheme at once, while IdPipe is written only by a save and only if the
 * choice differs from the loaded one. The phase values are ordinary bound fields.
 */
#include "internal_schemes/cards/EL_Point_Passport.h"
#include "internal_schemes/cards/EL_Passports.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "shell/MainHooks.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

// The two arrays run in parallel: the same index gives the column prefix and its caption. Indexes
// 0 to 3 go to the power group and 4 to 6 to the current group, so the order matters to the
// constructor's loop.
const char *const kPhaseFields[7] = {"P", "Q", "S", "cosF", "IP", "IQ", "I"};
const char *const kPhaseLabels[7] = {"активная", "реактивная", "суммарная", "cos", "активный", "реактивный", "суммарный"};

} // namespace

TEl_Point_Passport::TEl_Point_Passport(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    SetUpElectricCard(*this, QStringLiteral("Точка входа/выхода"));
    // Overrides two of the shared settings, the apostrophe text and the hidden note panel, so both
    // lines must follow SetUpElectricCard.
    ApostropheText = QStringLiteral("Недопустимый символ (апостроф) в наименовании!");
    DopParamsPanel->setVisible(true);
    LinesCB = new QComboBox(MainPanel);
    LinesCB->setObjectName(QStringLiteral("LinesCB"));
    MainLayout->addRow(QStringLiteral("Направление"), LinesCB);
    auto *phases = new QHBoxLayout;
    const char *const names[3] = {"A", "B", "C"};
    for (int p = 0; p < 3; ++p) {
        auto *phase = new QGroupBox(QStringLiteral("Фаза - %1").arg(QLatin1String(names[p])), MainPanel);
        auto *v = new QVBoxLayout(phase);
        auto *power = new QGroupBox(QStringLiteral("Мощность, KВт"), phase);
        auto *current = new QGroupBox(QStringLiteral("Ток, А"), phase);
        auto *pf = new QFormLayout(power), *cf = new QFormLayout(current);
        for (int k = 0; k < 7; ++k) {
            // A reference to the array slot, so the new edit is stored in PhaseEdits as it is
            // created.
            QLineEdit *&e = PhaseEdits[p][k];
            e = new QLineEdit(k < 4 ? power : current);
            // Prefix and phase make the column name: p = 1 and k = 3 give cosF_B, and the edit is
            // called cosF_BEdit.
            const QString field = QStringLiteral("%1_%2").arg(QLatin1String(kPhaseFields[k]), QLatin1String(names[p]));
            e->setObjectName(field + QStringLiteral("Edit"));
            (k < 4 ? pf : cf)->addRow(QString::fromUtf8(kPhaseLabels[k]), e);
            Bind(e, false, field, TCardFieldKind::Text, QString::fromUtf8(kPhaseLabels[k]));
        }
        v->addWidget(power);
        v->addWidget(current);
        phases->addWidget(phase);
    }
    MainLayout->addRow(phases);
    // activated fires on a choice by the user and not on setCurrentIndex, so filling the list at
    // load does not overwrite the name.
    connect(LinesCB, &QComboBox::activated, this, [this] { LinesCBChange(); });
}

int TEl_Point_Passport::ChosenPipe() const
{
    // Index 0 is the entry for no direction and -1 an empty list; both give 0.
    return LinesCB->currentIndex() > 0 ? LinesCB->currentData().toInt() : 0;
}

void TEl_Point_Passport::FillLinesList(int SelId)
{
    LinesCB->clear();
    LinesCB->addItem(QStringLiteral("Не задано"), 0);
    int chosen = 0;
    TClientDataSet &d = DM->cdsDop;
    // Closed before the request so that Open fetches the new result; the closer shuts the shared
    // dataset again even if the request or a field read throws.
    d.Close();
    TCloseOnExit closer{d};
    DM->AppServer(QStringLiteral("ElemsSchems"), {IdParent, IdObject, IdNetwork, 0, 0, 41});
    d.Open();
    for (d.First(); !d.Eof(); d.Next()) {
        QString text;
        // A row with a line takes the line's caption. Otherwise the caption comes from one end:
        // with IdParent 57, a Nusel of 57 or -57 is this card's own node, so the Kusel end is
        // named; any other Nusel is named itself.
        if (d.FieldByName(u"LineID").AsInteger() > 0)
            text = d.FieldByName(u"LineCap").AsString();
        else if (std::abs(d.FieldByName(u"Nusel").AsInteger()) == IdParent)
            GetKuselCaption(d, text);
        else
            GetNuselCaption(d, text);
        const int id = d.FieldByName(u"Id").AsInteger();
        LinesCB->addItem(text, id);
        // The entry just added is the last one, so the first pipe has index 1. If SelId is not
        // among the rows, the choice stays at 0, no direction.
        if (id == SelId)
            chosen = LinesCB->count() - 1;
    }
    LinesCB->setCurrentIndex(chosen);
}

void TEl_Point_Passport::HighlightLine()
{
    if (!ObjectsManadger)
        return;
    // Clears the old selection before looking at the choice, so picking no direction also removes
    // the highlight.
    ObjectsManadger->CancelObjSelection();
    if (const int id = ChosenPipe(); id > 0)
        // Heat and water pipes, and the electric sections a substation's point leads to.
        for (TObjType t : {obTruba, obHVSTruba, obEL_AirLine, obEL_KabLine})
            if (TSchemObjectsArr *arr = ObjectsManadger->Objects(t))
                if (TSchemObject *o = arr->Find(id)) {
                    // Stops at the first object type that holds the id; later types are not
                    // searched.
                    o->SetIsSelected(true);
                    break;
                }
    // Runs even when nothing was found, because the cancelled selection must be redrawn too.
    if (MainServices.UpdateSchemWindows)
        MainServices.UpdateSchemWindows();
}

void TEl_Point_Passport::LinesCBChange()
{
    // The name edit takes the caption of the entry, whatever the user had typed there before.
    NameEdit->setText(LinesCB->currentText());
    HighlightLine();
}

void TEl_Point_Passport::LoadOwn(TClientDataSet &Kind)
{
    // The column may be absent or null; both count as no direction.
    const TField *f = Kind.FindField(u"IdPipe");
    FillLinesList(f && !f->IsNull() ? f->AsInteger() : 0);
    // Taken from the list and not from the row: if the stored pipe is no longer offered, both
    // values are 0 and a save leaves IdPipe untouched.
    fLoadedPipe = ChosenPipe();
    HighlightLine();
}

void TEl_Point_Passport::WriteOwn(TClientDataSet &Kind, const std::function<void()> &Edit)
{
    // Returning to the loaded direction before saving writes nothing; choosing no direction after
    // a loaded pipe writes 0.
    if (ChosenPipe() == fLoadedPipe)
        return;
    Edit();
    Kind.FieldByName(u"IdPipe").SetAsInteger(ChosenPipe());
}

void TEl_Point_Passport::SavedOwn()
{
    // Makes the stored direction the new baseline, so a later save from the still open card
    // compares with it.
    fLoadedPipe = ChosenPipe();
}
