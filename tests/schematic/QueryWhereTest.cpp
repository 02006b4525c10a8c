// The condition editor: what its buttons and lists put into the text and where the caret is left,
// the field codes it reports, and the shared switch for dropping schematic elements.
#include "schematic/VLQueryWhere.h"
#include "schematic/Vuborka.h"
#include "schematic/widgets/MyDateTime.h"
#include <QComboBox>
#include <QMimeData>
#include <QTextCursor>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The editor's text with "|" at the caret.
QString WithCaret(const TQueryWhereFrame &F)
{
    // The caret position counts characters of the same plain text, so the mark lands exactly at
    // the caret.
    QString t = F.WhereEdit->toPlainText();
    return t.insert(F.WhereEdit->textCursor().position(), QLatin1Char('|'));
}

// Sets the text and selects [From, From + Length).
void Prepare(TQueryWhereFrame &F, const QString &Text, int From, int Length)
{
    F.SetQuery(Text);
    QTextCursor c = F.WhereEdit->textCursor();
    // The first call sets the anchor and the second moves only the caret, which ends up behind the
    // selection. A Length of 0 leaves a bare caret.
    c.setPosition(From);
    c.setPosition(From + Length, QTextCursor::KeepAnchor);
    F.WhereEdit->setTextCursor(c);
}

} // namespace

TEST(QueryWhere, ButtonsAndListsInsertAtTheCaret)
{
    // One frame serves all rows. Prepare resets the text but not the lists, so the dictionary
    // items added by one row stay until a later row clears them.
    TQueryWhereFrame f;
    struct R
    {
        const char *text;
        int from, length;
        std::function<void(TQueryWhereFrame &)> act;
        const char *expected; // "|" marks the caret
    };
    // Brackets, quotes and functions wrap a selection and leave the caret behind it; with nothing
    // selected the caret goes inside the pair. Operators replace the selection, so a selected "x"
    // becomes "<>".
    const R rows[] = {
        {"", 0, 0, [](TQueryWhereFrame &F) { F.OpBracketsBtn->click(); }, "(|)"},
        {"a b", 2, 1, [](TQueryWhereFrame &F) { F.OpBracketsBtn->click(); }, "a (b)|"},
        {"", 0, 0, [](TQueryWhereFrame &F) { F.OpQuotaBtn->click(); }, "'|'"},
        {"[К] = ab", 6, 2, [](TQueryWhereFrame &F) { F.OpQuotaBtn->click(); }, "[К] = 'ab'|"},
        {"[L п]", 0, 5,
         [](TQueryWhereFrame &F) {
             F.OpMathFuncCB->setCurrentIndex(F.OpMathFuncCB->findText(QStringLiteral("КОРЕНЬ")));
             F.OpAddMathFuncBtn->click();
         },
         "КОРЕНЬ([L п])|"},
        {"", 0, 0, [](TQueryWhereFrame &F) { F.OpAddSpatialFuncBtn->click(); }, "ПЛОЩАДЬ(|)"},
        {"x", 1, 0, [](TQueryWhereFrame &F) { F.OpAndBtn->click(); }, "x И |"},
        {"x", 1, 0, [](TQueryWhereFrame &F) { F.OpNullBtn->click(); }, "x ПУСТО |"},
        {"x", 0, 1, [](TQueryWhereFrame &F) { F.Op4Btn->click(); }, "<>|"},
        {"x", 1, 0, [](TQueryWhereFrame &F) { F.AddField(QStringLiteral("Dу п")); }, "x[Dу п]|"},
        {"", 0, 0,
         [](TQueryWhereFrame &F) {
             F.DateDTP->SetDate(QDate(1945, 5, 9));
             F.OpDateBtn->click();
         },
         "'1945-05-09'|"},
        {"", 0, 0,
         [](TQueryWhereFrame &F) {
             // The item data is the code written in front of the text: 17 with "Подземная" gives
             // "#17|Подземная#".
             F.DictionaryCBox()->addItem(QStringLiteral("Не задано"), -1);
             F.DictionaryCBox()->addItem(QStringLiteral("Подземная"), 17);
             F.DictionaryCBox()->setCurrentIndex(1);
             F.OpArrValueBtn->click();
         },
         "#17|Подземная#|"},
        // an empty dictionary list adds nothing
        {"x", 1, 0, [](TQueryWhereFrame &F) { F.ClearDictionary(); F.OpArrValueBtn->click(); }, "x|"},
        {"x", 1, 0, [](TQueryWhereFrame &F) { F.InsertFunction(QStringLiteral("  ")); }, "x|"},
    };
    for (const R &r : rows) {
        SCOPED_TRACE(r.expected);
        // Converted from UTF-8 first, so that from and length count characters, not bytes: in "[К]
        // = ab" position 6 is the "a".
        Prepare(f, QString::fromUtf8(r.text), r.from, r.length);
        r.act(f);
        EXPECT_EQ(WithCaret(f), QString::fromUtf8(r.expected));
    }
}

TEST(QueryWhere, QueryIsTrimmedAndFieldsAreUpperCasedOnce)
{
    TQueryWhereFrame f;
    // "[L п]" and "[l п]" differ only in case and count as one field, while "[x" has no closing
    // bracket and is not reported.
    f.SetQuery(QStringLiteral("  [L п] > 10 И [l п] < 50 И [ДатаВвода] > '2000-01-01' [x \n"));
    EXPECT_EQ(f.Query(), QStringLiteral("[L п] > 10 И [l п] < 50 И [ДатаВвода] > '2000-01-01' [x"));
    EXPECT_EQ(f.Fields(), (TCodsArr{QStringLiteral("L П"), QStringLiteral("ДАТАВВОДА")}));
    // the keyword is coloured as it is typed, the caret stays
    QTextCursor c = f.WhereEdit->textCursor();
    // One character typed at position 3 must leave the caret at 4; recolouring the text must not
    // move it.
    c.setPosition(3);
    f.WhereEdit->setTextCursor(c);
    f.WhereEdit->insertPlainText(QStringLiteral("a"));
    EXPECT_EQ(f.WhereEdit->textCursor().position(), 4);
}

TEST(QueryWhere, DropsNeedAnOpenHostAndAnElement)
{
    EXPECT_EQ(ElemReferenceText(6, 15), QStringLiteral("@6|15@"));
    // This state is shared by the whole program, so it is reset here and again at the end to keep
    // the tests independent of their order.
    SchemDragElem = TSchemDragElem{};
    TQueryWhereFrame f;
    QMimeData data;
    // The format and the reference are in place from the start, so the refusals below come from
    // the shared state, not from the data.
    data.setData(QStringLiteral("application/x-velmor-schem-elem"), QByteArray("@3|15@"));
    struct TEdit : TWhereEdit
    {
        using TWhereEdit::canInsertFromMimeData;
    };
    auto *edit = static_cast<TEdit *>(f.WhereEdit);
    EXPECT_FALSE(edit->canInsertFromMimeData(&data));
    EXPECT_FALSE(f.WhereEdit->DropElem());
    SchemDragElem.Active = true;
    // no element dragged
    EXPECT_FALSE(edit->canInsertFromMimeData(&data));
    EXPECT_FALSE(f.WhereEdit->DropElem());
    // A refused drop must not leave a trace in the text.
    EXPECT_TRUE(f.Query().isEmpty());
    SchemDragElem = TSchemDragElem{};
}

TEST(QueryWhere, OneSelectionWindowClosingSwitchesDroppingOffForAll)
{
    SchemDragElem = TSchemDragElem{};
    // Creating a form switches dropping on, and closing one switches it off without counting those
    // still open: after a closes it is off although b remains, and creating c turns it on again.
    auto *a = new TVuborkaForm;
    auto *b = new TVuborkaForm;
    EXPECT_TRUE(SchemDragElem.Active);
    a->close();
    EXPECT_FALSE(SchemDragElem.Active);
    auto *c = new TVuborkaForm;
    EXPECT_TRUE(SchemDragElem.Active);
    b->close();
    c->close();
    EXPECT_FALSE(SchemDragElem.Active);
}
