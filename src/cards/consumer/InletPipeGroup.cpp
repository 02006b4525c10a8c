/*
 * Lays out one material combo above a supply row and a return row, and leaves the filling of the
 * combos to a TMaterDiamLists child. The caller sets NetBase, then calls FillMaterials and
 * FillDiams with the stored ids. When the user picks another material, TipMaterCBChange refills
 * both diameter combos through the same FillDiams. The input widgets are public, so a card reads
 * and writes them directly.
 */
#include "cards/consumer/InletPipeGroup.h"
#include "cards/common/MaterDiamLists.h"
#include "cards/common/VLPassportForm.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TInletPipeGroup::TInletPipeGroup(QWidget *Parent) : TRowRunGroupBox(QStringLiteral("Подводящий трубопровод"), Parent)
{
    setObjectName(QStringLiteral("InletPipeGroup"));
    auto *grid = new QGridLayout(this);
    TipMaterCB = new QComboBox(this);
    grid->addWidget(new QLabel(QStringLiteral("Материал"), this), 0, 0);
    grid->addWidget(TipMaterCB, 0, 1, 1, 5);
    // The column heads; the diameter head carries the kind letter and the second figure's mark.
    auto *diamHead = new QWidget(this);
    auto *dh = new QHBoxLayout(diamHead);
    dh->setContentsMargins(0, 0, 0, 0);
    dh->addWidget(new QLabel(QStringLiteral("Диам., мм "), diamHead));
    TipDiamsLab = new QLabel(QStringLiteral("В"), diamHead);
    DiamDopParamLab = new QLabel(QStringLiteral("c"), diamHead);
    dh->addWidget(TipDiamsLab);
    dh->addWidget(DiamDopParamLab);
    dh->addStretch();
    grid->addWidget(diamHead, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Длина, м"), this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Шерох., мм"), this), 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("СКМС"), this), 1, 4);
    DolLab = new QLabel(QStringLiteral("Доля потерь"), this);
    DolLab->setToolTip(QStringLiteral("Доля потерь от местных сопротивлений, %"));
    grid->addWidget(DolLab, 1, 5);
    IsPodCB = new QCheckBox(QStringLiteral("Подающий"), this);
    IsObrCB = new QCheckBox(QStringLiteral("Обратный"), this);
    IsPodCB->setStyleSheet(QStringLiteral("color: red"));
    IsObrCB->setStyleSheet(QStringLiteral("color: blue"));
    DiamPCBox = new QComboBox(this);
    DiamOCBox = new QComboBox(this);
    // Makes a line edit that has gone through FloatField, so the eight numeric edits share one
    // input rule.
    const auto edit = [this] {
        auto *e = new QLineEdit(this);
        TVLPassportForm::FloatField(e);
        return e;
    };
    DlinaPEdit = edit();
    SherPEdit = edit();
    SkmsPEdit = edit();
    DolPEdit = edit();
    DlinaOEdit = edit();
    SherOEdit = edit();
    SkmsOEdit = edit();
    DolOEdit = edit();
    int col = 0;
    // The order in the braces is the column order and must match the heads of row 1: the check box
    // takes column 0, the diameter column 1, the loss share column 5. The casts give the list a
    // single element type, which the range loop needs.
    for (QWidget *w : {static_cast<QWidget *>(IsPodCB), static_cast<QWidget *>(DiamPCBox), static_cast<QWidget *>(DlinaPEdit),
                       static_cast<QWidget *>(SherPEdit), static_cast<QWidget *>(SkmsPEdit), static_cast<QWidget *>(DolPEdit)})
        grid->addWidget(w, 2, col++);
    col = 0;
    for (QWidget *w : {static_cast<QWidget *>(IsObrCB), static_cast<QWidget *>(DiamOCBox), static_cast<QWidget *>(DlinaOEdit),
                       static_cast<QWidget *>(SherOEdit), static_cast<QWidget *>(SkmsOEdit), static_cast<QWidget *>(DolOEdit)})
        grid->addWidget(w, 3, col++);

    fLists = new TMaterDiamLists(this);
    fLists->NoneId = -1;
    fLists->SetLine(0, TipMaterCB, DiamPCBox, nullptr);
    fLists->SetLabels(TipDiamsLab, DiamDopParamLab);
    // QComboBox emits activated only for a user's choice, so setting the index from code does not
    // reset the diameters.
    connect(TipMaterCB, &QComboBox::activated, this, [this] { TipMaterCBChange(); });
}

void TInletPipeGroup::FillMaterials(int Id)
{
    // NetBase is copied here, so a new value reaches the material list only with the next
    // FillMaterials.
    fLists->NetBase = NetBase;
    fLists->FillMaterials(Id, -1, true, false);
}

void TInletPipeGroup::FillDiams(int MaterId, int IdP, int IdO)
{
    const int kind = ParamSet.Tables.IspDiam;
    DiamPCBox->setCurrentIndex(-1);
    DiamOCBox->setCurrentIndex(-1);
    fLists->FillDiams(DiamPCBox, MaterId, IdP, kind);
    fLists->FillDiams(DiamOCBox, MaterId, IdO, kind);
}

void TInletPipeGroup::TipMaterCBChange()
{
    // The old diameter ids belong to the previous material's book, so neither is carried over.
    FillDiams(MaterialId(), -1, -1);
}

void TInletPipeGroup::HideLossShares()
{
    for (QWidget *w : {static_cast<QWidget *>(DolLab), static_cast<QWidget *>(DolPEdit), static_cast<QWidget *>(DolOEdit)}) {
        w->hide();
        w->setEnabled(false);
    }
}

int TInletPipeGroup::MaterialId() const
{
    return fLists->MaterialId(0);
}
