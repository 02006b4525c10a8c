/*
 * Builds and runs the common part of the system cards: the derived card's controls, the inlet pipe
 * group beside them and the three buttons. Bind ties a control to a field of the system row or the
 * inlet row; LoadSystem fills the bound controls and remembers their state, and SaveSystem writes
 * back just those whose state has changed. The opener constructs the card, calls Assign and then
 * Execute, which applies the access rules, loads and shows the dialog. Loads are stored in one
 * unit and shown in the user's, so both directions go through LoadFactor. The rows sit in the
 * shared datasets of DM and are held open only during a load or a save.
 */
#include "cards/consumer/SystemCardForm.h"
#include "cards/common/MaterDiamLists.h"
#include "cards/consumer/InletPipeGroup.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "refbooks/RefBooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Shown when either the system row or the inlet row is missing from the answer.
const QString kSystemNotFound = QStringLiteral("Данные по системе не найдены!");

// The highest supply temperature of a dwelling's heating taken without a question, °C.
constexpr int kMaxDwellingSupply = 105;

} // namespace

// Built on the first call and kept for the life of the program, so pointers to its entries stay
// valid. The numbers jump from 8 to 13, so an entry must be found by its Kind and not by position.
const QVector<TSystemKindInfo> &SystemKinds()
{
    static const QVector<TSystemKindInfo> kinds = {
        {0, QStringLiteral("Zav"), QStringLiteral("TZavisimForm"), QStringLiteral("Паспорт: Зависимая система отопления"), QStringLiteral("ЗСО")},
        {1, QStringLiteral("NSO"), QStringLiteral("TNezavisimForm"), QStringLiteral("Паспорт: Независимая система отопления"),
         QStringLiteral("Независимой СО")},
        {2, QStringLiteral("GVSpar"), QStringLiteral("TPotrGVSparForm"), QStringLiteral("Паспорт: ГВС - параллельная"), QStringLiteral("ГВС-парал.")},
        {3, QStringLiteral("GVS2sm"), QStringLiteral("TPotrGVS2smForm"), QStringLiteral("Паспорт: ГВС 2-ступенчатая смешанная"),
         QStringLiteral("ГВС 2-ступ.см.")},
        {4, QStringLiteral("GVSsp"), QStringLiteral("TPotrGVSspForm"), QStringLiteral("Паспорт: ГВС 2-ступ. последовательная + ЗСО"),
         QStringLiteral("ГВС 2-ступ. посл. + ЗСО")},
        {5, QStringLiteral("GVS1p"), QStringLiteral("TGVSpredZSOForm"), QStringLiteral("Паспорт: ГВС 1-ступ. посл. + ЗСО"),
         QStringLiteral("ГВС 1-ступ. посл. + ЗСО")},
        {6, QStringLiteral("GVSel"), QStringLiteral("TGVSelevForm"), QStringLiteral("Паспорт: ГВС - открытая"), QStringLiteral("ГВС-дроссель откр.")},
        {7, QStringLiteral("Vnv"), QStringLiteral("TVnvForm"), QStringLiteral("Паспорт: Вентиляция НВ"), QStringLiteral("Вент. НВ")},
        {8, QStringLiteral("Vvv"), QStringLiteral("TVvvForm"), QStringLiteral("Паспорт: Вентиляция ВВ"), QStringLiteral("Вент. ВВ")},
        {13, QStringLiteral("GVSspNSO"), QStringLiteral("TGVSspNSOForm"), QStringLiteral("Паспорт: ГВС 2-ступ. последовательная + НСО"),
         QStringLiteral("ГВС 2-ступ. посл. + НСО")},
    };
    return kinds;
}

// Gives null for an unknown number; callers have to test it, as the constructor does.
const TSystemKindInfo *SystemKindOf(int Kind)
{
    for (const TSystemKindInfo &k : SystemKinds())
        if (k.Kind == Kind)
            return &k;
    return nullptr;
}

// Outer spaces of the argument and letter case are ignored; null when nothing matches.
const TSystemKindInfo *SystemKindOfType(const QString &Type)
{
    for (const TSystemKindInfo &k : SystemKinds())
        if (k.Type.compare(Type.trimmed(), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

// Lays out the frame and binds the inlet controls, which are common to the kinds. Own controls are
// added by the derived card to OwnPanel through OwnLayout. KeyPrefix is kept for the access keys
// that AccessLevel builds.
TSystemCardForm::TSystemCardForm(QWidget *Owner, int Kind, const QString &KeyPrefix) : TVLPassportForm(Owner), fKind(Kind), fKeyPrefix(KeyPrefix)
{
    // A modal dialog its opener frees; the element's own card stays the one listed.
    if (ObjectsManadger)
        ObjectsManadger->DelPassport(this);
    // With this attribute set, exec() would delete the card by itself on return, and the opener's
    // own delete would then hit a dead object.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // With an unknown kind the card still works, but keeps no object name or title from the table.
    if (const TSystemKindInfo *k = SystemKindOf(Kind)) {
        setObjectName(k->Card);
        setWindowTitle(k->Caption);
    }
    auto *top = new QVBoxLayout(this);
    auto *upper = new QHBoxLayout;
    OwnPanel = new QWidget(this);
    OwnLayout = new QGridLayout(OwnPanel);
    OwnLayout->setContentsMargins(0, 0, 0, 0);
    upper->addWidget(OwnPanel, 1);
    Inlet = new TInletPipeGroup(this);
    // In place before LoadSystem asks the group to fill its material and diameter lists.
    Inlet->NetBase = NetBase;
    upper->addWidget(Inlet, 1, Qt::AlignTop);
    top->addLayout(upper, 1);
    auto *buttons = new QHBoxLayout;
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    ApplyBtn = new QPushButton(QStringLiteral("Сохранить"), this);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    // QDialog makes its push buttons auto-default, and Enter would then press one of them. That is
    // switched off because the keys are handled in eventFilter.
    for (QPushButton *b : {CancelBtn, ApplyBtn, OkBtn}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addWidget(CancelBtn);
    buttons->addStretch();
    buttons->addWidget(ApplyBtn);
    buttons->addWidget(OkBtn);
    top->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

    // The true argument sends these values to the inlet row, cdsUchastki, not to the system row.
    Bind(Inlet->TipMaterCB, true, QStringLiteral("IdDiamTab"), TCardFieldKind::List, QStringLiteral("Материал"));
    Bind(Inlet->DiamPCBox, true, QStringLiteral("IdDiamP"), TCardFieldKind::List, QStringLiteral("Диаметр подающего"));
    Bind(Inlet->DiamOCBox, true, QStringLiteral("IdDiamO"), TCardFieldKind::List, QStringLiteral("Диаметр обратного"));
    const struct
    {
        // Field names are plain Latin text, but the labels are Cyrillic in narrow literals, so the
        // loop decodes them as UTF-8.
        QLineEdit *e;
        const char *field, *label;
    } inletEdits[] = {{Inlet->DlinaPEdit, "DlinaP", "Длина, м (под.)"},       {Inlet->DlinaOEdit, "DlinaO", "Длина, м (обр.)"},
                      {Inlet->SherPEdit, "SherP", "Шерох., мм (под.)"},       {Inlet->SherOEdit, "SherO", "Шерох., мм (обр.)"},
                      {Inlet->SkmsPEdit, "SoprP", "СКМС (под.)"},             {Inlet->SkmsOEdit, "SoprO", "СКМС (обр.)"},
                      {Inlet->DolPEdit, "DolP", "Доля потерь (под.)"},        {Inlet->DolOEdit, "DolO", "Доля потерь (обр.)"}};
    for (const auto &e : inletEdits)
        Bind(e.e, true, QString::fromLatin1(e.field), TCardFieldKind::Float, QString::fromUtf8(e.label));
    Bind(Inlet->IsPodCB, true, QStringLiteral("IsPipeP"), TCardFieldKind::Check, QStringLiteral("Подающий"));
    Bind(Inlet->IsObrCB, true, QStringLiteral("IsPipeO"), TCardFieldKind::Check, QStringLiteral("Обратный"));
    // Key events go to the focused child and not to the dialog, so the filter sits on the
    // application. It therefore sees the events of other windows too, and eventFilter sorts them
    // out.
    qApp->installEventFilter(this);
}

TSystemCardForm::~TSystemCardForm()
{
    // Taken off first, so that no application event reaches a card whose members are already being
    // destroyed.
    qApp->removeEventFilter(this);
}

// Stores the ids and nothing more. It has to come before Execute, because the request in
// OpenSystemRows and the access level both use them.
void TSystemCardForm::Assign(int Id, int IdKontur_, int IdObject_, TObjType ObjType_, int IdNetwork_)
{
    fId = Id;
    IdKontur = IdKontur_;
    IdObject = IdObject_;
    ObjType = ObjType_;
    IdNetwork = IdNetwork_;
}

// Registers an existing control; its loaded state stays empty until LoadSystem. Load marks a value
// shown in the user's unit, which is multiplied on loading and divided on saving. Fields are
// loaded, checked and written in the order they were bound.
void TSystemCardForm::Bind(QWidget *Control, bool InletRow, const QString &Field, TCardFieldKind Kind, const QString &Label, bool Load)
{
    TSystemField s;
    s.F = {Control, InletRow ? TCardData::Edge : TCardData::System, Field, Kind, Label, QVariant()};
    s.Inlet = InletRow;
    s.Load = Load;
    fFields.append(s);
}

// The label shows the bare base text until LoadSystem adds the unit. The base is kept beside it,
// so a second load builds the caption afresh instead of appending the unit twice.
QLabel *TSystemCardForm::LoadLabel(const QString &Base)
{
    auto *label = new QLabel(Base, OwnPanel);
    fLoadLabels.append({label, Base});
    return label;
}

// Call this after the program itself changes a bound control. Otherwise the new state differs from
// the remembered one, and SaveSystem takes it for the user's edit.
void TSystemCardForm::MarkLoaded(QWidget *Control)
{
    for (TSystemField &s : fFields)
        if (s.F.Control == Control)
            s.F.Loaded = CardFieldState(Control);
}

// The result is above 0 in each case, which SaveSystem relies on when it divides by it.
double TSystemCardForm::LoadFactor()
{
    const double k = EdIzmKoefs(ParamSet.Tables.EdIzm);
    return k > 0 ? k : 1.0;
}

QLineEdit *TSystemCardForm::NumberEdit(QWidget *Parent, bool Digits)
{
    auto *e = new QLineEdit(Parent);
    if (Digits)
        DigitsField(e);
    else
        FloatField(e);
    return e;
}

// Adds the main load trio and returns the next free grid row: started at row 2 it fills 2, 3 and 4
// and returns 5. The edits are kept in members, so Execute can focus the design load and
// NagrUpdate can reach them.
int TSystemCardForm::AddLoadEdits(QWidget *Parent, QGridLayout *Grid, int Row, const QString &ContractLabel, const QString &DesignField)
{
    const TLoadTrio t = AddLoadTrio(Parent, Grid, Row, {QStringLiteral("Нагрузка, "), ContractLabel, QStringLiteral("Коэффициент нагрузок")},
                                    {DesignField, QStringLiteral("Nagr_ES"), QStringLiteral("Nagr_Koef")});
    NagrDBEdit = t.Design;
    NagrESDBEdit = t.Contract;
    KoefNagrEdit = t.Koef;
    return Row + 3;
}

// Labels and Fields must hold three entries each, in the order design, contract, coefficient.
TSystemCardForm::TLoadTrio TSystemCardForm::AddLoadTrio(QWidget *Parent, QGridLayout *Grid, int Row, const QStringList &Labels, const QStringList &Fields)
{
    TLoadTrio t{NumberEdit(Parent), NumberEdit(Parent), NumberEdit(Parent)};
    QLineEdit *edits[] = {t.Design, t.Contract, t.Koef};
    for (int i = 0; i < 3; ++i) {
        edits[i]->setText(QStringLiteral("0"));
        // The first two are loads and get a unit label and conversion; the coefficient is a bare
        // number, so it gets neither.
        const bool load = i < 2;
        Grid->addWidget(load ? LoadLabel(Labels[i]) : new QLabel(Labels[i], Parent), Row + i, 0);
        Grid->addWidget(edits[i], Row + i, 1);
        QString label = Labels[i].trimmed();
        // The caption leaves room for the unit, while the bound label must read alone: "Нагрузка,
        // " is trimmed and cut to "Нагрузка".
        if (label.endsWith(QLatin1Char(',')))
            label.chop(1);
        Bind(edits[i], false, Fields[i], TCardFieldKind::Float, label, load);
    }
    // Remembered so that LoadSystem can make the design load follow the other two.
    fTrios.append(t);
    return t;
}

// Creates and binds the lists but puts them in no layout; that is left to the caller. With Pair
// set, SingleField is ignored and the two fixed fields are used.
void TSystemCardForm::MakeVodopodogrevs(QWidget *Parent, bool Pair, const QString &SingleField)
{
    // Kept because LoadSystem needs the name again to read the stored id before it fills the list.
    fVodPodField = Pair ? QStringLiteral("IdVodPod1") : SingleField;
    VodPod1CBox = new QComboBox(Parent);
    VodPodBtn = new QToolButton(Parent);
    VodPodBtn->setText(QStringLiteral("..."));
    VodPodBtn->setToolTip(QStringLiteral("Просмотреть таблицы теплообменных приборов"));
    if (Pair) {
        VodPod2CBox = new QComboBox(Parent);
        Bind(VodPod1CBox, false, QStringLiteral("IdVodPod1"), TCardFieldKind::List, QStringLiteral("Водоподогреватель 1"));
        Bind(VodPod2CBox, false, QStringLiteral("IdVodPod2"), TCardFieldKind::List, QStringLiteral("Водоподогреватель 2"));
    } else {
        Bind(VodPod1CBox, false, SingleField, TCardFieldKind::List, QStringLiteral("Водоподогреватель"));
    }
    connect(VodPodBtn, &QToolButton::clicked, this, [this] { VodPodBtnClick(); });
}

// Returns the panel for the caller to place. Although it can stand among the system's own
// controls, both values are bound to the inlet row.
QWidget *TSystemCardForm::MakePodpor(QWidget *Parent, const QString &DiamLabel)
{
    auto *podpor = new QWidget(Parent);
    auto *ph = new QHBoxLayout(podpor);
    ph->setContentsMargins(0, 0, 0, 0);
    PodporCheck = new QCheckBox(QStringLiteral("Подпорная шайба"), podpor);
    PodporCheck->setToolTip(QStringLiteral("Если не отмечено, то информация по подпорной шайбе не учитывается"));
    PodporDiamLab = new QLabel(DiamLabel, podpor);
    PodporDiam = NumberEdit(podpor);
    ph->addWidget(PodporCheck);
    ph->addWidget(PodporDiamLab);
    ph->addWidget(PodporDiam);
    Bind(PodporCheck, true, QStringLiteral("Podpor"), TCardFieldKind::Check, QStringLiteral("Подпорная шайба"));
    Bind(PodporDiam, true, QStringLiteral("DiamPodpor"), TCardFieldKind::Float, QStringLiteral("Диаметр подпорной шайбы, мм"));
    // The clicked signal comes from the user and not from setChecked, so after a tick set by the
    // program PodporCheckClick has to be called directly.
    connect(PodporCheck, &QCheckBox::clicked, this, [this] { PodporCheckClick(); });
    return podpor;
}

// Makes the diameter follow the tick. It does nothing on a card that has no orifice panel.
void TSystemCardForm::PodporCheckClick()
{
    if (!PodporCheck)
        return;
    const bool on = PodporCheck->isChecked();
    PodporDiamLab->setEnabled(on);
    // A field closed by the access rules stays closed, whatever the tick says.
    if (!TElemCardForm::AccessDenied(PodporDiam))
        PodporDiam->setEnabled(on);
}

// The item data hold the codes 0 to 2, for which the printed report uses the same three captions.
void TSystemCardForm::MakeTankList(QWidget *Parent)
{
    BakCB = new QComboBox(Parent);
    BakCB->addItem(QStringLiteral("Не определено"), 0);
    BakCB->addItem(QStringLiteral("ЦТП"), 1);
    BakCB->addItem(QStringLiteral("Потребитель"), 2);
    Bind(BakCB, false, QStringLiteral("Bak"), TCardFieldKind::List, QStringLiteral("Место установки расширительного бака"));
}

// An unticked box passes whatever the diameter holds. A ticked one needs a diameter other than
// empty or "0"; a refusal shows a message, moves the focus there and returns false.
bool TSystemCardForm::CheckPodpor(QCheckBox *Podpor, QLineEdit *PodporDiam)
{
    const QString podpor = PodporDiam->text().trimmed();
    if (!Podpor->isChecked() || (!podpor.isEmpty() && podpor != QLatin1String("0")))
        return true;
    ShowMessage(QStringLiteral("Не задан диаметр подпорной шайбы!"));
    PodporDiam->setFocus();
    return false;
}

// Checks the orifice first, then the supply temperature, and stops at the first refusal, so the
// user sees one message at a time with the focus in the field concerned.
bool TSystemCardForm::CheckSupplyAndPodpor(QCheckBox *Podpor, QLineEdit *PodporDiam, QLineEdit *Supply)
{
    const auto refuse = [](QLineEdit *Edit, const QString &Text) {
        ShowMessage(Text);
        Edit->setFocus();
        return false;
    };
    if (!CheckPodpor(Podpor, PodporDiam))
        return false;
    const QString supply = Supply->text().trimmed();
    // Empty or "0" means that no temperature is given, and that is accepted.
    if (supply.isEmpty() || supply == QLatin1String("0"))
        return true;
    bool ok = false;
    // Whole numbers only: "95" passes, while "95,5" is refused with the text quoted in the
    // message.
    const int t = supply.toInt(&ok);
    if (!ok)
        return refuse(Supply, QStringLiteral("Значение \"%1\" поля \"%2\" не является целым числом.")
                                  .arg(supply, QStringLiteral("Температурный перепад в системе (под.)")));
    if (t < 0)
        return refuse(Supply, QStringLiteral("Некорректное значение температуры на входе в систему (под.)!"));
    // 105 passes silently and 106 brings up the question. Declining it counts as a refusal, like
    // the checks above.
    if (t > kMaxDwellingSupply
        && !ShowRequest(QStringLiteral("Внимание! Превышено допустимое значение температуры на входе в систему отопления жилого здания. Продолжить?"))) {
        Supply->setFocus();
        return false;
    }
    return true;
}

// The list is bound here while still empty; FillTeploPribors supplies its rows during LoadSystem.
void TSystemCardForm::MakeTeploPribors(QWidget *Parent)
{
    TeploPribCB = new QComboBox(Parent);
    TeploPribCB->setToolTip(QStringLiteral("Список теплообменных приборов"));
    TeploPribBtn = new QToolButton(Parent);
    TeploPribBtn->setText(QStringLiteral("..."));
    TeploPribBtn->setToolTip(QStringLiteral("Просмотреть таблицы теплообменных приборов"));
    Bind(TeploPribCB, false, QStringLiteral("TeploPribor"), TCardFieldKind::List, QStringLiteral("Теплообменные приборы"));
    connect(TeploPribBtn, &QToolButton::clicked, this, [this] { TeploPribBtnClick(); });
}

void TSystemCardForm::MakeRegulator(QWidget *Parent)
{
    UseRegCBox = new QCheckBox(QStringLiteral("Регулятор"), Parent);
    DBEdit2 = new QLineEdit(Parent);
    DBEdit2->setToolTip(QStringLiteral("Описание регулятора"));
    Bind(UseRegCBox, false, QStringLiteral("UseRegul"), TCardFieldKind::Check, QStringLiteral("Регулятор"));
    Bind(DBEdit2, false, QStringLiteral("RegulInfo"), TCardFieldKind::Text, QStringLiteral("Описание регулятора"));
}

// Builds the column with the regulator, the heat devices, the temperature pair and the system
// volume, binds them to the system row and returns it for the derived card to place.
QWidget *TSystemCardForm::MakeDevicesColumn()
{
    auto *right = new QWidget(OwnPanel);
    auto *rf = new QGridLayout(right);
    rf->setContentsMargins(0, 0, 0, 0);
    MakeRegulator(right);
    rf->addWidget(UseRegCBox, 0, 0);
    rf->addWidget(DBEdit2, 0, 1, 1, 2);
    auto *pribors = new QGroupBox(QStringLiteral("Теплообменные приборы"), right);
    auto *pf = new QGridLayout(pribors);
    MakeTeploPribors(pribors);
    pf->addWidget(TeploPribCB, 0, 0, 1, 2);
    pf->addWidget(TeploPribBtn, 0, 2);
    pf->addWidget(new QLabel(QStringLiteral("Температурный перепад в системе, °С"), pribors), 1, 0, 1, 3);
    TempPerPEd = NumberEdit(pribors);
    TempPerOEd = NumberEdit(pribors);
    pf->addWidget(new QLabel(QStringLiteral("Под."), pribors), 2, 0);
    pf->addWidget(TempPerPEd, 2, 1);
    pf->addWidget(new QLabel(QStringLiteral("Обр."), pribors), 3, 0);
    pf->addWidget(TempPerOEd, 3, 1);
    DBEdit1 = NumberEdit(pribors);
    DBEdit1->setToolTip(QStringLiteral("Объем системы по исполнительной документации"));
    pf->addWidget(new QLabel(QStringLiteral("Объем системы, м³"), pribors), 4, 0);
    pf->addWidget(DBEdit1, 4, 1);
    rf->addWidget(pribors, 1, 0, 1, 3);
    using K = TCardFieldKind;
    Bind(TempPerPEd, false, QStringLiteral("Tau1"), K::Float, QStringLiteral("Температурный перепад в системе (под.)"));
    Bind(TempPerOEd, false, QStringLiteral("Tau2"), K::Float, QStringLiteral("Температурный перепад в системе (обр.)"));
    Bind(DBEdit1, false, QStringLiteral("ObemIspDoc"), K::Float, QStringLiteral("Объем системы, м3"));
    return right;
}

// The hint of the Ok button is the caller's; the other two are common to the cards.
void TSystemCardForm::SetButtonHints(const QString &Ok)
{
    OkBtn->setToolTip(Ok);
    CancelBtn->setToolTip(QStringLiteral("Закрыть окно без сохранения изменений данных"));
    ApplyBtn->setToolTip(QStringLiteral("Записать изменения и закрыть форму"));
}

// Returns Rejected without showing the dialog when loading fails or raises, because loaded then
// stays false.
int TSystemCardForm::Execute()
{
    // Rules come first, so that the focus test below sees the design load as they leave it.
    ApplyAccessRules();
    bool loaded = false;
    RunShowingErrors([&] { loaded = LoadSystem(); });
    if (!loaded)
        return QDialog::Rejected;
    if (NagrDBEdit && NagrDBEdit->isEnabled() && !NagrDBEdit->isReadOnly())
        NagrDBEdit->setFocus();
    return exec();
}

// On true the datasets are left open and the caller must close them, which LoadSystem and
// SaveSystem do with guards. On false they are already closed and the user has been told.
bool TSystemCardForm::OpenSystemRows()
{
    CloseSystemRows();
    int ispDiam = ParamSet.Tables.IspDiam;
    DM->AppServer(QStringLiteral("PotrSystems"), {fId, IdObject, IdKontur, VarRef(ispDiam), -1, fKind, 0});
    DM->cdsPotrSystem.Open();
    DM->cdsUchastki.Open();
    // The third dataset is opened and closed only for cards with SerialSave; CloseSystemRows and
    // the guards test the same flag.
    if (SerialSave)
        DM->cdsUchInfo.Open();
    if (!DM->cdsPotrSystem.IsEmpty() && !DM->cdsUchastki.IsEmpty())
        return true;
    CloseSystemRows();
    ShowMessage(kSystemNotFound);
    return false;
}

void TSystemCardForm::CloseSystemRows()
{
    DM->cdsPotrSystem.Close();
    DM->cdsUchastki.Close();
    if (SerialSave)
        DM->cdsUchInfo.Close();
}

// Takes one of three ways: a list that was filled beforehand gets its choice, the material and
// diameter lists merely have their state remembered, and other controls take the field's value.
void TSystemCardForm::LoadField(TSystemField &S)
{
    TClientDataSet &ds = S.Inlet ? DM->cdsUchastki : DM->cdsPotrSystem;
    const TField *f = ds.FindField(S.F.Field);
    if (S.F.Kind == TCardFieldKind::List && qobject_cast<QComboBox *>(S.F.Control) && S.F.Field != QLatin1String("IdDiamTab")
        && S.F.Field != QLatin1String("IdDiamP") && S.F.Field != QLatin1String("IdDiamO")) {
        // The lists are filled by their own steps; only the choice is taken here.
        CardFieldLoad(S.F, f);
        return;
    }
    if (S.F.Kind == TCardFieldKind::List) {
        // FillMaterials and FillDiams have already made the choice in these lists, so the present
        // state becomes the one to compare with.
        S.F.Loaded = CardFieldState(S.F.Control);
        return;
    }
    CardFieldLoad(S.F, f);
    // Replaces the raw number by one in the user's unit: 0.5 stored with a factor of 1000 shows
    // 500. The state is then taken again, otherwise the converted text would pass for an edit on
    // saving.
    if (S.Load && f && !f->IsNull()) {
        if (auto *e = qobject_cast<QLineEdit *>(S.F.Control))
            e->setText(QLocale().toString(f->AsFloat() * LoadFactor(), 'g', 15));
        S.F.Loaded = CardFieldState(S.F.Control);
    }
}

// Reads both rows and fills the card, lists before fields, because a stored id can be selected
// only in a list that already has its items. Returns false if a row is missing; server errors pass
// up to Execute.
bool TSystemCardForm::LoadSystem()
{
    if (!OpenSystemRows())
        return false;
    TCloseOnExit closeSystem{DM->cdsPotrSystem}, closeInlet{DM->cdsUchastki};
    const auto closeInfo = qScopeGuard([this] {
        if (SerialSave)
            DM->cdsUchInfo.Close();
    });
    BeforeLoad();
    // A missing column or null gives 0, which is then passed to the list fillers as the id to
    // select.
    const auto stored = [](TClientDataSet &ds, const char *field) {
        const TField *f = ds.FindField(QLatin1String(field));
        return f && !f->IsNull() ? f->AsInteger() : 0;
    };
    // The lists first, then every bound field.
    if (TeploPribCB)
        FillTeploPribors(stored(DM->cdsPotrSystem, "TeploPribor"));
    // No material is passed as -1, to keep it apart from a stored id of 0.
    const int mater = DM->cdsUchastki.FindField(u"IdDiamTab") && !DM->cdsUchastki.FieldByName("IdDiamTab").IsNull()
                          ? DM->cdsUchastki.FieldByName("IdDiamTab").AsInteger()
                          : -1;
    Inlet->FillMaterials(mater);
    // The diameters depend on the material, so this follows FillMaterials and asks the group which
    // material was really selected.
    Inlet->FillDiams(Inlet->MaterialId(), stored(DM->cdsUchastki, "IdDiamP"), stored(DM->cdsUchastki, "IdDiamO"));
    if (VodPod1CBox)
        FillVodopodogrevs(VodPod1CBox, VodPod2CBox, stored(DM->cdsPotrSystem, qPrintable(fVodPodField)),
                          stored(DM->cdsPotrSystem, "IdVodPod2"));
    FillLists();
    for (TSystemField &s : fFields)
        LoadField(s);
    // A stored water heater of 0 shows no choice ("Не задано" is the user's own choice).
    for (QComboBox *v : {VodPod1CBox, VodPod2CBox})
        if (v && v->currentIndex() >= 0 && v->currentData().toInt() == 0) {
            v->setCurrentIndex(-1);
            // Without this the cleared choice would look like an edit, and the next save would
            // write it.
            MarkLoaded(v);
        }
    LoadOwn();
    const QString unit = EdIzmCaps(ParamSet.Tables.EdIzm);
    for (const auto &[label, base] : fLoadLabels)
        label->setText(base + unit);
    // The flag keeps a second load from connecting the same edits again.
    if (ParamSet.Tables.AutoCalcNagr && !fNagrFollows) {
        // After the texts are set: loading itself recalculates nothing.
        fNagrFollows = true;
        for (const TLoadTrio &t : std::as_const(fTrios))
            for (QLineEdit *e : {t.Contract, t.Koef})
                connect(e, &QLineEdit::textEdited, this, [t] { TrioUpdate(t); });
    }
    Tag = 1;
    return true;
}

// Returns true when the changes are stored and also when there was nothing to store. The values
// are collected and checked before the server is asked, so a bad entry costs no request and leaves
// the rows untouched.
bool TSystemCardForm::SaveSystem()
{
    if (!CheckOwn())
        return false;
    // Every changed control's value first: a text its field cannot take stops the save here.
    QVector<int> changed;
    QVector<QVariant> values;
    for (int i = 0; i < fFields.size(); ++i) {
        TSystemField &s = fFields[i];
        if (CardFieldState(s.F.Control) == s.F.Loaded)
            continue;
        QVariant v;
        if (!CardFieldValue(s.F, v))
            return false;
        // Back to the stored unit: 500 shown with a factor of 1000 is written as 0.5. An empty
        // value is not a valid number here and goes through undivided.
        if (s.Load && v.isValid())
            v = v.toDouble() / LoadFactor();
        changed << i;
        values << v;
    }
    if (changed.isEmpty())
        return true;
    // The rows were closed after loading, so they are read again to be edited.
    if (!OpenSystemRows())
        return false;
    TCloseOnExit closeSystem{DM->cdsPotrSystem}, closeInlet{DM->cdsUchastki};
    const auto closeInfo = qScopeGuard([this] {
        if (SerialSave)
            DM->cdsUchInfo.Close();
    });
    // Written and posted row by row; the serial cards post both before applying either.
    QVector<bool> posted;
    // The system row goes first and the inlet row second, so posted[0] and posted[1] stand for
    // them in that order.
    for (bool inletRow : {false, true}) {
        TClientDataSet &ds = inletRow ? DM->cdsUchastki : DM->cdsPotrSystem;
        bool edited = false;
        for (int k = 0; k < changed.size(); ++k) {
            const TSystemField &s = fFields[changed[k]];
            // Changes for the other row wait for their turn; a field the answer does not have is
            // passed over without a message.
            if (s.Inlet != inletRow || !ds.FindField(s.F.Field))
                continue;
            // Edit is called once per row and just when there is a change for it, so an untouched
            // row is neither posted nor applied.
            if (!edited)
                ds.Edit();
            edited = true;
            ds.FieldByName(s.F.Field).SetValue(values[k]);
        }
        if (edited)
            ds.Post();
        posted << edited;
        // Without SerialSave a row is applied as soon as it is posted, before the other is edited.
        // After a failure the remembered states are left as they were, so the next save takes up
        // the same changes again.
        if (edited && !SerialSave && !ApplyUpdatesOrShow(ds, inletRow ? InletApplyText : SystemApplyText))
            return false;
    }
    // Does nothing unless SerialSave is set. The system row is applied before the inlet row, and a
    // failure of the first stops the second.
    for (int i = 0; SerialSave && i < 2; ++i)
        if (posted[i] && !ApplyUpdatesOrShow(i ? DM->cdsUchastki : DM->cdsPotrSystem, i ? InletApplyText : SystemApplyText))
            return false;
    // What is on screen is now what is stored, so a further save writes later edits alone.
    for (TSystemField &s : fFields)
        s.F.Loaded = CardFieldState(s.F.Control);
    return true;
}

// The key is made of "Dat_Potr_", the card's prefix and the group, so group "Uch_Zad" ends it with
// "_Uch_Zad". The level is asked for the current IdKontur, hence after Assign.
int TSystemCardForm::AccessLevel(const QString &Group) const
{
    return GetAccType(QStringLiteral("Dat_Potr_") + fKeyPrefix + QLatin1Char('_') + Group, IdKontur);
}

// Applies a group's level to its controls. As used here, 2 and above allows editing.
void TSystemCardForm::SetGroupAccess(const QString &Group, const QList<QWidget *> &Controls)
{
    int level = AccessLevel(Group);
    // For the inlet groups a level of 0 is raised to 1, so the pipe data are not treated as denied
    // outright.
    if (Group.startsWith(QLatin1String("Uch_")) && level < 2)
        level = 1;
    if (Group == QLatin1String("Regul")) {
        // Level 0 hides the regulator; level 1 leaves it readable, not grey.
        for (QWidget *w : Controls) {
            w->setVisible(level > 0);
            // A line edit is made read-only so that its text can still be read and copied; the
            // tick box has no such state and is disabled.
            if (auto *e = qobject_cast<QLineEdit *>(w))
                e->setReadOnly(level < 2);
            else
                w->setEnabled(level >= 2);
        }
        return;
    }
    TElemCardForm::SetAccess(Controls, level);
}

// Covers the inlet controls common to the cards, then lets the derived card add its own groups
// through ApplyAccessOwn.
void TSystemCardForm::ApplyAccessRules()
{
    SetGroupAccess(QStringLiteral("Uch_Hydro"), {Inlet->TipMaterCB, Inlet->DiamPCBox, Inlet->DiamOCBox, Inlet->DlinaPEdit, Inlet->DlinaOEdit,
                                                 Inlet->SherPEdit, Inlet->SherOEdit, Inlet->SkmsPEdit, Inlet->SkmsOEdit, Inlet->DolPEdit,
                                                 Inlet->DolOEdit});
    SetGroupAccess(QStringLiteral("Uch_Zad"), {Inlet->IsPodCB, Inlet->IsObrCB});
    ApplyAccessOwn();
}

// Reads the device list anew and selects Id in it, with "Отсутствует" as the caption for no
// device. It does nothing on a card without the list.
void TSystemCardForm::FillTeploPribors(int Id)
{
    if (!TeploPribCB)
        return;
    TClientDataSet &s = DM->cdsSpisok;
    s.Close();
    DM->AppServer(QStringLiteral("TeploPribor"), {0, 0, QString(), 0, 0, 0, 1});
    s.Open();
    TCloseOnExit closing{s};
    FillIdList(TeploPribCB, s, QStringLiteral("Cap"), QStringLiteral("Отсутствует"), Id);
}

// Uses cdsDop, as FillVodopodogrevs does, so the two must run one after the other and not nested.
void TSystemCardForm::FillElevTypes(QComboBox *List, int Id)
{
    TClientDataSet &d = DM->cdsDop;
    d.Close();
    DM->AppServer(QStringLiteral("ElevTypes"), {0, QString(), QString(), 1});
    d.Open();
    TCloseOnExit closing{d};
    FillIdList(List, d, QStringLiteral("Caption"), QStringLiteral("Отсутствует"), Id);
}

// One request serves both lists: the second is copied item by item from the first. Second may be
// null on a card with a single heater.
void TSystemCardForm::FillVodopodogrevs(QComboBox *First, QComboBox *Second, int Id1, int Id2)
{
    TClientDataSet &d = DM->cdsDop;
    d.Close();
    DM->AppServer(QStringLiteral("Vodopodogrev"), {0, 1});
    d.Open();
    TCloseOnExit closing{d};
    FillIdList(First, d, QStringLiteral("Caption"), QStringLiteral("Не задано"), Id1);
    if (!Second)
        return;
    Second->clear();
    for (int i = 0; i < First->count(); ++i)
        Second->addItem(First->itemText(i), First->itemData(i));
    // An id that is not in the list gives -1, which leaves the second list without a choice.
    Second->setCurrentIndex(Second->findData(Id2));
}

// Sets the design load to contract times coefficient: 2 and 1.5 give 3. Both loads are shown in
// the same unit, so no conversion is needed. Text that is not a number, or a product too large to
// hold, gives "0".
void TSystemCardForm::TrioUpdate(const TLoadTrio &Trio)
{
    if (!Trio.Design || !Trio.Contract || !Trio.Koef)
        return;
    bool okN = false, okK = false;
    const double n = QLocale().toDouble(Trio.Contract->text().trimmed(), &okN);
    const double k = QLocale().toDouble(Trio.Koef->text().trimmed(), &okK);
    Trio.Design->setText(okN && okK && std::isfinite(n * k) ? QLocale().toString(n * k, 'g', 15) : QStringLiteral("0"));
}

// Safe to call on a card without the main trio, because TrioUpdate returns when an edit is null.
void TSystemCardForm::NagrUpdate()
{
    TrioUpdate({NagrDBEdit, NagrESDBEdit, KoefNagrEdit});
}

void TSystemCardForm::VodPodBtnClick()
{
    if (!VodPod1CBox)
        return;
    // Gives -1 both for a list that does not exist and for one without a choice.
    const auto chosen = [](const QComboBox *List) { return !List || List->currentIndex() < 0 ? -1 : List->currentData().toInt(); };
    // Noted before the reference book opens, since refilling the lists loses the current choices.
    // If the refill raises, the error is shown and the card stays open.
    const int id1 = chosen(VodPod1CBox), id2 = chosen(VodPod2CBox);
    ShowRefBook(QStringLiteral("Tspr_VodopodogrevForm"), this);
    RunShowingErrors([&] { FillVodopodogrevs(VodPod1CBox, VodPod2CBox, id1, id2); });
}

// Closes the card only after a successful save. A refused check and a raised error both leave
// saved false, so the general message follows the particular one.
void TSystemCardForm::OkBtnClick()
{
    bool saved = false;
    RunShowingErrors([&] { saved = SaveSystem(); });
    if (saved)
        done(QDialog::Accepted);
    else
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}

// The same save as above, but the card stays open in either case and can be edited further.
void TSystemCardForm::ApplyBtnClick()
{
    bool saved = false;
    RunShowingErrors([&] { saved = SaveSystem(); });
    if (!saved)
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}

// Closes at once, without asking about unsaved changes. Anything stored earlier by ApplyBtnClick
// remains.
void TSystemCardForm::CancelBtnClick()
{
    done(QDialog::Rejected);
}

void TSystemCardForm::TeploPribBtnClick()
{
    if (TeploPribCB)
        EditRefBookList(QStringLiteral("TTeploPribForm"), this, TeploPribCB, QStringLiteral("Отсутствует"));
}

// Runs the card's keys: one action saves and closes, the other cancels. Returning false lets the
// event go on to its receiver.
bool TSystemCardForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The filter sits on the application, so events of non-widgets and of other windows, including
    // dialogs opened from this card, are let through untouched. The type test comes first because
    // the cast is valid only for widgets.
    if (!Watched->isWidgetType() || static_cast<QWidget *>(Watched)->window() != this)
        return false;
    // Plain Enter presses no default button.
    return RunCardKey(CardKeyOf(Watched, Event), [this] { OkBtnClick(); }, [this] { CancelBtnClick(); }, true);
}
