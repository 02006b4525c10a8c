/*
 * Edits two shared settings, the marks in SelObjects and SelectInKonturOnly, and runs bulk
 * selections over the marked types. Ticks go straight into the shared settings, so closing the
 * dialog by any route keeps them. List row i stands for SelObjects[i], and the handlers depend on
 * that order holding while the dialog is open. The three selection buttons go through
 * SelectOverMarkedTypes and differ in the condition they require and the array method they pass.
 */
#include "schematic/SelObj.h"
#include "layers/VLLayers.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/MainHooks.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

// Clears the selection, then selects by Select in every selectable type that has an array.
void SelectOverMarkedTypes(bool Allowed, const std::function<void(TSchemObjectsArr &)> &Select)
{
    if (!ObjectsManadger)
        return;
    // Cleared before Allowed is looked at, so a button pressed without an active layer or contour
    // leaves the old selection dropped and selects nothing new.
    ObjectsManadger->CancelObjSelection();
    if (!Allowed)
        return;
    // Type 0 is left out. A type is also passed over when it has no array or when GetSelObjectsRow
    // finds no row for it.
    for (int t = 1; t < ObjTypesCount; ++t)
        if (TSchemObjectsArr *a = ObjectsManadger->Objects(TObjType(t)); a && GetSelObjectsRow(TObjType(t)))
            Select(*a);
    CallHook(MainServices.UpdateSchemWindows);
}

} // namespace

TSelObjForm::TSelObjForm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("SelObjForm"));
    setWindowTitle(QStringLiteral("Выделяемые элементы"));
    setFixedSize(323, 297);
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    SelObjCLB = new QListWidget(this);
    SelObjCLB->setObjectName(QStringLiteral("SelObjCLB"));
    top->addWidget(SelObjCLB, 1);
    auto *right = new QVBoxLayout;
    auto *marks = new QHBoxLayout;
    CheckAllSB = new QToolButton(this);
    CheckAllSB->setText(QStringLiteral("✓"));
    CheckAllSB->setToolTip(QStringLiteral("Отметить все элементы в списке"));
    UnCheckAllSB = new QToolButton(this);
    UnCheckAllSB->setText(QStringLiteral("✗"));
    UnCheckAllSB->setToolTip(QStringLiteral("Снять отметку со всех элементов в списке"));
    marks->addWidget(CheckAllSB);
    marks->addWidget(UnCheckAllSB);
    right->addLayout(marks);
    SelKonturBtn = new QPushButton(QStringLiteral("Контур"), this);
    SelKonturBtn->setToolTip(QStringLiteral("Выделить все элементы текущего контура"));
    SelLayerBtn = new QPushButton(QStringLiteral("Слой"), this);
    SelLayerBtn->setToolTip(QStringLiteral("Выделить все элементы текущего слоя"));
    SelectAllBtn = new QPushButton(QStringLiteral("Все"), this);
    SelectAllBtn->setToolTip(QStringLiteral("Выделить все видимые элементы на схеме"));
    for (QWidget *b : {static_cast<QWidget *>(SelKonturBtn), static_cast<QWidget *>(SelLayerBtn)})
        right->addWidget(b);
    right->addStretch(1);
    right->addWidget(SelectAllBtn);
    auto *panel = new QWidget(this);
    panel->setFixedWidth(78);
    panel->setLayout(right);
    top->addWidget(panel);
    v->addLayout(top, 1);
    CurKontCB = new QCheckBox(QStringLiteral("Текущий контур"), this);
    CurKontCB->setToolTip(QStringLiteral("Ручное выделение элементов только текущего контура"));
    v->addWidget(CurKontCB);
    // clicked comes only from the user, so the setChecked in FormShow does not reach this handler.
    // itemChanged also fires for changes made in code, which is why the list needs the fFilling
    // guard.
    connect(CurKontCB, &QCheckBox::clicked, this, [this] { CurKontCBClick(); });
    connect(SelObjCLB, &QListWidget::itemChanged, this, [this](QListWidgetItem *i) { SelObjCLBClickCheck(i); });
    connect(CheckAllSB, &QToolButton::clicked, this, [this] { CheckAllSBClick(); });
    connect(UnCheckAllSB, &QToolButton::clicked, this, [this] { UnCheckAllSBClick(); });
    connect(SelectAllBtn, &QPushButton::clicked, this, [this] { SelectAllBtnClick(); });
    connect(SelKonturBtn, &QPushButton::clicked, this, [this] { SelKonturBtnClick(); });
    connect(SelLayerBtn, &QPushButton::clicked, this, [this] { SelLayerBtnClick(); });
}

// The settings are shared and may change between two shows, so the controls are read from them
// again here and not in the constructor.
void TSelObjForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

void TSelObjForm::FormShow()
{
    CurKontCB->setChecked(SelectInKonturOnly);
    // Each item is already in the list when its flags and check state are set, so itemChanged
    // fires in mid-fill. Without the guard, setFlags would report a still unticked item and the
    // handler would write false over a true IsSelected before it is read for the tick.
    fFilling = true;
    SelObjCLB->clear();
    for (const TSelObjects &row : SelObjects) {
        auto *item = new QListWidgetItem(row.ObjCap, SelObjCLB);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(row.IsSelected ? Qt::Checked : Qt::Unchecked);
    }
    fFilling = false;
}

void TSelObjForm::CurKontCBClick()
{
    SelectInKonturOnly = CurKontCB->isChecked();
}

void TSelObjForm::SelObjCLBClickCheck(QListWidgetItem *Item)
{
    // row() gives -1 for an item that is not in the list; the upper bound keeps the index inside
    // SelObjects.
    const int row = SelObjCLB->row(Item);
    if (fFilling || row < 0 || row >= SelObjects.size())
        return;
    const bool on = Item->checkState() == Qt::Checked;
    SelObjects[row].IsSelected = on;
    // a type no longer selectable loses its selection at once
    if (!on && ObjectsManadger)
        if (TSchemObjectsArr *a = ObjectsManadger->Objects(SelObjects[row].ObjType)) {
            a->UnSelect(-1);
            CallHook(MainServices.UpdateSchemWindows);
        }
}

void TSelObjForm::SetAll(bool Checked)
{
    // The guard keeps the per-item handler out, so that it does not unselect and repaint once per
    // row. The marks are therefore copied to SelObjects by the second loop, and elements already
    // selected stay as they are, unlike after a single untick.
    fFilling = true;
    for (int i = 0; i < SelObjCLB->count(); ++i)
        SelObjCLB->item(i)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    fFilling = false;
    for (int i = 0; i < SelObjCLB->count() && i < SelObjects.size(); ++i)
        SelObjects[i].IsSelected = SelObjCLB->item(i)->checkState() == Qt::Checked;
}

void TSelObjForm::SelectAllBtnClick()
{
    // Needs an active layer even though the selection is not limited to it; without a layer
    // manager the condition is false.
    SelectOverMarkedTypes(LayersManadger && LayersManadger->ActiveLayerId() > 0, [](TSchemObjectsArr &a) { a.SelectAllVision(); });
}

void TSelObjForm::SelKonturBtnClick()
{
    // A missing manager gives 0, the same as no active contour, and the greater-than-zero test
    // then refuses both. The id is copied into the lambda, so all types are selected by one
    // contour.
    const int kontur = ObjectsManadger ? ObjectsManadger->ActiveKontur.Id : 0;
    SelectOverMarkedTypes(kontur > 0, [kontur](TSchemObjectsArr &a) { a.SelectByKontur(kontur); });
}

void TSelObjForm::SelLayerBtnClick()
{
    const int layer = LayersManadger ? LayersManadger->ActiveLayerId() : 0;
    SelectOverMarkedTypes(layer > 0, [layer](TSchemObjectsArr &a) { a.SelectByLayer(layer); });
}

// Accepting, rejecting and closing the window all end in done(), so FillOperObj runs once the user
// has finished, whichever way the dialog is left.
void TSelObjForm::done(int Result)
{
    if (ObjectsManadger)
        ObjectsManadger->FillOperObj();
    QDialog::done(Result);
}

// exec() returns after done(), so this repaint already sees the result of FillOperObj.
void ShowSelObjForm(QWidget *Owner)
{
    TSelObjForm f(Owner);
    f.exec();
    CallHook(MainServices.UpdateSchemWindows);
}
