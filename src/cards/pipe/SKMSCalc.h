#pragma once
// "Калькулятор СКМС": the sum of a line's local-resistance coefficients from the shared list of
// fittings (SKMS) and the count of each on the line; with full access the list's records are
// added, changed in place and deleted.
#include <QDialog>
#include <QVector>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

// One row: the record's id, its delete button and its caption, coefficient and count edits.
struct TSKMSRow
{
    int Id = 0;
    QWidget *Panel = nullptr;
    QToolButton *DelRecBtn = nullptr;
    QLineEdit *CaptionEdit = nullptr;
    QLineEdit *KoefEdit = nullptr;
    QLineEdit *ValueEdit = nullptr;
};

class TSKMSCalcForm : public QDialog
{
public:
    // Loads the shared list (SKMS mode 0).
    explicit TSKMSCalcForm(QWidget *Owner);

    // Sets the counts from a line's list text ("id=count, id=count"); ids without a row are
    // passed over; an empty text changes nothing.
    void FromString(const QString &Str);
    // The list text of the rows whose count is neither "0" nor empty, in row order.
    QString ToString() const;
    // The coefficient of a text typed with "." or ","; false for no number.
    static bool ReadKoef(const QString &Text, double &Value);

    bool CanEdit = false;
    QLineEdit *ItogEdit;
    QLineEdit *NewCapRecEdit, *NewKoefRecEdit;
    QToolButton *AddRecBtn;
    QPushButton *OkBtn, *SpeedButton1;
    QWidget *NewRecordPanel;
    QVector<TSKMSRow> Rows;

    // Recomputes the total; false (rows shown in red) when a stored coefficient cannot be read.
    bool Recount();
    void OkBtnClick();
    void AddRecBtnClick();
    void DeleteBtnClick(int Id);
    // Opens a row's caption or coefficient for editing (full access only).
    void BeginEdit(QLineEdit *Edit);
    // Ends an edit: Esc restores the text, otherwise a change is stored (SKMS mode 2).
    void EndEdit(QLineEdit *Edit, bool Restore);

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void AddRow(int Id, const QString &Cap, const QString &Koef, const QString &Count);
    TSKMSRow *RowOf(const QWidget *Edit);

    QScrollArea *RecordsSB;
    QVBoxLayout *RowsLayout;
    QLineEdit *FEditing = nullptr;
    QString FEditText;
    bool FBadKoef = false;
};
