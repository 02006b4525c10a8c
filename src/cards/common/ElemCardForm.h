#pragma once
// The common behaviour of element data cards, written once: the common controls, the show
// sequence, the load and save over a table of bound controls (control, dataset, field, kind),
// the keys Ctrl+Enter and Esc, showing the element and its source, the contour jump, the address
// link, the needs-checking mark, the access levels and the element's refresh after a save. A card
// adds its own controls to MainLayout, binds them, sets its options and overrides the hooks.
#include "cards/common/VLPassportForm.h"
#include <QHash>
#include <QVariant>
#include <QVector>
#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TClientDataSet;
class TField;
class TElemDopParamsFrame;
class TPassImagesFrame;
struct TAheadRead;

// How a bound control's text is stored.
enum class TCardFieldKind { Text, Float, Integer, Date, Check, List };
// The dataset of a bound field: the element row (cdsSchema), the kind's card row (cdsPotrInfo,
// or cdsUchInfo for a card that keeps it there), an edge's section row (cdsUchastki) and its
// line data (cdsUchInfo), a consumer's system row (cdsPotrSystem).
enum class TCardData { Schema, Info, Edge, EdgeInfo, System };

struct TCardField
{
    QWidget *Control = nullptr;   // QLineEdit, QPlainTextEdit, QCheckBox or QComboBox (ids as item data)
    TCardData Data = TCardData::Schema;
    QString Field;
    TCardFieldKind Kind = TCardFieldKind::Text;
    QString Label;                // named in the message about a text the field cannot take
    QVariant Loaded;              // the control's state as the load left it
};

// A value a card's own step writes besides its bound controls.
struct TCardWrite
{
    TCardData Data = TCardData::Info;
    QString Field;
    QVariant Value;
};

// The message sets of a missing row and a refused apply: Own (the defaults and the card's own
// texts below); A (the kind's caption, "[Схема]"/"[Инфо]", the name in the refusal), B (the
// kind's caption, "(Схема)"/"(Инфо)", a refusal told by nothing of its own), C (plain texts),
// all three ending the save at the first refusal; D (the card's caption, the consumer's texts,
// every refusal told and the save going on to fail).
enum class TCardMessageSet { Own, A, B, C, D };

// What a card does otherwise than the common pattern.
struct TCardOptions
{
    TCardMessageSet Messages = TCardMessageSet::Own;   // texts a card's own texts below override
    bool CheckName = true;              // run CheckElemName before a save
    QString NotFoundText;               // a missing row; empty: "Не удалось найти данные по объекту "..."
    QString NotFoundSchemaText;         // a missing element row; empty: NotFoundText's rule with " [Схема]"
    QString NotFoundInfoText;           // a missing card row; empty: NotFoundText's rule with " [Инфо]"
    bool InfoTestedFirst = false;       // the card row is tested for before the element row
    bool InfoInUchInfo = false;         // the card row comes in cdsUchInfo instead of cdsPotrInfo
    QString ApplyText;                  // a refused apply; empty: "Проблемы при сохранении объекта "..."
    QString ApplySchemaText;            // a refused apply of the element row; empty: ApplyText's rule
    QString ApplyInfoText;              // a refused apply of the card row; empty: ApplyText's rule
    bool InfoAppliedFirst = false;      // the card row is applied before the element row
    bool GoOnAfterRefusal = false;      // a refused apply is reported and the save goes on (and fails)
    bool AccessBeforeLoad = false;      // the access step runs before the load
    bool RefreshOnSave = true;          // a stored save refreshes the element
    bool FocusName = true;              // showing ends with the focus in the name edit
    bool ParamsBeforePost = false;      // user parameters saved before the card's rows
    bool WarningDialog = false;         // "Ошибка сохранения" of the apply button as a warning
    bool FramesByAccessStep = false;    // the frames are set up by the access step
    bool HasAddress = false;            // the address row is shown
    bool EdgeRows = false;              // the edge's rows cdsUchastki and cdsUchInfo are loaded and saved
    bool EdgeTestedAfterInfo = false;   // cdsUchastki and cdsUchInfo are tested for after the card row
    bool OutletRow = false;             // cdsUchastki alone (a consumer's outlet) is loaded and saved
    QString NotFoundEdgeText;           // a missing cdsUchastki row; empty: NotFoundText's rule
    bool SystemRow = false;             // cdsPotrSystem, prepared by OpenSystemRow, is loaded and saved
    bool LoadReadsFirst = false;        // LoadOwn asks the server nothing: the load's later reads leave before the fields are filled
    QString NotFoundSystemText;         // a missing system row; empty: NotFoundText's rule
    QVector<TCardData> ApplyOrder;      // the datasets in their order of applying; empty: the default
    QString AccessKey = QStringLiteral("fn_Edit");   // the key of the card's own fields
};

// A bound control's state: an edit's text, a check box's tick, a list's chosen id (none without
// a choice).
QVariant CardFieldState(const QWidget *Control);
// The value to store for a bound control; false when its text is no value of the field's kind:
// the message names the text and the label, the control's page is shown and it takes the focus.
bool CardFieldValue(const TCardField &F, QVariant &Value);
// Shows a field's stored value in its control (none: an empty text, no tick, the item of id 0)
// and takes that state as the loaded one.
void CardFieldLoad(TCardField &F, const TField *Field);
// The fields whose control differs from what the load left there, with the values to store;
// false at the first text its field cannot take (told as CardFieldValue tells it).
bool ChangedCardFields(const QVector<TCardField> &Fields, QVector<int> &Changed, QVector<QVariant> &Values);
// Fills a list with the rows of a dataset (ids from "Id", texts from CapField) after a first
// item of id 0 when FirstItem is given, and chooses the item of id Wanted: none when no item
// has it.
void FillIdList(QComboBox *List, TClientDataSet &Rows, const QString &CapField, const QString &FirstItem, int Wanted);
// A list with its "..." book button (hint Hint) in one row of a card's form.
QWidget *CardListRow(QWidget *Parent, QComboBox *&Box, QToolButton *&Btn, const QString &Hint);

class TElemCardForm : public TVLPassportForm
{
public:
    // MainCaption and NotesCaption: the tabs of MainPage and UtochnenieTS, given as a card names
    // them so that no caption is measured and then replaced.
    explicit TElemCardForm(QWidget *Owner, const QString &MainCaption = QStringLiteral("Основные"),
                           const QString &NotesCaption = QStringLiteral("Уточнение"));
    ~TElemCardForm() override;

    // Saves; true: closes. False: "Ошибка сохранения", the card stays open with its input.
    virtual void OkBtnClick();
    // Saves and stays open.
    void ApplyBtnClick();
    // Closes without writing.
    virtual void CancelBtnClick();
    void NameEditDblClick();
    void ShowBtnClick();
    void IstBtnClick();
    void GoToPlaceKonturSBClick();
    void NeedCheckCBClick();
    void AddressBtnClick();
    void DelAddressSBClick();
    virtual void PrintBtnClick() {}

    // The load step; raises EAbort with the not-found text when a row is missing.
    void LoadData();
    // The save step: false when nothing was stored because of the name check, a text a field
    // cannot take, a missing row or a refused apply (each told to the user); the input stays.
    bool SaveData();
    // The access set-up after loading.
    void ApplyAccessRules();
    // The address link: "Не указан" below 1, else the address read from the server.
    void SetIdAddress(int Value);
    int IdAddress() const { return FIdAddress; }

    // A page of PageControl whose widgets and values are made by Make at its first showing (or
    // when MakePage asks for it first); made at once when it is the current page already.
    void AddLazyPage(QWidget *Page, std::function<void()> Make);
    // Makes a lazy page not made yet; other pages are left as they are.
    void MakePage(QWidget *Page);
    // Makes every lazy page of PageControl, in the order of the tabs.
    void MakeAllPages();
    // The card holding a widget; none.
    static TElemCardForm *CardOf(QWidget *Control);

    // Level 0 disables the controls, 1 makes edits read-only and the rest disabled, both grey
    // (RGB 235, 235, 235); 2 enables. A control disabled at level 0 is marked so and stays so.
    static void SetAccess(const QList<QWidget *> &Controls, int Level);
    // Whether a control was disabled by level 0.
    static bool AccessDenied(const QWidget *Control);

    QTabWidget *PageControl;
    QWidget *MainPage;
    QFormLayout *MainLayout;     // the card's own fields go here
    QLineEdit *NameEdit;
    QLineEdit *AddressEdit;
    QToolButton *AddressBtn, *DelAddressSB;
    QToolButton *PrintBtn, *ApplyBtn, *GoToPlaceKonturSB, *ShowBtn, *IstBtn;
    QWidget *PeriodPanel;
    QLineEdit *DateBEdit, *DateEEdit;
    QWidget *UtochnenieTS;
    // The note of the needs-checking mark; its page's widgets are made at its first showing or
    // here.
    QPlainTextEdit *CheckInfoMemo();
    QString CheckInfoText() const;
    void SetCheckInfoText(const QString &Text);
    QCheckBox *NeedCheckCB;
    QPushButton *OkBtn, *CancelBtn;
    TPassImagesFrame *PassImagesFrame1 = nullptr;
    TElemDopParamsFrame *ElemDopParamsFrame1 = nullptr;
    TCardOptions Options;
    QWidget *KonturInfoControl = nullptr;   // its double click tells the contour's name; none: NameEdit

    // The reads a card's show sequence sends first, in the order it makes them: Passport and the
    // card's own (Own, as OpeningReadsAhead adds them) unless its access step comes first (the
    // documents and user parameters are read at their pages' first showing). Known from the ids
    // and the card's options before its window is made.
    static QVector<TAheadRead> OpeningReads(const TCardIds &Ids, const TCardOptions &Options,
                                            const std::function<void(QVector<TAheadRead> &)> &Own);
    // Sends them ahead from where the card is opened, so that the server answers them while the
    // window is made; the card's show sequence then finds them waiting and sends them no more.
    static void SendOpeningReads(const TCardIds &Ids, const TCardOptions &Options,
                                 const std::function<void(QVector<TAheadRead> &)> &Own);

protected:
    void FormShow() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // Binds a control to a field of a dataset.
    void Bind(QWidget *Control, TCardData Data, const QString &Field, TCardFieldKind Kind, const QString &Label);
    // The card's own steps: after the bound fields were loaded (datasets open), before any text
    // is converted or the server is asked (false stops the save), the values it writes besides
    // its bound controls, after the card's rows were applied, the element's refresh after the
    // caption step, and its access.
    virtual void LoadOwn() {}
    virtual bool CheckOwn() { return true; }
    virtual void OwnWrites(QVector<TCardWrite> &) {}
    virtual void SaveOwn() {}
    // The rows a card keeps beside its own (a building row), written after them; false (told to
    // the user) fails the save.
    virtual bool SaveLinked() { return true; }
    virtual void RefreshOwn() {}
    virtual void ApplyAccessOwn();
    // Writes the card's own values into a dataset of the save before it is posted, calling Edit
    // first (it puts the dataset in edit once); false stops the save (told to the user).
    virtual bool WriteOwn(TCardData Data, TClientDataSet &Ds, const std::function<void()> &Edit) { return true; }
    // After the address link changed (the building pages follow it).
    virtual void AddressChanged() {}
    // Prepares cdsPotrSystem after Passport (cards with a system row).
    virtual void OpenSystemRow() {}
    // The reads a card's opening makes, sent ahead so that the server answers them while the card
    // goes on, each list in the order the card makes them: those after Passport that need nothing
    // of its rows (the system row, the first of LoadOwn), sent with it; those AddressChanged makes
    // for an address (false: not told, and nothing after LoadOwn is sent ahead); those a card's
    // FormShow makes after the common steps. A list that differs from the calls made costs the
    // reads left over, never a result.
    virtual void OpeningReadsAhead(QVector<TAheadRead> &) {}
    virtual bool AddressReadsAhead(QVector<TAheadRead> &, int IdAddress) { return false; }
    virtual void ShownReadsAhead(QVector<TAheadRead> &) {}
    // The message of a refused apply of one dataset.
    virtual QString ApplyTextOf(TCardData Data) const;
    // A card's own text of a missing row (cdsUchastki is Edge, cdsUchInfo EdgeInfo) at opening or
    // at saving; empty: the options' and the message set's text.
    virtual QString NotFoundOwn(TCardData Data, bool Saving) const { return QString(); }
    // A bound control's present state becomes its loaded one (a load step that set it itself).
    void MarkLoaded(QWidget *Control);
    // The reads the load step makes after LoadOwn (the address, its pages, the needs-checking
    // mark, ShownReadsAhead), known while LoadOwn runs; false: the address's are not told.
    bool LoadedReadsAhead(QVector<TAheadRead> &Reads);
    // The documents and user-parameters frames get the element and their access levels; their
    // rows are read at their pages' first showing.
    void InitFrames();
    QString KindCaption() const;

    QVector<TCardField> Fields;

private:
    TClientDataSet &DataSetOf(TCardData Data) const;
    static QVariant ControlState(const TCardField &F) { return CardFieldState(F.Control); }
    void LoadField(TCardField &F);
    bool OpenRows(bool Abort);
    QVector<TClientDataSet *> PassportRows(bool Opening) const;
    void SendLoadedReadsAhead();
    // Lays the window out while reads sent ahead are still under way.
    void LayOutWhileReading();
    void CloseRows();
    void RefreshElement();
    QString NotFound(TCardData Data, bool Saving) const;

    int FIdAddress = 0;
    int LoadedIdAddress = 0;
    void MakeCheckInfoPage();

    QHash<QWidget *, std::function<void()>> fLazyPages;
    QPlainTextEdit *fCheckInfoMemo = nullptr;
    QString fCheckInfo;          // the note until its page is made
    bool fCheckInfoGrey = false; // the note read-only and grey
    QString AddressHint;
};

// What a key press means to a card: Ctrl+Enter saves and closes, Esc without modifiers closes, a
// plain Enter (Enter) presses no default button; none for other events and for the keys of a
// grid's in-place editor.
enum class TCardKey { None, Save, Cancel, Enter };
TCardKey CardKeyOf(QObject *Watched, QEvent *Event);
// Runs a card's key: Save and Cancel call their actions; true when the event is taken (a plain
// Enter only when SwallowEnter).
bool RunCardKey(TCardKey Key, const std::function<void()> &Save, const std::function<void()> &Cancel, bool SwallowEnter);

// A card's date edit: the "dd.MM.yyyy" mask, empty when no digit is typed.
void CardDateEdit(QLineEdit *Edit);
// The days since 30.12.1899 of a "dd.MM.yyyy" text; 0 for an empty mask or an unreadable text.
double CardDateToDays(const QString &Text);
