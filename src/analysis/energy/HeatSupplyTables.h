#pragma once
// What the balance and radius tables share: the result windows' placement, their read-only grid,
// their buttons, the "Источники" choice and the loading inside the wait window.
#include <functional>

class QHBoxLayout;
class QPushButton;
class QRadioButton;
class QString;
class QWidget;
class TClientDataSet;
class TTreeGrid;

// The user's placement for result windows: an ordinary window centred on the monitor of
// `WindMonitors.Res` when it is not 0 (an MDI child otherwise), on top with `stRes`.
void PlaceResultWindow(QWidget *Window);
// A read-only grid of whole-row selection named Name.
TTreeGrid *MakeResultGrid(QWidget *Parent, const char *Name);
// A button of the bottom panel.
QPushButton *AddResultButton(QWidget *Parent, QHBoxLayout *Row, const char *Name, const QString &Caption, const QString &Hint);

// The group "Источники": "Активный" (chosen), "Зависимые", "Выделенные".
struct TIstoksChoice
{
    TIstoksChoice(QWidget *Parent, QHBoxLayout *Row);
    // The list type of `GetIstoks`: 0 the active source, 1 with its child sources, 2 the selected.
    int ListType() const;
    QRadioButton *IstActive, *IstChilds, *IstSelected;
};

// Shows a source on the active schematic window as a boiler house, and when that finds nothing
// as a substation; nothing without a schematic window.
void ShowIstokOnSchem(int Id);
// Runs Load inside the wait window and one update bracket of Grid; the dataset is closed at the
// end, also when Load fails.
void LoadResultGrid(TTreeGrid *Grid, TClientDataSet &DS, const std::function<void()> &Load);
