#pragma once
// "Автосоздание схемы": the drawing parameters of a one-line scheme the server generates (voltage
// class, switching-device symbol, air and cable line styles, each remembered in the user's
// settings), and the request it sends: a new scheme of the network, a substation or one of its
// switching devices added to an open scheme. The server's answer to an addition is the list of
// elements made, for the scheme's objects manager to load.
#include "geo/VLGeometry.h"
#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QPushButton;

enum class TGenerateTip : quint8 { olgtNewSchem = 0, olgtAddTP = 1, olgtAddCA = 2 };

class TOneLineParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOneLineParamsForm(QWidget *parent = nullptr);

    TGenerateTip tip() const { return fTip; }
    void SetTip(TGenerateTip Value);

    QComboBox *ClassesCB, *ComAppStyleCB, *AirLineStyleCB, *KabLineStyleCB;
    QGroupBox *TPPanel, *CAPanel;
    QComboBox *TPCBox, *CACBox;
    QPushButton *CreateBtn;

    // Place of a new substation or device, whole millimetres.
    TPoint pos;
    int idSchem = 0;
    QString OutParams;

    // The lists with the remembered choices (on the first show).
    void FormShow();
    void TPCBoxChange();
    void CreateBtnClick();
    // The parameters of the request as the server reads them.
    QString ParamsText() const;

private:
    void showEvent(QShowEvent *Event) override;
    void LoadTPs();
    void LoadCAs();
    // Stores a remembered choice that changed.
    static void Remember(qint32 &Stored, const QComboBox *Box, const QString &Key);
    // ElectricOneLineSchem with the parameters; the answer of an addition into OutParams.
    void SendRequest(int Op);

    TGenerateTip fTip = TGenerateTip::olgtNewSchem;
    bool fShown = false;
};

// Fills the list window's "Новая" and the one-line scheme managers' additions.
void InstallOneLineGeneration();
