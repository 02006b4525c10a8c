#pragma once
// The lists a waste element keeps on the server: its waste classes with a daily volume
// (`TKO_Types`) and the containers placed on a container site with their counts
// (`TKO_KonteinerTypes`). Each addition and deletion is stored at once through the method's modes
// 9 (offered), 10 (list), 11 (new entry, positioned for its value), 15 (delete); the card's own
// save neither writes nor rereads it.
#include <QDialog>
#include <QGroupBox>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class TTreeGrid;
class TTreeNode;
struct TReportRowFeed;

// A row of a waste list: the entry's id, its class (or container type) and its volume (or count).
struct TTrashNode
{
    int Id = 0;
    QString Caption;
    double Quant = 0;
};
// A placed container: Quant holds the whole count.
using TKonteinerNode = TTrashNode;

// The dialog of one new entry: the offered classes or types from mode 9 of the method and the
// value; OK only with an entry chosen and a value above zero (a whole count for containers).
class TWasteItemDialog : public QDialog
{
public:
    // Which list the dialog serves: its texts, the method and the value's kind.
    struct TTexts
    {
        QString Method, Caption, TypeLabel, QuantLabel, InitialQuant, NoType, NoQuant;
        bool WholeCount = false;
    };
    TWasteItemDialog(QWidget *Owner, const TTexts &Texts);

    // The offered entries of IdParent (mode 9), the first chosen.
    void FillClasses();
    // Refuses no choice, an empty value, a text that is no number (a whole one for counts) and a
    // value not above zero, each with its message and the focus there; else closes with OK.
    void OkBtnClick();
    void CancelBtnClick();
    int exec() override;

    int IdParent = 0;
    int IdItem = 0;
    double Quant = 0;
    QComboBox *TypeCBox;
    QLineEdit *QuantEdit;
    QPushButton *OkBtn, *CancelBtn;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TTexts fTexts;
};

// "Объем отходов": a waste class and its daily volume.
class TEditTKOTrashQuantForm : public TWasteItemDialog
{
public:
    explicit TEditTKOTrashQuantForm(QWidget *Owner);
};

// "Установленный контейнер": a container type and its count.
class TEditTKOPlacedKonteinersForm : public TWasteItemDialog
{
public:
    explicit TEditTKOPlacedKonteinersForm(QWidget *Owner);
};

// The group of a card with the list, "Добавить" and "Удалить": rows sorted by a header click
// (the grid's one direction flips with every click, the first sorting descending).
class TWasteListGroup : public QGroupBox
{
public:
    enum class TKind { Trash, Konteiners };
    // Title "Отходы" with "Класс" and QuantCaption, or "Контейнеры" with "Наименование" and
    // "Количество".
    TWasteListGroup(QWidget *Parent, TKind Kind, const QString &QuantCaption = QStringLiteral("Объем, м3/сутки"));

    // The element whose list this is; its rows are read again.
    void SetElement(int Id);
    void LoadTrashList();
    // A new entry through the dialog; its value is applied to the row mode 11 made; a refused
    // apply removes that row (mode 15) and says "Ошибка записи данных (Инфо)"; the list is read
    // again either way.
    void NewTrashBtnClick();
    // The focused entry (Id above 0) deleted after the user's yes.
    void DelTrashBtnClick();
    void HeaderClick(int Column);
    // Level 0 disables the group, 1 the two buttons; 2 enables both.
    void SetLevel(int Level);

    // The rows in grid order.
    QVector<TTrashNode> Rows() const;
    // The printout's source: "Class" and "Volume" over the rows in grid order.
    std::shared_ptr<TReportRowFeed> Feed() const;
    // Makes the dialog of a new entry; tests drive it.
    std::function<TWasteItemDialog *(QWidget *Owner)> MakeDialog;

    TTreeGrid *TrashVST;
    QPushButton *NewTrashBtn, *DelTrashBtn;

private:
    QString Method() const;
    TKind fKind;
    int fId = 0;
    Qt::SortOrder fSortOrder = Qt::AscendingOrder;
    QVector<TTrashNode> fRows;
};
