#pragma once
// "Надежность - Строения": the probability of failure-free supply, the readiness factor and the
// undersupply of every consumer and substation of the chosen sources; rows below the thresholds
// "Пороговые значения" tinted.
#include "analysis/reliability/ReliabilityResultBase.h"
#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QLineEdit;

// One row: a source heading or a building (aType its element type code).
struct TPotrNode
{
    int Id = 0;
    bool isIstok = false;
    QString Cap;
    int aType = 0;
    double Nagr = 0;
    int B = 0;
    double Tmin = 0, P = 0, K = 0, Nedootpusk = 0;
};

// The tint of a row below a threshold.
inline const QColor kBelowThresholdColor(0xF7, 0xD4, 0xD4);
// The background of a row's cells: the tint when a building's K or P is below its threshold.
QColor PotrRowColor(const TPotrNode &N, double KPorog, double PPorog);

class TPotrsReliabilityForm : public TReliabilityResultBase
{
    Q_OBJECT
public:
    explicit TPotrsReliabilityForm(QWidget *Owner);
    ~TPotrsReliabilityForm() override;

    static QString CellText(const TPotrNode &N, int Column);
    static QStringList ColumnCaptions();
    // A threshold field's text converted (0 when it is no number); the tree repainted.
    void PorogEditChange();

    double KPorog = 0.97, PPorog = 0.9;
    QLineEdit *KPorogEdit, *PPorogEdit;

protected:
    int AddRows(TClientDataSet &Ds, TTreeNode *Parent) override;
    TTreeNode *AddSourceRow(int Id, const QString &Caption) override;
    void ClearRows() override;
    bool FocusedElement(int &Id, int &ObjType) const override;

private:
    const TPotrNode *RowOf(TTreeNode *Node) const;
    std::vector<std::unique_ptr<TPotrNode>> fRows;
};
