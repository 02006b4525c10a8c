#pragma once
// The base of the data cards of internal-scheme elements: a stay-on-top dialog freed on close
// that reads the element's common row (its name) and its kind row from the server (ElemsSchems
// 102), shows them in bound controls and writes back only what the user changed. The card
// registers with the card manager of its scheme window; a card opened by ids has none. Keys:
// Ctrl+Enter saves and closes, Esc closes.
#include "cards/common/ElemCardForm.h"
#include <QDialog>
#include <QVector>
#include <functional>

class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class TClientDataSet;
class TGostPassportsManager;
class TGostSchemeObject;

// A part of a card that loads and writes fields of the kind row itself (a book list); the card
// runs it after its bound fields.
class TGostCardPart
{
public:
    virtual ~TGostCardPart() = default;
    virtual void Load(TClientDataSet &Kind) = 0;
    // Writes a changed value (Edit puts the row in edit once).
    virtual void Write(TClientDataSet &Kind, const std::function<void()> &Edit) const = 0;
    // After a stored save: the present value becomes the loaded one.
    virtual void Saved() = 0;
};

class TGostBasePassportForm : public QDialog
{
public:
    // Registers with AParent when given.
    TGostBasePassportForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    ~TGostBasePassportForm() override;
    TGostBasePassportForm(const TGostBasePassportForm &) = delete;
    TGostBasePassportForm &operator=(const TGostBasePassportForm &) = delete;

    // Binds the card to a loaded element (ids from its scheme), reads the link and the rows:
    // EAbort "Не удалось найти данные" when a row is missing.
    void Init(TGostSchemeObject *_Element);
    // Binds the card by ids alone (no element is updated), then as above.
    void Init(int _Id, int _IdObject, int _IdNetwork, int _IdSchem, int _IdParent, int _TypeInd);

    // Writes what the user changed: false when nothing was stored because of the name, a text a
    // field cannot take, the card's own check or a refused apply (each told to the user).
    virtual bool SaveData();
    // "Готово": saved, the card closes; else "Ошибка сохранения" and it stays open.
    void OkBtnClick();
    // "Сохранить": saved and stays open.
    void ApplyBtnClick();
    // "Отмена": closes without writing.
    void CancelBtnClick();

    TGostSchemeObject *Element = nullptr;
    int Id = 0;
    int IdSchem = 0;
    int IdParent = 0;
    int IdObject = 0;
    int IdNetwork = 0;
    int TypeInd = 0;
    bool ViewMode = false;
    int LinkId = 0;
    int LinkIdSchem = 0;
    // The card's class name in the catalogue.
    QString CardClass;
    // Adds a part (not owned: it lives as long as the card).
    void AddPart(TGostCardPart *Part) { fParts << Part; }
    // Told when the name holds an apostrophe.
    QString ApostropheText = QStringLiteral("Недопустимый символ (апостроф) в наименовании!");

    QWidget *MainPanel;
    QFormLayout *MainLayout;        // the card's own fields go here
    QLineEdit *NameEdit;            // "Наименование"
    QWidget *DopParamsPanel;
    QPlainTextEdit *DopInfoMemo;    // "Дополнительная информация"
    QPushButton *OkBtn, *CancelBtn, *ApplyBtn, *PrintBtn;

protected:
    // Binds a control to a field of the common row (Common) or of the kind row.
    void Bind(QWidget *Control, bool Common, const QString &Field, TCardFieldKind Kind, const QString &Label);
    // A table of controls bound to fields of the kind row.
    struct TKindField
    {
        QWidget *control;
        const char *field;
        TCardFieldKind kind;
        const char *label;
    };
    void BindKindFields(std::initializer_list<TKindField> Fields);
    // The card's own steps: after the bound fields were loaded (the kind row open), before the
    // server is asked (false stops the save), its own values written into the kind row (Edit
    // puts the row in edit once), after a stored save, and the element's state (between its
    // BeginUpdate and EndUpdate).
    virtual void LoadOwn(TClientDataSet &Kind) {}
    virtual bool CheckOwn() { return true; }
    virtual void WriteOwn(TClientDataSet &Kind, const std::function<void()> &Edit) {}
    virtual void SavedOwn() {}
    virtual void UpdateElement() {}
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // A bound control's present state becomes its loaded one (set by the card's own load step).
    void MarkLoaded(QWidget *Control);
    // Reads the rows into the controls: EAbort "Не удалось найти данные" without them.
    virtual void LoadData();
    // Calls ElemsSchems with the card's ids and Operation (the datasets it positions left closed).
    void AskElemsSchems(int Operation);
    // A widget of MainPanel holding Main (stretched) and After beside it, for one form row.
    QWidget *RowOf(QWidget *Main, QWidget *After);

    QVBoxLayout *RootLayout;
    // False for a card without the name edit: the name is neither checked nor focused.
    bool HasNameEdit = true;
    // False for a card whose name may hold an apostrophe.
    bool CheckApostrophe = true;

private:
    void LoadLink();
    void ApplyViewMode();
    // ElemsSchems 102 into cdsSchema and cdsUchastki; false when either has no row.
    bool OpenRows();
    bool SaveRows();
    void SetElementCaption(const QString &Name);

    QVector<TCardField> fFields;
    QVector<TGostCardPart *> fParts;
    TGostPassportsManager *fParent;
};

// Makes a card of a catalogue class; none for a class without a card.
using TGostCardMaker = std::function<TGostBasePassportForm *(TGostPassportsManager *AParent, bool ViewMode)>;
void RegisterGostCard(const QString &CardClass, TGostCardMaker Maker);
TGostBasePassportForm *NewGostCard(const QString &CardClass, TGostPassportsManager *AParent, bool ViewMode);
