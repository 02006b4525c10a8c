/*
 * Builds an editor page for a formula, kept as plain text in FormulaEdit and coloured again after
 * each edit. The tool buttons act on that text field alone, so their insertions reach the host the
 * same way as typing: textChanged recolours the text and then calls Changed. SetFormula takes the
 * other path and colours the text without a report. Both share fSetting, which marks changes made
 * by the page itself. The two function tables feed the drop-down menus.
 */
#include "schematic/VLFormulaPage.h"
#include "model/FormulaToSQL.h"
#include "schematic/VLQueryWhere.h"
#include <QMenu>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// Built on the first call and kept for the whole run, so the returned reference stays valid. Name
// serves as menu caption, search key for ChooseFunction and inserted text; Description becomes the
// hint.
const std::vector<TFormulaFunction> &FormulaMathFunctions()
{
    static const std::vector<TFormulaFunction> f = {
        {"Abs", "функция, возвращает абсолютную величину числа"},
        {"div", "функция, выполняет целочисленное деление"},
        {"mod", "функция, возвращает остаток от деления двух чисел"},
        {"Sqrt", "функция, возвращает квадратный корень выражения"},
        {"Round", "функция, округляет вещественное число до ближайшего целого числа"},
        {"Ln", "функция, возвращает натуральный логарифм выражения"},
        {"Lg", "функция, возвращает десятичный логарифм выражения"},
        {"Exp", "функция, возвращает экспоненту числа"},
        {"Log10", "функция, возвращает логарифм числа по основанию 10"},
        {"Log2", "функция, возвращает логарифм числа по основанию 2"},
        {"Power", "функция, возводит в любую степень"},
        {"Trunc", "функция, возвращает целую часть вещественного числа"},
        {"Frac", "функция, возвращает дробную часть вещественного числа"},
        {"Ceil", "функция, округляет вещественное число до наименьшего целого"},
        {"Floor", "функция, округляет вещественное число до наибольшего целого"},
    };
    return f;
}

const std::vector<TFormulaFunction> &FormulaTrigFunctions()
{
    static const std::vector<TFormulaFunction> f = {
        {"Sin", "функция, возвращает синус угла в радианах"},
        {"Cos", "функция, возвращает косинус угла в радианах"},
        {"Tan", "функция, возвращает тангенс угла в радианах"},
        {"Cotan", "функция, возвращает котангенс угла в радианах"},
        {"Sec", "функция, возвращает секанс угла в радианах"},
        {"Csc", "функция, возвращает косеканс угла в радианах"},
        {"ArcSin", " функция, возвращает значение арксинуса числа в радианах"},
        {"ArcCos", "функция, возвращает значение арккосинуса числа в радианах"},
        {"ArcTan", "функция, возвращает значение арктангенса числа в радианах"},
        {"ArcCotan", "функция, возвращает котангенс угла в радианах"},
        {"ArcSech", "функция, возвращает значение гиперболического арксеканса числа"},
        {"ArcCsc", "функция, возвращает значение арккосеканса числа в радианах"},
    };
    return f;
}

QToolButton *CaptionedToolButton(QWidget *Parent, const char *Name, const QString &Caption, const QString &Hint)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(Caption);
    b->setToolTip(Hint);
    return b;
}

TFormulaPage::TFormulaPage(QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    v->addLayout(bar);
    ParamBtn = CaptionedToolButton(this, "ParamBtn", QStringLiteral("Параметр"), QStringLiteral("Добавить выбранный параметр в функцию"));
    BracketsBtn = CaptionedToolButton(this, "BracketsBtn", QStringLiteral("( )"), QStringLiteral("Обрамление выделенного в скобки"));
    FuncBtn = CaptionedToolButton(this, "FuncBtn", QStringLiteral("Функция"), QString());
    TrigBtn = CaptionedToolButton(this, "TrigBtn", QStringLiteral("Триг"), QString());
    for (QToolButton *b : {ParamBtn, BracketsBtn, FuncBtn, TrigBtn})
        bar->addWidget(b);
    bar->addStretch(1);
    FormulaEdit = new QTextEdit(this);
    FormulaEdit->setObjectName(QStringLiteral("FormulaEdit"));
    // Pasted text loses its formatting, so the colours seen here come from ColorFormula.
    FormulaEdit->setAcceptRichText(false);
    v->addWidget(FormulaEdit, 1);
    MakeFunctionButton(FuncBtn, FormulaMathFunctions());
    MakeFunctionButton(TrigBtn, FormulaTrigFunctions());
    connect(ParamBtn, &QToolButton::clicked, this, [this] {
        const QString cod = CurrentCod ? CurrentCod() : QString();
        // A host without CurrentCod and one with no field in focus both end here, so an empty "[]"
        // is never inserted.
        if (!cod.isEmpty())
            InsertEditText(FormulaEdit, QLatin1Char('[') + cod + QLatin1Char(']'));
    });
    connect(BracketsBtn, &QToolButton::clicked, this, [this] { WrapEditSelection(FormulaEdit, QStringLiteral("("), QStringLiteral(")")); });
    connect(FormulaEdit, &QTextEdit::textChanged, this, [this] {
        // Applying formats makes QTextEdit emit textChanged too, so without this guard the
        // colouring below would call itself again and again.
        if (fSetting)
            return;
        fSetting = true;
        ColorFormula(FormulaEdit);
        fSetting = false;
        // Called after fSetting is cleared, so an edit made inside the callback is coloured and
        // reported like one by the user.
        if (Changed)
            Changed(Formula());
    });
}

// Splits the button in two: the arrow opens the menu, and picking an entry just changes the
// caption and hint; a click on the main part then inserts the function named by the caption. After
// picking "Sqrt" the formula is still unchanged until the button itself is clicked.
void TFormulaPage::MakeFunctionButton(QToolButton *Button, const std::vector<TFormulaFunction> &Functions)
{
    auto *menu = new QMenu(Button);
    for (const TFormulaFunction &f : Functions) {
        QAction *a = menu->addAction(QString::fromUtf8(f.Name));
        a->setToolTip(QString::fromUtf8(f.Description));
        connect(a, &QAction::triggered, Button, [Button, a] {
            Button->setText(a->text());
            Button->setToolTip(a->toolTip());
            Button->setProperty("chosen", true);
        });
    }
    Button->setMenu(menu);
    Button->setPopupMode(QToolButton::MenuButtonPopup);
    connect(Button, &QToolButton::clicked, this, [this, Button] {
        // Until the first choice the caption is a general word such as "Функция", not a function
        // name, so the click does nothing.
        if (Button->property("chosen").toBool())
            InsertEditFunction(FormulaEdit, Button->text());
    });
}

// Triggers the menu action, which runs the same handler as a user's choice and inserts nothing.
// The comparison is exact, so "sqrt" does not find "Sqrt"; a button without a menu, such as
// ParamBtn, gives false.
bool TFormulaPage::ChooseFunction(QToolButton *Button, const QString &Name)
{
    if (!Button->menu())
        return false;
    for (QAction *a : Button->menu()->actions())
        if (a->text() == Name) {
            a->trigger();
            return true;
        }
    return false;
}

QString TFormulaPage::Formula() const
{
    return FormulaEdit->toPlainText();
}

void TFormulaPage::SetFormula(const QString &Text)
{
    // Held over both calls, since each can emit textChanged. The handler returns early meanwhile,
    // which is why the colouring has to be done here explicitly.
    fSetting = true;
    FormulaEdit->setPlainText(Text);
    ColorFormula(FormulaEdit);
    fSetting = false;
}
