#pragma once
// The user-defined parameters of an element on a page of its card: a grid "Параметр" /
// "Значение" whose values are edited in place by typed editors, saved by the card through
// server DopParams 5, read row by row by the card's report ("Param", "Value").
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

class TTreeGrid;
class TTreeNode;
class TCellEditorDelegate;
struct TCellEditor;

enum TDopParamType { dptStr, dptNumber, dptDate, dptBoolean, dptList };

struct TParamNode
{
    int Id = 0;
    TDopParamType aType = dptStr;
    QString Caption;
    QString sValue;
    double nValue = 0;
    QStringList strValues;

    // The list items of a list parameter from its text: "#" divides, "|" quotes, unquoted
    // spaces divide too; a trailing "#" adds an empty item; nothing for another kind or a blank text.
    void GetStrValues(const QString &_StrValues);
    // The text the grid shows for the value.
    QString ValueText() const;
};

class TElemDopParamsFrame : public QWidget
{
public:
    explicit TElemDopParamsFrame(QWidget *Parent);
    ~TElemDopParamsFrame() override;

    // The element and the user's level of "Dat_UsersParams": 0 hides the frame, 1 shows the
    // values read-only, 2 lets them be edited; the grid is made and, above 0, filled, unless
    // Later: then by FillParams (its page's first showing) or FillUnfilled (a print).
    void InitFrame(int aId, int Acc, bool Later = false);
    // Makes the grid when it is not made yet (none before).
    void Make();
    void FillUnfilled();
    // Reads the element's parameters (server DopParams 4).
    void FillParams();
    // Stores the values (DopParams 5) when the user changed one; a failure is told to the user
    // and not raised. No rows, nothing changed or no right: nothing is sent.
    void SaveValues();

    // The report's cursor over the rows of a parameter (Id above 0).
    void First();
    void Next();
    bool CheckEof() const;
    // "Param": the caption; "Value": the value as the grid shows it; anything else or no row: none.
    QVariant GetValue(const QString &VarName) const;

    TTreeGrid *ParamsVST = nullptr;
    int fId = 0;
    int fAcc = 0;
    bool Changed() const { return fChanged; }

private:
    bool PrepareEditor(TTreeNode *Node, int Column, TCellEditor &Cell);
    void EditorValue(TTreeNode *Node, int Column, const TCellEditor &Cell);
    int NextRow(int From) const;

    std::vector<std::unique_ptr<TParamNode>> fRows;
    TCellEditorDelegate *fEditors = nullptr;
    int aNode = -1;   // the print cursor: a top-level row, -1 none
    bool fChanged = false;
    bool fUnfilled = false;   // Later asked for and the grid not filled yet
};

// Days since 30.12.1899 of a date and back.
double DateToDays(const QDate &D);
QDate DaysToDate(double Days);
