/*
 * Lets the user edit the settings of a tile layer, kept as one JSON object in the "Params" field
 * of the layer's row. FormShow reads the row and passes the object to ControlsFromParams;
 * OkBtnClick gathers it again with ParamsFromControls and closes the dialog only after
 * StoreLayerParams succeeds. Id selects the row, so it must be set before either of them runs. The
 * combo boxes are stored by index, which makes the order of their items part of the stored format.
 * The WMS dialog saves through StoreLayerParams as well.
 */
#include "geo/raster/forms/EditTileLayer.h"
#include "geo/forms/GetProjectForm.h"
#include "geo/raster/forms/EditRastr.h"
#include "layers/VLLayers.h"
#include "platform/ClientDataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The default index matters beyond the first display: SetIndex leaves it in place when the stored
// value is missing or out of range.
QComboBox *Combo(QWidget *p, const char *name, const QStringList &items, int def)
{
    auto *c = new QComboBox(p);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setCurrentIndex(def);
    return c;
}

// A missing or non-numeric value becomes -1 and is dropped by the range check. With the 24 zoom
// levels, 23 is accepted and 24 leaves the combo as it was.
void SetIndex(QComboBox *c, const QJsonValue &v)
{
    const int i = v.toInt(-1);
    if (i >= 0 && i < c->count())
        c->setCurrentIndex(i);
}

} // namespace

TEditTileLayerForm::TEditTileLayerForm(QWidget *Owner)
    : TLayerDialog(Owner, QStringLiteral("EditTileLayerForm"), QStringLiteral("Tile сервер"))
{
    // Without the :: the name would find the member being assigned, which takes two arguments, and
    // not the free function that also takes the parent.
    ChooseProjection = [this](int &Id, QString &Cap) { return ::ChooseProjection(this, Id, Cap); };
    auto *group = new QGroupBox(QStringLiteral("Параметры Tile-сервера"), this);
    TilePathEdit = new QLineEdit(group);
    TilePathEdit->setObjectName(QStringLiteral("TilePathEdit"));
    ParamsShablonEdit = new QLineEdit(group);
    ParamsShablonEdit->setObjectName(QStringLiteral("ParamsShablonEdit"));
    auto *ext = new QGroupBox(QStringLiteral("Расширение"), group);
    SetExtCB = new QCheckBox(QStringLiteral("Указать"), ext);
    SetExtCB->setObjectName(QStringLiteral("SetExtCB"));
    FileExtCB = Combo(ext, "FileExtCB", {QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("jpg"), QStringLiteral("bmp")}, 0);
    auto *el = new QHBoxLayout(ext);
    el->addWidget(SetExtCB);
    el->addWidget(FileExtCB);
    LatOrientCB = Combo(group, "LatOrientCB", {QStringLiteral("на юг"), QStringLiteral("на север")}, 0);
    QStringList z;
    // Level and item index coincide (z0 at 0, z23 at 23), so the index can be stored directly as
    // the level.
    for (int i = 0; i <= 23; ++i)
        z << QStringLiteral("z%1").arg(i);
    auto *levels = new QGroupBox(QStringLiteral("Уровни масштаба"), group);
    MinZCB = Combo(levels, "MinZCB", z, 0);
    MaxZCB = Combo(levels, "MaxZCB", z, 23);
    auto *ll = new QHBoxLayout(levels);
    ll->addWidget(new QLabel(QStringLiteral("Мин"), levels));
    ll->addWidget(MinZCB);
    ll->addWidget(new QLabel(QStringLiteral("Макс"), levels));
    ll->addWidget(MaxZCB);
    auto *projBox = new QGroupBox(QStringLiteral("Проекция"), group);
    ProjectEdit = new QLineEdit(QStringLiteral("Локальная"), projBox);
    ProjectEdit->setObjectName(QStringLiteral("ProjectEdit"));
    // Typing is blocked because the caption belongs to ProjectId; edited text would no longer
    // match the id stored beside it.
    ProjectEdit->setReadOnly(true);
    SetProjectBtn = new QToolButton(projBox);
    SetProjectBtn->setObjectName(QStringLiteral("SetProjectBtn"));
    SetProjectBtn->setText(QStringLiteral("..."));
    SetProjectBtn->setToolTip(QStringLiteral("Задать отображаемую проекцию для объекта"));
    auto *pl = new QHBoxLayout(projBox);
    pl->addWidget(ProjectEdit);
    pl->addWidget(SetProjectBtn);
    auto *g = new QGridLayout(group);
    g->addWidget(new QLabel(QStringLiteral("Источник"), group), 0, 0);
    g->addWidget(TilePathEdit, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Шаблон параметров"), group), 1, 0);
    g->addWidget(ParamsShablonEdit, 1, 1);
    g->addWidget(ext, 2, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Ориентация широты"), group), 3, 0);
    g->addWidget(LatOrientCB, 3, 1);
    g->addWidget(levels, 4, 0, 1, 2);
    g->addWidget(projBox, 5, 0, 1, 2);
    auto *body = new QVBoxLayout;
    body->addWidget(group);
    SetBody(body);
    OkBtn->setToolTip(QStringLiteral("Подтвердить изменения"));
    CancelBtn->setToolTip(QStringLiteral("Отменить изменения"));
    connect(SetProjectBtn, &QToolButton::clicked, this, [this] { SetProjectBtnClick(); });
}

// A missing key empties its text, unchecks the box or sets the system id to 0, while the combos
// keep their current choice.
void TEditTileLayerForm::ControlsFromParams(const QJsonObject &o)
{
    TilePathEdit->setText(o.value(QStringLiteral("TilePath")).toString());
    ParamsShablonEdit->setText(o.value(QStringLiteral("TileShablon")).toString());
    SetExtCB->setChecked(o.value(QStringLiteral("TileNeedExt")).toBool());
    SetIndex(FileExtCB, o.value(QStringLiteral("TileExt")));
    SetIndex(LatOrientCB, o.value(QStringLiteral("TileLatOrient")));
    SetIndex(MinZCB, o.value(QStringLiteral("TileZMin")));
    SetIndex(MaxZCB, o.value(QStringLiteral("TileZMax")));
    ProjectId = o.value(QStringLiteral("TileProj")).toInt();
    const QString cap = o.value(QStringLiteral("TileProjCap")).toString();
    // Id 0 without a caption shows the local system; id 5 without one leaves the edit empty, so no
    // wrong system is named.
    ProjectEdit->setText(cap.isEmpty() && ProjectId <= 0 ? QStringLiteral("Локальная") : cap);
}

// The object is built afresh from the controls, so a key outside this set does not survive a save.
QJsonObject TEditTileLayerForm::ParamsFromControls() const
{
    return QJsonObject{{QStringLiteral("TilePath"), TilePathEdit->text()},
                       {QStringLiteral("TileShablon"), ParamsShablonEdit->text()},
                       {QStringLiteral("TileNeedExt"), SetExtCB->isChecked()},
                       {QStringLiteral("TileExt"), FileExtCB->currentIndex()},
                       {QStringLiteral("TileLatOrient"), LatOrientCB->currentIndex()},
                       {QStringLiteral("TileZMin"), MinZCB->currentIndex()},
                       {QStringLiteral("TileZMax"), MaxZCB->currentIndex()},
                       {QStringLiteral("TileProj"), ProjectId},
                       {QStringLiteral("TileProjCap"), ProjectEdit->text()}};
}

void TEditTileLayerForm::FormShow()
{
    TClientDataSet &ds = OpenLayerRow(Id);
    TCloseOnExit close{ds};
    const QString params = ds.FieldByName(QStringLiteral("Params")).AsString();
    // Blank Params keep the constructor's defaults. Text that is not valid JSON yields an empty
    // object, which ControlsFromParams treats as having no keys.
    if (!params.trimmed().isEmpty())
        ControlsFromParams(QJsonDocument::fromJson(params.toUtf8()).object());
}

void TEditTileLayerForm::OkBtnClick()
{
    if (StoreLayerParams(Id, ParamsFromControls()))
        done(mrYes);
}

// Replaces the whole "Params" text. Edit has to come before the assignment and Post after it, so
// that the change is complete when the updates are applied.
bool StoreLayerParams(int Id, const QJsonObject &Params)
{
    TClientDataSet &ds = OpenLayerRow(Id);
    TCloseOnExit close{ds};
    ds.Edit();
    ds.FieldByName(QStringLiteral("Params")).SetAsString(QString::fromUtf8(QJsonDocument(Params).toJson(QJsonDocument::Compact)));
    ds.Post();
    if (!ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы при сохранении!"))) {
        // Drops the refused change, so that it does not stay pending in the dataset.
        ds.CancelUpdates();
        return false;
    }
    return true;
}

// Id and caption are handed over together because both are saved, as TileProj and TileProjCap.
void TEditTileLayerForm::SetProjectBtnClick() { TakeProjectionChoice(ChooseProjection, ProjectId, ProjectEdit); }
