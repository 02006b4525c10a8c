// The property inspector: rows of every entry kind, refreshing and refilling, point units, the
// clipboard, entries of a freed element, and the in-place editors driven through the tree.
#include "../model/ObjectModelTestKit.h"
#include "ExternalTool.h"
#include "UserTalk.h"
#include "geo/SystemCoordinates.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/PropertiesFrame.h"
#include "schematic/widgets/PropertiesFrameEditor.h"
#include "styles/LineStylesClasses.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What the edited thing holds and how often each value was written.
struct TThing
{
    // These defaults are what the tests expect to read back: 7, 12.5 and ТК-1 appear as they stand
    // in the table of rows, so changing one here means changing the expectations too.
    int Id = 7;
    double Length = 12.5;
    bool Flag = true;
    QString Text = QStringLiteral("ТК-1");
    // An index into the texts of the "Вид" entry, counted from 0, so 1 shows as "Надземный".
    int Kind = 1;
    // Red sits in the low byte: 0x0000FF comes out as QColor(255, 0, 0) when the cell style is
    // checked.
    int Color = 0x0000FF;
    QString Font = QStringLiteral("Arial");
    QImage Picture;
    TRealPoint Point{96, 192};
    TRealPointsArr Vertices{{0, 0}, {10, 0}, {10, 10}};
    TLineStyle *Line = nullptr;
    // Gets the entry's name on every SetValue call, in call order. Comparing the whole list
    // catches a missing write, a doubled one and one that went to the wrong entry.
    QStringList Writes;
};

// Connects an entry to a field in both directions and hands its ownership to Props. The lambdas
// keep references to Field and Thing, so the thing has to outlive the entries made from it. The
// returned pointer does not own the entry; it lets the caller set what is specific to the kind,
// such as the texts of an array.
template <class P, class T>
P *Bind(TElemProperties &Props, std::unique_ptr<P> Entry, T &Field, TThing &Thing)
{
    // Taken before the move below empties Entry; the object itself stays where it is, so the
    // pointer remains good for the lambda and the caller.
    P *raw = Entry.get();
    raw->UpdateValue = [&Field] { return Field; };
    // The name is read at the time of the write, not at binding, so a unit suffix that
    // SetCoordType adds later is part of what gets logged.
    raw->SetValue = [&Field, &Thing, raw](const T &v) {
        Field = v;
        Thing.Writes << raw->Name;
    };
    Props.push_back(std::move(Entry));
    return raw;
}

// One entry of every kind, a group of three members among them.
TElemProperties EntriesOf(TThing &t)
{
    TElemProperties p;
    Bind(p, std::make_unique<TIntegerProperty>(QStringLiteral("Идентификатор"), false), t.Id, t);
    Bind(p, std::make_unique<TFloatProperty>(QStringLiteral("Длина, м"), true), t.Length, t);
    Bind(p, std::make_unique<TBooleanProperty>(QStringLiteral("Отображать"), true), t.Flag, t);
    Bind(p, std::make_unique<TStringProperty>(QStringLiteral("Код"), true), t.Text, t);
    auto *kind = Bind(p, std::make_unique<TArrayProperty>(QStringLiteral("Вид"), true), t.Kind, t);
    kind->Values = {QStringLiteral("Подземный"), QStringLiteral("Надземный")};
    Bind(p, std::make_unique<TColorProperty>(QStringLiteral("Цвет"), true), t.Color, t);
    auto group = std::make_unique<TGroupProperty>(QStringLiteral("Шрифт"), false);
    // Bind appends to a property list, so the members are gathered in one first and then moved
    // into the group.
    TElemProperties members;
    Bind(members, std::make_unique<TFontProperty>(QStringLiteral("Наименование"), true), t.Font, t);
    // Bound to the same field as the "Цвет" entry above: a write through either row changes the
    // colour of both, and only the logged name tells which row did it.
    Bind(members, std::make_unique<TColorProperty>(QStringLiteral("Цвет шрифта"), true), t.Color, t);
    Bind(members, std::make_unique<TPictureProperty>(QStringLiteral("Рисунок"), true), t.Picture, t);
    for (auto &m : members)
        group->AddProperty(std::move(m));
    p.push_back(std::move(group));
    Bind(p, std::make_unique<TVertexProperty>(QStringLiteral("Вершина"), true), t.Point, t);
    // The coordinate type adds the unit to the caption, so tests look this row up as "Вершины,
    // пикс". The single vertex above is given no type and keeps its plain name.
    Bind(p, std::make_unique<TVertexArrProperty>(QStringLiteral("Вершины"), true), t.Vertices, t)->SetCoordType(ctPixel);
    Bind(p, std::make_unique<TLineStyleProperty>(QStringLiteral("Стиль линии"), true), t.Line, t);
    return p;
}

// One line of the inspector as data, so that a whole table can be compared with a single
// EXPECT_EQ.
struct Row
{
    // 0 for an entry of its own, 1 for a group member or a coordinate row below a point entry.
    int Level;
    QString Name, Value;
    bool Editable;
    bool operator==(const Row &o) const { return Level == o.Level && Name == o.Name && Value == o.Value && Editable == o.Editable; }
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as Row. Without it a failed comparison would print raw bytes instead of readable rows.
void PrintTo(const Row &r, std::ostream *os)
{
    *os << r.Level << " " << r.Name.toStdString() << " = '" << r.Value.toStdString() << "'" << (r.Editable ? " edit" : "");
}

// A visible frame, a thing to edit and one known line style. SetUp changes the default locale and
// the shared style list, and TearDown puts both back so that other tests do not see the changes.
struct PropsFrameTest : ::testing::Test
{
    TPropsFrame frame;
    TThing thing;
    // Built together with the fixture, before SetUp runs, so it holds the default locale that was
    // in force until then.
    QLocale oldLocale;
    // Points into the style manager, which owns the style; it must not be used after TearDown
    // deletes style 5.
    TLineStyle *dashed = nullptr;

    void SetUp() override
    {
        // The expected texts use a decimal point, as in "12.5", so the machine's own locale must
        // not decide the format.
        QLocale::setDefault(QLocale::c());
        // Size and column width are fixed because Edit clicks at pixel positions: with 250 of 400
        // pixels for the names, the value column still starts inside the frame.
        frame.resize(400, 600);
        frame.show();
        frame.PropertiesVST->setColumnWidth(0, 250);
        auto s = std::make_unique<TLineStyle>();
        s->Id = 5;
        s->Caption = QStringLiteral("Штрих");
        dashed = LineStylesManadger.Styles.emplace_back(std::move(s)).get();
    }
    void TearDown() override
    {
        // The entries refer to thing, and members are destroyed in reverse order, so thing would
        // go before the frame that holds them. Clearing here drops the entries while thing is
        // still alive.
        frame.ClearProperties();
        LineStylesManadger.DeleteStyle(5);
        QLocale::setDefault(oldLocale);
        // The dialog hooks set by a test capture its local variables by reference and must not
        // outlive it.
        PropsEditorDialogs = {};
    }
    TTreeGrid &Tree() { return *frame.PropertiesVST; }

    // Flattens the tree in the order of Nodes(). The last field is the answer of OnEditing for the
    // value column, the tree's own check whether a cell may be edited.
    std::vector<Row> Rows()
    {
        std::vector<Row> out;
        for (TTreeNode *n : Tree().Nodes())
            out.push_back({n->Level(), frame.CellText(n, 0), frame.CellText(n, 1), Tree().OnEditing(n, 1)});
        return out;
    }
    // Returns the first row with this name. Names repeat: X1 and Y1 stand under both the single
    // vertex and the vertex list, so Under picks the parent. A miss is recorded as a test failure
    // and gives null.
    TTreeNode *Node(const QString &Name, TTreeNode *Under = nullptr)
    {
        for (TTreeNode *n : Tree().Nodes())
            if (frame.CellText(n, 0) == Name && (!Under || n->Parent() == Under))
                return n;
        ADD_FAILURE() << "no row " << Name.toStdString();
        return nullptr;
    }
    // The editor of a value cell, opened as a click does.
    QWidget *Edit(TTreeNode *n)
    {
        // The click needs a cell inside the viewport, and the lower rows may lie outside it until
        // scrolled to.
        Tree().scrollTo(Tree().IndexOf(n, 1));
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, Tree().CellRect(n, 1).center());
        // Lets events that the click has queued run before the cell is asked for its editor.
        QApplication::processEvents();
        // Null when no editor is left in the cell: the entry is read-only, or its dialog has
        // already ended the edit.
        return Tree().indexWidget(Tree().IndexOf(n, 1));
    }
};

TEST_F(PropsFrameTest, RowsOfEveryKindAsOneTable)
{
    frame.FillProperties(EntriesOf(thing));
    // A point entry is a row with an empty value followed by an X and a Y row for each point,
    // numbered from 1, so three vertices give six child rows. An unset picture and an unset line
    // style show their own placeholder texts, while colours show an empty text.
    const std::vector<Row> expected = {
        {0, QStringLiteral("Идентификатор"), QStringLiteral("7"), false},
        {0, QStringLiteral("Длина, м"), QStringLiteral("12.5"), true},
        {0, QStringLiteral("Отображать"), QStringLiteral("*"), true},
        {0, QStringLiteral("Код"), QStringLiteral("ТК-1"), true},
        {0, QStringLiteral("Вид"), QStringLiteral("Надземный"), true},
        {0, QStringLiteral("Цвет"), QString(), true},
        {0, QStringLiteral("Шрифт"), QString(), false},
        {1, QStringLiteral("Наименование"), QStringLiteral("Arial"), true},
        {1, QStringLiteral("Цвет шрифта"), QString(), true},
        {1, QStringLiteral("Рисунок"), QStringLiteral("(Не задано)"), true},
        {0, QStringLiteral("Вершина"), QString(), true},
        {1, QStringLiteral("X1"), QStringLiteral("96"), true},
        {1, QStringLiteral("Y1"), QStringLiteral("192"), true},
        {0, QStringLiteral("Вершины, пикс"), QString(), true},
        {1, QStringLiteral("X1"), QStringLiteral("0"), true},
        {1, QStringLiteral("Y1"), QStringLiteral("0"), true},
        {1, QStringLiteral("X2"), QStringLiteral("10"), true},
        {1, QStringLiteral("Y2"), QStringLiteral("0"), true},
        {1, QStringLiteral("X3"), QStringLiteral("10"), true},
        {1, QStringLiteral("Y3"), QStringLiteral("10"), true},
        {0, QStringLiteral("Стиль линии"), QStringLiteral("Не задан"), true},
    };
    EXPECT_EQ(Rows(), expected);
    // colour cells are filled with the colour, the name cell is not
    TTreeCellStyle s;
    Tree().OnGetCellStyle(Node(QStringLiteral("Цвет")), 1, s);
    EXPECT_EQ(s.Background, QColor(255, 0, 0));
    TTreeCellStyle name;
    Tree().OnGetCellStyle(Node(QStringLiteral("Цвет")), 0, name);
    EXPECT_FALSE(name.Background.isValid());
    EXPECT_TRUE(thing.Writes.isEmpty()) << "showing writes nothing";

    frame.ClearProperties();
    EXPECT_EQ(Tree().TopCount(), 0);
    // Refreshing an empty frame and filling it with an empty list both have to leave it without
    // rows.
    frame.UpdateValues();
    frame.FillProperties({});
    EXPECT_EQ(Tree().TopCount(), 0);
}

TEST_F(PropsFrameTest, UpdateValuesFollowsTheVertexCountAndKeepsTheListExpanded)
{
    frame.FillProperties(EntriesOf(thing));
    TTreeNode *list = Node(QStringLiteral("Вершины, пикс"));
    Tree().SetExpanded(list, true);
    // The list grows from three points to four, so its child rows go from 6 to 8; the last of
    // them, index 7, is Y4 with the value 8.
    thing.Vertices = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    thing.Length = 3;
    frame.UpdateValues();
    // Looked up again, so that the checks do not rely on the refresh keeping the old node.
    list = Node(QStringLiteral("Вершины, пикс"));
    ASSERT_EQ(list->ChildCount(), 8);
    EXPECT_TRUE(Tree().IsExpanded(list));
    EXPECT_EQ(frame.CellText(list->Child(7), 0), QStringLiteral("Y4"));
    EXPECT_EQ(frame.CellText(list->Child(7), 1), QStringLiteral("8"));
    EXPECT_EQ(frame.CellText(Node(QStringLiteral("Длина, м")), 1), QStringLiteral("3"));
    // a collapsed list stays collapsed
    Tree().SetExpanded(list, false);
    thing.Vertices.pop_back();
    frame.UpdateValues();
    EXPECT_EQ(Node(QStringLiteral("Вершины, пикс"))->ChildCount(), 6);
    EXPECT_FALSE(Tree().IsExpanded(Node(QStringLiteral("Вершины, пикс"))));
}

TEST_F(PropsFrameTest, RefillingDuringAnEditCommitsItToTheOldEntry)
{
    frame.FillProperties(EntriesOf(thing));
    auto *e = qobject_cast<QLineEdit *>(Edit(Node(QStringLiteral("Код"))));
    ASSERT_NE(e, nullptr);
    // No Return follows: the text is still only in the editor when the frame is refilled, so the
    // refill itself has to commit it, and to the old entry.
    e->setText(QStringLiteral("ТК-9"));
    // Starts with the default ТК-1. If the typed ТК-9 went to the new entry instead, both the cell
    // text and the write list of other would show it.
    TThing other;
    frame.FillProperties(EntriesOf(other));
    EXPECT_EQ(thing.Text, QStringLiteral("ТК-9"));
    EXPECT_EQ(thing.Writes, QStringList{QStringLiteral("Код")});
    EXPECT_TRUE(other.Writes.isEmpty());
    EXPECT_EQ(frame.CellText(Node(QStringLiteral("Код")), 1), QStringLiteral("ТК-1"));
    // clearing drops an edit in progress
    e = qobject_cast<QLineEdit *>(Edit(Node(QStringLiteral("Код"))));
    ASSERT_NE(e, nullptr);
    e->setText(QStringLiteral("ТК-10"));
    frame.ClearProperties();
    EXPECT_EQ(other.Text, QStringLiteral("ТК-1"));
}

// Fixes the screen resolution for one scope. The destructor also runs when an ASSERT leaves the
// test early, so the pinned value does not reach the next test.
struct PinPPI
{
    explicit PinPPI(double ppi) { SetScreenPixelsPerInch(ppi); }
    ~PinPPI() { SetScreenPixelsPerInch(0); }
};

TEST_F(PropsFrameTest, PointUnits)
{
    // At 96 pixels per inch, 96 pixels are one inch or 25.4 mm, and 48 pixels are 12.7 mm.
    PinPPI ppi(96);
    TRealPoint p{96, 48};
    TVertexProperty mm(QStringLiteral("Вершина"), true);
    mm.SetCoordType(ctMM);
    mm.UpdateValue = [&] { return p; };
    mm.SetValue = [&](const TRealPoint &v) { p = v; };
    // Update pulls the value in through UpdateValue, and SetElemValue pushes it out through
    // SetValue. Between the two the entry works on its own copy, whose part 0 is X and part 1 is
    // Y.
    mm.Update();
    EXPECT_EQ(mm.Name, QStringLiteral("Вершина, мм"));
    EXPECT_EQ(mm.ToString(0), QStringLiteral("25.4"));
    EXPECT_EQ(mm.ToString(1), QStringLiteral("12.7"));
    // Typed with a decimal comma, the text must still be read as 25.4 mm and come back as 96
    // pixels.
    mm.FromString(0, QStringLiteral("25,4"));
    mm.SetElemValue();
    EXPECT_DOUBLE_EQ(p.X, 96);

    TSystemCoord *oldView = ViewSystemCoord;
    TSystemCoord local(5, QStringLiteral("Условная"), QString(), 0, 1.0);
    TSystemCoord utm(3, QStringLiteral("WGS 84 / UTM zone 37N"), QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs"), 32637, 1.0);
    // ViewSystemCoord is a global that will point at the two local systems. This guard is declared
    // after them and so is destroyed before them, which restores the old pointer while they still
    // exist, also on a failed ASSERT.
    struct Restore
    {
        TSystemCoord *old;
        ~Restore() { ViewSystemCoord = old; }
    } restore{oldView};
    TVertexArrProperty ll(QStringLiteral("Вершины"), true);
    ll.SetCoordType(ctLatLong);
    // Y is held with the opposite sign of the northing: cs2cs is given 6178901.234 for the same
    // point.
    TRealPointsArr pts{{412345.678, -6178901.234}};
    ll.UpdateValue = [&] { return pts; };
    ll.SetValue = [&](const TRealPointsArr &v) { pts = v; };
    EXPECT_EQ(ll.Name, QStringLiteral("Вершины, °"));
    // With this view system the coordinates pass through unchanged both ways, hence the comparison
    // without a wide tolerance.
    ViewSystemCoord = &local;
    ll.Update();
    EXPECT_EQ(ll.ToString(0), QStringLiteral("412345.678"));
    ll.SetElemValue();
    EXPECT_DOUBLE_EQ(pts[0].X, 412345.678);

    ViewSystemCoord = &utm;
    ll.Update();
    const double lon = ll.Value()[0].X, lat = ll.Value()[0].Y;
    // An independent program converts the same point. The %.10f format asks for decimal degrees
    // with ten places; the tool's default of degrees, minutes and seconds could not be compared to
    // 1e-9.
    const auto cs2cs = RunExternalToolFull(QStringLiteral("cs2cs"),
                                           {QStringLiteral("-f"), QStringLiteral("%.10f"), QStringLiteral("+proj=utm"), QStringLiteral("+zone=37"),
                                            QStringLiteral("+datum=WGS84"), QStringLiteral("+units=m"), QStringLiteral("+no_defs"), QStringLiteral("+to"),
                                            QStringLiteral("+proj=longlat"), QStringLiteral("+datum=WGS84")},
                                           QStringLiteral("412345.678 6178901.234\n"));
    if (!cs2cs) {
        std::cout << "cs2cs is not installed: degrees are not cross-checked\n";
        // A rough check that needs no tool: the easting lies about 87.7 km west of the zone's
        // central meridian at 39°, some 1.4° at this latitude, which gives about 37.6°.
        EXPECT_NEAR(lon, 37.6, 0.5);
    } else {
        // The output separates its columns with tabs and spaces; simplified() reduces them to
        // single spaces so that the split yields longitude first, then latitude.
        const QStringList v = cs2cs->Out.simplified().split(QLatin1Char(' '));
        ASSERT_GE(v.size(), 2) << cs2cs->Out.toStdString();
        EXPECT_NEAR(lon, v[0].toDouble(), 1e-9);
        EXPECT_NEAR(lat, v[1].toDouble(), 1e-9);
    }
    // The way back goes through the inverse projection, so the point is expected within 1e-6
    // rather than exactly.
    ll.SetElemValue();
    EXPECT_NEAR(pts[0].X, 412345.678, 1e-6);
    EXPECT_NEAR(pts[0].Y, -6178901.234, 1e-6);
}

TEST_F(PropsFrameTest, NumbersAreReadStrictly)
{
    const struct
    {
        const char16_t *text;
        double value;
    } cases[] = {{u"12.5", 12.5}, {u" 12,5 ", 12.5}, {u"-3", -3}, {u"1e5", 100000}, {u"1 000", 0}, {u"12 м", 0}, {u"abc", 0}, {u"", 0}};
    // Both kinds must follow the same rule: outer spaces and a decimal comma are accepted, but
    // text that is not a number as a whole, such as "1 000" or "12 м", gives 0.
    TFloatProperty f(QStringLiteral("Длина"), true);
    TVertexProperty v(QStringLiteral("Вершина"), true);
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // 99 is none of the expected results, so a parser that merely kept the old value would be
        // caught.
        f.SetValueField(99);
        // Part -1 addresses an entry without parts; the vertex below is given part 1, its Y.
        f.FromString(-1, text);
        EXPECT_EQ(f.Value(), c.value) << text.toStdString();
        v.SetValueField({99, 99});
        v.FromString(1, text);
        EXPECT_EQ(v.Value().Y, c.value) << text.toStdString();
    }
    TIntegerProperty i(QStringLiteral("Угол"), true);
    i.SetValueField(45);
    i.FromString(-1, QStringLiteral("9x"));
    EXPECT_EQ(i.Value(), 45) << "an integer that does not convert keeps its value";
}

TEST_F(PropsFrameTest, CtrlCAndARightClickCopyTheFocusedCell)
{
    frame.FillProperties(EntriesOf(thing));
    QClipboard *cb = QApplication::clipboard();
    TTreeNode *code = Node(QStringLiteral("Код"));
    Tree().setCurrentIndex(Tree().IndexOf(code, 1));
    // Different text goes in first, so that leftover clipboard content cannot pass for a copy.
    cb->setText(QStringLiteral("старое"));
    QTest::keyClick(&Tree(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(cb->text(), QStringLiteral("ТК-1"));
    Tree().setCurrentIndex(Tree().IndexOf(code, 0));
    QTest::mouseClick(Tree().viewport(), Qt::RightButton, {}, Tree().CellRect(code, 0).center());
    EXPECT_EQ(cb->text(), QStringLiteral("Код"));
    // a colour cell copies an empty text
    Tree().setCurrentIndex(Tree().IndexOf(Node(QStringLiteral("Цвет")), 1));
    // The clipboard still holds "Код" here, so the empty result shows that the copy replaced it
    // and was not skipped.
    QTest::keyClick(&Tree(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(cb->text(), QString());
}

// ---------------------------------------------------------------------------------------------
// The editors

TEST_F(PropsFrameTest, EachEditorWritesBackOnce)
{
    frame.FillProperties(EntriesOf(thing));
    auto *flag = qobject_cast<QCheckBox *>(Edit(Node(QStringLiteral("Отображать"))));
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->isChecked());
    flag->setChecked(false);
    QTest::keyClick(flag, Qt::Key_Return);
    EXPECT_FALSE(thing.Flag);

    auto *kind = qobject_cast<QComboBox *>(Edit(Node(QStringLiteral("Вид"))));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->currentText(), QStringLiteral("Надземный"));
    kind->setCurrentIndex(0);
    QTest::keyClick(kind, Qt::Key_Return);
    EXPECT_EQ(thing.Kind, 0);

    auto *y = qobject_cast<QLineEdit *>(Edit(Node(QStringLiteral("Y1"), Node(QStringLiteral("Вершина")))));
    ASSERT_NE(y, nullptr);
    y->setText(QStringLiteral("200"));
    QTest::keyClick(y, Qt::Key_Return);
    // One coordinate row writes the whole point: Y changes, X must keep its 96, and the log names
    // the point entry, not Y1.
    EXPECT_EQ(thing.Point.Y, 200);
    EXPECT_EQ(thing.Point.X, 96);

    auto *line = qobject_cast<QComboBox *>(Edit(Node(QStringLiteral("Стиль линии"))));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->currentText(), QStringLiteral("Не задан"));
    line->setCurrentIndex(line->findText(QStringLiteral("Штрих")));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(thing.Line, dashed);
    // Return has ended the edit, so the cell is opened again; the new editor has to start from the
    // stored style.
    line = qobject_cast<QComboBox *>(Edit(Node(QStringLiteral("Стиль линии"))));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->currentText(), QStringLiteral("Штрих"));
    line->setCurrentIndex(0);
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(thing.Line, nullptr) << "\"Не задан\" stores no style";

    // Esc cancels
    auto *code = qobject_cast<QLineEdit *>(Edit(Node(QStringLiteral("Код"))));
    ASSERT_NE(code, nullptr);
    code->setText(QStringLiteral("ТК-2"));
    QTest::keyClick(code, Qt::Key_Escape);
    EXPECT_EQ(thing.Text, QStringLiteral("ТК-1"));
    // Five writes for five confirmed edits: the line style counts twice, once set and once reset,
    // and the cancelled code does not appear.
    EXPECT_EQ(thing.Writes, (QStringList{QStringLiteral("Отображать"), QStringLiteral("Вид"), QStringLiteral("Вершина"),
                                         QStringLiteral("Стиль линии"), QStringLiteral("Стиль линии")}));
    // a read-only cell opens nothing
    EXPECT_EQ(Edit(Node(QStringLiteral("Идентификатор"))), nullptr);
}

TEST_F(PropsFrameTest, AnArrayOutsideItsTextsOpensOnTheFirst)
{
    // The entry has two texts, so only 0 and 1 are valid indexes; 5 has to fall back to the first
    // text in both the cell and the list.
    thing.Kind = 5;
    frame.FillProperties(EntriesOf(thing));
    EXPECT_EQ(frame.CellText(Node(QStringLiteral("Вид")), 1), QStringLiteral("Подземный"));
    auto *kind = qobject_cast<QComboBox *>(Edit(Node(QStringLiteral("Вид"))));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->currentIndex(), 0);
}

TEST_F(PropsFrameTest, ColourAndPictureDialogsEndTheEditAtOnce)
{
    frame.FillProperties(EntriesOf(thing));
    bool confirm = true;
    // Replaces the colour dialog. It changes the colour even when it reports a cancel, so the
    // check below proves that a cancelled choice is discarded.
    PropsEditorDialogs.ChooseColor = [&](int &c, QWidget *) {
        c = 0x00FF00;
        return confirm;
    };
    confirm = false;
    // The dialog runs while the cell is being opened and the edit ends with it, so no editor
    // widget is left to find.
    EXPECT_EQ(Edit(Node(QStringLiteral("Цвет"))), nullptr);
    EXPECT_EQ(thing.Color, 0x0000FF) << "cancelled: the unchanged colour is written";
    confirm = true;
    Edit(Node(QStringLiteral("Цвет шрифта")));
    EXPECT_EQ(thing.Color, 0x00FF00);
    EXPECT_EQ(thing.Writes, (QStringList{QStringLiteral("Цвет"), QStringLiteral("Цвет шрифта")}));

    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("a.png")), bad = dir.filePath(QStringLiteral("b.png"));
    QImage img(4, 3, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(good));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file has a picture's extension but not its content, so it can be chosen and fails only
    // on loading. It is closed before use so that the text is on disk.
    f.write("not a picture");
    f.close();
    // A default-constructed path plays the part of a cancelled dialog; the hook reads this
    // variable anew on each call.
    QString chosen;
    PropsEditorDialogs.ChoosePicture = [&](QWidget *) { return chosen; };
    TUserTalk talk;
    thing.Writes.clear();
    Edit(Node(QStringLiteral("Рисунок")));
    EXPECT_TRUE(thing.Picture.isNull()) << "cancelled: no picture is written again";
    chosen = good;
    Edit(Node(QStringLiteral("Рисунок")));
    EXPECT_EQ(thing.Picture.size(), QSize(4, 3));
    chosen = bad;
    Edit(Node(QStringLiteral("Рисунок")));
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не удалось загрузить изображение")});
    EXPECT_EQ(thing.Picture.size(), QSize(4, 3));
    // Three dialogs but two writes: the cancelled one writes back the picture it had, the good
    // file writes the new one, and the failed load writes nothing, so the 4 by 3 picture stays.
    EXPECT_EQ(thing.Writes, (QStringList{QStringLiteral("Рисунок"), QStringLiteral("Рисунок")}));
    EXPECT_EQ(frame.CellText(Node(QStringLiteral("Рисунок")), 1), QStringLiteral("(Изображение)"));
}

TEST_F(PropsFrameTest, NumberBoxesFilterKeysAndPointRowsDoNot)
{
    frame.FillProperties(EntriesOf(thing));
    auto *len = qobject_cast<QLineEdit *>(Edit(Node(QStringLiteral("Длина, м"))));
    ASSERT_NE(len, nullptr);
    len->clear();
    // The letters are dropped as they are typed, which leaves "-12.5". The box was cleared first,
    // so these keys are its whole content.
    QTest::keyClicks(len, QStringLiteral("-1a2.5e"));
    EXPECT_EQ(len->text(), QStringLiteral("-12.5"));
    QTest::keyClick(len, Qt::Key_Return);
    EXPECT_EQ(thing.Length, -12.5);
    auto *x = qobject_cast<QLineEdit *>(Edit(Node(QStringLiteral("X1"), Node(QStringLiteral("Вершина")))));
    ASSERT_NE(x, nullptr);
    x->clear();
    // A coordinate box lets the exponent through, and the text is then read as 100.
    QTest::keyClicks(x, QStringLiteral("1e2"));
    EXPECT_EQ(x->text(), QStringLiteral("1e2"));
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_EQ(thing.Point.X, 100);
}

TEST_F(PropsFrameTest, UpAndDownMoveToTheNextRowUnlessTheListIsOpen)
{
    frame.FillProperties(EntriesOf(thing));
    auto *kind = qobject_cast<QComboBox *>(Edit(Node(QStringLiteral("Вид"))));
    ASSERT_NE(kind, nullptr);
    kind->showPopup();
    ASSERT_TRUE(kind->view()->isVisible());
    // With the list open, Up belongs to the list: finding the same widget in the cell afterwards
    // shows that the edit was not ended.
    QTest::keyClick(kind->view(), Qt::Key_Up);
    EXPECT_EQ(Tree().indexWidget(Tree().IndexOf(Node(QStringLiteral("Вид")), 1)), kind) << "the list keeps the key";
    kind->hidePopup();
    // Changed without Return, so the 0 found in thing.Kind can come only from Down leaving the
    // row.
    kind->setCurrentIndex(0);
    QTest::keyClick(kind, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(thing.Kind, 0) << "leaving the row ends the edit";
    EXPECT_EQ(Tree().FocusedNode(), Node(QStringLiteral("Цвет")));
    auto *code = qobject_cast<QLineEdit *>(Edit(Node(QStringLiteral("Код"))));
    ASSERT_NE(code, nullptr);
    QTest::keyClick(code, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(Tree().FocusedNode(), Node(QStringLiteral("Отображать")));
}

TEST_F(PropsFrameTest, TheFontListOffersTheSystemFontsAndTakesATypedName)
{
    frame.FillProperties(EntriesOf(thing));
    auto *font = qobject_cast<QComboBox *>(Edit(Node(QStringLiteral("Наименование"))));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isEditable());
    // Expects one item per font family known to Qt, so the list is neither filtered nor extended.
    EXPECT_EQ(font->count(), QFontDatabase::families().size());
    EXPECT_EQ(font->currentText(), QStringLiteral("Arial"));
    font->setEditText(QStringLiteral("Нет такого шрифта"));
    QTest::keyClick(font, Qt::Key_Return);
    EXPECT_EQ(thing.Font, QStringLiteral("Нет такого шрифта"));
    font = qobject_cast<QComboBox *>(Edit(Node(QStringLiteral("Наименование"))));
    ASSERT_NE(font, nullptr);
    font->setEditText(QString());
    QTest::keyClick(font, Qt::Key_Return);
    EXPECT_EQ(thing.Font, QStringLiteral("Нет такого шрифта")) << "an empty text keeps the name";
}

// ---------------------------------------------------------------------------------------------
// An element freed while shown

struct PropsOfElements : ObjectModelFixture
{
    TPropsFrame frame;
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        // The object model reaches the frame through these hooks. The element travels as a plain
        // address that the frame keeps as its owner and compares later.
        SchemObjectLinks.FillProperties = [this](TElemProperties &&p, const void *o) { frame.FillProperties(std::move(p), o); };
        SchemObjectLinks.ClearProperties = [this] { frame.ClearProperties(); };
        SchemObjectLinks.ForgetProperties = [this](const void *o) { frame.Forget(o); };
        SchemState.fMode = TSchemModeSet{mdEdit};
    }
};

TEST_F(PropsOfElements, AnElementFreedWhileShownClearsTheFrame)
{
    TTestObject *a = Make(obTKam, 1);
    TTestObject *b = Make(obTKam, 2);
    Man().SetCurrObjType(obTKam);
    // Making the element current fills the frame with its properties and records it as the owner.
    Man().SetCurrObj(a);
    ASSERT_GT(frame.PropertiesVST->TopCount(), 0);
    EXPECT_EQ(frame.Owner(), a);
    // another element goes: the frame stays
    Man().Objects(obTKam)->Del(b);
    EXPECT_EQ(frame.Owner(), a);
    // the shown one goes, as synchronisation drops it
    Man().Objects(obTKam)->Del(a);
    EXPECT_EQ(frame.PropertiesVST->TopCount(), 0);
    EXPECT_EQ(frame.Owner(), nullptr);
    // Entries still bound to the freed element would be read here, so the refresh has to find
    // none.
    frame.UpdateValues();
}

} // namespace
