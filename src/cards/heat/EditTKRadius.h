#pragma once
// "Радиус ТК": one supply radius record of a heat chamber (network, source, year, load, price
// book, pipe material, laying type, period group of normative temperatures, allowed heat and
// hydraulic losses, colour), written straight to the server (TKRadiuses 1 new, 2 existing).
#include "shell/dialogs/EditDialog.h"
#include <QString>

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

// A radius record as the chamber card's list keeps it.
struct TRadiusNode
{
    int Id = 0;
    int IdNetwork = 0;
    QString NetworkCap;
    int IdIstok = 0;
    QString IstokCap;
    int IdPrice = 0;
    QString PriceCap;
    int aYear = 2000;
    double Q = 0;
    int IdMaterial = 0;
    QString MaterialCap;
    int ProklType = 1;
    double DopuskTP = 0, DopuskGP = 0;
    int IdPeriod = 0;
    QString PeriodCap;
    double R = 0;
    int aColor = 65408;
    QString DiamsR;
};

class TEditTKRadiusForm : public TEditDialog
{
public:
    explicit TEditTKRadiusForm(QWidget *Owner);

    // The laying names by ProklType - 1; Short gives the list column's "В подвале" for 4.
    static QString ProklName(int ProklType, bool Short);

    // The four lists from the server, each choosing the node's id (the first item when it is not
    // offered); the other controls from the node, or their defaults for a new record.
    void FormShow() override;
    // The checks in order: source, price book, material, laying, period, then the year, load and
    // the two allowed losses as numbers; the first failure told, its control focused.
    bool CheckValues();
    // Writes the record: a new one whole, an existing one only what differs from the node.
    // False when the server refused.
    bool SaveRadius();
    // "Готово" (Ctrl+Enter): checks and saves; stored: accepted. Else "Ошибка сохранения!" and the
    // dialog stays. "Отмена" and Esc reject it.
    void btnOkClick() override;
    // The colour dialog preset to the shape's colour; on OK the shape takes the chosen one.
    void ColShapeClick();
    int ShapeColor() const { return fColor; }

    int IdTK = 0;
    int IdNetwork = 0;
    const TRadiusNode *Node = nullptr;   // the record to edit; none for a new one

    QLineEdit *YearEdit, *NagrEdit, *DopTPEdit, *DopGPEdit;
    QComboBox *IstokCBox, *PricesCBox, *ProklTypesCB, *MaterialsCB, *PeriodCB;
    QFrame *ColShape;
    QPushButton *OkBtn, *CancelBtn;   // the dialog's two buttons

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FillLists();
    void SetShapeColor(int Color);
    int fColor = 65408;
    double fYear = 0, fQ = 0, fTP = 0, fGP = 0;   // the checked numbers
};
