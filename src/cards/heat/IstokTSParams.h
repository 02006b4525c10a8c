#pragma once
// The heat-supply-scheme figures of a source in one network type (heating season, costs and
// tariffs, specific use, own needs, repair norms, allowed hydraulic loss) and its two supply
// radii, computed from what the source feeds: the hydraulic one and the one from the loads.
#include "shell/dialogs/EditDialog.h"
#include <QVector>

class QLineEdit;
class QPushButton;

class TIstokTSForm : public TEditDialog
{
public:
    explicit TIstokTSForm(QWidget *Owner);

    // The source's record of the network (IstokNetworkParams 2) into the edits.
    void FormShow() override;
    // "Расчитать радиусы": the length, the fed points' largest distance (the server's start and
    // the measured distances in km), the loads and the mean specific loss shown; the radii set
    // unless the allowed loss is no number or the length, mean loss or planned load is 0 (told;
    // nothing changes then).
    void GenerateSBClick();
    // "Готово": writes what changed; a text that is no number is told with its field and
    // focused, nothing written; a refused write is told and the dialog stays.
    void btnOkClick() override;

    int IdIstok = 0;
    int IdNetwork = 0;
    int AccEdit = 2;

    // The stored fields, in the order of their captions; RadiusQ and RadiusG read only.
    struct TTSField
    {
        const char *Field;
        QString Caption;
        QLineEdit *Edit;
        QString Loaded;
    };
    QVector<TTSField> Fields;
    QLineEdit *Edit(const char *Field) const;
    QLineEdit *QSummPlanEdit, *QSummFactEdit, *MaxVectorEdit, *UdSrGidrPoteriEdit, *RSummLEdit, *RGidrKoefEdit;
    QPushButton *GenerateSB;

private:
    // The source's record of the network (IstokNetworkParams 2) opened in cdsDop.
    void OpenRecord();
};
