/*
 * Builds the serial hot-water cards from one form class, whose constructor reads Dependent and
 * OneStage to decide which edits exist and which database fields they are bound to. Controls that
 * a card lacks stay null, so the overrides for filling lists, loading, checking and access test
 * the same options, or the pointers, before they touch them. Bind ties an edit to its field name;
 * what is not a plain field, such as the schedule's return temperature or the visibility of the
 * elevator controls, is set in LoadOwn. The three derived classes supply only option values, plus
 * two alias pointers on one of them, and InstallGVSposlCards registers a factory for each under
 * its class name.
 */
#include "cards/consumer/GVSposlForm.h"
#include "cards/common/CardRegistry.h"
#include "cards/consumer/InletPipeGroup.h"
#include "platform/ClientDataSet.h"
#include "refbooks/RefBooks.h"
#include "shell/TempRezhim.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

namespace {

// Rows of label and edit from Row of Grid, each edit bound by its caller.
void GVSposlRows(QGridLayout *Grid, int Row, std::initializer_list<std::pair<const char *, QLineEdit *>> Rows)
{
    // Row is a by-value copy, so the caller's own row number does not advance and later widgets
    // need explicit rows: three pairs from row 3 fill rows 3 to 5, and the caller continues at 6.
    for (const auto &[label, edit] : Rows) {
        Grid->addWidget(new QLabel(QString::fromUtf8(label), Grid->parentWidget()), Row, 0);
        Grid->addWidget(edit, Row++, 1);
    }
}

} // namespace

// OneStage must come with Dependent set. The one-stage paths in CheckOwn and ApplyAccessOwn use
// the back-pressure controls and the supply temperature edit with no null test, and
// MakeRightColumn creates those only for a dependent card.
TGVSposlForm::TGVSposlForm(QWidget *Owner, const TGVSposlOptions &Options)
    : TSystemCardForm(Owner, Options.Kind, Options.KeyPrefix), fOptions(Options)
{
    SystemApplyText = Options.SystemApplyText;
    InletApplyText = Options.InletApplyText;
    // The one-stage card applies each row in turn and has no loss shares on its inlet.
    SerialSave = !Options.OneStage;
    // The inlet group already exists at this point, made by the base constructor, so it can be
    // trimmed before this card's own panel is filled.
    if (Options.OneStage)
        Inlet->HideLossShares();
    SetButtonHints(QString());
    using K = TCardFieldKind;
    const bool one = Options.OneStage;

    // The heating system.
    auto *heat = new QGroupBox(QStringLiteral(" Система отопления "), OwnPanel);
    auto *hf = new QGridLayout(heat);
    // The load trio takes rows 0 to 2, which is why the next rows start at 3. The one-stage card
    // keeps its design load in NagrO and the two-stage cards in NagrO_R, while the contract load
    // and the coefficient use the same field names on every card.
    const TLoadTrio o = AddLoadTrio(heat, hf, 0, {QStringLiteral("Нагрузка, "), QStringLiteral("Нагр. дог, "), QStringLiteral("Коэффициент нагрузок")},
                                    {one ? QStringLiteral("NagrO") : QStringLiteral("NagrO_R"), QStringLiteral("NagrO_ES"), QStringLiteral("NagrO_Koef")});
    NagrOEdit = o.Design;
    NagrESOEdit = o.Contract;
    KoefNagrOEdit = o.Koef;
    KoefNagrOEdit->setAlignment(Qt::AlignRight);
    TemperOtopEdit = NumberEdit(heat);
    SoprOtopEdit = NumberEdit(heat);
    GVSposlRows(hf, 3, {{"Требуемая температура, °С", TemperOtopEdit}, {"Внутреннее сопротивление, м", SoprOtopEdit}});
    Bind(TemperOtopEdit, false, one ? QStringLiteral("TempO") : QStringLiteral("TempO_R"), K::Float, QStringLiteral("Требуемая температура, °С"));
    Bind(SoprOtopEdit, false, QStringLiteral("Sopr"), K::Float, QStringLiteral("Внутреннее сопротивление, м"));
    // Only the independent card has an under-heating degree for the heating itself. Row 5 is free
    // because the two rows above took 3 and 4.
    if (!Options.Dependent) {
        Edit2 = NumberEdit(heat);
        GVSposlRows(hf, 5, {{"Степень недогрева, °С ", Edit2}});
        Bind(Edit2, false, QStringLiteral("StepNedogrev"), K::Float, QStringLiteral("Степень недогрева (отопление), °С"));
    }
    OwnLayout->addWidget(heat, 0, 0);

    // The hot-water system: the edit of each stage's head loss beside its own label.
    auto *hot = new QGroupBox(QStringLiteral(" Система ГВС "), OwnPanel);
    auto *gf = new QGridLayout(hot);
    const TLoadTrio g = AddLoadTrio(hot, gf, 0, {QStringLiteral("Нагрузка, "), QStringLiteral("Нагр. дог, "), QStringLiteral("Коэффициент нагрузок")},
                                    {one ? QStringLiteral("NagrGVS") : QStringLiteral("NagrGVS_R"), QStringLiteral("NagrGVS_ES"), QStringLiteral("NagrGVS_Koef")});
    // Each pair of names points at one and the same widget, so a change through either name is
    // seen through the other. Both must be assigned here, since the second set is not created
    // anywhere else in this constructor.
    NagrGVSEdit = NagrDBEdit = g.Design;
    NagrESGVSEdit = NagrESDBEdit = g.Contract;
    KoefNagrGVSEdit = KoefNagrEdit = g.Koef;
    TemperGVSEdit = NumberEdit(hot);
    SoprGVS1Edit = NumberEdit(hot);
    DBEdit7 = NumberEdit(hot);
    if (one) {
        // One heater: one head loss, the hot-water line's and the bypass's orifices.
        GVSposlRows(gf, 3, {{"Расчетная темп-ра горячей воды, °С", TemperGVSEdit}, {"Расчетные потери напора, м", SoprGVS1Edit}, {"Степень недогрева, °С ", DBEdit7}});
        Bind(TemperGVSEdit, false, QStringLiteral("TempGVS"), K::Float, QStringLiteral("Расчетная темп-ра горячей воды, °С"));
        Bind(SoprGVS1Edit, false, QStringLiteral("SoprGVS"), K::Float, QStringLiteral("Расчетные потери напора, м"));
        // The table holds the addresses of the member pointers, so the loop both creates the edits
        // and stores them in the right members. The title also prefixes the bound captions, which
        // tells the two otherwise equal pairs apart, as in "Шайбы байпас: кол-во шайб".
        const struct
        {
            const char *title, *kolField, *diamField;
            QLineEdit **kol, **diam;
        } pairs[] = {{"Шайбы ГВС", "KolGVS", "DiamGVS", &KolGVSEdit, &DiamGVSEdit}, {"Шайбы байпас", "KolBypass", "DiamShBypass", &KolBypassEdit, &DiamBypassEdit}};
        int col = 0;
        for (const auto &p : pairs) {
            auto *box = new QGroupBox(QString::fromUtf8(p.title), hot);
            auto *bf = new QGridLayout(box);
            *p.kol = NumberEdit(box, true);
            *p.diam = NumberEdit(box);
            GVSposlRows(bf, 0, {{"Кол-во шайб", *p.kol}, {"Диам. шайб, мм", *p.diam}});
            Bind(*p.kol, false, QString::fromLatin1(p.kolField), K::Integer, QString::fromUtf8(p.title) + QStringLiteral(": кол-во шайб"));
            Bind(*p.diam, false, QString::fromLatin1(p.diamField), K::Float, QString::fromUtf8(p.title) + QStringLiteral(": диам. шайб, мм"));
            // The three rows above used 3 to 5, so both boxes share row 6: the hot-water orifices
            // in column 0 and the bypass ones in column 1.
            gf->addWidget(box, 6, col++);
        }
    } else {
        SoprGVS2Edit = NumberEdit(hot);
        Edit1 = new QLineEdit(hot);
        GVSposlRows(gf, 3,
                    {{"Расчетная темп-ра горячей воды, °С", TemperGVSEdit},
                     {"Расчетные потери напора во 2-й ступени, м", SoprGVS1Edit},
                     {"Расчетные потери напора в 1-й ступени, м", SoprGVS2Edit},
                     {"Степень недогрева, °С ", DBEdit7}});
        // This label comes from the options as a QString, while GVSposlRows takes character
        // literals, so the row is added by hand. Four rows from 3 end at 6, which makes this one
        // row 7.
        gf->addWidget(new QLabel(Options.OutletLabel, hot), 7, 0);
        gf->addWidget(Edit1, 7, 1);
        Bind(TemperGVSEdit, false, QStringLiteral("TempGVS_R"), K::Float, QStringLiteral("Расчетная темп-ра горячей воды, °С"));
        Bind(SoprGVS1Edit, false, QStringLiteral("Sopr2"), K::Float, QStringLiteral("Расчетные потери напора во 2-й ступени, м"));
        Bind(SoprGVS2Edit, false, QStringLiteral("Sopr1"), K::Float, QStringLiteral("Расчетные потери напора в 1-й ступени, м"));
        Bind(Edit1, false, QStringLiteral("TempObr"), K::Float, Options.OutletLabel.trimmed());
    }
    // The field name must differ between cards. On the independent card StepNedogrev already
    // belongs to the heating's Edit2, so its hot-water degree goes to StepNedogrevGVS; the
    // dependent cards have no Edit2 and use StepNedogrev here.
    Bind(DBEdit7, false, Options.StepGVSField, K::Float, QStringLiteral("Степень недогрева, °С"));
    OwnLayout->addWidget(hot, 1, 0);

    // Exactly one of the two builders runs. Each of them creates KolShaibEdit and DiamEdit and
    // binds them to Kol and Diam, so those two members are set on every card although the header
    // gives them no initial value.
    OwnLayout->addWidget(Options.Dependent ? MakeConnection() : MakeSecondCircuit(), 0, 1);
    OwnLayout->addWidget(MakeRightColumn(), 1, 1);
}

QWidget *TGVSposlForm::MakeConnection()
{
    using K = TCardFieldKind;
    auto *conn = new QGroupBox(QStringLiteral("Тип присоединения"), OwnPanel);
    auto *cf = new QGridLayout(conn);
    CBox1 = new QComboBox(conn);
    // The item data is what ConnectionType returns, while LoadOwn tests the index and CBox1Change
    // the text of item 0. Data, index and order agree now (0 elevator, 1 direct), so a new or
    // moved item means changing all three places.
    CBox1->addItem(QStringLiteral("элеваторное"), 0);
    CBox1->addItem(QStringLiteral("прямое"), 1);
    cf->addWidget(CBox1, 0, 0, 1, 3);
    KolShaibEdit = NumberEdit(conn, true);
    DiamEdit = NumberEdit(conn);
    GVSposlRows(cf, 1, {{"Кол-во шайб", KolShaibEdit}, {"Диам. шайб, мм", DiamEdit}});
    auto *numLab = new QLabel(QStringLiteral("Номер элеватора"), conn);
    NumElevEdit = NumberEdit(conn, true);
    auto *kamLab = new QLabel(QStringLiteral("Диам. кам. элев., мм"), conn);
    DiamKamEdit = NumberEdit(conn);
    auto *soploLab = new QLabel(QStringLiteral("Диаметр сопла, мм"), conn);
    SoploEdit = NumberEdit(conn);
    auto *typeLab = new QLabel(QStringLiteral("Тип элеватора"), conn);
    ElevatorsCB = new QComboBox(conn);
    ElevsBtn = new QToolButton(conn);
    ElevsBtn->setText(QStringLiteral("..."));
    ElevsBtn->setToolTip(QStringLiteral("Просмотреть таблицы элеваторов"));
    const std::pair<QLabel *, QWidget *> rows[] = {{numLab, NumElevEdit}, {kamLab, DiamKamEdit}, {soploLab, SoploEdit}, {typeLab, ElevatorsCB}};
    // Rows 1 and 2 hold the orifices, so the four elevator rows are 3 to 6 and the type list lands
    // in row 6. The button that opens the book is put at row 6, column 2 to sit beside that list;
    // reordering the table means moving the button too.
    int row = 3;
    for (const auto &[label, control] : rows) {
        cf->addWidget(label, row, 0);
        cf->addWidget(control, row++, 1);
    }
    cf->addWidget(ElevsBtn, 6, 2);
    // Labels are listed with their controls so that a whole row disappears together. The orifice
    // count and diameter are left out on purpose of the layout: they stay visible for both
    // connection types.
    ElevControls = {soploLab, SoploEdit, numLab, NumElevEdit, kamLab, DiamKamEdit, typeLab, ElevatorsCB, ElevsBtn};
    Bind(CBox1, false, QStringLiteral("Sposob"), K::List, QStringLiteral("Тип присоединения"));
    Bind(KolShaibEdit, false, QStringLiteral("Kol"), K::Integer, QStringLiteral("Кол-во шайб"));
    Bind(DiamEdit, false, QStringLiteral("Diam"), K::Float, QStringLiteral("Диам. шайб, мм"));
    Bind(NumElevEdit, false, QStringLiteral("NumElev"), K::Integer, QStringLiteral("Номер элеватора"));
    Bind(DiamKamEdit, false, QStringLiteral("DiamKam"), K::Float, QStringLiteral("Диам. кам. элев., мм"));
    Bind(SoploEdit, false, QStringLiteral("Soplo"), K::Float, QStringLiteral("Диаметр сопла, мм"));
    Bind(ElevatorsCB, false, QStringLiteral("ElevType"), K::List, QStringLiteral("Тип элеватора"));
    // The activated signal comes only from a choice made by the user, not from setting the index
    // in code, so loading a record does not run CBox1Change and LoadOwn has to set the visibility
    // itself.
    connect(CBox1, &QComboBox::activated, this, [this] { CBox1Change(); });
    connect(ElevsBtn, &QToolButton::clicked, this, [this] { ElevsBtnClick(); });
    return conn;
}

QWidget *TGVSposlForm::MakeSecondCircuit()
{
    using K = TCardFieldKind;
    auto *box = new QWidget(OwnPanel);
    auto *bf = new QGridLayout(box);
    bf->setContentsMargins(0, 0, 0, 0);
    TempGroup = new QGroupBox(QStringLiteral("Температурный режим 2-го контура"), box);
    auto *tg = new QGridLayout(TempGroup);
    TempPEdit = new QLineEdit(TempGroup);
    TempOEdit = new QLineEdit(TempGroup);
    tg->addWidget(new QLabel(QStringLiteral("Расч. температуры , °С"), TempGroup), 0, 0, 1, 2);
    GVSposlRows(tg, 1, {{"под.", TempPEdit}, {"обр.", TempOEdit}});
    bf->addWidget(TempGroup, 0, 0, 1, 2);
    // This call has to come before BakCB is placed in the grid below, since it is what creates the
    // list.
    MakeTankList(box);
    bf->addWidget(new QLabel(QStringLiteral("Место установки расширительного бака"), box), 1, 0, 1, 2);
    bf->addWidget(BakCB, 2, 0, 1, 2);
    KolShaibEdit = NumberEdit(box, true);
    DiamEdit = NumberEdit(box);
    GVSposlRows(bf, 3, {{"Кол-во шайб", KolShaibEdit}, {"Диаметр шайб, мм", DiamEdit}});
    // Tau1 is also the field of TempPerPEd on the dependent cards. The two edits never meet,
    // because this builder runs only on the independent card.
    Bind(TempPEdit, false, QStringLiteral("Tau1"), K::Float, QStringLiteral("Расч. температура 2-го контура (под.)"));
    Bind(TempOEdit, false, QStringLiteral("Tau2"), K::Float, QStringLiteral("Расч. температура 2-го контура (обр.)"));
    Bind(KolShaibEdit, false, QStringLiteral("Kol"), K::Integer, QStringLiteral("Кол-во шайб"));
    Bind(DiamEdit, false, QStringLiteral("Diam"), K::Float, QStringLiteral("Диаметр шайб, мм"));
    return box;
}

QWidget *TGVSposlForm::MakeRightColumn()
{
    using K = TCardFieldKind;
    auto *right = new QWidget(OwnPanel);
    auto *rf = new QGridLayout(right);
    rf->setContentsMargins(0, 0, 0, 0);
    MakeRegulator(right);
    rf->addWidget(UseRegCBox, 0, 0);
    rf->addWidget(DBEdit2, 0, 1, 1, 2);
    // The next free row is counted, since the back-pressure group is optional. With it the
    // appliances go to row 2, without it to row 1.
    int row = 1;
    // The dependent card's back-pressure orifice of the inlet.
    if (fOptions.Dependent)
        rf->addWidget(MakePodpor(right, fOptions.OneStage ? QStringLiteral("Диаметр, мм") : QStringLiteral("диаметр, мм")), row++, 0, 1, 3);
    auto *pribors = new QGroupBox(QStringLiteral("Теплообменные приборы"), right);
    auto *pf = new QGridLayout(pribors);
    MakeTeploPribors(pribors);
    pf->addWidget(TeploPribCB, 0, 0, 1, 2);
    pf->addWidget(TeploPribBtn, 0, 2);
    if (fOptions.Dependent) {
        // The supply temperature typed, the return one the schedule's.
        pf->addWidget(new QLabel(QStringLiteral("Температурный перепад в системе, °С"), pribors), 1, 0, 1, 3);
        // Whole degrees on the serial card, any number on the one-stage one.
        TempPerPEd = NumberEdit(pribors, !fOptions.OneStage);
        // The return temperature has no Bind, so it is not tied to a field of the record; LoadOwn
        // fills it from the schedule.
        TempPerOEd = new QLineEdit(pribors);
        TempPerOEd->setReadOnly(true);
        DBEdit1 = NumberEdit(pribors);
        DBEdit1->setToolTip(QStringLiteral("Объем системы по исполнительной документации"));
        GVSposlRows(pf, 2, {{"Под.", TempPerPEd}, {"Обр.", TempPerOEd}, {"Объем системы, м³", DBEdit1}});
        Bind(TempPerPEd, false, QStringLiteral("Tau1"), fOptions.OneStage ? K::Float : K::Integer, QStringLiteral("Температурный перепад в системе (под.)"));
        Bind(DBEdit1, false, QStringLiteral("ObemIspDoc"), K::Float, QStringLiteral("Объем системы, м3"));
    }
    rf->addWidget(pribors, row++, 0, 1, 3);
    auto *heaters = new QWidget(right);
    auto *wf = new QGridLayout(heaters);
    wf->setContentsMargins(0, 0, 0, 0);
    if (fOptions.OneStage) {
        // Only the first heater's list is placed on this card, with its field name given
        // explicitly. The early return below leaves SummerGroup and DBEdit3 to DBEdit6 null, which
        // the access code relies on.
        MakeVodopodogrevs(heaters, false, QStringLiteral("IdVodPod1"));
        wf->addWidget(new QLabel(QStringLiteral("Водоподогреватель"), heaters), 0, 0);
        wf->addWidget(VodPod1CBox, 0, 1);
        wf->addWidget(VodPodBtn, 0, 2);
        rf->addWidget(heaters, row++, 0, 1, 3);
        rf->setRowStretch(row, 1);
        return right;
    }
    MakeVodopodogrevs(heaters);
    wf->addWidget(new QLabel(QStringLiteral("Водоподогреватель 1"), heaters), 0, 0);
    wf->addWidget(VodPod1CBox, 0, 1);
    wf->addWidget(new QLabel(QStringLiteral("Водоподогреватель 2"), heaters), 1, 0);
    wf->addWidget(VodPod2CBox, 1, 1);
    wf->addWidget(VodPodBtn, 1, 2);
    rf->addWidget(heaters, row++, 0, 1, 3);
    SummerGroup = new QGroupBox(QStringLiteral("Летний режим"), right);
    auto *sf = new QGridLayout(SummerGroup);
    DBEdit3 = NumberEdit(SummerGroup);
    DBEdit4 = NumberEdit(SummerGroup);
    DBEdit5 = NumberEdit(SummerGroup, true);
    DBEdit6 = NumberEdit(SummerGroup);
    GVSposlRows(sf, 0,
                {{"Сопротивление, м", DBEdit3},
                 {"Температура греющего теплоносителя на выходе из подогревателя,  °С", DBEdit4},
                 {"Количество шайб", DBEdit5},
                 {"Диаметр шайб, мм", DBEdit6}});
    Bind(DBEdit3, false, QStringLiteral("LSopr"), K::Float, QStringLiteral("Сопротивление (летний режим), м"));
    Bind(DBEdit4, false, QStringLiteral("LTempObr"), K::Float, QStringLiteral("Температура на выходе из подогревателя (летний режим), °С"));
    Bind(DBEdit5, false, QStringLiteral("LKol"), K::Integer, QStringLiteral("Количество шайб (летний режим)"));
    Bind(DBEdit6, false, QStringLiteral("LDiam"), K::Float, QStringLiteral("Диаметр шайб (летний режим), мм"));
    rf->addWidget(SummerGroup, row++, 0, 1, 3);
    // Row already points past the last group, so the empty row takes the spare height and the
    // groups keep to the top. On the dependent two-stage card the groups fill rows 0 to 4 and the
    // stretch goes to row 5.
    rf->setRowStretch(row, 1);
    return right;
}

void TGVSposlForm::NagrOUpdate()
{
    TrioUpdate({NagrOEdit, NagrESOEdit, KoefNagrOEdit});
}

void TGVSposlForm::NagrGVSUpdate()
{
    TrioUpdate({NagrGVSEdit, NagrESGVSEdit, KoefNagrGVSEdit});
}

void TGVSposlForm::FillLists()
{
    // The independent card has no elevator list, so there is nothing to fill.
    if (!ElevatorsCB)
        return;
    // A missing field and a null value both become id 0, so a record without a stored elevator
    // type still gets a filled list.
    const TField *elev = DM->cdsPotrSystem.FindField(u"ElevType");
    FillElevTypes(ElevatorsCB, elev && !elev->IsNull() ? elev->AsInteger() : 0);
}

void TGVSposlForm::LoadOwn()
{
    // The schedule temperature, the connection type and the back-pressure box exist only on
    // dependent cards; going on without them would use null pointers.
    if (!fOptions.Dependent)
        return;
    // Up to 15 significant digits in the user's locale, without trailing zeros: 70 is shown as 70,
    // and 70.5 with the locale's decimal separator.
    TempPerOEd->setText(QLocale().toString(TempRezhim.Tau2o_r, 'g', 15));
    // The test is for "not direct", so a record with no connection type chosen (index -1) shows
    // the elevator controls as well.
    for (QWidget *w : ElevControls)
        w->setVisible(CBox1->currentIndex() != 1);
    // Brings the back-pressure controls into line with the box after loading, by running the box's
    // own click handler.
    PodporCheckClick();
}

void TGVSposlForm::CBox1Change()
{
    // Only visibility changes here. The edits keep their text and bindings, so switching to direct
    // and back loses nothing that was typed.
    const bool elevator = CBox1->currentText() == CBox1->itemText(0);
    for (QWidget *w : ElevControls)
        w->setVisible(elevator);
}

void TGVSposlForm::ElevsBtnClick()
{
    if (ElevatorsCB)
        EditRefBookList(QStringLiteral("TElevatorsForm"), this, ElevatorsCB, QStringLiteral("Отсутствует"));
}

int TGVSposlForm::ConnectionType() const
{
    // Returns 0 for elevator and 1 for direct. The result is -1 both on the independent card,
    // which has no such list, and when nothing is chosen, so callers must not treat it as a valid
    // type.
    return !CBox1 || CBox1->currentIndex() < 0 ? -1 : CBox1->currentData().toInt();
}

bool TGVSposlForm::CheckOwn()
{
    // The one-stage case is tested first because it is dependent too and would otherwise also get
    // the supply temperature check. The independent card has nothing of its own to check and
    // passes at once.
    if (fOptions.OneStage)
        return CheckPodpor(PodporCheck, PodporDiam);
    return !fOptions.Dependent || CheckSupplyAndPodpor(PodporCheck, PodporDiam, TempPerPEd);
}

void TGVSposlForm::ApplyAccessOwn()
{
    // Widgets are sorted into the access keys Teplo, Drossel, Sopr and Regul. The lists start with
    // what every card has and grow by the same options that created the controls, so no null
    // pointer gets in; a new control needs adding under the matching condition.
    QList<QWidget *> heat{NagrOEdit, NagrESOEdit, KoefNagrOEdit, NagrGVSEdit, NagrESGVSEdit, KoefNagrGVSEdit, TemperOtopEdit, TemperGVSEdit,
                          DBEdit7, TeploPribCB, TeploPribBtn};
    QList<QWidget *> drossel{KolShaibEdit, DiamEdit};
    // The hot-water and bypass orifices follow the heat key here, unlike the throttle orifices,
    // which follow Drossel.
    if (fOptions.OneStage)
        heat << KolGVSEdit << DiamGVSEdit << KolBypassEdit << DiamBypassEdit;
    else {
        // DBEdit4 sits in the summer group but follows the heat key. On the dependent card the
        // whole group is also disabled below level 2 of Drossel, so there it can be edited only
        // when both keys allow it.
        heat << Edit1 << DBEdit4;
        drossel << DBEdit3 << DBEdit5 << DBEdit6;
    }
    if (fOptions.Dependent) {
        heat << TempPerPEd << TempPerOEd << DBEdit1;
        drossel << CBox1 << NumElevEdit << SoploEdit << DiamKamEdit << ElevatorsCB << PodporCheck << PodporDiam;
    } else {
        heat << Edit2 << TempPEdit << TempOEdit << BakCB;
    }
    SetGroupAccess(QStringLiteral("Teplo"), heat);
    SetGroupAccess(QStringLiteral("Drossel"), drossel);
    QList<QWidget *> sopr{SoprOtopEdit, SoprGVS1Edit};
    if (SoprGVS2Edit)
        sopr << SoprGVS2Edit;
    SetGroupAccess(QStringLiteral("Sopr"), sopr);
    SetGroupAccess(QStringLiteral("Regul"), {UseRegCBox, DBEdit2});
    // Must come after the group access above, which covers this edit too and may open it for
    // typing. The value belongs to the schedule, so it stays read-only at every level.
    if (TempPerOEd)
        TempPerOEd->setReadOnly(true);
    // The one-stage card's temperatures are closed at level 1 of the heat group as at level 0.
    if (fOptions.OneStage && AccessLevel(QStringLiteral("Teplo")) == 1)
        for (QWidget *w : {TempPerPEd, TempPerOEd})
            TElemCardForm::SetAccess({w}, 0);
    // The dependent card's summer regime follows the orifices' key as a whole.
    if (fOptions.Dependent && SummerGroup)
        SummerGroup->setEnabled(AccessLevel(QStringLiteral("Drossel")) >= 2);
}

// The options are filled by position, so the order must follow the fields of TGVSposlOptions. The
// last one, OneStage, is omitted here and keeps its default of false, which makes this the
// two-stage dependent card.
TPotrGVSspForm::TPotrGVSspForm(QWidget *Owner)
    : TGVSposlForm(Owner, {4, QStringLiteral("GVSposlZSO"), QStringLiteral("Проблемы с записью данных ГВС-посл. + ЗСО."),
                           QStringLiteral("Проблемы с записью данных ГВС-посл. + ЗСО (подв. участок)"),
                           QStringLiteral("Температура греющего теплоносителя на выходе из подогревателя,  °С"), QStringLiteral("StepNedogrev"), true})
{
}

// The two alias members copy pointers that the base constructor has already set in
// MakeSecondCircuit, so they name the same edits and own nothing separately.
TGVSspNSOForm::TGVSspNSOForm(QWidget *Owner)
    : TGVSposlForm(Owner, {13, QStringLiteral("GVSposlNSO"), QStringLiteral("Проблемы с записью данных ГВС-посл. + НСО."),
                           QStringLiteral("Проблемы с записью данных ГВС-посл. + НСО (подв. участок)"),
                           QStringLiteral("Температура на выходе из подогревателя,  °С"), QStringLiteral("StepNedogrevGVS"), false}),
      KolShaibDBEdit(KolShaibEdit), DiamDBEdit(DiamEdit)
{
}

// The outlet label is empty because only the two-stage branch of the constructor reads it. The
// final true selects one stage.
TGVSpredZSOForm::TGVSpredZSOForm(QWidget *Owner)
    : TGVSposlForm(Owner, {5, QStringLiteral("GVSpredZSO"), QStringLiteral("Проблемы с записью данных ГВС 1-ступ. посл. + ЗСО."),
                           QStringLiteral("Проблемы с записью данных ГВС 1ступ. посл. + ЗСО (подв. участок)"), QString(), QStringLiteral("StepNedogrev"), true,
                           true})
{
}

// Each factory creates a new form with the owner it is given. The lambdas state the return type so
// that all of them yield the common base pointer rather than their own class.
void InstallGVSposlCards()
{
    RegisterCardWindow(QStringLiteral("TGVSpredZSOForm"), [](QWidget *Owner) -> TVLPassport * { return new TGVSpredZSOForm(Owner); });
    RegisterCardWindow(QStringLiteral("TPotrGVSspForm"), [](QWidget *Owner) -> TVLPassport * { return new TPotrGVSspForm(Owner); });
    RegisterCardWindow(QStringLiteral("TGVSspNSOForm"), [](QWidget *Owner) -> TVLPassport * { return new TGVSspNSOForm(Owner); });
}
