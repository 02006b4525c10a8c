/*
 * Builds the card of parallel hot water on top of TSystemCardForm, in a single column of rows:
 * loads, bound fields, regulator, then one water heater. A running row counter places each block
 * under the one before, so blocks can be added or moved without renumbering. The constructor also
 * binds the fields, and ApplyAccessOwn groups the edits for access.
 */
#include "cards/consumer/PotrGVSparForm.h"
#include "cards/common/CardRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TPotrGVSparForm::TPotrGVSparForm(QWidget *Owner) : TSystemCardForm(Owner, 2, QStringLiteral("GVSpar"))
{
    SystemApplyText = QStringLiteral("Проблемы с записью данных ГВС-парал.");
    InletApplyText = QStringLiteral("Проблемы с записью данных ГВС-парал. (подв. участок)");
    SetButtonHints(QString());

    auto *left = new QWidget(OwnPanel);
    auto *lf = new QGridLayout(left);
    lf->setContentsMargins(0, 0, 0, 0);
    int row = AddLoadEdits(left, lf, 0, QStringLiteral("Нагрузка дог, "));
    TemperDBEdit = NumberEdit(left);
    SoprDBEdit = NumberEdit(left);
    OutletEdit = NumberEdit(left);
    // The object name differs from the member name: in this class the member DBEdit2 is the edit
    // beside the regulator's check box, so the outlet temperature needs a member of its own.
    OutletEdit->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit3 = NumberEdit(left);
    KolShaibDBEdit = NumberEdit(left, true);
    DiamDBEdit = NumberEdit(left);
    // Each entry carries its field kind, so the Integer orifice count can share one loop with the
    // Float fields.
    const struct
    {
        const char *label, *field;
        QLineEdit *edit;
        TCardFieldKind kind;
    } rows[] = {{"Расчетная температура горячей воды,  °С", "Temper", TemperDBEdit, TCardFieldKind::Float},
                {"Внутреннее сопротивление, м", "Sopr", SoprDBEdit, TCardFieldKind::Float},
                {"Температура греющего теплоносителя на выходе из подогревателя,  °С", "TempObr", OutletEdit, TCardFieldKind::Float},
                {"Степень недогрева, °С ", "StepNedogrev", DBEdit3, TCardFieldKind::Float},
                {"Кол-во шайб", "Kol", KolShaibDBEdit, TCardFieldKind::Integer},
                {"Диам. шайб, мм", "Diam", DiamDBEdit, TCardFieldKind::Float}};
    for (const auto &r : rows) {
        lf->addWidget(new QLabel(QString::fromUtf8(r.label), left), row, 0);
        lf->addWidget(r.edit, row++, 1);
        Bind(r.edit, false, QString::fromLatin1(r.field), r.kind, QString::fromUtf8(r.label).trimmed());
    }
    MakeRegulator(left);
    lf->addWidget(UseRegCBox, row, 0);
    // The row advances only here, after both regulator widgets are placed side by side.
    lf->addWidget(DBEdit2, row++, 1);
    MakeVodopodogrevs(left, false);
    // A second name for the same combo, not another widget. It copies the pointer, so it must come
    // after MakeVodopodogrevs.
    VodPodCBox = VodPod1CBox;
    lf->addWidget(new QLabel(QStringLiteral("Водоподогреватель"), left), row++, 0, 1, 2);
    lf->addWidget(VodPodCBox, row, 0);
    lf->addWidget(VodPodBtn, row++, 1, Qt::AlignLeft);
    lf->setRowStretch(row, 1);
    OwnLayout->addWidget(left, 0, 0);
}

void TPotrGVSparForm::ApplyAccessOwn()
{
    // OutletEdit is listed here with the heat data, while DBEdit2 goes under "Regul"; the shared
    // "DBEdit2" name makes them easy to mix up.
    SetGroupAccess(QStringLiteral("Teplo"), {NagrDBEdit, NagrESDBEdit, KoefNagrEdit, TemperDBEdit, OutletEdit, DBEdit3});
    SetGroupAccess(QStringLiteral("Drossel"), {KolShaibDBEdit, DiamDBEdit});
    SetGroupAccess(QStringLiteral("Sopr"), {SoprDBEdit});
    SetGroupAccess(QStringLiteral("Regul"), {UseRegCBox, DBEdit2});
}

void InstallPotrGVSparCard()
{
    // Registered without a read-ahead function, unlike the consumer card that installs it.
    RegisterCardWindow(QStringLiteral("TPotrGVSparForm"), [](QWidget *Owner) -> TVLPassport * { return new TPotrGVSparForm(Owner); });
}
