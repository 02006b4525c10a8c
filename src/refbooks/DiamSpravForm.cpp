/*
 * Shows pipe materials in an upper grid and the diameter rows of the focused material in a lower
 * one. Both grids are filled through CallUchDiametrs and the same dataset, DM->cdsSpisok. Focus
 * drives the flow: a change in the upper grid stores the material's id in ValuesTag and refills
 * the lower grid, and each fill ends by bringing the buttons into line with the focused row.
 * Adding and editing go through modal dialogs, and an accepted dialog is followed by a refill.
 * Acc, read once in the constructor, decides whether anything may be changed.
 */
#include "refbooks/DiamSpravForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "refbooks/DiamValuesEditForm.h"
#include "refbooks/MaterialDiamEditForm.h"
#include "refbooks/PipeBookCalls.h"
#include "refbooks/RefBookForm.h"
#include "refbooks/RefBookGridFill.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// Built once on first use. The grid's set-up and every fill take this same list, so headings and
// values cannot get out of step.
const QVector<TRefColumn> &MaterialColumns()
{
    static const QVector<TRefColumn> c{{QStringLiteral("Наименование"), 200, QStringLiteral("Caption")},
                                       {QStringLiteral("Шероховатость, мм"), 100, QStringLiteral("Sher"), TRefColKind::Float},
                                       {QStringLiteral("Максимальная температура, С"), 110, QStringLiteral("MaxTemp"), TRefColKind::Float},
                                       {QStringLiteral("А2"), 70, QStringLiteral("A2"), TRefColKind::Float},
                                       {QStringLiteral("Скорость коррозии, мм/год"), 110, QStringLiteral("KorVelocity"), TRefColKind::Float},
                                       {QStringLiteral("Примечание"), 200, QStringLiteral("Prim")}};
    return c;
}

const QVector<TRefColumn> &DiamColumns()
{
    static const QVector<TRefColumn> c = [] {
        QVector<TRefColumn> out{{QStringLiteral("Условный проход, мм"), 90, QStringLiteral("DiamU"), TRefColKind::Float},
                                {QStringLiteral("Наружный диаметр по изоляции, мм"), 110, QStringLiteral("DiamIsol"), TRefColKind::Float},
                                {QStringLiteral("Наружный диаметр, мм"), 90, QStringLiteral("DiamN"), TRefColKind::Float},
                                {QStringLiteral("Внутренний диаметр, мм"), 90, QStringLiteral("DiamV"), TRefColKind::Float},
                                {QStringLiteral("Эквивалентный диаметр, мм"), 100, QStringLiteral("DiamE"), TRefColKind::Float},
                                {QStringLiteral("Толщина стенки, мм"), 90, QStringLiteral("Stenka"), TRefColKind::Float},
                                {QStringLiteral("Площадь попер. сечения в свету, м2"), 120, QStringLiteral("SechenieF"), TRefColKind::Float},
                                {QStringLiteral("H/D"), 60, QStringLiteral("HD"), TRefColKind::Float}};
        // Starts at 1 so that the first column, the nominal bore, keeps its default alignment
        // while the other numbers line up on the right.
        for (int i = 1; i < out.size(); ++i)
            out[i].Align = Qt::AlignRight | Qt::AlignVCenter;
        return out;
    }();
    return c;
}

// Auto-default is switched off because the form is a QDialog, where Enter could otherwise press
// one of these buttons, a delete button included.
QPushButton *BookButton(QWidget *Parent, const QString &Text, const QString &Hint, const char *Name)
{
    auto *b = new QPushButton(Text, Parent);
    b->setToolTip(Hint);
    b->setObjectName(QString::fromLatin1(Name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

TDiamSpravForm::TDiamSpravForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("DiamSpravForm"));
    setWindowTitle(QStringLiteral("Диаметры труб"));
    // An MDI child inside the main window, not a window of its own.
    setWindowFlags(Qt::Widget);
    // Closing destroys the form, so a pointer to it kept elsewhere is no good after that.
    setAttribute(Qt::WA_DeleteOnClose);
    const QString refresh = QStringLiteral("Обновить содержимое таблицы");
    auto *materials = new QGroupBox(QStringLiteral("Материалы трубопроводов"), this);
    MaterialsVST = new TTreeGrid(materials);
    MaterialsVST->setObjectName(QStringLiteral("MaterialsVST"));
    SetUpRefBookGrid(MaterialsVST, MaterialColumns());
    AddTypeBtn = BookButton(materials, QStringLiteral("Новый"), QStringLiteral("Добавить новую запись"), "AddTypeBtn");
    EditTypeBtn = BookButton(materials, QStringLiteral("Редактировать"), QStringLiteral("Редактировать текущую запись"), "EditTypeBtn");
    DeleteTypeBtn = BookButton(materials, QStringLiteral("Удалить"), QStringLiteral("Удалить текущую запись"), "DeleteTypeBtn");
    RefreshTypesBtn = BookButton(materials, QStringLiteral("Обновить"), refresh, "RefreshTypesBtn");
    auto *ml = new QHBoxLayout(materials);
    ml->addWidget(MaterialsVST, 1);
    auto *mb = new QVBoxLayout;
    for (QPushButton *b : {AddTypeBtn, EditTypeBtn, DeleteTypeBtn, RefreshTypesBtn})
        mb->addWidget(b);
    mb->addStretch();
    ml->addLayout(mb);

    ParamsGBox = new QGroupBox(QStringLiteral("Параметры трубопроводов"), this);
    ParamsGBox->setObjectName(QStringLiteral("ParamsGBox"));
    ValuesVST = new TTreeGrid(ParamsGBox);
    ValuesVST->setObjectName(QStringLiteral("ValuesVST"));
    SetUpRefBookGrid(ValuesVST, DiamColumns());
    AddParamBtn = BookButton(ParamsGBox, QStringLiteral("Новый"), QStringLiteral("Добавить новую запись"), "AddParamBtn");
    EditParamBtn = BookButton(ParamsGBox, QStringLiteral("Редактировать"), QStringLiteral("Редактировать текущую запись"), "EditParamBtn");
    DeleteParamBtn = BookButton(ParamsGBox, QStringLiteral("Удалить"), QStringLiteral("Удалить текущую запись"), "DeleteParamBtn");
    ParamsRefreshSB = BookButton(ParamsGBox, QStringLiteral("Обновить"), refresh, "ParamsRefreshSB");
    auto *vl = new QHBoxLayout(ParamsGBox);
    vl->addWidget(ValuesVST, 1);
    auto *vb = new QVBoxLayout;
    for (QPushButton *b : {AddParamBtn, EditParamBtn, DeleteParamBtn, ParamsRefreshSB})
        vb->addWidget(b);
    vb->addStretch();
    vl->addLayout(vb);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(materials);
    split->addWidget(ParamsGBox);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(split);
    resize(900, 600);

    // Takes handlers without arguments, which lets the refresh buttons call FillMaterials and
    // FillValues directly. Every button handler runs inside RunShowingErrors; wire a new button
    // here to keep that so.
    const auto wire = [this](QPushButton *b, void (TDiamSpravForm::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] { RunShowingErrors([this, f] { (this->*f)(); }); });
    };
    wire(AddTypeBtn, &TDiamSpravForm::AddTypeBtnClick);
    wire(EditTypeBtn, &TDiamSpravForm::EditTypeBtnClick);
    wire(DeleteTypeBtn, &TDiamSpravForm::DeleteTypeBtnClick);
    wire(RefreshTypesBtn, &TDiamSpravForm::FillMaterials);
    wire(AddParamBtn, &TDiamSpravForm::AddParamBtnClick);
    wire(EditParamBtn, &TDiamSpravForm::EditParamBtnClick);
    wire(DeleteParamBtn, &TDiamSpravForm::DeleteParamBtnClick);
    wire(ParamsRefreshSB, &TDiamSpravForm::FillValues);
    MaterialsVST->OnFocusChanged = [this](TTreeNode *n) { RunShowingErrors([this, n] { MaterialsFocusChanged(n); }); };
    ValuesVST->OnFocusChanged = [this](TTreeNode *n) { ValuesFocusChanged(n); };
    // A double click does not pass through the edit button, so it works even while that button is
    // disabled. That is why the edit handlers test Acc and the focused row themselves.
    MaterialsVST->OnDblClick = [this](const TTreeHitInfo &) { RunShowingErrors([this] { EditTypeBtnClick(); }); };
    ValuesVST->OnDblClick = [this](const TTreeHitInfo &) { RunShowingErrors([this] { EditParamBtnClick(); }); };

    // Only the exact value 2 gives the right to change; any other leaves the form for viewing. The
    // two refresh buttons are left out of the list below, so reloading works either way.
    Acc = GetAccType(QStringLiteral("Spravochnik_Diams"), 0) == 2;
    for (QPushButton *b : {AddTypeBtn, EditTypeBtn, DeleteTypeBtn, AddParamBtn, EditParamBtn, DeleteParamBtn})
        b->setEnabled(Acc);
}

// Qt sends a show event each time the window reappears, but the data is loaded on the first one
// only. The flag is set before loading, so another show event arriving meanwhile does not start a
// second load.
void TDiamSpravForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    RunShowingErrors([this] { FormShow(); });
}

void TDiamSpravForm::FormShow()
{
    FillMaterials();
}

// With no materials the whole lower group is disabled, since a diameter row needs a material to
// belong to. The closing call passes on the focused node, or null for an empty list, so the
// buttons and the lower grid follow the new contents.
void TDiamSpravForm::FillMaterials()
{
    const int rows = FillRefBookGrid(MaterialsVST, MaterialColumns(), DM->cdsSpisok, [] { CallUchDiametrs(0, 0, 1); });
    ParamsGBox->setEnabled(rows > 0);
    MaterialsFocusChanged(MaterialsVST->FocusedNode());
}

// Skips the server call when the lower grid already holds this material's rows. With ValuesTag 7
// and rows shown, focusing material 7 again changes nothing, while focusing 9 stores 9 and
// refills. A material whose grid is empty is asked for again each time, and a null node gives tag
// 0, which makes FillValues clear the grid.
void TDiamSpravForm::MaterialsFocusChanged(TTreeNode *Node)
{
    EditTypeBtn->setEnabled(Node && Acc);
    DeleteTypeBtn->setEnabled(Node && Acc);
    const int tag = Node ? Node->Id : 0;
    if (tag == ValuesTag && tag > 0 && ValuesVST->TopCount() > 0)
        return;
    ValuesTag = tag;
    FillValues();
}

// Reloads unconditionally for the material in ValuesTag, so it also serves the refresh button and
// the handlers that changed a row. Without a material it empties the grid and makes no server
// call.
void TDiamSpravForm::FillValues()
{
    if (ValuesTag <= 0) {
        ValuesVST->Clear();
        ValuesFocusChanged(nullptr);
        return;
    }
    const int tag = ValuesTag;
    FillRefBookGrid(ValuesVST, DiamColumns(), DM->cdsSpisok, [tag] { CallUchDiametrs(0, tag, 11); });
    ValuesFocusChanged(ValuesVST->FocusedNode());
}

// Adding needs no focused row, so its button depends on Acc alone. It still stays grey when there
// are no materials, because Qt keeps a child disabled while its group box is disabled.
void TDiamSpravForm::ValuesFocusChanged(TTreeNode *Node)
{
    EditParamBtn->setEnabled(Node && Acc);
    DeleteParamBtn->setEnabled(Node && Acc);
    AddParamBtn->setEnabled(Acc);
}

void TDiamSpravForm::AddTypeBtnClick()
{
    if (!Acc)
        return;
    TMaterialDiamEditForm d(this);
    d.setWindowTitle(QStringLiteral("Новая запись"));
    if (d.exec() == QDialog::Accepted) {
        FillMaterials();
        // After acceptance d.Id is taken as the new record's id and looked up in the refilled
        // grid. If it is not found, the focus stays where the fill left it.
        if (TTreeNode *n = MaterialsVST->FindById(d.Id))
            MaterialsVST->SetFocusedNode(n);
    }
}

void TDiamSpravForm::EditTypeBtnClick()
{
    TTreeNode *n = MaterialsVST->FocusedNode();
    if (!n || !Acc)
        return;
    TMaterialDiamEditForm d(this);
    d.setWindowTitle(QStringLiteral("Редактирование"));
    // The id must be set before exec: it tells the dialog which record to edit, and
    // AddTypeBtnClick leaves it unset for a new one.
    d.Id = n->Id;
    if (d.exec() == QDialog::Accepted)
        FillMaterials();
}

void TDiamSpravForm::DeleteTypeBtnClick()
{
    TTreeNode *n = MaterialsVST->FocusedNode();
    if (!n || !Acc)
        return;
    // The id is copied before the question, so the server call does not depend on the node still
    // existing once the answer comes.
    const int id = n->Id;
    if (!ShowRequest(QStringLiteral("Удаление текущей записи. Будут удалены и принадлежащие ей таблицы!!! Продолжить?"), true, true))
        return;
    // Zero means the material was deleted and the list is reloaded; the focus then lands on
    // another material or none, and the lower grid follows. Any other result is reported as "in
    // use", and the list is left as it is.
    if (CallUchDiametrs(id, 0, 5).toInt() == 0)
        FillMaterials();
    else
        ShowMessage(QStringLiteral("Данный материал используется! Удаление не возможно!"));
}

// ValuesTag goes to the dialog as IdTab and ties the new row to the material on display, so
// without a material there is nothing to add to.
void TDiamSpravForm::AddParamBtnClick()
{
    if (ValuesTag <= 0 || !Acc)
        return;
    TDiamValuesEditForm d(this);
    d.setWindowTitle(QStringLiteral("Параметры трубопроводов - Добавление"));
    d.IdTab = ValuesTag;
    if (d.exec() == QDialog::Accepted) {
        FillValues();
        if (TTreeNode *n = ValuesVST->FindById(d.Id))
            ValuesVST->SetFocusedNode(n);
    }
}

void TDiamSpravForm::EditParamBtnClick()
{
    TTreeNode *n = ValuesVST->FocusedNode();
    if (!n || !Acc)
        return;
    TDiamValuesEditForm d(this);
    d.setWindowTitle(QStringLiteral("Параметры трубопроводов - Редактирование"));
    d.Id = n->Id;
    d.IdTab = ValuesTag;
    if (d.exec() == QDialog::Accepted)
        FillValues();
}

void TDiamSpravForm::DeleteParamBtnClick()
{
    TTreeNode *n = ValuesVST->FocusedNode();
    if (!n || !Acc)
        return;
    const int id = n->Id;
    if (!ShowRequest(QStringLiteral("Удаление текущей записи параметров трубопроводов! Продолжить?"), true, true))
        return;
    // Unlike the deletion of a material, the grid is reloaded whatever the result, after the
    // message if the row is in use.
    if (CallUchDiametrs(id, ValuesTag, 15).toInt() != 0)
        ShowMessage(QStringLiteral("Данная запись используется! Удаление не возможно!"));
    FillValues();
}

// Registers a ready-made window instead of a described book, as two linked grids need their own
// form. The factory ignores its int argument and may return a bare pointer, since the form deletes
// itself on closing. The last string equals the object name set in the constructor; keep them the
// same.
void RegisterDiamSpravBook()
{
    RegisterRefBookWindow(
        QStringLiteral("TDiamSpravForm"), [](QWidget *Owner, int) -> QDialog * { return new TDiamSpravForm(Owner); },
        QStringLiteral("DiamSpravForm"));
}
