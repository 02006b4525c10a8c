#pragma once
// "Паспорт: Испытание": a test record (EL_Passp_Tests; the record in cdsSpisok, the
// measurements of its kind in cdsDop). The kinds offered are those of the element type; each kind
// with measurements has its page, built from TestPages(); only the current kind's page is read
// and written. A stored record keeps its kind (the list is disabled).
#include "cards/electric/journals/ElRecordDialog.h"
#include "schemcore/ObjTypeParams.h"

class QComboBox;
class QLineEdit;
class QStackedWidget;

class TEl_EditTestForm : public TElRecordDialog
{
public:
    explicit TEl_EditTestForm(QWidget *Parent);

    QComboBox *TipCB;
    QStackedWidget *ParamsPC;

    TObjType ObjType() const { return fObjType; }
    // Offers the kinds of the element type, the first chosen.
    void SetObjType(TObjType Value);
    int Tip() const { return fTip; }
    // Chooses the kind of that code and shows its page (a code without a page keeps the page).
    void SetTip(int Value);
    // The measurement edit of a page's control name; none for an unknown name.
    QLineEdit *Measure(const QString &Control) const;

protected:
    QString Method() const override { return QStringLiteral("EL_Passp_Tests"); }
    QVector<TServerArg> Args(int RecId, int Mode) const override;
    QVector<TServerArg> ReadArgs() const override;
    void LoadOwn(TClientDataSet &Set) override;
    void WriteOwn(TClientDataSet &Set, bool New) override;
    bool SaveMore(bool New) override;

private:
    TObjType fObjType = obNil;
    int fTip = -1;
    bool fSettingTip = false;
    QHash<int, int> fPageIndex;            // code -> page
    QHash<QString, QLineEdit *> fMeasures; // control name -> edit
    QHash<QString, QString> fMeasuresLoaded;
};
