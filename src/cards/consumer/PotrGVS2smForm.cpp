/*
 * Builds the card of two-stage mixed hot water on top of TSystemCardForm. It carries two load
 * trios, its own and the combined one, which take consecutive rows of the left grid, followed by
 * the temperatures. The right side holds the regulator, two water heaters and the orifices. Edits
 * are bound to field names while the layout is built, and ApplyAccessOwn sorts them into access
 * groups by the same members.
 */
#include "cards/consumer/PotrGVS2smForm.h"
#include "cards/common/CardRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TPotrGVS2smForm::TPotrGVS2smForm(QWidget *Owner) : TSystemCardForm(Owner, 3, QStringLiteral("GVS2stup"))
{
    SystemApplyText = QStringLiteral("Проблемы с записью данных по потребителю ГВС 2-ступ.см.");
    InletApplyText = QStringLiteral("Проблемы с записью данных ГВС 2-ступ.см.(подв. участок)");
    SetButtonHints(QString());

    // Left: the two load trios and the temperatures.
    auto *left = new QWidget(OwnPanel);
    auto *lf = new QGridLayout(left);
    lf->setContentsMargins(0, 0, 0, 0);
    int row = AddLoadEdits(left, lf, 0, QStringLiteral("Нагрузка дог, "), QStringLiteral("RNagr"));
    // Labels and field names are given in the same order: design load, contract load, coefficient.
    // Swapping entries in only one list would tie a caption to the wrong field.
    const TLoadTrio combined = AddLoadTrio(left, lf, row,
                                           {QStringLiteral("Совмещенная расчетная нагрузка, "), QStringLiteral("Совмещенная договорная нагрузка, "),
                                            QStringLiteral("Коэффициент ")},
                                           {QStringLiteral("SNagr"), QStringLiteral("NagrS_ES"), QStringLiteral("NagrS_Koef")});
    // The trio's edits are kept as members because SNagrUpdate and ApplyAccessOwn need them after
    // the constructor ends.
    SNagrDBEdit = combined.Design;
    SNagrESDBEdit = combined.Contract;
    KoefNagrSEdit = combined.Koef;
    // Steps over the trio's three rows. If the first loads end so that row is 3, the trio takes 3
    // to 5 and the temperature edits start at 6.
    row += 3;
    TemperDBEdit = NumberEdit(left);
    SoprDBEdit = NumberEdit(left);
    TempObrDBEdit = NumberEdit(left);
    DBEdit3 = NumberEdit(left);
    const struct
    {
        const char *label, *field;
        QLineEdit *edit;
    } rows[] = {{"Расчетная температура горячей воды,  °С", "Temper", TemperDBEdit},
                {"Внутреннее сопротивление, м", "Sopr", SoprDBEdit},
                {"Температура обратки,  °С", "TempObr", TempObrDBEdit},
                {"Степень недогрева, °С ", "StepNedogrev", DBEdit3}};
    // One table drives label, position and binding, so a new Float field needs a single entry. The
    // caption is trimmed because a label such as "Степень недогрева, °С " ends in a space meant
    // for the screen only.
    for (const auto &r : rows) {
        lf->addWidget(new QLabel(QString::fromUtf8(r.label), left), row, 0);
        lf->addWidget(r.edit, row++, 1);
        Bind(r.edit, false, QString::fromLatin1(r.field), TCardFieldKind::Float, QString::fromUtf8(r.label).trimmed());
    }
    // After the loop row is one past the last edit; stretching this empty row takes up the spare
    // height and keeps the fields together at the top.
    lf->setRowStretch(row, 1);
    OwnLayout->addWidget(left, 0, 0);

    // Right: the regulator, the water heaters, the orifices.
    auto *right = new QWidget(OwnPanel);
    auto *rf = new QGridLayout(right);
    rf->setContentsMargins(0, 0, 0, 0);
    MakeRegulator(right);
    rf->addWidget(UseRegCBox, 0, 0);
    rf->addWidget(DBEdit2, 0, 1, 1, 2);
    auto *heaters = new QGroupBox(right);
    auto *hf = new QGridLayout(heaters);
    // Called without the second argument because this card places both heater combos; the parallel
    // card passes false and places one. The single button stands in the first heater's row.
    MakeVodopodogrevs(heaters);
    hf->addWidget(new QLabel(QStringLiteral("Водоподогреватель 1"), heaters), 0, 0);
    hf->addWidget(VodPod1CBox, 0, 1);
    hf->addWidget(VodPodBtn, 0, 2);
    hf->addWidget(new QLabel(QStringLiteral("Водоподогреватель 2"), heaters), 1, 0);
    hf->addWidget(VodPod2CBox, 1, 1);
    rf->addWidget(heaters, 1, 0, 1, 3);
    auto *orifices = new QGroupBox(right);
    auto *of = new QGridLayout(orifices);
    KolShaibDBEdit = NumberEdit(orifices, true);
    DiamDBEdit = NumberEdit(orifices);
    of->addWidget(new QLabel(QStringLiteral("Кол-во шайб"), orifices), 0, 0);
    of->addWidget(KolShaibDBEdit, 0, 1);
    of->addWidget(new QLabel(QStringLiteral("Диаметр шайб, мм"), orifices), 1, 0);
    of->addWidget(DiamDBEdit, 1, 1);
    rf->addWidget(orifices, 2, 0, 1, 3);
    rf->setRowStretch(3, 1);
    OwnLayout->addWidget(right, 0, 1);

    // Bound apart from the table above because that loop binds everything as Float, and the
    // orifice count is an Integer.
    Bind(KolShaibDBEdit, false, QStringLiteral("Kol"), TCardFieldKind::Integer, QStringLiteral("Кол-во шайб"));
    Bind(DiamDBEdit, false, QStringLiteral("Diam"), TCardFieldKind::Float, QStringLiteral("Диаметр шайб, мм"));
}

void TPotrGVS2smForm::SNagrUpdate()
{
    // Hands over the combined trio in the order design, contract, coefficient. The first edit
    // receives the result, so the order matters: by the rule in the header, contract 2 and
    // coefficient 0.9 give 1.8.
    TrioUpdate({SNagrDBEdit, SNagrESDBEdit, KoefNagrSEdit});
}

void TPotrGVS2smForm::ApplyAccessOwn()
{
    // Both trios stand under "Teplo", so the combined loads open and close together with the
    // system's own.
    SetGroupAccess(QStringLiteral("Teplo"), {NagrDBEdit, NagrESDBEdit, KoefNagrEdit, SNagrDBEdit, SNagrESDBEdit, KoefNagrSEdit, TemperDBEdit,
                                             TempObrDBEdit, DBEdit3});
    SetGroupAccess(QStringLiteral("Drossel"), {KolShaibDBEdit, DiamDBEdit});
    SetGroupAccess(QStringLiteral("Sopr"), {SoprDBEdit});
    SetGroupAccess(QStringLiteral("Regul"), {UseRegCBox, DBEdit2});
}

void InstallPotrGVS2smCard()
{
    RegisterCardWindow(QStringLiteral("TPotrGVS2smForm"), [](QWidget *Owner) -> TVLPassport * { return new TPotrGVS2smForm(Owner); });
}
