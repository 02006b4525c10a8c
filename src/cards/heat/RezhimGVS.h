#pragma once
// "Температура ГВС": the water temperatures at the outlet and the inlet of a heat source in a
// hot-water network, per period of validity, and the climate data of its record the heat-loss
// calculation uses. The shown period's temperatures are written before another is shown; the
// climate data only by "Готово".
#include "shell/dialogs/EditDialog.h"
#include <QVector>

class QLineEdit;
class TServerArg;
class TSourcePeriodsBox;

class TRezhimGVSForm : public TEditDialog
{
public:
    explicit TRezhimGVSForm(QWidget *Owner);

    // The access of "TempRezhim", the climate data, then the periods with the one the server
    // names first; with no period told and closed.
    void FormShow() override;
    // Writes the changed climate data, then the shown temperatures; a text that is no number or
    // a refused write is told and the dialog stays.
    void btnOkClick() override;

    int IdIstok = 0, IdNetwork = 0, IdKontur = 0;
    TSourcePeriodsBox *Periods;
    QLineEdit *TempPEdit, *TempOEdit;
    QLineEdit *DBEdit7, *DBEdit19, *DBEdit16, *DBEdit1;

private:
    struct TGVSField
    {
        const char *Field;
        QString Caption;
        QLineEdit *Edit;
        QString Loaded;
    };
    QVector<TGVSField> fTemps, fClimate;
    int fAcc = 0;
    // The period's temperatures into the edits.
    void LoadTemps(int IdPeriod);
    // The shown period's changed temperatures (an empty edit is 0); false when refused (told).
    bool SaveTemps();
    // Writes the changed fields of the record the call positions in the dataset; false (told
    // with Failed) when the server refuses; a text that is no number is told and focused.
    bool WriteChanged(QVector<TGVSField> &Fields, const QVector<TServerArg> &Call, bool Spisok, const QString &Failed);
};

// The hot-water temperatures of a source's network, modally.
void ShowRezhimGVS(QWidget *Owner, int IdIstok, int IdKontur, int IdNetwork);
