/*
 * Edits the head, flow, heat power and energy figures of a source in one network, one period at a
 * time. The period box in Periods holds the list and is given SavePeriodData and LoadPeriodData as
 * its callbacks. Loading fills the controls and notes their state in fLoaded; saving checks the
 * controls, compares them with fLoaded and writes the differences. Periods->Shown names the period
 * whose values the controls hold, -1 for none, and a save depends on it. IdIstok, IdNetwork and
 * AccEdit must be set, by Init or by ShowNapornRashod, before the first show, which starts the
 * loading.
 */
#include "cards/heat/NaporRashod.h"
#include "cards/heat/SourcePeriods.h"
#include "cards/common/ElemCardForm.h"
#include "cards/common/VLPassportForm.h"
#include "model/ElemPersistence.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/SetPeriodForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace {

const QString kNaporTable = QStringLiteral("Источники - напоры");

// The number of an edit's text in the user's format; none for an empty text; ok false for a
// text that is no number.
std::optional<double> NaporEditNumber(const QLineEdit *Edit, bool &Ok)
{
    // A bad text also comes back as a value, with Ok false, so a caller has to test Ok before it
    // uses the number.
    const QString t = Edit->text().trimmed();
    Ok = true;
    if (t.isEmpty())
        return std::nullopt;
    const double v = QLocale().toDouble(t, &Ok);
    // Refuses "inf" and "nan", which QLocale accepts as numbers.
    Ok = Ok && std::isfinite(v);
    return v;
}

} // namespace

TNapornRashodForm::TNapornRashodForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("NapornRashodForm"));
    setWindowTitle(QStringLiteral("Напорно-расходные характеристики"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    auto *top = new QVBoxLayout(this);

    Periods = new TSourcePeriodsBox(this, TSourcePeriodModes{});
    PeriodGB = Periods;
    // The form's period controls are the box's own widgets under a second name, not copies; a
    // change made through either is the same change.
    PeriodCB = Periods->PeriodCB;
    AddPeriodBtn = Periods->AddPeriodBtn;
    EditPeriodBtn = Periods->EditPeriodBtn;
    DelPeriodBtn = Periods->DelPeriodBtn;
    // The result of the save goes back to the box: false means the values were refused or not
    // stored, and the user has been told why.
    Periods->SaveShown = [this] { return SavePeriodData(); };
    // The period passed in is ignored, since LoadPeriodData asks the box for its selected one.
    Periods->LoadShown = [this](int) { LoadPeriodData(); };
    top->addWidget(PeriodGB);

    auto *grid = new QGridLayout;
    int row = 0;
    // The lambdas down to the end of the grid capture row by reference and advance it, so the
    // order of their calls is the order of the rows on screen.
    const auto number = [&](const char *Name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(Name));
        TVLPassportForm::FloatField(e);
        e->setText(QStringLiteral("0"));
        return e;
    };
    InWorkCBox = new QComboBox(this);
    InWorkCBox->setObjectName(QStringLiteral("InWorkCBox"));
    InWorkCBox->addItems({QStringLiteral("не участвует"), QStringLiteral("участвует")});
    grid->addWidget(new QLabel(QStringLiteral("В расчете"), this), row, 0);
    grid->addWidget(InWorkCBox, row++, 1, 1, 2);
    TipSeteiCB = new QComboBox(this);
    TipSeteiCB->setObjectName(QStringLiteral("TipSeteiCB"));
    grid->addWidget(new QLabel(QStringLiteral("Тип сетей"), this), row, 0);
    grid->addWidget(TipSeteiCB, row++, 1, 1, 2);
    // Creates a box and its edit in one row and assigns both members through the reference
    // parameters. The box spans two columns, which keeps the edits aligned with those made by
    // plain.
    const auto checked = [&](const char *Box, const char *Label, const char *Edit, QCheckBox *&B, QLineEdit *&E) {
        B = new QCheckBox(QString::fromUtf8(Label), this);
        B->setObjectName(QString::fromLatin1(Box));
        E = number(Edit);
        grid->addWidget(B, row, 0, 1, 2);
        grid->addWidget(E, row++, 2);
    };
    const auto plain = [&](const char *Label, const char *Edit) {
        QLineEdit *e = number(Edit);
        grid->addWidget(new QLabel(QString::fromUtf8(Label), this), row, 0, 1, 2);
        grid->addWidget(e, row++, 2);
        return e;
    };
    checked("NaporPCB", "Напор в подающей, м", "NaporPEdit", NaporPCB, NaporPEdit);
    checked("NaporOCB", "Напор в обратной, м", "NaporOEdit", NaporOCB, NaporOEdit);
    checked("FixRashodCB", "Фиксированный расход , т/ч", "FixRashodEdit", FixRashodCB, FixRashodEdit);
    MaxRashodEdit = plain("Максимальный расход, т/ч", "MaxRashodEdit");
    checked("FixPodpitkaCB", "Фиксированная подпитка, т/ч", "FixPodpitkaEdit", FixPodpitkaCB, FixPodpitkaEdit);
    MaxPodpitkaEdit = plain("Максимальная подпитка, т/ч", "MaxPodpitkaEdit");
    SetupQEdit = plain("Установленная тепловая мощность, ГКал/ч", "SetupQEdit");
    RaspQEdit = plain("Располагаемая тепловая мощность, ГКал/ч", "RaspQEdit");
    NugduEdit = plain("Собственные нужды, ГКал/ч", "NugduEdit");
    top->addLayout(grid);

    EnergyGB = new QGroupBox(QStringLiteral("Энергоэффективность"), this);
    auto *energy = new QFormLayout(EnergyGB);
    const auto energyEdit = [&](const char *Label, const char *Edit) {
        QLineEdit *e = number(Edit);
        energy->addRow(QString::fromUtf8(Label), e);
        return e;
    };
    KPDIstEd = energyEdit("КПД источника (доля)", "KPDIstEd");
    KPDNasEd = energyEdit("КПД насосной группы (доля)", "KPDNasEd");
    OtopSezEd = energyEdit("Количество часов работы системы", "OtopSezEd");
    ToplivoEd = energyEdit("Стоимость ГКал теплоты, руб.", "ToplivoEd");
    EnergyEd = energyEdit("Стоимость кВт*ч электроэнергии, руб.", "EnergyEd");
    FillEnergyBtn = new QPushButton(QStringLiteral("Заполнить"), EnergyGB);
    FillEnergyBtn->setObjectName(QStringLiteral("FillEnergyBtn"));
    FillEnergyBtn->setToolTip(QStringLiteral("Заполнить данными по умолчанию"));
    FillEnergyBtn->setAutoDefault(false);
    energy->addRow(QString(), FillEnergyBtn);
    top->addWidget(EnergyGB);

    auto *bottom = new QHBoxLayout;
    CancelBtn = new QPushButton(QStringLiteral("Закрыть"), this);
    CancelBtn->setToolTip(QStringLiteral("Закрыть форму"));
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setToolTip(QStringLiteral("Сохранить и выйти"));
    // Plain Enter in an edit must not close the form; the shortcuts below do that with Ctrl.
    for (QPushButton *b : {CancelBtn, OkBtn})
        b->setAutoDefault(false);
    bottom->addWidget(CancelBtn);
    bottom->addStretch();
    bottom->addWidget(OkBtn);
    top->addLayout(bottom);

    connect(FillEnergyBtn, &QPushButton::clicked, this, [this] { FillEnergyBrnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // Qt tells the main Enter key (Key_Return) from the one on the number pad (Key_Enter), so each
    // needs its own shortcut.
    for (QKeySequence keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { OkBtnClick(); });
}

// Takes the keys and the access level from a scheme element. A null element changes nothing, and
// without ObjectsManadger the network is 0.
void TNapornRashodForm::Init(TSchemObject *_Element)
{
    if (!_Element)
        return;
    IdIstok = _Element->Id();
    IdNetwork = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
    AccEdit = GetAccType(QStringLiteral("Kot_Dat_Ras"), _Element->IdKontur());
}

void TNapornRashodForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!fFirstShow)
        return;
    // Cleared before the loading, so a show event that arrives while FormShow runs, or a later
    // hide and show, does not load again over the user's input.
    fFirstShow = false;
    FormShow();
}

void TNapornRashodForm::FormShow()
{
    // Without an active period the date is null, and the list is then filled with no date to
    // follow.
    fDefData = ObjectsManadger && ObjectsManadger->ActivePeriod.Active ? DateToDateTime(ObjectsManadger->ActivePeriod.aDate).date() : QDate();
    try {
        FillPeriods(0);
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
    // Runs even if the filling failed, so a reader's form is locked in either case.
    ApplyAccess();
}

// Limits the form for a level below 2; a higher level keeps the controls as the constructor made
// them.
void TNapornRashodForm::ApplyAccess()
{
    if (AccEdit >= 2)
        return;
    const QList<QWidget *> heads{NaporPCB, NaporOCB, FixRashodCB, FixPodpitkaCB, NaporPEdit, NaporOEdit, FixRashodEdit,
                                 MaxRashodEdit, FixPodpitkaEdit, MaxPodpitkaEdit, InWorkCBox, TipSeteiCB};
    TElemCardForm::SetAccess(heads, AccEdit);
    // The three power edits get level 0 whatever AccEdit is, unlike the controls in heads, which
    // get AccEdit itself.
    TElemCardForm::SetAccess({SetupQEdit, RaspQEdit, NugduEdit}, 0);
    // Disabling a group box disables its children too, so the energy edits, the fill button and
    // the period controls need no entry in the lists above.
    EnergyGB->setEnabled(false);
    PeriodGB->setEnabled(false);
}

int TNapornRashodForm::SelectedPeriod() const
{
    return Periods->SelectedPeriod();
}

void TNapornRashodForm::FillPeriods(int IdPeriod)
{
    const QDate inside = fDefData;
    // Only the first filling follows the active date.
    fDefData = QDate();
    // The keys are handed over at each filling because the box is built in the constructor, before
    // they are known.
    Periods->IdIstok = IdIstok;
    Periods->IdNetwork = IdNetwork;
    Periods->FillPeriods(IdPeriod, inside);
}

// Fills the network types and chooses Id. An Id that is 0 or not in the list leaves the first type
// chosen. LoadPeriodData remembers that choice as the loaded one, so a later save does not replace
// the stored type unless the user picks another.
void TNapornRashodForm::FillTipSeti(int Id)
{
    TipSeteiCB->clear();
    // The list has a dataset of its own, separate from cdsDop, which holds the period's record.
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    DM->AppServer(QStringLiteral("NormTempers"), {0, 0, 0, QString(), 0, 0, 0, 0, 0, 0, 0, QString(), 0, 0, 21});
    ds.Open();
    TCloseOnExit closer{ds};
    for (ds.First(); !ds.Eof(); ds.Next())
        TipSeteiCB->addItem(ds.FieldByName("Caption").AsString(), ds.FieldByName("Id").AsInteger());
    if (TipSeteiCB->count() > 0)
        TipSeteiCB->setCurrentIndex(0);
    if (Id > 0 && TipSeteiCB->findData(Id) >= 0)
        TipSeteiCB->setCurrentIndex(TipSeteiCB->findData(Id));
}

namespace {

// The number fields of the record with their edits' captions.
struct TNaporNumber
{
    // Serves as the record's column and as the key in fLoaded, numbers and writes alike.
    const char *Field;
    // A pointer to a member, so one constant table serves any instance of the form through
    // this->*. It needs the edits to be public members.
    QLineEdit *TNapornRashodForm::*Edit;
    const char *Caption;
};

// Loading, remembering and saving all run over this table, so a number field added here takes part
// in all three. The captions name the field in the message about a text that is no number.
const TNaporNumber kNaporNumbers[] = {
    {"NaporP", &TNapornRashodForm::NaporPEdit, "Напор в подающей, м"},
    {"NaporO", &TNapornRashodForm::NaporOEdit, "Напор в обратной, м"},
    {"FixRashod", &TNapornRashodForm::FixRashodEdit, "Фиксированный расход , т/ч"},
    {"MaxRashod", &TNapornRashodForm::MaxRashodEdit, "Максимальный расход, т/ч"},
    {"FixPodpitka", &TNapornRashodForm::FixPodpitkaEdit, "Фиксированная подпитка, т/ч"},
    {"MaxPodpitka", &TNapornRashodForm::MaxPodpitkaEdit, "Максимальная подпитка, т/ч"},
    {"SetupQ", &TNapornRashodForm::SetupQEdit, "Установленная тепловая мощность, ГКал/ч"},
    {"RaspQ", &TNapornRashodForm::RaspQEdit, "Располагаемая тепловая мощность, ГКал/ч"},
    {"Nugdu", &TNapornRashodForm::NugduEdit, "Собственные нужды, ГКал/ч"},
    {"KPDist", &TNapornRashodForm::KPDIstEd, "КПД источника (доля)"},
    {"KPDnas", &TNapornRashodForm::KPDNasEd, "КПД насосной группы (доля)"},
    {"KolChasov", &TNapornRashodForm::OtopSezEd, "Количество часов работы системы"},
    {"PriceToplivo", &TNapornRashodForm::ToplivoEd, "Стоимость ГКал теплоты, руб."},
    {"PriceEnergy", &TNapornRashodForm::EnergyEd, "Стоимость кВт*ч электроэнергии, руб."},
};

// The same scheme for the check boxes, stored as 1 or 0.
struct TNaporFlag
{
    const char *Field;
    QCheckBox *TNapornRashodForm::*Box;
};

const TNaporFlag kNaporFlags[] = {
    {"UseNaporP", &TNapornRashodForm::NaporPCB},
    {"UseNaporO", &TNapornRashodForm::NaporOCB},
    {"UseFixRashod", &TNapornRashodForm::FixRashodCB},
    {"UseFixPodpitka", &TNapornRashodForm::FixPodpitkaCB},
};

// A null stays an empty text instead of 0, which lets the save tell a missing value from a zero.
QString NaporNumberText(const TField &F)
{
    return F.IsNull() ? QString() : QLocale().toString(F.AsFloat(), 'g', 15);
}

} // namespace

void TNapornRashodForm::LoadPeriodData()
{
    const int id = SelectedPeriod();
    // Reset before anything can fail. If the call throws or there is no record, SavePeriodData
    // finds -1 and writes nothing, so values left in the controls cannot land in another period.
    Periods->Shown = -1;
    fLoaded.clear();
    if (id < 0)
        return;
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, id, 7});
    ds.Open();
    // Kept outside the block because the type can be chosen only after the list is filled, when
    // the record is already closed.
    int tipSetei = 0;
    {
        TCloseOnExit closer{ds};
        if (ds.IsEmpty())
            return;
        InWorkCBox->setCurrentIndex(ds.FieldByName("InWork").AsInteger() != 0 ? 1 : 0);
        tipSetei = ds.FieldByName("TipSetei").AsInteger();
        for (const TNaporFlag &f : kNaporFlags)
            (this->*f.Box)->setChecked(ds.FieldByName(f.Field).AsInteger() != 0);
        for (const TNaporNumber &n : kNaporNumbers)
            (this->*n.Edit)->setText(NaporNumberText(ds.FieldByName(n.Field)));
    }
    // Must come before RememberShown, which reads the chosen type from the combo.
    FillTipSeti(tipSetei);
    RememberShown();
    // Set last: from here on the controls hold this period in full and may be saved.
    Periods->Shown = id;
}

// Notes the state of the controls as texts, in the same form that SavePeriodData compares later.
// Retyping 1.5 as 1.50 therefore counts as a change, while an untouched value never does, even if
// it was rounded for display.
void TNapornRashodForm::RememberShown()
{
    fLoaded.clear();
    fLoaded.insert(QStringLiteral("InWork"), QString::number(InWorkCBox->currentIndex()));
    fLoaded.insert(QStringLiteral("TipSetei"), TipSeteiCB->currentData().toString());
    for (const TNaporFlag &f : kNaporFlags)
        fLoaded.insert(QString::fromLatin1(f.Field), (this->*f.Box)->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (const TNaporNumber &n : kNaporNumbers)
        fLoaded.insert(QString::fromLatin1(n.Field), (this->*n.Edit)->text());
}

// Checks the energy and power figures, stopping at the first bad one with a message and the focus
// on its edit. An empty text is refused here, although NaporEditNumber itself accepts it.
bool TNapornRashodForm::CheckValues()
{
    struct Check
    {
        QLineEdit *Edit;
        const char *Name;
        // For the efficiencies, which are shares and not percent: 0.85 passes, 85 is refused.
        bool AtMostOne;
    } const checks[] = {
        {KPDIstEd, "КПД источника", true},
        {KPDNasEd, "КПД насосной группы", true},
        {OtopSezEd, "Количество часов работы системы:", false},
        {ToplivoEd, "Стоимость ГКал теплотыб руб.:", false},
        {EnergyEd, "Стоимость кВт*ч электроэнергии, руб.:", false},
        {SetupQEdit, "Установленная мощность", false},
        {RaspQEdit, "Располагаемая мощность", false},
        {NugduEdit, "Собственные нужды", false},
    };
    for (const Check &c : checks) {
        bool ok = false;
        const std::optional<double> v = NaporEditNumber(c.Edit, ok);
        if (!ok || !v || (c.AtMostOne && *v > 1)) {
            ShowMessage(QStringLiteral("Некорректное значение \"%1\"!").arg(QString::fromUtf8(c.Name)));
            c.Edit->setFocus();
            return false;
        }
    }
    return true;
}

// Returns true when there is nothing left to store: no period shown, no changes, or the changes
// written. False means a check or the write failed; the controls then keep their input and fLoaded
// its old state.
bool TNapornRashodForm::SavePeriodData()
{
    // The controls belong to no period, so there is no record to write to.
    if (Periods->Shown < 0)
        return true;
    // Every number first: a text that is no number stops the save with nothing written.
    QMap<QString, std::optional<double>> numbers;
    for (const TNaporNumber &n : kNaporNumbers) {
        QLineEdit *e = this->*n.Edit;
        bool ok = false;
        const std::optional<double> v = NaporEditNumber(e, ok);
        if (!ok) {
            ShowMessage(QStringLiteral("Некорректное значение поля \"%1\"!").arg(QString::fromUtf8(n.Caption)));
            e->setFocus();
            return false;
        }
        numbers.insert(QString::fromLatin1(n.Field), v);
    }
    // The head and flow checks; a value a due check needs must be there.
    const auto need = [&](const char *Field, QLineEdit *Edit, const char *Caption, double &Out) {
        // Reads the numbers parsed above, so only absence is left to test: an empty edit is
        // allowed in general, but not for a value that a comparison needs.
        const std::optional<double> v = numbers.value(QString::fromLatin1(Field));
        if (v) {
            Out = *v;
            return true;
        }
        ShowMessage(QStringLiteral("Некорректное значение поля \"%1\"!").arg(QString::fromUtf8(Caption)));
        Edit->setFocus();
        return false;
    };
    double naporP = 0, naporO = 0, fixR = 0, maxR = 0, fixP = 0, maxP = 0;
    // The heads are compared only if both are switched on; otherwise either may be empty.
    if (NaporPCB->isChecked() && NaporOCB->isChecked()) {
        if (!need("NaporP", NaporPEdit, "Напор в подающей, м", naporP) || !need("NaporO", NaporOEdit, "Напор в обратной, м", naporO))
            return false;
        // Equal heads are refused too: 60 supply with 20 return passes, 60 with 60 does not.
        if (!(naporO < naporP)) {
            ShowMessage(QStringLiteral("Напор в подающей магистрали должен быть выше чем в обратной!"));
            return false;
        }
    }
    // The make-up must stay below the flow, and a fixed value takes the place of the maximum on
    // its side. Both fixed: fixed against fixed. Only the flow fixed: maximum make-up against
    // fixed flow. Only the make-up fixed: fixed make-up against maximum flow. With neither box set
    // nothing is compared.
    if (FixRashodCB->isChecked() || FixPodpitkaCB->isChecked()) {
        const bool fixRashod = FixRashodCB->isChecked(), fixPodpitka = FixPodpitkaCB->isChecked();
        if (fixRashod && !need("FixRashod", FixRashodEdit, "Фиксированный расход , т/ч", fixR))
            return false;
        if (fixRashod && fixPodpitka) {
            if (!need("FixPodpitka", FixPodpitkaEdit, "Фиксированная подпитка, т/ч", fixP))
                return false;
            // Strictly less: make-up 5 with flow 100 passes, 100 with 100 is refused.
            if (!(fixP < fixR)) {
                ShowMessage(QStringLiteral("Фиксированная подпитка должна быть меньше фиксированного расхода!"));
                return false;
            }
        } else if (fixRashod) {
            if (!need("MaxPodpitka", MaxPodpitkaEdit, "Максимальная подпитка, т/ч", maxP))
                return false;
            if (!(maxP < fixR)) {
                ShowMessage(QStringLiteral("Максимальная подпитка должна быть меньше фиксированного расхода!"));
                return false;
            }
        } else {
            // Here only the make-up is fixed, as the outer condition needs one of the two boxes
            // and the flow box is clear.
            if (!need("FixPodpitka", FixPodpitkaEdit, "Фиксированная подпитка, т/ч", fixP)
                || !need("MaxRashod", MaxRashodEdit, "Максимальный расход, т/ч", maxR))
                return false;
            if (!(fixP < maxR)) {
                ShowMessage(QStringLiteral("Фиксированная подпитка должна быть меньше максимального расхода!"));
                return false;
            }
        }
    }
    // An empty energy figure is 0.
    const QList<QLineEdit *> energy{KPDIstEd, KPDNasEd, OtopSezEd, ToplivoEd, EnergyEd};
    for (const TNaporNumber &n : kNaporNumbers) {
        QLineEdit *e = this->*n.Edit;
        if (energy.contains(e) && e->text().trimmed().isEmpty()) {
            // Edit and map are changed together: CheckValues and the comparison with fLoaded read
            // the edit, while the value to write comes from the map.
            e->setText(QStringLiteral("0"));
            numbers[QString::fromLatin1(n.Field)] = 0.0;
        }
    }
    if (!CheckValues())
        return false;

    // The changed values only.
    QMap<QString, QVariant> writes;
    // Compares texts, so Now must be built exactly as RememberShown builds it; another format
    // would make every field look changed.
    const auto changed = [&](const QString &Field, const QString &Now) { return fLoaded.value(Field) != Now; };
    if (changed(QStringLiteral("InWork"), QString::number(InWorkCBox->currentIndex())))
        writes.insert(QStringLiteral("InWork"), InWorkCBox->currentIndex() == 1 ? 1 : 0);
    // With no type chosen there is no Id to write, and the stored one is left alone.
    if (TipSeteiCB->currentIndex() >= 0 && changed(QStringLiteral("TipSetei"), TipSeteiCB->currentData().toString()))
        writes.insert(QStringLiteral("TipSetei"), TipSeteiCB->currentData().toInt());
    for (const TNaporFlag &f : kNaporFlags) {
        const bool on = (this->*f.Box)->isChecked();
        if (changed(QString::fromLatin1(f.Field), on ? QStringLiteral("1") : QStringLiteral("0")))
            writes.insert(QString::fromLatin1(f.Field), on ? 1 : 0);
    }
    for (const TNaporNumber &n : kNaporNumbers) {
        const QString field = QString::fromLatin1(n.Field);
        if (changed(field, (this->*n.Edit)->text())) {
            const std::optional<double> v = numbers.value(field);
            // An emptied number goes out as an empty QVariant, not as 0, matching the way a null
            // is shown on loading.
            writes.insert(field, v ? QVariant(*v) : QVariant());
        }
    }
    // Saves a call to the server when nothing was touched.
    if (writes.isEmpty())
        return true;
    const QString failed = QStringLiteral("Проблемы с записью данных в таблицу \"%1\"").arg(kNaporTable);
    // The key is the period the controls were loaded from, not the one selected in the combo,
    // which may already differ at this moment.
    if (!WriteSourceRecord(DM->cdsDop, QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, Periods->Shown, 7}, writes, failed))
        return false;
    // Written: the controls now hold the stored values.
    RememberShown();
    return true;
}

// This handler and the three for the period buttons further down only pass the call to the box,
// which holds the period logic.
void TNapornRashodForm::PeriodCBChange()
{
    Periods->PeriodCBChange();
}

void TNapornRashodForm::OkBtnClick()
{
    // CheckValues comes first because SavePeriodData returns true at once when no period is shown;
    // the figures are thus checked in that case as well.
    if (!CheckValues() || !SavePeriodData())
        return;
    accept();
}

// Drops the unsaved input without asking. What SavePeriodData has already written stays stored.
void TNapornRashodForm::CancelBtnClick()
{
    DM->cdsDop.Close();
    reject();
}

void TNapornRashodForm::AddPeriodBtnClick()
{
    Periods->AddPeriodBtnClick();
}

void TNapornRashodForm::EditPeriodBtnClick()
{
    Periods->EditPeriodBtnClick();
}

void TNapornRashodForm::DelPeriodBtnClick()
{
    Periods->DelPeriodBtnClick();
}

// Puts the energy figures from the settings into the edits. Nothing is stored yet: they differ
// from fLoaded like typed values and go out with the next save.
void TNapornRashodForm::FillEnergyBrnClick()
{
    const TEnergy &e = ParamSet.Energy;
    const double values[] = {e.KPDIst, e.KPDNas, e.OtopSez, e.PriceTop, e.PriceEnergy};
    // Must keep the order of values above, since the two arrays are matched by index; the loop's 5
    // is the length of both.
    QLineEdit *edits[] = {KPDIstEd, KPDNasEd, OtopSezEd, ToplivoEd, EnergyEd};
    for (int i = 0; i < 5; ++i)
        edits[i]->setText(QLocale().toString(values[i], 'g', 15));
}

void ShowNapornRashod(QWidget *Owner, int IdIstok, int IdNetwork, int AccEdit)
{
    // Lives on the stack for the length of exec, which returns when the dialog closes.
    TNapornRashodForm dialog(Owner);
    // Sets the keys directly instead of through Init, so the access level is the caller's. It has
    // to happen before exec, whose show event loads the data by them.
    dialog.IdIstok = IdIstok;
    dialog.IdNetwork = IdNetwork;
    dialog.AccEdit = AccEdit;
    dialog.exec();
}
