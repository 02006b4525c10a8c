/*
 * Shows a reference book as a grid with buttons to add, edit, delete and pick rows, and holds the
 * helpers that turn dataset rows into cell values, texts and sort order. FillGrid calls the server
 * in the List mode and stores typed values in the nodes; the grid's callbacks make text and
 * colours from them on demand. Editing runs a TRefBookDialog either on its own or bound to a row
 * opened here, and an accepted dialog is followed by a refill. A refill destroys the nodes, so
 * rows are found again by id and not by pointer.
 */
#include "refbooks/RefBookForm.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "refbooks/RefBookDialog.h"
#include "refbooks/RefBooks.h"
#include "schematic/widgets/SearchVST.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QDate>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The fill of the focused row.
const QColor kFocusedRow(159, 255, 215);

// A column's Value function wins over its Field. A missing or null field gives an empty value of
// the column's type, so later code needs no null case: a null float sorts and shows as 0.
QVariant ColumnValue(const TRefColumn &c, TClientDataSet &ds)
{
    if (c.Value)
        return c.Value(ds);
    TField *f = ds.FindField(c.Field);
    if (!f || f->IsNull())
        switch (c.Kind) {
        case TRefColKind::Text: return QString();
        case TRefColKind::Float: return 0.0;
        case TRefColKind::Mark: return false;
        case TRefColKind::Date: return QDate();
        default: return 0;
        }
    switch (c.Kind) {
    case TRefColKind::Text: return f->AsString();
    case TRefColKind::Float: return f->AsFloat();
    case TRefColKind::Mark: return f->AsBoolean();
    case TRefColKind::Date: return f->AsDateTime().date();
    case TRefColKind::Integer:
    case TRefColKind::Colour:
    case TRefColKind::Code: return f->AsInteger();
    }
    return QVariant();
}
} // namespace

// ArgsOf decides which arguments a mode takes and in what order. The answer is handed back unread;
// DelBtnClick uses it to detect a refusal.
QVariant CallRefBook(const TRefBookDef &Def, int Id, int Mode)
{
    const QVariantList a = Def.ArgsOf(Id, Mode);
    QVector<TServerArg> args;
    for (const QVariant &v : a)
        args << TServerArg(v);
    return DM->AppServer(Def.Method, args);
}

// Inside a QDialog a push button is auto-default, so Enter could press it; switching that off
// leaves Enter to the window.
QPushButton *RefBookButton(QWidget *Parent, const QString &Text, const QString &Hint, const char *Name)
{
    auto *b = new QPushButton(Text, Parent);
    b->setToolTip(Hint);
    b->setObjectName(QString::fromLatin1(Name));
    b->setAutoDefault(false);
    return b;
}

// Copies a row into a map that stays valid after the dataset closes. A field the dataset lacks
// gets no key, and LoadRow then skips its control, while a null number, choice, colour or date is
// kept as an invalid value under its key.
QVariantMap RefBookRowValues(const TRefBookDef &Def, TClientDataSet &Row)
{
    QVariantMap out;
    for (const TRefField &f : Def.Fields) {
        TField *fld = f.Kind == TRefFieldKind::Custom ? nullptr : Row.FindField(f.Field);
        if (!fld)
            continue;
        QVariant v;
        switch (f.Kind) {
        case TRefFieldKind::Edit:
        case TRefFieldKind::Memo:
        case TRefFieldKind::ListMemo: v = fld->AsString(); break;
        case TRefFieldKind::Number: v = fld->IsNull() ? QVariant() : QVariant(fld->AsFloat()); break;
        case TRefFieldKind::Digits:
        case TRefFieldKind::Colour: v = fld->IsNull() ? QVariant() : QVariant(fld->AsInteger()); break;
        case TRefFieldKind::Choice: v = fld->IsNull() ? QVariant() : QVariant(fld->AsInteger()); break;
        case TRefFieldKind::Lookup: v = fld->AsInteger(); break;
        case TRefFieldKind::Check: v = fld->AsBoolean(); break;
        case TRefFieldKind::Date: v = fld->IsNull() ? QVariant() : QVariant(fld->AsDateTime()); break;
        case TRefFieldKind::Custom: break;
        }
        out.insert(f.Field, v);
    }
    return out;
}

// An unknown name falls back to cdsDop, so a list, an entry and a lookup can end up sharing one
// dataset. Don't count on its rows after another load has run.
TClientDataSet &RefBookDataSet(const QString &Name)
{
    TClientDataSet *ds = DM->FindDataSet(Name);
    return ds ? *ds : DM->cdsDop;
}

// A value is stored under its column's position, so the text and compare functions must be given
// the same Columns in the same order.
void SetRefBookRow(TTreeGrid *Grid, TTreeNode *Node, const QVector<TRefColumn> &Columns, TClientDataSet &Row)
{
    for (int c = 0; c < Columns.size(); ++c)
        Grid->SetValue(Node, c, ColumnValue(Columns[c], Row));
}

// Serves display, hints, captions and text sorting alike. A null node or a column outside the list
// yields an empty string. A colour cell has no text because the style callback paints it.
QString RefBookCellText(const QVector<TRefColumn> &Columns, TTreeNode *Node, int Column)
{
    if (!Node || Column < 0 || Column >= Columns.size())
        return QString();
    const TRefColumn &c = Columns[Column];
    const QVariant v = Node->Value(Column);
    switch (c.Kind) {
    case TRefColKind::Text: return v.toString();
    case TRefColKind::Integer: return QString::number(v.toInt());
    case TRefColKind::Float: return QLocale().toString(v.toDouble());
    case TRefColKind::Mark: return v.toBool() ? QStringLiteral("*") : QString();
    case TRefColKind::Colour: return QString();
    case TRefColKind::Date: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    // The number is an index into Codes: with two texts, 1 gives the second, while 2 or -1 gives
    // an empty cell.
    case TRefColKind::Code: {
        const int code = v.toInt();
        return code >= 0 && code < c.Codes.size() ? c.Codes[code] : QString();
    }
    }
    return QString();
}

// Numbers, marks and dates are compared by stored value, so 10 comes after 9 and dates do not sort
// by their dd.MM text. Text columns, and codes without ByCode, go by the text shown.
int CompareRefBookCells(const QVector<TRefColumn> &Columns, TTreeNode *A, TTreeNode *B, int Column)
{
    if (Column < 0 || Column >= Columns.size())
        return 0;
    const QVariant a = A->Value(Column), b = B->Value(Column);
    switch (Columns[Column].Kind) {
    case TRefColKind::Code:
        if (Columns[Column].ByCode)
            return CompareIntValues(a.toInt(), b.toInt());
        return CompareStrValues(RefBookCellText(Columns, A, Column), RefBookCellText(Columns, B, Column));
    case TRefColKind::Text: return CompareStrValues(RefBookCellText(Columns, A, Column), RefBookCellText(Columns, B, Column));
    case TRefColKind::Integer:
    case TRefColKind::Colour: return CompareIntValues(a.toInt(), b.toInt());
    case TRefColKind::Float: return CompareFloatValues(a.toDouble(), b.toDouble());
    case TRefColKind::Mark: return CompareBoolValues(a.toBool(), b.toBool());
    // Julian day numbers turn dates into plain integers in which the next day is one higher,
    // across month and year ends too.
    case TRefColKind::Date: return CompareIntValues(int(a.toDate().toJulianDay()), int(b.toDate().toJulianDay()));
    }
    return 0;
}

// The callbacks set here hold their own copies of Columns, so the caller's vector need not live as
// long as the grid.
void SetUpRefBookGrid(TTreeGrid *Grid, const QVector<TRefColumn> &Columns, const QVector<QString> &Headers)
{
    QVector<TGridColumn> cols;
    for (int i = 0; i < Columns.size(); ++i) {
        TGridColumn g;
        // Headers may be shorter than Columns; the remaining columns use their own captions. An
        // empty header text still counts and leaves the heading blank.
        g.Caption = i < Headers.size() ? Headers[i] : Columns[i].Caption;
        g.Width = Columns[i].Width;
        g.Alignment = Columns[i].Align;
        cols << g;
    }
    Grid->SetColumns(cols);
    Grid->header()->setDefaultAlignment(Qt::Alignment(QFlag(int(Qt::AlignCenter) | int(Qt::TextWordWrap))));
    Grid->header()->setSectionsClickable(true);
    Grid->setRootIsDecorated(false);
    Grid->HeaderSorting = false;
    Grid->SetSelectionColor(kFocusedRow);
    Grid->OnGetText = [Columns](TTreeNode *n, int c) { return RefBookCellText(Columns, n, c); };
    Grid->OnGetHint = Grid->OnGetText;
    Grid->OnCompareNodes = [Columns](TTreeNode *a, TTreeNode *b, int c) { return CompareRefBookCells(Columns, a, b, c); };
    // The colour column is applied last, so its colour stays visible in the focused row too.
    Grid->OnGetCellStyle = [Grid, Columns](TTreeNode *n, int c, TTreeCellStyle &s) {
        s.TextColor = Qt::black;
        s.Background = n == Grid->FocusedNode() ? kFocusedRow : QColor(Qt::white);
        if (c >= 0 && c < Columns.size() && Columns[c].Kind == TRefColKind::Colour)
            s.Background = ColorToQColor(n->Value(c).toInt());
    };
    // One sort direction for the whole header: every click flips it, whichever column it sorts.
    QObject::connect(Grid->header(), &QHeaderView::sectionClicked, Grid, [Grid](int c) {
        // The property is unset at first and reads as false, so the first click sorts descending.
        // A click on column 0 and then one on column 2 gives descending on 0, then ascending on 2.
        const bool descending = !Grid->property("RefSortDescending").toBool();
        Grid->setProperty("RefSortDescending", descending);
        Grid->SortTree(c, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

// Builds the window only; the rows arrive with the first show. OnPick has been moved from by the
// time the body runs, so the body tests fOnPick.
TRefBookForm::TRefBookForm(const TRefBookDef &Def, QWidget *Owner, int Variant, TPick OnPick)
    : QDialog(Owner), fDef(Def), fVariant(Variant), fOnPick(std::move(OnPick))
{
    setObjectName(Def.Name);
    setWindowTitle(Def.ListCaption);
    setProperty("Tag", Variant);
    VirtualTree = new TTreeGrid(this);
    VirtualTree->setObjectName(QStringLiteral("VirtualTree"));
    QVector<QString> headers;
    for (int i = 0; i < Def.Columns.size(); ++i) {
        // With bands the grid header shows sub-captions: for First 2 and Count 3, columns 2 to 4
        // take Subs 0 to 2. A column outside the bands gets a blank header, as its caption stands
        // in the panel above.
        QString h = Def.Bands.isEmpty() ? Def.Columns[i].Caption : QString();
        for (const TRefBookDef::TBand &b : Def.Bands)
            if (i >= b.First && i < b.First + b.Count)
                h = b.Subs.value(i - b.First);
        headers << h;
    }
    SetUpRefBookGrid(VirtualTree, Def.Columns, headers);
    // Picking is tested before editing, so a double click does not start the editor while the pick
    // button is visible.
    VirtualTree->OnDblClick = [this](const TTreeHitInfo &h) {
        if (h.Node && GetBtn->isVisible())
            GetBtnClick();
        else if (h.Node && fDef.DblClickEdits)
            RunShowingErrors([this] { EditBtnClick(); });
    };

    SearchFrame = new TSearchVSTFrame(this);
    SearchFrame->CloseSBtn->hide();
    AddBtn = new QPushButton(Def.AddButton, this);
    AddBtn->setToolTip(Def.AddHint);
    EditBtn = new QPushButton(QStringLiteral("Редактировать"), this);
    EditBtn->setToolTip(Def.EditHint);
    DelBtn = new QPushButton(Def.DeleteButton, this);
    DelBtn->setToolTip(Def.DeleteHint);
    GetBtn = new QPushButton(QStringLiteral("Выбрать"), this);
    GetBtn->setVisible(bool(fOnPick));
    for (QPushButton *b : {AddBtn, EditBtn, DelBtn, GetBtn})
        b->setAutoDefault(false);
    connect(AddBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { AddBtnClick(); }); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { EditBtnClick(); }); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { DelBtnClick(); }); });
    connect(GetBtn, &QPushButton::clicked, this, [this] { GetBtnClick(); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(AddBtn);
    buttons->addWidget(EditBtn);
    buttons->addWidget(GetBtn);
    for (const TRefBookDef::TButton &e : Def.Buttons) {
        auto *b = new QPushButton(e.Caption, this);
        b->setToolTip(e.Hint);
        b->setObjectName(e.Name);
        b->setAutoDefault(false);
        // The function is copied into the handler, because Def belongs to the caller and may be
        // gone by the time of the click. Click must accept a null node, as no row may be focused.
        const auto click = e.Click;
        connect(b, &QPushButton::clicked, this, [this, click] { RunShowingErrors([this, click] { click(this, VirtualTree->FocusedNode()); }); });
        buttons->addWidget(b);
    }
    buttons->addStretch();
    buttons->addWidget(DelBtn);
    auto *lay = new QVBoxLayout(this);
    if (!Def.Bands.isEmpty())
        lay->addWidget(MakeCaptionPanel());
    lay->addWidget(VirtualTree, 1);
    lay->addWidget(SearchFrame);
    SearchFrame->setVisible(Def.Search);
    lay->addLayout(buttons);
    // Columns of 200 and 300 give a width of 540; wide books stop at 1000.
    int width = 40;
    for (const TRefColumn &c : Def.Columns)
        width += c.Width;
    resize(qMin(width, 1000), 420);

    // Rights: the list fills, searches, sorts and picks at every level.
    const bool editable = RefBookEditable(fDef);
    // The handlers read this state back through isEnabled, so it also governs calls that do not
    // come from a button click.
    for (QPushButton *b : {AddBtn, EditBtn, DelBtn})
        b->setEnabled(editable);
}

TRefBookForm::~TRefBookForm() = default;

// Needs the grid's columns to be set already. Five columns with one band at First 1 and Count 2
// give four labels: over column 0, over 1 and 2 together, over 3 and over 4.
QWidget *TRefBookForm::MakeCaptionPanel()
{
    // Each column gets a two-line heading: its band's caption over its own, or its own alone.
    // The grid's header becomes one low line whose columns keep their widths.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("CaptionPanel"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QFontMetrics fm(font());
    for (int c = 0; c < fDef.Columns.size();) {
        // A band is found only by the column it starts at, so bands must not overlap; one starting
        // inside another would be passed over.
        const auto band = std::find_if(fDef.Bands.cbegin(), fDef.Bands.cend(), [c](const TRefBookDef::TBand &b) { return b.First == c; });
        // Each turn uses up at least one column, or a band with Count 0 would keep the loop on the
        // same column for ever.
        const int count = band != fDef.Bands.cend() ? qMax(1, band->Count) : 1;
        int width = 0;
        for (int i = c; i < c + count && i < fDef.Columns.size(); ++i)
            width += fDef.Columns[i].Width;
        auto *label = new QLabel(band != fDef.Bands.cend() ? band->Caption : fDef.Columns[c].Caption, panel);
        label->setObjectName(QStringLiteral("Band%1").arg(c));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setFrameShape(QFrame::Box);
        label->setFixedSize(width, 2 * fm.lineSpacing() + 6);
        row->addWidget(label);
        c += count;
    }
    row->addStretch();
    QHeaderView *h = VirtualTree->header();
    // The labels have fixed widths, so a column resized by the user would no longer line up with
    // its heading.
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setFixedHeight(fm.lineSpacing() + 4);
    return panel;
}

// A dialog can be hidden and shown again, and the flag limits the filling to the first time. It is
// set before FormShow, so an error there does not cause another try on the next show.
void TRefBookForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    RunShowingErrors([this] { FormShow(); });
}

bool TRefBookForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // Key preview: Ctrl+H from every control of the window.
    if (Event->type() == QEvent::KeyPress && fDef.SearchKey == TSearchKey::Window) {
        const auto *k = static_cast<QKeyEvent *>(Event);
        // Only the Ctrl bit is tested, so Ctrl+Shift+H opens the search as well.
        if (k->key() == Qt::Key_H && (k->modifiers() & Qt::ControlModifier)) {
            SearchFrame->Show();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// The filters reach the children that exist at this moment. SearchBeforeFill decides whether the
// search frame is given the grid empty or already filled.
void TRefBookForm::FormShow()
{
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    if (fDef.SearchBeforeFill)
        SearchFrame->SetParTree(VirtualTree);
    FillGrid();
    if (!fDef.SearchBeforeFill)
        SearchFrame->SetParTree(VirtualTree);
}

void TRefBookForm::keyPressEvent(QKeyEvent *event)
{
    // Without key preview the window sees Ctrl+H only while none of its controls has the focus.
    const QWidget *focus = QApplication::focusWidget();
    const bool ctrlH = event->key() == Qt::Key_H && (event->modifiers() & Qt::ControlModifier);
    if (ctrlH && (fDef.SearchKey == TSearchKey::Window || (fDef.SearchKey == TSearchKey::NoPreview && (!focus || focus == this)))) {
        SearchFrame->Show();
        return;
    }
    // Enter picks the focused row where picking is offered, and returning here keeps the key from
    // QDialog's own handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && GetBtn->isVisible()) {
        GetBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Reloads the whole list, then restores sorting and focus. The focused row is remembered by id
// because Clear destroys its node; 0 means there is nothing to restore.
void TRefBookForm::FillGrid()
{
    const TRefBookModes &m = fDef.ModesOf(fVariant);
    TClientDataSet &ds = RefBookDataSet(m.Dataset);
    const int focused = VirtualTree->FocusedNode() ? VirtualTree->FocusedNode()->Id : 0;
    ShowWait();
    VirtualTree->BeginUpdate();
    // Runs on every way out, an exception included, so the update and the wait window are ended in
    // any case. Filled is sent last, after sorting and focusing, with the dataset already closed
    // unless KeepOpen is set.
    struct TEnd
    {
        TRefBookForm *f;
        TClientDataSet &ds;
        ~TEnd()
        {
            f->VirtualTree->EndUpdate();
            HideWait();
            if (!f->fDef.KeepOpen)
                ds.Close();
            emit f->Filled();
        }
    } end{this, ds};
    VirtualTree->Clear();
    fRows.clear();
    ds.Close();
    CallRefBook(fDef, 0, m.List);
    ds.Open();
    // Without an Id column the nodes get id 0 and cannot be told apart by id.
    TField *id = ds.FindField(QStringLiteral("Id"));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (!TakeRow(ds))
            continue;
        TTreeNode *n = VirtualTree->AddChild(nullptr, id ? id->AsInteger() : 0);
        SetRefBookRow(VirtualTree, n, fDef.Columns, ds);
        // Kept for RunDialog, which passes the values on through SetRow so that the dialog needs
        // no read of its own.
        if (fDef.StoreArgs)
            fRows.insert(n->Id, RefBookRowValues(fDef, ds));
    }
    // New nodes arrive in the dataset's order, so the last chosen sort is applied again.
    if (VirtualTree->SortColumn() >= 0)
        VirtualTree->SortTree(VirtualTree->SortColumn(), VirtualTree->SortDirection());
    if (focused)
        FocusId(focused);
}

// An id that is not in the list leaves the focus as it is.
void TRefBookForm::FocusId(int Id)
{
    if (TTreeNode *n = VirtualTree->FindById(Id))
        VirtualTree->SetFocusedNode(n);
}

QString TRefBookForm::RowCaption(TTreeNode *Node) const
{
    return RefBookCellText(fDef.Columns, Node, fDef.CaptionColumn);
}

// RunDialog and RunBoundDialog both get their dialog here, so a change of its construction serves
// both.
std::unique_ptr<TRefBookDialog> TRefBookForm::MakeDialog(int Id)
{
    return std::make_unique<TRefBookDialog>(fDef, this, Id, fVariant);
}

// Decides whether FillGrid lists a row; this version takes them all. The dataset stands on the row
// in question, and moving it here would upset the loop.
bool TRefBookForm::TakeRow(TClientDataSet &)
{
    return true;
}

// An id not found in fRows, such as a new entry's 0, hands the dialog an empty map.
int TRefBookForm::RunDialog(int Id)
{
    if (fDef.Flow == TRefEditFlow::CreateFirst)
        return RunBoundDialog(Id);
    std::unique_ptr<TRefBookDialog> d = MakeDialog(Id);
    d->SetRow(fRows.value(Id));
    const int r = d->exec();
    if (r == QDialog::Accepted)
        FillGrid();
    // This follows the refill, so the saved row takes the focus from the one FillGrid restored. A
    // new entry stored through StoreArgs still has Id 0 and moves nothing.
    if (r == QDialog::Accepted && d->Id > 0)
        FocusId(d->Id);
    return r;
}

int TRefBookForm::RunBoundDialog(int Id)
{
    // The entry is positioned (a new one stored at once) and edited in place; a cancelled new
    // entry is removed again.
    const TRefBookModes &m = fDef.ModesOf(fVariant);
    TClientDataSet &ds = RefBookDataSet(m.EditSet());
    // Covers the early return and exceptions. It is declared before the dialog, so on unwinding
    // the dialog, which refers to this dataset, is destroyed first.
    struct TClose
    {
        TClientDataSet &ds;
        ~TClose() { ds.Close(); }
    } close{ds};
    ds.Close();
    CallRefBook(fDef, Id, Id != 0 ? m.Read : m.New);
    ds.Open();
    ds.First();
    if (ds.Eof()) {
        ShowMessage(QStringLiteral("Запись не найдена на сервере."));
        return QDialog::Rejected;
    }
    // A new entry already has its server id here. It is kept in a variable because it is needed
    // after the dataset closes.
    const int rowId = ds.FieldByName(QStringLiteral("Id")).AsInteger();
    ds.Edit();
    std::unique_ptr<TRefBookDialog> d = MakeDialog(rowId);
    d->Bind(ds);
    const int r = d->exec();
    if (r != QDialog::Accepted) {
        if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert)
            ds.Cancel();
        ds.Close();
        // Id is still the caller's argument, so 0 means this call created the entry; an existing
        // one is left alone.
        if (Id == 0)
            CallRefBook(fDef, rowId, m.Delete);
        return r;
    }
    // The dialog holds the address of ds, so it goes before the dataset closes. FillGrid may then
    // open the same dataset for the list.
    d.reset();
    ds.Close();
    FillGrid();
    FocusId(rowId);
    return r;
}

void TRefBookForm::AddBtnClick()
{
    if (!AddBtn->isEnabled())
        return;
    RunDialog(0);
}

void TRefBookForm::EditBtnClick()
{
    // A double click gets here without going through the button, so the enabled state has to be
    // tested.
    if (!EditBtn->isEnabled())
        return;
    TTreeNode *n = VirtualTree->FocusedNode();
    // EditNeedsCaption also refuses a row whose caption cell is empty. Without a message text the
    // refusal is silent.
    if (!n || (fDef.EditNeedsCaption && RowCaption(n).isEmpty())) {
        if (!fDef.EditRefusedMessage.isEmpty())
            ShowMessage(fDef.EditRefusedMessage);
        return;
    }
    RunDialog(n->Id);
}

void TRefBookForm::DelBtnClick()
{
    if (!DelBtn->isEnabled())
        return;
    // With FocusFirst no question is asked when no row is focused; in the other order the question
    // comes first and a missing row ends the deletion after it.
    if (fDef.DeleteOrder == TDeleteOrder::FocusFirst && !VirtualTree->FocusedNode())
        return;
    if (!ShowRequest(fDef.DeleteQuestion, true, true))
        return;
    TTreeNode *n = VirtualTree->FocusedNode();
    if (!n)
        return;
    const int id = n->Id;
    const TRefBookModes &m = fDef.ModesOf(fVariant);
    const QVariant answer = CallRefBook(fDef, id, m.Delete);
    // A non-zero answer counts as a refusal only in a book that has a DeleteRefusedMessage;
    // elsewhere it is ignored.
    if (!fDef.DeleteRefusedMessage.isEmpty() && answer.toInt() != 0) {
        ShowMessage(fDef.DeleteRefusedMessage);
        return;
    }
    if (fDef.AfterDelete)
        fDef.AfterDelete(id);
    // Removing the one node avoids another server read. It is looked up again by id, because
    // AfterDelete may have changed the list and left n invalid.
    if (fDef.DeleteRemovesNode) {
        if (TTreeNode *gone = VirtualTree->FindById(id))
            VirtualTree->DeleteNode(gone);
        return;
    }
    FillGrid();
}

// The window is not closed here, so that is left to the callback.
void TRefBookForm::GetBtnClick()
{
    TTreeNode *n = VirtualTree->FocusedNode();
    if (!n || !fOnPick)
        return;
    fOnPick(n->Id, RowCaption(n));
}
