/*
 * Edits the settings of a WMS layer: the server address, the layers to request and the image
 * parameters, kept as JSON in the "Params" of the layer's row. FormShow reads the row, and
 * ShowParams fills the controls, asks the server for its layers and then rebuilds the chosen list
 * against them. The tree holds what the server offers and the list what is chosen; both carry a
 * layer's name and style in the same two item roles. The protocol version passes through the
 * global WMSServerParams. OkBtnClick checks the block size before saving with StoreLayerParams.
 */
#include "geo/raster/forms/EditWMSLayer.h"
#include "geo/forms/GetProjectForm.h"
#include "geo/raster/forms/EditRastr.h"
#include "geo/raster/forms/EditTileLayer.h"
#include "layers/VLLayers.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/NetFetch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>


// ControlsFromParams sets Version from the stored row, a successful WMSGetLayers replaces it, and
// ParamsFromControls writes it out. A failed read leaves the previous version in place.
TWMSServerParams WMSServerParams;

namespace {

// Tree and list items share these roles, so a layer's name and style can be read alike from both.
// The list shows a title, which cannot serve as the key.
constexpr int kNameRole = Qt::UserRole;
constexpr int kStyleRole = Qt::UserRole + 1;

// Adds the nodes depth first, keeping the order of the vector. A null Parent makes top-level
// items: a root with two children is added to Tree first, then the recursive call hangs both
// children under it. The tree owns the items, so clearing it frees them.
void FillTree(QTreeWidget *Tree, QTreeWidgetItem *Parent, const std::vector<TWMSTreeNode> &Nodes)
{
    for (const TWMSTreeNode &n : Nodes) {
        auto *it = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
        it->setText(0, n.Data.Title);
        it->setText(1, n.Data.Name);
        it->setData(0, kNameRole, n.Data.Name);
        it->setData(0, kStyleRole, n.Data.Style);
        FillTree(Tree, it, n.Children);
    }
}

QToolButton *Button(QWidget *p, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(p);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

} // namespace

TEditWMSLayerForm::TEditWMSLayerForm(QWidget *Owner) : TLayerDialog(Owner, QStringLiteral("EditWMSLayerForm"), QStringLiteral("WMS сервер"))
{
    ChooseProjection = [this](int &Id, QString &Cap) { return ::ChooseProjection(this, Id, Cap); };
    ChooseColor = [this](int &Color) { return PickColorDialog(Color, this); };
    auto *server = new QGroupBox(QStringLiteral("Сервер"), this);
    UrlEdit = new QLineEdit(server);
    UrlEdit->setObjectName(QStringLiteral("UrlEdit"));
    WMSGetLayersBtn = Button(server, "WMSGetLayersBtn", QStringLiteral("Параметры"), QStringLiteral("Прочитать слои сервера"));
    auto *sl = new QHBoxLayout(server);
    sl->addWidget(new QLabel(QStringLiteral("Адрес"), server));
    sl->addWidget(UrlEdit, 1);
    sl->addWidget(WMSGetLayersBtn);

    auto *layers = new QGroupBox(QStringLiteral("Слои"), this);
    WMSLayersVST = new QTreeWidget(layers);
    WMSLayersVST->setObjectName(QStringLiteral("WMSLayersVST"));
    WMSLayersVST->setHeaderLabels({QStringLiteral("Заглавие"), QStringLiteral("Имя")});
    UseLayersLB = new QListWidget(layers);
    UseLayersLB->setObjectName(QStringLiteral("UseLayersLB"));
    WMSAddLayerBtn = Button(layers, "WMSAddLayerBtn", QStringLiteral(">"), QStringLiteral("Добавить слой"));
    WMSDelLayerBtn = Button(layers, "WMSDelLayerBtn", QStringLiteral("<"), QStringLiteral("Удалить слой"));
    WMSUpLayerBtn = Button(layers, "WMSUpLayerBtn", QStringLiteral("Вверх"), QStringLiteral("Переместить слой вверх"));
    WMSDownLayerBtn = Button(layers, "WMSDownLayerBtn", QStringLiteral("Вниз"), QStringLiteral("Переместить слой вниз"));
    auto *bl = new QVBoxLayout;
    for (QToolButton *b : {WMSAddLayerBtn, WMSDelLayerBtn, WMSUpLayerBtn, WMSDownLayerBtn})
        bl->addWidget(b);
    bl->addStretch();
    auto *ll = new QHBoxLayout(layers);
    ll->addWidget(WMSLayersVST, 3);
    ll->addLayout(bl);
    ll->addWidget(UseLayersLB, 2);

    auto *pars = new QGroupBox(QStringLiteral("Изображение"), this);
    FormatCB = new QComboBox(pars);
    FormatCB->setObjectName(QStringLiteral("FormatCB"));
    FormatCB->addItems({QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("jpg"), QStringLiteral("bmp")});
    SizeEdit = new QLineEdit(QStringLiteral("256"), pars);
    SizeEdit->setObjectName(QStringLiteral("SizeEdit"));
    ProjectEdit = new QLineEdit(QStringLiteral("Локальная"), pars);
    ProjectEdit->setObjectName(QStringLiteral("ProjectEdit"));
    ProjectEdit->setReadOnly(true);
    WMSSetProjectBtn = Button(pars, "WMSSetProjectBtn", QStringLiteral("..."), QStringLiteral("Задать систему координат слоя"));
    TranspCB = new QCheckBox(QStringLiteral("Прозрачный цвет"), pars);
    TranspCB->setObjectName(QStringLiteral("TranspCB"));
    TranspColorShape = Button(pars, "TranspColorShape", QString(), QStringLiteral("Прозрачный цвет"));
    TranspColorShape->setFixedSize(40, 20);
    auto *pg = new QGridLayout(pars);
    pg->addWidget(new QLabel(QStringLiteral("Формат"), pars), 0, 0);
    pg->addWidget(FormatCB, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("Размер блока"), pars), 0, 2);
    pg->addWidget(SizeEdit, 0, 3);
    pg->addWidget(new QLabel(QStringLiteral("Система координат"), pars), 1, 0);
    pg->addWidget(ProjectEdit, 1, 1, 1, 2);
    pg->addWidget(WMSSetProjectBtn, 1, 3);
    pg->addWidget(TranspCB, 2, 0, 1, 2);
    pg->addWidget(TranspColorShape, 2, 2);

    auto *body = new QVBoxLayout;
    body->addWidget(server);
    body->addWidget(layers, 1);
    body->addWidget(pars);
    SetBody(body);
    resize(640, 480);
    // Paints the initial colour here, since ShowParams returns early on blank Params and would
    // never paint it.
    ShowColor();
    connect(WMSGetLayersBtn, &QToolButton::clicked, this, [this] { WMSGetLayers(UrlEdit->text()); });
    connect(WMSAddLayerBtn, &QToolButton::clicked, this, [this] { WMSAddLayerBtnClick(); });
    connect(WMSDelLayerBtn, &QToolButton::clicked, this, [this] { WMSDelLayerBtnClick(); });
    connect(WMSUpLayerBtn, &QToolButton::clicked, this, [this] { WMSUpLayerBtnClick(); });
    connect(WMSDownLayerBtn, &QToolButton::clicked, this, [this] { WMSDownLayerBtnClick(); });
    connect(WMSSetProjectBtn, &QToolButton::clicked, this, [this] { WMSSetProjectBtnClick(); });
    connect(TranspColorShape, &QToolButton::clicked, this, [this] { TranspColorShapeMouseDown(); });
}

// The button does not follow TranspColor by itself, so this has to be called after each change of
// the field.
void TEditWMSLayerForm::ShowColor()
{
    TranspColorShape->setStyleSheet(QStringLiteral("background-color: %1").arg(ColorToQColor(TranspColor).name()));
}

// Appends to the list, which takes ownership through the item's constructor. Duplicates are not
// checked here; WMSAddLayerBtnClick does that before calling.
void TEditWMSLayerForm::AddChosen(const QString &Title, const QString &Name, const QString &Style)
{
    auto *it = new QListWidgetItem(Title.isEmpty() ? Name : Title, UseLayersLB);
    it->setData(kNameRole, Name);
    it->setData(kStyleRole, Style);
}

// Only empties the chosen list. ShowParams refills it later, because the titles come from the
// tree, which is not read yet at this point.
void TEditWMSLayerForm::ControlsFromParams(const QJsonObject &o)
{
    UseLayersLB->clear();
    TranspCB->setChecked(o.value(QStringLiteral("IsTransp")).toBool());
    // A missing colour becomes white, whereas a stored 0 stays black.
    TranspColor = o.value(QStringLiteral("TransColor")).toInt(0xFFFFFF);
    ShowColor();
    WMSServerParams.Version = o.value(QStringLiteral("Version")).toString();
    UrlEdit->setText(o.value(QStringLiteral("Url")).toString());
    const int f = o.value(QStringLiteral("Format")).toInt();
    // An index outside the four formats falls back to the first: a stored 4 or -1 selects png.
    FormatCB->setCurrentIndex(f >= 0 && f < FormatCB->count() ? f : 0);
    SizeEdit->setText(QString::number(o.value(QStringLiteral("Size")).toInt(256)));
    ProjectId = o.value(QStringLiteral("Proj")).toInt();
    const QString cap = o.value(QStringLiteral("ProjCap")).toString();
    ProjectEdit->setText(cap.isEmpty() && ProjectId <= 0 ? QStringLiteral("Локальная") : cap);
}

// Walks the whole tree, nested items included, and returns the first exact match of the name.
// After a failed read the tree is empty and the result is null, so callers need a fallback.
QTreeWidgetItem *TEditWMSLayerForm::FindNode(const QString &Name) const
{
    for (QTreeWidgetItemIterator it(WMSLayersVST); *it; ++it)
        if ((*it)->data(0, kNameRole).toString() == Name)
            return *it;
    return nullptr;
}

void TEditWMSLayerForm::FormShow()
{
    QString params;
    {
        // The block ends the guard's life before ShowParams runs, as that call may wait for the
        // server.
        TClientDataSet &ds = OpenLayerRow(Id);
        TCloseOnExit close{ds};
        params = ds.FieldByName(QStringLiteral("Params")).AsString();
    }
    ShowParams(params);
}

void TEditWMSLayerForm::ShowParams(const QString &Params)
{
    if (Params.trimmed().isEmpty())
        return;
    const QJsonObject o = QJsonDocument::fromJson(Params.toUtf8()).object();
    ControlsFromParams(o);
    // Has to follow ControlsFromParams, which supplies the address and would otherwise overwrite
    // the version just read, and precede the loop below, which searches the tree. The result can
    // be ignored: after a failure the tree is empty and the stored names are used.
    if (!UrlEdit->text().trimmed().isEmpty())
        WMSGetLayers(UrlEdit->text());
    // a stored layer the service does not list now stays chosen, by its name and stored style
    for (const QJsonValue v : o.value(QStringLiteral("UseLayers")).toArray()) {
        const QString name = v.toObject().value(QStringLiteral("Name")).toString();
        const QString style = v.toObject().value(QStringLiteral("Style")).toString();
        const QTreeWidgetItem *n = FindNode(name);
        AddChosen(n ? n->text(0) : name, name, style);
    }
}

// Refills the tree from the server's capabilities. The tree is cleared before the address is
// checked, so each return of false leaves it empty; the chosen list is not touched.
bool TEditWMSLayerForm::WMSGetLayers(const QString &Url)
{
    WMSLayersVST->setUpdatesEnabled(false);
    WMSLayersVST->clear();
    // The destructor turns repainting back on at every return; without it an early exit would
    // leave the tree frozen.
    struct TResume
    {
        QTreeWidget *t;
        ~TResume() { t->setUpdatesEnabled(true); }
    } resume{WMSLayersVST};
    const QString u = Url.trimmed();
    if (u.isEmpty())
        return false;
    const QUrl url(u + QStringLiteral("?request=GetCapabilities&service=WMS"), QUrl::StrictMode);
    // A valid QUrl may still lack a host or use another scheme, so both are tested separately. A
    // bare host name typed without a scheme is parsed as a relative path, has no host and is
    // refused.
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        ShowMessage(QStringLiteral("Неверный адрес WMS сервера: ") + u);
        return false;
    }
    const TNetReply r = NetGetWaiting({url, QByteArrayLiteral("Velmor"), 15000}, this, QStringLiteral("Чтение параметров WMS сервера..."));
    // Tested before Ok, so that a user who cancels gets no failure message.
    if (r.Canceled)
        return false;
    if (!r.Ok) {
        ShowMessage(QStringLiteral("Не удалось прочитать параметры WMS сервера: ") + r.Error);
        return false;
    }
    std::vector<TWMSTreeNode> nodes;
    QString version, err;
    // Parsing goes into local variables, so a reply that cannot be parsed changes neither the tree
    // nor the version.
    if (!ParseWMSCapabilities(r.Body, nodes, version, err)) {
        ShowMessage(err);
        return false;
    }
    WMSServerParams.Version = version;
    FillTree(WMSLayersVST, nullptr, nodes);
    WMSLayersVST->expandAll();
    return true;
}

// Adds the current tree node to the chosen list. A node without a name is only a heading in WMS
// and cannot be requested, so it is skipped. A name already in the list is skipped too, even if
// its title differs.
void TEditWMSLayerForm::WMSAddLayerBtnClick()
{
    const QTreeWidgetItem *n = WMSLayersVST->currentItem();
    if (!n)
        return;
    const QString name = n->data(0, kNameRole).toString();
    if (name.isEmpty())
        return;
    for (int i = 0; i < UseLayersLB->count(); ++i)
        if (UseLayersLB->item(i)->data(kNameRole).toString() == name)
            return;
    AddChosen(n->text(0), name, n->data(0, kStyleRole).toString());
}

// Deleting an item also removes it from its list, and with no current item this deletes null,
// which does nothing.
void TEditWMSLayerForm::WMSDelLayerBtnClick() { delete UseLayersLB->currentItem(); }

void TEditWMSLayerForm::WMSUpLayerBtnClick()
{
    const int i = UseLayersLB->currentRow();
    if (i <= 0)
        return;
    // The argument is evaluated first, so the item is already out when it is inserted: in A, B, C
    // with i = 2, taking C leaves A, B, and inserting at 1 gives A, C, B. The row order is saved
    // as the order of "UseLayers".
    UseLayersLB->insertItem(i - 1, UseLayersLB->takeItem(i));
    // Keeps the moved layer current, so repeated clicks carry it further.
    UseLayersLB->setCurrentRow(i - 1);
}

void TEditWMSLayerForm::WMSDownLayerBtnClick()
{
    const int i = UseLayersLB->currentRow();
    if (i < 0 || i + 1 >= UseLayersLB->count())
        return;
    // The removal shifts later rows up by one, so i + 1 is the place after the old neighbour: in
    // A, B, C with i = 0, B, C remain and inserting at 1 gives B, A, C.
    UseLayersLB->insertItem(i + 1, UseLayersLB->takeItem(i));
    UseLayersLB->setCurrentRow(i + 1);
}

void TEditWMSLayerForm::WMSSetProjectBtnClick() { TakeProjectionChoice(ChooseProjection, ProjectId, ProjectEdit); }

void TEditWMSLayerForm::TranspColorShapeMouseDown()
{
    // The chooser works on a copy, so whatever it writes before being cancelled does not reach
    // TranspColor.
    int c = TranspColor;
    if (ChooseColor && ChooseColor(c)) {
        TranspColor = c;
        ShowColor();
    }
}

QJsonObject TEditWMSLayerForm::ParamsFromControls() const
{
    // Text that is not a number would give a size of 0 here, so OkBtnClick validates it
    // beforehand.
    QJsonObject o{{QStringLiteral("IsTransp"), TranspCB->isChecked()},
                  {QStringLiteral("TransColor"), TranspColor},
                  {QStringLiteral("Version"), WMSServerParams.Version},
                  {QStringLiteral("Url"), UrlEdit->text()},
                  {QStringLiteral("Format"), FormatCB->currentIndex()},
                  {QStringLiteral("Size"), SizeEdit->text().trimmed().toInt()},
                  {QStringLiteral("Proj"), ProjectId},
                  {QStringLiteral("ProjCap"), ProjectEdit->text()}};
    QJsonArray use;
    for (int i = 0; i < UseLayersLB->count(); ++i) {
        const QListWidgetItem *it = UseLayersLB->item(i);
        const QString name = it->data(kNameRole).toString();
        const QTreeWidgetItem *n = FindNode(name);
        // The style from the server's current list wins over the one kept with the item. The kept
        // one is used when the tree has no such layer, for example after a failed read, so saving
        // offline does not lose it.
        use.append(QJsonObject{{QStringLiteral("Name"), name},
                               {QStringLiteral("Style"), n ? n->data(0, kStyleRole).toString() : it->data(kStyleRole).toString()}});
    }
    // With nothing chosen the key is left out; ShowParams reads a missing key as an empty array,
    // so the list comes back empty.
    if (!use.isEmpty())
        o.insert(QStringLiteral("UseLayers"), use);
    return o;
}

void TEditWMSLayerForm::OkBtnClick()
{
    bool ok = false;
    const int size = SizeEdit->text().trimmed().toInt(&ok);
    // Both limits are allowed: 16 and 4096 pass, 15 and 4097 do not. Empty text or "256.5" fails
    // the conversion and is caught by ok.
    if (!ok || size < 16 || size > 4096) {
        ShowMessage(QStringLiteral("Размер блока должен быть целым числом от 16 до 4096."));
        SizeEdit->setFocus();
        return;
    }
    // If saving fails the dialog stays open with its entries, so the user can try again.
    if (StoreLayerParams(Id, ParamsFromControls()))
        done(mrYes);
}
