#pragma once
// The record dialogs of a substation's connection business over EL_Passp_TU (Id, IdParent, IdTab,
// Mode), each a member of the journal dialogs' family: "Паспорт: Технические условия" (modes
// 1..3), with its connection points kept as the JSON text "Pivots", and the base of the
// additional condition and connection request dialogs (EL_EditDopTU, EL_EditZPrisoed).
#include "cards/electric/journals/ElRecordDialog.h"

class QComboBox;
class TElJsonGrid;

// A record of EL_Passp_TU: reads with IdParent 0, writes and removes as the substation's.
class TElTURecordDialog : public TElRecordDialog
{
public:
    // Base: the first mode of the record's kind (0, 10 or 20).
    TElTURecordDialog(QWidget *Parent, const QString &Caption, int Base, const QVector<TElControl> &Controls);

    int IdTab = 0; // the technical condition of an additional condition

protected:
    QString Method() const override { return QStringLiteral("EL_Passp_TU"); }
    QVector<TServerArg> Args(int RecId, int Mode) const override;
    QVector<TServerArg> ReadArgs() const override;
    int ReadMode() const override { return fBase + 2; }
    int EditMode() const override { return fBase + 2; }
    int NewMode() const override { return fBase + 1; }
    int DeleteMode() const override { return fBase + 3; }
    // Puts a JSON grid into a group box of the form and reads it at load; WriteGrid writes its
    // text into Field when new or changed since the load.
    void PlaceGrid(TElJsonGrid *Grid, const QString &Group);
    void LoadGrid(TElJsonGrid *Grid, TClientDataSet &Set, const char *Field);
    void WriteGrid(TElJsonGrid *Grid, TClientDataSet &Set, const char *Field, bool New);

private:
    int fBase;
    QString fLoadedJson;
};

class TEl_EditTUForm : public TElTURecordDialog
{
public:
    explicit TEl_EditTUForm(QWidget *Parent);

    QComboBox *ClassesCB;     // "Класс напряжения": the voltage classes by id
    TElJsonGrid *PivotsGrid;  // "Точки присоединения": "Наименование", "Макс. мощность"

protected:
    void LoadOwn(TClientDataSet &Set) override;
    void WriteOwn(TClientDataSet &Set, bool New) override;

private:
    QVariant fLoadedClass;
};
