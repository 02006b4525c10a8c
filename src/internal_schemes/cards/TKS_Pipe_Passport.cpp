/*
 * Edits a pipe: its role, supply or return side, material, diameter and hydraulic numbers, with
 * its two end nodes shown read-only. The bound fields and the supply part go through the base
 * form, while LoadOwn fills the lists that depend on reference data, materials first and then the
 * diameters of the chosen material. It also marks which choices count as loaded, so that a save
 * can tell a change from the stored state. Swapping the end nodes alters just the texts at first;
 * UpdateElement later carries it to the scheme element.
 */
#include "internal_schemes/cards/TKS_Pipe_Passport.h"
#include "cards/common/MaterDiamLists.h"
#include "internal_schemes/cards/GostPodChoice.h"
#include "internal_schemes/elements/ThermalElements.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/NumberFields.h"
#include "refbooks/PipeBookCalls.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

// Defaulted here, where the included header makes the type held by Pod complete, as unique_ptr
// needs in order to delete it.
TTKS_PipeForm::~TTKS_PipeForm() = default;

TTKS_PipeForm::TTKS_PipeForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    setWindowTitle(QStringLiteral("Трубопровод"));
    HasNameEdit = false;
    MainLayout->setRowVisible(NameEdit, false);
    NuselEdit = new QLineEdit(MainPanel);
    KuselEdit = new QLineEdit(MainPanel);
    for (QLineEdit *e : {NuselEdit, KuselEdit})
        e->setReadOnly(true);
    ChangeUselNamesBtn = new QToolButton(MainPanel);
    ChangeUselNamesBtn->setText(QStringLiteral("⇅"));
    ChangeUselNamesBtn->setToolTip(QStringLiteral("Поменять местами наименование начального и конечного узлов"));
    MainLayout->addRow(QStringLiteral("Начальный узел"), RowOf(NuselEdit, ChangeUselNamesBtn));
    MainLayout->addRow(QStringLiteral("Конечный узел"), KuselEdit);
    Pod = std::make_unique<TGostPodChoice>(MainPanel);
    PodRB = Pod->PodRB;
    ObrRB = Pod->ObrRB;
    MainLayout->addRow(QStringLiteral("Тип"), Pod->Group);
    // The base gets a bare pointer for loading and writing; the form keeps ownership through Pod.
    AddPart(Pod.get());
    TypeCB = new QComboBox(MainPanel);
    // The order is part of the data: the position serves as the item's value and is what
    // UpdateElement hands to SetTip, so "перемычка" is 1. Reordering the names would change the
    // meaning of pipes already stored.
    const char *const roles[] = {"основной", "перемычка", "байпасс", "дренаж"};
    for (int i = 0; i < 4; ++i)
        TypeCB->addItem(QString::fromUtf8(roles[i]), i);
    MainLayout->addRow(QStringLiteral("Назначение"), TypeCB);
    TipMaterCB = new QComboBox(MainPanel);
    MainLayout->addRow(QStringLiteral("Тип (материал)"), TipMaterCB);
    auto *diamLabel = new QWidget(MainPanel);
    auto *dl = new QHBoxLayout(diamLabel);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(0);
    TipDiamsLab = new QLabel(QStringLiteral("В"), diamLabel);
    TipDiamsLab->setContextMenuPolicy(Qt::CustomContextMenu);
    TipDiamsLab->setToolTip(QStringLiteral("Правая кнопка мышки - вид диаметра"));
    DiamDopParamLab = new QLabel(diamLabel);
    dl->addWidget(new QLabel(QStringLiteral("Диаметр, мм "), diamLabel));
    dl->addWidget(TipDiamsLab);
    dl->addWidget(new QLabel(QStringLiteral(" "), diamLabel));
    dl->addWidget(DiamDopParamLab);
    DiamCBox = new QComboBox(MainPanel);
    MainLayout->addRow(diamLabel, DiamCBox);
    DBEdit4 = new QLineEdit(MainPanel);
    DBEdit6 = new QLineEdit(MainPanel);
    DBEdit8 = new QLineEdit(MainPanel);
    DBEdit23 = new QLineEdit(MainPanel);
    DBEdit23->setToolTip(QStringLiteral("Доля потерь от местных сопротивлений, %"));
    const std::pair<QLineEdit *, const char *> numbers[] = {
        {DBEdit4, "Длина, м"}, {DBEdit6, "Шерох., мм"}, {DBEdit8, "СКМС"}, {DBEdit23, "Доля потерь"}};
    for (const auto &[edit, label] : numbers) {
        MakeFloatField(edit);
        MainLayout->addRow(QString::fromUtf8(label), edit);
    }
    Lists = new TMaterDiamLists(this);
    // The same -1 that LoadOwn uses for a row without a material.
    Lists->NoneId = -1;
    Lists->SetLine(0, TipMaterCB, DiamCBox, nullptr);
    Lists->SetLabels(TipDiamsLab, DiamDopParamLab);
    DiamKindMenu = new QMenu(this);
    // The position is the kind number given to SetDiamKind: choosing "Условный" passes 1.
    const char *const kinds[] = {"Внутренний", "Условный", "Наружный"};
    for (int k = 0; k < 3; ++k)
        connect(DiamKindMenu->addAction(QString::fromUtf8(kinds[k])), &QAction::triggered, this, [this, k] { SetDiamKind(k); });
    connect(TipDiamsLab, &QLabel::customContextMenuRequested, this,
            [this](const QPoint &p) { DiamKindMenu->popup(TipDiamsLab->mapToGlobal(p)); });
    // The activated signal is sent for the user's choice, not for a change made by code, so
    // filling the material list during a load does not start this handler.
    connect(TipMaterCB, &QComboBox::activated, this, [this] { TipMaterCBChange(); });
    connect(ChangeUselNamesBtn, &QToolButton::clicked, this, [this] { ChangeUselNamesBtnClick(); });
    Bind(TypeCB, false, QStringLiteral("pTip"), TCardFieldKind::List, QStringLiteral("Назначение"));
    Bind(TipMaterCB, false, QStringLiteral("IdDiamTab"), TCardFieldKind::List, QStringLiteral("Тип (материал)"));
    Bind(DiamCBox, false, QStringLiteral("IdDiam"), TCardFieldKind::List, QStringLiteral("Диаметр, мм"));
    Bind(DBEdit4, false, QStringLiteral("Dlina"), TCardFieldKind::Float, QStringLiteral("Длина, м"));
    Bind(DBEdit6, false, QStringLiteral("Sher"), TCardFieldKind::Float, QStringLiteral("Шерох., мм"));
    Bind(DBEdit8, false, QStringLiteral("Sopr"), TCardFieldKind::Float, QStringLiteral("СКМС"));
    Bind(DBEdit23, false, QStringLiteral("Dol"), TCardFieldKind::Float, QStringLiteral("Доля потерь"));
}

void TTKS_PipeForm::LoadOwn(TClientDataSet &Kind)
{
    {
        // The data set is shared through the data module. Closing it first makes Open read afresh,
        // and the closer shuts it at the end of this block, even on an exception.
        TClientDataSet &dop = DM->cdsDop;
        dop.Close();
        dop.Open();
        TCloseOnExit closer{dop};
        NuselEdit->setText(dop.IsEmpty() ? QString() : dop.FieldByName(u"NuselCod").AsString());
        KuselEdit->setText(dop.IsEmpty() ? QString() : dop.FieldByName(u"KuselCod").AsString());
    }
    // The swap takes effect on the element: a card opened by ids has none.
    ChangeUselNamesBtn->setEnabled(Element != nullptr);
    const TField *mater = Kind.FindField(u"IdDiamTab"), *diam = Kind.FindField(u"IdDiam");
    // A missing field and a null both become -1. On a new pipe with material 5 preselected, 5
    // differs from -1, so the box is not marked as loaded and the save stores 5; with 5 already
    // stored the two match and the box is marked.
    const int stored = mater && !mater->IsNull() ? mater->AsInteger() : -1;
    // Set before the materials are filled, because that list is filtered by network; without an
    // objects manager the base is 0.
    Lists->NetBase = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Base : 0;
    Lists->FillMaterials(stored, 0, true, false);
    if (stored > 0 && TipMaterCB->findData(stored) < 0) {
        // A stored material the network filter leaves out stays listed: a save must not drop it.
        TClientDataSet &ds = DM->cdsSpisok;
        ds.Close();
        CallUchDiametrs(0, 0, 1);
        ds.Open();
        TCloseOnExit closer{ds};
        if (ds.Locate(QStringLiteral("Id"), stored))
            TipMaterCB->addItem(ds.FieldByName(u"Caption").AsString(), stored);
        // If the book lacks the id as well, nothing was added, findData returns -1 and the box is
        // left without a choice.
        TipMaterCB->setCurrentIndex(TipMaterCB->findData(stored));
    }
    // A new pipe's material preselected from the last save stays a change to store.
    if (Lists->MaterialId(0) == stored)
        MarkLoaded(TipMaterCB);
    DiamCBox->setCurrentIndex(-1);
    // Must come after the material box has settled, fallback included, since the diameters listed
    // are those of the material chosen there.
    Lists->FillDiams(DiamCBox, Lists->MaterialId(0), diam && !diam->IsNull() ? diam->AsInteger() : -1, ParamSet.Tables.IspDiam);
    MarkLoaded(DiamCBox);
    if (!ViewMode)
        TipMaterCB->setFocus();
}

void TTKS_PipeForm::ChangeUselNamesBtnClick()
{
    // A toggle, not a plain set: a second click puts the names back and cancels the pending
    // reversal.
    NeedReverse = !NeedReverse;
    const QString n = NuselEdit->text();
    NuselEdit->setText(KuselEdit->text());
    KuselEdit->setText(n);
}

void TTKS_PipeForm::TipMaterCBChange()
{
    Lists->MaterialChanged(0);
}

void TTKS_PipeForm::SetDiamKind(int Kind)
{
    Lists->SetKind(Kind);
}

// An empty choice is skipped, so saving a pipe without a material does not wipe the one remembered
// for the next new pipe.
void TTKS_PipeForm::SavedOwn()
{
    // Kept with the user's settings, stored with the whole set.
    if (const int mater = Lists->MaterialId(0); mater > 0)
        ParamSet.Tables.TipTrubu = mater;
}

// Carries the card's state to the scheme element. For a card opened by ids Element is null, the
// cast gives null and nothing is done; the same happens for an element that is not a TIstok_Line.
void TTKS_PipeForm::UpdateElement()
{
    auto *line = dynamic_cast<TIstok_Line *>(Element);
    if (!line)
        return;
    line->SetIsPod(PodRB->isChecked());
    line->SetTip(TypeCB->currentIndex());
    if (NeedReverse)
        line->Reverse();
    // Cleared once applied: otherwise a second save from the same open card would turn the line
    // back.
    NeedReverse = false;
}
