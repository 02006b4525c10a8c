/*
 * Shows the journals of an electric card's owner in a grid and lets the user add, edit and delete
 * their records. JournalDef picks a static definition by journal and owner; it holds the columns
 * and builds the server calls. Load sends the list call and copies the answer into maps keyed by
 * grid node, so display, sorting and deletion work from the copies after the data set is closed.
 * Adding and editing run a modal dialog, and the list is read again when its result equals the
 * definition's Saved code. The data sets are shared through DM, so Load closes its set before the
 * call and again afterwards.
 */
#include "cards/electric/journals/ElJournalGrid.h"
#include "cards/electric/journals/EL_EditDamage.h"
#include "cards/electric/journals/EL_EditDefect.h"
#include "cards/electric/journals/EL_EditRZ.h"
#include "cards/electric/journals/EL_EditRemont.h"
#include "cards/electric/journals/EL_EditService.h"
#include "cards/electric/journals/EL_EditDopTU.h"
#include "cards/electric/journals/EL_EditSwitch.h"
#include "cards/electric/journals/EL_EditTU.h"
#include "cards/electric/journals/EL_EditTest.h"
#include "cards/electric/journals/EL_EditZPrisoed.h"
#include "cards/electric/journals/TestKinds.h"
#include "model/elements/NetEdge.h"
#include "platform/ClientDataSet.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

// Day zero of the Delphi and OLE date type is 30.12.1899, so a zero date arrives as that day and
// counts as empty, as does a bare time of day. 31.12.1899 is already a real date.
bool ElDateIsEmpty(const QVariant &Value)
{
    const QDateTime d = Value.toDateTime();
    return Value.isNull() || !d.isValid() || d.date() <= QDate(1899, 12, 30);
}

// Top nodes with an Id of zero or less are left out. Fill gives Id 0 to a row whose set has no Id
// field, so such rows are not printed either. Each list has one text per grid column, in column
// order.
QList<QStringList> ElPrintRows(const TTreeGrid *Grid)
{
    QList<QStringList> rows;
    for (int i = 0; i < Grid->TopCount(); ++i) {
        TTreeNode *n = Grid->TopNode(i);
        if (n->Id <= 0)
            continue;
        QStringList r;
        for (int c = 0; c < Grid->ColumnCount(); ++c)
            r << Grid->Text(n, c);
        rows << r;
    }
    return rows;
}

// The grid is borrowed, not owned, and has to outlive this object, whose destructor still writes
// to it. The text and compare callbacks capture this and read fColumns and fRows.
TElRowsGrid::TElRowsGrid(TTreeGrid *Grid, const QVector<TElGridColumn> &Columns, const QColor &Selection)
    : fGrid(Grid), fColumns(Columns)
{
    QVector<TGridColumn> cols;
    for (const TElGridColumn &c : fColumns) {
        TGridColumn g;
        g.Caption = QString::fromUtf8(c.Caption);
        g.Width = c.Width;
        cols << g;
    }
    Grid->SetColumns(cols);
    Grid->setRootIsDecorated(false);
    Grid->HeaderSorting = false;
    // QHeaderView emits sectionClicked only while its sections are clickable, and the sorting
    // below depends on that signal.
    Grid->header()->setSectionsClickable(true);
    Grid->SetSelectionColor(Selection);
    Grid->OnGetText = [this](TTreeNode *n, int c) { return Text(n, c); };
    Grid->OnGetHint = Grid->OnGetText;
    Grid->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int c) { return Compare(a, b, c); };
    // Captures the grid and the colour but not this, so it may stay set after this object is gone.
    // The column is ignored, which colours the whole focused row.
    Grid->OnGetCellStyle = [Grid, Selection](TTreeNode *n, int, TTreeCellStyle &s) {
        s.TextColor = Qt::black;
        s.Background = n == Grid->FocusedNode() ? Selection : QColor(Qt::white);
    };
    // One sort direction for the grid: every click flips it, whichever column it sorts.
    QObject::connect(Grid->header(), &QHeaderView::sectionClicked, Grid, [Grid](int c) {
        // An unset property reads as false, so the first click sorts descending. A click on column
        // 0 and then one on column 2 give descending by 0, then ascending by 2. Fill neither
        // resets the property nor sorts by it.
        const bool descending = !Grid->property("ElSortDescending").toBool();
        Grid->setProperty("ElSortDescending", descending);
        Grid->SortTree(c, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

// The grid may be repainted or sorted after this object is gone, so the callbacks that capture
// this are taken off it.
TElRowsGrid::~TElRowsGrid()
{
    fGrid->OnGetText = nullptr;
    fGrid->OnGetHint = nullptr;
    fGrid->OnCompareNodes = nullptr;
}

void TElRowsGrid::Clear()
{
    fGrid->Clear();
    fRows.clear();
}

// The map is keyed by the node's address. The entry has to go with the node, or a new node
// allocated at the same address could find the old values.
void TElRowsGrid::Remove(TTreeNode *Node)
{
    fRows.remove(Node);
    fGrid->DeleteNode(Node);
}

// Replaces the whole content with the records of an open set. Values are copied under their field
// names, so the caller may close the set afterwards. Node pointers held from before the call
// become invalid.
void TElRowsGrid::Fill(TClientDataSet &Set, const std::function<void(QVariantMap &)> &Extra)
{
    fGrid->BeginUpdate();
    fGrid->Clear();
    fRows.clear();
    for (Set.First(); !Set.Eof(); Set.Next()) {
        QVariantMap row;
        for (int i = 0; i < Set.FieldCount(); ++i)
            row.insert(Set.Fields(i).FieldName(), Set.Fields(i).Value());
        // Runs before the node is made, so Extra can add fields for columns the server does not
        // supply and can even change the Id the node gets.
        if (Extra)
            Extra(row);
        TTreeNode *n = fGrid->AddChild(nullptr, row.value(QStringLiteral("Id")).toInt());
        fRows.insert(n, row);
    }
    fGrid->EndUpdate();
}

// Returns a copy, which stays usable after the node is removed; an unknown node gives an empty
// map.
QVariantMap TElRowsGrid::Row(TTreeNode *Node) const
{
    return fRows.value(Node);
}

// The one source of cell text, used for display, for hints and by Compare for text and number
// columns. A node without a row, or a field missing from it, gives a null value; most kinds show
// that as an empty cell.
QString TElRowsGrid::Text(TTreeNode *Node, int Column) const
{
    if (!Node || Column < 0 || Column >= fColumns.size())
        return QString();
    const TElGridColumn &c = fColumns[Column];
    const QVariantMap row = fRows.value(Node);
    const QVariant v = row.value(QLatin1String(c.Field));
    switch (c.Kind) {
    case TElColKind::Text: return v.toString();
    case TElColKind::Number: {
        if (v.isNull())
            return QString();
        bool ok = false;
        const double d = v.toDouble(&ok);
        // A string is shown unchanged even if it looks like a number. A real number gets up to 15
        // significant digits, so 0.30000000000000004 appears as 0.3 with the locale's decimal
        // sign. Compare parses this text back, so both must use the same locale.
        return ok && v.typeId() != QMetaType::QString ? QLocale().toString(d, 'g', 15) : v.toString();
    }
    case TElColKind::Integer: return v.isNull() ? QString() : QString::number(v.toInt());
    case TElColKind::Date: return ElDateIsEmpty(v) ? QString() : v.toDateTime().toString(QStringLiteral("dd.MM.yyyy"));
    case TElColKind::DateTime: return ElDateIsEmpty(v) ? QString() : v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    case TElColKind::DateYmd: return ElDateIsEmpty(v) ? QString() : v.toDateTime().toString(QStringLiteral("yyyy.MM.dd"));
    // A column's own function replaces the "+", as the "*" of the IsReady column does, but sorting
    // still goes by the boolean value.
    case TElColKind::Mark: return c.Text ? c.Text(row) : v.toBool() ? QStringLiteral("+") : QString();
    case TElColKind::Custom: return c.Text ? c.Text(row) : v.toString();
    }
    return QString();
}

// Follows the column kind, so the order can differ from that of the displayed texts. Dates sort by
// time rather than by their day-first text: 02.01.2024 comes after 15.12.2023.
int TElRowsGrid::Compare(TTreeNode *A, TTreeNode *B, int Column) const
{
    if (Column < 0 || Column >= fColumns.size())
        return 0;
    const TElGridColumn &c = fColumns[Column];
    const QVariant a = fRows.value(A).value(QLatin1String(c.Field)), b = fRows.value(B).value(QLatin1String(c.Field));
    // Minus infinity puts empty dates below every real one, and two empty dates get equal keys.
    const auto dateKey = [](const QVariant &v) { return ElDateIsEmpty(v) ? -INFINITY : double(v.toDateTime().toMSecsSinceEpoch()); };
    switch (c.Kind) {
    case TElColKind::Text: return CompareStrValues(Text(A, Column), Text(B, Column));
    case TElColKind::Number: {
        // Numbers in numeric order (a text length too when it reads as one), else as text.
        bool okA = false, okB = false;
        // Works on the displayed text, so numbers stored as strings also sort by value: "10" is
        // above "9", though as text it would be below. If either side does not parse, an empty
        // cell for example, the pair is compared as text.
        const QString ta = Text(A, Column), tb = Text(B, Column);
        const double da = QLocale().toDouble(ta, &okA), db = QLocale().toDouble(tb, &okB);
        return okA && okB ? CompareFloatValues(da, db) : CompareStrValues(ta, tb);
    }
    case TElColKind::Integer:
    // Custom columns sort by the code in the field, not by the caption shown. The repair type goes
    // by 0 and 1, and a null code counts as 0.
    case TElColKind::Custom: return CompareIntValues(a.toInt(), b.toInt());
    case TElColKind::Date:
    case TElColKind::DateTime:
    case TElColKind::DateYmd: return CompareFloatValues(dateKey(a), dateKey(b));
    case TElColKind::Mark: return CompareBoolValues(a.toBool(), b.toBool());
    }
    return 0;
}

namespace {

// One journal of the card: columns, the add hint, the list and delete calls.
struct TElJournalDef
{
    // The definitions fill the first four fields by position and set the others by name, so the
    // order of Columns, AddHint, List and Delete must not change.
    QVector<TElGridColumn> Columns;
    // A bare pointer inside a definition that lives until the program ends, so it must point to a
    // string literal. The text is read as UTF-8.
    const char *AddHint;
    // The list call's method and arguments for the owner.
    std::function<std::pair<QString, QVector<TServerArg>>(const TElOwner &)> List;
    // Gets the whole row and not just the Id, because deleting a test also sends the row's Tip.
    std::function<std::pair<QString, QVector<TServerArg>>(const TElOwner &, const QVariantMap &Row)> Delete;
    // The question of "Удалить"; asked before the focused row is looked at (AskFirst); a reload
    // after the deletion in place of removing the row.
    const char *DelQuestion = "Удалить выбранную запись?";
    bool AskFirst = false;
    bool ReloadAfterDelete = false;
    // The list lands in cdsDop (else cdsSpisok); the editor's result for a stored record.
    bool InDop = false;
    // 1 equals QDialog::Accepted. The relay and service journals replace it with 6, and RunDialog
    // tests for an exact match.
    int Saved = 1;
};

// Resolved at each call, because the definitions are static and shared by owners. An owner with
// IdObject 0 gets the current object, one with 12 gets 12.
int ObjectOf(const TElOwner &o)
{
    return o.IdObject > 0 ? o.IdObject : CurrentObjectId();
}

// The five-argument journals: Method (Id, IdParent, IdSchem, IdObject, Mode).
TElJournalDef Plain(const char *Method, QVector<TElGridColumn> Columns)
{
    // Both lambdas copy the name, since they run long after this function has returned. Mode 0
    // with Id 0 lists, and mode 3 with the row's Id deletes.
    const QString m = QLatin1String(Method);
    return {std::move(Columns), "Добавить новую запись",
            [m](const TElOwner &o) { return std::pair{m, QVector<TServerArg>{0, o.IdParent, o.IdSchem, ObjectOf(o), 0}}; },
            [m](const TElOwner &o, const QVariantMap &r) {
                return std::pair{m, QVector<TServerArg>{r.value(QStringLiteral("Id")).toInt(), o.IdParent, o.IdSchem, ObjectOf(o), 3}};
            }};
}

// The substation's records of EL_Passp_TU (Id, IdParent, IdTab, Mode): list mode Base, delete
// Base + 3.
TElJournalDef TuDef(int Base, QVector<TElGridColumn> Columns)
{
    const QString m = QStringLiteral("EL_Passp_TU");
    // IdTab is sent for base 10 alone, where it narrows the list to one technical condition. With
    // base 20 and owner 7 the list call is (0, 7, 0, 20), and deleting record 5 is (5, 7, 0, 23).
    return {std::move(Columns), "Добавить новую запись",
            [m, Base](const TElOwner &o) { return std::pair{m, QVector<TServerArg>{0, o.IdParent, Base == 10 ? o.IdTab : 0, Base}}; },
            [m, Base](const TElOwner &o, const QVariantMap &r) {
                return std::pair{m, QVector<TServerArg>{r.value(QStringLiteral("Id")).toInt(), o.IdParent, 0, Base + 3}};
            }};
}

// IdSchem has three ranges here: -1 for a line, 0 for the outer schematic, and above 0 for an
// internal scheme. MakeDialog compares with -1 itself when it picks the repair dialog, so a change
// of the marker has to be made there too.
bool IsLine(const TElOwner &O)
{
    return O.IdSchem == -1;
}

// The journals of an owner; substations and lines differ in their repair modes, a substation of
// the schematic names the damaged equipment, the elements of internal schemes differ in the
// columns of damages and defects.
const TElJournalDef &JournalDef(TElJournal J, const TElOwner &Owner)
{
    using K = TElColKind;
    // The definitions below are built once, on the first call, and the returned reference stays
    // valid after it. They must not capture anything from Owner, or the first owner's values would
    // serve all later ones; that is why the calls take the owner as a parameter.
    const bool Line = IsLine(Owner);
    const bool inScheme = Owner.IdSchem > 0;
    static const auto remonts = [](bool line) {
        const int base = line ? 10 : 20;
        return TElJournalDef{
            {{"Тип", "Tip", K::Custom, 70,
              [](const QVariantMap &r) {
                  // A missing Tip converts to 0 and so reads as "Ремонт"; a code other than 0 and
                  // 1 leaves the cell blank.
                  const int t = r.value(QStringLiteral("Tip")).toInt();
                  return t == 0 ? QStringLiteral("Ремонт") : t == 1 ? QStringLiteral("ТО") : QString();
              }},
             {"Дата", "aDate", K::Date, 90},
             {"Вид", "Vid", K::Custom, 160, [](const QVariantMap &r) { return r.value(QStringLiteral("VidCap")).toString(); }},
             {"Исполнил", "Executor", K::Text, 120},
             {"Описание", "Info", K::Text, 200}},
            "Добавить новую запись по ремонту",
            [base](const TElOwner &o) { return std::pair{QStringLiteral("EL_Passp_Remonts"), QVector<TServerArg>{0, o.IdParent, base}}; },
            [base](const TElOwner &o, const QVariantMap &r) {
                return std::pair{QStringLiteral("EL_Passp_Remonts"), QVector<TServerArg>{r.value(QStringLiteral("Id")).toInt(), o.IdParent, base + 3}};
            }};
    };
    static const TElJournalDef lineRemonts = remonts(true), tpRemonts = remonts(false);
    static const TElJournalDef defects = Plain("EL_Passp_Defects", {{"Дефект", "Defect", K::Text, 150},
                                                                    {"Дата обнаружения", "DateOpen", K::Date, 100},
                                                                    {"Дата устранения", "DateClose", K::Date, 100},
                                                                    {"Исполнил", "Executor", K::Text, 120},
                                                                    {"Описание", "Info", K::Text, 200}});
    static const TElJournalDef switches = Plain("EL_Passp_Switches", {{"Дата/время отключения", "DateOff", K::DateTime, 120},
                                                                      {"Дата/время включения", "DateOn", K::DateTime, 120},
                                                                      {"Дата/время подачи напряжения", "DateU", K::DateTime, 120},
                                                                      {"Признак АПВ", "APV", K::Mark, 70},
                                                                      {"Признак АВР", "AVR", K::Mark, 70}});
    static const TElJournalDef damages = Plain("EL_Passp_Damages", {{"Дата/время обнаружения", "Date", K::DateTime, 120},
                                                                    {"Дата/время устранения", "DateEnd", K::DateTime, 120},
                                                                    {"Кто обнаружил/виновник", "Founder", K::Text, 150},
                                                                    {"Кто устранил", "Executor", K::Text, 150}});
    static const TElJournalDef tpDamages = Plain("EL_Passp_Damages", {{"Дата/время обнаружения", "Date", K::DateTime, 120},
                                                                      {"Дата/время устранения", "DateEnd", K::DateTime, 120},
                                                                      {"Кто обнаружил", "Founder", K::Text, 130},
                                                                      {"Кто устранил", "Executor", K::Text, 130},
                                                                      {"Оборудование", "Info", K::Text, 160}});
    static const TElJournalDef tu = TuDef(0, {{"Сетевая организация", "Organisation", K::Text, 140},
                                              {"Заявитель", "Declarer", K::Text, 140},
                                              {"Номер ТУ", "Number", K::Text, 90},
                                              {"Дата", "aDate", K::Date, 90},
                                              {"Исполнитель", "Executor", K::Text, 120},
                                              {"Выполнено", "IsReady", K::Mark, 80,
                                               [](const QVariantMap &r) { return r.value(QStringLiteral("IsReady")).toBool() ? QStringLiteral("*") : QString(); }}});
    static const TElJournalDef dopTu = TuDef(10, {{"Мероприятия", "Events", K::Text, 200},
                                                  {"Срок выполнения", "Srok", K::Date, 100},
                                                  {"Срок действия", "SrokYears", K::Integer, 90},
                                                  {"Исполнитель", "Executor", K::Text, 120}});
    static const TElJournalDef zPrisoed = TuDef(20, {{"Дата", "Date", K::Date, 90},
                                                     {"ФИО", "DeclarerFIO", K::Text, 180},
                                                     {"Адрес", "DeclarerAddress", K::Text, 220}});
    // Plain supplies the columns and the hint, but both calls are replaced because this method
    // takes six arguments, with the kind before the mode. The list call sends 0 as the kind.
    // TipCap is not read from the server: Load adds it to each row.
    static const TElJournalDef tests = [] {
        TElJournalDef d = Plain("EL_Passp_Tests", {{"Тип", "TipCap", K::Text, 220},
                                                   {"Дата", "aDate", K::Date, 90},
                                                   {"Провел", "Executor", K::Text, 120},
                                                   {"Составил", "Prepare", K::Text, 120},
                                                   {"Заключение", "Info", K::Text, 200}});
        d.Columns[0].Kind = K::Text;
        d.List = [](const TElOwner &o) {
            return std::pair{QStringLiteral("EL_Passp_Tests"), QVector<TServerArg>{0, o.IdParent, o.IdSchem, ObjectOf(o), 0, 0}};
        };
        d.Delete = [](const TElOwner &o, const QVariantMap &r) {
            return std::pair{QStringLiteral("EL_Passp_Tests"),
                             QVector<TServerArg>{r.value(QStringLiteral("Id")).toInt(), o.IdParent, o.IdSchem, ObjectOf(o),
                                                 r.value(QStringLiteral("Tip")).toInt(), 3}};
        };
        return d;
    }();
    static const TElJournalDef schemDefects = Plain("EL_Passp_Defects", {{"Дефект", "Defect", K::Text, 150},
                                                                        {"Дата обнаружения", "DateOpen", K::Date, 110},
                                                                        {"Дата устранения", "DateClose", K::Date, 110},
                                                                        {"Исполнил", "Executor", K::Text, 120}});
    static const TElJournalDef schemDamages = Plain("EL_Passp_Damages", {{"Дата/время обнаружения", "Date", K::DateTime, 120},
                                                                        {"Дата/время устранения", "DateEnd", K::DateTime, 120},
                                                                        {"Кто обнаружил", "Founder", K::Text, 150},
                                                                        {"Кто устранил", "Executor", K::Text, 150}});
    // Written out in full because ReleZazhita takes IdObject before IdSchem, the reverse of Plain.
    // The compiler would not notice a swap, since both are plain numbers.
    static const TElJournalDef relay = [] {
        TElJournalDef d{{{"Тип", "Tip", K::Text, 150}, {"Уставка по току, A", "UstavkaI", K::Number, 120}, {"Уставка по времени, сек", "UstavkaT", K::Number, 140}},
                        "Добавить новую запись",
                        // ReleZazhita (Id, IdParent, IdObject, IdSchem, Mode).
                        [](const TElOwner &o) { return std::pair{QStringLiteral("ReleZazhita"), QVector<TServerArg>{0, o.IdParent, ObjectOf(o), o.IdSchem, 0}}; },
                        [](const TElOwner &o, const QVariantMap &r) {
                            return std::pair{QStringLiteral("ReleZazhita"),
                                             QVector<TServerArg>{r.value(QStringLiteral("Id")).toInt(), o.IdParent, ObjectOf(o), o.IdSchem, 3}};
                        }};
        d.DelQuestion = "Удаление текущей записи. Продолжить?";
        d.AskFirst = true;
        d.ReloadAfterDelete = true;
        d.Saved = 6;
        return d;
    }();
    static const TElJournalDef service = [] {
        TElJournalDef d = Plain("EL_Passp_Servise", {{"Дата", "Date", K::DateYmd, 90},
                                                     {"Вид", "Vid", K::Custom, 180,
                                                      [](const QVariantMap &r) {
                                                          static const QStringList kinds{QStringLiteral("Текущий и средний"),
                                                                                         QStringLiteral("Техническое обслуживание"),
                                                                                         QStringLiteral("Другой")};
                                                          // The list's value() returns an empty string outside
                                                          // 0..2, so Vid 1 gives "Техническое обслуживание"
                                                          // and Vid 3 a blank cell.
                                                          return kinds.value(r.value(QStringLiteral("Vid")).toInt());
                                                      }},
                                                     {"Провел", "Executor", K::Text, 120}});
        d.DelQuestion = "Удаление текущей записи. Продолжить?";
        d.AskFirst = true;
        // The list of this journal is opened in cdsDop, so Load has to pick the set from the
        // definition.
        d.InDop = true;
        d.Saved = 6;
        return d;
    }();
    switch (J) {
    case TElJournal::Remonts: return Line ? lineRemonts : tpRemonts;
    case TElJournal::Defects: return inScheme ? schemDefects : defects;
    case TElJournal::Switches: return switches;
    // The internal scheme is tested first, so a substation inside one gets the short columns.
    // IdSchem 0 with obEL_TP adds the equipment column; a line, with -1, falls through to the
    // general set.
    case TElJournal::Damages: return inScheme ? schemDamages : Owner.IdSchem == 0 && Owner.ObjType == obEL_TP ? tpDamages : damages;
    case TElJournal::Tests: return tests;
    case TElJournal::Relay: return relay;
    case TElJournal::Service: return service;
    case TElJournal::TU: return tu;
    case TElJournal::DopTU: return dopTu;
    case TElJournal::ZPrisoed: return zPrisoed;
    }
    return defects;
}

} // namespace

// The columns are set once, from the owner given here, while the later calls look the definition
// up again through fOwner.
TElJournalGrid::TElJournalGrid(QWidget *Parent, TElJournal Journal, const TElOwner &Owner)
    : QWidget(Parent), fJournal(Journal), fOwner(Owner)
{
    const TElJournalDef &def = JournalDef(Journal, Owner);
    Grid = new TTreeGrid(this);
    Grid->setObjectName(QStringLiteral("JournalVST"));
    fRows = new TElRowsGrid(Grid, def.Columns, QColor(198, 211, 239));
    AddBtn = new QPushButton(QStringLiteral("Добавить"), this);
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    AddBtn->setToolTip(QString::fromUtf8(def.AddHint));
    EditBtn = new QPushButton(QStringLiteral("Редактировать"), this);
    EditBtn->setObjectName(QStringLiteral("EditBtn"));
    EditBtn->setToolTip(QStringLiteral("Редактировать текущую запись"));
    DelBtn = new QPushButton(QStringLiteral("Удалить"), this);
    DelBtn->setObjectName(QStringLiteral("DelBtn"));
    DelBtn->setToolTip(QStringLiteral("Удалить текущую запись"));
    // Inside a dialog, push buttons are auto-default, and Enter pressed in a field could otherwise
    // start an addition or a deletion.
    for (QPushButton *b : {AddBtn, EditBtn, DelBtn})
        b->setAutoDefault(false);
    // Qt does not support exceptions that escape from a slot, so the clicks go through
    // RunShowingErrors. Load has no such wrapper, and a direct caller receives its exceptions.
    connect(AddBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { AddBtnClick(); }); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { EditBtnClick(); }); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { DelBtnClick(); }); });
    auto *v = new QVBoxLayout(this);
    v->addWidget(Grid, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(AddBtn);
    row->addWidget(EditBtn);
    row->addWidget(DelBtn);
    row->addStretch();
    v->addLayout(row);
}

TElJournalGrid::~TElJournalGrid()
{
    // Has to happen here, while the grid still exists: the child widgets are destroyed later, by
    // the QWidget destructor, and the destructor of fRows writes to the grid.
    delete fRows;
}

// Without a stored owner it returns at once and leaves the rows as they are. Otherwise it rebuilds
// them, so node pointers taken before the call must not be used after it.
void TElJournalGrid::Load()
{
    if (fOwner.IdParent <= 0)
        return;
    // With no technical condition chosen the old rows would belong to another one, so they are
    // cleared without a server call. OnLoaded is not called on this path.
    if (fJournal == TElJournal::DopTU && fOwner.IdTab <= 0) {
        fRows->Clear();
        return;
    }
    const TElJournalDef &def = JournalDef(fJournal, fOwner);
    const auto [method, args] = def.List(fOwner);
    TWaitScope wait;
    TClientDataSet &set = def.InDop ? DM->cdsDop : DM->cdsSpisok;
    // Closed before the call, so that Open below takes the new answer and not rows left by an
    // earlier user of the shared set. The guard closes it again if the call or the filling throws.
    set.Close();
    TCloseOnExit closer{set};
    DM->AppServer(method, args);
    set.Open();
    if (fJournal == TElJournal::Tests)
        fRows->Fill(set, [](QVariantMap &r) { r.insert(QStringLiteral("TipCap"), TestKindCaption(r.value(QStringLiteral("Tip")).toInt())); });
    else
        fRows->Fill(set);
    // Closed before OnLoaded instead of at the end of the scope, so the handler finds the shared
    // set free. The grid no longer needs it, as Fill has copied the values.
    set.Close();
    if (OnLoaded)
        OnLoaded();
}

// The caller owns the result. A new journal kind needs a case here as well as in JournalDef,
// because d starts as null and is used right after the switch.
TElRecordDialog *TElJournalGrid::MakeDialog(QWidget *Parent, TElJournal Journal, const TElOwner &Owner, int Id)
{
    TElRecordDialog *d = nullptr;
    switch (Journal) {
    case TElJournal::Remonts:
        d = Owner.IdSchem == -1 ? new TEl_EditRemontELineForm(Parent) : new TEl_EditRemontForm(Parent);
        break;
    case TElJournal::Defects: d = new TEl_EditDefectForm(Parent); break;
    case TElJournal::Switches: d = new TEl_EditSwitchForm(Parent); break;
    case TElJournal::Damages: d = new TEl_EditDamageForm(Parent); break;
    case TElJournal::Tests: {
        auto *t = new TEl_EditTestForm(Parent);
        // Has to come before the dialog loads: it fills the list of kinds from which a new test
        // takes its own.
        t->SetObjType(Owner.ObjType);
        d = t;
        break;
    }
    case TElJournal::Relay: d = new TEl_EditRZForm(Parent); break;
    case TElJournal::Service: d = new TEl_EditServiceForm(Parent); break;
    case TElJournal::TU: d = new TEl_EditTUForm(Parent); break;
    case TElJournal::DopTU: {
        auto *t = new TEl_EditDopTUForm(Parent);
        // Set through the concrete type, because the base dialog pointer used below does not give
        // access to IdTab.
        t->IdTab = Owner.IdTab;
        d = t;
        break;
    }
    case TElJournal::ZPrisoed: d = new TEl_EditZPrisoedForm(Parent); break;
    }
    // Assigned after construction, so the dialogs' constructors cannot rely on these values. An Id
    // of 0 means a new record.
    d->IdParent = Owner.IdParent;
    d->IdSchem = Owner.IdSchem;
    d->IdObject = Owner.IdObject;
    d->Id = Id;
    return d;
}

void TElJournalGrid::RunDialog(int Id)
{
    // The dialog has this widget as its Qt parent, yet is deleted on return; otherwise each opened
    // dialog would stay in memory until the grid is destroyed.
    std::unique_ptr<TElRecordDialog> d(MakeDialog(this, fJournal, fOwner, Id));
    // For the relay journal a result of 6 reloads the list, while 1 leaves it as it is.
    if (d->exec() == JournalDef(fJournal, fOwner).Saved)
        Load();
}

void TElJournalGrid::AddBtnClick()
{
    // An additional condition needs the technical condition it belongs to.
    if (fJournal == TElJournal::DopTU && fOwner.IdTab <= 0)
        return;
    RunDialog(0);
}

void TElJournalGrid::EditBtnClick()
{
    // The Id is passed by value, which matters because a reload inside RunDialog destroys the
    // node.
    if (TTreeNode *n = Grid->FocusedNode())
        RunDialog(n->Id);
}

void TElJournalGrid::DelBtnClick()
{
    const TElJournalDef &def = JournalDef(fJournal, fOwner);
    TTreeNode *n = Grid->FocusedNode();
    // Both branches need a focused row and a confirmed question, and short-circuit evaluation sets
    // their order. With AskFirst the question appears even if no row is focused, and nothing
    // follows; without it no question is asked in that case.
    if (def.AskFirst ? !ShowRequest(QString::fromUtf8(def.DelQuestion), true, true) || !n
                     : !n || !ShowRequest(QString::fromUtf8(def.DelQuestion), true, true))
        return;
    const auto [method, args] = def.Delete(fOwner, fRows->Row(n));
    // A refusal propagates before the row goes: the grid keeps what the server kept.
    DM->AppServer(method, args);
    // A reload fetches the list from the server again, while removing one row saves that call and
    // leaves the other nodes in place.
    if (def.ReloadAfterDelete)
        Load();
    else
        fRows->Remove(n);
}
