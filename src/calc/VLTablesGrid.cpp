/*
 * Builds, sums, marks and exports a tree of data rows, where nodes carry plain pointers to rows
 * that the tree itself owns. Group rows are added at the top level, element rows normally under
 * them, and the totals row last, because the totals are looked up from the last top-level node.
 * Sums are written into cells prepared when the group and totals rows are made. The commands that
 * reach the schematic, the data card or the contour start from the focused or checked element
 * rows. The area lists supply the entries that become group rows.
 */
#include "calc/VLTablesGrid.h"
#include "exchange/Workbook.h"
#include "model/Konturs.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include <QHeaderView>
#include <QMenu>
#include <algorithm>

TIshTree::TIshTree(QWidget *Parent) : TTreeGrid(Parent) {}

TIshTree::~TIshTree()
{
    // The nodes are cleared in the body because the row vectors are destroyed after it, and a node
    // must not outlive the row it points to.
    Clear();
}

TTreeNode *TIshTree::AddRow(TTreeNode *Parent, std::unique_ptr<TIshNode> Row)
{
    // The bare pointer is taken before the row moves into fRows. Growing the vector moves the
    // unique_ptr and not the TIshNode, so the pointer in the node holds until ClearRows.
    TTreeNode *n = AddChild(Parent, Row->ParId, Row.get());
    fRows.push_back(std::move(Row));
    return n;
}

void TIshTree::ClearRows()
{
    // The order matters: nodes point to rows, and rows may still make cells from the kept records,
    // so each goes before what it leans on.
    Clear();
    fRows.clear();
    fKept.clear();
}

TIshKeptRows *TIshTree::AddKeptRows(std::unique_ptr<TIshKeptRows> Rows)
{
    fKept.push_back(std::move(Rows));
    // The pointer stays good until ClearRows, however many records are added later, as the vector
    // moves only the owning pointers.
    return fKept.back().get();
}

void TIshTree::RebuildRows(const std::function<void()> &Fill)
{
    ClearRows();
    BeginUpdate();
    try {
        Fill();
    } catch (...) {
        // Without this a throwing Fill would leave the update open. The rows added before the
        // throw stay in the tree.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TTreeNode *TIshTree::TotalNode() const
{
    TTreeNode *last = TopNode(TopCount() - 1);
    const TIshNode *r = Row(last);
    // A group row has isKont set too, so ParId tells them apart: AddTotalRow gives -1, a group row
    // takes the id of its entry.
    return r && r->isKont && r->ParId == -1 ? last : nullptr;
}

namespace {

// Makes a row with a cell for each column: the caption in column 0, and in the others the cells
// that CalcColumnSumm later resets and adds into. The isKont mark keeps such a row out of the
// element commands.
std::unique_ptr<TIshNode> ParentRow(int ParId, int IdKontur, const QString &Caption, const TColsArr &Cols)
{
    auto r = std::make_unique<TIshNode>();
    r->ParId = ParId;
    r->ElemId = -1;
    r->IdKontur = IdKontur;
    r->isKont = true;
    r->Values.resize(size_t(Cols.size()));
    if (!Cols.isEmpty())
        r->CreateStrValue(0, Caption);
    for (int i = 1; i < Cols.size(); ++i)
        r->CreateValue(i, Cols[i], nullptr);
    return r;
}

// A null cell counts as not numeric, so callers may pass an empty slot without a test of their
// own.
bool IsNumeric(const TIshValue *v) { return v && (v->vType == TFType::tpInt || v->vType == TFType::tpFloat); }

// Every element row with its node.
template <class F>
void ForEachElement(TIshTree &Tree, F f)
{
    // An element row may stand at the top level or directly under a group; deeper levels are not
    // visited. The callback must not add or delete nodes, since the walk goes by rising indexes.
    for (int g = 0; g < Tree.TopCount(); ++g) {
        TTreeNode *top = Tree.TopNode(g);
        const TIshNode *r = TIshTree::Row(top);
        if (r && !r->isKont) {
            f(top, *TIshTree::Row(top));
            continue;
        }
        for (int i = 0; i < top->ChildCount(); ++i)
            if (TIshNode *e = TIshTree::Row(top->Child(i)))
                f(top->Child(i), *e);
    }
}

TSchemObjectsArr *ObjectsOf(TObjType t)
{
    // obNil is turned away before it can be used as an index into ObjTypes(). The callers take
    // null as nothing to do.
    if (t == obNil || !ObjectsManadger)
        return nullptr;
    return ObjTypes()[t].ObjectsArr.get();
}

TIshNode *FocusedElement(TIshTree &Tree)
{
    TIshNode *r = TIshTree::Row(Tree.FocusedNode());
    return r && !r->isKont ? r : nullptr;
}

} // namespace

TTreeNode *AddGroupRow(TIshTree &Tree, const TIstokRec &Entry, const TColsArr &Cols)
{
    return Tree.AddRow(nullptr, ParentRow(Entry.Id, -1, Entry.Cap, Cols));
}

TTreeNode *AddTotalRow(TIshTree &Tree, const TColsArr &Cols)
{
    return Tree.AddRow(nullptr, ParentRow(-1, 0, QStringLiteral("ИТОГО:"), Cols));
}

void DeleteEmptyGroups(TIshTree &Tree)
{
    // Going from the end keeps the indexes still to be visited right after a deletion. Only the
    // child count is tested, so a totals row would go as well: call this before AddTotalRow.
    for (int i = Tree.TopCount() - 1; i >= 0; --i)
        if (Tree.TopNode(i)->ChildCount() == 0)
            Tree.DeleteNode(Tree.TopNode(i));
}

// Sums one column into its group cells and the totals cell. Without a totals row, or when its cell
// in this column is not numeric, nothing is changed, the group sums included.
void CalcColumnSumm(int Col, TIshTree &Tree, const TColCapField &Column)
{
    TTreeNode *totalNode = Tree.TotalNode();
    TIshNode *total = TIshTree::Row(totalNode);
    if (!total || size_t(Col) >= total->Values.size() || !IsNumeric(total->Values[size_t(Col)].get()))
        return;
    Tree.BeginUpdate();
    // the values summed in row order, each sum's caption made once (none for a sum of no rows)
    TIshValue &sum = *total->Values[size_t(Col)];
    // The old sum and its caption are cleared first, so the routine can be run again after an edit
    // without adding to the former result.
    sum.SetDefValue();
    sum.CapValue = QString();
    bool summed = false;
    for (int g = 0; g < Tree.TopCount(); ++g) {
        TTreeNode *top = Tree.TopNode(g);
        TIshNode *group = TIshTree::Row(top);
        // The totals row is the last top-level node, so reaching it ends the walk before it could
        // be counted as a group.
        if (top == totalNode || !group || !IsNumeric(group->Values[size_t(Col)].get()))
            break;
        TIshValue &gs = *group->Values[size_t(Col)];
        gs.SetDefValue();
        gs.CapValue = QString();
        bool groupSummed = false;
        for (int i = 0; i < top->ChildCount(); ++i) {
            const TIshNode *e = TIshTree::Row(top->Child(i));
            // IsMade is asked first: an empty slot means no value only in a row whose cells are
            // already made. A row still waiting on its record goes on to AddTo.
            if (!e || size_t(Col) >= e->Values.size() || (e->Values.IsMade() && !e->Values[size_t(Col)]))
                continue;
            // a row whose cells wait in their record is summed from it
            e->Values.AddTo(size_t(Col), gs);
            // The total takes the row's value, not the finished group sum. Rows 2 and 3 in one
            // group and 4 in another give group sums 5 and 4 and a total of 9.
            e->Values.AddTo(size_t(Col), sum);
            groupSummed = summed = true;
        }
        if (groupSummed)
            gs.ShowValue(Column);
    }
    if (summed)
        sum.ShowValue(Column);
    Tree.EndUpdate();
}

void CalcAllSumms(TIshTree &Tree, const TColsArr &Cols)
{
    // Column 0 holds the captions of the group and totals rows, so the sums start from 1.
    for (int i = 1; i < Cols.size(); ++i)
        if (Cols[i].inParent)
            CalcColumnSumm(i, Tree, Cols[i]);
}

void ShowOnlyChecked(TIshTree &Tree, const TColsArr &Cols)
{
    Tree.BeginUpdate();
    // Both loops run backwards so that a deletion does not shift the nodes still to be checked.
    for (int g = Tree.TopCount() - 1; g >= 0; --g) {
        TTreeNode *top = Tree.TopNode(g);
        for (int i = top->ChildCount() - 1; i >= 0; --i) {
            const TIshNode *e = TIshTree::Row(top->Child(i));
            if (e && !e->isSel)
                Tree.DeleteNode(top->Child(i));
        }
    }
    // The totals row is replaced so that it starts with new cells and stands last, where TotalNode
    // looks for it. It must be back before CalcAllSumms, which does nothing without it. A tree
    // that had no totals row gains one here.
    if (TTreeNode *total = Tree.TotalNode())
        Tree.DeleteNode(total);
    AddTotalRow(Tree, Cols);
    CalcAllSumms(Tree, Cols);
    Tree.EndUpdate();
}

void SetGridColumns(TIshTree &Tree, const TColsArr &Cols)
{
    QVector<TGridColumn> cols;
    for (const TColCapField &c : Cols) {
        TGridColumn g;
        g.Caption = c.ColCap;
        g.Width = c.ColWidth;
        g.Editable = true;
        cols << g;
    }
    Tree.SetColumns(cols);
    // Fixed sections keep the order on screen equal to that of Cols, which the export also
    // follows.
    Tree.header()->setSectionsMovable(false);
    for (int i = 0; i < Cols.size(); ++i)
        Tree.setColumnHidden(i, !Cols[i].isVisible);
}

void SetColumnVisible(TIshTree &Tree, TColsArr &Cols, int Col, bool Visible)
{
    if (Col < 0 || Col >= Cols.size())
        return;
    // The flag in Cols and the state of the grid must change together: the column menu and the
    // export read the flag, not the grid.
    Cols[Col].isVisible = Visible;
    Tree.setColumnHidden(Col, !Visible);
    Tree.viewport()->update();
}

QMenu *ShowColumnsMenu(TIshTree &Tree, TColsArr &Cols, const QPoint &ScreenPos)
{
    auto *menu = new QMenu(&Tree);
    // The menu deletes itself when closed, so the returned pointer must not be kept beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < Cols.size(); ++i) {
        if (GetAccType(Cols[i].Access, 0) == 0)
            continue;
        QAction *a = menu->addAction(Cols[i].ColCap);
        a->setCheckable(true);
        a->setChecked(Cols[i].isVisible);
        // popup returns at once, so Cols, captured by reference, must stay alive and keep its
        // columns while the menu is open. The flag is read at the click, and naming Tree as the
        // receiver drops the connection if the grid goes first.
        QObject::connect(a, &QAction::triggered, &Tree, [&Tree, &Cols, i] { SetColumnVisible(Tree, Cols, i, !Cols[i].isVisible); });
    }
    menu->popup(ScreenPos);
    return menu;
}

QColor GetCellColor(const TIshNode *Row, int Column)
{
    if (Column < 0 || !Row)
        return QColor(255, 255, 255);
    if (Row->isKont)
        return QColor(230, 216, 189);
    // The check mark is tested before the cell's access, so a checked row is light blue
    // throughout, in its editable cells too.
    if (Row->isSel)
        return QColor(234, 250, 255);
    if (size_t(Column) < Row->Values.size() && Row->Values[size_t(Column)] && Row->Values[size_t(Column)]->Access == 2)
        return QColor(255, 255, 255);
    return QColor(253, 227, 223);
}

int CheckAllRows(TIshTree &Tree)
{
    int n = 0;
    Tree.BeginUpdate();
    ForEachElement(Tree, [&](TTreeNode *node, TIshNode &r) {
        // The mark is held twice, in the row and in the node, and both must agree: ShowOnlyChecked
        // and SelectCheckedOnSchem read isSel.
        r.isSel = true;
        node->Checked = true;
        ++n;
    });
    Tree.EndUpdate();
    Tree.InvalidateNode();
    return n;
}

void UncheckAllRows(TIshTree &Tree)
{
    Tree.BeginUpdate();
    // Unlike CheckAllRows, this goes through the group and totals nodes as well, so a mark set on
    // one of them is also taken off.
    for (TTreeNode *node : Tree.Nodes()) {
        if (TIshNode *r = TIshTree::Row(node))
            r->isSel = false;
        node->Checked = false;
    }
    Tree.EndUpdate();
    Tree.InvalidateNode();
}

int CheckEqualRows(TIshTree &Tree, const TColsArr &Cols)
{
    const TIshNode *focused = FocusedElement(Tree);
    const int col = Tree.currentIndex().column();
    if (!focused || col < 0 || col >= Cols.size() || size_t(col) >= focused->Values.size())
        return 0;
    const TIshValue &ref = *focused->Values[size_t(col)];
    int n = 0;
    Tree.BeginUpdate();
    ForEachElement(Tree, [&](TTreeNode *node, TIshNode &r) {
        // The mark is assigned and not added, so earlier checks are lost; a row without a cell
        // here is unchecked. With 100 focused, cells 100, 150 and 100 give two checked rows and a
        // result of 2.
        r.isSel = size_t(col) < r.Values.size() && r.Values[size_t(col)] && r.Values[size_t(col)]->IsEqual(ref);
        node->Checked = r.isSel;
        n += r.isSel ? 1 : 0;
    });
    Tree.EndUpdate();
    Tree.InvalidateNode();
    return n;
}

int ElementRowCount(const TIshTree &Tree)
{
    int n = 0;
    // The cast only satisfies ForEachElement, which takes a changeable tree; the callback just
    // counts.
    ForEachElement(const_cast<TIshTree &>(Tree), [&](TTreeNode *, TIshNode &) { ++n; });
    return n;
}

TObjType RowObjType(const TIshNode &Row, TObjType Fixed)
{
    return Fixed != obNil ? Fixed : GetObjTypeByTypeInd(Row.Tip);
}

bool ShowRowOnSchem(const TIshNode *Row, TObjType Fixed)
{
    if (!Row || Row->isKont)
        return false;
    TSchemFormBase *schem = ActiveSchemForm();
    if (!schem)
        return false;
    // In an element row ParId is the id of the element, the same key that Find and SelectById are
    // given below.
    return schem->ShowObject(Row->ParId, RowObjType(*Row, Fixed)) >= 0;
}

void OpenRowPassport(TIshTree &Tree, TObjType Fixed)
{
    const TIshNode *r = FocusedElement(Tree);
    if (!r)
        return;
    if (TSchemObjectsArr *arr = ObjectsOf(RowObjType(*r, Fixed)))
        if (TSchemObject *o = arr->Find(r->ParId))
            o->GetInfo();
}

bool GoToRowKontur(TIshTree &Tree)
{
    const TIshNode *r = FocusedElement(Tree);
    // False also means that the contour is already active, in which case no switch is attempted.
    if (!r || !ObjectsManadger || r->IdKontur == ObjectsManadger->ActiveKontur.Id)
        return false;
    return GoToKontur(r->IdKontur);
}

void SelectCheckedOnSchem(TIshTree &Tree, TObjType Fixed)
{
    ForEachElement(Tree, [&](TTreeNode *, TIshNode &r) {
        if (!r.isSel)
            return;
        if (TSchemObjectsArr *arr = ObjectsOf(RowObjType(r, Fixed)))
            arr->SelectById(r.ParId);
    });
    // The windows are refreshed once, after the whole selection, and not for each row.
    CallHook(MainServices.UpdateSchemWindows);
}

void GetKonturList(bool WithSub, TIstsList &List)
{
    List.clear();
    if (!ObjectsManadger)
        return;
    // The starting contour must be in the list before the descent, because AddChildKonturs stops a
    // cycle by finding an id already listed.
    List.append({ObjectsManadger->ActiveKontur.Id, ObjectsManadger->ActiveKontur.Caption});
    if (WithSub)
        AddChildKonturs(ObjectsManadger->ActiveKontur.Id, List);
}

// Appends the descendants depth first: if 1 has children 2 and 3, and 2 has child 4, a list
// starting with 1 becomes 1, 2, 4, 3.
void AddChildKonturs(int IdKontur, TIstsList &List)
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    ds.Close();
    DM->AppServer(QStringLiteral("Konturs"), {CurrObjectId, 0, IdKontur, QString(), CurrUserId, 5, 0});
    ds.Open();
    TIstsList children;
    SetWaitProgressMax(ds.RecordCount());
    ResetWaitProgress();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        StepWaitProgress(1);
        children.append({ds.FieldByName("Id").AsInteger(), ds.FieldByName("Caption").AsString()});
    }
    // The children are copied out and the data set closed before the recursion, since each nested
    // call reopens this same shared data set for its own contour.
    ds.Close();
    for (const TIstokRec &c : children) {
        // a cycle in the stored tree ends here
        if (std::any_of(List.cbegin(), List.cend(), [&](const TIstokRec &x) { return x.Id == c.Id; }))
            continue;
        List.append(c);
        AddChildKonturs(c.Id, List);
    }
}

void GetIstokList(bool WithSub, bool SelectedOnly, TIstsList &List)
{
    List.clear();
    if (!ObjectsManadger)
        return;
    // SelectedOnly outranks WithSub: with both set the mode is 2.
    List = ObjectsManadger->GetIstoks(SelectedOnly ? 2 : WithSub ? 1 : 0, ObjectsManadger->ActiveIstok);
}

QString ExcelCellText(const QString &Text, TFType Type)
{
    // Other columns pass unchanged, so a name or code that contains a dot keeps it.
    return Type == TFType::tpFloat ? FixDecimalSeparator(Text, false) : Text;
}

void FillWorkbookFromIshGrid(TWorkbook &Book, TIshTree &Tree, const TColsArr &Cols, bool WithId)
{
    // Maps sheet columns to grid columns without gaps: with 0, 2 and 5 visible the sheet uses 0, 1
    // and 2, and the identifier goes to 3.
    QVector<int> shown;
    for (int i = 0; i < Cols.size(); ++i)
        if (Cols[i].isVisible)
            shown << i;
    Book.SetRowWrap(0, true);
    Book.SetRowBold(0, true);
    for (int c = 0; c < shown.size(); ++c)
        Book.SetText(c, 0, Cols[shown[c]].ColCap);
    if (WithId)
        Book.SetText(int(shown.size()), 0, QStringLiteral("Идентификатор"));
    int row = 1;
    for (TTreeNode *node : Tree.Nodes()) {
        const TIshNode *r = TIshTree::Row(node);
        for (int c = 0; c < shown.size(); ++c)
            SetExcelCellValue(Book, c, row, ExcelCellText(Tree.Text(node, shown[c]), Cols[shown[c]].fType));
        if (WithId && r)
            Book.SetText(int(shown.size()), row, QString::number(r->ParId));
        if (r && r->isKont) {
            Book.SetRowFill(row, kExcelGroupShade);
            Book.SetRowFontSize(row, 12);
        }
        ++row;
    }
    Book.FitColumn(0);
}

void ExportGridToExcel(TIshTree &Tree, const TColsArr &Cols, bool WithId)
{
    // The file dialog is a replaceable hook; when it is not set the name is empty and the export
    // ends as if cancelled.
    QString name = AskExcelFileName ? AskExcelFileName(Tree.window(), kExcelFilter) : QString();
    if (name.isEmpty())
        return;
    TWorkbook book;
    FillWorkbookFromIshGrid(book, Tree, Cols, WithId);
    SaveWorkbookShowingErrors(book, name);
}
