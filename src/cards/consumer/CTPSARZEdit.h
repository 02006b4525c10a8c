#pragma once
// "Редактирование записи": one row of a substation's SARZ list (type from the SARZ book, count,
// place of installation, note). Its "Готово" checks the choice and the count before it closes
// with result 6; nothing is sent to the server from here.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TEditCTPSARZForm : public QDialog
{
public:
    explicit TEditCTPSARZForm(QWidget *Owner);

    // The SARZ types of the book (SARZ mode 1), none chosen.
    void FillSARZ();
    // Chooses the type of that id; the choice stays as it was when the list lacks it.
    void SetSARZ(int IdSARZ);
    // "Не указано САРЗ!", "Не выбрано место установки!", "Некорректные данные!" (a count that is
    // no whole number or below 0) keep the dialog open; else result 6.
    void OkBtnClick();
    void CancelBtnClick();
    // The chosen type's id (-1 none) and the typed count (valid after OkBtnClick's result 6).
    int IdSARZ() const;
    int Count() const;

    QComboBox *SARZCB, *PlaceCB;
    QLineEdit *KolEdit;
    QPlainTextEdit *PrimMemo;
    QPushButton *OkBtn, *CancelBtn;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};
