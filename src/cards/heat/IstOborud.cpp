/*
 * Runs one dialog for five kinds of heat source equipment from descriptions instead of separate
 * forms. IstOborKinds holds the table columns, dialog fields and request base of each kind. The
 * constructor makes a widget for each field and keeps it in Controls under the field's name;
 * FormShow fills the widgets from the record and OkBtnClick writes them back, both walking the
 * same field list. An Id below 1 means a new record, whose row is requested at saving. The record
 * travels through cdsSpisok and the fuel list through cdsDop, so both can be open at once.
 */
#include "cards/heat/IstOborud.h"
#include "cards/common/VLPassportForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>

namespace {

using F = TOborFieldKind;
using C = TOborColumnKind;

// The literals hold Cyrillic text, hence the UTF-8 conversion; Latin-1 would garble them. The
// order is kept, and it matters, since an item's position is what gets stored.
QStringList Items(std::initializer_list<const char *> Texts)
{
    QStringList out;
    for (const char *t : Texts)
        out << QString::fromUtf8(t);
    return out;
}

// Name is both the dataset field and the key in Controls, so it must be unique within a kind. A
// Preselect of -1 leaves a combo box without a choice in a new record.
TOborField Field(const char *Name, const char *Control, const char *Label, F Kind, QStringList List = {}, int Preselect = -1)
{
    return {QString::fromLatin1(Name), QString::fromLatin1(Control), QString::fromUtf8(Label), Kind, List, Preselect};
}

// Plain text is the default kind; OborCellText applies the other kinds when a cell is shown. List
// serves the Item kind alone.
TOborColumn Column(const char *Caption, const char *Name, C Kind = C::Text, QStringList List = {})
{
    return {QString::fromUtf8(Caption), QString::fromLatin1(Name), Kind, List};
}

} // namespace

// Built once at the first call and kept until the program ends, so the returned reference stays
// valid.
const QVector<TIstOborKind> &IstOborKinds()
{
    static const QVector<TIstOborKind> kinds = [] {
        // These lists are shared by a table column and a dialog field, so both decode a stored
        // number alike: 2 is "паровой" in either place. Append new items at the end; inserting or
        // reordering would change what saved records say.
        const QStringList kotelTip = Items({"не задано", "водогрейный", "паровой"});
        const QStringList tankTip = Items({"металлический", "металический с изоляцией", "подземный"});
        const QStringList prokl = Items({"в тоннеле", "канальная", "в помещении", "воздушная"});
        // The size is fixed here and the entries are assigned by index, so a further kind needs a
        // larger number as well as its own block.
        QVector<TIstOborKind> k(5);
        // The leading number is the request base: base + 1 opens one record and base + 2 asks for
        // a new one, here 1 and 2. Of the two fixed lists without a shared table column, the
        // burner type starts with no choice and the blowdown type with its first item.
        k[0] = {0, QStringLiteral("TEditKotelForm"), QStringLiteral("Котел"), QStringLiteral("Котлы"), QStringLiteral("KotelVST"),
                {Column("Станционный №", "StanNum"), Column("Марка", "Marka"), Column("Тип", "Tip", C::Item, kotelTip),
                 Column("Регистр. №", "RegNum"), Column("Заводской №", "ZavNum"), Column("Дата изг.", "DataIzg"),
                 Column("Дата посл. рем.", "DataRem")},
                {Field("ZavNum", "ZNumberEdit", "Заводской №", F::Text), Field("Marka", "MarkaEdit", "Марка", F::Text),
                 Field("StanNum", "SNumberEdit", "Станционный №", F::Text), Field("Tip", "TipCBox", "Тип", F::List, kotelTip),
                 Field("RegNum", "RNumberEdit", "Регистрационный №", F::Text), Field("IdToplivo", "ToplivoCB", "Топливо", F::Fuel),
                 Field("ForsTip", "ForsunkiTipCB", "Тип форсунок", F::List, Items({"паровые", "механические", "воздушные"})),
                 Field("ProduvType", "ProduvTypeCB", "Тип продувки", F::List, Items({"непрерывная", "периодическая", "обе"}), 0),
                 Field("DataIzg", "DIEdit", "Дата изготовления", F::Text), Field("DataNVO", "DNVOEdit", "Дата НВО", F::Text),
                 Field("DataGI", "DGIEdit", "Дата гидр. испытания", F::Text),
                 Field("RDo12_O", "RashodDo12_OtopEdit", "Расход на горячую растопку в отопительный период", F::Number),
                 Field("RDo12_N", "RashodDo12_NeotopEdit", "Расход на горячую растопку в неотопительный период", F::Number),
                 Field("RPosle12_O", "RashodPosle12_OtopEdit", "Расход на холодную растопку в отопительный период", F::Number),
                 Field("RPosle12_N", "RashodPosle12_NeotopEdit", "Расход на холодную растопку в неотопительный период", F::Number),
                 Field("Q5", "Q5Edit", "Средняя потеря тепловой энергии всеми элементами котлоагрегатов в окружающую среду, %", F::Number),
                 Field("Proizv", "Q_paspEdit", "Выработка  тепловой  энергии  по паспортной характеристике, Гкал/ч", F::Number),
                 Field("DataRem", "RemDateEdit", "Дата последнего капитального ремонта", F::Text),
                 Field("RemInfo", "RemInfoMemo", "Краткая характеристика ремонта", F::Memo)}};
        // The personnel flag appears twice in different forms: a star in the table and a check box
        // in the dialog, both reading nonzero as yes. With base 10 the requests are 11 and 12.
        k[1] = {10, QStringLiteral("TEditRoomForm"), QStringLiteral("Помещение"), QStringLiteral("Помещения"), QStringLiteral("RoomsVST"),
                {Column("Наименование", "Name"), Column("С персоналом", "WithPerson", C::Star),
                 Column("Требуемая температура в помещении, °С ", "Temp", C::Number), Column("Объем помещения, м3", "Vol", C::Number)},
                {Field("Name", "CapEdit", "Наименование", F::Text), Field("WithPerson", "WithPersonsCB", "С персоналом", F::Check),
                 Field("Temp", "TempEdit", "Требуемая температура в помещении, °С ", F::Number),
                 Field("Vol", "VolumeEdit", "Объем помещения, м3", F::Number)}};
        k[2] = {20, QStringLiteral("TEditBakForm"), QStringLiteral("Бак"), QStringLiteral("Баки"), QStringLiteral("BaksVST"),
                {Column("Наименование", "Name"), Column("Норма  плотности теплового потока через поверхность, ккал/м2ч", "q", C::Number),
                 Column("Площадь поверхности, м2", "F", C::Number), Column("Температура воды, °С ", "Tg", C::Number)},
                {Field("Name", "CapEdit", "Наименование", F::Text),
                 Field("q", "qEdit", "Норма  плотности теплового потока через поверхность бака, ккал/м2ч", F::Number),
                 Field("F", "FEdit", "Площадь поверхности бака, м2", F::Number),
                 Field("Tg", "TgEdit", "Температура воды в баке, °С ", F::Number)}};
        // Base 30 gives requests 31 and 32. The preselected type 0 matters for a new record; for a
        // stored one FormShow sets the box from the field, or clears it when the value does not
        // fit the list.
        k[3] = {30, QStringLiteral("TEditTankStorForm"), QStringLiteral("Резервуар хранения"), QStringLiteral("Резервуары хранения"),
                QStringLiteral("TankStorsVST"),
                {Column("Наименование", "Name"), Column("Тип", "Tip", C::Item, tankTip),
                 Column("Площадь поверхности охлаждения, м2", "F", C::Number), Column("Ёмкость, м3", "V", C::Number),
                 Column("Коэфф. теплопередачи стенок, ккал/(м2*ч*°C)", "K", C::Number)},
                {Field("Name", "CapEdit", "Наименование", F::Text), Field("Tip", "TipCB", "Тип", F::List, tankTip, 0),
                 Field("IdToplivo", "ToplivoCB", "Топливо", F::Fuel),
                 Field("F", "FEdit", "Площадь поверхности охлаждения  резервуара,  м2", F::Number),
                 Field("V", "VEdit", "Ёмкость резервуара, м3", F::Number),
                 Field("K", "KEdit", "Коэфф. теплопередачи стенок резервуара, ккал/(м2*ч*°C)", F::Number)}};
        // The laying type is stored as a position in prokl: 1 shows as "канальная" in the table
        // and in the dialog.
        k[4] = {40, QStringLiteral("TEditMazProvForm"), QStringLiteral("Мазутопровод"), QStringLiteral("Мазутопроводы"), QStringLiteral("MazProvsVST"),
                {Column("Наименование", "Name"), Column("Тип прокладки", "Prokladka", C::Item, prokl), Column("Длина, м", "L", C::Number),
                 Column("Диаметр, мм", "D", C::Number), Column("Удельные тепловые потери, МКал/(ч*м)", "q", C::Number)},
                {Field("Name", "CapEdit", "Наименование", F::Text), Field("Prokladka", "ProklTipCB", "Тип проклаки", F::List, prokl, 0),
                 Field("L", "LEdit", "Длина, м", F::Number), Field("D", "DEdit", "Диаметр, мм", F::Number),
                 Field("q", "qTPEdit", "Удельные тепловые потери, МКал/(ч*м)", F::Number)}};
        return k;
    }();
    return kinds;
}

// Turns a stored value into the text of a table cell, in the form the column's kind asks for.
// Numbers use the user's locale with up to fifteen significant digits, and a null number stays
// blank instead of showing 0.
QString OborCellText(const TOborColumn &Column, const QVariant &Value)
{
    switch (Column.Kind) {
    case TOborColumnKind::Number:
        return Value.isNull() ? QString() : QLocale().toString(Value.toDouble(), 'g', 15);
    case TOborColumnKind::Item: {
        bool ok = false;
        const int i = Value.toInt(&ok);
        // Blank for null, for a value that is no integer and for a position outside the list. With
        // three items, 1 gives the second and 3 gives an empty text. The null test is needed
        // because null would otherwise risk being read as position 0.
        return ok && !Value.isNull() && i >= 0 && i < Column.Items.size() ? Column.Items[i] : QString();
    }
    case TOborColumnKind::Star:
        // A null converts to 0 and so shows no star.
        return Value.toInt() != 0 ? QStringLiteral("*") : QString();
    case TOborColumnKind::Text:
        break;
    }
    return Value.toString();
}

// Makes the widgets from the field list and fixes the pairing of field kind and widget class.
// FormShow and OkBtnClick cast without checking on the strength of that pairing, so a change of
// class here must be made in both.
TIstOborudForm::TIstOborudForm(QWidget *Owner, const TIstOborKind &_Kind) : QDialog(Owner), Kind(_Kind)
{
    setObjectName(Kind.Window);
    setWindowTitle(Kind.Caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    for (const TOborField &f : Kind.Fields) {
        QWidget *w = nullptr;
        switch (f.Kind) {
        case TOborFieldKind::Text:
        case TOborFieldKind::Number: {
            auto *e = new QLineEdit(this);
            if (f.Kind == TOborFieldKind::Number) {
                TVLPassportForm::FloatField(e);
                // A new record starts with zeros; FormShow replaces them when a stored record is
                // opened.
                e->setText(QStringLiteral("0"));
            }
            w = e;
            break;
        }
        case TOborFieldKind::List:
        case TOborFieldKind::Fuel: {
            auto *b = new QComboBox(this);
            b->addItems(f.Items);
            // Must follow addItems, since Qt selects the first item when an empty box is filled;
            // setting -1 afterwards brings back "no choice". A fuel box is still empty here and
            // gets its items in FormShow, as they come from the server.
            b->setCurrentIndex(f.Preselect);
            w = b;
            break;
        }
        case TOborFieldKind::Check:
            w = new QCheckBox(this);
            break;
        case TOborFieldKind::Memo:
            w = new QPlainTextEdit(this);
            w->setMaximumHeight(70);
            break;
        }
        w->setObjectName(f.Control);
        // From here on the widget is found by its field name; there are no separate members for
        // the individual edits.
        Controls.insert(f.Field, w);
        form->addRow(f.Label, w);
    }
    top->addLayout(form);
    auto *bottom = new QHBoxLayout;
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    // Without this, Enter in an edit would press one of the buttons. Saving from the keyboard
    // takes Ctrl with Enter instead.
    for (QPushButton *b : {CancelBtn, OkBtn})
        b->setAutoDefault(false);
    bottom->addWidget(CancelBtn);
    bottom->addStretch();
    bottom->addWidget(OkBtn);
    top->addLayout(bottom);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // Qt treats the main Enter key and the one on the keypad as different keys, so each needs its
    // own shortcut.
    for (QKeySequence keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { OkBtnClick(); });
}

// Loads the record at the first show, when the caller has had time to set the ids after
// construction. Text errors are caught here because exceptions must not pass through Qt's event
// handling.
void TIstOborudForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (fShown)
        return;
    // Set before loading, so a later show event neither overwrites what the user typed nor repeats
    // a load that failed.
    fShown = true;
    try {
        FormShow();
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
}

// Each item carries the fuel's id as its data, and the save reads that and not the position, so
// the order of the list is free to change. The first item stands for id 0, no fuel.
void TIstOborudForm::FillToplivo(QComboBox *Box, int Wanted)
{
    Box->clear();
    Box->addItem(QStringLiteral("Не задано"), 0);
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("Toplivo"), {0, 1});
    ds.Open();
    TCloseOnExit closer{ds};
    // findData gives -1 for an id that is not in the list, and OkBtnClick skips the field at -1;
    // that is how an unknown fuel survives a save.
    for (ds.First(); !ds.Eof(); ds.Next())
        Box->addItem(ds.FieldByName("Caption").AsString(), ds.FieldByName("Id").AsInteger());
    // A fuel the book lacks is shown as no choice (and kept by a save).
    Box->setCurrentIndex(Wanted == 0 ? 0 : Box->findData(Wanted));
}

void TIstOborudForm::FormShow()
{
    // A new record has nothing to read, so the other widgets keep the defaults from the
    // constructor. The fuel boxes are filled even so, because they have no items until then.
    if (Id < 1) {
        for (const TOborField &f : Kind.Fields)
            if (f.Kind == TOborFieldKind::Fuel)
                FillToplivo(static_cast<QComboBox *>(Controls[f.Field]), 0);
        return;
    }
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    // The request selects the record that the following Open reads, so the order of close, request
    // and open must hold. For a tank with base 20 the last argument is 21.
    DM->AppServer(QStringLiteral("IstOborud"), {IdObject, IdIstok, Id, Kind.Base + 1});
    ds.Open();
    TCloseOnExit closer{ds};
    for (const TOborField &f : Kind.Fields) {
        QWidget *w = Controls[f.Field];
        const TField &v = ds.FieldByName(f.Field);
        switch (f.Kind) {
        case TOborFieldKind::Text:
            static_cast<QLineEdit *>(w)->setText(v.AsString());
            break;
        case TOborFieldKind::Number:
            static_cast<QLineEdit *>(w)->setText(QLocale().toString(v.AsFloat(), 'g', 15));
            break;
        case TOborFieldKind::List: {
            auto *b = static_cast<QComboBox *>(w);
            const int i = v.IsNull() ? -1 : v.AsInteger();
            // A null or a position outside the list leaves the box without a choice: in a list of
            // three, 0 to 2 are selected and 3 is not.
            b->setCurrentIndex(i >= 0 && i < b->count() ? i : -1);
            break;
        }
        case TOborFieldKind::Fuel:
            // The fuel list reads cdsDop; the row stays open in cdsSpisok.
            FillToplivo(static_cast<QComboBox *>(w), v.AsInteger());
            break;
        case TOborFieldKind::Check:
            static_cast<QCheckBox *>(w)->setChecked(v.AsInteger() != 0);
            break;
        case TOborFieldKind::Memo:
            static_cast<QPlainTextEdit *>(w)->setPlainText(v.AsString());
            break;
        }
    }
}

// Saves in two passes: the numbers are parsed first into a map, then the record is opened and
// filled. The dialog closes only after the update is accepted; otherwise it stays open with the
// entries as typed.
void TIstOborudForm::OkBtnClick()
{
    // Every number first: nothing is written while one is no number.
    QMap<QString, double> numbers;
    for (const TOborField &f : Kind.Fields) {
        if (f.Kind != TOborFieldKind::Number)
            continue;
        auto *e = static_cast<QLineEdit *>(Controls[f.Field]);
        bool ok = false;
        const QString t = e->text().trimmed();
        const double v = t.isEmpty() ? 0 : QLocale().toDouble(t, &ok);
        // An empty text counts as 0 and leaves ok false, so the parse result is tested for
        // nonempty text alone. The finite test also stops texts that parse to infinity or NaN.
        if ((!t.isEmpty() && !ok) || !std::isfinite(v)) {
            ShowMessage(QStringLiteral("Некорректное значение поля \"%1\"!").arg(f.Label.trimmed()));
            e->setFocus();
            return;
        }
        numbers.insert(f.Field, v);
    }
    TClientDataSet &ds = DM->cdsSpisok;
    try {
        ds.Close();
        // The new id is kept in the member at once. If a later step fails and the user presses OK
        // again, the second branch reopens that row instead of requesting another one.
        if (Id < 1)
            Id = DM->AppServer(QStringLiteral("IstOborud"), {IdObject, IdIstok, 0, Kind.Base + 2}).toInt();
        else
            DM->AppServer(QStringLiteral("IstOborud"), {IdObject, IdIstok, Id, Kind.Base + 1});
        ds.Open();
        TCloseOnExit closer{ds};
        // No row came back for the id, so there is nothing to edit; the guard closes the dataset
        // on this return as well.
        if (ds.IsEmpty()) {
            ShowMessage(QStringLiteral("Проблемы с записью данных"));
            return;
        }
        Id = ds.FieldByName("Id").AsInteger();
        ds.Edit();
        // Writes the fields whether or not they changed, except a fuel box without a choice.
        // Columns that are not in the field list are not assigned here.
        for (const TOborField &f : Kind.Fields) {
            QWidget *w = Controls[f.Field];
            TField &v = ds.FieldByName(f.Field);
            switch (f.Kind) {
            case TOborFieldKind::Text:
                v.SetAsString(static_cast<QLineEdit *>(w)->text());
                break;
            case TOborFieldKind::Number:
                // Uses the value checked in the first pass, so no text is parsed once editing has
                // begun.
                v.SetAsFloat(numbers[f.Field]);
                break;
            case TOborFieldKind::List:
                // A box without a choice is stored as -1, which FormShow again shows as no choice.
                v.SetAsInteger(static_cast<QComboBox *>(w)->currentIndex());
                break;
            case TOborFieldKind::Fuel: {
                auto *b = static_cast<QComboBox *>(w);
                // currentData holds the fuel's id. With no choice the field is not assigned, so
                // the stored fuel stays.
                if (b->currentIndex() >= 0)
                    v.SetAsInteger(b->currentData().toInt());
                break;
            }
            case TOborFieldKind::Check:
                v.SetAsInteger(static_cast<QCheckBox *>(w)->isChecked() ? 1 : 0);
                break;
            case TOborFieldKind::Memo:
                v.SetAsString(static_cast<QPlainTextEdit *>(w)->toPlainText());
                break;
            }
        }
        // Post ends the edit within the dataset; ApplyUpdates then sends the change on, so it has
        // to come second. A result below 1 is taken as success.
        ds.Post();
        if (ds.ApplyUpdates(-1) < 1) {
            accept();
            return;
        }
        ShowMessage(QStringLiteral("Проблемы с записью данных"));
    } catch (const ETextError &e) {
        // Errors from the request or the dataset end here and leave the dialog open, so the user
        // can try again without typing the values anew.
        ShowMessage(e.Text());
    }
}

void TIstOborudForm::CancelBtnClick()
{
    reject();
}
