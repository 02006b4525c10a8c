#pragma once
// The reference-book value picker: the entries of a query (Id and caption) with check boxes;
// "Добавить" hands each ticked entry back, in list order.
#include <QDialog>
#include <functional>

class QListWidget;
class QToolButton;

using TAddDictionaryValueFunc = std::function<void(const QString &Cap, int Id)>;

class TGetDictionaryValueForm : public QDialog
{
public:
    TGetDictionaryValueForm(QWidget *Owner, const QString &_SQL);

    QString SQL;
    TAddDictionaryValueFunc AddValue;

    QListWidget *ValuesLB;
    QToolButton *AddValueBtn;
    QToolButton *CheckAllKontsBtn;
    QToolButton *UncheckAllKontsBtn;

    // Reads the entries (ClientQuery into cdsDop).
    void FillValues();
    void AddValueBtnClick();
    void CheckAll(bool Checked);

    // Runs the picker modally over the active window; Add gets each ticked entry.
    static void Pick(const QString &_SQL, const TAddDictionaryValueFunc &Add);

protected:
    void showEvent(QShowEvent *Event) override;
};
