#pragma once
// The family of the electric journals' record dialogs: a modal dialog built from a table of
// controls (label, control, field), which reads its record on show (Id above 0) and on "Готово"
// writes the fields the user changed (all of them for a new record) through the dialog's server
// calls. A refused or failed save keeps the dialog open with the input; a record that the failed
// save had just created is removed again and Id goes back to 0, so that a retry makes one record.
// Ctrl+Enter saves from every control, memos included; Esc cancels (result 2).
#include "shell/dialogs/EditDialog.h"
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QFormLayout;
class QVBoxLayout;
class TClientDataSet;
class TServerArg;

// The kinds of controls of a record dialog.
enum class TElCtl
{
    DateTime, // "dd.MM.yyyy HH:mm", the current date and time for a new record
    Date,     // the short date, today for a new record
    Edit,     // one line of text
    Memo,     // several lines
    Check,    // a Boolean
    Choice    // a fixed list, written as the item index (-1 without selection)
};

struct TElControl
{
    const char *Label;
    const char *Name;
    TElCtl Kind;
    const char *Field;
    QStringList Items = {}; // Choice
};

class TElRecordDialog : public TEditDialog
{
public:
    TElRecordDialog(QWidget *Parent, const QString &Caption, const QVector<TElControl> &Controls);

    int Id = 0;       // the record; 0 for a new one, the stored id after a save
    int IdParent = 0; // the owning element or line
    int IdSchem = 0;  // 0 schematic element, -1 electric line, else the internal scheme
    int IdObject = 0; // the object; 0 or below: the current one

    // The control of a table row by its name; none for an unknown name.
    QWidget *Control(const QString &Name) const;

    void FormShow() override;
    void btnOkClick() override;
    void reject() override { done(2); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

    // The object the calls name (IdObject, else the current object).
    int ObjectArg() const;
    // The dataset the record is read into and written from.
    virtual TClientDataSet &RecordSet() const;
    // The calls: read the record, position it for writing (new: create it), remove a new one.
    virtual QVector<TServerArg> Args(int RecId, int Mode) const = 0;
    virtual QVector<TServerArg> ReadArgs() const { return Args(Id, ReadMode()); }
    virtual QString Method() const = 0;
    virtual int ReadMode() const { return 2; }
    virtual int EditMode() const { return 2; }
    virtual int NewMode() const { return 1; }
    virtual int DeleteMode() const { return 3; }
    // The result of a stored save.
    virtual int SavedResult() const { return 1; }
    // A dialog's own part of the load, after the table's controls; the record set is open.
    virtual void LoadOwn(TClientDataSet &) {}
    // Checks before any server call; false stops the save (the dialog tells why).
    virtual bool CheckOwn() { return true; }
    // Writes the dialog's own values into the record in edit state (New: every value).
    virtual void WriteOwn(TClientDataSet &, bool) {}
    // After the record's apply succeeded: further rows (the test's measurements); false when they
    // failed (the dialog then stays open).
    virtual bool SaveMore(bool) { return true; }

    // Writes the table's controls that differ from the load (all of them for a new record).
    void WriteControls(TClientDataSet &Set, bool New);
    void LoadControls(TClientDataSet &Set);
    static QVariant ValueOf(QWidget *Control, TElCtl Kind);
    static void Show(QWidget *Control, TElCtl Kind, const QVariant &Value);

    QVBoxLayout *fMain;
    QFormLayout *fForm;
    QVector<TElControl> fControls;
    QHash<QString, QWidget *> fWidgets;
    QHash<QString, QVariant> fLoaded; // the values the load showed, by control name
};

// The dialogs of damages, defects, switchings and service: Method (Id, IdParent, IdSchem,
// IdObject, Mode).
class TElJournalDialog : public TElRecordDialog
{
public:
    TElJournalDialog(QWidget *Parent, const QString &Caption, const QString &Method, const QVector<TElControl> &Controls);

protected:
    QVector<TServerArg> Args(int RecId, int Mode) const override;
    QString Method() const override { return fMethod; }

private:
    QString fMethod;
};

// The text "Ошибка сохранения!" of the journal dialogs.
extern const QString kElSaveError;
