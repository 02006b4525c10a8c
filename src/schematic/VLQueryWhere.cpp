/*
 * Builds the panel where a user composes a query condition as text, by typing, with buttons or by
 * dropping a schematic element. The text in WhereEdit is the only store of the condition: Query
 * and Fields read it, and the buttons only insert into it. Operators, dates, list values and
 * fields go through InsertEditText, while brackets, quotes and functions go through
 * WrapEditSelection. Any change of the text comes back through textChanged and is coloured again.
 */
#include "schematic/VLQueryWhere.h"
#include "model/FormulaToSQL.h"
#include "model/SchemObjects.h"
#include "schemcore/ObjTypeParams.h"
#include "schematic/widgets/MyDateTime.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

// Carries the dragged element within the program. Both Active and Elem must be set for a drop to
// be accepted.
TSchemDragElem SchemDragElem;

namespace {

// Only the presence of this format is tested. Its data is never read, since the element itself
// comes from SchemDragElem.
const QString kElemMime = QStringLiteral("application/x-velmor-schem-elem");

const char *const kMathFuncs[] = {"МОДУЛЬ", "АРККОС", "АРКСИН", "АРКТАН", "ОКРВВЕРХ", "КОС", "КОТ",
                                  "ГРАДУСЫ", "ЭКСП", "ОКРВНИЗ", "ЛОГН", "ЛОГ10", "СТЕПЕНЬ", "РАДИАНЫ",
                                  "ОКР", "ЗНАК", "СИН", "КОРЕНЬ", "КВАДРАТ", "ТАН"};
const char *const kSpatialFuncs[] = {"ПЛОЩАДЬ", "ДЛИНА", "NТОЧЕК", "СОДЕРЖИТ", "ПЕРЕСЕКАЕТ", "РАССТОЯНИЕ", "ВНУТРИ"};

QToolButton *ColourButton(QWidget *Parent, const char *Name, const QString &Caption, const QString &Hint, const QColor &Color = Qt::black)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(QLatin1String(Name));
    b->setText(Caption);
    b->setToolTip(Hint);
    b->setStatusTip(Hint);
    // palette() gives a copy, so the changed colour takes effect only when it is set back.
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, Color);
    b->setPalette(p);
    return b;
}

QToolButton *AddButton(QWidget *Parent, const char *Name, const QString &Hint)
{
    QToolButton *b = ColourButton(Parent, Name, QStringLiteral("+"), Hint);
    // When the icon theme has no such icon, the button shows its "+" text instead.
    b->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    return b;
}

// Items is taken by reference so that it stays an array; decayed to a pointer, it couldn't be
// walked by the range loop.
QComboBox *FuncList(QWidget *Parent, const char *Name, const auto &Items)
{
    auto *cb = new QComboBox(Parent);
    cb->setObjectName(QLatin1String(Name));
    for (const char *f : Items)
        cb->addItem(QString::fromUtf8(f));
    cb->setCurrentIndex(0);
    return cb;
}

} // namespace

QString ElemReferenceText(int TypeInd, int Id)
{
    // Type 3 with id 120 gives "@3|120@".
    return QStringLiteral("@%1|%2@").arg(TypeInd).arg(Id);
}

QString ElemReferenceText(const TSchemObject *Elem)
{
    // ObjType serves only as the index into the type table; the text carries that entry's TypeInd.
    // Elem must not be null.
    return ElemReferenceText(ObjTypes()[Elem->ObjType()].TypeInd, Elem->Id());
}

TWhereEdit::TWhereEdit(QWidget *parent) : QTextEdit(parent) {}

bool TWhereEdit::DropElem()
{
    if (!SchemDragElem.Active || !SchemDragElem.Elem)
        return false;
    // The text goes in at the text cursor and replaces a selection, if there is one.
    textCursor().insertText(ElemReferenceText(SchemDragElem.Elem));
    return true;
}

bool TWhereEdit::canInsertFromMimeData(const QMimeData *Source) const
{
    // Refuses an element drag that has no live element behind it, instead of letting the base
    // class judge its other formats.
    if (Source->hasFormat(kElemMime))
        return SchemDragElem.Active && SchemDragElem.Elem;
    return QTextEdit::canInsertFromMimeData(Source);
}

void TWhereEdit::insertFromMimeData(const QMimeData *Source)
{
    // The element format is checked before plain text, so a drag that carries both inserts only
    // the reference. An element that can't be dropped inserts nothing.
    if (Source->hasFormat(kElemMime)) {
        DropElem();
        return;
    }
    // Pasted text comes in plain; the colouring follows.
    if (Source->hasText())
        textCursor().insertText(Source->text());
}

TQueryWhereFrame::TQueryWhereFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QueryWhereFrame"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FieldsSetsGB = new QGroupBox(QStringLiteral("Условия запроса"), this);
    FieldsSetsGB->setObjectName(QStringLiteral("FieldsSetsGB"));
    outer->addWidget(FieldsSetsGB);
    auto *v = new QVBoxLayout(FieldsSetsGB);

    WhereEdit = new TWhereEdit(FieldsSetsGB);
    WhereEdit->setObjectName(QStringLiteral("WhereEdit"));
    WhereEdit->setAcceptRichText(false);
    WhereEdit->setFont(QFont(QStringLiteral("Tahoma"), 8));
    v->addWidget(WhereEdit, 1);
    // This signal also fires for pasted text, button inserts and SetQuery, so none of them has to
    // ask for colouring.
    connect(WhereEdit, &QTextEdit::textChanged, this, [this] { WhereEditChange(); });

    auto *ops = new QHBoxLayout;
    v->addLayout(ops);
    const QColor darkGreen(0, 128, 0);
    Op1Btn = ColourButton(FieldsSetsGB, "Op1Btn", QStringLiteral("="), QStringLiteral("Равно"));
    Op2Btn = ColourButton(FieldsSetsGB, "Op2Btn", QStringLiteral(">"), QStringLiteral("Больше"));
    Op3Btn = ColourButton(FieldsSetsGB, "Op3Btn", QStringLiteral("<"), QStringLiteral("Меньше"));
    Op4Btn = ColourButton(FieldsSetsGB, "Op4Btn", QStringLiteral("<>"), QStringLiteral("Не равно"));
    Op5Btn = ColourButton(FieldsSetsGB, "Op5Btn", QStringLiteral(">="), QStringLiteral("Больше или равно"));
    Op6Btn = ColourButton(FieldsSetsGB, "Op6Btn", QStringLiteral("<="), QStringLiteral("Меньше или равно"));
    Op7Btn = ColourButton(FieldsSetsGB, "Op7Btn", QStringLiteral("%"), QStringLiteral("Оператор частичного соответствия шаблону искомого текста"));
    OpBracketsBtn = ColourButton(FieldsSetsGB, "OpBracketsBtn", QStringLiteral("( )"), QStringLiteral("Обрамление выделенного в скобки"));
    OpQuotaBtn = ColourButton(FieldsSetsGB, "OpQuotaBtn", QStringLiteral("\" \""), QStringLiteral("Обрамление выделенного в кавычки"), Qt::blue);
    OpAndBtn = ColourButton(FieldsSetsGB, "OpAndBtn", QStringLiteral("И"), QStringLiteral("Логический оператор - И"), Qt::red);
    OpOrBtn = ColourButton(FieldsSetsGB, "OpOrBtn", QStringLiteral("ИЛИ"), QStringLiteral("Логический оператор - ИЛИ"), Qt::red);
    OpTrueBtn = ColourButton(FieldsSetsGB, "OpTrueBtn", QStringLiteral("ДА"), QStringLiteral("Логическое согласие"), darkGreen);
    OpFalseBtn = ColourButton(FieldsSetsGB, "OpFalseBtn", QStringLiteral("НЕТ"), QStringLiteral("Логическое отрицание"), darkGreen);
    OpLikeBtn = ColourButton(FieldsSetsGB, "OpLikeBtn", QStringLiteral("КАК"), QStringLiteral("Соответствие текстового параметра заданному шаблону"), darkGreen);
    OpNullBtn = ColourButton(FieldsSetsGB, "OpNullBtn", QStringLiteral("ПУСТО"), QStringLiteral("Отсутствие значения у параметра"), darkGreen);
    OpFromBtn = ColourButton(FieldsSetsGB, "OpFromBtn", QStringLiteral("ОТ"), QStringLiteral("Начало диапазона значений"), darkGreen);
    OpToBtn = ColourButton(FieldsSetsGB, "OpToBtn", QStringLiteral("ДО"), QStringLiteral("Конец диапазона значений"), darkGreen);
    // Word operators such as " И " carry a space on both sides so they can't run into neighbouring
    // words; ДА and НЕТ have only the one after. The sign operators go in without spaces.
    const std::pair<QToolButton *, const char *> inserts[] = {
        {Op1Btn, "="},         {Op2Btn, ">"},         {Op3Btn, "<"},         {Op4Btn, "<>"},
        {Op5Btn, ">="},        {Op6Btn, "<="},        {Op7Btn, "%"},         {OpAndBtn, " И "},
        {OpOrBtn, " ИЛИ "},    {OpTrueBtn, "ДА "},    {OpFalseBtn, "НЕТ "},  {OpLikeBtn, " КАК "},
        {OpNullBtn, " ПУСТО "}, {OpFromBtn, " ОТ "},  {OpToBtn, " ДО "}};
    // Each handler keeps its own decoded copy of the text, because the table is gone when the
    // constructor ends.
    for (const auto &[b, text] : inserts)
        connect(b, &QToolButton::clicked, this, [this, t = QString::fromUtf8(text)] { InsertText(t); });
    // Brackets and quotes go round the selection, so they can't share the insert table, whose
    // texts would replace it.
    connect(OpBracketsBtn, &QToolButton::clicked, this, [this] { WrapSelection(QStringLiteral("("), QStringLiteral(")")); });
    connect(OpQuotaBtn, &QToolButton::clicked, this, [this] { WrapSelection(QStringLiteral("'"), QStringLiteral("'")); });
    for (QToolButton *b : {Op1Btn, Op2Btn, Op3Btn, Op4Btn, Op5Btn, Op6Btn, Op7Btn, OpBracketsBtn, OpQuotaBtn, OpAndBtn, OpOrBtn,
                           OpTrueBtn, OpFalseBtn, OpLikeBtn, OpNullBtn, OpFromBtn, OpToBtn})
        ops->addWidget(b);
    ops->addStretch(1);

    auto *values = new QHBoxLayout;
    v->addLayout(values);
    DateDTP = new TMyDateTimePicker(FieldsSetsGB);
    DateDTP->setObjectName(QStringLiteral("DateDTP"));
    DateDTP->SetDate(QDate::currentDate());
    OpDateBtn = AddButton(FieldsSetsGB, "OpDateBtn", QStringLiteral("Добавить выбранную дату в условие"));
    // The date is written year first with a two-digit month and day, in single quotes, with a
    // fixed pattern independent of how the picker shows it.
    connect(OpDateBtn, &QToolButton::clicked, this,
            [this] { InsertText(QLatin1Char('\'') + DateDTP->Date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'')); });
    OpArrParamsCBox = new QComboBox(FieldsSetsGB);
    OpArrParamsCBox->setObjectName(QStringLiteral("OpArrParamsCBox"));
    OpArrParamsCBox->setEditable(true);
    OpArrParamsCBox->setToolTip(QStringLiteral("Выбрать из возможного списка значений параметра"));
    OpArrValueBtn = AddButton(FieldsSetsGB, "OpArrValueBtn", QStringLiteral("Добавить выбранное из списка значение в условие запроса"));
    connect(OpArrValueBtn, &QToolButton::clicked, this, [this] { OpArrValueBtnClick(); });
    values->addWidget(DateDTP);
    values->addWidget(OpDateBtn);
    values->addWidget(OpArrParamsCBox, 1);
    values->addWidget(OpArrValueBtn);

    auto *funcs = new QHBoxLayout;
    v->addLayout(funcs);
    OpMathFuncCB = FuncList(FieldsSetsGB, "OpMathFuncCB", kMathFuncs);
    OpAddMathFuncBtn = AddButton(FieldsSetsGB, "OpAddMathFuncBtn", QStringLiteral("Добавить выбранную функцию в условие"));
    OpFuncsCB = FuncList(FieldsSetsGB, "OpFuncsCB", kSpatialFuncs);
    OpAddSpatialFuncBtn = AddButton(FieldsSetsGB, "OpAddSpatialFuncBtn", QStringLiteral("Добавить выбранную функцию в условие"));
    // The function's name is read at the moment of the click, so the handler follows the list's
    // current choice.
    connect(OpAddMathFuncBtn, &QToolButton::clicked, this, [this] { InsertFunction(OpMathFuncCB->currentText()); });
    connect(OpAddSpatialFuncBtn, &QToolButton::clicked, this, [this] { InsertFunction(OpFuncsCB->currentText()); });
    funcs->addWidget(new QLabel(QStringLiteral("Математические функции"), FieldsSetsGB));
    funcs->addWidget(OpMathFuncCB, 1);
    funcs->addWidget(OpAddMathFuncBtn);
    funcs->addWidget(new QLabel(QStringLiteral("Пространственные функции"), FieldsSetsGB));
    funcs->addWidget(OpFuncsCB, 1);
    funcs->addWidget(OpAddSpatialFuncBtn);
}

QString TQueryWhereFrame::Query() const
{
    return WhereEdit->toPlainText().trimmed();
}

void TQueryWhereFrame::SetQuery(const QString &Value)
{
    // Replaces the whole text and thereby triggers the colouring.
    WhereEdit->setPlainText(Value);
}

TCodsArr TQueryWhereFrame::Fields() const
{
    // The field codes are collected from the text at each call, so they can't lag behind an edit.
    TCodsArr arr;
    GetFormulaFieldCods(WhereEdit->toPlainText(), arr);
    return arr;
}

void TQueryWhereFrame::AddField(const QString &Cod)
{
    // Fields are written in square brackets: the code 12 becomes "[12]".
    InsertText(QLatin1Char('[') + Cod + QLatin1Char(']'));
}

void TQueryWhereFrame::ClearDictionary()
{
    // An emptied list has no current index, so the button beside it does nothing until the list is
    // filled again.
    OpArrParamsCBox->clear();
}

void InsertEditText(QTextEdit *Edit, const QString &Text)
{
    // textCursor() returns a copy. Inserting through it replaces a selection; setting it back
    // leaves the caret behind the new text, and the focus lets the user go on typing.
    QTextCursor c = Edit->textCursor();
    c.insertText(Text);
    Edit->setTextCursor(c);
    Edit->setFocus();
}

void WrapEditSelection(QTextEdit *Edit, const QString &Open, const QString &Close)
{
    QTextCursor c = Edit->textCursor();
    const int s = c.selectionStart();
    const int l = c.selectionEnd() - s;
    // Moving the cursor drops the selection. Without this the opening text would replace the
    // selected words instead of standing before them.
    c.setPosition(s);
    c.insertText(Open);
    if (l <= 0) {
        c.insertText(Close);
        // With nothing selected, the caret lands between the two parts, ready for an argument:
        // "СИН(" and ")" inserted at 0 leave it at 4.
        c.setPosition(s + int(Open.size()));
    } else {
        // The opening text has shifted the selection's end by its own length. For "A=5" with "5"
        // selected, s is 2 and l is 1, so ")" goes in at 2 + 1 + 1 = 4 and gives "A=(5)".
        c.setPosition(s + l + int(Open.size()));
        c.insertText(Close);
    }
    Edit->setTextCursor(c);
    Edit->setFocus();
}

void InsertEditFunction(QTextEdit *Edit, const QString &Word)
{
    // A blank name is ignored, as it would leave a bare pair of brackets.
    if (!Word.trimmed().isEmpty())
        WrapEditSelection(Edit, Word + QLatin1Char('('), QStringLiteral(")"));
}

void TQueryWhereFrame::InsertText(const QString &Text)
{
    InsertEditText(WhereEdit, Text);
}

void TQueryWhereFrame::WrapSelection(const QString &Open, const QString &Close)
{
    WrapEditSelection(WhereEdit, Open, Close);
}

void TQueryWhereFrame::InsertFunction(const QString &Word)
{
    InsertEditFunction(WhereEdit, Word);
}

void TQueryWhereFrame::OpArrValueBtnClick()
{
    const int i = OpArrParamsCBox->currentIndex();
    if (i < 0 || OpArrParamsCBox->currentText().trimmed().isEmpty())
        return;
    const QVariant id = OpArrParamsCBox->itemData(i);
    // An item's stored data serves as its id, and an item without data uses its position. Data 17
    // with the text "Сталь" gives "#17|Сталь#"; the same item at position 2 without data gives
    // "#2|Сталь#".
    InsertText(QStringLiteral("#%1|%2#").arg(id.isValid() ? id.toLongLong() : qlonglong(i)).arg(OpArrParamsCBox->itemText(i)));
}

void TQueryWhereFrame::WhereEditChange()
{
    // Applying formats raises textChanged again while ColorFormula is still running. The flag
    // turns that nested call away; without it, colouring would call itself again and again.
    if (fColoring)
        return;
    fColoring = true;
    ColorFormula(WhereEdit);
    fColoring = false;
}
