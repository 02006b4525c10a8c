/*
 * Runs the dialog for a relief layer's triangulated surface: how it is displayed and from which
 * data it is built. FormShow copies the display settings from the model into the fields, and
 * OkBtnClick checks them, writes them back and saves the background. Building is separate from
 * that path: CreateBtnClick replaces the model's mesh at once, without waiting for OK. All three
 * work on the model inside Background and do nothing while Background is null.
 */
#include "layers/VLTriangulateParams.h"
#include "geo/terrain/VLDelaunayTriangle.h"
#include "layers/ReliefBackground.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "schemcore/ModelMessages.h"
#include "shell/dialogs/WaitForm.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A colour sample showing its colour (0x00BBGGRR in property "Color"); a press opens the colour dialog.
class TShape : public QFrame
{
public:
    TShape(QWidget *Parent, const QString &Name) : QFrame(Parent)
    {
        setObjectName(Name);
        setFrameShape(QFrame::Box);
        setFixedSize(40, 20);
        // Needed for the colour to show: a child widget does not paint the Window colour of its
        // palette by itself.
        setAutoFillBackground(true);
        SetColor(0);
    }
    void SetColor(int Color)
    {
        // The property is the one place the colour is kept, and the palette is derived from it.
        // For example, 0x000000FF shows as red and 0x00FF0000 as blue.
        setProperty("Color", Color);
        QPalette p = palette();
        p.setColor(QPalette::Window, ColorToQColor(Color));
        setPalette(p);
    }
    int Color() const { return property("Color").toInt(); }

protected:
    void mousePressEvent(QMouseEvent *Event) override
    {
        int c = Color();
        // The button is tested first, so other mouse buttons open no dialog. The dialog works on
        // the copy c, and the sample changes only when it returns true; the terrain model gets the
        // colour later, on OK.
        if (Event->button() == Qt::LeftButton && PickColorDialog(c, this))
            SetColor(c);
    }
};

// Reading goes through the property, so a plain QFrame pointer is enough.
int ShapeColor(const QFrame *f) { return f->property("Color").toInt(); }
// The cast is unchecked: the frame must have been created as a TShape, as the three samples of
// this form are.
void SetShapeColor(QFrame *f, int Color) { static_cast<TShape *>(f)->SetColor(Color); }

QCheckBox *Box(QWidget *Parent, const QString &Name, const QString &Caption)
{
    auto *b = new QCheckBox(Caption, Parent);
    b->setObjectName(Name);
    return b;
}

} // namespace

TTriangulateParamsForm::TTriangulateParamsForm(QWidget *parent)
    : TLayerDialog(parent, QStringLiteral("TriangulateParamsForm"), QStringLiteral("Параметры триангуляции"))
{
    ViewGroup = new QGroupBox(QStringLiteral("Отображение"), this);
    EdgeWidthEdit = new QLineEdit(QStringLiteral("1"), ViewGroup);
    EdgeWidthEdit->setObjectName(QStringLiteral("EdgeWidthEdit"));
    MakeDigitsField(EdgeWidthEdit);
    EdgeColorShape = new TShape(ViewGroup, QStringLiteral("EdgeColorShape"));
    IsFillCB = Box(ViewGroup, QStringLiteral("IsFillCB"), QStringLiteral("Заливка"));
    FillColorShape = new TShape(ViewGroup, QStringLiteral("FillColorShape"));
    FixEdgesCB = Box(ViewGroup, QStringLiteral("FixEdgesCB"), QStringLiteral("Ограничения"));
    FixEdgesColorShape = new TShape(ViewGroup, QStringLiteral("FixEdgesColorShape"));
    IsLightCB = Box(ViewGroup, QStringLiteral("IsLightCB"), QStringLiteral("Отмывка"));
    auto *g = new QGridLayout(ViewGroup);
    g->addWidget(new QLabel(QStringLiteral("Толщина линий"), ViewGroup), 0, 0);
    g->addWidget(EdgeWidthEdit, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Цвет линий"), ViewGroup), 1, 0);
    g->addWidget(EdgeColorShape, 1, 1);
    g->addWidget(IsFillCB, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("Цвет заливки"), ViewGroup), 3, 0);
    g->addWidget(FillColorShape, 3, 1);
    g->addWidget(FixEdgesCB, 4, 0);
    g->addWidget(new QLabel(QStringLiteral("Цвет ограничений"), ViewGroup), 5, 0);
    g->addWidget(FixEdgesColorShape, 5, 1);
    g->addWidget(IsLightCB, 6, 0);

    BuildGroup = new QGroupBox(QStringLiteral("Построение"), this);
    IsGeoPointCB = Box(BuildGroup, QStringLiteral("IsGeoPointCB"), QStringLiteral("Геодезические точки"));
    IsIsolineCB = Box(BuildGroup, QStringLiteral("IsIsolineCB"), QStringLiteral("Изолинии"));
    // Both sources are on by default. These two boxes are not filled from the model in FormShow;
    // they only choose the input of the next build.
    IsGeoPointCB->setChecked(true);
    IsIsolineCB->setChecked(true);
    CreateBtn = new QPushButton(QStringLiteral("Построить"), BuildGroup);
    CreateBtn->setObjectName(QStringLiteral("CreateBtn"));
    CreateBtn->setToolTip(QStringLiteral("Построить триангуляцию по заданным параметрам"));
    auto *b = new QVBoxLayout(BuildGroup);
    b->addWidget(IsGeoPointCB);
    b->addWidget(IsIsolineCB);
    b->addWidget(CreateBtn);
    // The build may raise, and Qt does not support exceptions leaving a slot, so the handler runs
    // inside RunShowingErrors.
    connect(CreateBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { CreateBtnClick(); }); });

    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setToolTip(QStringLiteral("Отменить изменения"));
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setToolTip(QStringLiteral("Подтвердить изменения"));

    auto *body = new QVBoxLayout;
    body->addWidget(ViewGroup);
    body->addWidget(BuildGroup);
    SetBody(body);
}

// Points at a member of Background, so it is valid only as long as that object lives and must not
// be deleted.
TDelaunayTriangle *TTriangulateParamsForm::Triangulate() const
{
    return Background ? &Background->Triangulate : nullptr;
}

// Without a model the fields keep what the constructor gave them: width 1, black samples and
// cleared display boxes.
void TTriangulateParamsForm::FormShow()
{
    const TDelaunayTriangle *t = Triangulate();
    if (!t)
        return;
    EdgeWidthEdit->setText(QString::number(t->EdgeWidth()));
    SetShapeColor(EdgeColorShape, t->EdgeColor);
    SetShapeColor(FillColorShape, t->FillColor);
    SetShapeColor(FixEdgesColorShape, t->FixEdgesColor);
    IsFillCB->setChecked(t->IsFill);
    FixEdgesCB->setChecked(t->IsShowFixEdges);
    IsLightCB->setChecked(t->IsLight());
}

void TTriangulateParamsForm::CreateBtnClick()
{
    TDelaunayTriangle *t = Triangulate();
    if (!t)
        return;
    // The new mesh is built in a local object, so the model keeps its old surface if loading finds
    // nothing or an exception ends the build.
    TDelaunayTriangle built;
    int leftOut = 0;
    {
        // The inner block ends the wait scope before a message is shown below.
        TWaitScope wait;
        built.LoadData(IsGeoPointCB->isChecked(), IsIsolineCB->isChecked());
        // With no nodes loaded there is nothing to triangulate; leftOut stays 0 and the check
        // after the block reports the lack of data.
        if (built.NodesCount() > 0)
            leftOut = built.DoTriangulate();
    }
    if (built.NodesCount() == 0) {
        ShowMessage(QStringLiteral("Нет исходных данных для построения: в объекте нет выбранных геодезических точек и изолиний."));
        return;
    }
    t->SwapMesh(built);
    // Asks the model's current setting, not the IsLightCB box, whose state reaches the model only
    // on OK.
    if (t->IsLight())
        t->Shade();
    // Marks that a new mesh was put into the model. The early returns above leave the property
    // untouched.
    CreateBtn->setProperty("tag", 1);
    // Points left out do not cancel the build: with 3 of them the new surface is already in place
    // and the message only gives the number.
    if (leftOut > 0)
        AddMessageLine(QStringLiteral("В поверхность рельефа не вошло исходных точек: %1 (совпадают с другими или не вставлены).").arg(leftOut));
}

void TTriangulateParamsForm::OkBtnClick()
{
    TDelaunayTriangle *t = Triangulate();
    if (!t)
        return;
    bool ok = false;
    // Empty text makes toInt report failure, so it is refused in the same way as 256, while 0 and
    // 255 are accepted.
    const int width = EdgeWidthEdit->text().trimmed().toInt(&ok);
    if (!ok || width < 0 || width > 255) {
        ShowMessage(QStringLiteral("Толщина линий должна быть целым числом от 0 до 255."));
        EdgeWidthEdit->setFocus();
        return;
    }
    // Writing starts only after the width has passed, so refused input leaves every setting of the
    // model as it was and the dialog open.
    t->SetEdgeWidth(width);
    t->EdgeColor = ShapeColor(EdgeColorShape);
    t->IsFill = IsFillCB->isChecked();
    t->FillColor = ShapeColor(FillColorShape);
    t->IsShowFixEdges = FixEdgesCB->isChecked();
    t->FixEdgesColor = ShapeColor(FixEdgesColorShape);
    t->SetIsLight(IsLightCB->isChecked());
    // Comes after all the assignments, so that the saved settings are the new ones, and before
    // done, so that an exception here leaves the dialog open.
    Background->SaveToBase();
    done(mrOk);
}
