#pragma once
// The small stay-on-top window "Перейти к координатам" of a schematic window: projected or
// geographic coordinates typed in, the active window centred on them. One at a time.
#include "geo/VLGeometry.h"
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

class TMoveToCoordForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMoveToCoordForm(QWidget *AOwner = nullptr);
    ~TMoveToCoordForm() override;

    // The one open window; none when closed.
    static TMoveToCoordForm *Opened();

    // The labels follow the kind: "X ="/"Y =" for "проекция", "Lon ="/"Lat =" for "географические".
    void CoordTypeRGClick();
    // The point the fields name on the schematic: the numbers (0 when unreadable), converted
    // from longitude and latitude for "географические" unless the object's system is local
    // ((0, 0) when that fails).
    TRealPoint TargetPoint() const;
    void GoToBtnClick();

    QRadioButton *ProjItem;
    QRadioButton *GeoItem;
    QLabel *XCapLabel;
    QLabel *YCapLabel;
    QLineEdit *XEdit;
    QLineEdit *YEdit;
    QToolButton *GoToBtn;
};

// Shows the open window, or a new one placed at a screen point.
TMoveToCoordForm *ShowMoveToCoordForm(QWidget *Owner, const QPoint &GlobalAt);
