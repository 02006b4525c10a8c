/*
 * Shows the electric lines sent by the server in a flat grid and runs the commands on them.
 * LoadLines sends the two filter combos as JSON, adds a node for each row and keeps the row's
 * values in fRecs under the node's pointer. Cell text, hints, sorting and the picked caption are
 * read back from fRecs, while the node itself supplies the id for server requests. Add, edit and
 * delete end with a full reload, so node pointers do not outlive them. The list and the element
 * query share DM->cdsDop, and both close it before their request.
 */
#include "cards/electric/lines/ElectricLinesSprForm.h"
#include "cards/electric/lines/EditLineSprForm.h"
#include "cards/electric/lines/ElectricLineTypes.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/GridCompare.h"
#include "platform/NumberFields.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "schematic/widgets/SearchVST.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {
const QColor kLinesFocused(159, 255, 215);

QPushButton *LinesButton(QWidget *Parent, const QString &Text, const QString &Hint, const char *Name)
{
    auto *b = new QPushButton(Text, Parent);
    b->setObjectName(QLatin1String(Name));
    b->setToolTip(Hint);
    // Push buttons in a QDialog are auto-default, so without this Enter pressed in another control
    // could click one of them.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TElectricLinesSprForm::TElectricLinesSprForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("ElectricLinesSprForm"));
    setWindowTitle(QStringLiteral("Электролинии"));
    // A QDialog is a window of its own by default; plain widget flags let the main window embed
    // it. SetIsGetMode puts the dialog flag back.
    setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_DeleteOnClose);
    LinesVST = new TTreeGrid(this);
    LinesVST->setObjectName(QStringLiteral("LinesVST"));
    const char *const captions[] = {"Наименование", "Класс напряжения", "Тип", "Инвентарный номер", "Год ввода в эксплуатацию",
                                    "Длина, м", "Балансовая принадлежность", "Диспетчерское наименование совместной подвески",
                                    "Номера пролетов совместной подвески", "Владелец совместной подвески", "Дата ремонта"};
    QVector<TGridColumn> cols;
    // The position in captions is the column number that CellText and Compare switch on, so a
    // column inserted or moved here must be renumbered in both, as well as in the alignment test
    // below.
    for (int i = 0; i < 11; ++i) {
        TGridColumn c;
        c.Caption = QString::fromUtf8(captions[i]);
        c.Width = i == 0 ? 200 : 110;
        if (i >= 3 && i <= 5)
            c.Alignment = Qt::AlignRight | Qt::AlignVCenter;
        cols << c;
    }
    LinesVST->SetColumns(cols);
    LinesVST->setRootIsDecorated(false);
    // The grid's own header sorting stays off because the sectionClicked handler below sorts;
    // sections are made clickable for it.
    LinesVST->HeaderSorting = false;
    LinesVST->header()->setMinimumHeight(60);
    LinesVST->header()->setDefaultAlignment(Qt::Alignment(QFlag(int(Qt::AlignCenter) | int(Qt::TextWordWrap))));
    LinesVST->header()->setSectionsClickable(true);
    LinesVST->SetSelectionColor(kLinesFocused);
    // The grid asks for texts as it needs them, so a change in fRecs or in the length check box
    // shows up after a redraw, with no texts to refill.
    LinesVST->OnGetText = [this](TTreeNode *n, int c) { return CellText(n, c); };
    LinesVST->OnGetHint = LinesVST->OnGetText;
    LinesVST->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int c) { return Compare(a, b, c); };
    // Black text in all states keeps the focused row readable on the light selection colour.
    LinesVST->OnGetCellStyle = [](TTreeNode *, int, TTreeCellStyle &s) { s.TextColor = Qt::black; };
    connect(LinesVST->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        // One direction flag, kept as a property of the grid, serves all columns and flips on each
        // click. The unset property reads as false, so the first click sorts descending; a click
        // on a different column then sorts that one ascending.
        const bool descending = !LinesVST->property("LinesSortDescending").toBool();
        LinesVST->setProperty("LinesSortDescending", descending);
        LinesVST->SortTree(c, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    LinesMenu = new QMenu(this);
    SelectLineItem = LinesMenu->addAction(QStringLiteral("Выделить"));
    SelectLineItem->setObjectName(QStringLiteral("SelectLineItem"));
    SelectLineItem->setToolTip(QStringLiteral("Выделить участки выбранной электролинии"));
    MarkLineItem = LinesMenu->addAction(QStringLiteral("Отметить"));
    MarkLineItem->setObjectName(QStringLiteral("MarkLineItem"));
    MarkLineItem->setToolTip(QStringLiteral("Отметить на схеме участки выбранной электролинии активным маркером"));
    connect(SelectLineItem, &QAction::triggered, this, [this] { SelectLineItemClick(); });
    connect(MarkLineItem, &QAction::triggered, this, [this] { MarkLineItemClick(); });
    LinesVST->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area this signal gives the point in viewport coordinates, so it is mapped
    // through the viewport; mapping through the grid would shift the menu by the header's height.
    connect(LinesVST, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { LinesMenu->popup(LinesVST->viewport()->mapToGlobal(p)); });

    SearchVSTFrame = new TSearchVSTFrame(this);
    SearchVSTFrame->SetParTree(LinesVST);
    SearchVSTFrame->InstallShortcut(this);

    RefreshBtn = LinesButton(this, QStringLiteral("Обновить"), QStringLiteral("Обновить данные в таблице"), "RefreshBtn");
    AddBtn = LinesButton(this, QStringLiteral("Добавить"), QStringLiteral("Добавить новую запись"), "AddBtn");
    EditBtn = LinesButton(this, QStringLiteral("Редактировать"), QStringLiteral("Редактировать выбранную запись"), "EditBtn");
    FactLengthCB = new QCheckBox(QStringLiteral("фактическая длина"), this);
    FactLengthCB->setObjectName(QStringLiteral("FactLengthCB"));
    UClassCB = new QComboBox(this);
    UClassCB->setObjectName(QStringLiteral("UClassCB"));
    TypesCB = new QComboBox(this);
    TypesCB->setObjectName(QStringLiteral("TypesCB"));
    GetBtn = LinesButton(this, QStringLiteral("Выбрать"), QStringLiteral("Выбрать текущую запись в таблице"), "GetBtn");
    GetBtn->hide();
    DelBtn = LinesButton(this, QStringLiteral("Удалить"), QStringLiteral("Удалить выбранную запись"), "DelBtn");
    ToExcelBtn = LinesButton(this, QStringLiteral("Экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"), "ToExcelBtn");
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RefreshBtnClick(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(GetBtn, &QPushButton::clicked, this, [this] { GetBtnClick(); });
    connect(ToExcelBtn, &QPushButton::clicked, this, [this] { ToExcelBtnClick(); });
    // A redraw is enough: both lengths are already in the records, and CellText reads the check
    // box when it builds the text.
    connect(FactLengthCB, &QCheckBox::toggled, this, [this] { LinesVST->InvalidateNode(); });

    auto *v = new QVBoxLayout(this);
    v->addWidget(LinesVST, 1);
    v->addWidget(SearchVSTFrame);
    auto *row = new QHBoxLayout;
    row->addWidget(RefreshBtn);
    row->addWidget(AddBtn);
    row->addWidget(EditBtn);
    row->addWidget(FactLengthCB);
    row->addWidget(new QLabel(QStringLiteral("Класс напряжения"), this));
    row->addWidget(UClassCB);
    row->addWidget(new QLabel(QStringLiteral("Тип"), this));
    row->addWidget(TypesCB);
    row->addStretch();
    row->addWidget(GetBtn);
    row->addWidget(DelBtn);
    row->addWidget(ToExcelBtn);
    v->addLayout(row);

    // Below level 2 of the key the list is read only.
    const bool editable = GetAccType(QStringLiteral("Spravochnik_ELLines"), 0) >= 2;
    // Refresh, export, select and mark are left enabled at lower levels, since they do not change
    // the list's data.
    for (QPushButton *b : {AddBtn, EditBtn, DelBtn})
        b->setEnabled(editable);

    // The "все" entries carry the values the filter sends: 0 for the voltage class but -1 for the
    // type, because 0 is a real type, "Не задано".
    UClassCB->addItem(QStringLiteral("все"), 0);
    AddUClassItems(UClassCB);
    UClassCB->setCurrentIndex(0);
    TypesCB->addItem(QStringLiteral("все"), -1);
    for (int i = 0; i < ElectricLineTypes().size(); ++i)
        TypesCB->addItem(ElectricLineTypes()[i], i);
    TypesCB->setCurrentIndex(0);
    resize(1000, 450);
    // Comes last because FilterText reads both combos, and the grid needs its columns and
    // callbacks before rows arrive.
    LoadLines();
}

// Turns the embedded form into a dialog for a caller that wants one line picked. The window flags
// and the lifetime change for true alone; false just hides the button and makes GetBtnClick do
// nothing.
void TElectricLinesSprForm::SetIsGetMode(bool Value)
{
    fGetMode = Value;
    GetBtn->setVisible(Value);
    if (Value) {
        // With delete-on-close the form would be destroyed once it is finished, and the caller
        // could no longer read IdRec and CapRec. From here on the caller owns the form's lifetime.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setWindowFlags(Qt::Dialog);
        hide();
    }
}

// Moves the focus but leaves fIdRec as it is, so IdRec() keeps returning the last picked id until
// GetBtnClick sets a new one.
void TElectricLinesSprForm::SetIdRec(int Value)
{
    for (TTreeNode *n : LinesVST->Nodes())
        if (n->Id == Value) {
            LinesVST->SetFocusedNode(n);
            // The nodes are added without a parent, so a node's index is also its row under the
            // model's root.
            LinesVST->scrollTo(LinesVST->model()->index(n->Index(), 0));
            return;
        }
}

// With both combos on "все" the result is {"Tip":-1,"UClass":0}. The combos are read at the moment
// of the call, which is why a changed filter has no effect until the next LoadLines.
QString TElectricLinesSprForm::FilterText() const
{
    QJsonObject o;
    o.insert(QStringLiteral("UClass"), UClassCB->currentData().toInt());
    // Without a current entry the data would convert to 0, which means the type "Не задано", so -1
    // is sent instead. The class needs no such test, as its 0 already means all.
    o.insert(QStringLiteral("Tip"), TypesCB->currentIndex() < 0 ? -1 : TypesCB->currentData().toInt());
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void TElectricLinesSprForm::LoadLines()
{
    TWaitScope wait;
    LinesVST->BeginUpdate();
    // Pairs BeginUpdate with EndUpdate on any way out, including an exception from the request or
    // a field lookup, which would otherwise leave the grid in its update state.
    struct TEnd
    {
        TTreeGrid *g;
        ~TEnd() { g->EndUpdate(); }
    } end{LinesVST};
    // Nodes and records go together: fRecs is keyed by pointers, and a new node may get the
    // address of a deleted one and so find a stale record.
    LinesVST->Clear();
    fRecs.clear();
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    TCloseOnExit closer{dop};
    // The last number selects the operation of the same server method: 20 reads the list by the
    // filter, 23 in DelBtnClick deletes a line, 29 in LineElements reads its elements.
    DM->AppServer(QStringLiteral("ElectroLines"), {0, 0, FilterText(), 20});
    dop.Open();
    // Looked up by name once, before the loop; the same field objects then give the values of
    // whichever row is current.
    TField &id = dop.FieldByName("Id"), &cap = dop.FieldByName("Caption"), &ucap = dop.FieldByName("UClassCap"),
           &inv = dop.FieldByName("InvNumber"), &year = dop.FieldByName("YearVvod"), &dl = dop.FieldByName("Dlina"),
           &adl = dop.FieldByName("ADlina"), &kdl = dop.FieldByName("KDlina"), &tip = dop.FieldByName("Tip"),
           &prin = dop.FieldByName("PrinCap"), &rem = dop.FieldByName("DateRem"), &pc = dop.FieldByName("PodveskaCap"),
           &pn = dop.FieldByName("PodveskaNumbers"), &po = dop.FieldByName("PodveskaOwner");
    for (dop.First(); !dop.Eof(); dop.Next()) {
        TRecNode r;
        r.Id = id.AsInteger();
        r.Caption = cap.AsString();
        r.UClassCap = ucap.AsString();
        r.InvNumber = inv.AsString();
        r.YearVvod = year.AsInteger();
        r.Dlina = dl.AsFloat();
        r.ADlina = adl.AsFloat();
        r.KDlina = kdl.AsFloat();
        r.Tip = tip.AsInteger();
        r.PrinCap = prin.AsString();
        // A null date becomes an invalid QDateTime, which CellText shows as empty and Compare puts
        // before real dates.
        r.DateRem = rem.IsNull() ? QDateTime() : rem.AsDateTime();
        r.PodveskaCap = pc.AsString();
        r.PodveskaNumbers = pn.AsString();
        r.PodveskaOwner = po.AsString();
        // The node carries the line's id as well, and the edit, delete, pick and element commands
        // take it from there.
        fRecs.insert(LinesVST->AddChild(nullptr, r.Id), r);
    }
}

// The pointer leads into fRecs and holds until that hash changes, so do not keep it across
// LoadLines.
const TRecNode *TElectricLinesSprForm::Rec(TTreeNode *Node) const
{
    const auto it = fRecs.constFind(Node);
    return it == fRecs.constEnd() ? nullptr : &it.value();
}

// Builds the text for the cell and its hint, and also the sort key of the columns Compare does not
// treat by value. An unknown node or column gives an empty text.
QString TElectricLinesSprForm::CellText(TTreeNode *Node, int Column) const
{
    const TRecNode *r = Rec(Node);
    if (!r)
        return QString();
    const QLocale l;
    switch (Column) {
    case 0: return r->Caption;
    case 1: return r->UClassCap;
    case 2: return ElectricLineTypeCaption(r->Tip);
    case 3: return r->InvNumber;
    case 4: return QString::number(r->YearVvod);
    case 5: {
        // No digit grouping: the entered length as a float field shows it.
        const QString entered = FloatFieldText(r->Dlina);
        if (!FactLengthCB->isChecked())
            return entered;
        // QString::number writes a point and no grouping, so replacing the point is all the locale
        // needs. Measured parts 1200 and 34.256 add up to 1234.256 and show as " [1234,26]" after
        // the entered length where the decimal sign is a comma.
        const QString measured = QString::number(r->ADlina + r->KDlina, 'f', 2).replace(QLatin1Char('.'), l.decimalPoint());
        return entered + QStringLiteral(" [") + measured + QStringLiteral("]");
    }
    case 6: return r->PrinCap;
    case 7: return r->PodveskaCap;
    case 8: return r->PodveskaNumbers;
    case 9: return r->PodveskaOwner;
    // 1899-12-30 is day zero of OLE dates, so a zero stored in place of a date shows as empty,
    // just like null.
    case 10: return r->DateRem.isValid() && r->DateRem.date() > QDate(1899, 12, 30) ? r->DateRem.toString(QStringLiteral("yyyy.MM.dd")) : QString();
    }
    return QString();
}

// Type, year, length and date are compared by value, because as text "1250" would come before
// "900". The other columns, the inventory number included, are compared by the text shown.
int TElectricLinesSprForm::Compare(TTreeNode *A, TTreeNode *B, int Column) const
{
    const TRecNode *a = Rec(A), *b = Rec(B);
    // A node without a record counts as equal to any other, since there is nothing to compare.
    if (!a || !b)
        return 0;
    // An invalid date gets a value far below the milliseconds of any real date, so undated lines
    // come first in ascending order.
    const auto date = [](const TRecNode *r) { return r->DateRem.isValid() ? double(r->DateRem.toMSecsSinceEpoch()) : -1e300; };
    switch (Column) {
    case 2: return CompareIntValues(a->Tip, b->Tip);
    case 4: return CompareIntValues(a->YearVvod, b->YearVvod);
    // Sorting goes by the entered length even while the measured one is displayed beside it.
    case 5: return CompareFloatValues(a->Dlina, b->Dlina);
    case 10: return CompareFloatValues(date(a), date(b));
    default: return CompareStrValues(CellText(A, Column), CellText(B, Column));
    }
}

void TElectricLinesSprForm::AddBtnClick()
{
    std::unique_ptr<TEditLineSprForm> card(new TEditLineSprForm(this));
    // Any result but 1 leaves the list alone and saves a request.
    if (card->exec() == 1)
        LoadLines();
}

void TElectricLinesSprForm::EditBtnClick()
{
    TTreeNode *n = LinesVST->FocusedNode();
    if (!n)
        return;
    std::unique_ptr<TEditLineSprForm> card(new TEditLineSprForm(this));
    // The id must be set before exec, as it tells the card which line to edit; AddBtnClick leaves
    // the card's default.
    card->Id = n->Id;
    // The reload deletes the nodes, so n must not be used after it.
    if (card->exec() == 1)
        LoadLines();
}

void TElectricLinesSprForm::DelBtnClick()
{
    TTreeNode *n = LinesVST->FocusedNode();
    // The focus is tested first, so the question is not asked when there is no row to delete.
    if (!n || !ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?"), true, true))
        return;
    DM->AppServer(QStringLiteral("ElectroLines"), {n->Id, 0, QString(), 23});
    LoadLines();
}

void TElectricLinesSprForm::GetBtnClick()
{
    TTreeNode *n = LinesVST->FocusedNode();
    // Outside picker mode, or with no focused row, the form stays open and the earlier pick is
    // kept.
    if (!fGetMode || !n)
        return;
    fIdRec = n->Id;
    CapRec = Rec(n)->Caption;
    // Ends the dialog last, when both results are in place; 1 tells the caller that a line was
    // picked.
    done(1);
}

void TElectricLinesSprForm::ToExcelBtnClick()
{
    ExportVSTToExcel(LinesVST, {0}, false, false);
}

QVector<std::pair<int, int>> TElectricLinesSprForm::LineElements()
{
    QVector<std::pair<int, int>> out;
    TTreeNode *n = LinesVST->FocusedNode();
    if (!n)
        return out;
    TWaitScope wait;
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    TCloseOnExit closer{dop};
    DM->AppServer(QStringLiteral("ElectroLines"), {n->Id, 0, QString(), 29});
    dop.Open();
    TField &id = dop.FieldByName("Id");
    TField &tip = dop.FieldByName("Tip");
    for (dop.First(); !dop.Eof(); dop.Next())
        out.push_back({id.AsInteger(), tip.AsInteger()});
    // The pairs are copied out of the dataset, so callers work on them after this query has
    // finished and may use cdsDop themselves.
    return out;
}

// The type code of an element is turned into an object type, which selects the array to search. A
// type without an array is passed over and the rest still run.
void TElectricLinesSprForm::ForLineElements(const std::function<void(TSchemObjectsArr &, int Id)> &Each)
{
    if (!LinesVST->FocusedNode())
        return;
    // Repainting from a destructor gives one repaint after the whole loop instead of one per
    // element, and it also happens if a step throws. It is declared after the focus test, so
    // nothing is repainted without a row.
    struct TRepaint
    {
        ~TRepaint() { CallHook(MainServices.UpdateSchemWindows); }
    } repaint;
    // Elements that are not loaded are skipped.
    for (const auto &[id, tip] : LineElements())
        if (TSchemObjectsArr *arr = Man().Objects(GetObjTypeByTypeInd(tip)))
            Each(*arr, id);
}

void TElectricLinesSprForm::SelectLineItemClick()
{
    ForLineElements([](TSchemObjectsArr &Arr, int Id) { Arr.SelectById(Id); });
}

void TElectricLinesSprForm::MarkLineItemClick()
{
    ForLineElements([](TSchemObjectsArr &Arr, int Id) {
        // The array may exist without holding this id, so the result is tested before it is
        // marked.
        if (TSchemObject *o = Arr.Find(Id))
            o->Marker(nullptr, true, false);
    });
}
