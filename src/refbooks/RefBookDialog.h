#pragma once
// The edit dialog of a list-and-dialog reference book: one labelled control per field of the
// book, loaded from the read mode, checked and written through the read or new mode and the
// book's dataset. Ctrl+Enter saves from every control (memos too), Esc cancels, Enter alone does
// nothing. A new entry whose save the server refused is saved again into the same server entry,
// and Cancel removes that entry.
#include "refbooks/RefBookDef.h"
#include "shell/dialogs/EditDialog.h"
#include <QVariantMap>
#include <QVector>

class QComboBox;

class TRefBookDialog : public TEditDialog
{
    Q_OBJECT
public:
    TRefBookDialog(const TRefBookDef &Def, QWidget *Owner, int Id, int Variant);

    int Id = 0; // 0 for a new entry; the stored entry's id after a successful save

    void FormShow() override;
    void btnOkClick() override;
    void CancelBtnClick();
    void LoadData();
    // The listed row's values, for a book whose dialog takes them instead of reading the entry.
    void SetRow(const QVariantMap &Row) { fRow = Row; }
    // Checks and writes the entry; false (with the message shown) when refused.
    bool SaveData();

    // The control of a field by its dataset field name (or caption for custom fields); none
    // for another name.
    QWidget *Control(const QString &Field) const;
    // The id of a new server entry opened by a refused save; 0 when none.
    int PendingNewId() const { return fNewId; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void reject() override;

private:
    QWidget *MakeControl(const TRefField &F);
    // Fills a Lookup field's drop-down from its server call and selects WantedId (else the first).
    void FillLookup(const TRefField &F, QComboBox *Combo, int WantedId);
    QString CheckFields(QWidget *&Focus) const;
    void LoadRow(const QVariantMap &Row);
    // Stores the entry by one call with the dialog's values; false when the answer refuses.
    bool StoreValues();

    TRefBookDef fDef;
    int fVariant = 0;
    int fNewId = 0;
    QVector<QWidget *> fControls;
    QVariantMap fRow;
};
