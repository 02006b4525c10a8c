#pragma once
// The group "Источник для сетей" of the cards of elements that feed networks (heat source,
// substation): every network type of the object with a mark telling whether the element feeds
// it. A mark makes or deletes the element's record of that type on the server at once
// (IstokNetworkParams 1 and 3); a marked row opens the heads and flows by period and the
// temperatures of its network.
#include "platform/RowRunTabs.h"
#include <QVector>

class QListWidget;
struct TAheadRead;
class QListWidgetItem;
class QPushButton;
class QVBoxLayout;

class TFedNetworksGroup : public TRowRunGroupBox
{
public:
    // Subject ends the two questions ("источнику", "ЦТП").
    TFedNetworksGroup(QWidget *Parent, const QString &Subject);

    // The element whose records are shown and the level of "Kot_Dat_Ras" its head dialog gets.
    void SetElement(int Id, int IdKontur);
    // The list from the server (mode 0): a row per network type, marked when the element feeds it.
    void FillNetworks();
    // FillNetworks' call, to be sent ahead.
    TAheadRead NetworksRead() const;
    // The row buttons are enabled only on a selected, marked row.
    void UpdateNetworkButtons();
    // The user toggled the mark of a row: asks, then makes (mode 1) or deletes (mode 3) the
    // record; "Нет" or a refusal of the server (told) puts the mark back.
    void NetworksCheckLBClickCheck(QListWidgetItem *Item);
    // The selected network's heads and flows by period.
    void EditNetworkBtnClick();
    // The selected network's temperatures, the record of mode 9 open in edit meanwhile: the
    // schedule window on base 0 (the program's regime recomputed when it is this element's),
    // the hot-water dialog on base 1 (each through CalcLinks), nothing otherwise.
    void TempGrafBtnClick();
    // A further button of the row (enabled with the other two), below them.
    QPushButton *AddRowButton(const QString &Caption, const QString &Name, const QString &Hint);

    // The network type id and base of a row; -1 for none.
    int RowNetwork(const QListWidgetItem *Item) const;
    int RowBase(const QListWidgetItem *Item) const;
    // The selected row when it is marked; none otherwise.
    QListWidgetItem *CheckedRow() const;

    QListWidget *NetworksCheckLB;
    QPushButton *EditNetworkBtn, *TempGrafBtn;
    QVector<int> NetsBases;   // the base of each row's network type

private:
    QString fSubject;
    QVBoxLayout *fButtons;
    QList<QPushButton *> fRowButtons;
    int fId = 0, fIdKontur = 0;
    bool fFilling = false;
};
