/*
 * Shows one pipe's calculated figures in a tool window with nothing to edit. The load copies a
 * single server row into Row, with NaN standing for an absent value, and closes the dataset. The
 * static Texts then turns Row, the settings and the chosen units into finished strings, and
 * ShowValues puts those into labels. Since Texts touches no widget and no dataset, a change of
 * units only formats Row again without asking the server.
 */
#include "internal_schemes/cards/TKS_Pipe_Result.h"
#include "platform/ClientDataSet.h"
#include "platform/core/TextError.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString kNoResultValue = QStringLiteral("—");

QString PipeResNumber(double V, int Digits)
{
    // The one place where NaN becomes the dash, so the arithmetic before it need not test for each
    // missing value: a NaN operand carries through. Infinity ends as the dash too.
    return std::isfinite(V) ? QLocale().toString(V, 'f', Digits) : kNoResultValue;
}

// A column missing from the answer and a null one both give NaN, so an answer without some column
// still loads.
double PipeResField(TClientDataSet &Ds, const char16_t *Name)
{
    const TField *f = Ds.FindField(Name);
    return f && !f->IsNull() ? f->AsFloat() : NAN;
}

} // namespace

TTKS_PipeResForm::TTKS_PipeResForm(QWidget *Owner, TGostPassportsManager *AParent, bool)
    : TGostBasePassportForm(Owner, AParent, false)
{
    setWindowTitle(QStringLiteral("Трубопровод"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    HasNameEdit = false;
    MainLayout->setRowVisible(NameEdit, false);
    DopParamsPanel->setVisible(false);
    for (QPushButton *b : {OkBtn, ApplyBtn, CancelBtn, PrintBtn})
        b->setVisible(false);
    auto value = [this] {
        auto *l = new QLabel(MainPanel);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    DiamLab = new QLabel(MainPanel);
    NaporNLab = new QLabel(MainPanel);
    NaporKLab = new QLabel(MainPanel);
    RUnitLab = new QLabel(MainPanel);
    RashodUnitLab = new QLabel(MainPanel);
    DiamVal = value();
    DlinaVal = value();
    RVal = value();
    NaporNVal = value();
    NaporKVal = value();
    PoteriVal = value();
    RashodVal = value();
    VelocityVal = value();
    TempNVal = value();
    TempKVal = value();
    MainLayout->addRow(DiamLab, DiamVal);
    MainLayout->addRow(QStringLiteral("Длина, м"), DlinaVal);
    MainLayout->addRow(QStringLiteral("Удельные потери"), RowOf(RVal, RUnitLab));
    MainLayout->addRow(NaporNLab, NaporNVal);
    MainLayout->addRow(NaporKLab, NaporKVal);
    MainLayout->addRow(QStringLiteral("Потери напора, м"), PoteriVal);
    MainLayout->addRow(QStringLiteral("Расход"), RowOf(RashodVal, RashodUnitLab));
    MainLayout->addRow(QStringLiteral("Скорость, м/с"), VelocityVal);
    MainLayout->addRow(QStringLiteral("Температура в нач-ом узле, °С"), TempNVal);
    MainLayout->addRow(QStringLiteral("Температура в кон-ом узле, °С"), TempKVal);
    auto *units = new QWidget(MainPanel);
    auto *uh = new QHBoxLayout(units);
    uh->setContentsMargins(0, 0, 0, 0);
    UnitsMmRB = new QRadioButton(QStringLiteral("мм/м; т/ч"), units);
    UnitsPaRB = new QRadioButton(QStringLiteral("Па/м; кг/с"), units);
    // Set before the signal is connected, so that building the card doesn't call ShowValues. The
    // two buttons exclude each other under their common parent, hence either choice toggles this
    // one and a single connection serves both.
    UnitsMmRB->setChecked(true);
    uh->addWidget(UnitsMmRB);
    uh->addWidget(UnitsPaRB);
    uh->addStretch(1);
    MainLayout->addRow(QStringLiteral("Единицы"), units);
    // Switching the units shows the same row in them at once.
    connect(UnitsMmRB, &QRadioButton::toggled, this, [this] { ShowValues(); });
}

TPipeResTexts TTKS_PipeResForm::Texts(const TPipeResRow &R, int IspDiam, int NaporType, bool AbsRashod, bool PaUnits)
{
    TPipeResTexts t;
    const char *const kinds[] = {"внутренний", "условный", "наружный"};
    // A kind other than 1 or 2 falls back to the inner diameter, which keeps the index inside the
    // array.
    const int kind = IspDiam == 1 || IspDiam == 2 ? IspDiam : 0;
    t.DiamCaption = QStringLiteral("Диаметр, мм ") + QString::fromUtf8(kinds[kind]);
    t.Diam = PipeResNumber(kind == 1 ? R.DiamU : kind == 2 ? R.DiamN : R.DiamV, 0);
    t.Dlina = PipeResNumber(R.Dlina, 1);
    // Loss per metre in mm: 2 m lost over 100 m gives 2 / 100 * 1000 = 20. An unknown loss stays
    // NaN and shows the dash, while a length that is zero, negative or NaN fails the test and
    // yields 0 without a division.
    const double r = !std::isfinite(R.Poteri) ? NAN : R.Dlina > 0 ? R.Poteri / R.Dlina * 1000 : 0.0;
    const bool excess = NaporType != 0;
    t.NaporNCaption = excess ? QStringLiteral("Напор в нач-ом узле (изб.), м") : QStringLiteral("Напор в нач-ом узле (абс.), м");
    t.NaporKCaption = excess ? QStringLiteral("Напор в кон-ом узле (изб.), м") : QStringLiteral("Напор в кон-ом узле (абс.), м");
    // Excess head is the absolute head less Geo, e.g. 185 - 140 = 45. An unknown Geo thus turns
    // both heads into the dash in this mode, but not in the absolute one.
    t.NaporN = PipeResNumber(excess ? R.NaporN - R.Geo : R.NaporN, 2);
    t.NaporK = PipeResNumber(excess ? R.NaporK - R.Geo : R.NaporK, 2);
    t.Poteri = PipeResNumber(std::fabs(R.Poteri), 2);
    // Without AbsRashod the flow keeps its sign, and the velocity computed from it below carries
    // the same sign.
    const double flow = AbsRashod ? std::fabs(R.Rashod) : R.Rashod;
    if (PaUnits) {
        t.RUnit = QStringLiteral("Па/м");
        t.RashodUnit = QStringLiteral("кг/с");
        // Millimetres of water column become pascals by the factor 9.81: 20 mm/m gives 196.2,
        // shown as 196.
        t.R = PipeResNumber(std::fabs(r * 9.81), 0);
        t.Rashod = PipeResNumber(flow / 3.6, 2);
    } else {
        t.RUnit = QStringLiteral("мм/м");
        t.RashodUnit = QStringLiteral("т/ч");
        t.R = PipeResNumber(std::fabs(r), 1);
        t.Rashod = PipeResNumber(flow, 2);
    }
    // The inner diameter always, water of 975 kg/m3; none without a diameter.
    const double d = R.DiamV / 1000;
    // t/h over 3.6 is kg/s, over 975 m3/s, and 0.785 rounds pi/4 for the area of the bore. With 36
    // t/h and 100 mm, 10 / 975 / 0.785 / 0.01 gives about 1.31 m/s. A NaN diameter fails the test
    // as zero does.
    t.Velocity = PipeResNumber(d > 0 ? flow / 3.6 / 975 / 0.785 / (d * d) : NAN, 2);
    t.TempN = PipeResNumber(R.TempN, 2);
    t.TempK = PipeResNumber(R.TempK, 2);
    return t;
}

void TTKS_PipeResForm::LoadData()
{
    TClientDataSet &s = DM->cdsSchema;
    s.Close();
    TCloseOnExit closer{s};
    AskElemsSchems(105);
    s.Open();
    if (s.IsEmpty())
        throw EAbort(QStringLiteral("Не удалось найти данные"));
    setWindowTitle(QStringLiteral("Трубопровод: ") + s.FieldByName(u"NuselCod").AsString() + QStringLiteral(" - ") + s.FieldByName(u"KuselCod").AsString());
    // Copied out because the dataset is closed on return, while ShowValues needs the figures at
    // each switch of units.
    Row.DiamV = PipeResField(s, u"DiamV");
    Row.DiamU = PipeResField(s, u"DiamU");
    Row.DiamN = PipeResField(s, u"DiamN");
    Row.Dlina = PipeResField(s, u"Dlina");
    Row.Poteri = PipeResField(s, u"Poteri");
    Row.NaporN = PipeResField(s, u"NaporN");
    Row.NaporK = PipeResField(s, u"NaporK");
    Row.Geo = PipeResField(s, u"Geo");
    Row.Rashod = PipeResField(s, u"Rashod");
    Row.TempN = PipeResField(s, u"TempN");
    Row.TempK = PipeResField(s, u"TempK");
    ShowValues();
}

void TTKS_PipeResForm::ShowValues()
{
    const TPipeResTexts t = Texts(Row, ParamSet.Tables.IspDiam, ParamSet.Tables.NaporType, ParamSet.Tables.AbsRashod, UnitsPaRB->isChecked());
    DiamLab->setText(t.DiamCaption);
    NaporNLab->setText(t.NaporNCaption);
    NaporKLab->setText(t.NaporKCaption);
    RUnitLab->setText(t.RUnit);
    RashodUnitLab->setText(t.RashodUnit);
    // The pointers refer to members of t, which therefore has to stay alive until the loop is
    // done.
    const std::pair<QLabel *, const QString *> values[] = {{DiamVal, &t.Diam},     {DlinaVal, &t.Dlina},       {RVal, &t.R},
                                                           {NaporNVal, &t.NaporN}, {NaporKVal, &t.NaporK},     {PoteriVal, &t.Poteri},
                                                           {RashodVal, &t.Rashod}, {VelocityVal, &t.Velocity}, {TempNVal, &t.TempN},
                                                           {TempKVal, &t.TempK}};
    for (const auto &[label, text] : values)
        label->setText(*text);
}

bool TTKS_PipeResForm::SaveData()
{
    return true;
}
