#pragma once
// A list-and-dialog reference book as a value: its server method and modes, dataset, access key,
// the variation points of the family, its list columns and its dialog fields. TRefBookForm and
// TRefBookDialog run every such book; RegisterRefBook makes it reachable by its name.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>

class QWidget;
class TClientDataSet;
class TTreeNode;

// The modes of one variant of a book and the dataset it reads and writes through.
struct TRefBookModes
{
    TRefBookModes() = default;
    TRefBookModes(int L, int R, int N, int D, const QString &Set, const QString &EditSet = QString())
        : List(L), Read(R), New(N), Delete(D), Dataset(Set), EditDataset(EditSet) {}
    int List = 0;
    int Read = 1;
    int New = 2;
    int Delete = 4;
    QString Dataset = QStringLiteral("cdsSpisok");
    QString EditDataset; // the read and new modes' dataset; empty: Dataset
    const QString &EditSet() const { return EditDataset.isEmpty() ? Dataset : EditDataset; }
};

// How a list column shows and sorts its value.
enum class TRefColKind
{
    Text,    // text, CompareStrValues
    Integer, // CompareIntValues
    Float,   // the locale's number text, CompareFloatValues
    Mark,    // "*" when true, CompareBoolValues
    Colour,  // no text, the cell painted in the stored colour, CompareIntValues on the value
    Code,    // an integer code shown as its text of Codes (none outside), compared as text
    Date     // a date shown "dd.MM.yyyy", compared by the date
};

struct TRefColumn
{
    TRefColumn() = default;
    TRefColumn(const QString &C, int W, const QString &F = QString(), TRefColKind K = TRefColKind::Text, const QStringList &Cs = {})
        : Caption(C), Width(W), Field(F), Kind(K), Codes(Cs) {}
    QString Caption;
    int Width = 120;
    QString Field; // dataset field; ignored when Value is set
    TRefColKind Kind = TRefColKind::Text;
    QStringList Codes;                                  // Code: the text of each code from 0
    bool ByCode = false;                                // Code: compared by the code, not the text
    Qt::Alignment Align = Qt::AlignCenter;
    std::function<QVariant(TClientDataSet &Row)> Value; // a value made from the row
};

// The kinds of dialog controls.
enum class TRefFieldKind
{
    Edit,     // one line, written as text
    Memo,     // several lines, written as text
    Number,   // one line with the number key filter, written as a number (empty: null)
    Digits,   // one line of digits, written as an integer (empty: null)
    Choice,   // drop-down of Items, written as the item index
    Check,    // check box, written as a Boolean
    Colour,   // colour swatch; a click opens the colour dialog
    Date,     // date picker
    ListMemo, // several lines written by the list-text rule (ListText.h)
    Lookup,   // drop-down filled from a server call (Lookup), written as the chosen row's id
    Custom    // made and handled by the hooks below
};

// The keys a one-line field takes.
enum class TRefKeys
{
    ByKind, // Number: the number filter; other kinds: any key
    Number, // the number filter (digits, "-", "." and "," as the locale's separator)
    Any     // any key (a Number field's text is checked when saving)
};

// The rows a Lookup field offers: Method(Args) positions Dataset on rows of IdField and
// CaptionField.
struct TRefLookup
{
    QString Method;
    QVariantList Args;
    QString Dataset = QStringLiteral("cdsSpisok");
    QString IdField = QStringLiteral("Id");
    QString CaptionField = QStringLiteral("Cap");
};

struct TRefField
{
    TRefField() = default;
    TRefField(const QString &C, const QString &F, TRefFieldKind K = TRefFieldKind::Edit, const QStringList &I = {})
        : Caption(C), Field(F), Kind(K), Items(I) {}
    QString Caption;
    QString Field;
    TRefFieldKind Kind = TRefFieldKind::Edit;
    QStringList Items;        // Choice: the items
    bool FirstWhenUnknown = false; // Choice: a stored value outside the items selects the first
    TRefLookup Lookup;        // Lookup: where its rows come from
    bool EmptyIsZero = false; // Number, Digits: an empty text is written as 0
    bool WholeNumber = false; // Number: only a whole number converts; written as an integer
    TRefKeys Keys = TRefKeys::ByKind;
    QString Initial;              // the text a new entry starts with
    bool ZeroWhenEmptied = false; // the text becomes "0" the moment it is emptied
    QString Page;                 // the dialog's page the field stands on; empty: the first
    bool Beside = false;          // stands right of the previous field, on its row
    int ChoiceBase = 0;           // Choice: the stored value of the first item
    bool NoneWritesMinusOne = false; // Choice: nothing selected writes -1 (else the value stays)
    Qt::Alignment Align = Qt::AlignLeft; // one-line fields: the text's alignment
    // Refusals checked in field order before anything is sent; empty: none.
    QString RequiredMessage; // shown when the text with blanks removed is empty (Lookup, Choice: nothing chosen)
    QString NumberMessage;   // Number: shown when the text is not a number (empty text included)
    // Custom controls: the control, its new-entry state, reading the row, the check before
    // saving (the refusal's text, empty when fine), writing the row.
    std::function<QWidget *(QWidget *Parent)> Create;
    std::function<void(QWidget *Control)> InitNew;
    std::function<void(QWidget *Control, TClientDataSet &Row)> Load;
    std::function<QString(QWidget *Control)> Check;
    std::function<void(QWidget *Control, TClientDataSet &Row)> Save;
};

enum class TDeleteOrder
{
    AskFirst,  // ask, then test the focused row
    FocusFirst // test the focused row, then ask
};

// How adding and editing reach the server.
enum class TRefEditFlow
{
    Dialog,     // the dialog reads and writes the entry itself
    CreateFirst // "Добавить" stores a new entry at once and the dialog edits the positioned row
                // through bound controls; Cancel removes the new entry
};

enum class TSearchKey
{
    Window,    // Ctrl+H from every control of the window
    NoPreview, // Ctrl+H only while no control has the focus
    None
};

struct TRefBookDef
{
    QString Name;          // the list class the openers name ("TOtvetForm")
    QString ListCaption;   // "Список ответственных лиц"
    QString DialogCaption; // "Редактирование текущей записи"
    QString NewCaption;    // dialog caption of a new entry; empty: DialogCaption
    QString Method;        // "Otvet"
    // The method's arguments for an id and a mode; empty: (Id, Mode).
    std::function<QVariantList(int Id, int Mode)> Args;
    TRefBookModes Modes;                  // variant 0
    QHash<int, TRefBookModes> Variants;   // other variants by the list's Tag (111)
    QString AccessKey;                    // empty: the book follows "fn_Edit"
    TDeleteOrder DeleteOrder = TDeleteOrder::AskFirst;
    bool KeepOpen = false;         // the list leaves its dataset open after filling
    bool SearchBeforeFill = true;  // the search frame is attached before the first fill
    TSearchKey SearchKey = TSearchKey::Window;
    QString DeleteButton = QStringLiteral("Удалить");
    QString AddHint = QStringLiteral("Добавить новую запись");
    QString EditHint = QStringLiteral("Редактировать текущую запись");
    QString DeleteHint = QStringLiteral("Удалить текущую запись");
    TRefEditFlow Flow = TRefEditFlow::Dialog;
    // "Редактировать" without a focused row shows this; empty: nothing happens.
    QString EditRefusedMessage;
    bool EditNeedsCaption = false;  // a focused row with an empty name is refused the same way
    bool DblClickEdits = false;     // a double click on a row edits it
    bool DeleteRemovesNode = false; // a delete removes the row from the grid without a refill
    QString AddButton = QStringLiteral("Добавить");
    // The delete call's answer: not 0 refuses with this message; empty: the answer is not read.
    QString DeleteRefusedMessage;
    QString SaveFailedMessage = QStringLiteral("Ошибка сохранения");
    // A field's refusal is followed by SaveFailedMessage.
    bool CheckThenSaveFailed = false;
    QString DeleteQuestion = QStringLiteral("Удаление текущей записи. Продолжить?");
    // Two-line group headings over the list's columns, in a caption panel above a low header
    // whose columns keep their widths.
    struct TBand
    {
        QString Caption;
        int First = 0, Count = 1;
        QStringList Subs; // the low header's texts of its columns
    };
    QVector<TBand> Bands;
    QVector<TRefColumn> Columns;
    QVector<TRefField> Fields;
    int CaptionColumn = 0; // the column that names a row for pickers
    bool Search = true;    // the search frame below the list
    // Further buttons after "Редактировать", enabled at every access level: a click gets the
    // list window and its focused row (none when nothing is focused).
    struct TButton
    {
        QString Caption, Hint, Name;
        std::function<void(QWidget *List, TTreeNode *Focused)> Click;
    };
    QVector<TButton> Buttons;
    // After a successful save (the entry's id and its stored row) and after a delete.
    std::function<void(int Id, TClientDataSet &Row)> AfterSave;
    std::function<void(int Id)> AfterDelete;
    // Books whose dialog takes the listed row's values (no read) and stores by one call of Method:
    // its arguments for the entry's id (0 for a new one), the mode (Modes.Read updates, Modes.New
    // adds) and the dialog's values by field name. Empty: the dialog reads and writes through the
    // dataset.
    std::function<QVariantList(int Id, int Mode, const QVariantMap &Values)> StoreArgs;
    // The refusal text of a store call's answer (the dialog keeps the input); empty: stored.
    std::function<QString(const QVariant &Answer)> StoreRefusal;

    const TRefBookModes &ModesOf(int Variant) const
    {
        auto it = Variants.constFind(Variant);
        return it == Variants.constEnd() ? Modes : it.value();
    }
    QVariantList ArgsOf(int Id, int Mode) const { return Args ? Args(Id, Mode) : QVariantList{Id, Mode}; }
    QString Key() const { return AccessKey.isEmpty() ? QStringLiteral("fn_Edit") : AccessKey; }
};
