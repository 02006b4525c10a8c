#pragma once
// "Выберите символ": the symbol new markers use, chosen from a symbol group (0: the symbols of no
// element type); the reference book of symbols can be opened from it.
#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;
class QToolButton;

class TSelectSymbolForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectSymbolForm(QWidget *AOwner = nullptr);

    int GroupId = 0;
    int SymbolId = 0; // in: the one to preselect; out: the chosen one

    // Fills the list from the server (inside the wait window) and selects SymbolId's row.
    void FillList();
    void SelectBtnClick();
    void symbolsPreviewClick();

    QComboBox *SymbolsCB;
    QPushButton *SelectBtn;
    QToolButton *symbolsPreview;

    // The reference book of symbols, shown modally; unset: the button is disabled.
    static inline std::function<void(QWidget *Owner)> ShowSymbolsForm;

protected:
    void showEvent(QShowEvent *Event) override;
};

// The dialog of the command "Задать символ", preset with the markers' current symbol: the chosen
// symbol's id, 0 when none was chosen (the main window makes it the markers' symbol).
int SelectMarkerSymbol(QWidget *Owner, int SymbolId);
