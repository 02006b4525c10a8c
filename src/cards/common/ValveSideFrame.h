#pragma once
// One side (supply or return) of a valve on a card: whether a valve is installed there, its
// state, its type from the valve catalogue with the type's data, diameter, connection, dates and
// note. Valve cards hold two; a card may put its own state control in place of the state list.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

class TValveSideFrame : public QWidget
{
public:
    explicit TValveSideFrame(QWidget *Parent);

    // The side toggle: the captions greyed, the inputs hidden when no valve is installed; the
    // catalogue button enabled only when installed and CatalogueAllowed. Controls disabled by the
    // access step stay disabled.
    void Toggle(bool CatalogueAllowed);
    // The catalogue data of a type into the four value labels ("-" for none, an id below 1 or a
    // catalogue answer of other than one row).
    void SetMarkaParam(int Id);
    // The id of the type selected; 0 for "Не задано" or no selection.
    int MarkaId() const;
    // Puts a card's own state control in place of the state list (which is hidden).
    void SetStateControl(QWidget *Control);

    // Both sides' type lists from the catalogue ("Не задано" with id 0 first), the stored ids
    // selected ("Не задано" for an id the catalogue lacks) and their value labels filled.
    static void LoadMarks(TValveSideFrame &Supply, TValveSideFrame &Return, int MarkaP, int MarkaO);
    // One side's type list likewise (the water valve cards have one side).
    static void LoadMarks(TValveSideFrame &Side, int Marka);
    // The text of a connection code in the value label: 0 "???", 1 "фланц.", 2 "муфтовое",
    // 3 "приварное"; "-" for another code.
    static QString PrisoedText(int Code);

    QCheckBox *SetupCheck;          // "Установка"
    QComboBox *StateCBox;           // "откр", "закр"
    QComboBox *MarkaCBox;           // the catalogue types, ids as item data
    QToolButton *ArmBtn;            // the catalogue
    QLabel *MatLab, *GostLab, *PrisoedLab, *SoprLab;
    QLineEdit *DiamEdit;            // "Диаметр, мм"
    QComboBox *PrisoedCBox;         // "Присоединение", item index as item data
    QLineEdit *DateEdit, *DateRemEdit;
    QPlainTextEdit *InfoMemo;

private:
    // The controls shown only when a valve is installed, and the captions greyed otherwise.
    QList<QWidget *> Inputs() const;
    QList<QWidget *> fCaptions;
    QWidget *fState = nullptr;
    QFormLayout *fLayout;
};
