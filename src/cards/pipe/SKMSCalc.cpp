/*
 * Computes a line's total local resistance as the sum of coefficient times count over a list of
 * fittings read from the server. The constructor loads the list with zero counts, so FromString
 * can fill them only afterwards, and ToString turns them back into text for the caller. Recount is
 * the one place that computes the total, and loading, typing a count, adding, deleting and a
 * finished in-place edit lead to it. Changes to captions and coefficients go to the server at once
 * and cancelling the dialog does not undo them, while the counts live only in the form. CanEdit
 * has to be set before the form is shown, because showEvent applies it to the controls.
 */
#include "cards/pipe/SKMSCalc.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kBadKoef(255, 170, 170);

void MarkBad(QLineEdit *Edit, bool Bad)
{
    QPalette pal = Edit->palette();
    // The normal colour comes from the style's standard palette, not from the edit's own, which
    // may already hold the red of an earlier call.
    pal.setColor(QPalette::Base, Bad ? kBadKoef : Edit->style()->standardPalette().color(QPalette::Base));
    Edit->setPalette(pal);
}

} // namespace

TSKMSCalcForm::TSKMSCalcForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("SKMSCalcForm"));
    setWindowTitle(QStringLiteral("Калькулятор СКМС"));
    setFixedWidth(465);
    setMinimumHeight(135);
    auto *top = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    // These widths repeat the fixed ones in AddRow (30, 260, 65, 75); change both together or the
    // headings drift off their columns. Their sum of 430 leaves 35 of the form's 465 for margins,
    // spacing and the scroll bar.
    const std::pair<const char *, int> heads[] = {{"", 30}, {"Наименование", 260}, {"Значение", 65}, {"Количество", 75}};
    for (const auto &[text, width] : heads) {
        auto *l = new QLabel(QString::fromUtf8(text), this);
        l->setFixedWidth(width);
        header->addWidget(l);
    }
    top->addLayout(header);
    RecordsSB = new QScrollArea(this);
    RecordsSB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RecordsSB->setWidgetResizable(true);
    RecordsSB->setFocusPolicy(Qt::StrongFocus);
    auto *inner = new QWidget(RecordsSB);
    RowsLayout = new QVBoxLayout(inner);
    RowsLayout->setContentsMargins(0, 0, 0, 0);
    RowsLayout->setSpacing(0);
    // The stretch stays the last layout item and pushes the rows to the top; AddRow relies on it
    // being there.
    RowsLayout->addStretch();
    RecordsSB->setWidget(inner);
    top->addWidget(RecordsSB, 1);

    NewRecordPanel = new QWidget(this);
    auto *nr = new QHBoxLayout(NewRecordPanel);
    nr->setContentsMargins(0, 0, 0, 0);
    AddRecBtn = new QToolButton(NewRecordPanel);
    AddRecBtn->setText(QStringLiteral("+"));
    AddRecBtn->setToolTip(QStringLiteral("Добавить новую запись"));
    NewCapRecEdit = new QLineEdit(QStringLiteral("Новая запись"), NewRecordPanel);
    NewKoefRecEdit = new QLineEdit(QStringLiteral("0"), NewRecordPanel);
    NewKoefRecEdit->installEventFilter(this);
    nr->addWidget(AddRecBtn);
    nr->addWidget(NewCapRecEdit, 1);
    nr->addWidget(NewKoefRecEdit);
    top->addWidget(NewRecordPanel);

    auto *bottom = new QHBoxLayout;
    SpeedButton1 = new QPushButton(QStringLiteral("Отмена"), this);
    SpeedButton1->setToolTip(QStringLiteral("Отменить вычисления и закрыть форму"));
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setToolTip(QStringLiteral("Записать полученный результат  в СКМС участка"));
    // Without this a dialog makes its push buttons respond to Enter, and Enter typed in a count
    // could close the form.
    for (QPushButton *b : {SpeedButton1, OkBtn})
        b->setAutoDefault(false);
    ItogEdit = new QLineEdit(QStringLiteral("0"), this);
    ItogEdit->setReadOnly(true);
    bottom->addWidget(SpeedButton1);
    bottom->addWidget(OkBtn);
    bottom->addStretch();
    bottom->addWidget(ItogEdit);
    top->addLayout(bottom);

    // Cancel ends with 7 and OkBtnClick with 6, which is how a caller can tell whether to take the
    // result.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { done(7); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(AddRecBtn, &QToolButton::clicked, this, [this] { AddRecBtnClick(); });

    TClientDataSet &ds = DM->cdsDop;
    // The shared dataset is closed before the request and opened after it to read the new answer;
    // the closer shuts it again when the constructor ends, even by an exception.
    ds.Close();
    DM->AppServer(QStringLiteral("SKMS"), {0, QString(), 0, 0});
    ds.Open();
    TCloseOnExit closer{ds};
    for (ds.First(); !ds.Eof(); ds.Next())
        AddRow(ds.FieldByName("Id").AsInteger(), ds.FieldByName("Cap").AsString(), ds.FieldByName("KMS").AsString(), QStringLiteral("0"));
    Recount();
}

void TSKMSCalcForm::AddRow(int Id, const QString &Cap, const QString &Koef, const QString &Count)
{
    TSKMSRow r;
    r.Id = Id;
    r.Panel = new QWidget(RecordsSB->widget());
    r.Panel->setFixedHeight(25);
    auto *l = new QHBoxLayout(r.Panel);
    l->setContentsMargins(0, 0, 0, 0);
    r.DelRecBtn = new QToolButton(r.Panel);
    r.DelRecBtn->setText(QStringLiteral("X"));
    r.DelRecBtn->setToolTip(QStringLiteral("Удалить текущую запись"));
    r.DelRecBtn->setFixedWidth(30);
    r.CaptionEdit = new QLineEdit(Cap, r.Panel);
    r.CaptionEdit->setToolTip(Cap);
    r.CaptionEdit->setFixedWidth(260);
    r.KoefEdit = new QLineEdit(Koef, r.Panel);
    r.KoefEdit->setToolTip(Koef);
    r.KoefEdit->setFixedWidth(65);
    r.ValueEdit = new QLineEdit(Count, r.Panel);
    r.ValueEdit->setFixedWidth(75);
    // Only digits can be typed as a count, and an empty text also matches, so Recount has to cope
    // with an empty count. The validator does not check text set by code, as in FromString.
    r.ValueEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), r.ValueEdit));
    for (QLineEdit *e : {r.CaptionEdit, r.KoefEdit}) {
        e->setReadOnly(true);
        e->installEventFilter(this);
    }
    l->addWidget(r.DelRecBtn);
    l->addWidget(r.CaptionEdit);
    l->addWidget(r.KoefEdit);
    l->addWidget(r.ValueEdit);
    // The index before the last item puts the row above the closing stretch, so rows keep the
    // order in which they were added.
    RowsLayout->insertWidget(RowsLayout->count() - 1, r.Panel);
    r.DelRecBtn->setVisible(CanEdit);
    // The button remembers the record's id and not its position, since positions shift when an
    // earlier row is deleted.
    const int id = Id;
    connect(r.DelRecBtn, &QToolButton::clicked, this, [this, id] { DeleteBtnClick(id); });
    connect(r.ValueEdit, &QLineEdit::textChanged, this, [this] { Recount(); });
    Rows << r;
}

// Finds the row that owns an edit by comparing pointers, and gives null for an edit outside the
// rows, such as NewKoefRecEdit. The result points into Rows, so it must not be kept across an
// addition or a removal.
TSKMSRow *TSKMSCalcForm::RowOf(const QWidget *Edit)
{
    for (TSKMSRow &r : Rows)
        if (r.CaptionEdit == Edit || r.KoefEdit == Edit || r.ValueEdit == Edit)
            return &r;
    return nullptr;
}

bool TSKMSCalcForm::ReadKoef(const QString &Text, double &Value)
{
    QString t = Text.trimmed();
    const QString sep = QLocale().decimalPoint();
    // Both separators become the one of the current locale before parsing: where that is a comma,
    // "1.5" and "1,5" both read as 1.5. An empty text is not a number here, so callers that accept
    // a blank coefficient test for it first.
    t.replace(QLatin1Char('.'), sep).replace(QLatin1Char(','), sep);
    bool ok = false;
    Value = QLocale().toDouble(t, &ok);
    return ok && std::isfinite(Value);
}

bool TSKMSCalcForm::Recount()
{
    double total = 0;
    QStringList bad;
    for (const TSKMSRow &r : Rows) {
        const QString k = r.KoefEdit->text().trimmed(), n = r.ValueEdit->text().trimmed();
        double koef = 0;
        // A blank coefficient counts as readable and adds nothing; only text that is not a number
        // makes the row bad.
        const bool readable = k.isEmpty() || ReadKoef(k, koef);
        // Called for good rows too, so that the red goes away once a coefficient has been
        // corrected.
        MarkBad(r.KoefEdit, !readable);
        if (!readable) {
            bad << r.CaptionEdit->text();
            continue;
        }
        if (k.isEmpty() || n.isEmpty())
            continue;
        // For example, 0.5 with count 4 and 1.2 with count 2 give 2 + 2.4 = 4.4. Bad rows are left
        // out, so the total shown beside a red row covers the other rows only.
        total += koef * n.toInt();
    }
    FBadKoef = !bad.isEmpty();
    ItogEdit->setText(QLocale().toString(total, 'g', 15));
    return bad.isEmpty();
}

void TSKMSCalcForm::FromString(const QString &Str)
{
    if (Str.trimmed().isEmpty())
        return;
    // From "3=2, x=1, 5" only the first pair is used: "x" is not an id and "5" has no equals sign.
    // Rows that the text does not name keep their present counts.
    for (const QString &pair : Str.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        bool ok = false;
        const int id = pair.left(eq).trimmed().toInt(&ok);
        if (!ok)
            continue;
        for (TSKMSRow &r : Rows)
            if (r.Id == id)
                r.ValueEdit->setText(pair.mid(eq + 1).trimmed());
    }
    // Setting a count recounts by itself only if the text really changes, so this call covers the
    // case where nothing did.
    Recount();
}

QString TSKMSCalcForm::ToString() const
{
    QStringList out;
    for (const TSKMSRow &r : Rows) {
        const QString n = r.ValueEdit->text();
        if (n != QLatin1String("0") && !n.isEmpty())
            out << QStringLiteral("%1=%2").arg(r.Id).arg(n);
    }
    return out.join(QStringLiteral(", "));
}

void TSKMSCalcForm::OkBtnClick()
{
    // The form stays open while a coefficient is unreadable, so an incomplete total is never
    // confirmed. The names are gathered again here because Recount reports only success or
    // failure.
    if (!Recount()) {
        QStringList names;
        for (const TSKMSRow &r : Rows) {
            double k = 0;
            if (!r.KoefEdit->text().trimmed().isEmpty() && !ReadKoef(r.KoefEdit->text(), k))
                names << QStringLiteral("\"%1\"").arg(r.CaptionEdit->text());
        }
        ShowMessage(QStringLiteral("Некорректное значение коэффициента в записи %1: итог не записан.").arg(names.join(QStringLiteral(", "))));
        return;
    }
    done(6);
}

void TSKMSCalcForm::showEvent(QShowEvent *Event)
{
    // The constructor ran while CanEdit was still false, so the rows it made have hidden delete
    // buttons until this point.
    NewRecordPanel->setVisible(CanEdit);
    for (TSKMSRow &r : Rows)
        r.DelRecBtn->setVisible(CanEdit);
    QDialog::showEvent(Event);
    // The flag comes from the latest Recount, normally the one over the freshly loaded list; the
    // message follows the base call so that the form's own show handling is done first.
    if (FBadKoef) {
        QStringList names;
        for (const TSKMSRow &r : Rows) {
            double k = 0;
            if (!r.KoefEdit->text().trimmed().isEmpty() && !ReadKoef(r.KoefEdit->text(), k))
                names << QStringLiteral("\"%1\"").arg(r.CaptionEdit->text());
        }
        ShowMessage(QStringLiteral("Не удается прочитать коэффициент записи %1.").arg(names.join(QStringLiteral(", "))));
    }
}

void TSKMSCalcForm::AddRecBtnClick()
{
    if (!CanEdit || !ShowRequest(QStringLiteral("Добавить новую запись?")))
        return;
    double k = 0;
    // The coefficient is checked before the server call, so a bad one creates no record and the
    // typed text stays for correction.
    if (!ReadKoef(NewKoefRecEdit->text(), k)) {
        ShowMessage(QStringLiteral("Некорректное значение коэффициента!"));
        NewKoefRecEdit->setFocus();
        return;
    }
    DM->cdsDop.Close();
    // The last argument selects the action: 0 lists, 1 adds, 2 changes, 3 deletes. The add call
    // returns the new record's id, which later edits and the deletion of this row depend on.
    const int id = DM->AppServer(QStringLiteral("SKMS"), {0, NewCapRecEdit->text(), k, 1}).toInt();
    AddRow(id, NewCapRecEdit->text(), NewKoefRecEdit->text(), QStringLiteral("0"));
    NewCapRecEdit->setText(QStringLiteral("Новая запись"));
    NewKoefRecEdit->setText(QStringLiteral("0"));
    Recount();
}

void TSKMSCalcForm::DeleteBtnClick(int Id)
{
    if (!CanEdit || !ShowRequest(QStringLiteral("Удалить текущую запись?")))
        return;
    DM->cdsDop.Close();
    DM->AppServer(QStringLiteral("SKMS"), {Id, QString(), 1, 3});
    for (int i = 0; i < Rows.size(); ++i)
        if (Rows[i].Id == Id) {
            // The click being handled comes from a button inside this panel, so the panel may be
            // destroyed only after the handler has returned.
            Rows[i].Panel->deleteLater();
            Rows.remove(i);
            break;
        }
    Recount();
}

void TSKMSCalcForm::BeginEdit(QLineEdit *Edit)
{
    // An edit already open is left alone; otherwise a second double click would overwrite the
    // saved text with a half-typed one and Esc could no longer restore the original.
    if (!CanEdit || !Edit->isReadOnly())
        return;
    FEditing = Edit;
    FEditText = Edit->text();
    Edit->setReadOnly(false);
    Edit->setFocus();
}

void TSKMSCalcForm::EndEdit(QLineEdit *Edit, bool Restore)
{
    if (Edit != FEditing)
        return;
    // Cleared before anything else, because moving the focus away below sends FocusOut to the same
    // edit; that nested call then finds no open edit and returns, so the change is not stored
    // twice.
    FEditing = nullptr;
    Edit->setReadOnly(true);
    TSKMSRow *r = RowOf(Edit);
    // An unchanged text costs no server call.
    if (Restore || !r || Edit->text() == FEditText) {
        Edit->setText(FEditText);
        RecordsSB->setFocus();
        return;
    }
    double k = 0;
    if (Edit == r->KoefEdit && !ReadKoef(Edit->text(), k)) {
        Edit->setText(FEditText);
        RecordsSB->setFocus();
        ShowMessage(QStringLiteral("Некорректное значение коэффициента!"));
        return;
    }
    QString cap = r->CaptionEdit->text(), koef = r->KoefEdit->text();
    int id = r->Id;
    try {
        // Both texts of the row are sent although only one was edited. The tooltip follows only
        // after the call succeeds; on an error the old text returns, and the recount below then
        // works with what is shown.
        DM->AppServer(QStringLiteral("SKMS"), {VarRef(id), VarRef(cap), VarRef(koef), 2});
        Edit->setToolTip(Edit->text());
    } catch (const ETextError &e) {
        Edit->setText(FEditText);
        ShowMessage(e.Text());
    }
    Recount();
    RecordsSB->setFocus();
}

bool TSKMSCalcForm::eventFilter(QObject *Watched, QEvent *Event)
{
    auto *edit = qobject_cast<QLineEdit *>(Watched);
    if (!edit)
        return false;
    if (Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        const QString text = key->text();
        // The coefficient edits take digits, "-", the decimal separator and editing keys.
        const bool koefEdit = edit == NewKoefRecEdit || (RowOf(edit) && RowOf(edit)->KoefEdit == edit);
        // Only single printable characters are judged, so Backspace and the like pass. Pasted text
        // is not stopped here, and ReadKoef remains the real check before storing.
        if (koefEdit && !edit->isReadOnly() && text.size() == 1 && text[0].isPrint() && !text[0].isDigit() && text != QLatin1String("-")
            && text != QLocale().decimalPoint())
            return true;
        // Consuming the key keeps Esc from also reaching the dialog, which would close the whole
        // form.
        if (edit == FEditing && key->key() == Qt::Key_Escape) {
            EndEdit(edit, true);
            return true;
        }
        if (edit == FEditing && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            EndEdit(edit, false);
            return true;
        }
        return false;
    }
    if (Event->type() == QEvent::MouseButtonDblClick && RowOf(edit)) {
        BeginEdit(edit);
        return true;
    }
    // Leaving the edit stores the change as Enter does. False is returned so that the edit still
    // processes its own loss of focus.
    if (Event->type() == QEvent::FocusOut && edit == FEditing) {
        EndEdit(edit, false);
        return false;
    }
    return false;
}
