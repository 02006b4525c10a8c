/*
 * Shows a dialog of monthly temperatures and operating hours for heat sources, grouped under their
 * network types, and lets users with access edit, copy, recalculate and save them. FillTable asks
 * SourceListText which sources apply, reads their rows from the server for each network type, and
 * builds both fRows and the grid nodes that point into it. Edits change those rows in place and
 * set fModified. Save turns the source rows into one SQL batch through TempsIstsBatchText, for the
 * month and year remembered by the last fill. Closing the dialog with unsaved edits offers to save
 * first.
 */
#include "heatlosses/TempIstoks.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "refbooks/RefBooks.h"
#include "refbooks/RefBooksInstall.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/Globals.h"
#include "shell/SchemFormBase.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Calendar order matters: FillTable takes the combo index plus 1 as the month number, so index 0
// is month 1 and index 11 is month 12.
const char *const kTempsMonths[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                    "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};

// The position in this list is the column number used by the text, compare, edit and key handlers.
// Moving or inserting a column means changing their switches, TempsField and the column limit in
// eventFilter together.
QVector<TGridColumn> TempsIstsColumns()
{
    using T = TGridColumnType;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {{QStringLiteral("Наименование"), 220, T::Text},
            {QStringLiteral("Назначение сетей"), 150, T::Text},
            {QStringLiteral("Количество часов"), 80, T::Integer, right, true},
            {QStringLiteral("Температура в подающей"), 90, T::Float, right, true},
            {QStringLiteral("Температура в обратной"), 90, T::Float, right, true},
            {QStringLiteral("Температура воздуха"), 90, T::Float, right, true},
            {QStringLiteral("Температура грунта"), 90, T::Float, right, true},
            {QStringLiteral("Температура холодной воды"), 100, T::Float, right, true}};
}

// The numeric field of a row behind a column 3..7.
double &TempsField(TTempNode &n, int Column)
{
    // The returned reference is writable, so one mapping serves display, sorting and editing.
    // Whatever is not 3..6 lands on TempHV, so a caller has to deal with columns 0..2 before
    // calling, as OnGetText and OnCompareNodes do.
    switch (Column) {
    case 3: return n.TempP;
    case 4: return n.TempO;
    case 5: return n.TempVoz;
    case 6: return n.TempGrunt;
    default: return n.TempHV;
    }
}

// Builds the parenthesised list for an SQL IN clause: ids 4 and 7 give "(4,7)". An empty vector
// gives "()", which is not a valid IN list, so callers rule out the empty case beforehand.
QString TempsIdList(const QVector<int> &Ids)
{
    QStringList parts;
    for (int id : Ids)
        parts << QString::number(id);
    return QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The ids of a call's rows in the field Id of cdsSpisok.
QVector<int> TempsSpisokIds(const QString &Method, const QVector<TServerArg> &Args)
{
    // cdsSpisok is shared with FillTable. The ids are copied into a plain vector so that the
    // dataset can be reused for another query once this function returns.
    TClientDataSet &ds = DM->cdsSpisok;
    TCloseOnExit closing{ds};
    ds.Close();
    DM->AppServer(Method, Args);
    ds.Open();
    QVector<int> out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName("Id").AsInteger();
    return out;
}

} // namespace

// Builds one text that replaces the stored rows of the given sources for one object, month and
// year. No sources gives an empty string, while NetworkIds must not be empty because it goes
// straight into an IN list.
QString TempsIstsBatchText(int IdObject, int Month, int Year, const QVector<int> &NetworkIds, const QVector<const TTempNode *> &Sources)
{
    if (Sources.isEmpty())
        return QString();
    const QChar cr(13);
    // The values are joined with commas, so a decimal comma would split one number into two
    // columns: 70,5 has to be written as 70.5.
    const auto num = [](double v) { return FloatToPointStr(v).replace(QLatin1Char(','), QLatin1Char('.')); };
    QVector<int> sourceIds;
    QString inserts;
    for (const TTempNode *s : Sources) {
        sourceIds << s->Id;
        inserts += QStringLiteral(" INSERT INTO IstokTempers (IdIstok,IdObject,IdNetwork,KolChasov,Month,Year,TempP,TempO,TempVoz,TempGrunt,TempHV) VALUES (")
                   + QStringList{QString::number(s->Id), QString::number(IdObject), QString::number(s->IdNet), QString::number(s->KolChasov),
                                 QString::number(Month), QString::number(Year), num(s->TempP), num(s->TempO), num(s->TempVoz),
                                 num(s->TempGrunt), num(s->TempHV)}
                         .join(QLatin1Char(','))
                   + QLatin1Char(')') + cr;
    }
    // The delete comes before the inserts so that a repeated save replaces rows instead of adding
    // duplicates, and the transaction groups both. For network 1 with sources 4 and 7 it deletes
    // with IdNetwork IN (1) and IdIstok in (4,7), then inserts two rows. A source listed under two
    // networks repeats its id in the list, which does not change what IN matches.
    return QStringLiteral("BEGIN TRANSACTION ") + cr + QStringLiteral("DELETE FROM IstokTempers WHERE IdObject=") + QString::number(IdObject)
           + QStringLiteral(" AND IdNetwork  IN ") + TempsIdList(NetworkIds) + QStringLiteral(" AND Month=") + QString::number(Month)
           + QStringLiteral(" AND Year=") + QString::number(Year) + QStringLiteral(" AND IdIstok in ") + TempsIdList(sourceIds) + QLatin1Char(' ')
           + cr + inserts + cr + QStringLiteral(" COMMIT TRANSACTION");
}

TTempsIstsForm::TTempsIstsForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("TempsIstsForm"));
    setWindowTitle(QStringLiteral("Фактические среднемесячные температуры"));
    // Access type 2 is what permits changes. The flag gates the calculate, copy and save buttons,
    // cell editing and the save question on closing; other users can still refresh, browse and
    // show objects.
    fEditable = GetAccType(QStringLiteral("TempRezhim")) == 2;

    TempsVST = new TTreeGrid(this);
    TempsVST->setObjectName(QStringLiteral("TempsVST"));
    TempsVST->SetColumns(TempsIstsColumns());
    TempsVST->FirstSortOrder = Qt::DescendingOrder; // the first click on a header sorts descending
    TempsVST->header()->setDefaultAlignment(Qt::AlignCenter);
    // Key presses of the grid pass through eventFilter first, which lets typing start an edit
    // directly.
    TempsVST->installEventFilter(this);

    const auto button = [this](const char *Name, const QString &Caption, const QString &Hint) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setToolTip(Hint);
        // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could trigger
        // one of them while the user is working in the table.
        b->setAutoDefault(false);
        return b;
    };
    RefreshBtn = button("RefreshBtn", QStringLiteral("Обновить"), QStringLiteral("Обновить данные в таблице"));
    MonthCB = new QComboBox(this);
    MonthCB->setObjectName(QStringLiteral("MonthCB"));
    for (const char *m : kTempsMonths)
        MonthCB->addItem(QString::fromUtf8(m));
    YearCB = new QComboBox(this);
    YearCB->setObjectName(QStringLiteral("YearCB"));
    CalcBtn = button("CalcBtn", QStringLiteral("Рассчитать"),
                     QStringLiteral("Высчитать значения температур теплоносителя в подающей и обратной на основании температурных графиков"));
    CopyBtn = button("CopyBtn", QStringLiteral("Копировать"), QStringLiteral("Произвести изменения текущего параметра для всех выделенных строк"));
    ShowBtn = button("ShowBtn", QStringLiteral("Показать"), QStringLiteral("Показать на схеме текущий участок"));
    SelectedCB = new QCheckBox(QStringLiteral("Выделенные на схеме"), this);
    SelectedCB->setObjectName(QStringLiteral("SelectedCB"));
    SaveBtn = button("SaveBtn", QStringLiteral("Сохранить"), QStringLiteral("Сохранить указанные температуры"));
    CalcBtn->setEnabled(fEditable);
    CopyBtn->setEnabled(fEditable);
    SaveBtn->setEnabled(fEditable);

    auto *bottom = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{RefreshBtn, MonthCB, YearCB, CalcBtn, CopyBtn, ShowBtn, SelectedCB})
        bottom->addWidget(w);
    bottom->addStretch();
    bottom->addWidget(SaveBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(TempsVST, 1);
    lay->addLayout(bottom);
    resize(980, 520);

    TempsVST->OnGetText = [this](TTreeNode *Node, int Column) -> QString {
        const TTempNode *d = NodeData(Node);
        if (!d)
            return QString();
        if (Column == 0)
            return d->Cap;
        // Network rows carry only a caption; without this check their unused numbers would be
        // displayed as values.
        if (d->aType == 0)
            return QString();
        switch (Column) {
        case 1: return d->NaznCap;
        case 2: return QString::number(d->KolChasov);
        // The cast is needed because TempsField returns a writable reference; the value is only
        // read here.
        default: return FloatToLocaleStr(TempsField(*const_cast<TTempNode *>(d), Column));
        }
    };
    TempsVST->OnGetHint = [this](TTreeNode *Node, int Column) { return TempsVST->Text(Node, Column); };
    TempsVST->OnGetCellStyle = [this](TTreeNode *Node, int, TTreeCellStyle &Style) {
        const TTempNode *d = NodeData(Node);
        Style.TextColor = Qt::black;
        Style.Bold = d && d->aType == 0;
    };
    // Only source rows accept edits, since network rows are headings and are not saved.
    TempsVST->OnEditing = [this](TTreeNode *Node, int) {
        const TTempNode *d = NodeData(Node);
        return fEditable && d && d->aType == 1;
    };
    TempsVST->OnNewText = [this](TTreeNode *Node, int Column, const QString &Text) {
        TTempNode *d = NodeData(Node);
        const QString t = Text.trimmed();
        // Blank input leaves the old value in place and does not mark the table as modified.
        if (!d || t.isEmpty())
            return;
        if (Column == 2) {
            bool ok = false;
            const int v = t.toInt(&ok);
            // Hours are whole numbers: "720" is stored as 720, while "12.5" or letters fail the
            // conversion and store 0.
            d->KolChasov = ok ? v : 0;
        } else {
            TempsField(*d, Column) = StrToFloatAnySep(t, 0);
        }
        fModified = true;
        TempsVST->InvalidateNode(Node);
    };
    TempsVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        if (Hit.Node)
            TempsVST->EditNode(Hit.Node, Hit.Column);
    };
    TempsVST->OnCompareNodes = [this](TTreeNode *A, TTreeNode *B, int Column) -> int {
        const TTempNode *a = NodeData(A), *b = NodeData(B);
        if (!a || !b)
            return 0;
        // Reduces each comparison to -1, 0 or 1 for integers and floating-point values alike. Text
        // columns pass the result of QString::compare against 0, so a result of -5 becomes -1.
        const auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
        switch (Column) {
        case 0: return cmp(a->Cap.compare(b->Cap), 0);
        case 1: return cmp(a->NaznCap.compare(b->NaznCap), 0);
        case 2: return cmp(a->KolChasov, b->KolChasov);
        default: return cmp(TempsField(*const_cast<TTempNode *>(a), Column), TempsField(*const_cast<TTempNode *>(b), Column));
        }
    };

    const auto wire = [this](QPushButton *b, auto f) {
        // The member pointer is captured by value because the connection outlives this
        // constructor. Going through RunShowingErrors gives the wired handlers the same error
        // handling, as they have no try block of their own.
        connect(b, &QPushButton::clicked, this, [this, f] { RunShowingErrors([this, f] { (this->*f)(); }); });
    };
    wire(RefreshBtn, &TTempsIstsForm::FillTable);
    wire(CalcBtn, &TTempsIstsForm::CalcBtnClick);
    wire(CopyBtn, &TTempsIstsForm::CopyBtnClick);
    wire(ShowBtn, &TTempsIstsForm::ShowBtnClick);
    // Save catches std::exception and reports the failure itself, so it is connected without the
    // wrapper. Its result matters only to reject.
    connect(SaveBtn, &QPushButton::clicked, this, [this] { Save(); });

    // The network types of the table: every one while all types are active, else the active one.
    if (ObjectsManadger && ObjectsManadger->ActiveNetwork.Base < 0) {
        TClientDataSet &ds = DM->cdsDop;
        TCloseOnExit closing{ds};
        ds.Close();
        DM->AppServer(QStringLiteral("NetWorkTypes"), {0, 0});
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            Networks.push_back({ds.FieldByName("Id").AsInteger(), ds.FieldByName("Caption").AsString()});
    } else if (ObjectsManadger) {
        // Networks is filled once, during construction, and each later fill reuses it. Without an
        // ObjectsManadger it stays empty.
        Networks.push_back({ObjectsManadger->ActiveNetwork.Id, ObjectsManadger->ActiveNetwork.Caption});
    }
}

TTempsIstsForm::~TTempsIstsForm() = default;

// Accepts a null node and returns null for it, so handlers can pass the focused node or a parent
// straight in and test a single pointer. The rows themselves are owned by fRows.
TTempNode *TTempsIstsForm::NodeData(TTreeNode *Node) const
{
    return Node ? Node->DataAs<TTempNode>() : nullptr;
}

// The first show adds the years and loads the table; the fShown flag keeps a later show from
// adding the years twice or reloading over the current values.
void TTempsIstsForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (fShown)
        return;
    fShown = true;
    const QDate today = QDate::currentDate();
    // The range runs from 2005 to five years ahead, so in 2024 it ends with 2029. The items must
    // exist before setCurrentText can select the current year, and both combos must be set before
    // FillTable reads them.
    for (int y = 2005; y <= today.year() + 5; ++y)
        YearCB->addItem(QString::number(y));
    YearCB->setCurrentText(QString::number(today.year()));
    MonthCB->setCurrentIndex(today.month() - 1);
    RunShowingErrors([this] { FillTable(); });
}

// Chooses the sources in order of priority: those selected on the scheme if the box is ticked,
// else the server's list for a concrete active network, else the active source with its children.
// An empty string means that nothing applies, and FillTable then leaves the table empty.
QString TTempsIstsForm::SourceListText() const
{
    QVector<int> ids;
    if (!ObjectsManadger)
        return QString();
    const TActiveIstokRec &active = ObjectsManadger->ActiveIstok;
    // A negative active id is sent to the server as 0.
    QVariant istok = std::max(0, active.Id), network = ObjectsManadger->ActiveNetwork.Id;
    if (SelectedCB->isChecked()) {
        for (const TIstokRec &r : ObjectsManadger->GetIstoks(2, active))
            ids << r.Id;
    } else if (ObjectsManadger->ActiveNetwork.Id >= 1) {
        ids = TempsSpisokIds(QStringLiteral("Istochniki"), {VarRef(istok), VarRef(network)});
    } else if (active.Id > 0) {
        ids << active.Id << TempsSpisokIds(QStringLiteral("GetIstokChilds"), {VarRef(istok), VarRef(network), 0});
    }
    return ids.isEmpty() ? QString() : TempsIdList(ids);
}

void TTempsIstsForm::FillTable()
{
    TWaitScope wait;
    // The period is remembered at load time, so Save writes to the month and year whose rows are
    // displayed even if the combos have been changed since.
    aMonth = MonthCB->currentIndex() + 1;
    aYear = YearCB->currentText().toInt();
    TempsVST->BeginUpdate();
    // Ends the grid update on every way out, including the early return below and an exception
    // from a server call.
    struct TEnd
    {
        TTreeGrid *Grid;
        ~TEnd() { Grid->EndUpdate(); }
    } end{TempsVST};
    // The nodes point to the objects in fRows, so the grid has to be emptied before those objects
    // are destroyed.
    TempsVST->Clear();
    fRows.clear();
    fModified = false;
    const QString list = SourceListText();
    if (list.isEmpty())
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    for (const TNetworkRec &net : Networks) {
        // The node receives the address of the heap object, which stays put when fRows grows. The
        // reference top itself may not survive the later emplace_back calls, so the inner loop
        // works with netNode and net instead.
        auto &top = fRows.emplace_back(std::make_unique<TTempNode>());
        top->Id = net.Id;
        top->Cap = net.Cap;
        TTreeNode *netNode = TempsVST->AddChild(nullptr, net.Id, top.get());
        QVariant idNet = net.Id, ids = list, year = aYear, month = aMonth;
        TCloseOnExit closing{ds};
        ds.Close();
        DM->AppServer(QStringLiteral("IstokTempers"), {VarRef(idNet), VarRef(ids), VarRef(year), VarRef(month), 1});
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            auto &row = fRows.emplace_back(std::make_unique<TTempNode>());
            row->Id = ds.FieldByName("IdI").AsInteger();
            row->IdNet = net.Id;
            // Marks a source row. The network row above does not set aType and relies on its
            // initial value being 0, which the other handlers test for.
            row->aType = 1;
            row->Cap = ds.FieldByName("Caption").AsString();
            row->NaznCap = ds.FieldByName("NaznCap").AsString();
            row->KolChasov = ds.FieldByName("KolChasov").AsInteger();
            row->TempP = ds.FieldByName("TempP").AsFloat();
            row->TempO = ds.FieldByName("TempO").AsFloat();
            row->TempVoz = ds.FieldByName("TempVoz").AsFloat();
            row->TempGrunt = ds.FieldByName("TempGrunt").AsFloat();
            row->TempHV = ds.FieldByName("TempHV").AsFloat();
            TempsVST->AddChild(netNode, row->Id, row.get());
        }
        TempsVST->SetExpanded(netNode, true);
    }
}

// Collects source rows from all network branches in grid order. The pointers lead into fRows, so
// they are valid only until the next FillTable.
QVector<const TTempNode *> TTempsIstsForm::SourceRows() const
{
    QVector<const TTempNode *> out;
    for (TTreeNode *n : TempsVST->Nodes())
        if (const TTempNode *d = NodeData(n); d && d->aType == 1)
            out << d;
    return out;
}

void TTempsIstsForm::CopyBtnClick()
{
    if (!ShowRequest(QStringLiteral("Скопировать параметры выбранной записи во все записи таблицы текущего слоя сетей?")))
        return;
    TTreeNode *focused = TempsVST->FocusedNode();
    const TTempNode *from = NodeData(focused);
    if (!from || from->aType != 1)
        return;
    // Copying reaches only the siblings under the same network node. Hours and temperatures are
    // overwritten while ids and captions stay, so each row still saves under its own key; with
    // three sources, two rows change.
    TTreeNode *parent = focused->Parent();
    for (int i = 0; parent && i < parent->ChildCount(); ++i) {
        TTempNode *to = NodeData(parent->Child(i));
        if (!to || to == from)
            continue;
        to->KolChasov = from->KolChasov;
        to->TempP = from->TempP;
        to->TempO = from->TempO;
        to->TempVoz = from->TempVoz;
        to->TempGrunt = from->TempGrunt;
        to->TempHV = from->TempHV;
        fModified = true;
    }
    TempsVST->InvalidateNode();
}

// Works from either kind of row: a source row leads to its parent, so the whole network type is
// recalculated on the server. The results are not read here; FillTable fetches them afterwards.
void TTempsIstsForm::CalcBtnClick()
{
    TTreeNode *focused = TempsVST->FocusedNode();
    const TTempNode *d = NodeData(focused);
    if (!d)
        return;
    TTreeNode *netNode = d->aType == 0 ? focused : focused->Parent();
    QVector<int> ids;
    for (int i = 0; netNode && i < netNode->ChildCount(); ++i)
        ids << netNode->Child(i)->Id;
    if (ids.isEmpty())
        return;
    {
        TWaitScope wait;
        // A network row holds its own id in Id, while a source row keeps it in IdNet.
        QVariant idNet = d->aType == 0 ? d->Id : d->IdNet;
        DM->AppServer(QStringLiteral("IstokTempers"), {idNet, TempsIdList(ids), aYear, aMonth, 3});
    }
    // FillTable destroys the rows, so d and focused must not be used after this call.
    FillTable();
}

void TTempsIstsForm::ShowBtnClick()
{
    const TTempNode *d = NodeData(TempsVST->FocusedNode());
    if (!d || d->aType != 1)
        return;
    // The object is looked up as obKotel first, and as obCTP only when that search returns -1.
    if (TSchemFormBase *f = ActiveSchemForm())
        if (f->ShowObject(d->Id, obKotel) == -1)
            f->ShowObject(d->Id, obCTP);
}

// Returns true only when the server call has completed without an exception. With no source rows,
// or on an error, it tells the user and returns false, leaving fModified as it was so that reject
// can ask again.
bool TTempsIstsForm::Save()
{
    TWaitScope wait;
    const QVector<const TTempNode *> sources = SourceRows();
    if (sources.isEmpty()) {
        ShowMessage(QStringLiteral("Отсутствуют данные! Сохранение не произведено!"));
        return false;
    }
    // Only the network types that have source rows are replaced.
    QVector<int> networks;
    // Each source row took its IdNet from an entry of Networks, so a non-empty set of sources
    // yields at least one id and the IN list is never empty. The contains check drops repeated
    // ids.
    for (const TNetworkRec &n : Networks)
        if (std::any_of(sources.begin(), sources.end(), [&](const TTempNode *s) { return s->IdNet == n.Id; }) && !networks.contains(n.Id))
            networks << n.Id;
    try {
        QVariant text = TempsIstsBatchText(CurrObjectId, aMonth, aYear, networks, sources);
        DM->AppServer(QStringLiteral("ClientQuery"), {VarRef(text)});
    } catch (const std::exception &e) {
        qWarning().noquote() << "IstokTempers save failed:" << e.what();
        ShowMessage(QStringLiteral("Сохранение не произведено! Проверьте правильность введенных данных!"));
        return false;
    }
    fModified = false;
    return true;
}

// The conditions run left to right: the question appears only for unsaved edits by a user with
// access, and Save runs only after a yes. A no closes the dialog and drops the edits.
void TTempsIstsForm::reject()
{
    // A failed save keeps the window open with its values.
    if (fModified && fEditable && ShowRequest(QStringLiteral("Сохранить внесенные изменения?")) && !Save())
        return;
    QDialog::reject();
}

bool TTempsIstsForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // While a cell is edited the keys go to its editor, not to the grid.
    if (Watched != TempsVST || Event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(Watched, Event);
    auto *k = static_cast<QKeyEvent *>(Event);
    TTreeNode *n = TempsVST->FocusedNode();
    const int column = TempsVST->currentIndex().column();
    // Columns 0 and 1 hold the caption and the network purpose, so typing there keeps its normal
    // grid behaviour.
    if (!n || column < 2)
        return QDialog::eventFilter(Watched, Event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        TempsVST->EditNode(n, column);
        return true;
    }
    const QString t = k->text();
    // A typed digit, minus or decimal separator opens the editor with that character as its first
    // input, so typing 7 on a cell begins a new value with 7. Returning true keeps the grid from
    // handling the key as well; other keys, such as the arrows, pass on.
    if (t.size() == 1 && (t[0].isDigit() || t[0] == u'-' || t[0] == GetDecimalSeparator())) {
        TempsVST->EditNodeWithText(n, column, t);
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Registers a factory under the window's name, so that the dialog is created on request with the
// given owner. The integer argument is not used by this window.
void InstallTempsIsts()
{
    RegisterRefBookWindow(QStringLiteral("TTempsIstsForm"), [](QWidget *Owner, int) -> QDialog * { return new TTempsIstsForm(Owner); });
    WireRefBookActions();
}
