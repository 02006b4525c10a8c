// The window "Сводная таблица по условиям".
#include "analysis/energy/SvUslovyaForm.h"
#include "analysis/energy/EditUslForm.h"
#include "analysis/energy/EnergySravForm.h"
#include "analysis/energy/TempUslForm.h"
#include "analysis/energy/UslGrafikForm.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "print/ReportJson.h"
#include "print/report/VLReportShablon.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// The window constructed last, or null. The constructor sets it as its final step and the
// destructor clears it.
TSvUslovyaForm *SvUslovyaForm = nullptr;

namespace {

// Tooltip of the buttons "1" and "2" until a row is assigned to them, and again after each reload
// of the list.
const QString kNotChosen = QStringLiteral("Не выбрано!");
const QString kNoRow = QStringLiteral("Не выбрана запись в таблице!");
// The field names of the load rows after their kind (UslLoadKinds order).
const char *const kUslFieldNames[kUslKinds] = {"Otop", "NSO", "Par", "Smesh", "Open", "PoslZSO", "PoslNSO", "Pred", "VNV", "VVV"};

QToolButton *UslToolButton(QWidget *Parent, const QString &Text, const QString &Hint)
{
    auto *b = new QToolButton(Parent);
    b->setText(Text);
    b->setToolTip(Hint);
    b->setAutoRaise(false);
    return b;
}

// These fields only display values, and their text is also a source of data: UslReport prints it
// and ShowUsl works out the coefficients from it.
QLineEdit *UslParamEdit(QWidget *Parent, const QString &Name)
{
    auto *e = new QLineEdit(Parent);
    e->setReadOnly(true);
    e->setObjectName(Name);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

// Gives each radio button its index in Items as its id, so checkedId() returns the position of the
// choice. LoadUslList switches on these ids, so reordering the captions changes what is queried.
// Items must not be empty, as button 0 is checked at the end. The group is returned through Group
// and belongs to the box.
QGroupBox *UslRadioGroup(QWidget *Parent, const QString &Caption, const QString &Hint, const QStringList &Items, QButtonGroup *&Group)
{
    auto *box = new QGroupBox(Caption, Parent);
    box->setToolTip(Hint);
    auto *l = new QVBoxLayout(box);
    Group = new QButtonGroup(box);
    for (int i = 0; i < Items.size(); ++i) {
        auto *r = new QRadioButton(Items[i], box);
        Group->addButton(r, i);
        l->addWidget(r);
    }
    Group->button(0)->setChecked(true);
    return box;
}

} // namespace

// Builds the controls and connects them but reads no data; the list is loaded by showEvent. The
// grid callbacks expect each node to carry a TUslNode, which LoadUslList ensures when it adds the
// rows.
TSvUslovyaForm::TSvUslovyaForm(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Сводная таблица по условиям"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    UslVST = new TTreeGrid(this);
    UslVST->SetColumns({{QString(), 40, TGridColumnType::Text, Qt::AlignLeft | Qt::AlignVCenter},
                        {QStringLiteral("Наименование источника"), 225, TGridColumnType::Text, Qt::AlignLeft | Qt::AlignVCenter},
                        {QStringLiteral("Примечание"), 200, TGridColumnType::Text, Qt::AlignRight | Qt::AlignVCenter},
                        {QStringLiteral("Доступ"), 60, TGridColumnType::Text, Qt::AlignRight | Qt::AlignVCenter}});
    UslVST->header()->setSortIndicatorShown(true);
    UslVST->setSelectionBehavior(QAbstractItemView::SelectRows);
    UslVST->setRootIsDecorated(false);
    UslVST->OnGetText = [](TTreeNode *Node, int Column) {
        const auto *d = Node->DataAs<TUslNode>();
        switch (Column) {
        // Usl is 0 for an unmarked row and 1 or 2 for a row picked for comparison; 0 is shown as
        // an empty cell.
        case 0: return d->Usl ? QString::number(d->Usl) : QString();
        case 1: return d->Cap;
        case 2: return d->Prim;
        default: return d->isEdit ? QStringLiteral("*") : QString();
        }
    };
    UslVST->OnGetHint = [this](TTreeNode *Node, int Column) { return UslVST->Text(Node, Column); };
    UslVST->OnGetCellStyle = [](TTreeNode *, int, TTreeCellStyle &Style) { Style.TextColor = QColor(Qt::black); };
    UslVST->OnCompareNodes = [](TTreeNode *A, TTreeNode *B, int Column) {
        const auto *a = A->DataAs<TUslNode>(), *b = B->DataAs<TUslNode>();
        switch (Column) {
        case 0: return CompareIntValues(a->Usl, b->Usl);
        case 1: return CompareStrValues(a->Cap, b->Cap);
        case 2: return CompareStrValues(a->Prim, b->Prim);
        default: return CompareBoolValues(a->isEdit, b->isEdit);
        }
    };
    // Moving the focus queries the server through ShowUsl, so a failure has to be caught here and
    // shown.
    UslVST->OnFocusChanged = [this](TTreeNode *Node) { RunShowingErrors([this, Node] { UslVSTFocusChanged(Node); }); };

    auto *funct = new QWidget(this);
    auto *fl = new QHBoxLayout(funct);
    fl->setContentsMargins(0, 0, 0, 0);
    RefreshSB = UslToolButton(funct, QStringLiteral("Обновить"), QStringLiteral("Обновить содержимое таблицы"));
    NewSB = UslToolButton(funct, QStringLiteral("Новое"), QStringLiteral("Добавить новое условие"));
    EditSB = UslToolButton(funct, QStringLiteral("Изменить"), QStringLiteral("Редактировать содержимое ячейки"));
    DelSB = UslToolButton(funct, QStringLiteral("Удалить"), QStringLiteral("Удаление текущей записи"));
    PrintBtn = new QPushButton(QStringLiteral("Печать"), funct);
    PrintBtn->setToolTip(QStringLiteral("Распечатать параметры текущего условия"));
    PrintBtn->setAutoDefault(false);
    AreaRG = UslRadioGroup(funct, QStringLiteral("Область"), QStringLiteral("Область сбора условий"),
                           {QStringLiteral("Текущий источник"), QStringLiteral("Текущий объект"), QStringLiteral("Все источники  и объекты")}, AreaButtons);
    UserRG = UslRadioGroup(funct, QStringLiteral("Пользователь"), QStringLiteral("Пользователи, условия которых будут выводиться в таблицу"),
                           {QStringLiteral("Текущий пользователь"), QStringLiteral("Текущая роль"), QStringLiteral("Все")}, UserButtons);
    FirstUslSB = UslToolButton(funct, QStringLiteral("1"), kNotChosen);
    SecondUslSB = UslToolButton(funct, QStringLiteral("2"), kNotChosen);
    for (QToolButton *b : {FirstUslSB, SecondUslSB}) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setStyleSheet(QStringLiteral("color: red"));
    }
    CompareUslBtn = UslToolButton(funct, QStringLiteral("Сравнить"), QStringLiteral("Сравнить два выбранных условия"));
    auto *buttons = new QGridLayout;
    buttons->addWidget(RefreshSB, 0, 0);
    buttons->addWidget(NewSB, 0, 1);
    buttons->addWidget(EditSB, 1, 0);
    buttons->addWidget(DelSB, 1, 1);
    buttons->addWidget(PrintBtn, 2, 0, 1, 2);
    fl->addLayout(buttons);
    fl->addWidget(AreaRG);
    fl->addWidget(UserRG);
    auto *choice = new QGridLayout;
    choice->addWidget(FirstUslSB, 0, 0);
    choice->addWidget(SecondUslSB, 0, 1);
    choice->addWidget(CompareUslBtn, 1, 0, 1, 2);
    fl->addLayout(choice);

    auto *params = new QGroupBox(QStringLiteral("Параметры текущего условия:"), this);
    auto *pl = new QGridLayout(params);
    int row = 0;
    // Puts a label over columns 0 to 2 and its field in column 3, then moves on to the next row.
    // The five general values take rows 0 to 4, the heading of the temperatures row 5, and the
    // load table ends up in row 11.
    const auto addParam = [&](const QString &Label, const QString &Name) {
        QLineEdit *e = UslParamEdit(params, Name);
        pl->addWidget(new QLabel(Label, params), row, 0, 1, 3);
        pl->addWidget(e, row++, 3);
        return e;
    };
    KPDIstEd = addParam(QStringLiteral("Тепловой КПД источника"), QStringLiteral("KPDIstEd"));
    KPDNasEd = addParam(QStringLiteral("КПД насосной установки"), QStringLiteral("KPDNasEd"));
    KolHoursEd = addParam(QStringLiteral("Количество часов работы системы"), QStringLiteral("KolHoursEd"));
    TopPriceEd = addParam(QStringLiteral("Стоимость ГКал теплоты, руб"), QStringLiteral("TopPriceEd"));
    EnergyPriceEd = addParam(QStringLiteral("Стоимость кВт*ч электроэнергии, руб."), QStringLiteral("EnergyPriceEd"));
    TempRezhimBtn = UslToolButton(params, QStringLiteral("График"), QStringLiteral("Показать график"));
    auto *tempHead = new QHBoxLayout;
    tempHead->addWidget(new QLabel(QStringLiteral("Температурный режим"), params));
    tempHead->addWidget(TempRezhimBtn);
    tempHead->addStretch();
    pl->addLayout(tempHead, row++, 0, 1, 4);
    RasTempPEd = addParam(QStringLiteral("- расчетная температура сетевой воды в подающей магистрали, °С"), QStringLiteral("RasTempPEd"));
    RasTempOEd = addParam(QStringLiteral("- расчетная температура сетевой воды в обратной магистрали, °С"), QStringLiteral("RasTempOEd"));
    FaktTempEd = UslParamEdit(params, QStringLiteral("FaktTempEd"));
    // Laid out by hand instead of through addParam because the label is kept: ShowUsl enables and
    // disables it together with its field.
    TFactLab1 = new QLabel(QStringLiteral("- фактическая температура сетевой воды в подающей магистрали, °С"), params);
    pl->addWidget(TFactLab1, row, 0, 1, 3);
    pl->addWidget(FaktTempEd, row++, 3);
    RabPerepEd = addParam(QStringLiteral("- рабочий перепад, м"), QStringLiteral("RabPerepEd"));
    UstRashEd = addParam(QStringLiteral("- установившийся расход, т/ч"), QStringLiteral("UstRashEd"));
    auto *loads = new QGroupBox(QStringLiteral("Суммарная нагрузка, МКал/ч"), params);
    auto *ll = new QGridLayout(loads);
    FactGraphBtn = UslToolButton(loads, QStringLiteral("Факт"), QStringLiteral("Показать график"));
    PlanGraphBtn = UslToolButton(loads, QStringLiteral("План"), QStringLiteral("Показать график"));
    ll->addWidget(FactGraphBtn, 0, 1);
    ll->addWidget(PlanGraphBtn, 0, 2);
    ll->addWidget(new QLabel(QStringLiteral("Коэффициент разрегулирования"), loads), 0, 3);
    // Row 0 holds the headings, so kind i sits in row i + 1 and the totals in row kUslKinds + 1.
    // The object names join the stem and a suffix: "Otop" gives OtopFEd, OtopPEd and OtopKoefEd.
    // kUslFieldNames and UslLoadKinds are read with the same index and must keep the same order.
    for (int i = 0; i < kUslKinds; ++i) {
        const QString stem = QString::fromLatin1(kUslFieldNames[i]);
        ll->addWidget(new QLabel(QString::fromUtf8(UslLoadKinds[size_t(i)].Label), loads), i + 1, 0);
        FactEd[size_t(i)] = UslParamEdit(loads, stem + QStringLiteral("FEd"));
        PlanEd[size_t(i)] = UslParamEdit(loads, stem + QStringLiteral("PEd"));
        KoefEd[size_t(i)] = UslParamEdit(loads, stem + QStringLiteral("KoefEd"));
        ll->addWidget(FactEd[size_t(i)], i + 1, 1);
        ll->addWidget(PlanEd[size_t(i)], i + 1, 2);
        ll->addWidget(KoefEd[size_t(i)], i + 1, 3);
    }
    ll->addWidget(new QLabel(QStringLiteral("ИТОГО - "), loads), kUslKinds + 1, 0);
    SummFEd = UslParamEdit(loads, QStringLiteral("SummFEd"));
    SummPEd = UslParamEdit(loads, QStringLiteral("SummPEd"));
    SummKoef = UslParamEdit(loads, QStringLiteral("SummKoef"));
    ll->addWidget(SummFEd, kUslKinds + 1, 1);
    ll->addWidget(SummPEd, kUslKinds + 1, 2);
    ll->addWidget(SummKoef, kUslKinds + 1, 3);
    pl->addWidget(loads, row++, 0, 1, 4);

    auto *main = new QVBoxLayout(this);
    main->addWidget(UslVST, 1);
    main->addWidget(funct);
    main->addWidget(params);
    resize(550, 694);

    connect(RefreshSB, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { LoadUslList(); }); });
    connect(NewSB, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { NewSBClick(); }); });
    connect(EditSB, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { EditSBClick(); }); });
    connect(DelSB, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { DelSBClick(); }); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { PrintBtnClick(); }); });
    // The argument is both the mark shown in the first column and the slot in actNodes. No server
    // call is involved, so there is no error wrapper here.
    connect(FirstUslSB, &QToolButton::clicked, this, [this] { FirstUslSBClick(1); });
    connect(SecondUslSB, &QToolButton::clicked, this, [this] { FirstUslSBClick(2); });
    connect(CompareUslBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { CompareUslBtnClick(); }); });
    connect(TempRezhimBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { TempRezhimBtnClick(); }); });
    // The two buttons share one handler and differ in the graph type alone: 1 for "Факт", 4 for
    // "План".
    connect(FactGraphBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { GraphBtnClick(1); }); });
    connect(PlanGraphBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { GraphBtnClick(4); }); });
    CenterOnMonitor(this, ParamSet.WindMonitors.Energy);
    SvUslovyaForm = this;
}

// The grid is cleared while fNodes still exists, since its nodes point at those records and the
// members are destroyed after this body. The global is reset only if it still names this window,
// so that a window opened later keeps its entry.
TSvUslovyaForm::~TSvUslovyaForm()
{
    UslVST->Clear();
    if (SvUslovyaForm == this)
        SvUslovyaForm = nullptr;
}

void TSvUslovyaForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The list is read again whenever the window is shown, with the area and user chosen at that
    // moment.
    RunShowingErrors([this] { LoadUslList(); });
}

// Switches the controls that need a row. Refresh and New stay usable with an empty table, and so
// does Compare, which checks its two slots itself.
void TSvUslovyaForm::SetButtons(bool HasRows)
{
    for (QWidget *w : std::initializer_list<QWidget *>{EditSB, DelSB, FirstUslSB, SecondUslSB, PrintBtn, TempRezhimBtn, PlanGraphBtn, FactGraphBtn})
        w->setEnabled(HasRows);
    if (!HasRows)
        ClearParams();
}

void TSvUslovyaForm::ClearParams()
{
    // The search goes through nested widgets too and takes each QLineEdit of the window, so an
    // input field added here later would be emptied along with the parameters.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->clear();
}

// Reads the conditions for the chosen area and user and rebuilds the table. What points at the old
// records is dropped first: actNodes, then the grid nodes, then fNodes itself. Both comparison
// choices are therefore lost on a reload.
void TSvUslovyaForm::LoadUslList()
{
    TWaitScope wait;
    actNodes = {};
    FirstUslSB->setToolTip(kNotChosen);
    SecondUslSB->setToolTip(kNotChosen);
    UslVST->BeginUpdate();
    // Ends the update from a destructor, so the grid is released even when the server call or a
    // field read below throws.
    struct TResume
    {
        TTreeGrid *g;
        ~TResume() { g->EndUpdate(); }
    } resume{UslVST};
    UslVST->Clear();
    fNodes.clear();
    int object = 0, source = 0, user = 0, role = 0;
    int network = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
    // Values that do not narrow the list stay 0. "Текущий объект" with "Текущая роль" sends the
    // object and the role, with source and user 0; "Текущий источник" sends object and source
    // together. The active network is sent whatever is chosen.
    switch (AreaButtons->checkedId()) {
    case 0:
        object = CurrObjectId;
        source = ObjectsManadger ? ObjectsManadger->ActiveIstok.Id : 0;
        break;
    case 1: object = CurrObjectId; break;
    default: break;
    }
    switch (UserButtons->checkedId()) {
    case 0:
        user = CurrUserId;
        role = CurrRoleId;
        break;
    case 1: role = CurrRoleId; break;
    default: break;
    }
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    // The last argument selects the operation of EnergyCond. This window uses 1 to add a
    // condition, 2 to position on one, 3 to list them and 4 to delete one.
    DM->AppServer(QStringLiteral("EnergyCond"), {0, VarRef(object), VarRef(network), VarRef(source), 0, QString(), QString(), VarRef(user), VarRef(role), 3});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto d = std::make_unique<TUslNode>();
        d->Id = ds.FieldByName("Id").AsInteger();
        d->IdUser = ds.FieldByName("IdUser").AsInteger();
        d->IdRole = ds.FieldByName("IdRole").AsInteger();
        d->Access = ds.FieldByName("Access").AsInteger();
        d->Cap = ds.FieldByName("FullCap").AsString();
        d->Prim = ds.FieldByName("Prim").AsString();
        // Worked out once per load from the access value and the owner of the record. In this
        // window it feeds the "*" column; whether a change is accepted is decided by the server's
        // answer in EditUsl.
        d->isEdit = UslIsEdit(d->Access, d->IdUser, d->IdRole, CurrUserId, CurrRoleId);
        d->KPDIst = ds.FieldByName("KPDIst").AsFloat();
        d->KPDNas = ds.FieldByName("KPDNas").AsFloat();
        d->KolChasov = ds.FieldByName("KolChasov").AsInteger();
        d->PriceE = ds.FieldByName("PriceEnergy").AsFloat();
        d->PriceT = ds.FieldByName("PriceToplivo").AsFloat();
        d->NetBase = ds.FieldByName("BaseNet").AsInteger();
        // The record's Id becomes the id of the node, which DelSBClick later sends to the server.
        // The plain pointer is taken before the unique_ptr is moved into fNodes.
        UslVST->AddChild(nullptr, d->Id, d.get());
        fNodes.push_back(std::move(d));
    }
    SetButtons(!fNodes.empty());
    // No row is current after a reload, so printing and deleting ask for a choice first instead of
    // acting on a row the user did not pick.
    UslVST->SetFocusedNode(nullptr);
}

void TSvUslovyaForm::UslVSTFocusChanged(TTreeNode *Node)
{
    // Without a focused row the parameter fields are left as they are.
    if (!Node || !Node->DataAs<TUslNode>())
        return;
    ShowUsl(*Node->DataAs<TUslNode>());
}

// Fills the parameter panel in two steps: the general values come from the list record, while
// temperatures, flow and loads are fetched for this one condition with operation 2.
void TSvUslovyaForm::ShowUsl(const TUslNode &N)
{
    KPDIstEd->setText(UslGeneralText(N.KPDIst));
    KPDNasEd->setText(UslGeneralText(N.KPDNas));
    KolHoursEd->setText(QString::number(N.KolChasov));
    TopPriceEd->setText(UslGeneralText(N.PriceT));
    EnergyPriceEd->setText(UslGeneralText(N.PriceE));
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    // Closes the shared dataset on each way out, also when the call or a field read throws.
    TCloseOnExit close{ds};
    // VarRef is given local copies because N is const.
    int id = N.Id, access = N.Access;
    QString prim = N.Prim, cap = N.Cap;
    DM->AppServer(QStringLiteral("EnergyCond"), {VarRef(id), 0, 0, 0, VarRef(access), VarRef(prim), VarRef(cap), 0, 0, 2});
    ds.Open();
    // The button for the temperature graph is offered only for conditions with NetBase 0.
    TempRezhimBtn->setVisible(N.NetBase == 0);
    RasTempPEd->setText(ds.FieldByName("Tvod_p").AsString());
    RasTempOEd->setText(ds.FieldByName("Tvod_o").AsString());
    // When the actual temperature is not in use, the field shows "0" and is disabled. The disabled
    // state carries meaning: UslReport prints "Нет" for it instead of the zero.
    const bool fact = ds.FieldByName("UseTfact").AsFloat() != 0;
    FaktTempEd->setText(fact ? ds.FieldByName("Tfact").AsString() : QStringLiteral("0"));
    FaktTempEd->setEnabled(fact);
    TFactLab1->setEnabled(fact);
    RabPerepEd->setText(ds.FieldByName("Perepad").AsString());
    UstRashEd->setText(ds.FieldByName("Rashod").AsString());
    const auto plan = UslLoads(ds, true), factLoads = UslLoads(ds, false);
    for (int i = 0; i < kUslKinds; ++i) {
        PlanEd[size_t(i)]->setText(FixedWithSeparator(plan[size_t(i)], 2));
        FactEd[size_t(i)]->setText(FixedWithSeparator(factLoads[size_t(i)], 2));
    }
    const float planTotal = UslTotal(plan), factTotal = UslTotal(factLoads);
    SummPEd->setText(FixedWithSeparator(planTotal, 2));
    SummFEd->setText(FixedWithSeparator(factTotal, 2));
    // Has to follow the loop above, because each coefficient is computed from the formatted texts
    // of the two fields and not from the raw loads. The total below uses the unformatted sums
    // instead.
    for (int i = 0; i < kUslKinds; ++i)
        KoefEd[size_t(i)]->setText(UslKoefText(FactEd[size_t(i)]->text(), PlanEd[size_t(i)]->text()));
    SummKoef->setText(UslTotalKoefText(factTotal, planTotal));
}

// Edits the access and the note of one condition. The record is read to fill the dialog, released
// while the dialog is open, and positioned again before the changes are written. The name is shown
// in the dialog but not written back.
void TSvUslovyaForm::EditUsl(int Id, int Access, const QString &Prim, const QString &Cap)
{
    TClientDataSet &ds = DM->cdsSpisok;
    TCloseOnExit close{ds};
    // The row positioned (mode 2) and opened; "" when the caller may change it, else the refusal.
    const auto position = [&] {
        ds.Close();
        // Fresh copies on each call, so the second positioning starts from the same arguments as
        // the first.
        int id = Id, access = Access;
        QString prim = Prim, cap = Cap;
        const QString refusal =
            DM->AppServer(QStringLiteral("EnergyCond"), {VarRef(id), 0, 0, 0, VarRef(access), VarRef(prim), VarRef(cap), 0, 0, 2}).toString();
        ds.Open();
        return refusal;
    };
    // The answer is not needed yet: this read only fills the dialog, and a refusal matters once
    // there is something to save.
    position();
    TEditUslForm f(this);
    // NewSBClick has no caption for its new row and passes an empty one; the name is then taken
    // from the record just read.
    f.NameMemo->setPlainText(Cap.isEmpty() ? ds.FieldByName("FullCap").AsString() : Cap);
    f.Access = ds.FieldByName("Access").AsInteger();
    f.Prim = ds.FieldByName("Prim").AsString();
    ds.Close();
    // On cancel or without changes nothing is written, and the dataset is already closed.
    if (f.exec() != QDialog::Accepted || !f.Changed)
        return;
    // The row read again after the dialog: the shared dataset may have served others meanwhile.
    const QString refusal = position();
    if (!refusal.isEmpty()) {
        // The server keeps the row as it was: say why.
        ShowMessage(refusal);
        return;
    }
    ds.Edit();
    // Only fields that differ are set, so an untouched value is not assigned again.
    if (ds.FieldByName("Access").AsInteger() != f.Access)
        ds.FieldByName("Access").SetAsInteger(f.Access);
    if (ds.FieldByName("Prim").AsString() != f.Prim)
        ds.FieldByName("Prim").SetAsString(f.Prim);
    ds.Post();
    // A positive result counts as a failed save and is reported to the user.
    if (ds.ApplyUpdates(-1) > 0)
        ShowMessage(QStringLiteral("Проблемы сохранения данных!"));
}

// Adds the condition on the server first, with "Примечание" as its note, and then opens it for
// editing. Cancelling the dialog therefore leaves the new condition in place.
void TSvUslovyaForm::NewSBClick()
{
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    int object = CurrObjectId, network = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
    int source = ObjectsManadger ? ObjectsManadger->ActiveIstok.Id : 0, user = CurrUserId, role = CurrRoleId;
    const int id = DM->AppServer(QStringLiteral("EnergyCond"), {0, VarRef(object), VarRef(network), VarRef(source), 0, QStringLiteral("Примечание"),
                                                                QString(), VarRef(user), VarRef(role), 1})
                       .toInt();
    // The server answers -1 instead of an id when the active source does not have the current
    // network. The return comes before the reload guard, so the table is left alone.
    if (id == -1) {
        ShowMessage(QStringLiteral("Текущая сеть не присутствует у активного источника!"));
        return;
    }
    // Reloads the list when the method is left, even if EditUsl throws, because the row exists by
    // then. RunShowingErrors keeps an error of the reload from escaping the destructor.
    struct TReload
    {
        TSvUslovyaForm *f;
        ~TReload() { RunShowingErrors([this] { f->LoadUslList(); }); }
    } reload{this};
    EditUsl(id, 0, QString(), QString());
}

void TSvUslovyaForm::EditSBClick()
{
    TTreeNode *n = UslVST->FocusedNode();
    if (!n || !n->DataAs<TUslNode>())
        return;
    // A copy, since EditUsl holds references to Prim and Cap for as long as its dialog is open,
    // and the record in fNodes is freed by any reload. It is declared before the guard below and
    // so outlives the reload.
    const TUslNode d = *n->DataAs<TUslNode>();
    struct TReload
    {
        TSvUslovyaForm *f;
        ~TReload() { RunShowingErrors([this] { f->LoadUslList(); }); }
    } reload{this};
    EditUsl(d.Id, d.Access, d.Prim, d.Cap);
}

void TSvUslovyaForm::DelSBClick()
{
    TTreeNode *n = UslVST->FocusedNode();
    if (!n || !n->DataAs<TUslNode>()) {
        ShowMessage(kNoRow);
        return;
    }
    if (!ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?")))
        return;
    // The node's id equals the record's Id, as set in LoadUslList. A copy is needed because VarRef
    // takes a variable.
    int id = n->Id;
    DM->cdsSpisok.Close();
    // A refusal shows the server's text; the list is read again either way.
    RunShowingErrors([&] { DM->AppServer(QStringLiteral("EnergyCond"), {VarRef(id), 0, 0, 0, 0, QString(), QString(), 0, 0, 4}); });
    LoadUslList();
}

// Marks the focused row as condition 1 or 2 for the comparison and takes the same mark off the row
// that had it.
void TSvUslovyaForm::FirstUslSBClick(int Tag)
{
    TTreeNode *focused = UslVST->FocusedNode();
    if (!focused || !focused->DataAs<TUslNode>())
        return;
    const int other = Tag == 1 ? 2 : 1;
    UslVST->BeginUpdate();
    for (TTreeNode *n : UslVST->Nodes()) {
        auto *d = n->DataAs<TUslNode>();
        // Marks are cleared except on the focused row and on the row of the other slot. With A
        // marked 1 and B marked 2, pressing "1" on C sets A to 0, leaves B at 2, and C gets 1
        // below.
        if (n != focused && d != actNodes[size_t(other)])
            d->Usl = 0;
    }
    auto *d = focused->DataAs<TUslNode>();
    d->Usl = quint8(Tag);
    (Tag == 1 ? FirstUslSB : SecondUslSB)->setToolTip(d->Cap);
    // A plain pointer into fNodes, valid until the next LoadUslList, which resets the slots before
    // it frees the records.
    actNodes[size_t(Tag)] = d;
    UslVST->EndUpdate();
    UslVST->InvalidateNode();
}

void TSvUslovyaForm::CompareUslBtnClick()
{
    // Slots 1 and 2 match the marks; slot 0 is not used.
    if (!actNodes[1] || !actNodes[2]) {
        ShowMessage(QStringLiteral("Не выбраны условия для сравнения!"));
        return;
    }
    TEnergySravForm f(this);
    // The global names a dialog on the stack, so it is set for the duration of exec and reset to
    // null before the dialog is destroyed.
    EnergySravForm = &f;
    f.firstNode = actNodes[1];
    f.secondNode = actNodes[2];
    f.exec();
    EnergySravForm = nullptr;
}

void TSvUslovyaForm::TempRezhimBtnClick()
{
    TTreeNode *n = UslVST->FocusedNode();
    if (!n || !n->DataAs<TUslNode>()) {
        ShowMessage(kNoRow);
        return;
    }
    TTempUslForm f(this);
    // The dialog gets a pointer to the list's own record, not a copy.
    f.actUsl = n->DataAs<TUslNode>();
    f.exec();
}

void TSvUslovyaForm::GraphBtnClick(int GrafikType)
{
    TUslGrafikForm f(this);
    f.GrafikType = quint8(GrafikType);
    f.exec();
}

// Builds the printed page in two passes: first a layout of named texts holding placeholders, then
// the values put in by name. The values come from the fields on the screen, so the report shows
// what ShowUsl last displayed. A row must be focused, which PrintBtnClick checks before calling.
std::unique_ptr<TReportShablon> TSvUslovyaForm::UslReport()
{
    // Usable page width: 210 less the margin on both sides. Right-hand columns take w minus their
    // left edge, so they end at the same line.
    const double w = 210 - 2 * kReportMargin;
    QJsonArray o;
    // Texts with an empty name are fixed captions; a named one can be found again by set() further
    // down.
    const auto text = [&](const QString &Name, double L, double T, double W, const QString &V, bool Bold = false, int H = 0) {
        o.append(ReportTextJson(Name, L, T, W, 5, V, 9, Bold, H, false, false));
    };
    text(QString(), 0, 0, w, QStringLiteral("Параметры условия"), true, 1);
    text(QString(), 0, 7, 20, QStringLiteral("Объект:"), true);
    text(QStringLiteral("ObjectMemo"), 20, 7, 120, QStringLiteral("нет"));
    text(QString(), 140, 7, w - 140, QStringLiteral("Распечатано: [$дата]"), false, 2);
    text(QString(), 0, 13, 25, QStringLiteral("Примечание:"), true);
    text(QStringLiteral("PrimMemo"), 25, 13, w - 25, QStringLiteral("нет"));
    double y = 21;
    text(QString(), 0, y, w, QStringLiteral("Параметры условия"), true, 1);
    y += 6;
    // Writes a label with its value field and moves y down by 5. The first block starts at 27 and
    // its five rows end at 52; with the gaps and headings between the blocks, the load rows begin
    // at 95.
    const auto param = [&](const QString &Label, const QString &Name) {
        text(QString(), 0, y, 140, Label);
        text(Name, 140, y, w - 140, QStringLiteral("Нет"), false, 2);
        y += 5;
    };
    param(QStringLiteral("Тепловой КПД источника"), QStringLiteral("KPDIst"));
    param(QStringLiteral("КПД насосной установки"), QStringLiteral("KPDNasos"));
    param(QStringLiteral("Количество часов работы системы"), QStringLiteral("KolChasov"));
    param(QStringLiteral("Стоимость ГКал теплоты, руб."), QStringLiteral("PriceTeplo"));
    param(QStringLiteral("Стоимость кВт*ч электроэнергии, руб."), QStringLiteral("PriceEEnergy"));
    y += 2;
    text(QString(), 0, y, w, QStringLiteral("Температурный режим"), true);
    y += 6;
    param(QStringLiteral("расчетная температура сетевой воды в подающей магистрали, °С"), QStringLiteral("TempP"));
    param(QStringLiteral("расчетная температура сетевой воды в обратной магистрали, °С"), QStringLiteral("TempO"));
    param(QStringLiteral("фактическая температура сетевой воды в подающей магистрали, °С"), QStringLiteral("FTempP"));
    y += 2;
    param(QStringLiteral("Рабочий перепад, м"), QStringLiteral("Perepad"));
    param(QStringLiteral("Установившийся расход, т/ч"), QStringLiteral("Rashod"));
    y += 2;
    text(QString(), 0, y, 70, QStringLiteral("Суммарная нагрузка, МКал/ч"), true);
    text(QString(), 70, y, 30, QStringLiteral("Факт."), true, 2);
    text(QString(), 100, y, 30, QStringLiteral("План."), true, 2);
    text(QString(), 130, y, w - 130, QStringLiteral("Коэффициент разрегулирования"), true, 2);
    y += 6;
    // Each row yields three named fields, the stem with F, P and K for actual, planned and
    // coefficient. The names must match those used in the filling loop below.
    const auto loadRow = [&](const QString &Label, const QString &Stem) {
        text(QString(), 0, y, 70, Label);
        text(Stem + QStringLiteral("F"), 70, y, 30, QStringLiteral("нет"), false, 2);
        text(Stem + QStringLiteral("P"), 100, y, 30, QStringLiteral("нет"), false, 2);
        text(Stem + QStringLiteral("K"), 130, y, w - 130, QStringLiteral("нет"), false, 2);
        y += 5;
    };
    // The printed rows follow UslSravOrder while the values are filled in index order; the two
    // meet through PrintStem, so the print order can change without touching the filling.
    for (int k : UslSravOrder)
        loadRow(QString::fromUtf8(UslLoadKinds[size_t(k)].ReportLabel), QString::fromLatin1(UslLoadKinds[size_t(k)].PrintStem));
    y += 2;
    loadRow(QStringLiteral("СУММАРНАЯ"), QStringLiteral("Summ"));
    QJsonObject r = ReportPageJson(true);
    // The whole content sits in the title band, whose height is the final y plus 2, so rows added
    // above enlarge it by themselves. The lists of data bands and data sources stay empty.
    r.insert(QStringLiteral("reportTitleBand"), ReportBandJson(0, w, y + 2, o));
    r.insert(QStringLiteral("pageFooterBand"), ReportFooterBandJson(w));
    r.insert(QStringLiteral("bands"), QJsonArray());
    r.insert(QStringLiteral("ds"), QJsonArray());
    auto rs = ReportFromJson(r, QStringLiteral("Параметры условия"));
    const auto set = [&](const QString &Name, const QString &Value) { SetReportText(*rs, Name, Value); };
    // Object and note come from the record, as they have no field in the parameter panel.
    const TUslNode *d = UslVST->FocusedNode()->DataAs<TUslNode>();
    set(QStringLiteral("ObjectMemo"), d->Cap);
    set(QStringLiteral("PrimMemo"), d->Prim);
    set(QStringLiteral("KPDIst"), KPDIstEd->text());
    set(QStringLiteral("KPDNasos"), KPDNasEd->text());
    set(QStringLiteral("KolChasov"), KolHoursEd->text());
    set(QStringLiteral("PriceTeplo"), TopPriceEd->text());
    set(QStringLiteral("PriceEEnergy"), EnergyPriceEd->text());
    set(QStringLiteral("TempP"), RasTempPEd->text());
    set(QStringLiteral("TempO"), RasTempOEd->text());
    set(QStringLiteral("FTempP"), FaktTempEd->isEnabled() ? FaktTempEd->text() : QStringLiteral("Нет"));
    set(QStringLiteral("Perepad"), RabPerepEd->text());
    set(QStringLiteral("Rashod"), UstRashEd->text());
    // PrintStem is used here, not kUslFieldNames, whose stems name the widgets of the window.
    for (int i = 0; i < kUslKinds; ++i) {
        const QString stem = QString::fromLatin1(UslLoadKinds[size_t(i)].PrintStem);
        set(stem + QStringLiteral("F"), FactEd[size_t(i)]->text());
        set(stem + QStringLiteral("P"), PlanEd[size_t(i)]->text());
        set(stem + QStringLiteral("K"), KoefEd[size_t(i)]->text());
    }
    set(QStringLiteral("SummF"), SummFEd->text());
    set(QStringLiteral("SummP"), SummPEd->text());
    set(QStringLiteral("SummK"), SummKoef->text());
    return rs;
}

void TSvUslovyaForm::PrintBtnClick()
{
    // An empty table and a table without a focused row get different messages; the second check
    // also protects UslReport, which uses the focused node directly.
    if (UslVST->TopCount() == 0) {
        ShowMessage(QStringLiteral("В таблице отсутствуют данные!"));
        return;
    }
    if (!UslVST->FocusedNode()) {
        ShowMessage(kNoRow);
        return;
    }
    // The temporary unique_ptr lives to the end of this statement, so the report exists throughout
    // Preview and is freed when it returns.
    UslReport()->Preview();
}

// Registers the handler of the acUslovya action; it has to run before the action is triggered. The
// window lives on the handler's stack, so the global SvUslovyaForm and the loaded records are
// released once it is closed.
void InstallEnergyUslovya()
{
    MainHooks.Actions.insert(QStringLiteral("acUslovya"), [] {
        TSvUslovyaForm f(QApplication::activeWindow());
        f.exec();
    });
}
