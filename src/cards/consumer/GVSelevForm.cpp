/*
 * Builds and runs the card of a hot-water system with open draw-off, whose draw-off type is supply
 * plus return, supply, return or, in some networks, an elevator. The constructor lays out the
 * controls and binds them to fields by name, so this code holds no load or save of single values.
 * What remains here is the dependence between controls: the draw-off type governs the elevator box
 * and the circulation tick, the tick governs the circulation panel, and the way of setting the
 * flow picks one of two edits. The user's actions and LoadOwn go through the same handlers, which
 * also respect the access levels taken in ApplyAccessOwn.
 */
#include "cards/consumer/GVSelevForm.h"
#include "cards/common/CardRegistry.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "refbooks/RefBooks.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Both the position and the item data of the elevator entry; the three permanent entries take 0 to
// 2.
constexpr int kElevatorDrawOff = 3;

// A labelled edit on the next row of Grid; the label back.
QLabel *GVSelevRow(QGridLayout *Grid, int &Row, const QString &Label, QWidget *Control)
{
    auto *label = new QLabel(Label, Grid->parentWidget());
    Grid->addWidget(label, Row, 0);
    // The counter moves on only here, after the label and the control have shared the row.
    Grid->addWidget(Control, Row++, 1);
    return label;
}

} // namespace

TGVSelevForm::TGVSelevForm(QWidget *Owner) : TSystemCardForm(Owner, 6, QStringLiteral("GVSdros"))
{
    SystemApplyText = QStringLiteral("Проблемы с записью данных ГВС-дроссель откр.");
    InletApplyText = QStringLiteral("Проблемы с записью данных ГВС-дроссель откр. (подводящий участок)");
    SetButtonHints(QString());
    using K = TCardFieldKind;

    // Draw-off, loads and the circulation box.
    auto *left = new QWidget(OwnPanel);
    auto *lf = new QGridLayout(left);
    lf->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    RegTypeCBox = new QComboBox(left);
    const QString drawOffs[] = {QStringLiteral("Под + Обр"), QStringLiteral("Под"), QStringLiteral("Обр")};
    // Data equals position, so RegTypeCBoxChange may compare the index with kElevatorDrawOff; keep
    // the two equal when adding entries.
    for (int i = 0; i < 3; ++i)
        RegTypeCBox->addItem(drawOffs[i], i);
    GVSelevRow(lf, row, QStringLiteral("Тип водоразбора"), RegTypeCBox);
    row = AddLoadEdits(left, lf, row, QStringLiteral("Нагрузка дог, "), QStringLiteral("NagrGVS"));
    TempGVSEdit = NumberEdit(left);
    GVSelevRow(lf, row, QStringLiteral("Расчетная температура горячей воды, °С"), TempGVSEdit);
    HasCircCB = new QCheckBox(QStringLiteral("Циркуляция"), left);
    lf->addWidget(HasCircCB, row++, 0, 1, 2);
    Bind(RegTypeCBox, false, QStringLiteral("SmesType"), K::List, QStringLiteral("Тип водоразбора"));
    Bind(TempGVSEdit, false, QStringLiteral("TempGVS"), K::Float, QStringLiteral("Расчетная температура горячей воды, °С"));
    Bind(HasCircCB, false, QStringLiteral("UseCirkLine"), K::Check, QStringLiteral("Циркуляция"));

    // The elevator's parameters.
    ElevGBox = new QGroupBox(QStringLiteral("Параметры элеватора"), left);
    auto *ef = new QGridLayout(ElevGBox);
    int erow = 0;
    ElevatorsCB = new QComboBox(ElevGBox);
    ElevsBtn = new QToolButton(ElevGBox);
    ElevsBtn->setText(QStringLiteral("..."));
    ElevsBtn->setToolTip(QStringLiteral("Просмотреть таблицы элеваторов"));
    // The labels are collected because RegTypeCBoxChange switches them one by one. This call takes
    // row 0 and leaves erow at 1, so the button below names row 0 outright to stand beside the
    // list.
    ElevLabels << GVSelevRow(ef, erow, QStringLiteral("Тип элеватора"), ElevatorsCB);
    ef->addWidget(ElevsBtn, 0, 2);
    NumElevEdit = NumberEdit(ElevGBox, true);
    SoploEdit = NumberEdit(ElevGBox);
    KamEdit = NumberEdit(ElevGBox);
    TempSmeshEdit = NumberEdit(ElevGBox);
    // Operands of a << chain are evaluated left to right since C++17, so erow gives these four
    // edits rows 1 to 4 in the order written.
    ElevLabels << GVSelevRow(ef, erow, QStringLiteral("Номер элеватора"), NumElevEdit) << GVSelevRow(ef, erow, QStringLiteral("Диам. сопла, мм"), SoploEdit)
               << GVSelevRow(ef, erow, QStringLiteral("Диам. камеры, мм"), KamEdit) << GVSelevRow(ef, erow, QStringLiteral("Темпер. смеш., °С"), TempSmeshEdit);
    Bind(ElevatorsCB, false, QStringLiteral("ElevType"), K::List, QStringLiteral("Тип элеватора"));
    Bind(NumElevEdit, false, QStringLiteral("NumElev"), K::Integer, QStringLiteral("Номер элеватора"));
    Bind(SoploEdit, false, QStringLiteral("Soplo"), K::Float, QStringLiteral("Диам. сопла, мм"));
    Bind(KamEdit, false, QStringLiteral("DiamKam"), K::Float, QStringLiteral("Диам. камеры, мм"));
    Bind(TempSmeshEdit, false, QStringLiteral("Tsmesh"), K::Float, QStringLiteral("Темпер. смеш., °С"));
    lf->addWidget(ElevGBox, row++, 0, 1, 2);
    lf->setRowStretch(row, 1);
    OwnLayout->addWidget(left, 0, 0);

    // The circulation panel.
    CirkPanel = new QWidget(OwnPanel);
    CirkPanel->setObjectName(QStringLiteral("CirkPanel"));
    auto *cf = new QGridLayout(CirkPanel);
    cf->setContentsMargins(0, 0, 0, 0);
    int crow = 0;
    KoefPSEdit = NumberEdit(CirkPanel);
    TempVozEdit = NumberEdit(CirkPanel);
    SoprEdit = NumberEdit(CirkPanel);
    TipRashodCBox = new QComboBox(CirkPanel);
    // The order matters: TipRashodCBoxChange pairs index 0 with DolRashodEdit and index 1 with
    // DeltaTempEdit.
    TipRashodCBox->addItem(QStringLiteral("доле от расхода ГВС"), 0);
    TipRashodCBox->addItem(QStringLiteral("величине падения темп-ры"), 1);
    DolRashodEdit = NumberEdit(CirkPanel);
    DeltaTempEdit = NumberEdit(CirkPanel);
    GVSelevRow(cf, crow, QStringLiteral("Коэф. нагрузки п/сушителя"), KoefPSEdit);
    GVSelevRow(cf, crow, QStringLiteral("Температура в помещении, °С"), TempVozEdit);
    GVSelevRow(cf, crow, QStringLiteral("Внутреннее сопротивление, м"), SoprEdit);
    GVSelevRow(cf, crow, QStringLiteral("Задать расход по"), TipRashodCBox);
    DolRashodLab = GVSelevRow(cf, crow, QStringLiteral("Доля от расхода ГВС"), DolRashodEdit);
    DeltaTempLab = GVSelevRow(cf, crow, QStringLiteral("Величина падения температуры, °С"), DeltaTempEdit);
    Bind(KoefPSEdit, false, QStringLiteral("KoefPSush"), K::Float, QStringLiteral("Коэф. нагрузки п/сушителя"));
    Bind(TempVozEdit, false, QStringLiteral("TempVoz"), K::Float, QStringLiteral("Температура в помещении, °С"));
    Bind(SoprEdit, false, QStringLiteral("Sopr"), K::Float, QStringLiteral("Внутреннее сопротивление, м"));
    Bind(TipRashodCBox, false, QStringLiteral("TipRashod"), K::List, QStringLiteral("Задать расход по"));
    Bind(DolRashodEdit, false, QStringLiteral("DolRashodCirk"), K::Float, QStringLiteral("Доля от расхода ГВС"));
    Bind(DeltaTempEdit, false, QStringLiteral("DeltaTemp"), K::Float, QStringLiteral("Величина падения температуры, °С"));
    // The table holds the addresses of the member pointers, not their values, because the edits do
    // not exist yet; the loop creates them through these addresses and binds them.
    const struct
    {
        const char *title, *kolField, *diamField;
        QLineEdit **kol, **diam;
    } orifices[] = {{"Шайба циркуляционная (Ш1)", "KolShaib", "DiamShaib", &KolShaibDBEdit, &DiamDBEdit},
                    {"Шайба подпорная (Ш2)", "KolShaib_2", "DiamShaib_2", &KolShaib2Edit, &DiamShaib2Edit}};
    for (const auto &o : orifices) {
        auto *box = new QGroupBox(QString::fromUtf8(o.title), CirkPanel);
        auto *bf = new QGridLayout(box);
        int brow = 0;
        *o.kol = NumberEdit(box, true);
        *o.diam = NumberEdit(box);
        GVSelevRow(bf, brow, QStringLiteral("Кол-во шайб"), *o.kol);
        GVSelevRow(bf, brow, QStringLiteral("Диам. шайб, мм"), *o.diam);
        Bind(*o.kol, false, QString::fromLatin1(o.kolField), K::Integer, QString::fromUtf8(o.title) + QStringLiteral(": кол-во шайб"));
        Bind(*o.diam, false, QString::fromLatin1(o.diamField), K::Float, QString::fromUtf8(o.title) + QStringLiteral(": диам. шайб, мм"));
        cf->addWidget(box, crow++, 0, 1, 2);
    }
    // Possible only after the loop, which creates both edits.
    KolShaib2Edit->setObjectName(QStringLiteral("DBEdit2"));
    DiamShaib2Edit->setObjectName(QStringLiteral("DBEdit1"));
    // Six rows and two boxes fill rows 0 to 7, so the stretch falls on the empty row 8 and keeps
    // the controls at the top.
    cf->setRowStretch(crow, 1);
    OwnLayout->addWidget(CirkPanel, 0, 1);

    // activated and clicked are emitted for the user's actions, not for setCurrentIndex or
    // setChecked. Code that changes these controls has to call the handler itself, as LoadOwn
    // does.
    connect(RegTypeCBox, &QComboBox::activated, this, [this] { RegTypeCBoxChange(); });
    connect(TipRashodCBox, &QComboBox::activated, this, [this] { TipRashodCBoxChange(); });
    connect(HasCircCB, &QCheckBox::clicked, this, [this] { HasCircCBClick(); });
    connect(ElevsBtn, &QToolButton::clicked, this, [this] { ElevsBtnClick(); });
}

// The entry is added when the list holds exactly three items, so it lands at index 3; a repeated
// call finds four and adds nothing. It has to be present before a stored draw-off type of 3 can be
// shown.
void TGVSelevForm::BeforeLoad()
{
    // The elevator draws off only in heating networks of base 0.
    if (NetBase == 0 && RegTypeCBox->count() == kElevatorDrawOff)
        RegTypeCBox->addItem(QStringLiteral("Элеватор"), kElevatorDrawOff);
}

// Refills the list through the base class and adds the "not specified" entry with data 0. An Id of
// 0 or -1 leaves nothing chosen, even though an entry with data 0 exists.
void TGVSelevForm::FillElevTypes(int Id)
{
    TSystemCardForm::FillElevTypes(ElevatorsCB, Id);
    ElevatorsCB->insertItem(1, QStringLiteral("Не указано"), 0);
    if (Id <= 0)
        ElevatorsCB->setCurrentIndex(-1);
}

void TGVSelevForm::FillLists()
{
    // A missing field and a null value both count as 0, which leaves the list without a choice.
    const TField *elev = DM->cdsPotrSystem.FindField(u"ElevType");
    FillElevTypes(elev && !elev->IsNull() ? elev->AsInteger() : 0);
}

void TGVSelevForm::LoadOwn()
{
    // A stored 0 names no type: nothing is chosen.
    if (ElevatorsCB->currentIndex() >= 0 && ElevatorsCB->currentData().toInt() <= 0) {
        ElevatorsCB->setCurrentIndex(-1);
        MarkLoaded(ElevatorsCB);
    }
    // Brings the enabled states in line with the loaded values. HasCircCBClick is still needed
    // after RegTypeCBoxChange, which updates the circulation panel only for the elevator.
    TipRashodCBoxChange();
    RegTypeCBoxChange();
    HasCircCBClick();
}

// The elevator requires circulation: its box opens, and the circulation tick is set and locked.
// Going back to another type does not clear the tick; from the elevator to "Обр", for example,
// circulation stays on until the user removes it.
void TGVSelevForm::RegTypeCBoxChange()
{
    const bool elevator = RegTypeCBox->currentIndex() == kElevatorDrawOff;
    ElevGBox->setEnabled(elevator);
    for (QLabel *l : std::as_const(ElevLabels))
        l->setEnabled(elevator);
    if (elevator) {
        HasCircCB->setChecked(true);
        HasCircCB->setEnabled(false);
        // setChecked does not emit clicked, so the panel is updated by hand, after the tick is
        // set.
        HasCircCBClick();
    } else {
        // The tick is released only at access level 2; otherwise a change of type and back would
        // unlock it for a user without that level.
        HasCircCB->setEnabled(MainAcc == 2);
    }
}

void TGVSelevForm::HasCircCBClick()
{
    // Disabling the panel disables everything in it, while Qt remembers which children were
    // disabled on their own. After a new tick, the edit switched off by TipRashodCBoxChange is
    // therefore still off.
    CirkPanel->setEnabled(HasCircCB->isChecked());
}

// Leaves one of the two flow edits open: index 1 disables the share and enables the temperature
// drop. With nothing chosen the index is -1, which matches neither, so both are disabled. The
// values are not cleared.
void TGVSelevForm::TipRashodCBoxChange()
{
    const int way = TipRashodCBox->currentIndex();
    const std::pair<QLineEdit *, QLabel *> edits[] = {{DolRashodEdit, DolRashodLab}, {DeltaTempEdit, DeltaTempLab}};
    for (int i = 0; i < 2; ++i) {
        edits[i].second->setEnabled(way == i);
        // An edit closed by access is left alone, since enabling it here would undo that
        // restriction.
        if (!TElemCardForm::AccessDenied(edits[i].first))
            edits[i].first->setEnabled(way == i);
    }
}

void TGVSelevForm::ElevsBtnClick()
{
    // The id is taken before the refill, which rebuilds the items; a position could point to
    // another type after the book was edited. -1 stands for no choice.
    const int chosen = ElevatorsCB->currentIndex() < 0 ? -1 : ElevatorsCB->currentData().toInt();
    ShowRefBook(QStringLiteral("TElevatorsForm"), this);
    RunShowingErrors([&] { FillElevTypes(chosen); });
}

// -1 when nothing is chosen, 3 for the elevator.
int TGVSelevForm::DrawOffIndex() const
{
    return RegTypeCBox->currentIndex();
}

bool TGVSelevForm::Circulation() const
{
    return HasCircCB->isChecked();
}

void TGVSelevForm::ApplyAccessOwn()
{
    // MainAcc is kept for RegTypeCBoxChange and comes from the same group that governs HasCircCB
    // below, so both apply one level to the tick.
    MainAcc = AccessLevel(QStringLiteral("Teplo"));
    SetGroupAccess(QStringLiteral("Teplo"), {NagrDBEdit, NagrESDBEdit, KoefNagrEdit, TempGVSEdit, KoefPSEdit, TempVozEdit, HasCircCB, RegTypeCBox});
    SetGroupAccess(QStringLiteral("Rashod"), {TipRashodCBox, DolRashodEdit, DeltaTempEdit});
    SetGroupAccess(QStringLiteral("Drossel"), {KolShaibDBEdit, DiamDBEdit, KolShaib2Edit, DiamShaib2Edit});
    SetGroupAccess(QStringLiteral("Sopr"), {SoprEdit});
}

void InstallGVSelevCard()
{
    // The string is the key the card is looked up by, so it has to match the name used by callers;
    // each call of the function creates a new card.
    RegisterCardWindow(QStringLiteral("TGVSelevForm"), [](QWidget *Owner) -> TVLPassport * { return new TGVSelevForm(Owner); });
}
