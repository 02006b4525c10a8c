#pragma once
// The pressure regulator's data card: the set heads on the supply and return pipes with the
// absolute heads over the geodetic height, and each pipe's regulator data; recoloured after a
// save while the regulator colouring mode is on.
#include "cards/heat/PipeEquipCard.h"

class QCheckBox;
class QPlainTextEdit;

class TRegulDatForm : public TPipeEquipCard
{
public:
    explicit TRegulDatForm(QWidget *Owner);

    // The live absolute heads: an emptied edit turns "0", then the heads are computed again.
    void DBEdit11Change();
    void DBEdit3Change();
    void DBEdit4Change();
    // Geo + set head in the user's number format; "0" when either text is no number.
    static QString AbsHead(const QString &Geo, const QString &Head);
    // The set heads' check: "" counts 0; a text that is no number, or a supply head not above a
    // non-zero return head when both are given, is refused. Empty: accepted; else the message.
    static QString HeadsRefusal(const QString &Supply, const QString &Return, bool *SupplyAtFault = nullptr);

    QLineEdit *DBEdit3, *DBEdit4;               // set heads, supply and return
    QLineEdit *NaporPIzbEdit, *NaporOIzbEdit;   // absolute heads
    QCheckBox *DBCheckBox1, *DBCheckBox2;       // "До себя"
    QLineEdit *DiamPEdit, *DiamOEdit, *MarkaPEdit, *MarkaOEdit;
    QLineEdit *DataPEdit, *DataOEdit, *DataRemPEdit, *DataRemOEdit;
    QPlainTextEdit *DopInfoPMemo, *DopInfoOMemo;

protected:
    void LoadOwn() override;
    bool CheckCard() override;
    void RefreshOwn() override;
    void ApplyAccessOwn() override;
    QMap<QString, QString> PrintTexts() const override;

private:
    void Heads(bool Supply, bool Return);
    void EditChanged(QLineEdit *Edit, bool Supply, bool Return);
    bool fLoading = false;
};
