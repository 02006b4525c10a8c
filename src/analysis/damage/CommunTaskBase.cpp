/*
 * Builds and runs the window of one cut-off task, for heat or, with fWater set, for cold water,
 * and stores its result as a damage record. The cut-off data come as one JSON document in
 * DatasJSON, which LoadAll spreads over the valve, building and drain lists; those lists then feed
 * display, printing and saving. The creator has to fill the ids and DatasJSON before the first
 * show, because loading starts in showEvent. Collecting data again sends a request through
 * RunCommunTask and reloads all the lists. SaveRecord writes through the shared dataset
 * DM->cdsPotrSystem, creating the record on the server first when Id is still 0.
 */
#include "analysis/damage/CommunTaskBase.h"
#include "analysis/damage/CommunTask.h"
#include "analysis/damage/DamageCall.h"
#include "analysis/damage/DamageBuildings.h"
#include "analysis/damage/DamagePages.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemZadLinks.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/TreeGrid.h"
#include "platform/core/TextError.h"
#include "print/TableReport.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/MainHooks.h"
#include "shell/Globals.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kNotYetSchemZad = QStringLiteral("станет доступно с модулем внутренних схем");

// A warning picture and its text.
QWidget *WarningPanel(QWidget *Parent, const QStringList &Lines, QLabel **Picture = nullptr)
{
    auto *w = new QWidget(Parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto *pic = new QLabel(w);
    pic->setPixmap(w->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
    l->addWidget(pic);
    auto *text = new QLabel(Lines.join(QLatin1Char('\n')), w);
    l->addWidget(text, 1);
    if (Picture)
        *Picture = pic;
    return w;
}

// Starts hidden; LoadDrain shows it beside a repair time that is longer than the time the
// buildings take to cool down.
QLabel *WarningPicture(QWidget *Parent)
{
    auto *pic = new QLabel(Parent);
    pic->setPixmap(Parent->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    pic->setVisible(false);
    return pic;
}

} // namespace

// Creates the controls of both kinds in either case and only hides or locks what water doesn't
// use, so the other methods can write to them without null checks. The signals are connected at
// the end, so filling the controls here starts no calculation.
TCommunTaskBase::TCommunTaskBase(QWidget *Owner, bool Water)
    : QWidget(Owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint), fWater(Water)
{
    // Closing frees the window, so nobody may hold on to its pointer after close().
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 560);
    IdObject = CurrObjectId;
    auto *top = new QVBoxLayout(this);
    DamagPageControl = new QTabWidget(this);
    top->addWidget(DamagPageControl, 1);

    // "Сбор информации"
    auto *info = new QWidget(DamagPageControl);
    auto *il = new QVBoxLayout(info);
    auto *form = new QFormLayout;
    il->addLayout(form);
    const QDateTime now = QDateTime::currentDateTime();
    // The default span is the last two hours: 120 * 60 = 7200 seconds back from now. For heat,
    // LoadDrain later replaces the end with the start plus the estimated repair time.
    DateBeginPic = new QDateTimeEdit(now.addSecs(-120 * 60), info);
    DateEndPic = new QDateTimeEdit(now, info);
    for (QDateTimeEdit *d : {DateBeginPic, DateEndPic})
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    form->addRow(QStringLiteral("Дата оформления авар. ордера"), DateBeginPic);
    form->addRow(QStringLiteral("Дата ликвидации"), DateEndPic);
    TimeWorkEdit = DamageNumberBox(info, true);
    form->addRow(QStringLiteral("Продолжительность работы на повреждении, ч"), TimeWorkEdit);
    LengthEdit = DamageNumberBox(info, false);
    form->addRow(QStringLiteral("Длина замененного участка, м"), LengthEdit);
    TempEdit = DamageNumberBox(info, false);
    // SaveRecord parses this field for water as well, so it starts with a number even where no
    // temperature is asked for.
    TempEdit->setText(QStringLiteral("0"));
    form->addRow(QStringLiteral("Температура наружного воздуха, °С"), TempEdit);
    HarakterCB = new QComboBox(info);
    HarakterCB->addItems({QStringLiteral("авария"), QStringLiteral("технический отказ"), QStringLiteral("плановый ремонт"),
                          QStringLiteral("капитальный ремонт")});
    form->addRow(QStringLiteral("Характер нарушения"), HarakterCB);
    VidCB = new QComboBox(info);
    VidCB->addItems({QStringLiteral("Отопление"), QStringLiteral("ГВС")});
    // Index 2 exists only in the water window and is locked there; it matches the value 2 that
    // SaveRecord writes to Vid for water.
    if (fWater) {
        VidCB->addItem(QStringLiteral("ХВС"));
        VidCB->setCurrentIndex(2);
        VidCB->setEnabled(false);
    }
    form->addRow(QStringLiteral("Вид отключения"), VidCB);
    SposobCB = new QComboBox(info);
    SposobCB->addItems({QStringLiteral("хоз. способ"), QStringLiteral("подряд")});
    form->addRow(QStringLiteral("Способ выполнения работ"), SposobCB);
    IstokCapEdit = new QLineEdit(info);
    IstokCapEdit->setReadOnly(true);
    form->addRow(QStringLiteral("Источник"), IstokCapEdit);
    auto *arm = new QGroupBox(QStringLiteral("Арматура"), info);
    auto *al = new QHBoxLayout(arm);
    auto *usedBox = new QVBoxLayout;
    usedBox->addWidget(new QLabel(QStringLiteral("Используемая"), arm));
    UseZadsLBox = new QListWidget(arm);
    usedBox->addWidget(UseZadsLBox);
    al->addLayout(usedBox, 1);
    auto *moves = new QVBoxLayout;
    ShowBtn = DamageButton(arm, QStringLiteral("показать"), QStringLiteral("Показать выбранную тепловую камеру"));
    ToUseZadBtn = DamageButton(arm, QStringLiteral("<"), QStringLiteral("Добавить выбранную задвижку в список используемых"));
    FromUseZadBtn = DamageButton(arm, QStringLiteral(">"), QStringLiteral("Удалить выбранную задвижку из списка используемых"));
    InfoZadBtn = DamageButton(arm, QStringLiteral("паспорт"), QStringLiteral("Открыть паспорт выбранной запорной арматуры"));
    for (QPushButton *b : {ShowBtn, ToUseZadBtn, FromUseZadBtn, InfoZadBtn})
        moves->addWidget(b);
    moves->addStretch();
    al->addLayout(moves);
    ZadsVST = new TTreeGrid(arm);
    ZadsVST->SetColumns({{QStringLiteral("Наименование"), fWater ? 220 : 300}, {QStringLiteral("Тип"), 100}});
    ZadsVST->HeaderSorting = false;
    ZadsVST->setDragEnabled(false);
    // Chambers are the nodes with Id 0 and show just their caption; valves sit below them under
    // their own ids. The second column tells supply from return, which water doesn't have.
    ZadsVST->OnGetText = [this](TTreeNode *n, int col) {
        const TZadInfo *z = TreeZad(n);
        if (!z)
            return QString();
        if (n->Id == 0)
            return col == 0 ? z->TKCap : QString();
        if (col == 0)
            return ZadText(*z);
        return fWater ? QString() : z->isPod ? QStringLiteral("подающая") : QStringLiteral("обратная");
    };
    ZadsVST->OnGetCellStyle = [](TTreeNode *n, int, TTreeCellStyle &st) {
        st.TextColor = Qt::black;
        st.Bold = n->Id == 0;
    };
    al->addWidget(ZadsVST, 2);
    il->addWidget(arm, 1);
    auto *collect = new QHBoxLayout;
    UseSetsArmCB = new QCheckBox(QStringLiteral("Автоматический подбор арматуры"), info);
    UseSetsArmCB->setChecked(true);
    UseSetsArmCB->setToolTip(QStringLiteral("Сбор данных будет произведен с использованием указанной арматуры"));
    RefreshBtn = DamageButton(info, QStringLiteral("Сбор данных"),
                             QStringLiteral("Произвести сбор данных на основании указаной арматуры и температуры наружного воздуха"));
    IsClosedCB = new QCheckBox(QStringLiteral("Завершена"), info);
    collect->addWidget(UseSetsArmCB);
    collect->addWidget(RefreshBtn);
    collect->addStretch();
    collect->addWidget(IsClosedCB);
    il->addLayout(collect);
    DamagPageControl->addTab(info, QStringLiteral("Сбор информации"));

    // "Строения"
    const TBuildingsPage bp = BuildBuildingsPage(DamagPageControl, fWater, [this](TTreeNode *n) { return PotrOf(n); }, &fFactor, false);
    // fFactor went into the page by address, so the page can see the value that LoadAll sets
    // later.
    auto *bld = bp.Page;
    auto *bl = bp.Layout;
    auto *est = bp.Estimates;
    PotrsVST = bp.PotrsVST;
    ShowPotr = bp.ShowPotr;
    SelAllObjects = bp.SelAllObjects;
    CheckAllSB = bp.CheckAllSB;
    UnCheckAllSB = bp.UnCheckAllSB;
    ToExcelBtn = bp.ToExcelBtn;
    PrintBtn = bp.PrintBtn;
    Pot1Edit = bp.Pot1Edit;
    Pot2Edit = bp.Pot2Edit;
    Pot3Edit = bp.Pot3Edit;
    PeopleEdit = bp.PeopleEdit;
    PoteriREdit = bp.PoteriREdit;
    PoteriTEdit = bp.PoteriTEdit;
    RPoteriLab = bp.RPoteriLab;
    TPoteriLab = bp.TPoteriLab;
    PotrMinZEdit = DamageNumberBox(bld, true);
    auto *minZLab = new QLabel(QStringLiteral("Минимальное время до достижения критической темп-ры, час"), bld);
    est->addRow(minZLab, PotrMinZEdit);
    FirstCatPotsPanel = WarningPanel(bld, {QStringLiteral("Присутствуют строения первой категории!"), QStringLiteral("Необходимо наличие резервного снабжения!")});
    FirstCatPotsPanel->setVisible(false);
    bl->addWidget(FirstCatPotsPanel);
    PotrMinZBox = minZLab;
    // Water has no heat losses and no cooling time. The controls are hidden rather than left out,
    // as LoadBuildings writes to PotrMinZEdit in both cases.
    if (fWater)
        for (QWidget *w : {static_cast<QWidget *>(TPoteriLab), static_cast<QWidget *>(PoteriTEdit), static_cast<QWidget *>(minZLab),
                           static_cast<QWidget *>(PotrMinZEdit)})
            w->setVisible(false);
    DamagPageControl->addTab(bld, QStringLiteral("Строения"));

    // Has to come before the code that uses PipeTypeRG, UseSlivZadsLBox, OkBtn and the other
    // shared controls: the constructor assigns none of them itself and hands the window over here.
    const TSlivPage sp = BuildDamageTail(DamagPageControl, this, top, fWater);
    auto *sliv = sp.Page;
    QVBoxLayout *sl = sp.Layout;
    SlivOBox = sp.SlivOLab;
    SelectSlivPipesBtn = DamageButton(sliv, QStringLiteral("выделить"), QStringLiteral("Выделить на схеме трубопроводы, с которых производится слив"));
    sl->insertWidget(0, SelectSlivPipesBtn, 0, Qt::AlignLeft);
    ZadInfoSlivBtn = DamageButton(sliv, QStringLiteral("паспорт"), QStringLiteral("Открыть паспорт выбранной запорной арматуры"));
    SlivZadsCopyBtn = DamageButton(sliv, QStringLiteral("копировать"),
                                  QStringLiteral("Копировать список запорной арматуры в буфер обмена информацией"));
    sp.ArmButtons->insertWidget(1, ZadInfoSlivBtn);
    sp.ArmButtons->insertWidget(2, SlivZadsCopyBtn);
    auto *rep = new QGroupBox(QStringLiteral("Расчетное время восстановления, час "), sliv);
    auto *rf = new QGridLayout(rep);
    RRepairTimePEdit = DamageNumberBox(rep, true);
    RRepairTimeOEdit = DamageNumberBox(rep, true);
    PodZImage = WarningPicture(rep);
    ObrZImage = WarningPicture(rep);
    rf->addWidget(new QLabel(QStringLiteral("подающий"), rep), 0, 0);
    rf->addWidget(RRepairTimePEdit, 0, 1);
    rf->addWidget(PodZImage, 0, 2);
    rf->addWidget(new QLabel(QStringLiteral("обратный"), rep), 1, 0);
    rf->addWidget(RRepairTimeOEdit, 1, 1);
    rf->addWidget(ObrZImage, 1, 2);
    // Taken after SelectSlivPipesBtn went in at position 0, since that shifts the other positions.
    // The repair box takes the place of the pipe kind group and the warning the place after it,
    // which gives the order box, warning, kind.
    const int beforeKind = sl->indexOf(PipeTypeRG);
    sl->insertWidget(beforeKind, rep);
    PipeTimeWarningPanel = WarningPanel(sliv, {QStringLiteral("Расчетное время восстановления превышает минимальное время до остывания строений")});
    PipeTimeWarningPanel->setVisible(false);
    sl->insertWidget(beforeKind + 1, PipeTimeWarningPanel);
    RepairBox = rep;
    rep->setVisible(!fWater);

    // For water the working time follows from the two dates alone; for heat it may be typed over.
    if (fWater)
        TimeWorkEdit->setReadOnly(true);

    connect(DateBeginPic, &QDateTimeEdit::dateTimeChanged, this, [this] { CalcWorkTime(); });
    connect(DateEndPic, &QDateTimeEdit::dateTimeChanged, this, [this] { CalcWorkTime(); });
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RefreshBtnClick(); });
    connect(ToUseZadBtn, &QPushButton::clicked, this, [this] { ToUseZadBtnClick(); });
    connect(FromUseZadBtn, &QPushButton::clicked, this, [this] { FromUseZadBtnClick(); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(false); });
    connect(ShowSlivArmBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(true); });
    connect(InfoZadBtn, &QPushButton::clicked, this, [this] { InfoZadBtnClick(false); });
    connect(ZadInfoSlivBtn, &QPushButton::clicked, this, [this] { InfoZadBtnClick(true); });
    connect(ShowPotr, &QPushButton::clicked, this, [this] { ShowPotrClick(); });
    connect(SelAllObjects, &QPushButton::clicked, this, [this] { SelAllObjectsClick(); });
    connect(CheckAllSB, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(UnCheckAllSB, &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(ToExcelBtn, &QPushButton::clicked, this, [this] { ToExcelBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    connect(SelectSlivPipesBtn, &QPushButton::clicked, this, [this] { SelectSlivPipesBtnClick(); });
    connect(SlivZadsCopyBtn, &QPushButton::clicked, this, [this] { SlivZadsCopyBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(DoCallBtn, &QPushButton::clicked, this, [this] { DoCallBtnClick(); });
}

void TCommunTaskBase::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // Loads only once. Hiding and showing the window again must not reload it, or the valves moved
    // and the values typed by the user would be lost.
    if (fLoaded)
        return;
    fLoaded = true;
    LoadAll();
    // Proposes the kind from the active network: base 1 gives hot water, any other base heating.
    // As this runs only at the first show, a later choice by the user stays.
    if (!fWater && ObjectsManadger)
        VidCB->setCurrentIndex(ObjectsManadger->ActiveNetwork.Base == 1 ? 1 : 0);
}

void TCommunTaskBase::closeEvent(QCloseEvent *Event)
{
    // Takes the mark off the damaged pipe. The pipe is looked up by id at this moment instead of
    // being kept as a pointer, so one that has meanwhile gone from the schematic is simply
    // skipped.
    if (ObjectsManadger)
        if (TSchemObjectsArr *a = ObjectsManadger->Objects(fWater ? obHVSTruba : obTruba))
            if (TSchemObject *pipe = a->Find(IdPipe))
                pipe->Unmarker(true);
    QWidget::closeEvent(Event);
}

// Fills the window from DatasJSON. The order matters: LoadBuildings sets MinZ, the shortest
// cooling time, and LoadDrain compares the repair times with it.
void TCommunTaskBase::LoadAll()
{
    MinZ = MinPipeP = MinPipeO = WorkTime = SummR = SummT = 0;
    // fFactor converts the server's heat figures into the unit chosen in the settings, and
    // SaveRecord divides by it on the way back. Water figures are not converted, hence 1.
    fFactor = fWater ? 1 : EdIzmKoefs(ParamSet.Tables.EdIzm);
    fUnit = EdIzmCaps(ParamSet.Tables.EdIzm);
    // A zero factor would blank all sums and make SaveRecord divide by zero, so it is replaced by
    // 1 together with the caption of unit 0.
    if (fFactor == 0) {
        fFactor = 1;
        fUnit = EdIzmCaps(0);
    }
    const QJsonObject d = CutOffObject(DatasJSON);
    // The current IdIstok serves as the default, so a document without a source leaves it
    // unchanged.
    IdIstok = d.value(QStringLiteral("IdIstok")).toInt(IdIstok);
    IstokCapEdit->setText(d.value(QStringLiteral("IstokCap")).toString());
    LoadValves(d);
    LoadBuildings(d);
    // Only a document with pipe data overwrites the length; otherwise what the user typed stays.
    if (d.contains(QStringLiteral("Pipe")))
        LengthEdit->setText(ShortestText(d.value(QStringLiteral("Pipe")).toObject().value(QStringLiteral("DlinaP")).toDouble()));
    LoadDrain(d);
}

// The text of one line in the used and drain lists, with the pipe side in front for heat. It is
// for display and copying only: saving goes by the records in fUsed and fSliv.
QString TCommunTaskBase::UsedText(const TZadInfo &Z, bool Moved) const
{
    if (fWater)
        return ZadText(Z);
    // Loaded items carry the Latin "[O] ", moved ones the Cyrillic "[О]" without a blank.
    if (Moved)
        return (Z.isPod ? QStringLiteral("[П]") : QStringLiteral("[О]")) + ZadText(Z);
    return (Z.isPod ? QStringLiteral("[П] ") : QStringLiteral("[O] ")) + ZadText(Z);
}

// Fills fUsed and UseZadsLBox in step, so that row i of the list box is fUsed[i]. The move buttons
// and the show and card buttons rely on that, so both must be changed together.
void TCommunTaskBase::LoadValves(const QJsonObject &D)
{
    TWaitScope wait;
    UseZadsLBox->clear();
    fUsed.clear();
    for (const QString &side : {QStringLiteral("ZadsP"), QStringLiteral("ZadsO")}) {
        // Water runs in one pipe; its valves come under the supply key and the return key is
        // skipped.
        if (fWater && side == QStringLiteral("ZadsO"))
            continue;
        for (const QJsonValue &v : D.value(side).toArray()) {
            const TZadInfo z = ZadOf(v.toObject(), side == QStringLiteral("ZadsP"));
            fUsed << z;
            UseZadsLBox->addItem(UsedText(z, false));
        }
    }
    // The tree is emptied first because its nodes point to the records in fTreeZads; the other way
    // round they would point to freed memory for a while.
    ZadsVST->Clear();
    fTreeZads.clear();
    for (const QJsonValue &v : D.value(QStringLiteral("ArmForUse")).toArray()) {
        const QJsonObject o = v.toObject();
        AddTreeZad(ZadOf(o, fWater || o.value(QStringLiteral("IsPod")).toBool()));
    }
}

// Hangs the valve under the node of its chamber and creates that node when the chamber's first
// valve arrives. Two valves with the same IdTK therefore share one parent.
void TCommunTaskBase::AddTreeZad(const TZadInfo &Z)
{
    TTreeNode *chamber = nullptr;
    for (int i = 0; i < ZadsVST->TopCount() && !chamber; ++i)
        if (TZadInfo *c = TreeZad(ZadsVST->TopNode(i)); c && c->IdTK == Z.IdTK)
            chamber = ZadsVST->TopNode(i);
    if (!chamber) {
        // The chamber node gets a record of its own with just the chamber's id and caption. Its
        // node Id of 0 is what the other methods use to tell it from a valve.
        TZadInfo c;
        c.IdTK = Z.IdTK;
        c.TKCap = Z.TKCap;
        // The nodes hold raw pointers, so each record is allocated separately: it keeps its
        // address when the vector grows.
        fTreeZads.push_back(std::make_unique<TZadInfo>(c));
        chamber = ZadsVST->AddChild(nullptr, 0, fTreeZads.back().get());
    }
    fTreeZads.push_back(std::make_unique<TZadInfo>(Z));
    ZadsVST->AddChild(chamber, Z.Id, fTreeZads.back().get());
    ZadsVST->SetExpanded(chamber, true);
}

// The record belongs to fTreeZads and stays valid until LoadValves clears that list, even if its
// node is deleted before.
TZadInfo *TCommunTaskBase::TreeZad(TTreeNode *Node) const
{
    return Node ? Node->DataAs<TZadInfo>() : nullptr;
}

void TCommunTaskBase::ToUseZadBtnClick()
{
    TTreeNode *n = ZadsVST->FocusedNode();
    const TZadInfo *z = TreeZad(n);
    // Chamber nodes have Id 0 and are refused here; only single valves can be moved.
    if (!n || !z || n->Id <= 0)
        return;
    const TZadInfo copy = *z;
    fUsed << copy;
    UseZadsLBox->addItem(UsedText(copy, true));
    TTreeNode *chamber = n->Parent();
    // The last valve takes its chamber along, so no empty chamber stays in the tree. The count is
    // tested before deleting, which is why 1 means the last.
    if (chamber && chamber->ChildCount() == 1)
        ZadsVST->DeleteNode(chamber);
    else
        ZadsVST->DeleteNode(n);
}

void TCommunTaskBase::FromUseZadBtnClick()
{
    const int row = UseZadsLBox->currentRow();
    if (row < 0 || row >= fUsed.size())
        return;
    // Copied into the tree before the removal, because AddTreeZad gets a reference to the element
    // of fUsed.
    AddTreeZad(fUsed[row]);
    fUsed.removeAt(row);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete UseZadsLBox->takeItem(row);
}

// Node->Data holds no address but the index in fPotrs plus one, so that null can mean no building:
// 1 is fPotrs[0], while 0 becomes -1 and fails the range check. The returned pointer is good only
// until fPotrs changes.
const TPotrRec *TCommunTaskBase::PotrOf(TTreeNode *Node) const
{
    const qsizetype i = Node ? qsizetype(reinterpret_cast<quintptr>(Node->Data)) - 1 : -1;
    return i >= 0 && i < fPotrs.size() ? &fPotrs[i] : nullptr;
}

void TCommunTaskBase::LoadBuildings(const QJsonObject &D)
{
    TWaitScope wait;
    PotrsVST->BeginUpdate();
    PotrsVST->Clear();
    if (!fWater)
        SetBuildingsColumns(PotrsVST, false, fUnit);
    // Replaces the records that the old nodes pointed into by index, which is why the tree was
    // cleared before.
    fPotrs = PotrsOf(D);
    MinZ = SummR = SummT = 0;
    bool firstCat = false;
    for (const TPotrRec &p : fPotrs)
        firstCat = firstCat || p.Category == 1;
    int cats[3];
    // The total is worked out first and appended afterwards, so it counts neither in its own sums
    // nor in MinZ and the first category check.
    const TPotrRec total = BuildingsTotal(fPotrs, cats);
    MinZ = fWater ? 0 : MinCoolingTime(fPotrs);
    fPotrs << total;
    for (qsizetype i = 0; i < fPotrs.size(); ++i) {
        TTreeNode *n = PotrsVST->AddChild(nullptr, fPotrs[i].Id, reinterpret_cast<void *>(quintptr(i + 1)));
        // The total row has Id -1 and gets no check box, which keeps it out of the selection of
        // checked buildings.
        n->Checkable = fPotrs[i].Id != -1;
    }
    PotrsVST->EndUpdate();
    // Heat rows are sorted by the first column, descending; water rows keep the order of the
    // document. The nodes find their record by index, so sorting the tree doesn't disturb PotrOf.
    if (!fWater)
        PotrsVST->SortTree(0, Qt::DescendingOrder);
    PeopleEdit->setText(QString::number(total.People));
    // Flow is the sum of heating, hot water and ventilation in the chosen unit. SummR and SummT
    // are rates per hour that CalcWorkTime multiplies by the working time.
    SummR = fWater ? total.Rashod : (total.OtopR + total.GVSR + total.VentR) * fFactor;
    SummT = fWater ? 0 : (total.OtopT + total.GVST + total.VentT) * fFactor;
    Pot1Edit->setText(QString::number(cats[0]));
    Pot2Edit->setText(QString::number(cats[1]));
    Pot3Edit->setText(QString::number(cats[2]));
    PotrMinZEdit->setText(FloatText("%.2f", MinZ));
    FirstCatPotsPanel->setVisible(!fWater && firstCat);
    // Needed because the rates have changed while the dates may not have. For water this is the
    // only recalculation during loading, as LoadDrain returns early there.
    CalcWorkTime();
}

// Fills fSliv and UseSlivZadsLBox in step, row by row, then the drained volumes and, for heat, the
// repair times with their warnings. MinZ must already be set by LoadBuildings.
void TCommunTaskBase::LoadDrain(const QJsonObject &D)
{
    TWaitScope wait;
    PipeTimeWarningPanel->setVisible(false);
    UseSlivZadsLBox->clear();
    fSliv.clear();
    for (const QString &side : {QStringLiteral("Sliv_ZadsP"), QStringLiteral("Sliv_ZadsO")}) {
        if (fWater && side == QStringLiteral("Sliv_ZadsO"))
            continue;
        for (const QJsonValue &v : D.value(side).toArray()) {
            const TZadInfo z = ZadOf(v.toObject(), side == QStringLiteral("Sliv_ZadsP"));
            fSliv << z;
            UseSlivZadsLBox->addItem(UsedText(z, false));
        }
    }
    // DrainVolume fills these along with the volumes, and RepairTime takes them below together
    // with the pipe's diameter.
    double lp = 0, lo = 0;
    SlivValuePEdit->setText(FloatText("%.2f", DrainVolume(D.value(QStringLiteral("SlivP")).toArray(), &lp)));
    SlivValueOEdit->setText(FloatText("%.2f", fWater ? 0.0 : DrainVolume(D.value(QStringLiteral("SlivO")).toArray(), &lo)));
    // Water has no repair estimate, so its end date stays as the user has it.
    if (fWater)
        return;
    const QJsonObject pipe = D.value(QStringLiteral("Pipe")).toObject();
    MinPipeP = RepairTime(pipe.value(QStringLiteral("DiamP")).toDouble(), lp);
    MinPipeO = RepairTime(pipe.value(QStringLiteral("DiamO")).toDouble(), lo);
    RRepairTimePEdit->setText(FloatText("%.2f", MinPipeP));
    RRepairTimeOEdit->setText(FloatText("%.2f", MinPipeO));
    // A side is flagged only if both times are known, that is above 0, and the repair takes
    // longer. A repair of 6 hours against cooling in 4 is flagged; with MinZ at 0 nothing is.
    const bool pod = MinPipeP > MinZ && MinPipeP > 0 && MinZ > 0, obr = MinPipeO > MinZ && MinPipeO > 0 && MinZ > 0;
    PodZImage->setVisible(pod);
    ObrZImage->setVisible(obr);
    PipeTimeWarningPanel->setVisible(MinZ > 0 && (pod || obr));
    // Hours are rounded to whole seconds and then turned into milliseconds: 1.5 hours give 5400
    // seconds and 5400000 milliseconds.
    DateEndPic->setDateTime(DateBeginPic->dateTime().addMSecs(qint64(std::llround(MinPipeP * 3600)) * 1000));
    // Called directly as well, since the date signal comes only when the end date really changes.
    CalcWorkTime();
}

// Derives the working time from the two dates and the losses from it. A rate of 2.5 over 3 hours
// shows as "7.500". It overwrites the time and loss fields, so values typed there last until a
// date changes or the data are reloaded.
void TCommunTaskBase::CalcWorkTime()
{
    WorkTime = WorkTimeHours(DateBeginPic->dateTime(), DateEndPic->dateTime());
    TimeWorkEdit->setText(FloatText("%.2f", WorkTime));
    PoteriREdit->setText(FloatText("%5.3f", SummR * WorkTime));
    if (fWater)
        return;
    PoteriTEdit->setText(FloatText("%5.3f", SummT * WorkTime));
    // Only the first four characters of the unit's caption go into the label.
    RPoteriLab->setText(QStringLiteral("Оценка потерь (расч.), ") + fUnit.left(4));
    TPoteriLab->setText(QStringLiteral("Оценка потерь (тек.), ") + fUnit.left(4));
}

void TCommunTaskBase::RefreshBtnClick()
{
    double temp = 0;
    // Checked before the request, so a mistyped temperature leaves the window's lists as they
    // were. Water skips the check and sends 0.
    if (!fWater && !TypedNumber(TempEdit->text(), temp)) {
        ShowMessage(QStringLiteral("Некорректное значение температуры наружного воздуха!"));
        return;
    }
    const bool automatic = UseSetsArmCB->isChecked();
    // Only a manual choice sends the valve ids; with automatic choice the server gets an empty
    // text. The same variable then receives the cut-off data.
    QString data = automatic ? QString() : ValveIdsDoc(fUsed);
    // The tens stand for water and the units for given valves: water with the user's own valves is
    // 10 + 1 = 11, heat with automatic choice is 0.
    const int mode = (fWater ? 10 : 0) + (automatic ? 0 : 1);
    const int code = RunCommunTask(IdPipe, IdIstok, IdNetwork, fWater ? QVariant(0) : QVariant(temp), mode, data);
    // A failed collection keeps no lists: what came back is not the cut-off data.
    DatasJSON = code == 0 ? data : QString();
    if (code != 0) {
        const QString text = CommunTaskMessage(code, fWater);
        if (!text.isEmpty())
            ShowMessage(text);
    }
    SummR = SummT = 0;
    // Refills fUsed from the answer too, so valves the user moved stay in the used list only if
    // the server returns them there.
    LoadAll();
}

// The buildings that go into the record: those present in the grid, without the total row, whose
// Id is -1.
QVector<TPotrRec> TCommunTaskBase::GridPotrs() const
{
    QVector<TPotrRec> out;
    for (TTreeNode *n : PotrsVST->Nodes())
        if (const TPotrRec *p = PotrOf(n); p && p->Id != -1)
            out << *p;
    return out;
}

// Checks the numbers first, so that bad input stops before the server is touched. Then it fetches
// the record, or creates it when Id is 0, fills its fields and applies them. False means not
// stored; the general error message is left to the callers.
bool TCommunTaskBase::SaveRecord()
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    bool created = false;
    double numbers[7] = {};
    QLineEdit *edits[7] = {LengthEdit, TimeWorkEdit, TempEdit, Pot1Edit, Pot2Edit, Pot3Edit, PeopleEdit};
    double poteriR = 0, poteriT = 0, slivP = 0, slivO = 0;
    // The heat loss and return drain fields are not parsed for water, and 0 is stored for them
    // below.
    bool ok = TypedNumber(PoteriREdit->text(), poteriR) && (fWater || TypedNumber(PoteriTEdit->text(), poteriT)) &&
              TypedNumber(SlivValuePEdit->text(), slivP) && (fWater || TypedNumber(SlivValueOEdit->text(), slivO));
    for (int i = 0; i < 7; ++i)
        ok = ok && TypedNumber(edits[i]->text(), numbers[i]);
    if (!ok)
        return false;
    try {
        ds.Close();
        // A local copy takes what the server writes back; Id itself changes only when a record is
        // created.
        int id = Id;
        // The last argument picks the server's action: 30 fetches the existing record, 1 creates
        // one and returns its id, and 4, used further down, deletes it.
        if (Id > 0) {
            DM->AppServer(QStringLiteral("UchDam"), {VarRef(IdObject), VarRef(IdPipe), VarRef(id), 0, 0, QString(), 30});
        } else {
            DM->AppServer(QStringLiteral("UchDam"), {VarRef(IdObject), VarRef(IdPipe), VarRef(id), 0, 0, QString(), 1});
            // Stays false if the server gave no id, as there is then nothing to remove after a
            // failure.
            created = id > 0;
            Id = id;
        }
        ds.Open();
        TCloseOnExit closer{ds};
        if (ds.IsEmpty())
            throw ETextError(QStringLiteral("Запись по аварии не найдена"));
        ds.Edit();
        // The losses are shown in the chosen unit, so they are divided by fFactor before storing:
        // with a factor of 2, a shown 5 is stored as 2.5.
        const auto set = [&](const char *f, const QVariant &v) { ds.FieldByName(f).SetValue(v); };
        set("FromPassport", false);
        set("IsClosed", IsClosedCB->isChecked());
        set("Data", DateBeginPic->dateTime());
        set("DateEnd", DateEndPic->dateTime());
        set("Harakter", HarakterCB->currentIndex());
        set("Vid", fWater ? 2 : VidCB->currentIndex());
        set("Sposob", SposobCB->currentIndex());
        set("IdIstok", IdIstok);
        set("PoteriR", fWater ? poteriR : poteriR / fFactor);
        set("PoteriT", fWater ? 0.0 : poteriT / fFactor);
        // In the same order as edits above: names[i] receives numbers[i], so the two arrays must
        // be changed together.
        const char *names[7] = {"Dlina", "HoursR", "Temp", "Potr1", "Potr2", "Potr3", "People"};
        for (int i = 0; i < 7; ++i)
            set(names[i], numbers[i]);
        set("PipeType", fWater ? 0 : PipeTypeGroup->checkedId());
        set("SlivP", slivP);
        set("SlivO", fWater ? 0.0 : slivO);
        QVector<TZadInfo> sliv = fSliv;
        // Water has no return side, so its drain valves are written as supply ones. This is done
        // on a copy; fSliv stays as loaded.
        if (fWater)
            for (TZadInfo &z : sliv)
                z.isPod = true;
        set("SlivZads", ValveListDoc(sliv));
        set("Adres", AddressMemo->toPlainText());
        set("Opisanie", OpisanieMemo->toPlainText());
        set("Prichina", ReasonMemo->toPlainText());
        set("Prim", PrimMemo->toPlainText());
        set("Zads", ValveListDoc(fUsed));
        set("Potrs", BuildingsDoc(GridPotrs(), fWater));
        ds.Post();
        // Rejected updates are reported by a count instead of an exception, so it has to be
        // tested; a refused new record then goes through the removal below.
        if (ds.ApplyUpdates(-1) > 0) {
            ShowMessage(QStringLiteral("Проблемы при записи данных по аварии!"));
            ok = false;
        }
    } catch (const ETextError &e) {
        // Errors with a readable text are shown at once, before the caller's general message;
        // other exceptions lead to that message alone.
        ShowMessage(e.Text());
        ok = false;
    } catch (const std::exception &) {
        ok = false;
    }
    // Only a record created in this very call is removed. One that existed before keeps its place
    // on the server.
    if (!ok && created) {
        // The record this save made goes again: no empty record is left behind.
        try {
            ds.Close();
            DM->AppServer(QStringLiteral("UchDam"), {VarRef(IdObject), VarRef(IdPipe), VarRef(Id), 0, 0, QString(), 4});
        } catch (const std::exception &) {
        }
        // With Id back at 0 the next attempt creates a new record instead of asking for the
        // removed one. This happens even if the deletion itself failed.
        Id = 0;
    }
    return ok;
}

void TCommunTaskBase::OkBtnClick()
{
    // After a failure the window stays open, so what was typed can be corrected and saved again.
    if (SaveRecord())
        close();
    else
        ShowMessage(QStringLiteral("Ошибка сохранения данных!"));
}

void TCommunTaskBase::CancelBtnClick()
{
    // A heat record can already exist at this point, for example because DoCallBtnClick stored it;
    // cancelling deletes it on the server. For water it is kept.
    if (!fWater && Id > 0) {
        DM->cdsPotrSystem.Close();
        DM->AppServer(QStringLiteral("UchDam"), {VarRef(IdObject), VarRef(IdPipe), VarRef(Id), 0, 0, QString(), 4});
        Id = 0;
    }
    close();
}

void TCommunTaskBase::DoCallBtnClick()
{
    // The call works from the stored record's id, so saving comes first. Id then stays set, and a
    // later OK updates the same record instead of creating a second.
    if (SaveRecord())
        DoDamageCall(Id);
    else
        ShowMessage(QStringLiteral("Ошибка сохранения данных!"));
}

void TCommunTaskBase::ShowChamber(int IdTK)
{
    TSchemFormBase *f = ActiveSchemForm();
    if (IdTK <= 0 || !f)
        return;
    // On water the id may belong to a hydrant, so that is tried first; the chamber is looked up
    // only when no hydrant was shown.
    if (fWater && f->ShowObject(IdTK, obPozhGidr) > 0)
        return;
    f->ShowObject(IdTK, obTKam);
}

// Serves two buttons: with Drain the current row of the drain list counts, otherwise the valves on
// the first page.
void TCommunTaskBase::ShowBtnClick(bool Drain)
{
    if (Drain) {
        const int row = UseSlivZadsLBox->currentRow();
        if (row >= 0 && row < fSliv.size())
            ShowChamber(fSliv[row].IdTK);
        return;
    }
    // The tree counts if it has the focus or if no row is current in the used list; otherwise the
    // used list does. Chamber nodes work here too, since they carry IdTK.
    if (ZadsVST->hasFocus() || UseZadsLBox->currentRow() < 0) {
        if (const TZadInfo *z = TreeZad(ZadsVST->FocusedNode()))
            ShowChamber(z->IdTK);
        return;
    }
    const int row = UseZadsLBox->currentRow();
    if (row >= 0 && row < fUsed.size())
        ShowChamber(fUsed[row].IdTK);
}

// Valves with TKSchem set have their card in the chamber's internal scheme, the others in the
// ordinary valve card. Both go through hooks that may be empty: the first case then shows a
// message, the second does nothing.
void TCommunTaskBase::ShowValveCard(const TZadInfo &Z)
{
    if (Z.TKSchem) {
        if (SchemZadLinks.ShowSchemZadPassport)
            SchemZadLinks.ShowSchemZadPassport(Z.Id, Z.IdTK, IdNetwork, IdObject);
        else
            ShowMessage(QStringLiteral("Паспорт арматуры внутренней схемы камеры ") + kNotYetSchemZad);
        return;
    }
    if (EdgeLinks.ShowZadPassport && Z.IdTK > 0)
        EdgeLinks.ShowZadPassport(Z.Id, 0, Z.IdTK, IdObject, fWater ? 2 : 0);
}

void TCommunTaskBase::InfoZadBtnClick(bool Drain)
{
    if (Drain) {
        const int row = UseSlivZadsLBox->currentRow();
        if (row >= 0 && row < fSliv.size())
            ShowValveCard(fSliv[row]);
        return;
    }
    // The same choice between tree and used list as in ShowBtnClick, but a chamber node is refused
    // because it has no valve card.
    if (ZadsVST->hasFocus() || UseZadsLBox->currentRow() < 0) {
        TTreeNode *n = ZadsVST->FocusedNode();
        if (const TZadInfo *z = TreeZad(n); z && n->Id > 0)
            ShowValveCard(*z);
        return;
    }
    const int row = UseZadsLBox->currentRow();
    if (row >= 0 && row < fUsed.size())
        ShowValveCard(fUsed[row]);
}

void TCommunTaskBase::ShowPotrClick()
{
    // The nodes hold only indices, so the shared helper gets PotrOf as a callback to reach the
    // building's record.
    ShowFocusedBuilding(PotrsVST, [this](TTreeNode *n) { return PotrOf(n); });
}

void TCommunTaskBase::SelAllObjectsClick()
{
    SelectCheckedBuildings(PotrsVST, [this](TTreeNode *n) { return PotrOf(n); });
}

void TCommunTaskBase::CheckAll(bool Checked)
{
    CheckAllBuildings(PotrsVST, Checked);
}

void TCommunTaskBase::SelectSlivPipesBtnClick()
{
    if (!ObjectsManadger)
        return;
    TSchemObjectsArr *a = ObjectsManadger->Objects(fWater ? obHVSTruba : obTruba);
    // The drained pipes are read from DatasJSON again, as the window keeps no list of them.
    // Without a pipe collection nothing is selected.
    const QJsonObject d = CutOffObject(DatasJSON);
    for (const QString &side : {QStringLiteral("SlivP"), QStringLiteral("SlivO")})
        for (const QJsonValue &v : d.value(side).toArray())
            if (a)
                a->SelectById(v.toObject().value(QStringLiteral("Id")).toInt());
    // Redraws once, after all the pipes have been selected.
    CallHook(MainServices.UpdateSchemWindows);
}

void TCommunTaskBase::SlivZadsCopyBtnClick()
{
    QString text;
    // Copies the lines as displayed, with the side marks, each ended by a Windows line break.
    for (int i = 0; i < UseSlivZadsLBox->count(); ++i)
        text += UseSlivZadsLBox->item(i)->text() + QStringLiteral("\r\n");
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(text);
}

QStringList TCommunTaskBase::PrintCaptions() const
{
    QStringList out;
    for (int c = 0; c < PotrsVST->ColumnCount(); ++c)
        out << PotrsVST->Column(c).Caption;
    // For heat, column 1 is printed under a caption other than the grid's. The order must stay
    // that of the grid, because PrintRows delivers the cells in it.
    if (!fWater)
        out[1] = QStringLiteral("Количество жителей");
    return out;
}

QList<QStringList> TCommunTaskBase::PrintRows() const
{
    return TopRowsText(PotrsVST);
}

TMainHooks::TTableReport TCommunTaskBase::PrintTable() const
{
    TMainHooks::TTableReport t;
    t.Title = QStringLiteral("Отключаемые строения");
    t.Captions = PrintCaptions();
    t.Rows = PrintRows();
    t.FirstWidth = fWater ? 250 : 185;
    t.BottomMargin = fWater ? 10 : 20;
    return t;
}

void TCommunTaskBase::PrintBtnClick()
{
    // The total row is there after each load, even without buildings, so a single row means there
    // is nothing to print.
    if (PotrsVST->TopCount() <= 1) {
        ShowMessage(QStringLiteral("Отсутствуют данные для печати!"));
        return;
    }
    // Heat: A4 landscape; water: portrait.
    PreviewOrientedTableReport(PrintTable(), fWater);
}

void TCommunTaskBase::ToExcelBtnClick()
{
    ExportVSTToExcel(PotrsVST, {0}, false, false);
}
