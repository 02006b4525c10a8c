/*
 * Shows a small window where the user types a pair of coordinates and has the active schematic
 * window go to them. The chosen kind changes the field labels and decides whether TargetPoint
 * converts the numbers from longitude and latitude. A module-level pointer tracks the open window,
 * so ShowMoveToCoordForm can bring it up again instead of making a second one.
 */
#include "schematic/MoveToCoord.h"
#include "geo/SystemCoordinates.h"
#include "platform/NumberFields.h"
#include "shell/SchemFormBase.h"
#include "shell/settings/TextHelpers.h"
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Becomes null by itself when the window is destroyed.
QPointer<TMoveToCoordForm> gOpened;
}

TMoveToCoordForm::TMoveToCoordForm(QWidget *AOwner) : QWidget(AOwner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("MoveToCoordForm"));
    // Closing destroys the window, which clears gOpened; the next call then builds a fresh one
    // with zeros in the fields.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Перейти к координатам"));
    auto *v = new QVBoxLayout(this);
    auto *rg = new QGroupBox(QStringLiteral("Тип координат"), this);
    rg->setObjectName(QStringLiteral("CoordTypeRG"));
    auto *rl = new QVBoxLayout(rg);
    ProjItem = new QRadioButton(QStringLiteral("проекция"), rg);
    GeoItem = new QRadioButton(QStringLiteral("географические"), rg);
    ProjItem->setChecked(true);
    rl->addWidget(ProjItem);
    rl->addWidget(GeoItem);
    v->addWidget(rg);
    auto *g = new QGridLayout;
    XCapLabel = new QLabel(QStringLiteral("X ="), this);
    YCapLabel = new QLabel(QStringLiteral("Y ="), this);
    XEdit = new QLineEdit(QStringLiteral("0"), this);
    YEdit = new QLineEdit(QStringLiteral("0"), this);
    XEdit->setObjectName(QStringLiteral("XEdit"));
    YEdit->setObjectName(QStringLiteral("YEdit"));
    MakeFloatField(XEdit);
    MakeFloatField(YEdit);
    g->addWidget(XCapLabel, 0, 0);
    g->addWidget(XEdit, 0, 1);
    g->addWidget(YCapLabel, 1, 0);
    g->addWidget(YEdit, 1, 1);
    GoToBtn = new QToolButton(this);
    GoToBtn->setObjectName(QStringLiteral("GoToBtn"));
    GoToBtn->setText(QStringLiteral("Перейти"));
    GoToBtn->setToolTip(QStringLiteral("Перейти к заданным координатам на схеме"));
    g->addWidget(GoToBtn, 0, 2, 2, 1);
    v->addLayout(g);
    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // each change of kind toggles this one.
    connect(ProjItem, &QRadioButton::toggled, this, [this] { CoordTypeRGClick(); });
    connect(GoToBtn, &QToolButton::clicked, this, [this] { GoToBtnClick(); });
    gOpened = this;
}

TMoveToCoordForm::~TMoveToCoordForm() = default;

TMoveToCoordForm *TMoveToCoordForm::Opened()
{
    return gOpened.data();
}

void TMoveToCoordForm::CoordTypeRGClick()
{
    const bool geo = GeoItem->isChecked();
    XCapLabel->setText(geo ? QStringLiteral("Lon =") : QStringLiteral("X ="));
    YCapLabel->setText(geo ? QStringLiteral("Lat =") : QStringLiteral("Y ="));
}

TRealPoint TMoveToCoordForm::TargetPoint() const
{
    const double x = StrToFloatAnySep(XEdit->text(), 0);
    const double y = StrToFloatAnySep(YEdit->text(), 0);
    // The first field is longitude and the second latitude. With a local coordinate system, or
    // none, the numbers are used as typed even for "географические".
    if (GeoItem->isChecked() && SystemCoord && !SystemCoord->IsLocal()) {
        TRealPoint p;
        if (!SystemCoord->TryToXY(x, y, p) || !std::isfinite(p.X) || !std::isfinite(p.Y))
            return TRealPoint{0, 0};
        return p;
    }
    return TRealPoint{x, y};
}

void TMoveToCoordForm::GoToBtnClick()
{
    const TRealPoint p = TargetPoint();
    // Without an active schematic window the button does nothing.
    if (TSchemFormBase *f = ActiveSchemForm())
        f->GoToXY(p, 0);
}

TMoveToCoordForm *ShowMoveToCoordForm(QWidget *Owner, const QPoint &GlobalAt)
{
    TMoveToCoordForm *f = TMoveToCoordForm::Opened();
    if (!f) {
        f = new TMoveToCoordForm(Owner ? Owner->window() : nullptr);
        // Only a new window is placed; an open one stays where the user has put it.
        f->move(GlobalAt);
    }
    f->showNormal();
    f->raise();
    return f;
}
