/*
 * Edits the current damage record of DM->cdsPotrSystem in one dialog shared by heating and cold
 * water. The constructor builds the fields and lists the numeric ones in fNumbers; the first show
 * calls LoadRecord, which fills the fields and remembers what they showed. OkBtnClick checks the
 * input, writes back what differs from the remembered values and closes once the server has
 * accepted it, while reject drops the changes. fShownTexts runs parallel to fNumbers by index, and
 * fShownCodes has a fixed order shared by ShownCodes and WriteRecord.
 */
#include "analysis/damage/UchDamEditBase.h"
#include "analysis/damage/CommunTaskData.h"
#include "analysis/damage/DamageBuildings.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "shell/server/ClientDataModul.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

QLineEdit *EditorNumberBox(QWidget *Parent, bool Integer)
{
    auto *e = new QLineEdit(Parent);
    Integer ? MakeDigitsField(e) : MakeFloatField(e);
    return e;
}

QPlainTextEdit *EditorMemo(QVBoxLayout *L, QWidget *Parent, const QString &Caption)
{
    L->addWidget(new QLabel(Caption, Parent));
    auto *m = new QPlainTextEdit(Parent);
    m->setMaximumHeight(70);
    L->addWidget(m);
    return m;
}

} // namespace

TUchDamEditBase::TUchDamEditBase(QWidget *Owner, bool Water) : QDialog(Owner), fWater(Water)
{
    auto *top = new QVBoxLayout(this);
    auto *cols = new QHBoxLayout;
    top->addLayout(cols);
    auto *left = new QFormLayout;
    cols->addLayout(left, 1);
    // One reading of the clock, so that both pickers start from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    DateBeginPic = new QDateTimeEdit(now, this);
    DateEndPic = new QDateTimeEdit(now, this);
    for (QDateTimeEdit *d : {DateBeginPic, DateEndPic})
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    left->addRow(QStringLiteral("Дата оформления авар. ордера"), DateBeginPic);
    left->addRow(QStringLiteral("Дата ликвидации"), DateEndPic);
    HoursEdit = EditorNumberBox(this, false);
    LengthEdit = EditorNumberBox(this, false);
    TempEdit = EditorNumberBox(this, false);
    PoteriREdit = EditorNumberBox(this, false);
    PoteriTEdit = EditorNumberBox(this, false);
    left->addRow(QStringLiteral("Продолжительность работы на повреждении, ч"), HoursEdit);
    left->addRow(QStringLiteral("Длина замененного участка, м"), LengthEdit);
    left->addRow(QStringLiteral("Температура наружного воздуха, °С"), TempEdit);
    const QString poteriR = Water ? QStringLiteral("Оценка потерь, т/ч") : QStringLiteral("Оценка потерь (Р), ГКал");
    left->addRow(poteriR, PoteriREdit);
    // Fields that water does not use are still created and merely hidden, here and below, so
    // loading and saving can reach VidCB or PipeTypeGroup without null checks.
    if (!Water)
        left->addRow(QStringLiteral("Оценка потерь (T), ГКал"), PoteriTEdit);
    else
        PoteriTEdit->setVisible(false);
    HarakterCB = new QComboBox(this);
    HarakterCB->addItems({QStringLiteral("авария"), QStringLiteral("технический отказ")});
    left->addRow(QStringLiteral("Характер нарушения"), HarakterCB);
    VidCB = new QComboBox(this);
    VidCB->addItems({QStringLiteral("отопление"), QStringLiteral("ГВС")});
    VidEdit = new QLineEdit(QStringLiteral("ХВС"), this);
    VidEdit->setReadOnly(true);
    // One of the two widgets takes the form row, the other is hidden. The casts give both branches
    // of the conditional a common type.
    left->addRow(QStringLiteral("Вид отключения"), Water ? static_cast<QWidget *>(VidEdit) : VidCB);
    (Water ? static_cast<QWidget *>(VidCB) : VidEdit)->setVisible(false);
    SposobCB = new QComboBox(this);
    SposobCB->addItems({QStringLiteral("хоз. способ"), QStringLiteral("подряд")});
    left->addRow(QStringLiteral("Способ выполнения работ"), SposobCB);

    auto *right = new QVBoxLayout;
    cols->addLayout(right, 1);
    QLineEdit *counts[4];
    QGroupBox *potrs = PotrsCountBox(this, false, counts);
    // PotrsCountBox hands back its boxes through the array: three consumer categories, then the
    // residents.
    Potr1Edit = counts[0];
    Potr2Edit = counts[1];
    Potr3Edit = counts[2];
    PeopleEdit = counts[3];
    right->addWidget(potrs);
    SlivPEdit = EditorNumberBox(this, false);
    SlivOEdit = EditorNumberBox(this, false);
    PipeTypeRG = new QGroupBox(QStringLiteral("Место повреждения"), this);
    PipeTypeGroup = new QButtonGroup(PipeTypeRG);
    auto *rl = new QVBoxLayout(PipeTypeRG);
    int k = 0;
    // The ids 0, 1 and 2 follow the list order and are stored as PipeType; SvDamSliv reads the
    // same codes, so the order must not change.
    for (const QString &t : {QStringLiteral("подающий"), QStringLiteral("обратный"), QStringLiteral("оба")}) {
        auto *r = new QRadioButton(t, PipeTypeRG);
        PipeTypeGroup->addButton(r, k++);
        rl->addWidget(r);
    }
    PipeTypeGroup->button(0)->setChecked(true);
    // Water has a single drained volume, kept in SlivPEdit; the return volume and the damaged line
    // are for heating alone.
    if (Water) {
        auto *sf = new QFormLayout;
        sf->addRow(QStringLiteral("Объем сливаемой воды, м3"), SlivPEdit);
        right->addLayout(sf);
        SlivOEdit->setVisible(false);
        PipeTypeRG->setVisible(false);
    } else {
        auto *sliv = new QGroupBox(QStringLiteral("Слив"), this);
        auto *sl = new QHBoxLayout(sliv);
        auto *vol = new QGroupBox(QStringLiteral("Объем сливаемой воды, м3"), sliv);
        auto *vf = new QFormLayout(vol);
        vf->addRow(QStringLiteral("подающий"), SlivPEdit);
        vf->addRow(QStringLiteral("обратный"), SlivOEdit);
        sl->addWidget(PipeTypeRG);
        sl->addWidget(vol);
        right->addWidget(sliv);
    }
    IsClosedCB = new QCheckBox(QStringLiteral("Завершена"), this);
    right->addWidget(IsClosedCB);
    right->addStretch();

    auto *memos = new QVBoxLayout;
    top->addLayout(memos);
    AdresMemo = EditorMemo(memos, this, QStringLiteral("Подробный адрес места раскопок, адрес абонента"));
    PrichinaMemo = EditorMemo(memos, this, QStringLiteral("Причина и характер аварии, способ устранения"));
    OpisanieMemo = EditorMemo(memos, this, QStringLiteral("Подробное описание ремонтируемых трубопроводов"));
    PrimMemo = EditorMemo(memos, this, QStringLiteral("Примечание"));

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    for (QPushButton *b : {OkBtn, CancelBtn}) {
        // Without this a plain Enter in a field could press a button and close the dialog; saving
        // by keyboard takes Ctrl+Enter.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    top->addLayout(bottom);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });

    // Each entry joins a box, its dataset field, the name used in the error message and whether it
    // must be a whole number. The order is also the order of checking, and the first wrong box
    // gets the focus.
    fNumbers = {{HoursEdit, "HoursR", QStringLiteral("Продолжительность работы на повреждении"), false},
                {LengthEdit, "Dlina", QStringLiteral("Длина замененного участка"), false},
                {TempEdit, "Temp", QStringLiteral("Температура наружного воздуха"), false},
                {PoteriREdit, "PoteriR", QStringLiteral("Оценка потерь"), false},
                {Potr1Edit, "Potr1", QStringLiteral("Отключено потребителей 1-й категории"), true},
                {Potr2Edit, "Potr2", QStringLiteral("Отключено потребителей 2-й категории"), true},
                {Potr3Edit, "Potr3", QStringLiteral("Отключено потребителей 3-й категории"), true},
                {PeopleEdit, "People", QStringLiteral("Отключено жителей"), true},
                {SlivPEdit, "SlivP", QStringLiteral("Объем сливаемой воды"), false}};
    // Makes 11 entries for heating against 9 for water, so the two hidden boxes are neither loaded
    // nor written for water.
    if (!Water)
        fNumbers << TBoundNumber{PoteriTEdit, "PoteriT", QStringLiteral("Оценка потерь (T)"), false}
                 << TBoundNumber{SlivOEdit, "SlivO", QStringLiteral("Объем сливаемой воды, обратный"), false};
}

void TUchDamEditBase::keyPressEvent(QKeyEvent *Event)
{
    // Ctrl+Enter saves; Esc (the dialog's own key) cancels through reject.
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (enter && (Event->modifiers() & Qt::ControlModifier)) {
        OkBtnClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TUchDamEditBase::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // A later show must not load again, or it would overwrite what was typed. Tag is read during
    // loading and so has to be set before the first show.
    if (fShown)
        return;
    fShown = true;
    LoadRecord();
}

void TUchDamEditBase::LoadRecord()
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    // A dataset that is already open is used as it stands, with the record it is on.
    if (!ds.Active())
        ds.Open();
    if (ds.IsEmpty())
        return;
    if (ds.State() != TDataSetState::dsEdit)
        ds.Edit();
    // A null code shows as the first choice. ShownCodes then remembers 0, so an untouched null is
    // not replaced by 0 on saving.
    const auto code = [&](const char *f) { return ds.FieldByName(f).IsNull() ? 0 : ds.FieldByName(f).AsInteger(); };
    fShownTexts.clear();
    for (const TBoundNumber &b : fNumbers) {
        const TField &f = ds.FieldByName(b.Field);
        b.Edit->setText(f.IsNull() ? QString() : b.Integer ? QString::number(f.AsInteger()) : ShortestText(f.AsFloat()));
        // Read back from the box, so WriteRecord compares text with text and a number shown in
        // shortened form is not rewritten unless edited.
        fShownTexts << b.Edit->text();
    }
    IsClosedCB->setChecked(ds.FieldByName("IsClosed").AsInteger() != 0);
    AdresMemo->setPlainText(ds.FieldByName("Adres").AsString());
    PrichinaMemo->setPlainText(ds.FieldByName("Prichina").AsString());
    OpisanieMemo->setPlainText(ds.FieldByName("Opisanie").AsString());
    PrimMemo->setPlainText(ds.FieldByName("Prim").AsString());
    // A new record gets the current time in both dates at once. The invalid remembered dates
    // differ from what the pickers hold, so both are written on saving; leaving before ShownCodes
    // keeps fShownCodes at its initial value.
    if (Tag == 10) {
        const QDateTime now = QDateTime::currentDateTime();
        ds.FieldByName("Data").SetAsDateTime(now);
        ds.FieldByName("DateEnd").SetAsDateTime(now);
        DateBeginPic->setDateTime(now);
        DateEndPic->setDateTime(now);
        fShownDates[0] = fShownDates[1] = QDateTime();
        return;
    }
    // A null date leaves the picker at the time the dialog was built. That time is remembered
    // below as shown, so it is not stored unless the user changes it.
    for (auto [pic, f] : {std::pair{DateBeginPic, "Data"}, std::pair{DateEndPic, "DateEnd"}})
        if (!ds.FieldByName(f).IsNull())
            pic->setDateTime(ds.FieldByName(f).AsDateTime());
    fShownDates[0] = DateBeginPic->dateTime();
    fShownDates[1] = DateEndPic->dateTime();
    // The list has two entries, but the code may be higher: 2 is a planned repair in
    // SvDamCodeName. The box then shows nothing, its index is -1, and as -1 is what gets
    // remembered, the stored 2 survives an untouched save.
    HarakterCB->setCurrentIndex(code("Harakter"));
    SposobCB->setCurrentIndex(code("Sposob"));
    if (fWater) {
        ShownCodes();
        return;
    }
    VidCB->setCurrentIndex(code("Vid"));
    // For a code without a button the supply line stays checked, and the stored code remains
    // unless another choice is made.
    if (QAbstractButton *b = PipeTypeGroup->button(code("PipeType")))
        b->setChecked(true);
    ShownCodes();
}

void TUchDamEditBase::ShownCodes()
{
    // WriteRecord reads these by position: 0 Harakter, 1 Sposob, 2 Vid, 3 PipeType.
    fShownCodes = {HarakterCB->currentIndex(), SposobCB->currentIndex(), VidCB->currentIndex(), PipeTypeGroup->checkedId()};
}

bool TUchDamEditBase::WriteRecord()
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    // Every number is checked before the first field is set, so a wrong entry leaves the record as
    // it was. The array has room for 16 entries; fNumbers must not outgrow it.
    QVariant numbers[16];
    for (qsizetype i = 0; i < fNumbers.size(); ++i) {
        const TBoundNumber &b = fNumbers[i];
        double v = 0;
        // A count must be whole: 3.5 differs from its truncated 3 and is refused, while 3.0
        // passes.
        if (!TypedNumber(b.Edit->text(), v) || (b.Integer && v != std::trunc(v))) {
            ShowMessage(QStringLiteral("Некорректное значение поля \"%1\"!").arg(b.Caption));
            b.Edit->setFocus();
            return false;
        }
        // An empty box leaves an invalid QVariant in its slot, which keeps "not given" apart from
        // 0.
        if (!b.Edit->text().trimmed().isEmpty())
            numbers[i] = b.Integer ? QVariant(int(v)) : QVariant(v);
    }
    if (ds.State() != TDataSetState::dsEdit)
        ds.Edit();
    // Skips the assignment when the field already holds the value.
    const auto set = [&](const char *f, const QVariant &v) {
        if (ds.FieldByName(f).Value() != v)
            ds.FieldByName(f).SetValue(v);
    };
    // Compares the text first, so a box nobody touched never reaches its field. Past the end of
    // fShownTexts value() gives an empty text.
    for (qsizetype i = 0; i < fNumbers.size(); ++i)
        if (fNumbers[i].Edit->text() != fShownTexts.value(i))
            set(fNumbers[i].Field, numbers[i]);
    set("IsClosed", IsClosedCB->isChecked() ? 1 : 0);
    set("Adres", AdresMemo->toPlainText());
    set("Prichina", PrichinaMemo->toPlainText());
    set("Opisanie", OpisanieMemo->toPlainText());
    set("Prim", PrimMemo->toPlainText());
    // A date is written when its picker was changed (a stored date keeps its seconds otherwise).
    if (DateBeginPic->dateTime() != fShownDates[0])
        ds.FieldByName("Data").SetAsDateTime(DateBeginPic->dateTime());
    if (DateEndPic->dateTime() != fShownDates[1])
        ds.FieldByName("DateEnd").SetAsDateTime(DateEndPic->dateTime());
    // The choices are written when changed on screen (a new record: always).
    if (HarakterCB->currentIndex() != fShownCodes[0])
        set("Harakter", HarakterCB->currentIndex());
    if (SposobCB->currentIndex() != fShownCodes[1])
        set("Sposob", SposobCB->currentIndex());
    // Water always stores 2, the cold-water code in SvDamCodeName; the hidden VidCB plays no part.
    if (fWater || VidCB->currentIndex() != fShownCodes[2])
        set("Vid", fWater ? 2 : VidCB->currentIndex());
    if (!fWater && PipeTypeGroup->checkedId() != fShownCodes[3])
        set("PipeType", PipeTypeGroup->checkedId());
    return PostDamageRecord(ds);
}

// Posts the edited record locally, then sends it; a result above 0 counts as a failure. The caller
// must have the dataset in edit or insert state.
bool PostDamageRecord(TClientDataSet &Ds)
{
    Ds.Post();
    if (Ds.ApplyUpdates(-1) > 0) {
        ShowMessage(QStringLiteral("Проблемы при записи данных по аварии!"));
        // Back to editing after a failure, so the dialog stays usable and the user can correct the
        // values and save again.
        Ds.Edit();
        return false;
    }
    return true;
}

void TUchDamEditBase::OkBtnClick()
{
    // After a wrong number or a refused save the dialog stays open with everything typed.
    if (WriteRecord())
        accept();
}

// Also runs for Esc and for the window's close button, which QDialog routes here, so these paths
// drop the changes as well.
void TUchDamEditBase::reject()
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    if (ds.Active()) {
        // Cancel ends the edit begun in LoadRecord; CancelUpdates then removes changes that were
        // posted but refused by the server, which would otherwise wait in the shared dataset.
        ds.Cancel();
        ds.CancelUpdates();
    }
    QDialog::reject();
}
