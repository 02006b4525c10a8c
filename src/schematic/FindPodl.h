#pragma once
// "Поиск на подложке": a name of the own background's searched list typed with completion or
// picked from an 8-row drop-down list; "Найти" centres the active schematic window on the object
// and flashes it.
#include <QDialog>
#include <QString>
#include <QVector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QToolButton;
class QWidget;

struct TCapRec
{
    QString Caption;
    int Index = 0; // position of the object in the searched list
};

// The search list: the names of the searched list longer than 3 characters that do not begin
// with "Не задано,", sorted case-insensitively.
class TCapsArr
{
public:
    QVector<TCapRec> Caps;
    int fItemIndex = 0;

    void Build();
    // The first entry whose name starts with Prefix (case-insensitive); -1 when none.
    int FindPrefix(const QString &Prefix) const;
};

class TPodlFindForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPodlFindForm(QWidget *parent = nullptr);

    static constexpr int ListRows = 8;
    QLineEdit *CapEdit;
    QToolButton *DropBtn;
    QPushButton *FindBtn; // "Найти"
    QWidget *ListPanel;
    QListWidget *CapsListBox;
    QScrollBar *CapsSBar;
    TCapsArr CapsArr;

    // Shows or hides the drop-down list.
    void SetListShown(bool Shown);
    // The chosen entry's object in the active schematic window.
    void FindClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FillList();
    void Typed(const QString &Text);
    void Choose(int Entry);
    bool fBuilt = false;
    QString fPrevText;
    bool fSetting = false;
};

// The search window, modally (acSearchOwnBgnd).
void ShowPodlFindForm(QWidget *Owner);
