#pragma once
// The list window of a list-and-dialog reference book: a tree grid filled from the book's list
// mode, the search frame, "Добавить", "Редактировать", the delete button and, in pick modes,
// "Выбрать". Editing buttons follow RefBookEditable; the list fills, searches, sorts and picks
// at every level.
#include "refbooks/RefBookDef.h"
#include <QDialog>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>

class QPushButton;
class TSearchVSTFrame;
class TTreeGrid;
class TTreeNode;
class TClientDataSet;
class TRefBookDialog;

class TRefBookForm : public QDialog
{
    Q_OBJECT
public:
    // A pick callback makes the window a picker ("Выбрать" shown).
    using TPick = std::function<void(int Id, const QString &Caption)>;
    TRefBookForm(const TRefBookDef &Def, QWidget *Owner, int Variant = 0, TPick OnPick = nullptr);
    ~TRefBookForm() override;

    const TRefBookDef &Def() const { return fDef; }
    int Variant() const { return fVariant; }

    TTreeGrid *VirtualTree;
    TSearchVSTFrame *SearchFrame;
    QPushButton *AddBtn;
    QPushButton *EditBtn;
    QPushButton *DelBtn;
    QPushButton *GetBtn; // "Выбрать", only in pick modes

    void FormShow();
    // Reloads the grid from the server; a set sort is applied again.
    void FillGrid();
    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    void GetBtnClick();
    // Focuses the row of Id, when listed.
    void FocusId(int Id);
    // The caption of a row (its caption column's text).
    QString RowCaption(TTreeNode *Node) const;

signals:
    // A fill ended (also after a failure).
    void Filled();

protected:
    // The edit dialog of an entry (0: a new one).
    virtual std::unique_ptr<TRefBookDialog> MakeDialog(int Id);
    // Whether a row of the list mode is shown (every row here).
    virtual bool TakeRow(TClientDataSet &Row);
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QWidget *MakeCaptionPanel();
    int RunDialog(int Id);
    int RunBoundDialog(int Id);

    TRefBookDef fDef;
    int fVariant = 0;
    QHash<int, QVariantMap> fRows; // the listed rows' values, for books whose dialog takes them
    TPick fOnPick;
    bool fShown = false;
};

// Calls the book's method with the arguments of an id and a mode; the call's answer.
QVariant CallRefBook(const TRefBookDef &Def, int Id, int Mode);
// The values of the dialog fields (custom ones aside) in the dataset's current row, by field
// name, each as its kind reads it (a number or date that is null stays null); fields the row
// lacks are left out.
QVariantMap RefBookRowValues(const TRefBookDef &Def, TClientDataSet &Row);
// The book's dataset of the data module by its name (cdsSpisok, cdsDop, ...).
TClientDataSet &RefBookDataSet(const QString &Name);

// A button of a book window's button column (not a default button).
QPushButton *RefBookButton(QWidget *Parent, const QString &Text, const QString &Hint, const char *Name);

// The list's grid pieces, shared by the book windows of other kinds: the columns shown (Headers:
// the header texts, the captions when empty), hints, the focused row's and colour cells' fills,
// sorting by kind with one direction for the whole header (first click descending).
void SetUpRefBookGrid(TTreeGrid *Grid, const QVector<TRefColumn> &Columns, const QVector<QString> &Headers = {});
// A row's values from the dataset's current row.
void SetRefBookRow(TTreeGrid *Grid, TTreeNode *Node, const QVector<TRefColumn> &Columns, TClientDataSet &Row);
QString RefBookCellText(const QVector<TRefColumn> &Columns, TTreeNode *Node, int Column);
