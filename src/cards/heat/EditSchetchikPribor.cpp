/*
 * Edits one metering device in a dialog that loads on its first show and writes back what was
 * changed. fFields links each data control to its dataset field and to the state it had when
 * loaded; SavePribor compares against that state, and after a successful store takes a new one. An
 * Id below 1 means a new device, for which all fields are written. The resistance is not entered
 * but computed from diameter and length. The record goes through DM->cdsDop and the lists through
 * DM->cdsSpisok. The dialog ends with 1 after a save and 7 on cancel.
 */
#include "cards/heat/EditSchetchikPribor.h"
#include "cards/common/ElemCardForm.h"
#include "cards/common/MeterResistance.h"
#include "cards/common/VLPassportForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The make book of each kind: flow, pressure, temperature transducers.
const int kPriborMarkModes[] = {30, 40, 20};

// The entries carry no item data, so for the type and the place the position is what gets stored
// or converted. With no captions the list stays empty and without a current entry until
// FillPriborList runs.
QComboBox *PriborList(QWidget *Parent, const char *Name, std::initializer_list<const char *> Items)
{
    auto *list = new QComboBox(Parent);
    list->setObjectName(QString::fromLatin1(Name));
    for (const char *item : Items)
        list->addItem(QString::fromUtf8(item));
    list->setCurrentIndex(0);
    return list;
}

QLineEdit *PriborEdit(QWidget *Parent, const char *Name)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(QString::fromLatin1(Name));
    return e;
}

// Fills a list after "Не указано" (0) with the rows of cdsSpisok; the last row of id Wanted is
// chosen, else "Не указано".
void FillPriborList(QComboBox *List, const QString &Method, int Mode, const char *CapField, int Wanted)
{
    List->clear();
    List->addItem(QStringLiteral("Не указано"), 0);
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    DM->AppServer(Method, {0, Mode});
    ds.Open();
    TCloseOnExit closer{ds};
    int chosen = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int id = ds.FieldByName("Id").AsInteger();
        List->addItem(ds.FieldByName(CapField).AsString(), id);
        // Zero already means "Не указано", so a row with id 0 must not take its place. An id that
        // is no longer in the book also falls back to that entry.
        if (id == Wanted && Wanted != 0)
            chosen = List->count() - 1;
    }
    List->setCurrentIndex(chosen);
}

// The pattern must match the one SavePribor parses with, or a loaded date would be refused when it
// is read back.
QString PriborDateText(const TField &F)
{
    return F.IsNull() ? QString() : F.AsDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
}

// Written with the default locale, as SavePribor reads it. Fifteen significant digits keep binary
// noise out of the text: 0.1 shows as 0.1 and not as 0.10000000000000001.
QString PriborNumberText(const TField &F)
{
    return F.IsNull() ? QString() : QLocale().toString(F.AsFloat(), 'g', 15);
}

} // namespace

TEditPriborForm::TEditPriborForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("EditPriborForm"));
    setWindowTitle(QStringLiteral("Прибор учета"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    TypeCB = PriborList(this, "TypeCB", {"преобразователь расхода", "преобразователь давления", "преобразователь температуры"});
    PlaceCB = PriborList(this, "PlaceCB", {"подающая", "обратная"});
    MarkaCB = PriborList(this, "MarkaCB", {});
    InventEdit = PriborEdit(this, "InventEdit");
    OtvetCBox = PriborList(this, "OtvetCBox", {});
    DiamEdit = PriborEdit(this, "DiamEdit");
    DlinaEdit = PriborEdit(this, "DlinaEdit");
    for (QLineEdit *e : {DiamEdit, DlinaEdit}) {
        e->setAlignment(Qt::AlignRight);
        TVLPassportForm::FloatField(e);
        // A new device left as it is therefore stores 0 for both sizes; null is stored when the
        // user empties the field.
        e->setText(QStringLiteral("0"));
    }
    SetupDateEdit = PriborEdit(this, "SetupDateEdit");
    PoverkaDateEdit = PriborEdit(this, "PoverkaDateEdit");
    for (QLineEdit *e : {SetupDateEdit, PoverkaDateEdit})
        CardDateEdit(e);
    DopInfoMemo = new QPlainTextEdit(this);
    DopInfoMemo->setObjectName(QStringLiteral("DopInfoMemo"));
    DopInfoMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form->addRow(QStringLiteral("Тип"), TypeCB);
    form->addRow(QStringLiteral("Место установки"), PlaceCB);
    form->addRow(QStringLiteral("Марка"), MarkaCB);
    form->addRow(QStringLiteral("Инвентаризационный номер"), InventEdit);
    form->addRow(QStringLiteral("Ответственный"), OtvetCBox);
    form->addRow(QStringLiteral("Диаметр, мм"), DiamEdit);
    form->addRow(QStringLiteral("Длина, м"), DlinaEdit);
    form->addRow(QStringLiteral("Дата установки"), SetupDateEdit);
    form->addRow(QStringLiteral("Дата поверки"), PoverkaDateEdit);
    form->addRow(QStringLiteral("Дополнительная информация"), DopInfoMemo);
    top->addLayout(form);
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    top->addWidget(bevel);
    auto *bottom = new QHBoxLayout;
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    for (QPushButton *b : {CancelBtn, OkBtn}) {
        b->setFlat(true);
        // Plain Enter is thus not taken as a click on either button; keyPressEvent accepts
        // Ctrl+Enter for saving.
        b->setAutoDefault(false);
    }
    bottom->addWidget(CancelBtn);
    bottom->addStretch();
    bottom->addWidget(OkBtn);
    top->addLayout(bottom);
    // The order here is the order of checking in SavePribor, so it decides which wrong field is
    // reported first. The last member stays empty until LoadPribor records the loaded state.
    fFields = {{TypeCB, "Tip", QStringLiteral("Тип"), {}},
               {MarkaCB, "IdMarka", QStringLiteral("Марка"), {}},
               {OtvetCBox, "Otvet", QStringLiteral("Ответственный"), {}},
               {PlaceCB, "IsPod", QStringLiteral("Место установки"), {}},
               {DiamEdit, "Diam", QStringLiteral("Диаметр, мм"), {}},
               {DlinaEdit, "Dlina", QStringLiteral("Длина, м"), {}},
               {SetupDateEdit, "DataVvoda", QStringLiteral("Дата установки"), {}},
               {PoverkaDateEdit, "DataPoverki", QStringLiteral("Дата поверки"), {}},
               {InventEdit, "Invent", QStringLiteral("Инвентаризационный номер"), {}},
               {DopInfoMemo, "DopInfo", QStringLiteral("Дополнительная информация"), {}}};
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // The activated signal comes from the user's choice alone. With currentIndexChanged, setting
    // the type in LoadPribor would also send a request for the makes and reset the choice.
    connect(TypeCB, &QComboBox::activated, this, [this] { TypeCBChange(); });
}

void TEditPriborForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // A window gets a show event again when it is restored or shown anew, and a second load would
    // overwrite what the user has typed.
    if (fShown)
        return;
    // Set before loading, so a failed load is reported once and not tried again on the next show.
    fShown = true;
    try {
        LoadPribor();
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
}

void TEditPriborForm::keyPressEvent(QKeyEvent *Event)
{
    // Key_Return is the main key and Key_Enter the one on the keypad; both count.
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (enter && (Event->modifiers() & Qt::ControlModifier)) {
        OkBtnClick();
        return;
    }
    // Handled here so that Esc ends with the same result as the cancel button; QDialog's own
    // handling would reject with 0.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        CancelBtnClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TEditPriborForm::FillMarks(int Wanted)
{
    // Keeps the index within kPriborMarkModes even when nothing is selected: -1 becomes 0, while
    // type 1 gives mode 40.
    const int kind = std::clamp(TypeCB->currentIndex(), 0, 2);
    FillPriborList(MarkaCB, QStringLiteral("Schetchik"), kPriborMarkModes[kind], "Marka", Wanted);
}

void TEditPriborForm::FillOtvet(int Wanted)
{
    FillPriborList(OtvetCBox, QStringLiteral("Otvet"), 0, "FIO", Wanted);
}

void TEditPriborForm::TypeCBChange()
{
    // Another type has another book of makes, so the old choice cannot carry over and the list
    // returns to "Не указано".
    FillMarks(0);
}

void TEditPriborForm::LoadPribor()
{
    if (Id < 1) {
        FillMarks(0);
        FillOtvet(0);
    } else {
        // The type of a stored device is fixed; it can be chosen for a new one only.
        TypeCB->setEnabled(false);
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("SchetchikPribors"), {Id, 0, IdObject, 3});
        ds.Open();
        TCloseOnExit closer{ds};
        if (ds.IsEmpty())
            throw ETextError(QStringLiteral("Прибор учета не найден"));
        const int tip = ds.FieldByName("Tip").AsInteger();
        // A code outside the list shows as the first type. The state recorded below already
        // includes that, so the stored code is not rewritten on saving.
        TypeCB->setCurrentIndex(tip >= 0 && tip < TypeCB->count() ? tip : 0);
        const int otvet = ds.FieldByName("Otvet").AsInteger();
        const int marka = ds.FieldByName("IdMarka").AsInteger();
        // Null counts as the supply pipe, as does any value but 0.
        const bool pod = ds.FieldByName("IsPod").IsNull() || ds.FieldByName("IsPod").AsInteger() != 0;
        const QString diam = PriborNumberText(ds.FieldByName("Diam")), dlina = PriborNumberText(ds.FieldByName("Dlina"));
        const QString vvod = PriborDateText(ds.FieldByName("DataVvoda")), poverka = PriborDateText(ds.FieldByName("DataPoverki"));
        const QString invent = ds.FieldByName("Invent").AsString(), dopInfo = ds.FieldByName("DopInfo").AsString();
        fLoadedSopr = ds.FieldByName("Sopr").AsFloat();
        // The lists read cdsSpisok; the row's values are taken first.
        FillOtvet(otvet);
        // Must follow the setting of TypeCB, from which FillMarks takes the book.
        FillMarks(marka);
        PlaceCB->setCurrentIndex(pod ? 0 : 1);
        DiamEdit->setText(diam);
        DlinaEdit->setText(dlina);
        SetupDateEdit->setText(vvod);
        PoverkaDateEdit->setText(poverka);
        InventEdit->setText(invent);
        DopInfoMemo->setPlainText(dopInfo);
    }
    // Recorded after the controls are filled, so that from now on a difference means an edit by
    // the user. Both branches come here, though a new device is saved whole anyway.
    for (TPriborField &f : fFields)
        f.Loaded = CardFieldState(f.Control);
}

double TEditPriborForm::CalcSopr() const
{
    // The leading :: reaches the free function; the bare name would mean this method.
    return ::CalcSopr(DiamEdit->text(), DlinaEdit->text());
}

bool TEditPriborForm::SavePribor()
{
    // Every value first: a text its field cannot take stops the save before the server is asked.
    fTold = false;
    // Two parallel lists: changed holds indexes into fFields and values the matching data, so they
    // must grow together.
    QVector<int> changed;
    QVector<QVariant> values;
    for (int i = 0; i < fFields.size(); ++i) {
        const TPriborField &f = fFields[i];
        if (Id >= 1 && CardFieldState(f.Control) == f.Loaded)
            continue;
        QVariant v;
        auto refuse = [&] {
            // Tells OkBtnClick that the user has had a message, so the general save error is not
            // shown on top of it.
            fTold = true;
            ShowMessage(QStringLiteral("Некорректное значение поля \"%1\"!").arg(f.Label));
            f.Control->setFocus();
            return false;
        };
        if (f.Control == TypeCB) {
            v = std::max(TypeCB->currentIndex(), 0);
        } else if (f.Control == PlaceCB) {
            // The stored flag runs opposite to the list: "подающая" at index 0 is stored as 1,
            // "обратная" at index 1 as 0. LoadPribor does the reverse.
            v = PlaceCB->currentIndex() == 0 ? 1 : 0;
        } else if (f.Control == MarkaCB) {
            v = MarkaCB->currentIndex() < 0 ? 0 : MarkaCB->currentData().toInt();
        } else if (f.Control == OtvetCBox) {
            v = OtvetCBox->currentIndex() < 0 ? -1 : OtvetCBox->currentData().toInt();
        } else if (f.Control == DiamEdit || f.Control == DlinaEdit) {
            const QString t = static_cast<QLineEdit *>(f.Control)->text().trimmed();
            // An empty text is valid and ends up as null, not 0; other text must parse in the
            // locale's format and give a finite number.
            bool ok = t.isEmpty();
            const double d = ok ? 0 : QLocale().toDouble(t, &ok);
            if (!ok || !std::isfinite(d))
                return refuse();
            v = t.isEmpty() ? QVariant() : QVariant(d);
        } else if (f.Control == SetupDateEdit || f.Control == PoverkaDateEdit) {
            const QString t = static_cast<QLineEdit *>(f.Control)->displayText();
            // Tests for digits because the displayed text may hold just separators, as in "  .  .
            // "; that means no date and is stored as null. "31.02.2024" has digits but is not a
            // real date, so it is refused.
            if (std::none_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); }))
                v = QVariant();
            else {
                const QDate d = QDate::fromString(t.trimmed(), QStringLiteral("dd.MM.yyyy"));
                if (!d.isValid())
                    return refuse();
                v = QDateTime(d, QTime(0, 0));
            }
        } else if (f.Control == DopInfoMemo) {
            v = DopInfoMemo->toPlainText();
        } else {
            v = static_cast<QLineEdit *>(f.Control)->text();
        }
        changed << i;
        values << v;
    }
    const double sopr = CalcSopr();
    // The tolerance is relative above 1 and absolute below it: for 500 a difference up to 5e-10 is
    // taken as rounding and not as a change. The resistance can therefore be written even when no
    // field was edited.
    const bool soprChanged = Id < 1 || std::fabs(sopr - fLoadedSopr) > 1e-12 * std::max(1.0, std::fabs(sopr));
    // Nothing to store counts as success, so the dialog closes without a request to the server.
    if (changed.isEmpty() && !soprChanged)
        return true;
    TClientDataSet &ds = DM->cdsDop;
    // The record is opened again here, because the dataset is shared and LoadPribor does not keep
    // it open. A new device uses mode 2 with id 0, a stored one mode 3 with its own id.
    ds.Close();
    TCloseOnExit closer{ds};
    if (Id < 1)
        DM->AppServer(QStringLiteral("SchetchikPribors"), {0, IdParent, IdObject, 2});
    else
        DM->AppServer(QStringLiteral("SchetchikPribors"), {Id, IdParent, IdObject, 3});
    ds.Open();
    // A new device is appended to the opened set; for a stored one an empty set means its record
    // has gone since it was loaded.
    if (Id < 1)
        ds.Append();
    else if (ds.IsEmpty())
        throw ETextError(QStringLiteral("Прибор учета не найден"));
    else
        ds.Edit();
    // Fields the user did not touch are left out, so they keep the values just read from the
    // server.
    for (int k = 0; k < changed.size(); ++k)
        ds.FieldByName(QString::fromLatin1(fFields[changed[k]].Field)).SetValue(values[k]);
    if (soprChanged)
        ds.FieldByName("Sopr").SetAsFloat(sopr);
    ds.Post();
    // On errors the recorded states stay as they were, so the next attempt sends the same fields
    // again.
    if (ds.ApplyUpdates(-1) > 0)
        return false;
    // What is stored now is what a next save compares with.
    for (TPriborField &f : fFields)
        f.Loaded = CardFieldState(f.Control);
    fLoadedSopr = sopr;
    return true;
}

void TEditPriborForm::OkBtnClick()
{
    bool stored = false;
    try {
        stored = SavePribor();
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
    // The dialog closes only after a successful save; otherwise it stays open with the input
    // intact for another try.
    if (stored)
        done(1);
    else if (!fTold)
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}

void TEditPriborForm::CancelBtnClick()
{
    done(7);
}
