#pragma once
// The data card of a heat metering node: geodetic height, heat calculator, note, the node's
// instruments (edited in TEditPriborForm) and the consumers and substations it meters. The
// instruments and links are written to the server at once; "Отмена" does not undo them.
#include "cards/common/ElemCardForm.h"
#include <QMap>
#include <memory>

class QComboBox;
class QListWidget;
class QPushButton;
class TReportShablon;
class TTreeGrid;
class TTreeNode;

// The text of a cell of the instruments' grid from its stored value: the make; the kind
// ("расход", "давление", "температура"); the place ("подающая"/"обратная"); the diameter in the
// user's number format, empty when 0 or below.
QString PriborCellText(int Column, const QVariant &Value);

class TSchetDatForm : public TElemCardForm
{
public:
    explicit TSchetDatForm(QWidget *Owner);

    // The calculators' book after "Не указано" (0); a stored id the book lacks shows "Не указано".
    void FillCalcs(int Wanted);
    // The node's instruments, in the server's order.
    void LoadPribors();
    // The metered consumers (address captions) and substations (names).
    void LoadPotrs();
    // The instrument dialog for a new instrument / the focused one; OK reloads the grid.
    void NewPriborBtnClick();
    void EditPriborBtnClick();
    // Deletes the focused instrument after the user's yes.
    void DelPriborBtnClick();
    // Links the consumers, then the substations, selected on the schematic; each linked one is
    // listed, those the server refused are counted ("Не добавлено элементов: N").
    void AddPotrsBtnClick();
    // Unlinks the chosen consumer after the user's yes.
    void DelPotrBtnClick();
    void PrintBtnClick() override;
    // The printout filled from what the card shows.
    std::unique_ptr<TReportShablon> Report();

    QLineEdit *GeoEdit;
    QComboBox *CalcsPriborCB;
    QPlainTextEdit *DBMemo2;
    TTreeGrid *PriborsVST;
    QWidget *PriborsBtnsPanel;
    QPushButton *DelPriborBtn, *NewPriborBtn, *EditPriborBtn;
    QWidget *PotrsTS;
    QListWidget *PotrsLB;
    QWidget *PotrsBtnsPanel;
    QPushButton *DelPotrBtn, *AddPotrsBtn;

protected:
    void FormShow() override;
    void LoadOwn() override;
    void ApplyAccessOwn() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // Opens the instrument dialog for an instrument (0: a new one).
    void EditPribor(int IdPribor);
};
