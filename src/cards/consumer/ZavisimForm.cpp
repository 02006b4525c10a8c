/*
 * Builds the card of a dependent heating system, fills it from the system's row and keeps the
 * elevator controls in step with the connection type. The constructor creates the controls first
 * and then binds the form's own ones to named fields, so a new control needs both steps. FillLists
 * and LoadOwn read cdsPotrSystem, which must already stand on the system's row when they run. The
 * index of CBox1 is the state that loading and the user's later choice both act on: 0 shows the
 * elevator controls, anything else hides them.
 */
#include "cards/consumer/ZavisimForm.h"
#include "cards/common/CardRegistry.h"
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

TZavisimForm::TZavisimForm(QWidget *Owner) : TSystemCardForm(Owner, 0, QStringLiteral("ZSO"))
{
    SystemApplyText = QStringLiteral("Проблемы с записью данных по потребителю ЗСО");
    InletApplyText = QStringLiteral("Проблемы с записью данных ЗСО (подв. участок)");
    SetButtonHints(QStringLiteral("Записать изменеия и закрыть окно"));

    // Loads, indoor temperature, internal resistance.
    auto *loads = new QWidget(OwnPanel);
    auto *lf = new QGridLayout(loads);
    lf->setContentsMargins(0, 0, 0, 0);
    // AddLoadEdits starts at grid row 0 and the form's own two edits start at row 3. If the shared
    // load edits ever need more than three rows, the numbers below must move with them.
    AddLoadEdits(loads, lf, 0, QStringLiteral("Нагр. дог, "));
    KoefNagrEdit->setAlignment(Qt::AlignRight);
    TemperDBEdit = NumberEdit(loads);
    SoprDBEdit = NumberEdit(loads);
    lf->addWidget(new QLabel(QStringLiteral("Требуемая температура внутреннего воздуха, °С"), loads), 3, 0);
    lf->addWidget(TemperDBEdit, 3, 1);
    lf->addWidget(new QLabel(QStringLiteral("Внутреннее сопротивление, м"), loads), 4, 0);
    lf->addWidget(SoprDBEdit, 4, 1);
    OwnLayout->addWidget(loads, 0, 0);

    // Connection type, orifices, elevator.
    auto *conn = new QGroupBox(QStringLiteral("Тип присоединения"), OwnPanel);
    auto *cf = new QGridLayout(conn);
    CBox1 = new QComboBox(conn);
    // Position and item data must stay equal here. The visibility code tests the index, while
    // ConnectionType returns the data, so "элеваторное" has to remain both item 0 and value 0.
    CBox1->addItem(QStringLiteral("элеваторное"), 0);
    CBox1->addItem(QStringLiteral("прямое"), 1);
    cf->addWidget(CBox1, 0, 0, 1, 3);
    KolShaibDBEdit = NumberEdit(conn, true);
    DiamDBEdit = NumberEdit(conn);
    cf->addWidget(new QLabel(QStringLiteral("Кол-во шайб"), conn), 1, 0);
    cf->addWidget(KolShaibDBEdit, 1, 1);
    cf->addWidget(new QLabel(QStringLiteral("Диам. шайб, мм"), conn), 2, 0);
    cf->addWidget(DiamDBEdit, 2, 1);
    auto *elevTip = new QLabel(QStringLiteral("Тип элеватора"), conn);
    ElevatorsCB = new QComboBox(conn);
    ElevatorsCB->setToolTip(QStringLiteral("Список теплообменных приборов"));
    ElevsBtn = new QToolButton(conn);
    ElevsBtn->setText(QStringLiteral("..."));
    ElevsBtn->setToolTip(QStringLiteral("Просмотреть таблицы теплообменных приборов"));
    auto *perepad = new QLabel(QStringLiteral("Номер элеватора"), conn);
    NumElevEdit = NumberEdit(conn, true);
    auto *soplo = new QLabel(QStringLiteral("Диам. сопла, мм"), conn);
    SoploEdit = NumberEdit(conn);
    auto *kam = new QLabel(QStringLiteral("Диам. камеры, мм"), conn);
    KamEdit = NumberEdit(conn);
    cf->addWidget(elevTip, 3, 0);
    cf->addWidget(ElevatorsCB, 3, 1);
    cf->addWidget(ElevsBtn, 3, 2);
    cf->addWidget(perepad, 4, 0);
    cf->addWidget(NumElevEdit, 4, 1);
    cf->addWidget(soplo, 5, 0);
    cf->addWidget(SoploEdit, 5, 1);
    cf->addWidget(kam, 6, 0);
    cf->addWidget(KamEdit, 6, 1);
    // The labels are in the list too, so that no caption is left standing beside a hidden edit.
    // The orifice count and diameter are left out because they stay visible for both connection
    // types. The whole list starts hidden until LoadOwn knows the type.
    ElevControls = {elevTip, ElevatorsCB, ElevsBtn, perepad, NumElevEdit, soplo, SoploEdit, kam, KamEdit};
    for (QWidget *w : ElevControls)
        w->hide();
    OwnLayout->addWidget(conn, 1, 0);

    // Regulator, heat-exchange devices, system temperatures and volume.
    QWidget *right = MakeDevicesColumn();
    OwnLayout->addWidget(right, 0, 1, 2, 1);

    // The back-pressure orifice.
    OwnLayout->addWidget(MakePodpor(OwnPanel, QStringLiteral("Диаметр, мм")), 2, 0);

    using K = TCardFieldKind;
    Bind(TemperDBEdit, false, QStringLiteral("Temper"), K::Float, QStringLiteral("Требуемая температура внутреннего воздуха, °С"));
    Bind(SoprDBEdit, false, QStringLiteral("Sopr"), K::Float, QStringLiteral("Внутреннее сопротивление, м"));
    Bind(CBox1, false, QStringLiteral("Sposob"), K::List, QStringLiteral("Тип присоединения"));
    Bind(KolShaibDBEdit, false, QStringLiteral("Kol"), K::Integer, QStringLiteral("Кол-во шайб"));
    Bind(DiamDBEdit, false, QStringLiteral("Diam"), K::Float, QStringLiteral("Диам. шайб, мм"));
    Bind(ElevatorsCB, false, QStringLiteral("ElevType"), K::List, QStringLiteral("Тип элеватора"));
    Bind(NumElevEdit, false, QStringLiteral("NumElev"), K::Integer, QStringLiteral("Номер элеватора"));
    Bind(SoploEdit, false, QStringLiteral("Soplo"), K::Float, QStringLiteral("Диам. сопла, мм"));
    Bind(KamEdit, false, QStringLiteral("DiamKam"), K::Float, QStringLiteral("Диам. камеры, мм"));

    // Qt emits activated for the user's choice and not when code sets the index. Loading therefore
    // does not run CBox1Change, and the focus does not jump while the card opens.
    connect(CBox1, &QComboBox::activated, this, [this] { CBox1Change(); });
    connect(ElevsBtn, &QToolButton::clicked, this, [this] { ElevsBtnClick(); });
}

void TZavisimForm::FillLists()
{
    // A missing field or a null value is passed on as elevator type 0, so a new system without a
    // chosen elevator still gets its list filled.
    const TField *elev = DM->cdsPotrSystem.FindField(u"ElevType");
    FillElevTypes(ElevatorsCB, elev && !elev->IsNull() ? elev->AsInteger() : 0);
}

void TZavisimForm::LoadOwn()
{
    // A stored return temperature of 0 shows the design return temperature of the schedule.
    const TField *tau2 = DM->cdsPotrSystem.FindField(u"Tau2");
    // Missing, null and 0 are treated alike. With a stored 0 and a schedule value of 70 the edit
    // shows 70, while a stored 65 is left as it was loaded.
    if (!tau2 || tau2->IsNull() || tau2->AsFloat() == 0) {
        TempPerOEd->setText(QLocale().toString(TempRezhim.Tau2o_r, 'g', 15));
        // The value was put in by the card, so it is marked as loaded and does not count as the
        // user's edit.
        MarkLoaded(TempPerOEd);
    }
    // Repeats the visibility rule of CBox1Change without its focus move. With no item selected the
    // index is -1 and the elevator controls stay hidden.
    for (QWidget *w : ElevControls)
        w->setVisible(CBox1->currentIndex() == 0);
    PodporCheckClick();
}

void TZavisimForm::CBox1Change()
{
    const bool elevator = CBox1->currentIndex() == 0;
    for (QWidget *w : ElevControls)
        w->setVisible(elevator);
    // The focus moves after the loop above because the elevator number may have been hidden until
    // then.
    if (elevator)
        NumElevEdit->setFocus();
}

void TZavisimForm::ElevsBtnClick()
{
    EditRefBookList(QStringLiteral("TElevatorsForm"), this, ElevatorsCB, QStringLiteral("Отсутствует"));
}

int TZavisimForm::ConnectionType() const
{
    // Gives 0 for an elevator, 1 for a direct connection and -1 when nothing is selected. The
    // index is tested first because an empty selection has no data, and toInt would turn that into
    // 0, the elevator.
    return CBox1->currentIndex() < 0 ? -1 : CBox1->currentData().toInt();
}

bool TZavisimForm::CheckOwn()
{
    return CheckSupplyAndPodpor(PodporCheck, PodporDiam, TempPerPEd);
}

void TZavisimForm::ApplyAccessOwn()
{
    // The groups follow access rights and not the layout: the system temperatures go with the heat
    // loads, and the back-pressure box and diameter go with the connection type and orifices.
    SetGroupAccess(QStringLiteral("Teplo"), {NagrDBEdit, NagrESDBEdit, KoefNagrEdit, TemperDBEdit, TempPerPEd, TempPerOEd, TeploPribCB, TeploPribBtn, DBEdit1});
    SetGroupAccess(QStringLiteral("Drossel"), {CBox1, KolShaibDBEdit, DiamDBEdit, ElevatorsCB, NumElevEdit, SoploEdit, KamEdit, PodporCheck, PodporDiam});
    SetGroupAccess(QStringLiteral("Sopr"), {SoprDBEdit});
    SetGroupAccess(QStringLiteral("Regul"), {UseRegCBox, DBEdit2});
}

void InstallZavisimCard()
{
    // The return type is spelled out because the lambda would otherwise yield TZavisimForm *
    // instead of the base pointer.
    RegisterCardWindow(QStringLiteral("TZavisimForm"), [](QWidget *Owner) -> TVLPassport * { return new TZavisimForm(Owner); });
}
