/*
 * Shows one damage record for editing and writes the changes back. The constructor builds the
 * pages and wires the signals; the first show runs LoadRecord, which fills the controls, closes
 * the dataset and keeps a snapshot of the shown values in fShown. Loading the buildings leaves
 * their summed hourly loads in SummR and SummT, and CalcWorkTime multiplies these by the duration
 * whenever a date changes. SaveRecord fetches the record afresh and uses the snapshot to decide
 * which fields to set. The lists, the tree and the vectors fUsed, fSliv and fPotrs must stay in
 * step, because the handlers go from a row to its data by position.
 */
#include "analysis/damage/UchDamGlobEditBase.h"
#include "analysis/damage/DamageBuildings.h"
#include "analysis/damage/DamageCall.h"
#include "analysis/damage/DamagePages.h"
#include "analysis/damage/UchDamEditBase.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/TreeGrid.h"
#include "print/TableReport.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QButtonGroup>
#include <QCheckBox>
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
#include <QTabWidget>
#include <QVBoxLayout>

// Creates the controls with defaults only; no record is read here, so the caller can still set Id
// and IdPipe before the show. BuildDamageTail has to run before the connects, which use buttons
// not created in this constructor itself (ShowSlivArmBtn, OkBtn, CancelBtn, DoCallBtn).
TUchDamGlobEditBase::TUchDamGlobEditBase(QWidget *Owner, bool Water)
    : QDialog(Owner, Water ? Qt::Dialog | Qt::WindowStaysOnTopHint : Qt::Dialog), fWater(Water)
{
    // Taken once at construction and sent to the server by SaveRecord, so a later change of the
    // current object does not redirect the save.
    IdObject = CurrObjectId;
    resize(760, 560);
    auto *top = new QVBoxLayout(this);
    DamagPageControl = new QTabWidget(this);
    top->addWidget(DamagPageControl, 1);

    // "Информация"
    auto *info = new QWidget(DamagPageControl);
    auto *il = new QVBoxLayout(info);
    auto *form = new QFormLayout;
    il->addLayout(form);
    const QDateTime now = QDateTime::currentDateTime();
    // The default span is the last two hours (120 * 60 s). It stays in a picker whose field is
    // null, since LoadRecord sets only dates that are present.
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
    TempEdit = DamageNumberBox(info, true);
    form->addRow(QStringLiteral("Температура наружного воздуха, °С"), TempEdit);
    SposobCB = new QComboBox(info);
    SposobCB->addItems({QStringLiteral("хоз. способ"), QStringLiteral("подряд")});
    form->addRow(QStringLiteral("Способ выполнения работ"), SposobCB);
    HarakterCB = new QComboBox(info);
    HarakterCB->addItems({QStringLiteral("авария"), QStringLiteral("технический отказ"), QStringLiteral("плановый ремонт"),
                          QStringLiteral("капитальный ремонт")});
    form->addRow(QStringLiteral("Характер нарушения"), HarakterCB);
    VidCB = new QComboBox(info);
    VidCB->addItems({QStringLiteral("отопление"), QStringLiteral("ГВС")});
    if (Water) {
        VidCB->addItem(QStringLiteral("ХВС"));
        VidCB->setEnabled(false);
    }
    form->addRow(QStringLiteral("Вид отключения"), VidCB);
    IstokCapEdit = new QLineEdit(info);
    IstokCapEdit->setReadOnly(true);
    form->addRow(QStringLiteral("Источник"), IstokCapEdit);
    auto *arm = new QGroupBox(QStringLiteral("Арматура"), info);
    auto *al = new QHBoxLayout(arm);
    UseZadsLBox = new QListWidget(arm);
    al->addWidget(UseZadsLBox, 1);
    ShowBtn = DamageButton(arm, QStringLiteral("показать"), QStringLiteral("Показать выбранную тепловую камеру"));
    al->addWidget(ShowBtn, 0, Qt::AlignTop);
    il->addWidget(arm, 1);
    IsClosedCB = new QCheckBox(QStringLiteral("Завершена"), info);
    il->addWidget(IsClosedCB);
    DamagPageControl->addTab(info, QStringLiteral("Информация"));

    // "Строения"
    const TBuildingsPage bp = BuildBuildingsPage(DamagPageControl, Water, [this](TTreeNode *n) { return PotrOf(n); }, &fFactor, true);
    // The page was given the address of fFactor, not its value, as the factor is worked out only
    // later, in LoadRecord.
    PotrsVST = bp.PotrsVST;
    ShowPotr = bp.ShowPotr;
    CheckAllSB = bp.CheckAllSB;
    UnCheckAllSB = bp.UnCheckAllSB;
    SelAllObjects = bp.SelAllObjects;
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
    DamagPageControl->addTab(bp.Page, QStringLiteral("Строения"));

    BuildDamageTail(DamagPageControl, this, top, Water);

    // Connected after the pickers got their defaults, so nothing is calculated during
    // construction. While a record loads, setting a date already triggers CalcWorkTime with zero
    // sums; LoadPotrs repeats it once the sums are known.
    connect(DateBeginPic, &QDateTimeEdit::dateTimeChanged, this, [this] { CalcWorkTime(); });
    connect(DateEndPic, &QDateTimeEdit::dateTimeChanged, this, [this] { CalcWorkTime(); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(false); });
    connect(ShowSlivArmBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(true); });
    connect(ShowPotr, &QPushButton::clicked, this, [this] { ShowPotrClick(); });
    connect(CheckAllSB, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(UnCheckAllSB, &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(SelAllObjects, &QPushButton::clicked, this, [this] { SelAllObjectsClick(); });
    connect(ToExcelBtn, &QPushButton::clicked, this, [this] { ToExcelBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(DoCallBtn, &QPushButton::clicked, this, [this] { DoCallBtnClick(); });
}

// Loads on the first show only: hiding and showing the card again must not overwrite what the user
// has typed.
void TUchDamGlobEditBase::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (fLoaded)
        return;
    fLoaded = true;
    LoadRecord();
}

// The order matters: unit factor first, then dates, then buildings, whose totals need both, and
// the snapshot last. With an empty dataset it returns early, leaving the constructor's defaults on
// screen and fShown at its initial values.
void TUchDamGlobEditBase::LoadRecord()
{
    fFactor = fWater ? 1 : EdIzmKoefs(ParamSet.Tables.EdIzm);
    fUnit = EdIzmCaps(ParamSet.Tables.EdIzm);
    // SaveRecord divides the losses by this factor, so zero must not get through; the caption is
    // replaced together with it.
    if (fFactor == 0) {
        fFactor = 1;
        fUnit = EdIzmCaps(0);
    }
    SummR = SummT = 0;
    TClientDataSet &ds = DM->cdsPotrSystem;
    if (!ds.Active())
        ds.Open();
    TCloseOnExit closer{ds};
    if (ds.IsEmpty())
        return;
    // A null code becomes -1, which a combo box shows as no selection; plain AsInteger could pass
    // it off as a real choice.
    const auto code = [&](const char *f) { return ds.FieldByName(f).IsNull() ? -1 : ds.FieldByName(f).AsInteger(); };
    const auto text = [&](const char *f) { return ds.FieldByName(f).AsString(); };
    IsClosedCB->setChecked(ds.FieldByName("IsClosed").AsInteger() != 0);
    TempEdit->setText(ShortestText(ds.FieldByName("Temp").AsFloat()));
    for (auto [pic, f] : {std::pair{DateBeginPic, "Data"}, std::pair{DateEndPic, "DateEnd"}})
        if (!ds.FieldByName(f).IsNull())
            pic->setDateTime(ds.FieldByName(f).AsDateTime());
    WorkTime = ds.FieldByName("HoursR").AsFloat();
    LoadZads(text("Zads"), false);
    // Needs the dates already in the pickers, because it ends by working out duration and losses
    // from them.
    LoadPotrs(text("Potrs"));
    VidCB->setCurrentIndex(code("Vid"));
    HarakterCB->setCurrentIndex(code("Harakter"));
    SposobCB->setCurrentIndex(code("Sposob"));
    // IstCap is optional in the result set: without the field the source box just stays empty.
    if (TField *ist = ds.FindField("IstCap"))
        IstokCapEdit->setText(ist->AsString());
    LengthEdit->setText(ds.FieldByName("Dlina").IsNull() ? QString() : ShortestText(ds.FieldByName("Dlina").AsFloat()));
    LoadZads(text("SlivZads"), true);
    SlivValuePEdit->setText(ShortestText(ds.FieldByName("SlivP").AsFloat()));
    if (!fWater) {
        if (QAbstractButton *b = PipeTypeGroup->button(code("PipeType")))
            b->setChecked(true);
        SlivValueOEdit->setText(ShortestText(ds.FieldByName("SlivO").AsFloat()));
    }
    AddressMemo->setPlainText(text("Adres"));
    OpisanieMemo->setPlainText(text("Opisanie"));
    ReasonMemo->setPlainText(text("Prichina"));
    PrimMemo->setPlainText(text("Prim"));
    // Taken from the controls, not from the fields, so that formatting or rounding on display does
    // not count as an edit. The values are matched to TShown by position: swapping two
    // neighbouring strings would still compile, but SaveRecord would then compare the wrong boxes.
    fShown = {DateBeginPic->dateTime(),
              DateEndPic->dateTime(),
              LengthEdit->text(),
              TimeWorkEdit->text(),
              PoteriREdit->text(),
              PoteriTEdit->text(),
              IsClosedCB->isChecked(),
              HarakterCB->currentIndex(),
              VidCB->currentIndex(),
              SposobCB->currentIndex(),
              PipeTypeGroup->checkedId(),
              AddressMemo->toPlainText(),
              OpisanieMemo->toPlainText(),
              ReasonMemo->toPlainText(),
              PrimMemo->toPlainText()};
}

// Node->Data holds the row's index in fPotrs plus one, so null means no record: 3 gives index 2,
// and 0 gives -1 and so nullptr. The pointer goes into fPotrs itself and must not be kept across a
// LoadPotrs.
const TPotrRec *TUchDamGlobEditBase::PotrOf(TTreeNode *Node) const
{
    const qsizetype i = Node ? qsizetype(reinterpret_cast<quintptr>(Node->Data)) - 1 : -1;
    return i >= 0 && i < fPotrs.size() ? &fPotrs[i] : nullptr;
}

// Rebuilds the tree and fPotrs together from the JSON text, then renews the sums, the loss
// estimates and the counts by category.
void TUchDamGlobEditBase::LoadPotrs(const QString &Text)
{
    TWaitScope wait;
    PotrsVST->BeginUpdate();
    PotrsVST->Clear();
    if (!fWater)
        SetBuildingsColumns(PotrsVST, false, fUnit);
    fPotrs = PotrsOf(CutOffObject(Text));
    int cats[3];
    const TPotrRec total = BuildingsTotal(fPotrs, cats);
    // Added after the summing, so the total does not count itself. The tree therefore has one row
    // even when there are no buildings, which PrintBtnClick allows for.
    fPotrs << total;
    for (qsizetype i = 0; i < fPotrs.size(); ++i) {
        // The index is stored plus one, otherwise the first row's Data would be null and PotrOf
        // would find nothing for it.
        TTreeNode *n = PotrsVST->AddChild(nullptr, fPotrs[i].Id, reinterpret_cast<void *>(quintptr(i + 1)));
        n->Checkable = fPotrs[i].Id != -1;
    }
    PotrsVST->EndUpdate();
    PeopleEdit->setText(QString::number(total.People));
    // Loads per hour, already in the displayed unit: 1.2 + 0.5 + 0.3 with factor 1 gives SummR 2.
    // Cold water has a single flow, without a unit factor and without a second sum.
    SummR = fWater ? total.Rashod : (total.OtopR + total.GVSR + total.VentR) * fFactor;
    SummT = fWater ? 0 : (total.OtopT + total.GVST + total.VentT) * fFactor;
    // Called directly because the sums have changed even if no date did, and then the pickers send
    // no signal.
    CalcWorkTime();
    Pot1Edit->setText(QString::number(cats[0]));
    Pot2Edit->setText(QString::number(cats[1]));
    Pot3Edit->setText(QString::number(cats[2]));
}

// Fills one list box and its vector in the same order, supply valves before return ones, so that a
// row number serves as the index in ShowBtnClick. A missing array in the JSON reads as empty and
// adds nothing.
void TUchDamGlobEditBase::LoadZads(const QString &Text, bool Drain)
{
    TWaitScope wait;
    QListWidget *box = Drain ? UseSlivZadsLBox : UseZadsLBox;
    QVector<TZadInfo> &list = Drain ? fSliv : fUsed;
    box->clear();
    list.clear();
    const QJsonObject d = CutOffObject(Text);
    for (const QString &side : {QStringLiteral("ZadsP"), QStringLiteral("ZadsO")}) {
        const bool pod = side == QStringLiteral("ZadsP");
        // Cold water has no return side, so ZadsO is ignored there.
        if (fWater && !pod)
            continue;
        for (const QJsonValue &v : d.value(side).toArray()) {
            const TZadInfo z = ZadOf(v.toObject(), pod);
            list << z;
            // The return prefix is a Latin capital O.
            const QString prefix = fWater && !Drain ? QString() : pod ? QStringLiteral("[П] ") : QStringLiteral("[O] ");
            box->addItem(prefix + ZadText(z));
        }
    }
}

// Runs on each date change and after the buildings are loaded, and replaces whatever was typed
// into the duration and loss boxes. With SummR 2 and WorkTime 2.5 the first loss box shows 5.000.
void TUchDamGlobEditBase::CalcWorkTime()
{
    WorkTime = WorkTimeHours(DateBeginPic->dateTime(), DateEndPic->dateTime());
    TimeWorkEdit->setText(FloatText("%.2f", WorkTime));
    // Uses WorkTime itself, not the two-decimal text above, so the display rounding does not enter
    // the product.
    PoteriREdit->setText(FloatText("%5.3f", SummR * WorkTime));
    if (fWater)
        return;
    PoteriTEdit->setText(FloatText("%5.3f", SummT * WorkTime));
    RPoteriLab->setText(QStringLiteral("Оценка потерь (расч.), ") + fUnit.left(4));
    TPoteriLab->setText(QStringLiteral("Оценка потерь (тек.), ") + fUnit.left(4));
}

// Returns true only when the record was posted and applied. On failure a message has been shown,
// the controls keep their contents, and the next attempt starts over with a fresh read.
bool TUchDamGlobEditBase::SaveRecord()
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    double length = 0, hours = 0, poteriR = 0, poteriT = 0;
    // All numbers are checked before the dataset is touched, so a typing error costs no server
    // call and leaves no half-edited row.
    if (!TypedNumber(LengthEdit->text(), length) || !TypedNumber(TimeWorkEdit->text(), hours) ||
        !TypedNumber(PoteriREdit->text(), poteriR) || !TypedNumber(PoteriTEdit->text(), poteriT)) {
        ShowMessage(QStringLiteral("Ошибка сохранения данных!"));
        return false;
    }
    try {
        ds.Close();
        // The call gets references to local copies, so the card's own ids stay as they were
        // whatever comes back.
        int id = Id, pipe = IdPipe, object = IdObject;
        DM->AppServer(QStringLiteral("UchDam"), {VarRef(object), VarRef(pipe), VarRef(id), 0, 0, QString(), 30});
        ds.Open();
        // A record that is gone ends in the handler below, with the same message as any other
        // failure.
        if (ds.IsEmpty())
            throw std::runtime_error("no record");
        ds.Edit();
        // Second filter after the snapshot test: a control may have changed to a value the freshly
        // read record already holds, and then nothing is set.
        const auto set = [&](const char *f, const QVariant &v) {
            if (ds.FieldByName(f).Value() != v)
                ds.FieldByName(f).SetValue(v);
        };
        // Comparing with the snapshot, not with the new row, leaves fields the user did not touch
        // at their current server values, even if they changed while the card was open.
        const TShown &s = fShown;
        if (IsClosedCB->isChecked() != s.IsClosed)
            set("IsClosed", IsClosedCB->isChecked() ? 1 : 0);
        set("FromPassport", 0);
        if (DateBeginPic->dateTime() != s.Begin)
            set("Data", DateBeginPic->dateTime());
        if (DateEndPic->dateTime() != s.End)
            set("DateEnd", DateEndPic->dateTime());
        if (HarakterCB->currentIndex() != s.Harakter)
            set("Harakter", HarakterCB->currentIndex());
        if (VidCB->currentIndex() != s.Vid)
            set("Vid", VidCB->currentIndex());
        if (SposobCB->currentIndex() != s.Sposob)
            set("Sposob", SposobCB->currentIndex());
        // The estimates and the duration follow the dates: written when the dates moved them.
        if (PoteriREdit->text() != s.PoteriR)
            set("PoteriR", fWater ? poteriR : poteriR / fFactor);
        // The box shows the amount times fFactor, so it is divided back for storage: with factor 2
        // a shown 10 is stored as 5.
        if (!fWater && PoteriTEdit->text() != s.PoteriT)
            set("PoteriT", poteriT / fFactor);
        if (LengthEdit->text() != s.Length)
            set("Dlina", length);
        // Saved as the box shows it, so a calculated duration is stored with two decimals.
        if (TimeWorkEdit->text() != s.Hours)
            set("HoursR", hours);
        if (!fWater && PipeTypeGroup->checkedId() != s.PipeType)
            set("PipeType", PipeTypeGroup->checkedId());
        if (AddressMemo->toPlainText() != s.Adres)
            set("Adres", AddressMemo->toPlainText());
        if (OpisanieMemo->toPlainText() != s.Opisanie)
            set("Opisanie", OpisanieMemo->toPlainText());
        if (ReasonMemo->toPlainText() != s.Prichina)
            set("Prichina", ReasonMemo->toPlainText());
        if (PrimMemo->toPlainText() != s.Prim)
            set("Prim", PrimMemo->toPlainText());
        // PostDamageRecord has already told the user, so no second message is shown.
        if (!PostDamageRecord(ds))
            return false;
        ds.Close();
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Ошибка сохранения данных!"));
        return false;
    }
    return true;
}

void TUchDamGlobEditBase::OkBtnClick()
{
    if (SaveRecord())
        accept();
}

// Passes just the record's id; edits not yet saved do not go with it.
void TUchDamGlobEditBase::DoCallBtnClick()
{
    DoDamageCall(Id);
}

// A used valve of a cold-water network may sit at a hydrant, so that object type is tried first; a
// negative result from ShowObject means not found, and the chamber type is tried next. Does
// nothing without an id or an active scheme.
void TUchDamGlobEditBase::ShowChamber(int IdTK, bool Hydrant)
{
    TSchemFormBase *f = ActiveSchemForm();
    if (IdTK <= 0 || !f)
        return;
    if (Hydrant && f->ShowObject(IdTK, obPozhGidr) >= 0)
        return;
    f->ShowObject(IdTK, obTKam);
}

// The row is -1 when nothing is selected, hence the range test. The hydrant lookup applies only to
// the used valves of cold water, not to drain valves.
void TUchDamGlobEditBase::ShowBtnClick(bool Drain)
{
    const QListWidget *box = Drain ? UseSlivZadsLBox : UseZadsLBox;
    const QVector<TZadInfo> &list = Drain ? fSliv : fUsed;
    const int row = box->currentRow();
    if (row >= 0 && row < list.size())
        ShowChamber(list[row].IdTK, fWater && !Drain);
}

// The helper sees only tree nodes, so it is given PotrOf to reach the building behind a node.
void TUchDamGlobEditBase::ShowPotrClick()
{
    ShowFocusedBuilding(PotrsVST, [this](TTreeNode *n) { return PotrOf(n); });
}

void TUchDamGlobEditBase::SelAllObjectsClick()
{
    SelectCheckedBuildings(PotrsVST, [this](TTreeNode *n) { return PotrOf(n); });
}

void TUchDamGlobEditBase::CheckAll(bool Checked)
{
    CheckAllBuildings(PotrsVST, Checked);
}

void TUchDamGlobEditBase::ToExcelBtnClick()
{
    ExportVSTToExcel(PotrsVST, {0}, false, false);
}

void TUchDamGlobEditBase::PrintBtnClick()
{
    // A single row is just the total, so there is nothing to print.
    if (PotrsVST->TopCount() <= 1) {
        ShowMessage(QStringLiteral("Отсутствуют данные для печати!"));
        return;
    }
    TMainHooks::TTableReport t;
    t.Title = QStringLiteral("Отключаемые строения");
    for (int c = 0; c < PotrsVST->ColumnCount(); ++c)
        t.Captions << PotrsVST->Column(c).Caption;
    // The first two captions are replaced for print, which relies on the tree having at least two
    // columns.
    t.Captions[0] = QStringLiteral("Наименование");
    t.Captions[1] = fWater ? QStringLiteral("Кол-во жителей") : QStringLiteral("Количество жителей");
    t.Rows = TopRowsText(PotrsVST);
    t.FirstWidth = fWater ? 250 : 185;
    t.BottomMargin = fWater ? 10 : 20;
    // Heating: A4 landscape; cold water: portrait.
    PreviewOrientedTableReport(t, fWater);
}
