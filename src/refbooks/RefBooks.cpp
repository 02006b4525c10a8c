/*
 * Keeps a process-wide table of books by name and serves windows, rows and picks from it. An entry
 * holds either a definition, shown through TRefBookForm, or a factory with an optional row source;
 * callers branch on which one is set. Registration has to come before use, because an unknown name
 * is answered with false, null or no rows. Combo box refills go through RefBookRows, so both kinds
 * of book fill a card alike.
 */
#include "refbooks/RefBooks.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "refbooks/RefBookForm.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <memory>

namespace {
struct TRefBookEntry
{
    std::shared_ptr<TRefBookDef> Def; // list-and-dialog books
    TRefBookFactory Factory;          // windows of another kind
    QString MdiName;
    TRefBookRowsFn Rows;              // their rows for the cards
};

// The table is built on first call, so registering during static initialisation works whatever the
// order of the source files.
QHash<QString, TRefBookEntry> &Books()
{
    static QHash<QString, TRefBookEntry> books;
    return books;
}

// The pointer leads into the hash and holds only until a book is registered or removed.
const TRefBookEntry *EntryOf(const QString &Name)
{
    auto it = Books().constFind(Name);
    return it == Books().constEnd() ? nullptr : &it.value();
}
} // namespace

void RegisterRefBook(const TRefBookDef &Def)
{
    Books()[Def.Name] = TRefBookEntry{std::make_shared<TRefBookDef>(Def), nullptr, QString(), nullptr};
}

void RegisterRefBookWindow(const QString &Name, TRefBookFactory Factory, const QString &MdiName, TRefBookRowsFn Rows)
{
    Books()[Name] = TRefBookEntry{nullptr, std::move(Factory), MdiName, std::move(Rows)};
}

void UnregisterRefBook(const QString &Name)
{
    Books().remove(Name);
}

bool RefBookRegistered(const QString &Name)
{
    return EntryOf(Name) != nullptr;
}

const TRefBookDef *RefBookDef(const QString &Name)
{
    const TRefBookEntry *e = EntryOf(Name);
    return e ? e->Def.get() : nullptr;
}

bool RefBookEditable(const TRefBookDef &Def)
{
    return GetAccType(Def.Key(), 0) == 2;
}

bool ShowRefBook(const QString &Name, QWidget *Owner, int Variant)
{
    const TRefBookEntry *e = EntryOf(Name);
    if (!e)
        return false;
    if (e->Def) {
        // A copy keeps the window's definition alive even if the book is registered again or
        // dropped while exec runs its event loop.
        const TRefBookDef def = *e->Def;
        RunShowingErrors([&] {
            TRefBookForm f(def, Owner, Variant);
            f.exec();
        });
        return true;
    }
    const TRefBookFactory factory = e->Factory;
    if (!e->MdiName.isEmpty()) {
        // True means the name is known, not that a window appeared: it is also returned when
        // OpenMDIForm is unset or an error was shown.
        if (MainServices.OpenMDIForm)
            RunShowingErrors([&] {
                MainServices.OpenMDIForm(e->MdiName, [&](QWidget *o) -> QWidget * { return factory(o, Variant); });
            });
        return true;
    }
    RunShowingErrors([&] {
        std::unique_ptr<QDialog> d(factory(Owner, Variant));
        if (d)
            d->exec();
    });
    return true;
}

QVector<TRefBookRow> RefBookRows(const QString &Name, int Variant)
{
    QVector<TRefBookRow> rows;
    const TRefBookEntry *e = EntryOf(Name);
    // A registered row source answers by itself; a factory book without one has no definition
    // either and ends with no rows.
    if (e && e->Rows)
        return e->Rows(Variant);
    const TRefBookDef *def = RefBookDef(Name);
    if (!def)
        return rows;
    const TRefBookModes &m = def->ModesOf(Variant);
    TClientDataSet &ds = RefBookDataSet(m.Dataset);
    ds.Close();
    CallRefBook(*def, 0, m.List);
    ds.Open();
    struct TClose
    {
        TClientDataSet &ds;
        ~TClose() { ds.Close(); }
    } close{ds};
    // A caption column past the end, such as 3 with three columns, leaves the captions empty while
    // ids and fields are still read.
    const TRefColumn *cap = def->CaptionColumn < def->Columns.size() ? &def->Columns[def->CaptionColumn] : nullptr;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TRefBookRow r;
        for (int i = 0; i < ds.FieldCount(); ++i) {
            TField &f = ds.Fields(i);
            r.Fields.insert(f.FieldName(), f.AsVariant());
        }
        r.Id = r.Fields.value(QStringLiteral("Id")).toInt();
        // A computed caption reads the dataset's current row, so it has to be taken before Next.
        if (cap)
            r.Caption = cap->Value ? cap->Value(ds).toString() : r.Fields.value(cap->Field).toString();
        rows << r;
    }
    return rows;
}

void EditRefBookList(const QString &Name, QWidget *Owner, QComboBox *Combo, const QString &FirstItem, int Variant)
{
    if (!RefBookRegistered(Name) || !Combo)
        return;
    // No choice (a stored id the list lacked) stays no choice: an untouched list writes nothing.
    const QVariant remembered = Combo->currentIndex() >= 0 ? Combo->currentData() : QVariant();
    ShowRefBook(Name, Owner, Variant);
    // Looked up afresh, since the registry may have changed while the window was open. A book that
    // offers no rows leaves the combo box as it was instead of emptying it.
    const TRefBookEntry *e = EntryOf(Name);
    if (!e || (!e->Def && !e->Rows))
        return;
    RunShowingErrors([&] { FillRefBookList(Name, Combo, FirstItem, remembered, Variant); });
}

void FillRefBookList(const QString &Name, QComboBox *Combo, const QString &FirstItem, const QVariant &Wanted, int Variant)
{
    // Read before the clear, so a server error leaves the old items and selection in place.
    const QVector<TRefBookRow> rows = RefBookRows(Name, Variant);
    Combo->clear();
    if (!FirstItem.isEmpty())
        Combo->addItem(FirstItem, 0);
    for (const TRefBookRow &r : rows)
        Combo->addItem(r.Caption, r.Id);
    // With a first item and rows 5 and 8, Wanted 8 selects index 2; Wanted 9 gives -1, no
    // selection.
    Combo->setCurrentIndex(Wanted.isValid() ? Combo->findData(Wanted) : -1);
}

bool PickRefBookRow(const QString &Name, QWidget *Owner, int &Id, QString &Caption, int Variant)
{
    const TRefBookDef *def = RefBookDef(Name);
    if (!def)
        return false;
    bool picked = false;
    const TRefBookDef copy = *def;
    RunShowingErrors([&] {
        // The callback is built before the form exists, so it reaches the form through this
        // pointer, set before exec.
        TRefBookForm *form = nullptr;
        TRefBookForm f(copy, Owner, Variant, [&](int PickedId, const QString &PickedCaption) {
            Id = PickedId;
            Caption = PickedCaption;
            picked = true;
            form->accept();
        });
        form = &f;
        const int wanted = Id;
        // Single shot: later refills must not pull the focus back to the id given on entry. Id is
        // copied first because a pick overwrites it.
        QObject::connect(&f, &TRefBookForm::Filled, &f, [&f, wanted] { f.FocusId(wanted); }, Qt::SingleShotConnection);
        f.exec();
    });
    return picked;
}

QWidget *OpenRefBookPicker(const QString &Name, QWidget *Owner, TRefBookPick OnPick)
{
    const TRefBookDef *def = RefBookDef(Name);
    if (!def || !Owner)
        return nullptr;
    // Owned by Owner: closing the owner destroys the picker, which then calls nobody.
    auto *f = new TRefBookForm(*def, Owner, 0, std::move(OnPick));
    // Closing the window also deletes it, so the returned pointer is good only while the picker is
    // open.
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->setModal(false);
    f->show();
    return f;
}
