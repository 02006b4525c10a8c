#pragma once
// "Условия запроса": the editor of a condition over the fields of one element type, with the
// buttons and lists that insert the condition language's words, values and functions at the
// caret. The host shows the type's fields, passes a field in by AddField, fills the dictionary
// list and reads Query and Fields back; the frame only edits text. Elements dragged from the
// schematic (Ctrl and the left button) drop in as element references while a host accepts them.
#include "model/MetaElements.h"
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QToolButton;
class TMyDateTimePicker;
class TSchemObject;

// The element being dragged into a condition. Active is one flag shared by every accepting host:
// each sets it when it opens and clears it when it closes.
struct TSchemDragElem
{
    bool Active = false;
    TSchemObject *Elem = nullptr;
};
extern TSchemDragElem SchemDragElem;

// The element reference of a condition: "@" + server type code + "|" + id + "@".
QString ElemReferenceText(int TypeInd, int Id);
QString ElemReferenceText(const TSchemObject *Elem);

// Editing at a text box's caret: a text replacing the selection; the selection (or an empty pair
// with the caret between) wrapped in Open and Close; Word + "(" ... ")" around the selection
// (nothing for a blank word). The box takes the focus.
void InsertEditText(QTextEdit *Edit, const QString &Text);
void WrapEditSelection(QTextEdit *Edit, const QString &Open, const QString &Close);
void InsertEditFunction(QTextEdit *Edit, const QString &Word);

// The condition's rich-text box: takes dropped schematic elements while SchemDragElem allows.
class TWhereEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TWhereEdit(QWidget *parent = nullptr);
    // The drop of SchemDragElem.Elem at the caret; false (nothing inserted) when no drop is open.
    bool DropElem();

protected:
    bool canInsertFromMimeData(const QMimeData *Source) const override;
    void insertFromMimeData(const QMimeData *Source) override;
};

class TQueryWhereFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TQueryWhereFrame(QWidget *parent = nullptr);

    // The condition without leading and trailing blanks; writing replaces the text.
    QString Query() const;
    void SetQuery(const QString &Value);
    // The field codes of the condition, upper-cased, each once, in order of appearance.
    TCodsArr Fields() const;
    QComboBox *DictionaryCBox() const { return OpArrParamsCBox; }

    // Inserts "[Cod]" at the caret (replacing the selection) and focuses the editor.
    void AddField(const QString &Cod);
    void ClearDictionary();

    // Inserts a text at the caret, replacing the selection.
    void InsertText(const QString &Text);
    // Wraps the selection (or an empty pair with the caret between) in Open and Close.
    void WrapSelection(const QString &Open, const QString &Close);
    // Inserts Word + "(" ... ")" around the selection; nothing for a blank word.
    void InsertFunction(const QString &Word);

    QGroupBox *FieldsSetsGB;
    TWhereEdit *WhereEdit;
    QToolButton *Op1Btn, *Op2Btn, *Op3Btn, *Op4Btn, *Op5Btn, *Op6Btn, *Op7Btn;
    QToolButton *OpBracketsBtn, *OpQuotaBtn, *OpAndBtn, *OpOrBtn, *OpTrueBtn, *OpFalseBtn;
    QToolButton *OpLikeBtn, *OpNullBtn, *OpFromBtn, *OpToBtn;
    TMyDateTimePicker *DateDTP;
    QToolButton *OpDateBtn;
    QComboBox *OpArrParamsCBox;
    QToolButton *OpArrValueBtn;
    QComboBox *OpMathFuncCB;
    QToolButton *OpAddMathFuncBtn;
    QComboBox *OpFuncsCB;
    QToolButton *OpAddSpatialFuncBtn;

private:
    void WhereEditChange();
    void OpArrValueBtnClick();
    bool fColoring = false;
};
