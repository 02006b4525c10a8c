#pragma once
// "РЗиА": one relay protection record of a switching device (ReleZazhita (IdRec, IdParent,
// IdObject, IdSchem, Mode), cdsSpisok). The switching apparatus cards of the schematic (IdSchem 0)
// and of internal schemes open it. The two settings must read as numbers before anything is
// asked of the server; a stored save closes with result 6, "Отмена" with 2.
#include "cards/electric/journals/ElRecordDialog.h"

class QComboBox;
class QLineEdit;
class QToolButton;

class TEl_EditRZForm : public TElRecordDialog
{
public:
    explicit TEl_EditRZForm(QWidget *Parent);

    QLineEdit *UstavkaIEdit; // "Уставка по току, A"
    QLineEdit *UstavkaTEdit; // "Уставка по времени, сек"
    QComboBox *PrinCBox;     // "Принадлежность": "не задано" (0) and the organisations
    QToolButton *PrinsBtn;

protected:
    QString Method() const override { return QStringLiteral("ReleZazhita"); }
    QVector<TServerArg> Args(int RecId, int Mode) const override;
    int SavedResult() const override { return 6; }
    void LoadOwn(TClientDataSet &Set) override;
    bool CheckOwn() override;
    void WriteOwn(TClientDataSet &Set, bool New) override;

private:
    QString fLoadedI, fLoadedT;
    QVariant fLoadedPrin;
};
