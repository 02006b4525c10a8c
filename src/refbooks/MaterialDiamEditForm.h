#pragma once
// A pipe material's dialog: name, short name, roughness, maximal temperature, A2, corrosion rate,
// the network kinds ("Все сети" and the six bases) and a note. Id 0: a new material.
#include "shell/dialogs/EditDialog.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

class TMaterialDiamEditForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TMaterialDiamEditForm(QWidget *Owner);

    QLineEdit *NameEdit, *ShortCapEdit, *SherEdit, *MaxTempEdit, *A2Edit, *KorVelocityEdit;
    QListWidget *BaseNetCB; // "Все сети", then the bases 0…5
    QPlainTextEdit *PrimMemo;
    int Id = 0; // the stored material's id after a save

    void FormShow() override;
    void btnOkClick() override;
    void LoadData();
    // Checks and stores; false (with the message shown) when refused.
    bool SaveData();
    // The FavNets text of the ticked items.
    QString GetFavNets() const;
    // Ticks the bases of a FavNets text ("Все сети" stays unticked).
    void LoadFavNets(const QString &Text);
};
