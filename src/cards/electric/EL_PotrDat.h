#pragma once
// "Паспорт: Абонент": the consumer card of an electric network: the inlet (phases, powers,
// currents, consumer type, reliability category), the contracts, the metering point with its
// meter, place, method and owner, and the building pages.
#include "cards/common/PotrCardForm.h"

class QCheckBox;
class QComboBox;
class QToolButton;

class TPotrElectroForm : public TPotrCardForm
{
public:
    explicit TPotrElectroForm(QWidget *Owner);

    std::unique_ptr<TReportShablon> Report() override;
    // The printout's texts by object name, as the controls show them.
    QMap<QString, QString> ElectroPrintTexts() const;
    // The printout's phases: "A ", "B ", "C " and "Ноль", each when ticked, in that order.
    static QString PhasesText(bool A, bool B, bool C, bool Zero);

    QWidget *DogovorTS, *UchetTS;
    QLineEdit *LSchetEdit, *LineEdit;
    QCheckBox *InWorkDBCB;
    QComboBox *TipCB, *CategoryCB;
    QLineEdit *PEdit, *QEdit, *SEdit, *cosFEdit, *IPEdit, *IQEdit, *ISEdit;
    QCheckBox *DBCheckBox1, *DBCheckBox2, *DBCheckBox3, *DBCheckBox4;
    QPlainTextEdit *RekvizitDBMemo, *PhonesDBMemo, *DogPeredachaDBMemo, *DogPostavkaDBMemo, *BalanceDBMemo;
    QLineEdit *PriborNumberDBEdit, *UselDateProduceDBEdit, *UselDateSetupDBEdit, *UselDateLastPoverkaEdit, *UselDateNextPoverkaEdit;
    QLineEdit *UselExecutorEdit;
    QComboBox *PriborCB, *UselPlaceCB, *UselMethodCB, *UselPrinCB;
    QToolButton *PriborBtn, *UselPlaceBtn, *UselMethodBtn, *UselPrinBtn;
    QCheckBox *IsASCUEDBCB;
    QPlainTextEdit *DBMemo1;

protected:
    void LoadOwn() override;
    void ApplyAccessOwn() override;
    QString ApplyTextOf(TCardData Data) const override;
    QString NotFoundOwn(TCardData Data, bool Saving) const override;

private:
    // A list of a reference book with its "Редактирование списка" button.
    QComboBox *BookList(QWidget *Page, QToolButton *&Button, const QString &Book);
};
