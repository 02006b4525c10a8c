/*
 * Edits one valve: whether it is installed, its state, catalogue mark, diameter, connection, dates
 * and notes. LoadMarks fills the mark list and selects the stored mark, SetMarkaParam shows that
 * mark's catalogue data, and Toggle shows or hides the inputs by the installation check. The
 * catalogue reads borrow the shared dataset cdsPotrSystem and close whatever was open in it, so a
 * caller must be done with its rows first.
 */
#include "cards/common/ValveSideFrame.h"
#include "cards/common/ElemCardForm.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

TValveSideFrame::TValveSideFrame(QWidget *Parent) : QWidget(Parent)
{
    fLayout = new QFormLayout(this);
    SetupCheck = new QCheckBox(QStringLiteral("Установка"), this);
    fLayout->addRow(SetupCheck);
    StateCBox = new QComboBox(this);
    StateCBox->addItems({QStringLiteral("откр"), QStringLiteral("закр")});
    // fState names whichever control currently stands in the state row; SetStateControl may
    // replace the combo box, so other methods go through fState.
    fState = StateCBox;
    fLayout->addRow(QStringLiteral("Состояние"), StateCBox);
    auto *marka = new QWidget(this);
    auto *markaRow = new QHBoxLayout(marka);
    markaRow->setContentsMargins(0, 0, 0, 0);
    MarkaCBox = new QComboBox(marka);
    ArmBtn = new QToolButton(marka);
    ArmBtn->setText(QStringLiteral("..."));
    ArmBtn->setToolTip(QStringLiteral("Редактирование перечня арматуры"));
    markaRow->addWidget(MarkaCBox, 1);
    markaRow->addWidget(ArmBtn);
    fLayout->addRow(QStringLiteral("Марка"), marka);
    auto valueLabel = [this](const QString &Caption) {
        auto *l = new QLabel(QStringLiteral("-"), this);
        fLayout->addRow(Caption, l);
        return l;
    };
    MatLab = valueLabel(QStringLiteral("Материал:"));
    GostLab = valueLabel(QStringLiteral("Обозначение по ГОСТ:"));
    PrisoedLab = valueLabel(QStringLiteral("Присоединение:"));
    SoprLab = valueLabel(QStringLiteral("Сопротивление:"));
    DiamEdit = new QLineEdit(this);
    TVLPassportForm::DigitsField(DiamEdit);
    fLayout->addRow(QStringLiteral("Диаметр, мм"), DiamEdit);
    PrisoedCBox = new QComboBox(this);
    const QStringList kinds{QStringLiteral("???"), QStringLiteral("фланцевое"), QStringLiteral("муфтовое"), QStringLiteral("приварное")};
    // Each item's data is its position, 0 to 3, and PrisoedText reads the same codes. A new kind
    // belongs at the end of both, or the existing codes change meaning.
    for (int i = 0; i < kinds.size(); ++i)
        PrisoedCBox->addItem(kinds[i], i);
    fLayout->addRow(QStringLiteral("Присоединение"), PrisoedCBox);
    DateEdit = new QLineEdit(this);
    DateRemEdit = new QLineEdit(this);
    CardDateEdit(DateEdit);
    CardDateEdit(DateRemEdit);
    fLayout->addRow(QStringLiteral("Дата установки"), DateEdit);
    fLayout->addRow(QStringLiteral("Дата посл. ремонта"), DateRemEdit);
    InfoMemo = new QPlainTextEdit(this);
    fLayout->addRow(QStringLiteral("Дополнительная информация"), InfoMemo);
    // Runs after the last row is added, so that every caption is caught. Row 0 is skipped: it
    // holds the installation check itself, which has to stay usable.
    for (int r = 1; r < fLayout->rowCount(); ++r)
        if (QLayoutItem *item = fLayout->itemAt(r, QFormLayout::LabelRole); item && item->widget())
            fCaptions << item->widget();
    // activated fires on the user's choice only, not on setCurrentIndex. Filling the list
    // therefore causes no server calls, and LoadMarks calls SetMarkaParam itself.
    connect(MarkaCBox, &QComboBox::activated, this, [this] { SetMarkaParam(MarkaId()); });
}

QList<QWidget *> TValveSideFrame::Inputs() const
{
    // The list is built anew on each call, so it holds the present state control. ArmBtn is left
    // out because Toggle enables or disables it rather than hiding it.
    return {MarkaCBox, MatLab, GostLab, PrisoedLab, SoprLab, DiamEdit, PrisoedCBox, DateEdit, DateRemEdit, InfoMemo, fState};
}

void TValveSideFrame::Toggle(bool CatalogueAllowed)
{
    const bool on = SetupCheck->isChecked();
    // Captions stay in place and are only greyed while their inputs are hidden. The state caption
    // is the exception: it is hidden and shown together with its control.
    for (QWidget *w : fCaptions)
        if (w != fLayout->labelForField(fState))
            w->setEnabled(on);
    for (QWidget *w : Inputs())
        w->setVisible(on);
    if (QWidget *stateCaption = fLayout->labelForField(fState))
        stateCaption->setVisible(on);
    // The catalogue button needs all three: an installed valve, the caller's permission and no
    // access denial recorded for the button.
    ArmBtn->setEnabled(on && CatalogueAllowed && !TElemCardForm::AccessDenied(ArmBtn));
}

int TValveSideFrame::MarkaId() const
{
    // No selection and the "Не задано" item both give 0, which SetMarkaParam takes as no mark.
    return MarkaCBox->currentIndex() < 0 ? 0 : MarkaCBox->currentData().toInt();
}

void TValveSideFrame::SetStateControl(QWidget *Control)
{
    if (!Control || Control == fState)
        return;
    // The row is looked up while the old control is still in the layout; after removeWidget its
    // position could no longer be found.
    const int row = [&] {
        int r = -1;
        QFormLayout::ItemRole role;
        fLayout->getWidgetPosition(fState, &r, &role);
        return r;
    }();
    Control->setParent(this);
    // The row's field cell is freed first: a form layout places nothing over an occupied cell.
    fLayout->removeWidget(fState);
    fLayout->setWidget(row, QFormLayout::FieldRole, Control);
    // The combo box stays alive as a child of the frame. Once fState points elsewhere Inputs no
    // longer lists it, so Toggle does not bring it back.
    StateCBox->hide();
    fState = Control;
}

QString TValveSideFrame::PrisoedText(int Code)
{
    // Takes the codes of the connection combo box, with a shorter text for code 1; a code outside
    // 0 to 3 gives the same dash as an empty value.
    switch (Code) {
    case 0: return QStringLiteral("???");
    case 1: return QStringLiteral("фланц.");
    case 2: return QStringLiteral("муфтовое");
    case 3: return QStringLiteral("приварное");
    default: return QStringLiteral("-");
    }
}

void TValveSideFrame::SetMarkaParam(int Id)
{
    // The dashes are set first, so each early return below leaves them instead of the previous
    // mark's data.
    for (QLabel *l : {MatLab, GostLab, PrisoedLab, SoprLab})
        l->setText(QStringLiteral("-"));
    if (Id <= 0)
        return;
    TClientDataSet &ds = DM->cdsPotrSystem;
    ds.Close();
    DM->AppServer(QStringLiteral("Armatura"), {Id, 3});
    ds.Open();
    TCloseOnExit closer{ds};
    // Anything but exactly one record counts as an unknown mark and keeps the dashes.
    if (ds.RecordCount() != 1)
        return;
    MatLab->setText(ds.FieldByName("Cap").AsString());
    GostLab->setText(ds.FieldByName("Gost").AsString());
    PrisoedLab->setText(PrisoedText(ds.FieldByName("Prisoed").AsInteger()));
    SoprLab->setText(ds.FieldByName("Sopr").AsString());
}

void TValveSideFrame::LoadMarks(TValveSideFrame &Side, int Marka)
{
    Side.MarkaCBox->clear();
    Side.MarkaCBox->addItem(QStringLiteral("Не задано"), 0);
    // Index 0 is "Не задано", which stays selected when Marka is not in the catalogue. With
    // catalogue ids 5 and 9 and Marka 9, the list has 3 items after 9 is added, so sel becomes 2.
    int sel = 0;
    {
        TClientDataSet &ds = DM->cdsPotrSystem;
        ds.Close();
        DM->AppServer(QStringLiteral("Armatura"), {0, 1});
        ds.Open();
        // The inner block ends before SetMarkaParam is called, because that method opens the same
        // dataset again for its own read.
        TCloseOnExit closer{ds};
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int id = ds.FieldByName("Id").AsInteger();
            Side.MarkaCBox->addItem(ds.FieldByName("Cap").AsString(), id);
            if (id == Marka)
                sel = Side.MarkaCBox->count() - 1;
        }
    }
    Side.MarkaCBox->setCurrentIndex(sel);
    Side.SetMarkaParam(Side.MarkaId());
}

void TValveSideFrame::LoadMarks(TValveSideFrame &Supply, TValveSideFrame &Return, int MarkaP, int MarkaO)
{
    LoadMarks(Supply, MarkaP);
    Return.MarkaCBox->clear();
    // The return side copies the supply side's items with their ids, which saves reading the
    // catalogue a second time.
    for (int i = 0; i < Supply.MarkaCBox->count(); ++i)
        Return.MarkaCBox->addItem(Supply.MarkaCBox->itemText(i), Supply.MarkaCBox->itemData(i));
    // findData gives -1 for a mark that is not listed; max turns that into 0, the "Не задано"
    // item.
    Return.MarkaCBox->setCurrentIndex(std::max(0, Return.MarkaCBox->findData(MarkaO)));
    Return.SetMarkaParam(Return.MarkaId());
}
