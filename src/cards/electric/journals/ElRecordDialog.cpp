/*
 * Turns a table of control descriptions into a form and carries one record between that form and
 * the server. The constructor builds the widgets, FormShow fetches an existing record and
 * remembers what the controls then show, and btnOkClick creates or reopens the record, writes the
 * differences and applies them. Each server call comes before the dataset is opened, because the
 * call chooses what Open delivers. By default the dialogs share one dataset of the data module, so
 * it is closed before each use.
 */
#include "cards/electric/journals/ElRecordDialog.h"
#include "model/elements/NetEdge.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/WindowPlace.h"
#include "platform/core/TextError.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The header's extern declaration gives this constant external linkage; without that include a
// const would stay local to this file.
const QString kElSaveError = QStringLiteral("Ошибка сохранения!");

TElRecordDialog::TElRecordDialog(QWidget *Parent, const QString &Caption, const QVector<TElControl> &Controls)
    : TEditDialog(Parent), fControls(Controls)
{
    setWindowTitle(Caption);
    setModal(true);
    btnOk->setObjectName(QStringLiteral("OkBtn"));
    btnOk->setToolTip(QStringLiteral("Закрыть форму с сохранением изменений"));
    btnCancel->setObjectName(QStringLiteral("CancelBtn"));
    btnCancel->setToolTip(QStringLiteral("Закрыть не сохраняя изменения"));
    // Drops whatever connections the button already has to this dialog, so that a click ends only
    // in result 2.
    disconnect(btnCancel, nullptr, this, nullptr);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
    fMain = new QVBoxLayout(this);
    fForm = new QFormLayout;
    fMain->addLayout(fForm);
    const QDateTime now = QDateTime::currentDateTime();
    for (const TElControl &c : fControls) {
        QWidget *w = nullptr;
        switch (c.Kind) {
        case TElCtl::DateTime:
        case TElCtl::Date: {
            auto *e = new QDateTimeEdit(this);
            e->setCalendarPopup(true);
            e->setDisplayFormat(c.Kind == TElCtl::Date ? QLocale().dateFormat(QLocale::ShortFormat) : QStringLiteral("dd.MM.yyyy HH:mm"));
            // Parts the display does not show are cut off, so that no hidden value is stored:
            // 14:37:52 becomes 14:37:00, and a plain date starts at midnight.
            e->setDateTime(c.Kind == TElCtl::Date ? QDateTime(now.date(), QTime(0, 0)) : QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
            w = e;
            break;
        }
        case TElCtl::Edit: w = new QLineEdit(this); break;
        case TElCtl::Memo: {
            auto *m = new QPlainTextEdit(this);
            m->setMinimumHeight(60);
            m->installEventFilter(this);
            w = m;
            break;
        }
        case TElCtl::Check: w = new QCheckBox(QString::fromUtf8(c.Label), this); break;
        case TElCtl::Choice: {
            auto *cb = new QComboBox(this);
            cb->addItems(c.Items);
            // A combo box selects its first item when items are added; clearing that keeps a new
            // record from taking a choice nobody made.
            cb->setCurrentIndex(-1);
            w = cb;
            break;
        }
        }
        // Every kind needs a case above, since w is used here without a check. The name is also
        // the key of fWidgets and fLoaded, so it must be unique within a table: a duplicate would
        // replace the earlier widget.
        w->setObjectName(QLatin1String(c.Name));
        fWidgets.insert(QLatin1String(c.Name), w);
        if (c.Kind == TElCtl::Check)
            fForm->addRow(w);
        else
            fForm->addRow(QString::fromUtf8(c.Label), w);
    }
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    // The stretch, line and buttons end fMain, so a derived dialog that appends to fMain lands
    // below the buttons, while rows added to fForm stay above them.
    fMain->addStretch();
    fMain->addWidget(bevel);
    auto *row = new QHBoxLayout;
    row->addWidget(btnCancel);
    row->addStretch();
    row->addWidget(btnOk);
    fMain->addLayout(row);
}

TElJournalDialog::TElJournalDialog(QWidget *Parent, const QString &Caption, const QString &Method, const QVector<TElControl> &Controls)
    : TElRecordDialog(Parent, Caption, Controls), fMethod(Method)
{
}

QVector<TServerArg> TElJournalDialog::Args(int RecId, int Mode) const
{
    // The order is positional. Editing record 15 of parent 7 on a line, with no object set, sends
    // 15, 7, -1, the current object's id and 2.
    return {RecId, IdParent, IdSchem, ObjectArg(), Mode};
}

QWidget *TElRecordDialog::Control(const QString &Name) const
{
    return fWidgets.value(Name);
}

int TElRecordDialog::ObjectArg() const
{
    return IdObject > 0 ? IdObject : CurrentObjectId();
}

TClientDataSet &TElRecordDialog::RecordSet() const
{
    return DM->cdsSpisok;
}

bool TElRecordDialog::eventFilter(QObject *Watched, QEvent *Event)
{
    // Memos take Enter; Ctrl+Enter saves from them too.
    if (Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::ControlModifier) {
            btnOkClick();
            // Returning true keeps the key from the memo, so saving adds no line break to the
            // text.
            return true;
        }
    }
    return TEditDialog::eventFilter(Watched, Event);
}

// The casts are unchecked: Kind must be the one the widget was built with, which holds while both
// come from the same fControls row.
QVariant TElRecordDialog::ValueOf(QWidget *Control, TElCtl Kind)
{
    switch (Kind) {
    case TElCtl::DateTime:
    case TElCtl::Date: return static_cast<QDateTimeEdit *>(Control)->dateTime();
    case TElCtl::Edit: return static_cast<QLineEdit *>(Control)->text();
    case TElCtl::Memo: return static_cast<QPlainTextEdit *>(Control)->toPlainText();
    case TElCtl::Check: return static_cast<QCheckBox *>(Control)->isChecked();
    case TElCtl::Choice: return static_cast<QComboBox *>(Control)->currentIndex();
    }
    return QVariant();
}

void TElRecordDialog::Show(QWidget *Control, TElCtl Kind, const QVariant &Value)
{
    switch (Kind) {
    case TElCtl::DateTime:
    case TElCtl::Date:
        // An empty date leaves the picker as it was.
        if (Value.toDateTime().isValid())
            static_cast<QDateTimeEdit *>(Control)->setDateTime(Value.toDateTime());
        break;
    case TElCtl::Edit: static_cast<QLineEdit *>(Control)->setText(Value.toString()); break;
    case TElCtl::Memo: static_cast<QPlainTextEdit *>(Control)->setPlainText(Value.toString()); break;
    case TElCtl::Check: static_cast<QCheckBox *>(Control)->setChecked(Value.toBool()); break;
    case TElCtl::Choice: {
        // A value beyond the items (or none) shows no selection.
        auto *cb = static_cast<QComboBox *>(Control);
        // A null would convert to 0 and select the first item, hence the separate test.
        const int i = Value.isNull() ? -1 : Value.toInt();
        cb->setCurrentIndex(i >= 0 && i < cb->count() ? i : -1);
        break;
    }
    }
}

void TElRecordDialog::LoadControls(TClientDataSet &Set)
{
    for (const TElControl &c : fControls) {
        QWidget *w = fWidgets.value(QLatin1String(c.Name));
        Show(w, c.Kind, Set.FieldByName(QLatin1String(c.Field)).Value());
        // The value is read back from the control, not taken from the field. An empty date leaves
        // the current time showing and an unknown choice shows as -1; remembered this way, neither
        // counts as a change to be written.
        fLoaded.insert(QLatin1String(c.Name), ValueOf(w, c.Kind));
    }
}

void TElRecordDialog::WriteControls(TClientDataSet &Set, bool New)
{
    for (const TElControl &c : fControls) {
        const QString name = QLatin1String(c.Name);
        const QVariant v = ValueOf(fWidgets.value(name), c.Kind);
        // A record created by this dialog has nothing in fLoaded, so the contains test makes a
        // retry after a failed SaveMore write every control again.
        if (!New && fLoaded.contains(name) && fLoaded.value(name) == v)
            continue;
        TField &f = Set.FieldByName(QLatin1String(c.Field));
        if (c.Kind == TElCtl::DateTime || c.Kind == TElCtl::Date)
            f.SetAsDateTime(v.toDateTime());
        else if (c.Kind == TElCtl::Check)
            f.SetAsBoolean(v.toBool());
        else if (c.Kind == TElCtl::Choice)
            f.SetAsInteger(v.toInt());
        else
            f.SetAsString(v.toString());
    }
}

void TElRecordDialog::FormShow()
{
    CenterOnScreen(this);
    if (Id <= 0) {
        // For a new record the dataset is passed on without being opened here, so LoadOwn must
        // look at Id before it reads fields.
        LoadOwn(RecordSet());
        return;
    }
    TClientDataSet &set = RecordSet();
    set.Close();
    TCloseOnExit closer{set};
    DM->AppServer(Method(), ReadArgs());
    set.Open();
    LoadControls(set);
    LoadOwn(set);
}

void TElRecordDialog::btnOkClick()
{
    if (!CheckOwn())
        return;
    // Kept in a variable because Id changes below, while WriteControls, WriteOwn and SaveMore
    // still need to know that the record began as new.
    const bool isNew = Id == 0;
    TClientDataSet &set = RecordSet();
    set.Close();
    bool created = false;
    // Takes back what a failed first save created, so that a retry makes one record.
    const auto dropNew = [&] {
        if (!created)
            return;
        // A failing removal is swallowed so that it cannot replace the error that led here; Id
        // goes back to 0 either way.
        try {
            DM->AppServer(Method(), Args(Id, DeleteMode()));
        } catch (...) {
        }
        Id = 0;
    };
    bool stored = false;
    try {
        // The guard lives only inside the try block, so it is gone before dropNew calls the server
        // or SaveMore runs.
        TCloseOnExit closer{set};
        if (isNew) {
            DM->AppServer(Method(), Args(0, NewMode()));
            // Set only once the call has returned: if creating throws, there is nothing to remove.
            created = true;
        } else {
            DM->AppServer(Method(), Args(Id, EditMode()));
        }
        set.Open();
        if (set.IsEmpty())
            throw ETextError(QStringLiteral("Запись не найдена на сервере."));
        set.Edit();
        // Taken before anything is written, so that dropNew can name the record if a write, Post
        // or the apply fails.
        Id = set.FieldByName("Id").AsInteger();
        WriteControls(set, isNew);
        WriteOwn(set, isNew);
        set.Post();
        stored = ApplyUpdatesOrShow(set, kElSaveError);
    } catch (...) {
        dropNew();
        throw;
    }
    // A refused apply comes back as false and not as an exception, so the new record is taken back
    // here as well.
    if (!stored) {
        dropNew();
        return;
    }
    // The record stands; further rows that fail keep the dialog open for a retry that edits it.
    if (!SaveMore(isNew))
        return;
    done(SavedResult());
}
