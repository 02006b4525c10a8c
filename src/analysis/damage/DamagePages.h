#pragma once
// The pages and buttons the cut-off task window and the damage card share: "Слив",
// "Дополнительная информация" and the bottom row "Оповещение" / "Готово" / "Отмена".
class QButtonGroup;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class QString;

// A button that never becomes the dialog's default, with its hint.
QPushButton *DamageButton(QWidget *Parent, const QString &Text, const QString &Hint);
// A number box in the user's format; Digits takes whole numbers only.
QLineEdit *DamageNumberBox(QWidget *Parent, bool ReadOnly, bool Digits = false);

// "Слив": the group "Арматура" (the drain valves' list, a column of buttons starting with
// "показать"), the group "Объем сливаемой воды, м3" (read-only; water: the return line's row
// hidden) and the radio group "Место повреждения" (hidden for water), in that order in Layout.
struct TSlivPage
{
    QWidget *Page;
    QVBoxLayout *Layout;
    QVBoxLayout *ArmButtons;
    QListWidget *UseSlivZadsLBox;
    QPushButton *ShowSlivArmBtn;
    QLineEdit *SlivValuePEdit, *SlivValueOEdit;
    QLabel *SlivOLab;
    QGroupBox *PipeTypeRG;
    QButtonGroup *PipeTypeGroup;
};
// Builds the page and adds it to Pages as "Слив".
TSlivPage BuildSlivPage(QTabWidget *Pages, bool Water);

// "Дополнительная информация": the four memos; the page is added to Pages.
struct TMorePage
{
    QPlainTextEdit *AddressMemo, *ReasonMemo, *OpisanieMemo, *PrimMemo;
};
TMorePage BuildMorePage(QTabWidget *Pages);

// The bottom row; "Оповещение" shows for heating with notification calls switched on.
struct TDamageButtons
{
    QHBoxLayout *Layout;
    QPushButton *DoCallBtn, *OkBtn, *CancelBtn;
};
TDamageButtons BuildDamageButtons(QWidget *Parent, bool Water);

// The controls of "Слив", "Дополнительная информация" and the bottom row that both damage
// windows keep as their members.
struct TDamageTail
{
    QListWidget *UseSlivZadsLBox = nullptr;
    QPushButton *ShowSlivArmBtn = nullptr;
    QLineEdit *SlivValuePEdit = nullptr, *SlivValueOEdit = nullptr;
    QGroupBox *PipeTypeRG = nullptr;
    QButtonGroup *PipeTypeGroup = nullptr;
    QPlainTextEdit *AddressMemo = nullptr, *ReasonMemo = nullptr, *OpisanieMemo = nullptr, *PrimMemo = nullptr;
    QPushButton *OkBtn = nullptr, *CancelBtn = nullptr, *DoCallBtn = nullptr;

    // Adds the two pages to Pages and the bottom row (buttons of Owner) to Top; the "Слив" page
    // for the caller's own additions.
    TSlivPage BuildDamageTail(QTabWidget *Pages, QWidget *Owner, QVBoxLayout *Top, bool Water);
};
