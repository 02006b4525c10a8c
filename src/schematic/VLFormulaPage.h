#pragma once
// A formula over element fields with its tool bar: "Параметр" inserts the field chosen in the
// host's field list as "[code]", "( )" wraps the selection in brackets, "Функция" and "Триг" are
// drop-down buttons whose chosen function wraps the selection. The text is coloured as the user
// types; Changed reports every change. Label and thematic-map editors share it.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QTextEdit;
class QToolButton;

// A tool button with an object name, a caption and a hint (editor tool bars).
QToolButton *CaptionedToolButton(QWidget *Parent, const char *Name, const QString &Caption, const QString &Hint);

struct TFormulaFunction
{
    const char *Name;
    const char *Description;
};
// The functions of the two drop-down buttons, in their order.
const std::vector<TFormulaFunction> &FormulaMathFunctions();
const std::vector<TFormulaFunction> &FormulaTrigFunctions();

class TFormulaPage : public QWidget
{
    Q_OBJECT
public:
    explicit TFormulaPage(QWidget *parent = nullptr);

    QString Formula() const;
    // Shows a text without reporting a change.
    void SetFormula(const QString &Text);
    // Chooses a function of a drop-down button by name (as the user does in its list); false when
    // the button has no such function.
    bool ChooseFunction(QToolButton *Button, const QString &Name);

    // The code of the host's focused field; empty: "Параметр" does nothing.
    std::function<QString()> CurrentCod;
    std::function<void(const QString &Formula)> Changed;

    QToolButton *ParamBtn, *BracketsBtn, *FuncBtn, *TrigBtn;
    QTextEdit *FormulaEdit;

private:
    void MakeFunctionButton(QToolButton *Button, const std::vector<TFormulaFunction> &Functions);
    bool fSetting = false;
};
