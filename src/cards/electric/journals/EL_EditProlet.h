#pragma once
// "Паспорт: Пролет": a span of an overhead section between two of its poles (ElectroLines
// (IdParent, Id, "", Mode): 5 the poles, 11 a new span, 12 the span, 13 removes it; cdsDop).
// Poles and length are checked before any server call.
#include "cards/electric/journals/ElRecordDialog.h"

class QComboBox;
class QLineEdit;

class TEl_EditProletForm : public TElRecordDialog
{
public:
    explicit TEl_EditProletForm(QWidget *Parent);

    QComboBox *OporaNCB;
    QComboBox *OporaKCB;
    QLineEdit *DlinaEdit;

    void FormShow() override;
    // Fills both pole lists from the section's poles.
    void FillOporaLists();

protected:
    QString Method() const override { return QStringLiteral("ElectroLines"); }
    QVector<TServerArg> Args(int RecId, int Mode) const override;
    int ReadMode() const override { return 12; }
    int EditMode() const override { return 12; }
    int NewMode() const override { return 11; }
    int DeleteMode() const override { return 13; }
    TClientDataSet &RecordSet() const override;
    void LoadOwn(TClientDataSet &Set) override;
    bool CheckOwn() override;
    void WriteOwn(TClientDataSet &Set, bool New) override;

private:
    double fLength = 0;
    int fLoadedN = -2, fLoadedK = -2;
    QString fLoadedLength;
};
