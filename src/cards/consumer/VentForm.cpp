/*
 * Builds the edit card shared by two kinds of ventilation system, 7 and 8, and registers a window
 * for each. Where the options ask for air flow, the card keeps heat load, air flow and two
 * temperatures consistent: an edit's change handler recomputes the dependent value through a pair
 * of inverse formulas and writes it back with that edit suspended. Loading runs between
 * BeforeLoad, which sets fQuiet, and the end of LoadOwn, which clears it. The condition list and
 * the two inlet pipe boxes mirror each other, and access levels combine with the calculation
 * checkbox to decide which of load and air flow can be typed.
 */
#include "cards/consumer/VentForm.h"
#include "cards/common/CardRegistry.h"
#include "cards/consumer/InletPipeGroup.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace {

// Air's specific heat, kcal/(kg·°C), and the reference temperature of its density, K.
constexpr double kAirHeat = 0.24;
constexpr double kAirRefK = 293.0;
constexpr double kZeroK = 273.0;

// Writes with the default locale because Value reads the edits back with it; 15 significant digits
// keep the round trip between load and air flow tight.
QString VentNumber(double V)
{
    return QLocale().toString(V, 'g', 15);
}

} // namespace

double TVentForm::LoadOfAir(double L, double T1, double T2, double Factor)
{
    const double mean = (T1 + T2) / 2 + kZeroK;
    if (mean == 0)
        return 0;
    const double q = L * kAirHeat * (T2 - T1) * kAirRefK / mean * Factor / 1000;
    // An overflow shows as 0, so no "inf" or "nan" text reaches an edit.
    return std::isfinite(q) ? q : 0;
}

// The inverse of LoadOfAir, so the two formulas must be changed together. For a load of 9.6 with
// temperatures 0 and 40 and Factor 1 the divisor is 9.6, and 9600 / 9.6 gives back 1000.
double TVentForm::AirOfLoad(double N, double T1, double T2, double Factor)
{
    const double mean = (T1 + T2) / 2 + kZeroK;
    if (Factor == 0 || mean == 0)
        return 0;
    const double divisor = (T2 - T1) * kAirHeat * (kAirRefK / mean);
    // Equal temperatures land here: no air flow can be derived from a load without a temperature
    // difference, so the answer is 0.
    if (divisor == 0)
        return 0;
    const double l = (N / Factor * 1000) / divisor;
    return std::isfinite(l) ? l : 0;
}

TVentForm::TVentForm(QWidget *Owner, const TVentOptions &Options) : TSystemCardForm(Owner, Options.Kind, Options.KeyPrefix), fOptions(Options)
{
    SystemApplyText = Options.SystemApplyText;
    InletApplyText = Options.InletApplyText;
    SetButtonHints(QString());

    // Left: loads, the card's own edits, orifices, resistance, state, notes.
    auto *left = new QWidget(OwnPanel);
    auto *lf = new QGridLayout(left);
    lf->setContentsMargins(0, 0, 0, 0);
    // AddLoadEdits fills the first rows and returns where to go on; from here row is the shared
    // counter, so the order of the calls below is the order on screen.
    int row = AddLoadEdits(left, lf, 0, Options.ContractLabel);
    using K = TCardFieldKind;
    const auto addRow = [&](const QString &Label, QWidget *Control) {
        lf->addWidget(new QLabel(Label, left), row, 0);
        lf->addWidget(Control, row++, 1);
    };
    if (Options.AirFlow) {
        CalcNagrCBox = new QCheckBox(QStringLiteral("Вычислять нагрузку"), left);
        CalcNagrCBox->setChecked(true);
        lf->addWidget(CalcNagrCBox, row++, 0, 1, 2);
        ProizvEdit = NumberEdit(left);
        TempVhEdit = NumberEdit(left);
        TempVihEdit = NumberEdit(left);
        // The zeros go in before the textChanged connections are made further down, so they start
        // no calculation.
        for (QLineEdit *e : {ProizvEdit, TempVhEdit, TempVihEdit})
            e->setText(QStringLiteral("0"));
        addRow(QStringLiteral("Производ-сть, м³/ч"), ProizvEdit);
        addRow(QStringLiteral("Темп. на вх., °С"), TempVhEdit);
        addRow(QStringLiteral("Темп. на вых, °C"), TempVihEdit);
        Bind(ProizvEdit, false, QStringLiteral("Proizv"), K::Float, QStringLiteral("Производительность, м3/ч"));
        Bind(TempVhEdit, false, QStringLiteral("Temp_vh"), K::Float, QStringLiteral("Темп. на вх., °С"));
        Bind(TempVihEdit, false, QStringLiteral("Temp_vih"), K::Float, QStringLiteral("Темп. на вых, °C"));
    } else {
        TemperDBEdit = NumberEdit(left);
        addRow(QStringLiteral("Требуемая температура внутреннего воздуха, °С"), TemperDBEdit);
        Bind(TemperDBEdit, false, QStringLiteral("Temper"), K::Float, QStringLiteral("Требуемая температура внутреннего воздуха, °С"));
    }
    KolShaibEdit = NumberEdit(left, true);
    DiamEdit = NumberEdit(left);
    SoprEdit = NumberEdit(left);
    addRow(QStringLiteral("Кол-во шайб"), KolShaibEdit);
    addRow(Options.DiamLabel, DiamEdit);
    addRow(QStringLiteral("Внутреннее сопротивление, м"), SoprEdit);
    auto *state = new QGroupBox(left);
    auto *sf = new QGridLayout(state);
    SCbox = new QComboBox(state);
    SCbox->addItem(QStringLiteral("работоспос-ое"));
    SCbox->addItem(QStringLiteral("неработоспос-ое"));
    DBEdit17 = new QLineEdit(state);
    CardDateEdit(DBEdit17);
    DBEdit16 = new QLineEdit(state);
    sf->addWidget(new QLabel(QStringLiteral("Состояние"), state), 0, 0);
    sf->addWidget(SCbox, 0, 1);
    sf->addWidget(new QLabel(QStringLiteral("Дата"), state), 1, 0);
    sf->addWidget(DBEdit17, 1, 1);
    sf->addWidget(new QLabel(QStringLiteral("Система предъявлена"), state), 2, 0);
    sf->addWidget(DBEdit16, 2, 1);
    lf->addWidget(state, row++, 0, 1, 2);
    lf->addWidget(new QLabel(QStringLiteral("Дополнительная информация:"), left), row++, 0, 1, 2);
    DBMemo1 = new QPlainTextEdit(left);
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo1->setTabChangesFocus(true);
    lf->addWidget(DBMemo1, row++, 0, 1, 2);
    OwnLayout->addWidget(left, 0, 0);

    // Right under the inlet: regulator and the device panel.
    QWidget *right = MakeDevicesColumn();
    OwnLayout->addWidget(right, 0, 1);

    Bind(KolShaibEdit, false, QStringLiteral("Kol"), K::Integer, QStringLiteral("Кол-во шайб"));
    Bind(DiamEdit, false, QStringLiteral("Diam"), K::Float, Options.DiamLabel);
    Bind(SoprEdit, false, QStringLiteral("Sopr"), K::Float, QStringLiteral("Внутреннее сопротивление, м"));
    Bind(DBEdit17, false, QStringLiteral("Data"), K::Date, QStringLiteral("Дата"));
    Bind(DBEdit16, false, QStringLiteral("Pred"), K::Text, QStringLiteral("Система предъявлена"));
    Bind(DBMemo1, false, QStringLiteral("DopInfo"), K::Text, QStringLiteral("Дополнительная информация"));

    // The activated and clicked signals come from the user only, not from setCurrentIndex or
    // setChecked. That lets SCboxChange and IsPodCBClick set each other's controls without
    // looping.
    connect(SCbox, &QComboBox::activated, this, [this] { SCboxChange(); });
    connect(Inlet->IsPodCB, &QCheckBox::clicked, this, [this] { IsPodCBClick(); });
    connect(Inlet->IsObrCB, &QCheckBox::clicked, this, [this] { IsPodCBClick(); });
    if (Options.AirFlow) {
        connect(CalcNagrCBox, &QCheckBox::clicked, this, [this] { CalcNagrCBoxClick(); });
        // Unlike clicked, textChanged also fires when the program sets the text, so these handlers
        // ask Quiet first.
        for (QLineEdit *t : {TempVhEdit, TempVihEdit})
            connect(t, &QLineEdit::textChanged, this, [this, t] {
                if (!Quiet(t))
                    TempVhEditChange(t);
            });
        connect(ProizvEdit, &QLineEdit::textChanged, this, [this] {
            if (!Quiet(ProizvEdit))
                ProizvEditChange();
        });
        connect(NagrDBEdit, &QLineEdit::textChanged, this, [this] {
            if (!Quiet(NagrDBEdit))
                NagrEditChange();
        });
        for (QLineEdit *e : {NagrESDBEdit, KoefNagrEdit})
            connect(e, &QLineEdit::textChanged, this, [this, e] {
                if (!Quiet(e))
                    NagrESEditChange(e);
            });
        CalcNagrCBoxClick();
    }
}

// Empty, unreadable or non-finite text counts as 0, so a half-typed number such as a lone minus
// sign does not stop the calculation.
double TVentForm::Value(const QLineEdit *Edit) const
{
    bool ok = false;
    const double v = QLocale().toDouble(Edit->text().trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0;
}

// The edit stays in fSuspended for exactly the duration of setText, because textChanged is
// delivered inside that call. Calculated values must go through here, or load and air flow would
// keep recalculating each other.
void TVentForm::Put(QLineEdit *Edit, const QString &Text)
{
    fSuspended.insert(Edit);
    Edit->setText(Text);
    fSuspended.remove(Edit);
}

void TVentForm::ZeroIfEmpty(QLineEdit *Edit)
{
    if (!Edit->text().trimmed().isEmpty())
        return;
    Put(Edit, QStringLiteral("0"));
    // The user's next key replaces the 0 rather than follows it.
    Edit->selectAll();
}

void TVentForm::LoadFromAir()
{
    Put(NagrDBEdit, VentNumber(LoadOfAir(Value(ProizvEdit), Value(TempVhEdit), Value(TempVihEdit), LoadFactor())));
}

void TVentForm::AirFromLoad()
{
    Put(ProizvEdit, VentNumber(AirOfLoad(Value(NagrDBEdit), Value(TempVhEdit), Value(TempVihEdit), LoadFactor())));
}

// A temperature change keeps the value the user enters and recomputes the other: the load while
// the checkbox is on, the air flow while it is off.
void TVentForm::TempVhEditChange(QLineEdit *Edit)
{
    ++Runs.Temp;
    ZeroIfEmpty(Edit);
    if (CalcNagrCBox->isChecked())
        LoadFromAir();
    else
        AirFromLoad();
}

// No check of the checkbox is needed for typing, since the air flow is read-only while the box is
// off.
void TVentForm::ProizvEditChange()
{
    ++Runs.Proizv;
    ZeroIfEmpty(ProizvEdit);
    LoadFromAir();
}

// The direction is fixed: a load change that is not quiet sets the air flow, whatever the checkbox
// says.
void TVentForm::NagrEditChange()
{
    ++Runs.Nagr;
    ZeroIfEmpty(NagrDBEdit);
    AirFromLoad();
}

void TVentForm::NagrESEditChange(QLineEdit *Edit)
{
    // The design load that follows (when the user's setting asks) sets the air flow through
    // the load's own handler.
    ++Runs.NagrES;
    ZeroIfEmpty(Edit);
}

void TVentForm::CalcNagrCBoxClick()
{
    // Cards without air flow have no checkbox, yet ApplyAccessOwn calls this for them too.
    if (!CalcNagrCBox)
        return;
    const bool calc = CalcNagrCBox->isChecked();
    // Level 2 or higher is needed to type in either edit; the checkbox then picks which one. The
    // frame follows the checkbox alone, so it marks the input value even for a user who may not
    // change it.
    const bool open = fTeploLevel >= 2;
    NagrDBEdit->setReadOnly(calc || !open);
    NagrDBEdit->setFrame(!calc);
    ProizvEdit->setReadOnly(!calc || !open);
    ProizvEdit->setFrame(calc);
}

void TVentForm::SCboxChange()
{
    // The pipes change only where the user may change them.
    if (Inlet->IsPodCB->isEnabled() && Inlet->IsObrCB->isEnabled() && SCbox->currentIndex() >= 0) {
        const bool on = SCbox->currentIndex() == 0;
        Inlet->IsPodCB->setChecked(on);
        Inlet->IsObrCB->setChecked(on);
    }
    // Reads the state back from the pipes. Where they could not be changed, this undoes the user's
    // choice in the list.
    IsPodCBClick();
}

// One connected pipe is enough for the working state: index 1 is set only when both boxes are off.
void TVentForm::IsPodCBClick()
{
    SCbox->setCurrentIndex(!Inlet->IsPodCB->isChecked() && !Inlet->IsObrCB->isChecked() ? 1 : 0);
}

void TVentForm::BeforeLoad()
{
    fQuiet = true;
}

// The load has priority over the stored air flow. Everything here runs while fQuiet is still set,
// so filling the edits starts no recalculation.
void TVentForm::LoadOwn()
{
    IsPodCBClick();
    if (fOptions.AirFlow) {
        // The load as stored; the air flow that belongs to it, the stored one when they agree.
        if (NagrDBEdit->text().trimmed().isEmpty())
            NagrDBEdit->setText(QStringLiteral("0"));
        const double derived = AirOfLoad(Value(NagrDBEdit), Value(TempVhEdit), Value(TempVihEdit), LoadFactor());
        const TField *proizv = DM->cdsPotrSystem.FindField(u"Proizv");
        // The tolerance is relative above 1 and absolute below it: for a derived flow of 1000 it
        // is 0.000001, for 0.5 it is 1e-9. An agreeing flow keeps its loaded text; a null or
        // differing one is replaced by the derived value.
        const bool agrees = proizv && !proizv->IsNull() && std::fabs(proizv->AsFloat() - derived) <= 1e-9 * std::max(1.0, std::fabs(derived));
        if (!agrees)
            ProizvEdit->setText(VentNumber(derived));
        MarkLoaded(NagrDBEdit);
        MarkLoaded(ProizvEdit);
        // setChecked does not emit clicked, so the read-only states have to be refreshed by the
        // explicit call that follows.
        CalcNagrCBox->setChecked(true);
        CalcNagrCBoxClick();
    }
    fQuiet = false;
}

void TVentForm::ApplyAccessOwn()
{
    // DBEdit1 and DBMemo1 belong to either the "Teplo" or the "DopInfo" group, depending on
    // VolumeWithState, so the same two fields can need different rights on the two cards.
    QList<QWidget *> heat{NagrDBEdit, NagrESDBEdit, KoefNagrEdit, TempPerPEd, TempPerOEd, TeploPribCB, TeploPribBtn};
    QList<QWidget *> state{SCbox, DBEdit16, DBEdit17};
    (fOptions.VolumeWithState ? state : heat) << DBEdit1 << DBMemo1;
    if (fOptions.AirFlow)
        heat << TempVhEdit << TempVihEdit;
    else
        heat << TemperDBEdit;
    SetGroupAccess(QStringLiteral("Teplo"), heat);
    fTeploLevel = AccessLevel(QStringLiteral("Teplo"));
    // The air flow has no level in between: it gets full access from level 2 up and none below.
    if (fOptions.AirFlow)
        TElemCardForm::SetAccess({ProizvEdit}, fTeploLevel >= 2 ? 2 : 0);
    SetGroupAccess(QStringLiteral("DopInfo"), state);
    SetGroupAccess(QStringLiteral("Drossel"), {KolShaibEdit, DiamEdit});
    SetGroupAccess(QStringLiteral("Sopr"), {SoprEdit});
    SetGroupAccess(QStringLiteral("Regul"), {UseRegCBox, DBEdit2});
    // Has to come last: the group access knows nothing of the checkbox, and this call needs the
    // fTeploLevel stored above to settle which of load and air flow is read-only.
    CalcNagrCBoxClick();
}

// The extra names are initialised from edits the TVentForm constructor has already made, which
// works because the base is constructed first.
TVvvForm::TVvvForm(QWidget *Owner)
    : TVentForm(Owner, {8, QStringLiteral("Vvv"), QStringLiteral("Нагр. дог, "), QStringLiteral("Диам. шайб, мм"),
                        QStringLiteral("Проблемы с записью данных по потребителю Вентиляция ВВ"),
                        QStringLiteral("Проблемы с записью данных Вентиляция ВВ (подв. участок)"), true, false}),
      NagrEdit(NagrDBEdit), NagrESEdit(NagrESDBEdit)
{
}

// Its two closing flags are the reverse of those of TVvvForm.
TVnvForm::TVnvForm(QWidget *Owner)
    : TVentForm(Owner, {7, QStringLiteral("Vnv"), QStringLiteral("Нагрузка дог, "), QStringLiteral("Диаметр шайб, мм"),
                        QStringLiteral("Проблемы с записью данных по потребителю Вентиляция НВ"),
                        QStringLiteral("Проблемы с записью данных Вентиляция НВ (подв. участок)"), false, true}),
      KolShaibDBEdit(KolShaibEdit), DiamDBEdit(DiamEdit), SoprDBEdit(SoprEdit)
{
}

// The cards are registered under their class names, and each call of a factory makes a new card
// for the given Owner. Has to run before a card is opened by name.
void InstallVentCards()
{
    RegisterCardWindow(QStringLiteral("TVvvForm"), [](QWidget *Owner) -> TVLPassport * { return new TVvvForm(Owner); });
    RegisterCardWindow(QStringLiteral("TVnvForm"), [](QWidget *Owner) -> TVLPassport * { return new TVnvForm(Owner); });
}
