#pragma once
// The reliability request "Параметры расчета": three climate values and, optionally, the marked
// route; the verification calculation of the active source's network, then the server's
// reliability indicators, and the consumers coloured by them.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The options of the hydraulic calculation, "Temp=..., ..., Period=dd.MM.yyyy", from the user's
// settings, the schedule's outdoor temperature, the coefficient set and the active period.
QString ReliabilityCalcOptionsText(int TeploKoefID);
// The same followed by ", TempMin=, TempSr=, TauMin=, TauHol=": the two temperatures typed in
// the locale's form written with a point, the hours as typed; raises ETextError for a
// temperature that is no number.
QString ReliabilityOptionsText(const QString &CalcOptions, const QString &MinTemp, const QString &TempSr, const QString &TauHol);
// The route as the reliability request sends it: the server's text without a closing comma.
QString RoutePathOf(const QString &ServerText);

class TReliabilityCalcParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TReliabilityCalcParamsForm(QWidget *Owner);

    // Runs the request; the dialog stays open after a route or calculation message.
    void OkBtnClick();

    QCheckBox *SelElemsCB;
    QLineEdit *MinTempEdit, *TauHolEdit, *TempSrEdit;
    QPushButton *CanselBtn, *OkBtn;

private:
    // The route's end and sections when the route is checked; false after its message.
    bool ReadRoute(QString &RouteEndId, QString &RoutePath);
};

// The request and the two result windows, registered with the main window.
void InstallReliability();
