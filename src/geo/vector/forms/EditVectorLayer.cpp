/*
 * Edits a vector background in a window that stays open beside the schematic, with each valid
 * change applied to the background at once. The installer sets Id and VectPodl before showing the
 * form, and the first showEvent fills the fields from them. Field edits, layer switching and a new
 * file change the TVectPodl directly and repaint the schematic. The OK button stores the settings
 * in the layer row, while Cancel reads them back from there. Since the layer can vanish meanwhile,
 * the handlers call Alive before they change it.
 */
#include "geo/vector/forms/EditVectorLayer.h"
#include "geo/vector/VectorPodl.h"
#include "layers/VLLayers.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "shell/MainHooks.h"
#include "shell/settings/TextHelpers.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

// Positions in the list given to SetColumns; the order must match there.
enum { colName, colVis };

// The eye of a shown layer and the struck-out eye of a hidden one.
QIcon EyePicture(bool Visible)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Visible ? QColor(Qt::black) : QColor(Qt::gray), 1.3));
    // Two curves between the corners at x 1.5 and 14.5. Their control points at y 1 and 15 pull
    // the lids only halfway, to 4.5 and 11.5, so the eye stays inside the 16 pixel picture.
    QPainterPath eye(QPointF(1.5, 8));
    eye.quadTo(8, 1, 14.5, 8);
    eye.quadTo(8, 15, 1.5, 8);
    // Drawn before a brush is set, so the eye is an outline and only the pupil gets filled.
    p.drawPath(eye);
    if (Visible) {
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
    } else
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
    return QIcon(pm);
}

QString NumberText(double V)
{
    return FloatToLocaleStr(V);
}

QLineEdit *NumberEdit(QWidget *Owner, const char *Name, const QString &Text)
{
    auto *e = new QLineEdit(Text, Owner);
    e->setObjectName(QString::fromLatin1(Name));
    MakeFloatField(e);
    return e;
}

} // namespace

TEditVectorLayerForm::TEditVectorLayerForm(QWidget *Owner) : QWidget(Owner, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("EditVectorLayerForm"));
    setWindowTitle(QStringLiteral("Векторный файл"));
    // close() ends the form's life, so the handlers call it last. Nobody else has to delete the
    // window.
    setAttribute(Qt::WA_DeleteOnClose);
    // Kept as a callable so the file question can be replaced; FileBroseSBClick treats an empty
    // one as no file chosen.
    ChooseFile = [this] {
        return QFileDialog::getOpenFileName(
            this, QString(), QString(),
            QStringLiteral("AutoCAD DXF (*.dxf);;All (*.dxf *.dwg *.plt *.hgl *.hpg *.hpgl *.svg);;AutoCAD DWG (*.dwg);;"
                           "HP-GL (*.plt *.hgl *.rtl *.hg *.plo *.hp *.hp1 *.hp2 *.hpg *.hpgl *.hpgl2 *.gl2 *.prn *.spl);;SVG (*.svg)"));
    };

    PathFileEd = new QLineEdit(this);
    PathFileEd->setObjectName(QStringLiteral("PathFileEd"));
    // The path changes only through the file dialog, so a half-typed name never starts a load.
    PathFileEd->setReadOnly(true);
    PathFileEd->setToolTip(QStringLiteral("Расположение файла подложки"));
    PathFileEd->setMinimumWidth(320);
    FileBroseSB = new QToolButton(this);
    FileBroseSB->setObjectName(QStringLiteral("FileBroseSB"));
    FileBroseSB->setText(QStringLiteral("..."));
    FileBroseSB->setToolTip(QStringLiteral("Указать файл"));
    ScaleEd = NumberEdit(this, "ScaleEd", QStringLiteral("100"));
    ScaleEd->setToolTip(QStringLiteral("Значение масштаба отображения файла подложки"));
    XOffSetEdit = NumberEdit(this, "XOffSetEdit", QStringLiteral("0"));
    YOffSetEdit = NumberEdit(this, "YOffSetEdit", QStringLiteral("0"));
    AngleEdit = NumberEdit(this, "AngleEdit", QStringLiteral("0"));

    LayersVST = new TTreeGrid(this);
    LayersVST->setObjectName(QStringLiteral("LayersVST"));
    LayersVST->SetColumns({{QStringLiteral("Имя"), 220}, {QStringLiteral("Вид"), 50}});
    LayersVST->setMinimumHeight(200);
    // Tree nodes carry just the layer's index as Id. The name is fetched from the drawing when
    // asked for, and an index outside the list gives an empty cell.
    LayersVST->OnGetText = [this](TTreeNode *n, int c) -> QString {
        if (c != colName || !VectPodl)
            return QString();
        std::vector<TLayers> l;
        VectPodl->GetLayers(l);
        const int i = n->Id;
        return i >= 0 && size_t(i) < l.size() ? l[size_t(i)].Name : QString();
    };
    // Reads the visibility at painting time, so a repaint is enough to show a switched layer.
    LayersVST->OnGetImage = [this](TTreeNode *n, int c) -> QIcon {
        if (c != colVis || !VectPodl || !VectPodl->Img())
            return QIcon();
        return EyePicture(VectPodl->Img()->Layer(n->Id).Visible);
    };
    LayersVST->OnGetCellStyle = [](TTreeNode *, int, TTreeCellStyle &s) { s.TextColor = Qt::black; };
    // A double click on the eye column flips the layer; clicks on the name or outside the nodes do
    // nothing.
    LayersVST->OnDblClick = [this](const TTreeHitInfo &h) {
        if (!h.Node || h.Column != colVis || !Alive() || !VectPodl->Img())
            return;
        const int i = h.Node->Id;
        VectPodl->SetLayerVisible(i, !VectPodl->Img()->Layer(i).Visible);
        // The list keeps no copy of the state, so its cells must be painted again to ask
        // OnGetImage; Repaint below serves the schematic.
        LayersVST->viewport()->update();
        Repaint();
    };

    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setToolTip(QStringLiteral("Отменить изменения"));
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setToolTip(QStringLiteral("Подтвердить изменения"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Файл"), this), 0, 0);
    auto *path = new QHBoxLayout;
    path->addWidget(PathFileEd);
    path->addWidget(FileBroseSB);
    grid->addLayout(path, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Масштаб, %"), this), 1, 0);
    grid->addWidget(ScaleEd, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Угол, °С"), this), 2, 0);
    grid->addWidget(AngleEdit, 2, 1);
    auto *shift = new QGroupBox(QStringLiteral("Смещение"), this);
    auto *shiftLay = new QGridLayout(shift);
    shiftLay->addWidget(new QLabel(QStringLiteral("горизонталь"), shift), 0, 0);
    shiftLay->addWidget(XOffSetEdit, 0, 1);
    shiftLay->addWidget(new QLabel(QStringLiteral("вертикаль"), shift), 1, 0);
    shiftLay->addWidget(YOffSetEdit, 1, 1);
    auto *layers = new QGroupBox(QStringLiteral("Слои"), this);
    auto *layersLay = new QVBoxLayout(layers);
    layersLay->addWidget(LayersVST);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    buttons->addWidget(OkBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(shift);
    lay->addWidget(layers);
    lay->addLayout(buttons);
    // Ties the window to the layout's preferred size, so the user can't resize it.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    connect(FileBroseSB, &QToolButton::clicked, this, [this] { FileBroseSBClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // textChanged also fires for setText from code, which is why showEvent raises fFilling while
    // it fills the fields.
    for (QLineEdit *e : {ScaleEd, XOffSetEdit, YOffSetEdit, AngleEdit})
        connect(e, &QLineEdit::textChanged, this, [this, e] { EditChanged(e); });
}

TEditVectorLayerForm::~TEditVectorLayerForm() = default;

void TEditVectorLayerForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Filled on the first show only: hiding and showing the window again must not overwrite what
    // the user has typed.
    if (fShown || !Alive())
        return;
    fShown = true;
    // Without this flag each setText below would run EditChanged, writing values back to the
    // background and repainting the schematic.
    fFilling = true;
    PathFileEd->setText(VectPodl->Path());
    ScaleEd->setText(NumberText(VectPodl->Scale));
    XOffSetEdit->setText(QString::number(VectPodl->XOffSet));
    YOffSetEdit->setText(QString::number(VectPodl->YOffSet));
    AngleEdit->setText(NumberText(VectPodl->Angle()));
    fFilling = false;
    FillLayers();
    CenterOnScreen(this);
}

void TEditVectorLayerForm::FillLayers()
{
    // Cleared first, so the rows of a previous file go even when the new one gave no drawing.
    LayersVST->Clear();
    if (!VectPodl)
        return;
    std::vector<TLayers> l;
    VectPodl->GetLayers(l);
    // Top-level nodes whose Id is the layer's position, the number the grid callbacks look up.
    for (const TLayers &x : l)
        LayersVST->AddChild(nullptr, x.Layer);
}

bool TEditVectorLayerForm::Alive()
{
    // the layer may have been deleted or the object closed while the window stayed open
    const TVLLayer *l = LayersManadger ? LayersManadger->GetLayerById(Id) : nullptr;
    // Looks the layer up by Id and only compares the pointers; VectPodl itself is not
    // dereferenced, as its object may be gone. A layer with a new background also counts as lost.
    // Once cleared, VectPodl stays null.
    if (!l || l->Background() != VectPodl)
        VectPodl = nullptr;
    return VectPodl != nullptr;
}

void TEditVectorLayerForm::EditChanged(QLineEdit *Edit)
{
    if (fFilling || !Alive())
        return;
    // Text that is no number, such as a lone minus sign while typing, becomes NaN and is dropped
    // below; the background keeps its last valid value.
    const double v = StrToFloatAnySep(Edit->text(), std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(v))
        return;
    // Scale and angle take fractions. An offset of 12.5 is ignored, as is one beyond 2e9, which
    // keeps the conversion to int in range.
    if (Edit == ScaleEd)
        VectPodl->Scale = v;
    else if (Edit == AngleEdit)
        VectPodl->SetAngle(v);
    else {
        // whole numbers only
        if (v != std::trunc(v) || std::fabs(v) > 2e9)
            return;
        (Edit == XOffSetEdit ? VectPodl->XOffSet : VectPodl->YOffSet) = int(v);
    }
    Repaint();
}

void TEditVectorLayerForm::Repaint()
{
    // The hook may be unset, and then nothing is repainted.
    if (MainServices.UpdateSchemWindows)
        MainServices.UpdateSchemWindows();
}

void TEditVectorLayerForm::FileBroseSBClick()
{
    const QString file = ChooseFile ? ChooseFile() : QString();
    // Alive is asked after the dialog closes, because the layer may have been deleted while it was
    // open.
    if (file.isEmpty() || !Alive())
        return;
    PathFileEd->setText(file);
    // Loads the drawing, so it has to come before FillLayers, which lists the layers of whatever
    // is loaded now.
    VectPodl->SetPath(file);
    FillLayers();
    Repaint();
}

void TEditVectorLayerForm::OkBtnClick()
{
    // With the layer gone there is nothing left to store, so the window just closes.
    if (!Alive()) {
        close();
        return;
    }
    try {
        // A refused save keeps the window open with the user's values, ready for another try.
        if (!VectPodl->SaveToBase())
            return;
    } catch (const std::exception &e) {
        qWarning("vector layer %d: %s", Id, e.what());
        ShowMessage(QStringLiteral("Некорректные данные!"));
        return;
    }
    close();
}

void TEditVectorLayerForm::CancelBtnClick()
{
    // Edits were applied live, so cancelling means reading the stored row again; the schematic is
    // then repainted to show the restored state.
    if (Alive())
        VectPodl->LoadFromBase();
    Repaint();
    close();
}

// Registers how backgrounds of the ltVectBgnd kind are created and edited. It must run before such
// a layer is loaded or edited through these tables.
void InstallVectPodl()
{
    LayerBackgroundKinds.Make[ltVectBgnd] = [] { return std::make_unique<TVectPodl>(); };
    LayerBackgroundKinds.Edit[ltVectBgnd] = [](TVLLayer &Layer, QWidget *Owner) {
        // A layer with no background, or with one of another class, gives null and opens no
        // window.
        auto *b = dynamic_cast<TVectPodl *>(Layer.Background());
        if (!b)
            return;
        auto *f = new TEditVectorLayerForm(Owner);
        // Both are needed before show(): showEvent calls Alive, which finds the layer by Id and
        // compares its background with VectPodl.
        f->Id = Layer.Id();
        f->VectPodl = b;
        f->show();
    };
}
