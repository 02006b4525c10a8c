/*
 * Builds an edit dialog at run time from a book's field list, fills it, checks it and writes it
 * back. The constructor makes one control per entry of fDef.Fields and keeps them in fControls in
 * the same order, so the other methods walk both by one index. Data takes one of three routes: a
 * bound row edited in place, values handed over by the list and stored by one server call, or a
 * read into the book's dataset followed by ApplyUpdates. LoadData and SaveData both pick the route
 * from fBound and StoreArgs, so Bind or SetRow must come before FormShow.
 */
#include "refbooks/RefBookDialog.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "refbooks/FieldBinder.h"
#include "refbooks/ListText.h"
#include "refbooks/RefBookForm.h"
#include "refbooks/RefColourSwatch.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The modifiers are compared for equality, so Ctrl+Shift+Enter does not count as the save key.
bool IsCtrlEnter(const QKeyEvent *k)
{
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::ControlModifier;
}

// Applies with no error limit; the refusal is told by the caller, once, with the book's text.
int ApplyQuietly(TClientDataSet &ds)
{
    // The reporter is a static shared by all datasets, so it is taken away for this one call. The
    // destructor puts it back on every way out, an exception included; otherwise later
    // ApplyUpdates calls would run without a reporter.
    struct TQuiet
    {
        decltype(TClientDataSet::ApplyErrorReporter) saved = std::exchange(TClientDataSet::ApplyErrorReporter, nullptr);
        ~TQuiet() { TClientDataSet::ApplyErrorReporter = std::move(saved); }
    } quiet;
    return ds.ApplyUpdates(-1);
}

// Splitting an empty string would give a list with one empty line, so an empty memo is turned into
// an empty list here. A trailing line break still counts and yields a last, empty line.
QStringList MemoLines(const QPlainTextEdit *m)
{
    const QString t = m->toPlainText();
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}
} // namespace

// Three layouts are possible: pages when a field names a page, otherwise the label grid when a
// field is marked Beside, otherwise one plain form. Pages win, so Beside has no effect in a book
// with pages.
TRefBookDialog::TRefBookDialog(const TRefBookDef &Def, QWidget *Owner, int Id, int Variant)
    : TEditDialog(Owner), Id(Id), fDef(Def), fVariant(Variant)
{
    setObjectName(Def.Name + QStringLiteral("Edit"));
    setWindowTitle(Id == 0 && !Def.NewCaption.isEmpty() ? Def.NewCaption : Def.DialogCaption);
    setProperty("Tag", Variant);
    auto *lay = new QVBoxLayout(this);
    // Fields on pages when the book names pages (a field without one stands on the first).
    QString firstPage;
    // The first non-empty page name in field order is kept: with no page, A and B on three fields,
    // the unnamed one joins A.
    for (const TRefField &f : fDef.Fields)
        if (firstPage.isEmpty())
            firstPage = f.Page;
    QTabWidget *pages = nullptr;
    QHash<QString, QFormLayout *> forms;
    QFormLayout *single = nullptr;
    const bool beside = std::any_of(fDef.Fields.cbegin(), fDef.Fields.cend(), [](const TRefField &f) { return f.Beside; });
    if (firstPage.isEmpty() && beside) {
        lay->addWidget(MakeFieldsGrid(this));
    } else if (firstPage.isEmpty()) {
        single = new QFormLayout;
        lay->addLayout(single);
    } else {
        pages = new QTabWidget(this);
        pages->setObjectName(QStringLiteral("Pages"));
        lay->addWidget(pages);
    }
    // Tabs appear in the order their names first occur, and a later field with a known name joins
    // the existing form.
    for (const TRefField &f : fDef.Fields) {
        if (!pages && !single)
            break; // laid out in the grid
        QFormLayout *form = single;
        if (pages) {
            const QString page = f.Page.isEmpty() ? firstPage : f.Page;
            form = forms.value(page);
            if (!form) {
                auto *w = new QWidget(pages);
                form = new QFormLayout(w);
                forms.insert(page, form);
                pages->addTab(w, page);
            }
        }
        QWidget *c = MakeControl(f);
        fControls << c;
        if (f.Kind == TRefFieldKind::Check)
            form->addRow(QString(), c);
        else
            form->addRow(f.Caption, c);
    }
    // Cancel goes through CancelBtnClick (a refused new entry is removed there).
    btnCancel->disconnect(this);
    // The button's earlier connections to this dialog are cut first, or their handlers would run
    // along with this one on each click.
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    auto *row = ButtonRow();
    lay->addLayout(row);
    // The search is recursive but sees only children that exist now, so it has to follow the
    // creation of the controls.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    resize(420, sizeHint().height());
}

// For fields A, B marked Beside, and C, A takes cells 0 and 1 of row 0, B cells 2 and 3 of the
// same row, and C row 1 with its control stretched over three cells. Controls are appended to
// fControls in field order, as the constructor does for the other layouts.
QWidget *TRefBookDialog::MakeFieldsGrid(QWidget *Parent)
{
    // Label and control per field; a field standing beside the previous one takes the row's
    // third and fourth cells.
    auto *panel = new QWidget(Parent);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = -1;
    for (int i = 0; i < fDef.Fields.size(); ++i) {
        const TRefField &f = fDef.Fields[i];
        QWidget *c = MakeControl(f);
        c->setParent(panel);
        fControls << c;
        // A Beside mark on the very first field has no row to join, as row is still -1, so that
        // field opens row 0.
        const bool right = f.Beside && row >= 0;
        if (!right)
            ++row;
        const bool nextBeside = i + 1 < fDef.Fields.size() && fDef.Fields[i + 1].Beside;
        const int col = right ? 2 : 0;
        // A check box carries its caption itself, so its label cell stays empty.
        if (f.Kind != TRefFieldKind::Check) {
            auto *label = new QLabel(f.Caption, panel);
            label->setBuddy(c);
            grid->addWidget(label, row, col);
        }
        grid->addWidget(c, row, col + 1, 1, right || nextBeside ? 1 : 3);
    }
    return panel;
}

// Creates and names the control of one field; no entry is loaded here. The widget class chosen for
// each kind is a contract: LoadRow, WriteControls and StoreValues use an unchecked static_cast by
// Kind, so a change here has to be repeated there.
QWidget *TRefBookDialog::MakeControl(const TRefField &F)
{
    QWidget *w = nullptr;
    switch (F.Kind) {
    case TRefFieldKind::Edit:
    case TRefFieldKind::Number: {
        auto *e = new QLineEdit(this);
        e->setAlignment(F.Align | Qt::AlignVCenter);
        // The Number setting filters an edit of either kind, while ByKind leaves it to the kind: a
        // Number field is filtered, an Edit field is not.
        const bool filtered = F.Keys == TRefKeys::Number || (F.Keys == TRefKeys::ByKind && F.Kind == TRefFieldKind::Number);
        if (filtered)
            MakeFloatField(e);
        // Clearing the text puts 0 in its place. setText raises textChanged again, but the text is
        // then not empty, so the second pass ends at once.
        if (F.ZeroWhenEmptied)
            connect(e, &QLineEdit::textChanged, e, [e](const QString &t) {
                if (t.isEmpty())
                    e->setText(QStringLiteral("0"));
            });
        w = e;
        break;
    }
    case TRefFieldKind::Digits: {
        auto *e = new QLineEdit(this);
        MakeDigitsField(e);
        w = e;
        break;
    }
    case TRefFieldKind::Memo:
    case TRefFieldKind::ListMemo: {
        auto *m = new QPlainTextEdit(this);
        m->setTabChangesFocus(true);
        m->setFixedHeight(60);
        w = m;
        break;
    }
    case TRefFieldKind::Choice: {
        auto *cb = new QComboBox(this);
        cb->addItems(F.Items);
        w = cb;
        break;
    }
    case TRefFieldKind::Lookup:
        w = new QComboBox(this);
        break;
    case TRefFieldKind::Check:
        w = new QCheckBox(F.Caption, this);
        break;
    case TRefFieldKind::Colour:
        w = new TRefColourSwatch(this);
        break;
    case TRefFieldKind::Date: {
        auto *d = new QDateEdit(QDate::currentDate(), this);
        d->setCalendarPopup(true);
        w = d;
        break;
    }
    case TRefFieldKind::Custom:
        // A custom field without a factory still gets an empty widget, because fControls needs one
        // entry per field. What Create returns is used at once and must not be null.
        w = F.Create ? F.Create(this) : new QWidget(this);
        w->setParent(this);
        break;
    }
    // The name falls back to the caption, the same rule Control uses for its search.
    w->setObjectName(F.Field.isEmpty() ? F.Caption : F.Field);
    return w;
}

// Returns the first match in field order. The caption counts only for a field with no dataset
// name; a field that has one cannot be found by its caption.
QWidget *TRefBookDialog::Control(const QString &Field) const
{
    for (int i = 0; i < fDef.Fields.size(); ++i)
        if (fDef.Fields[i].Field == Field || (fDef.Fields[i].Field.isEmpty() && fDef.Fields[i].Caption == Field))
            return fControls[i];
    return nullptr;
}

// Sees key presses before the child controls do. Returning true keeps the key from them, so
// Ctrl+Enter adds no line break to a memo. Esc is handled here only when a memo receives it and is
// otherwise left to the base class.
bool TRefBookDialog::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if (IsCtrlEnter(k)) {
            btnOkClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier && qobject_cast<QPlainTextEdit *>(Watched)) {
            CancelBtnClick();
            return true;
        }
    }
    return TEditDialog::eventFilter(Watched, Event);
}

void TRefBookDialog::FormShow()
{
    RunShowingErrors([this] { LoadData(); });
}

// Only the address is kept, so the dataset must outlive the dialog. The caller also opens the row
// and puts it into edit state, since SaveBound posts without calling Edit first.
void TRefBookDialog::Bind(TClientDataSet &Row)
{
    fBound = &Row;
}

// Takes the first case that fits: the bound row, defaults for a new entry, the row handed over by
// the list, or a fresh read. The bound row is tested first because its values come from the
// dataset whatever Id says.
void TRefBookDialog::LoadData()
{
    if (fBound) {
        LoadControls(*fBound);
        // The text and check controls write into the row from now on.
        auto *binder = new TFieldBinder(*fBound, this);
        for (int i = 0; i < fDef.Fields.size(); ++i) {
            const TRefField &f = fDef.Fields[i];
            QWidget *w = fControls[i];
            // The kinds bound here are the ones WriteControls leaves out when All is false. The
            // two lists must stay equal, or a kind dropped here alone would not reach the row.
            switch (f.Kind) {
            case TRefFieldKind::Edit: binder->Bind(static_cast<QLineEdit *>(w), f.Field); break;
            case TRefFieldKind::Number: binder->Bind(static_cast<QLineEdit *>(w), f.Field, TFieldBinder::TKind::Number); break;
            case TRefFieldKind::Digits: binder->Bind(static_cast<QLineEdit *>(w), f.Field, TFieldBinder::TKind::Integer); break;
            case TRefFieldKind::Memo: binder->Bind(static_cast<QPlainTextEdit *>(w), f.Field); break;
            case TRefFieldKind::Check: binder->Bind(static_cast<QCheckBox *>(w), f.Field); break;
            default: break;
            }
        }
        return;
    }
    if (Id == 0) {
        // Choices start on their first item, and lookups ask for id 0, which selects the first
        // item unless one with id 0 exists. Initial reaches line edits and memos only.
        for (int i = 0; i < fDef.Fields.size(); ++i) {
            const TRefField &f = fDef.Fields[i];
            QWidget *w = fControls[i];
            if (f.Kind == TRefFieldKind::Choice)
                static_cast<QComboBox *>(w)->setCurrentIndex(f.Items.isEmpty() ? -1 : 0);
            if (f.Kind == TRefFieldKind::Lookup)
                FillLookup(f, static_cast<QComboBox *>(w), 0);
            if (f.Kind == TRefFieldKind::Custom && f.InitNew)
                f.InitNew(w);
            if (!f.Initial.isEmpty()) {
                if (auto *e = qobject_cast<QLineEdit *>(w))
                    e->setText(f.Initial);
                else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
                    m->setPlainText(f.Initial);
            }
        }
        return;
    }
    if (fDef.StoreArgs) {
        // The list passed the row's values: no server read.
        LoadRow(fRow);
        return;
    }
    const TRefBookModes &m = fDef.ModesOf(fVariant);
    TClientDataSet &ds = RefBookDataSet(m.EditSet());
    ds.Close();
    CallRefBook(fDef, Id, m.Read);
    ds.Open();
    // The values are copied out so that the dataset can be closed before LoadRow fills the
    // lookups. RefBookDataSet may give a lookup the same dataset as the entry, and FillLookup
    // closes and reopens whatever it gets.
    QVariantMap row;
    {
        struct TClose
        {
            TClientDataSet &ds;
            ~TClose() { ds.Close(); }
        } close{ds};
        ds.First();
        // With no row returned, the controls keep the state they were created in and no message is
        // shown.
        if (ds.Eof())
            return;
        // Custom controls read the open dataset themselves, since RefBookRowValues leaves them out
        // of the map.
        for (int i = 0; i < fDef.Fields.size(); ++i)
            if (fDef.Fields[i].Kind == TRefFieldKind::Custom && fDef.Fields[i].Load)
                fDef.Fields[i].Load(fControls[i], ds);
        row = RefBookRowValues(fDef, ds);
    }
    // Lookups fill from their own calls once the entry's dataset is closed.
    LoadRow(row);
}

void TRefBookDialog::LoadControls(TClientDataSet &ds)
{
    for (int i = 0; i < fDef.Fields.size(); ++i)
        if (fDef.Fields[i].Kind == TRefFieldKind::Custom && fDef.Fields[i].Load)
            fDef.Fields[i].Load(fControls[i], ds);
    LoadRow(RefBookRowValues(fDef, ds));
}

// A field missing from the map leaves its control untouched, while a field present with a null
// value still goes through its case below.
void TRefBookDialog::LoadRow(const QVariantMap &Row)
{
    for (int i = 0; i < fDef.Fields.size(); ++i) {
        const TRefField &f = fDef.Fields[i];
        QWidget *w = fControls[i];
        if (f.Kind == TRefFieldKind::Custom || !Row.contains(f.Field))
            continue;
        const QVariant v = Row.value(f.Field);
        switch (f.Kind) {
        case TRefFieldKind::Edit: static_cast<QLineEdit *>(w)->setText(v.toString()); break;
        // Fifteen significant digits hide the binary remainder of a double: one tenth shows as 0.1
        // and not 0.10000000000000001. The default locale formats the text, and CheckFields and
        // WriteControls parse it with the same one.
        case TRefFieldKind::Number:
            static_cast<QLineEdit *>(w)->setText(v.isNull() ? QString() : QLocale().toString(v.toDouble(), 'g', 15));
            break;
        case TRefFieldKind::Digits: static_cast<QLineEdit *>(w)->setText(v.isNull() ? QString() : QString::number(v.toInt())); break;
        case TRefFieldKind::Memo: static_cast<QPlainTextEdit *>(w)->setPlainText(v.toString()); break;
        case TRefFieldKind::ListMemo:
            static_cast<QPlainTextEdit *>(w)->setPlainText(LinesFromListText(v.toString()).join(u'\n'));
            break;
        case TRefFieldKind::Choice: {
            auto *cb = static_cast<QComboBox *>(w);
            // ChoiceBase is taken off to get the index: with a base of 1 and three items, 3
            // selects index 2, while 0 and 4 fall outside. A null or outside value selects the
            // first item if FirstWhenUnknown is set, otherwise nothing.
            const int c = v.isNull() ? -1 : v.toInt() - f.ChoiceBase;
            cb->setCurrentIndex(c >= 0 && c < cb->count() ? c : f.FirstWhenUnknown && cb->count() > 0 ? 0 : -1);
            break;
        }
        case TRefFieldKind::Check: static_cast<QCheckBox *>(w)->setChecked(v.toBool()); break;
        case TRefFieldKind::Colour: static_cast<TRefColourSwatch *>(w)->SetColour(v.isNull() ? 0xFFFFFF : v.toInt()); break;
        // A null date leaves the picker on the current day that MakeControl gave it, as a
        // QDateEdit has no empty state.
        case TRefFieldKind::Date:
            if (!v.isNull())
                static_cast<QDateEdit *>(w)->setDate(v.toDateTime().date());
            break;
        case TRefFieldKind::Lookup: FillLookup(f, static_cast<QComboBox *>(w), v.toInt()); break;
        case TRefFieldKind::Custom: break;
        }
    }
}

// Rebuilds the list on each call and keeps the id as item data, which the save methods read back.
void TRefBookDialog::FillLookup(const TRefField &F, QComboBox *Combo, int WantedId)
{
    Combo->clear();
    TClientDataSet &ds = RefBookDataSet(F.Lookup.Dataset);
    ds.Close();
    QVector<TServerArg> args;
    for (const QVariant &v : F.Lookup.Args)
        args << TServerArg(v);
    DM->AppServer(F.Lookup.Method, args);
    ds.Open();
    struct TClose
    {
        TClientDataSet &ds;
        ~TClose() { ds.Close(); }
    } close{ds};
    // An item's index equals the count before it is added: with ids 4, 7 and 9 and 7 wanted, the
    // count is 1 when 7 comes up, so index 1 is selected. Without a match, wanted stays 0.
    int wanted = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int id = ds.FieldByName(F.Lookup.IdField).AsInteger();
        if (id == WantedId)
            wanted = Combo->count();
        Combo->addItem(ds.FieldByName(F.Lookup.CaptionField).AsString(), id);
    }
    // An empty list gives index -1, which CheckFields refuses.
    Combo->setCurrentIndex(Combo->count() > 0 ? wanted : -1);
}

// Returns the text of the first refusal, or an empty string when the fields pass. Focus follows
// the loop, so on a refusal it points at the control concerned; it is reset to null only at the
// end.
QString TRefBookDialog::CheckFields(QWidget *&Focus) const
{
    for (int i = 0; i < fDef.Fields.size(); ++i) {
        const TRefField &f = fDef.Fields[i];
        QWidget *w = fControls[i];
        Focus = w;
        QString text;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            text = e->text();
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            text = m->toPlainText();
        if (f.Kind == TRefFieldKind::Choice) {
            if (!f.RequiredMessage.isEmpty() && static_cast<QComboBox *>(w)->currentIndex() < 0)
                return f.RequiredMessage;
            continue;
        }
        // A lookup needs a selection even if the book gives no RequiredMessage, whereas a choice
        // may then stay open.
        if (f.Kind == TRefFieldKind::Lookup) {
            if (static_cast<QComboBox *>(w)->currentIndex() < 0)
                return !f.RequiredMessage.isEmpty() ? f.RequiredMessage : QStringLiteral("Поле \"%1\": значение не выбрано.").arg(f.Caption);
            continue;
        }
        if (!f.RequiredMessage.isEmpty() && text.trimmed().isEmpty())
            return f.RequiredMessage;
        // A fraction is refused here although the number test below would accept it. A blank is
        // left to that test.
        if (f.Kind == TRefFieldKind::Number && f.WholeNumber && !text.trimmed().isEmpty()) {
            bool ok = false;
            QLocale().toInt(text.trimmed(), &ok);
            if (!ok)
                return !f.NumberMessage.isEmpty() ? f.NumberMessage : QStringLiteral("Поле \"%1\": введено не целое число.").arg(f.Caption);
        }
        // A blank does not parse either, but it is refused only if the book supplies a
        // NumberMessage; otherwise it passes and is saved as zero or null. A Digits value must fit
        // an int, so 3000000000 is refused.
        if (f.Kind == TRefFieldKind::Number || f.Kind == TRefFieldKind::Digits) {
            bool ok = false;
            if (f.Kind == TRefFieldKind::Number)
                QLocale().toDouble(text.trimmed(), &ok);
            else
                text.trimmed().toInt(&ok);
            const bool empty = text.trimmed().isEmpty();
            if (!ok && (!empty || !f.NumberMessage.isEmpty()))
                return !f.NumberMessage.isEmpty() ? f.NumberMessage
                                                  : QStringLiteral("Поле \"%1\": введено не число.").arg(f.Caption);
        }
        if (f.Kind == TRefFieldKind::Custom && f.Check) {
            const QString m = f.Check(w);
            if (!m.isEmpty())
                return m;
        }
    }
    Focus = nullptr;
    return QString();
}

// All is false for the bound row, whose text and check controls are already tied to it, and true
// for a row SaveData has just read. The dataset must be in edit state.
void TRefBookDialog::WriteControls(TClientDataSet &ds, bool All)
{
    for (int i = 0; i < fDef.Fields.size(); ++i) {
        const TRefField &f = fDef.Fields[i];
        QWidget *w = fControls[i];
        const bool bindable = f.Kind == TRefFieldKind::Edit || f.Kind == TRefFieldKind::Number || f.Kind == TRefFieldKind::Digits ||
                              f.Kind == TRefFieldKind::Memo || f.Kind == TRefFieldKind::Check;
        if (bindable && !All)
            continue;
        // This comes before FieldByName, because a custom field may have only a caption and no
        // dataset field.
        if (f.Kind == TRefFieldKind::Custom) {
            if (f.Save)
                f.Save(w, ds);
            continue;
        }
        TField &fld = ds.FieldByName(f.Field);
        switch (f.Kind) {
        case TRefFieldKind::Edit: fld.SetAsString(static_cast<QLineEdit *>(w)->text()); break;
        case TRefFieldKind::Number:
        case TRefFieldKind::Digits: {
            // A blank is stored as 0 or null, depending on EmptyIsZero. The parsing has no error
            // test of its own because CheckFields ran first.
            const QString t = static_cast<QLineEdit *>(w)->text().trimmed();
            if (t.isEmpty())
                f.EmptyIsZero ? fld.SetValue(0) : fld.Clear();
            else if (f.Kind == TRefFieldKind::Number)
                fld.SetAsFloat(QLocale().toDouble(t));
            else
                fld.SetAsInteger(t.toInt());
            break;
        }
        case TRefFieldKind::Memo: fld.SetAsString(static_cast<QPlainTextEdit *>(w)->toPlainText()); break;
        case TRefFieldKind::ListMemo:
            fld.SetAsString(ListTextFromLines(MemoLines(static_cast<QPlainTextEdit *>(w))));
            break;
        // The inverse of LoadRow: index 2 with a base of 1 is stored as 3. With nothing selected
        // the field keeps its old value unless NoneWritesMinusOne is set.
        case TRefFieldKind::Choice: {
            const int index = static_cast<QComboBox *>(w)->currentIndex();
            if (index >= 0)
                fld.SetAsInteger(index + f.ChoiceBase);
            else if (f.NoneWritesMinusOne)
                fld.SetAsInteger(-1);
            break;
        }
        case TRefFieldKind::Check: fld.SetAsBoolean(static_cast<QCheckBox *>(w)->isChecked()); break;
        case TRefFieldKind::Colour: fld.SetAsInteger(static_cast<TRefColourSwatch *>(w)->Colour()); break;
        case TRefFieldKind::Date: fld.SetAsDateTime(static_cast<QDateEdit *>(w)->date().startOfDay()); break;
        case TRefFieldKind::Lookup: fld.SetAsInteger(static_cast<QComboBox *>(w)->currentData().toInt()); break;
        case TRefFieldKind::Custom: break;
        }
    }
}

// Posts and applies the row the calling form opened. The dataset stays open on both outcomes,
// since closing it is that form's task.
bool TRefBookDialog::SaveBound()
{
    TClientDataSet &ds = *fBound;
    WriteControls(ds, false);
    const int rowId = ds.FieldByName(QStringLiteral("Id")).AsInteger();
    ds.Post();
    const int errors = ApplyQuietly(ds);
    if (errors > 0) {
        // The row goes back into editing with the user's values; the server's reason follows.
        const QStringList why = ds.LastApplyErrors();
        ds.Edit();
        ShowMessage(why.isEmpty() ? fDef.SaveFailedMessage : fDef.SaveFailedMessage + u'\n' + why.join(u'\n'));
        return false;
    }
    Id = rowId;
    if (fDef.AfterSave)
        fDef.AfterSave(Id, ds);
    return true;
}

// Nothing is sent until CheckFields passes. Each refusal returns false, which keeps the dialog
// open with the input in its controls for another try.
bool TRefBookDialog::SaveData()
{
    QWidget *focus = nullptr;
    const QString refusal = CheckFields(focus);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        if (fDef.CheckThenSaveFailed)
            ShowMessage(fDef.SaveFailedMessage);
        if (focus)
            focus->setFocus();
        return false;
    }
    if (fBound)
        return SaveBound();
    if (fDef.StoreArgs)
        return StoreValues();
    const TRefBookModes &m = fDef.ModesOf(fVariant);
    TClientDataSet &ds = RefBookDataSet(m.EditSet());
    ds.Close();
    // The first save of a new entry finds both ids 0 and runs the New mode. If that opens row 57
    // and the save is then refused, fNewId stays 57, so the next OK reads 57 instead of creating a
    // second entry.
    const int target = Id != 0 ? Id : fNewId;
    CallRefBook(fDef, target, target != 0 ? m.Read : m.New);
    ds.Open();
    ds.First();
    if (ds.Eof()) {
        ds.Close();
        ShowMessage(fDef.SaveFailedMessage);
        return false;
    }
    const int rowId = ds.FieldByName(QStringLiteral("Id")).AsInteger();
    // Noted before the row is written, so that an error from here on still leaves the entry known
    // to CancelBtnClick for removal.
    if (target == 0)
        fNewId = rowId;
    ds.Edit();
    WriteControls(ds, true);
    ds.Post();
    const int errors = ApplyQuietly(ds);
    if (errors > 0) {
        // The book's text, then the server's reason; the input stays in the dialog.
        const QStringList why = ds.LastApplyErrors();
        ds.Close();
        ShowMessage(why.isEmpty() ? fDef.SaveFailedMessage : fDef.SaveFailedMessage + u'\n' + why.join(u'\n'));
        return false;
    }
    // The saved id becomes the dialog's own, and fNewId is cleared, or a later cancel would delete
    // the saved entry.
    Id = rowId;
    fNewId = 0;
    // The callback below still sees the open dataset; it closes on return, even if the callback
    // throws.
    struct TCloseAfter
    {
        TClientDataSet &ds;
        ~TCloseAfter() { ds.Close(); }
    } close{ds};
    if (fDef.AfterSave)
        fDef.AfterSave(Id, ds);
    return true;
}

// Collects the controls into a map keyed by field name and lets StoreArgs turn it into the
// arguments of one call. No dataset takes part, and Id is left alone, so a new entry still has Id
// 0 afterwards. Custom fields enter the map with an invalid value.
bool TRefBookDialog::StoreValues()
{
    QVariantMap values;
    for (int i = 0; i < fDef.Fields.size(); ++i) {
        const TRefField &f = fDef.Fields[i];
        QWidget *w = fControls[i];
        QVariant v;
        switch (f.Kind) {
        case TRefFieldKind::Edit: v = static_cast<QLineEdit *>(w)->text(); break;
        case TRefFieldKind::Memo: v = static_cast<QPlainTextEdit *>(w)->toPlainText(); break;
        case TRefFieldKind::ListMemo: v = ListTextFromLines(MemoLines(static_cast<QPlainTextEdit *>(w))); break;
        case TRefFieldKind::Number:
        case TRefFieldKind::Digits: {
            const QString t = static_cast<QLineEdit *>(w)->text().trimmed();
            if (t.isEmpty())
                v = f.EmptyIsZero ? QVariant(0) : QVariant();
            else if (f.Kind == TRefFieldKind::Digits || f.WholeNumber)
                v = QLocale().toInt(t);
            else
                v = QLocale().toDouble(t);
            break;
        }
        case TRefFieldKind::Choice: {
            const int index = static_cast<QComboBox *>(w)->currentIndex();
            // No selection is passed on as -1, whatever NoneWritesMinusOne says, since there is no
            // old field value to leave in place.
            v = index >= 0 ? index + f.ChoiceBase : -1;
            break;
        }
        case TRefFieldKind::Check: v = static_cast<QCheckBox *>(w)->isChecked(); break;
        case TRefFieldKind::Colour: v = static_cast<TRefColourSwatch *>(w)->Colour(); break;
        case TRefFieldKind::Date: v = static_cast<QDateEdit *>(w)->date().startOfDay(); break;
        case TRefFieldKind::Lookup: v = static_cast<QComboBox *>(w)->currentData(); break;
        case TRefFieldKind::Custom: break;
        }
        values.insert(f.Field, v);
    }
    const TRefBookModes &m = fDef.ModesOf(fVariant);
    QVector<TServerArg> args;
    for (const QVariant &a : fDef.StoreArgs(Id, Id != 0 ? m.Read : m.New, values))
        args << TServerArg(a);
    const QVariant answer = DM->AppServer(fDef.Method, args);
    // Without a StoreRefusal the answer is not examined and the save counts as done; with one, an
    // empty text means accepted.
    if (fDef.StoreRefusal) {
        const QString refusal = fDef.StoreRefusal(answer);
        if (!refusal.isEmpty()) {
            ShowMessage(refusal);
            return false;
        }
    }
    return true;
}

// ok turns true only when SaveData runs to its end and reports success, so an error on the way
// does not close the dialog as accepted.
void TRefBookDialog::btnOkClick()
{
    bool ok = false;
    RunShowingErrors([&] { ok = SaveData(); });
    if (ok)
        accept();
}

void TRefBookDialog::CancelBtnClick()
{
    if (fBound && (fBound->State() == TDataSetState::dsEdit || fBound->State() == TDataSetState::dsInsert))
        fBound->Cancel();
    if (fNewId > 0) {
        // The id is cleared before the call, so a second cancel does not ask for the same deletion
        // again, even if this one fails.
        const int id = std::exchange(fNewId, 0);
        RunShowingErrors([&] { CallRefBook(fDef, id, fDef.ModesOf(fVariant).Delete); });
    }
    // The base version is named explicitly: this class's reject calls CancelBtnClick, and a plain
    // call would recurse without end.
    QDialog::reject();
}

// QDialog calls reject for Esc and for the window's close button, so both take the same clean-up
// path as the Cancel button.
void TRefBookDialog::reject()
{
    CancelBtnClick();
}
