/*
 * Shows four dependent grids and runs their add, edit and delete dialogs. Focusing a group loads
 * its periods, and focusing a period or a purpose loads the regimes for that pair. The focus
 * handlers write the chosen keys into Tag properties, and the fills and dialogs read them from
 * there, so a key must be set before the fill that uses it. The fills read one shared data set and
 * copy periods and regimes into fPeriods and fTemps, from which the edit dialogs are filled. After
 * an accepted dialog or a deletion the grid concerned is loaded again.
 */
#include "refbooks/NormTempTeplOkr.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "refbooks/GrPeriodEdit.h"
#include "refbooks/NaznSetiEdit.h"
#include "refbooks/NormPeriodEdit.h"
#include "refbooks/NormPeriodValuesEdit.h"
#include "refbooks/NormTempers.h"
#include "refbooks/RefBookForm.h"
#include "refbooks/RefBookGridFill.h"
#include "refbooks/RefBooks.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using C = TRefColumn;
using K = TRefColKind;

// Up to 15 significant digits with the locale's decimal separator and no padding zeros: 70.5 gives
// "70,5" in a Russian locale and 70 gives "70".
QString NumberText(double V)
{
    return QLocale().toString(V, 'g', 15);
}

// The schedule value of a regime as a text: empty when none is stored.
QString ScheduleText(TClientDataSet &Row, const char *Field)
{
    TField &f = Row.FieldByName(Field);
    return f.IsNull() ? QString() : NumberText(f.AsFloat());
}

// A missing return value is replaced by the default of the active network's base. Both the grid
// and fTemps take this text, so the edit dialog opens with the same value the user saw in the row.
QString ObrText(TClientDataSet &Row)
{
    const QString t = ScheduleText(Row, "Rezhim_Obr");
    return t.isEmpty() ? TNormTempNosOkrForm::DefaultObrRezhim(ActiveNetworkBase()) : t;
}

const QVector<TRefColumn> &GroupColumns()
{
    // EditGroup reads the cells by position (0 mark, 1 name, 2 note), so a change of the column
    // order here must be followed there.
    static const QVector<TRefColumn> c{{QStringLiteral("Акт."), 40, QStringLiteral("IsActive"), K::Mark},
                                       {QStringLiteral("Наименование"), 220, QStringLiteral("Caption")},
                                       {QStringLiteral("Примечание"), 220, QStringLiteral("Prim")}};
    return c;
}

const QVector<TRefColumn> &PeriodColumns()
{
    static const QVector<TRefColumn> c = [] {
        // This column has no field of its own: its text is computed from Month and Period.
        // EditPeriod therefore takes the separate parts from fPeriods and not from the cell.
        C period{QStringLiteral("Период"), 170};
        period.Value = [](TClientDataSet &r) -> QVariant {
            return TNormTempNosOkrForm::PeriodText(r.FieldByName("Month").AsInteger(), r.FieldByName("Period").AsString());
        };
        return QVector<TRefColumn>{period,
                                   {QStringLiteral("Температура грунта, °С"), 80, QStringLiteral("Temp_Grunt"), K::Float},
                                   {QStringLiteral("Температура воздуха, °С"), 80, QStringLiteral("Temp_Voz"), K::Float},
                                   {QStringLiteral("Температура воды, °С"), 80, QStringLiteral("TempHolodVoda"), K::Float},
                                   {QStringLiteral("Количество часов работы"), 80, QStringLiteral("KolChasov"), K::Integer},
                                   {QStringLiteral("Испытание системы"), 70, QStringLiteral("Ispitanie"), K::Mark},
                                   {QStringLiteral("Заполнение системы"), 70, QStringLiteral("Zapolnenie"), K::Mark},
                                   {QStringLiteral("Отопи- тельный"), 70, QStringLiteral("IsOtop"), K::Mark}};
    }();
    return c;
}

const QVector<TRefColumn> &NaznColumns()
{
    static const QVector<TRefColumn> c{{QStringLiteral("Наименование"), 200, QStringLiteral("Caption")},
                                       {QStringLiteral("Примечание"), 150, QStringLiteral("Prim")}};
    return c;
}

const QVector<TRefColumn> &TempColumns()
{
    static const QVector<TRefColumn> c = [] {
        C regime{QStringLiteral("Температурный режим"), 130};
        // With 95 stored for the supply, nothing for the return and base 1, the cell reads
        // "95/50".
        regime.Value = [](TClientDataSet &r) -> QVariant { return ScheduleText(r, "Rezhim_Pod") + u'/' + ObrText(r); };
        return QVector<TRefColumn>{regime,
                                   {QStringLiteral("Температура в под., °С"), 100, QStringLiteral("Temp_Pod"), K::Float},
                                   {QStringLiteral("Температура в обр., °С"), 100, QStringLiteral("Temp_Obr"), K::Float}};
    }();
    return c;
}

// A grid with its button column (refresh, add, edit, delete) at the right.
QHBoxLayout *GridWithButtons(TTreeGrid *Grid, std::initializer_list<QPushButton *> Buttons)
{
    auto *row = new QHBoxLayout;
    row->addWidget(Grid, 1);
    auto *col = new QVBoxLayout;
    for (QPushButton *b : Buttons)
        col->addWidget(b);
    // The stretch takes the spare height, which keeps the buttons together at the top beside the
    // grid.
    col->addStretch();
    row->addLayout(col);
    return row;
}

// A read-only result field; FillPeriodGrid writes the computed totals into it.
QLineEdit *Total(QWidget *Parent, const char *Name)
{
    auto *e = new QLineEdit(QStringLiteral("0"), Parent);
    e->setObjectName(QString::fromLatin1(Name));
    e->setReadOnly(true);
    e->setFixedWidth(70);
    return e;
}

// A property that was never set gives an invalid QVariant, whose toInt() is 0, the same as
// "nothing chosen".
int Tag(const QObject *O)
{
    return O->property("Tag").toInt();
}
} // namespace

// Builds the controls and wires them but loads no list; the grids are filled by FormShow when the
// window is first shown.
TNormTempNosOkrForm::TNormTempNosOkrForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("TNormTempNosOkrForm"));
    setWindowTitle(QStringLiteral("Температуры теплоносителя и окружающей среды"));
    // The pointer is taken by reference, so the call creates the grid and stores it in the form's
    // member at once.
    const auto grid = [this](TTreeGrid *&G, const char *Name, const QVector<TRefColumn> &Columns, QWidget *Parent) {
        G = new TTreeGrid(Parent);
        G->setObjectName(QString::fromLatin1(Name));
        SetUpRefBookGrid(G, Columns);
    };
    auto *periods = new QGroupBox(QStringLiteral("Периоды"), this);
    grid(PeriodGroupVST, "PeriodGroupVST", GroupColumns(), periods);
    grid(PeriodVST, "PeriodVST", PeriodColumns(), periods);
    SpeedButton15 = RefBookButton(periods, QStringLiteral("Обновить"), QStringLiteral("Обновить содержимое таблицы"), "SpeedButton15");
    SpeedButton12 = RefBookButton(periods, QStringLiteral("Добавить"), QStringLiteral("Добавить новую запись"), "SpeedButton12");
    SpeedButton13 = RefBookButton(periods, QStringLiteral("Редактировать"), QStringLiteral("Редактировать текущую запись"), "SpeedButton13");
    SpeedButton14 = RefBookButton(periods, QStringLiteral("Удалить"), QStringLiteral("Удалить текущую запись"), "SpeedButton14");
    SpRefreshSB = RefBookButton(periods, QStringLiteral("Обновить"), QStringLiteral("Обновить содержимое таблицы"), "SpRefreshSB");
    SpeedButton1 = RefBookButton(periods, QStringLiteral("Добавить"), QStringLiteral("Добавить новую запись"), "SpeedButton1");
    SpeedButton2 = RefBookButton(periods, QStringLiteral("Редактировать"), QStringLiteral("Редактировать текущую запись"), "SpeedButton2");
    SpeedButton3 = RefBookButton(periods, QStringLiteral("Удалить"), QStringLiteral("Удалить текущую запись"), "SpeedButton3");
    AllHoursEdit = Total(periods, "AllHoursEdit");
    OtopHoursEdit = Total(periods, "OtopHoursEdit");
    NootopHoursEdit = Total(periods, "NootopHoursEdit");
    TGruntEdit = Total(periods, "TGruntEdit");
    TVozduhEdit = Total(periods, "TVozduhEdit");
    THolodEdit = Total(periods, "THolodEdit");
    auto *pl = new QVBoxLayout(periods);
    pl->addLayout(GridWithButtons(PeriodGroupVST, {SpeedButton15, SpeedButton12, SpeedButton13, SpeedButton14}), 1);
    pl->addLayout(GridWithButtons(PeriodVST, {SpRefreshSB, SpeedButton1, SpeedButton2, SpeedButton3}), 2);
    auto *totals = new QGridLayout;
    const auto label = [periods](const QString &T) { return new QLabel(T, periods); };
    totals->addWidget(label(QStringLiteral("Количество часов: всего ")), 0, 0);
    totals->addWidget(AllHoursEdit, 0, 1);
    totals->addWidget(label(QStringLiteral("отоп. период")), 0, 2);
    totals->addWidget(OtopHoursEdit, 0, 3);
    totals->addWidget(label(QStringLiteral("неотоп. период")), 0, 4);
    totals->addWidget(NootopHoursEdit, 0, 5);
    totals->addWidget(label(QStringLiteral("Средние температуры,°С:  грунта")), 1, 0);
    totals->addWidget(TGruntEdit, 1, 1);
    totals->addWidget(label(QStringLiteral("воздуха")), 1, 2);
    totals->addWidget(TVozduhEdit, 1, 3);
    totals->addWidget(label(QStringLiteral("холодной воды")), 1, 4);
    totals->addWidget(THolodEdit, 1, 5);
    pl->addLayout(totals);

    auto *purposes = new QGroupBox(QStringLiteral("Назначение сетей"), this);
    grid(MainVST, "MainVST", NaznColumns(), purposes);
    SpeedButton11 = RefBookButton(purposes, QStringLiteral("Обновить"), QStringLiteral("Обновить содержимое таблицы"), "SpeedButton11");
    SpeedButton7 = RefBookButton(purposes, QStringLiteral("Добавить"), QStringLiteral("Добавить новую запись"), "SpeedButton7");
    SpeedButton8 = RefBookButton(purposes, QStringLiteral("Редактировать"), QStringLiteral("Редактировать текущую запись"), "SpeedButton8");
    SpeedButton9 = RefBookButton(purposes, QStringLiteral("Удалить"), QStringLiteral("Удалить текущую запись"), "SpeedButton9");
    auto *nl = new QVBoxLayout(purposes);
    nl->addLayout(GridWithButtons(MainVST, {SpeedButton11, SpeedButton7, SpeedButton8, SpeedButton9}));

    GroupBox2 = new QGroupBox(QStringLiteral("Значения температуры сетевой воды"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    grid(TempsVST, "TempsVST", TempColumns(), GroupBox2);
    SpeedButton10 = RefBookButton(GroupBox2, QStringLiteral("Обновить"), QStringLiteral("Обновить содержимое таблицы"), "SpeedButton10");
    SpeedButton4 = RefBookButton(GroupBox2, QStringLiteral("Добавить"), QStringLiteral("Добавить новую запись"), "SpeedButton4");
    SpeedButton5 = RefBookButton(GroupBox2, QStringLiteral("Редактировать"), QStringLiteral("Редактировать текущую запись"), "SpeedButton5");
    SpeedButton6 = RefBookButton(GroupBox2, QStringLiteral("Удалить"), QStringLiteral("Удалить текущую запись"), "SpeedButton6");
    auto *tl = new QVBoxLayout(GroupBox2);
    tl->addLayout(GridWithButtons(TempsVST, {SpeedButton10, SpeedButton4, SpeedButton5, SpeedButton6}));

    auto *lower = new QHBoxLayout;
    lower->addWidget(purposes, 1);
    lower->addWidget(GroupBox2, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(periods, 3);
    lay->addLayout(lower, 2);
    setFixedWidth(818);
    setMinimumHeight(600);

    // Key 0 stands for "nothing chosen"; the fills that enable GroupBox2 and the check in AddTemp
    // compare with it.
    for (QObject *o : {static_cast<QObject *>(PeriodVST), static_cast<QObject *>(TempsVST), static_cast<QObject *>(GroupBox2)})
        o->setProperty("Tag", 0);
    // Takes a member function without arguments, so one lambda serves all sixteen buttons, and
    // each click runs inside RunShowingErrors.
    const auto wire = [this](QPushButton *b, void (TNormTempNosOkrForm::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] { RunShowingErrors([this, f] { (this->*f)(); }); });
    };
    wire(SpeedButton15, &TNormTempNosOkrForm::FillGroupGrid);
    wire(SpeedButton12, &TNormTempNosOkrForm::AddGroup);
    wire(SpeedButton13, &TNormTempNosOkrForm::EditGroup);
    wire(SpeedButton14, &TNormTempNosOkrForm::DelGroup);
    wire(SpRefreshSB, &TNormTempNosOkrForm::FillPeriodGrid);
    wire(SpeedButton1, &TNormTempNosOkrForm::AddPeriod);
    wire(SpeedButton2, &TNormTempNosOkrForm::EditPeriod);
    wire(SpeedButton3, &TNormTempNosOkrForm::DelPeriod);
    wire(SpeedButton11, &TNormTempNosOkrForm::FillNaznGrid);
    wire(SpeedButton7, &TNormTempNosOkrForm::AddNazn);
    wire(SpeedButton8, &TNormTempNosOkrForm::EditNazn);
    wire(SpeedButton9, &TNormTempNosOkrForm::DelNazn);
    wire(SpeedButton10, &TNormTempNosOkrForm::FillTempsGrid);
    wire(SpeedButton4, &TNormTempNosOkrForm::AddTemp);
    wire(SpeedButton5, &TNormTempNosOkrForm::EditTemp);
    wire(SpeedButton6, &TNormTempNosOkrForm::DelTemp);
    // These three grids drive the selection. TempsVST gets no handler, since no other grid depends
    // on the focused regime.
    PeriodGroupVST->OnFocusChanged = [this](TTreeNode *n) { RunShowingErrors([this, n] { PeriodGroupVSTFocusChanged(n); }); };
    PeriodVST->OnFocusChanged = [this](TTreeNode *n) { RunShowingErrors([this, n] { PeriodVSTFocusChanged(n); }); };
    MainVST->OnFocusChanged = [this](TTreeNode *n) { RunShowingErrors([this, n] { MainVSTFocusChanged(n); }); };

    // Access type 2 alone gives full access; the focus handlers use Acc again when they enable the
    // edit and delete buttons.
    Acc = GetAccType(QStringLiteral("Spravochnik_NormTempTepl"), 0) == 2;
    if (!Acc) {
        for (QPushButton *b : {SpeedButton12, SpeedButton14, SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton5, SpeedButton6,
                               SpeedButton7, SpeedButton8, SpeedButton9})
            b->hide();
        // This button is disabled and not hidden, and AddTemp tests its enabled state, so the
        // state here also decides whether that method does anything.
        SpeedButton4->setEnabled(false);
    }
}

// The key of the group whose periods are listed, although it is kept on the period grid; the key
// of the focused period is RegimePeriodTag.
int TNormTempNosOkrForm::PeriodTag() const { return Tag(PeriodVST); }
int TNormTempNosOkrForm::PurposeTag() const { return Tag(TempsVST); }
int TNormTempNosOkrForm::RegimePeriodTag() const { return Tag(GroupBox2); }

// A month text "Май" with the name "1-15" gives "Май (1-15)"; with an empty name the month text
// stands alone.
QString TNormTempNosOkrForm::PeriodText(int Month, const QString &Period)
{
    const QString month = NormMonthText(Month);
    return Period.isEmpty() ? month : month + QStringLiteral(" (") + Period + u')';
}

// Bases other than 0 and 1 have no default, so the regime column then ends with the slash.
QString TNormTempNosOkrForm::DefaultObrRezhim(int Base)
{
    return Base == 0 ? QStringLiteral("70") : Base == 1 ? QStringLiteral("50") : QString();
}

void TNormTempNosOkrForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // exchange sets the flag before FormShow runs, so the initial load is tried once: hiding and
    // showing the window again keeps the user's selection.
    if (!std::exchange(fShown, true))
        RunShowingErrors([this] { FormShow(); });
}

// Purposes come before groups on purpose: focusing the first purpose sets its key, and the period
// fill that follows the group's focus needs that key to enable GroupBox2. In the opposite order
// the period fill would find purpose 0 and disable the box. An empty grid gets a null focus.
void TNormTempNosOkrForm::FormShow()
{
    FillNaznGrid();
    MainVST->SetFocusedNode(MainVST->TopCount() > 0 ? MainVST->TopNode(0) : nullptr);
    FillGroupGrid();
    PeriodGroupVST->SetFocusedNode(PeriodGroupVST->TopCount() > 0 ? PeriodGroupVST->TopNode(0) : nullptr);
}

// All four grids are filled through the same cdsSpisok, which the next fill reuses. Row must
// therefore copy whatever is needed later while its record is current, as the period and regime
// fills do.
int TNormTempNosOkrForm::Fill(TTreeGrid *Grid, int Mode, const QMap<int, QVariant> &Values, const std::function<void(TTreeNode *)> &Row)
{
    return FillRefBookGrid(Grid, DM->cdsSpisok, [&] { CallNormTempers(Mode, Values); }, Row);
}

void TNormTempNosOkrForm::FillGroupGrid()
{
    TClientDataSet &ds = DM->cdsSpisok;
    // Without groups there can be no period to attach a regime to, so the regime box is closed.
    if (Fill(PeriodGroupVST, 31, {}, [&](TTreeNode *n) { SetRefBookRow(PeriodGroupVST, n, GroupColumns(), ds); }) == 0)
        GroupBox2->setEnabled(false);
}

void TNormTempNosOkrForm::FillNaznGrid()
{
    TClientDataSet &ds = DM->cdsSpisok;
    const int rows = Fill(MainVST, 21, {}, [&](TTreeNode *n) { SetRefBookRow(MainVST, n, NaznColumns(), ds); });
    // Having purposes is not enough: at the first load no period is chosen yet, so the box stays
    // disabled until the period fill enables it.
    GroupBox2->setEnabled(rows > 0 && RegimePeriodTag() != 0);
}

// Lists the periods of the group in PeriodTag and computes the totals in the same pass. Mean
// temperatures are weighted by hours: 100 h at 10° and 300 h at 2° give a sum of 1600 over 400 h,
// shown as 4 with two decimals.
void TNormTempNosOkrForm::FillPeriodGrid()
{
    TClientDataSet &ds = DM->cdsSpisok;
    fPeriods.clear();
    // Single-precision sums, as the totals have always been kept; the annual row takes no part.
    int heating = 0, other = 0;
    float air = 0, ground = 0, water = 0;
    const int rows = Fill(PeriodVST, 1, {{2, PeriodTag()}}, [&](TTreeNode *n) {
        SetRefBookRow(PeriodVST, n, PeriodColumns(), ds);
        TPeriodNode p;
        p.MonthId = ds.FieldByName("Month").AsInteger();
        p.Period = ds.FieldByName("Period").AsString();
        p.GruntTemp = ds.FieldByName("Temp_Grunt").AsFloat();
        p.VozduhTemp = ds.FieldByName("Temp_Voz").AsFloat();
        p.WaterTemp = ds.FieldByName("TempHolodVoda").AsFloat();
        p.Chasi = ds.FieldByName("KolChasov").AsInteger();
        p.IsTested = ds.FieldByName("Ispitanie").AsBoolean();
        p.IsFilled = ds.FieldByName("Zapolnenie").AsBoolean();
        p.IsHeating = ds.FieldByName("IsOtop").AsBoolean();
        // The node's Id is the key, so EditPeriod can find the full record from the focused row.
        fPeriods.insert(n->Id, p);
        // The return comes after the insert: the annual row is still listed and can be edited, but
        // its hours and temperatures stay out of the sums.
        if (ds.FieldByName("SredneGod").AsBoolean())
            return;
        (p.IsHeating ? heating : other) += p.Chasi;
        // Each product is added in double and the result rounded back to float, so the order of
        // the rows and the rounding at each step can affect the last digits.
        air = float(double(air) + p.Chasi * p.VozduhTemp);
        ground = float(double(ground) + p.Chasi * p.GruntTemp);
        water = float(double(water) + p.Chasi * p.WaterTemp);
    });
    if (rows == 0) {
        GroupBox2->setEnabled(false);
        return;
    }
    // This looks at the purpose alone; a period may still be unchosen here, which is why AddTemp
    // checks both keys itself.
    GroupBox2->setEnabled(PurposeTag() != 0);
    const int total = heating + other;
    // With zero hours in total the mean is given as 0 instead of dividing by zero.
    const auto mean = [total](float Sum) { return QLocale().toString(total != 0 ? double(Sum) / total : 0.0, 'f', 2); };
    AllHoursEdit->setText(QString::number(total));
    OtopHoursEdit->setText(QString::number(heating));
    NootopHoursEdit->setText(QString::number(other));
    TVozduhEdit->setText(mean(air));
    TGruntEdit->setText(mean(ground));
    THolodEdit->setText(mean(water));
}

// Loads the regimes of the current purpose and period. Both keys are sent even while one of them
// is 0, as happens when the first purpose is focused before any period.
void TNormTempNosOkrForm::FillTempsGrid()
{
    TClientDataSet &ds = DM->cdsSpisok;
    fTemps.clear();
    Fill(TempsVST, 11, {{2, PurposeTag()}, {3, RegimePeriodTag()}}, [&](TTreeNode *n) {
        SetRefBookRow(TempsVST, n, TempColumns(), ds);
        // The copy holds the schedule values as texts, with the default already put in for a
        // missing return value, and the two temperatures as numbers.
        fTemps.insert(n->Id, {ScheduleText(ds, "Rezhim_Pod"), ObrText(ds), ds.FieldByName("Temp_Pod").AsFloat(), ds.FieldByName("Temp_Obr").AsFloat()});
    });
}

// Grid and map are emptied together, so fPeriods keeps no record for a row that is gone;
// ClearTempsGrid does the same for fTemps.
void TNormTempNosOkrForm::ClearPeriodGrid()
{
    PeriodVST->Clear();
    fPeriods.clear();
}

void TNormTempNosOkrForm::ClearTempsGrid()
{
    TempsVST->Clear();
    fTemps.clear();
}

void TNormTempNosOkrForm::PeriodGroupVSTFocusChanged(TTreeNode *Node)
{
    // The periods go, and with them the chosen period and its regimes.
    ClearPeriodGrid();
    ClearTempsGrid();
    GroupBox2->setProperty("Tag", 0);
    if (!Node)
        return;
    // The key has to be stored first, because FillPeriodGrid reads the group from this Tag.
    PeriodVST->setProperty("Tag", Node->Id);
    FillPeriodGrid();
    SpeedButton2->setEnabled(Acc);
    SpeedButton3->setEnabled(Acc);
}

// Drops the regimes of the former period, stores the new key and then loads, in that order, since
// FillTempsGrid reads the key from GroupBox2. Without a node the key becomes 0, the regimes stay
// empty and the period's edit and delete buttons are disabled.
void TNormTempNosOkrForm::PeriodVSTFocusChanged(TTreeNode *Node)
{
    ClearTempsGrid();
    GroupBox2->setProperty("Tag", Node ? Node->Id : 0);
    SpeedButton2->setEnabled(Node && Acc);
    SpeedButton3->setEnabled(Node && Acc);
    if (Node)
        FillTempsGrid();
}

// The counterpart for purposes: the key goes to TempsVST before the regimes are loaded. The
// enabled state of GroupBox2 is not changed here but in the fills.
void TNormTempNosOkrForm::MainVSTFocusChanged(TTreeNode *Node)
{
    ClearTempsGrid();
    TempsVST->setProperty("Tag", Node ? Node->Id : 0);
    if (!Node)
        return;
    FillTempsGrid();
    SpeedButton8->setEnabled(Acc);
    SpeedButton9->setEnabled(Acc);
}

// The focus test comes first, so without a current row no question is asked. A true result thus
// means there was a focused node, and the Del methods use FocusedNode() without testing it again.
bool TNormTempNosOkrForm::AskDelete(TTreeGrid *Grid) const
{
    return Grid->FocusedNode() && ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?"), true, true);
}

void TNormTempNosOkrForm::AddGroup()
{
    TGrPeriodEditForm d(this);
    d.setWindowTitle(QStringLiteral("Новая запись"));
    if (d.exec() == QDialog::Accepted)
        FillGroupGrid();
}

void TNormTempNosOkrForm::EditGroup()
{
    TTreeNode *n = PeriodGroupVST->FocusedNode();
    if (!n)
        return;
    TGrPeriodEditForm d(this);
    d.setWindowTitle(QStringLiteral("Редактировать запись"));
    // Groups have no side map like fPeriods; the dialog is filled from the cells, by their
    // positions in GroupColumns.
    d.CapEdit->setText(n->Value(1).toString());
    d.ActiveCB->setChecked(n->Value(0).toBool());
    d.PrimMemo->setPlainText(n->Value(2).toString());
    d.Id = n->Id;
    if (d.exec() == QDialog::Accepted)
        FillGroupGrid();
}

void TNormTempNosOkrForm::DelGroup()
{
    if (!AskDelete(PeriodGroupVST))
        return;
    // A group is deleted by its own key alone, while periods and regimes are deleted with their
    // parent keys as well.
    CallNormTempers(35, {{1, PeriodGroupVST->FocusedNode()->Id}});
    FillGroupGrid();
}

void TNormTempNosOkrForm::AddPeriod()
{
    TNormPeriodEditForm d(this);
    d.setWindowTitle(QStringLiteral("Период - Добавление"));
    // The new period goes into the group being shown; Id stays 0, which makes SaveData choose the
    // insert mode.
    d.Tag = PeriodTag();
    if (d.exec() == QDialog::Accepted)
        FillPeriodGrid();
}

void TNormTempNosOkrForm::EditPeriod()
{
    TTreeNode *n = PeriodVST->FocusedNode();
    if (!n)
        return;
    // Taken as a copy, because the refill after the dialog clears fPeriods. For an unknown Id,
    // value() returns a record of zeros and empty text.
    const TPeriodNode p = fPeriods.value(n->Id);
    TNormPeriodEditForm d(this);
    d.setWindowTitle(QStringLiteral("Период - Редактирование"));
    d.NameEdit->setText(p.Period);
    // A stored month outside 0 to 13, such as 14, leaves the list without a choice, and SaveData
    // then refuses until a month is picked.
    d.MonthCB->setCurrentIndex(p.MonthId >= 0 && p.MonthId <= 13 ? p.MonthId : -1);
    d.GruntEdit->setText(NumberText(p.GruntTemp));
    d.VozdEdit->setText(NumberText(p.VozduhTemp));
    d.TempHolEdit->setText(NumberText(p.WaterTemp));
    d.KolChasovEdit->setText(QString::number(p.Chasi));
    d.IsputanieCB->setChecked(p.IsTested);
    d.ZapolnenieCB->setChecked(p.IsFilled);
    d.IsOtopCB->setChecked(p.IsHeating);
    d.Tag = PeriodTag();
    // A nonzero Id makes SaveData send the key and use the update mode.
    d.Id = n->Id;
    if (d.exec() == QDialog::Accepted)
        FillPeriodGrid();
}

void TNormTempNosOkrForm::DelPeriod()
{
    if (!AskDelete(PeriodVST))
        return;
    CallNormTempers(5, {{1, PeriodVST->FocusedNode()->Id}, {2, PeriodTag()}});
    FillPeriodGrid();
}

void TNormTempNosOkrForm::AddNazn()
{
    TNaznSetiEditForm d(this);
    d.setWindowTitle(QStringLiteral("Новая запись"));
    if (d.exec() == QDialog::Accepted)
        FillNaznGrid();
}

void TNormTempNosOkrForm::EditNazn()
{
    TTreeNode *n = MainVST->FocusedNode();
    if (!n)
        return;
    TNaznSetiEditForm d(this);
    d.setWindowTitle(QStringLiteral("Редактирование"));
    // Only the key is handed over; unlike in EditGroup, no field of the dialog is filled here.
    d.Id = n->Id;
    if (d.exec() == QDialog::Accepted)
        FillNaznGrid();
}

void TNormTempNosOkrForm::DelNazn()
{
    if (!AskDelete(MainVST))
        return;
    CallNormTempers(25, {{1, MainVST->FocusedNode()->Id}});
    FillNaznGrid();
}

void TNormTempNosOkrForm::AddTemp()
{
    // The method is public and can be reached without a click, so the access and selection states
    // shown by the controls are tested here too.
    if (!SpeedButton4->isEnabled() || !GroupBox2->isEnabled())
        return;
    // The box can be enabled while no period is focused, and a regime needs both keys as its
    // parents.
    if (PurposeTag() == 0 || RegimePeriodTag() == 0) {
        ShowMessage(QStringLiteral("Выберите назначение сети и период."));
        return;
    }
    TPeriodValuesForm d(this);
    d.setWindowTitle(QStringLiteral("Добавление"));
    // Id is left at 0, so the dialog's FormShow may still adjust the starting return value to the
    // network's base.
    d.Tag = PurposeTag();
    d.Tag2 = RegimePeriodTag();
    if (d.exec() == QDialog::Accepted)
        FillTempsGrid();
}

void TNormTempNosOkrForm::EditTemp()
{
    TTreeNode *n = TempsVST->FocusedNode();
    if (!n)
        return;
    // fTemps holds the supply and return schedule values apart, whereas the grid cell shows them
    // joined by a slash.
    const TTempNode t = fTemps.value(n->Id);
    TPeriodValuesForm d(this);
    d.setWindowTitle(QStringLiteral("Редактирование"));
    d.RegimPodEdit->setText(t.PodRezhim);
    d.RegimObrEdit->setText(t.ObrRezhim);
    d.TPodEdit->setText(NumberText(t.PodTemp));
    d.TObrEdit->setText(NumberText(t.ObrTemp));
    // Both parent keys are needed for an existing regime too, since SaveData sends them on update
    // as well as on insert.
    d.Tag = PurposeTag();
    d.Tag2 = RegimePeriodTag();
    d.Id = n->Id;
    if (d.exec() == QDialog::Accepted)
        FillTempsGrid();
}

void TNormTempNosOkrForm::DelTemp()
{
    if (!AskDelete(TempsVST))
        return;
    // The regime's key goes together with its purpose and period, read from the Tags that the last
    // fill used.
    CallNormTempers(15, {{1, TempsVST->FocusedNode()->Id}, {2, PurposeTag()}, {3, RegimePeriodTag()}});
    FillTempsGrid();
}

// Must run before the window can be opened by this name. The factory ignores its int argument and
// makes a new form with Owner as its Qt parent.
void RegisterNormTempBook()
{
    RegisterRefBookWindow(QStringLiteral("TNormTempNosOkrForm"),
                          [](QWidget *Owner, int) -> QDialog * { return new TNormTempNosOkrForm(Owner); });
}
