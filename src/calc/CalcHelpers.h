#pragma once
// What the calculation requests and their dialogs share: a server list read into a dataset under
// the busy window (the dataset closed and the window hidden whatever happens), check lists of
// ids filled from such a list and their checked ids joined by "_", a page of a tab widget shown
// or hidden.
#include <QString>
#include <functional>

class QListWidget;
class QTabWidget;
class QWidget;
class TClientDataSet;

// Shows the busy window, runs work over the dataset, then closes the dataset and hides the window,
// also when work raises.
void WithWaitOn(TClientDataSet &ds, const std::function<void()> &work);
// Fills List from the rows the server method (arguments 0, arg2) positions in cdsDop: the text of
// capField with the row's Id attached, every item checked.
void FillCheckList(QListWidget *List, const QString &Method, int Arg2, const QString &CapField);
// The ids of the checked items joined by "_"; empty when the filter is off or none is checked.
QString CheckedIdsStr(bool FilterOn, const QListWidget *List);
// Adds or removes a page's tab; a shown page becomes the current one.
void ShowTabPage(QTabWidget *Pages, QWidget *Page, const QString &Caption, bool Visible);

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QToolButton;

// The day kind and hour of the consumption coefficients, with "не учитывать".
struct TKoefControls
{
    QGroupBox *KoefGB = nullptr;
    QComboBox *DayTCB = nullptr;
    QComboBox *TimeCB = nullptr;
    QCheckBox *NotUseCBox = nullptr;
};
TKoefControls MakeKoefGroup(const QString &Caption);

// "Отмена" and "Ok" with their hints, right-aligned in a row (Ok the default button).
struct TCalcButtons
{
    QPushButton *CanselBtn = nullptr;
    QPushButton *OkBtn = nullptr;
    QHBoxLayout *Row = nullptr;
};
TCalcButtons MakeCalcButtons();
// "Источник": which sources are calculated (0 the active one, 1 with its dependants, 2 the
// selected ones), the active one checked; the button group belongs to Owner.
QGroupBox *MakeCalcIstsGroup(QWidget *Owner, QButtonGroup *&Group);
// A page of a check list with its check-all and uncheck-all buttons above it.
void MakeCheckListPage(QWidget *Page, QListWidget *&List, QToolButton *&CheckAll, QToolButton *&UnCheckAll);
// The day index, the hour (1..24) and whether the coefficients are used.
void ReadKoef(const TKoefControls &Koef, int &aDay, int &aTime, bool &IsUse);
