/*
 * Builds the card of an independent heating system on top of TSystemCardForm. The constructor
 * places loads, temperatures and orifices on the left and the regulator, tank and heating devices
 * on the right, then binds the card's own edits to field names. ApplyAccessOwn later opens or
 * closes these widgets by access group, so a widget added in the constructor usually needs a place
 * there too.
 */
#include "cards/consumer/NezavisimForm.h"
#include "cards/common/CardRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TNezavisimForm::TNezavisimForm(QWidget *Owner) : TSystemCardForm(Owner, 1, QStringLiteral("NZSO"))
{
    SystemApplyText = QStringLiteral("Проблемы с записью данных по потребителю Независимой СО");
    InletApplyText = QStringLiteral("Проблемы с записью данных Независимой СО (подв. участок)");
    SetButtonHints(QStringLiteral("Записать изменеия и закрыть окно"));
    ApplyBtn->setObjectName(QStringLiteral("SpeedButton2"));

    // Left: loads, indoor temperature, resistance, orifices, the second circuit.
    auto *left = new QWidget(OwnPanel);
    auto *lf = new QGridLayout(left);
    lf->setContentsMargins(0, 0, 0, 0);
    // AddLoadEdits returns the next free grid row, and the rows below continue from it. If it
    // returns 3, the four edits take rows 3 to 6 and the temperature group row 7.
    int row = AddLoadEdits(left, lf, 0, QStringLiteral("Нагр. дог, "));
    TemperDBEdit = NumberEdit(left);
    SoprDBEdit = NumberEdit(left);
    // The count is made with the extra true and bound below as Integer, unlike its neighbours,
    // which are bound as Float; the two choices should stay in step.
    KolShaibDBEdit = NumberEdit(left, true);
    DiamDBEdit = NumberEdit(left);
    const struct
    {
        const char *label;
        QLineEdit *edit;
    } rows[] = {{"Требуемая температура внутр. воздуха, °С", TemperDBEdit},
                {"Внутреннее сопротивление, м", SoprDBEdit},
                {"Кол-во шайб", KolShaibDBEdit},
                {"Диаметр шайб, мм", DiamDBEdit}};
    for (const auto &r : rows) {
        lf->addWidget(new QLabel(QString::fromUtf8(r.label), left), row, 0);
        // The increment sits in the second call, so the label and its edit land in the same row.
        lf->addWidget(r.edit, row++, 1);
    }
    TempGroup = new QGroupBox(QStringLiteral("Температурный режим 2-го контура"), left);
    auto *tg = new QGridLayout(TempGroup);
    TempPEdit = NumberEdit(TempGroup);
    TempOEdit = NumberEdit(TempGroup);
    tg->addWidget(new QLabel(QStringLiteral("Расч. температуры , °С"), TempGroup), 0, 0, 1, 2);
    tg->addWidget(new QLabel(QStringLiteral("под."), TempGroup), 1, 0);
    tg->addWidget(TempPEdit, 1, 1);
    tg->addWidget(new QLabel(QStringLiteral("обр."), TempGroup), 2, 0);
    tg->addWidget(TempOEdit, 2, 1);
    lf->addWidget(TempGroup, row, 0, 1, 2);
    OwnLayout->addWidget(left, 0, 0);

    // Right under the inlet: regulator, expansion tank, devices.
    auto *right = new QWidget(OwnPanel);
    auto *rf = new QGridLayout(right);
    rf->setContentsMargins(0, 0, 0, 0);
    // Each Make call comes before the layout lines that use its widgets: MakeRegulator before
    // UseRegCBox and DBEdit2, MakeTankList before BakCB, MakeTeploPribors before the device list
    // and its button.
    MakeRegulator(right);
    rf->addWidget(UseRegCBox, 0, 0);
    rf->addWidget(DBEdit2, 0, 1, 1, 2);
    MakeTankList(right);
    rf->addWidget(new QLabel(QStringLiteral("Место установки расширительного бака"), right), 1, 0, 1, 3);
    rf->addWidget(BakCB, 2, 0, 1, 3);
    MakeTeploPribors(right);
    rf->addWidget(new QLabel(QStringLiteral("Теплообменные приборы"), right), 3, 0, 1, 3);
    rf->addWidget(TeploPribCB, 4, 0, 1, 2);
    rf->addWidget(TeploPribBtn, 4, 2);
    OwnLayout->addWidget(right, 0, 1);

    using K = TCardFieldKind;
    Bind(TemperDBEdit, false, QStringLiteral("Temper"), K::Float, QStringLiteral("Требуемая температура внутр. воздуха, °С"));
    Bind(SoprDBEdit, false, QStringLiteral("Sopr"), K::Float, QStringLiteral("Внутреннее сопротивление, м"));
    Bind(KolShaibDBEdit, false, QStringLiteral("Kol"), K::Integer, QStringLiteral("Кол-во шайб"));
    Bind(DiamDBEdit, false, QStringLiteral("Diam"), K::Float, QStringLiteral("Диаметр шайб, мм"));
    // These two captions are longer than the labels on screen: "под." and "обр." make sense only
    // inside the group box, while a caption used alone must name the temperature.
    Bind(TempPEdit, false, QStringLiteral("Tau1"), K::Float, QStringLiteral("Расч. температура 2-го контура (под.)"));
    Bind(TempOEdit, false, QStringLiteral("Tau2"), K::Float, QStringLiteral("Расч. температура 2-го контура (обр.)"));
}

void TNezavisimForm::ApplyAccessOwn()
{
    // Level 0 of the heat group closes the second circuit as a whole.
    const int teplo = AccessLevel(QStringLiteral("Teplo"));
    // The widgets governed by "Teplo" whatever its level; the second circuit is added below in one
    // of two forms.
    QList<QWidget *> heat{NagrDBEdit, NagrESDBEdit, KoefNagrEdit, TemperDBEdit, TeploPribCB, TeploPribBtn, BakCB};
    // A disabled QGroupBox disables its children, so at level 0 one entry is enough and the title
    // is greyed as well. At level 1 or more the two edits are listed instead, and the group's
    // access rule reaches them directly.
    if (teplo <= 0)
        heat << TempGroup;
    else
        heat << TempPEdit << TempOEdit;
    SetGroupAccess(QStringLiteral("Teplo"), heat);
    SetGroupAccess(QStringLiteral("Drossel"), {KolShaibDBEdit, DiamDBEdit});
    SetGroupAccess(QStringLiteral("Sopr"), {SoprDBEdit});
    SetGroupAccess(QStringLiteral("Regul"), {UseRegCBox, DBEdit2});
}

void InstallNezavisimCard()
{
    // The form is built inside the lambda, so each call makes a new card for the given owner.
    RegisterCardWindow(QStringLiteral("TNezavisimForm"), [](QWidget *Owner) -> TVLPassport * { return new TNezavisimForm(Owner); });
}
