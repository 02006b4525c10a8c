#pragma once
// "Геокодирование": places found by a typed address through one of two web geocoding services,
// listed with their longitude and latitude; "Найти на схеме" centres the active schematic window
// on the chosen one. The services' addresses come from the [GeoCoding] section of the local
// settings file ("Service0", "Service1"), the public ones by default.
#include <QByteArray>
#include <QString>
#include <QWidget>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

struct TMapPoint
{
    double Lat = 0;
    double Lon = 0;
    QString Address;
    int ZLevel = 0;
};

// The readers of the two services' answers: false with the Russian reason when the answer is
// not XML; candidates without an address or readable coordinates are left out.
bool ReadGeoCod0(const QByteArray &Xml, std::vector<TMapPoint> &Points, QString &Error);
bool ReadGeoCod1(const QByteArray &Xml, std::vector<TMapPoint> &Points, QString &Error);
// The request of service Service for Address (spaces as "+"), not yet percent-encoded.
QString GeoCodRequest(int Service, const QString &Address);
// A coordinate as the services write it: any character but "-" and digits is the separator.
bool GeoCodNumber(const QString &Text, double &Value);

class TGeoCodForm : public QWidget
{
    Q_OBJECT
public:
    explicit TGeoCodForm(QWidget *Owner);

    QLineEdit *AddressEdit;
    QToolButton *GetObjectsBtn;
    QComboBox *ServerCB;
    QTreeWidget *AddressesVST;
    QPushButton *ShowBtn;
    int SortColumn = 0;
    bool SortAscending = true;

    void GetObjectsBtnClick();
    void ShowBtnClick();
    void HeaderClick(int Column);
    std::vector<TMapPoint> Rows; // in the list's order

private:
    void FillList();
};

// acGeoCod opens the window as the single-instance "GeoCodForm".
void InstallGeoCod();
