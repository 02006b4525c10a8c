/*
 * Edits a valve, above all its opening, which is held as whole per cent in the slider and as a
 * fraction in the Step column. Slider and edit mirror each other; the slider's value is what gets
 * checked, stored and drawn. OldStep is the reference for a change: set on load, compared by
 * CheckOwn and WriteOwn, and moved on by SavedOwn, which therefore has to run after both.
 */
#include "internal_schemes/cards/TKS_Zad_Passport.h"
#include "cards/common/ValveSideFrame.h"
#include "cards/common/VLPassportForm.h"
#include "internal_schemes/elements/ThermalElements.h"
#include "platform/ClientDataSet.h"
#include "refbooks/RefBooks.h"
#include "shell/ArmSwitchEvent.h"
#include "shell/Globals.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>

TTKS_ZadForm::TTKS_ZadForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    setWindowTitle(QStringLiteral("Запорная арматура"));
    IsWorkPCB = new QCheckBox(QStringLiteral("Рабочая"), MainPanel);
    MainLayout->addRow(IsWorkPCB);
    Side = new TValveSideFrame(MainPanel);
    Side->SetupCheck->setChecked(true);
    auto *opening = new QWidget(Side);
    auto *h = new QHBoxLayout(opening);
    h->setContentsMargins(0, 0, 0, 0);
    StepPTB = new QSlider(Qt::Horizontal, opening);
    StepPTB->setRange(0, 100);
    StepPTB->setTickInterval(5);
    StepPTB->setPageStep(1);
    StepPTB->setTickPosition(QSlider::TicksBelow);
    StepPEdit = new QLineEdit(opening);
    TVLPassportForm::DigitsField(StepPEdit);
    StepPEdit->setMaximumWidth(50);
    h->addWidget(StepPTB, 1);
    h->addWidget(StepPEdit);
    h->addWidget(new QLabel(QStringLiteral("%"), opening));
    Side->SetStateControl(opening);
    if (auto *form = qobject_cast<QFormLayout *>(Side->layout())) {
        if (auto *label = qobject_cast<QLabel *>(form->labelForField(opening)))
            label->setText(QStringLiteral("Степень открытия"));
        form->setRowVisible(Side->SetupCheck, false);
        form->setRowVisible(Side->DateRemEdit, false);
        form->setRowVisible(Side->InfoMemo, false);
    }
    Side->Toggle(true);
    MainLayout->addRow(Side);
    connect(StepPTB, &QSlider::valueChanged, this, [this](int V) {
        // The text is rewritten only if it means another value or is empty, which leaves what is
        // being typed alone: 150 moves the slider to 100 and stays 150. Clearing the edit at 50
        // sends the slider to 0 and puts a 0 back. The mutual calls end because setValue with an
        // unchanged value emits nothing.
        if (StepOf(StepPEdit->text()) != V || StepPEdit->text().isEmpty())
            StepPEdit->setText(QString::number(V));
    });
    connect(StepPEdit, &QLineEdit::textChanged, this, [this](const QString &T) { StepPTB->setValue(StepOf(T)); });
    connect(Side->ArmBtn, &QToolButton::clicked, this, [this] { MarkaBtnClick(); });
    connect(Side->MarkaCBox, &QComboBox::currentIndexChanged, this, [this] { Side->SetMarkaParam(Side->MarkaId()); });
    Bind(IsWorkPCB, false, QStringLiteral("IsWork"), TCardFieldKind::Check, QStringLiteral("Рабочая"));
    Bind(Side->DiamEdit, false, QStringLiteral("Diam"), TCardFieldKind::Float, QStringLiteral("Диаметр, мм"));
    Bind(Side->DateEdit, false, QStringLiteral("DataSetup"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(Side->PrisoedCBox, false, QStringLiteral("Prisoed"), TCardFieldKind::List, QStringLiteral("Присоединение"));
    Bind(Side->MarkaCBox, false, QStringLiteral("Marka"), TCardFieldKind::List, QStringLiteral("Марка"));
}

int TTKS_ZadForm::StepOf(const QString &Text)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    // Text too large for an int fails the conversion and gives 0, not 100; so does 45.5.
    if (!ok || v < 0)
        return 0;
    return v > 100 ? 100 : v;
}

void TTKS_ZadForm::LoadOwn(TClientDataSet &Kind)
{
    const TField *step = Kind.FindField(u"Step");
    // The stored fraction in per cent, halves to the even neighbour.
    const int pos = step && !step->IsNull() ? int(std::nearbyint(step->AsFloat() * 100)) : 100;
    // 0.125 becomes 12.5 and then 12, 0.375 becomes 38. No stored step counts as fully open.
    StepPTB->setValue(std::clamp(pos, 0, 100));
    // Written outright because a slider already at the value sends no signal; a stored 0 could
    // leave the edit empty.
    StepPEdit->setText(QString::number(StepPTB->value()));
    // Taken after the clamp, so a stored value out of range isn't seen as a change by itself.
    OldStep = StepPTB->value();
    // The type list is filled after the bound load: the stored id chosen by id.
    const TField *marka = Kind.FindField(u"Marka");
    TValveSideFrame::LoadMarks(*Side, marka && !marka->IsNull() ? marka->AsInteger() : 0);
    MarkLoaded(Side->MarkaCBox);
}

void TTKS_ZadForm::MarkaBtnClick()
{
    EditRefBookList(QStringLiteral("TArmForm"), this, Side->MarkaCBox, QStringLiteral("Не задано"));
    if (Side->MarkaCBox->currentIndex() < 0)
        Side->MarkaCBox->setCurrentIndex(0);
    // Repeated even for an unchanged type, whose properties may have been edited in the book
    // without the list's index moving.
    Side->SetMarkaParam(Side->MarkaId());
}

bool TTKS_ZadForm::CheckOwn()
{
    const int now = StepPTB->value();
    if (!IsARMJournal || now == OldStep)
        return true;
    TArmSwitchEvent e;
    e.IdArm = Id;
    e.IdTK = IdParent;
    e.IdObject = IdObject;
    e.InSchem = true;
    e.OldSost = OldStep;
    e.NewSost = now;
    return RecordArmSwitchEvent(e);
}

void TTKS_ZadForm::WriteOwn(TClientDataSet &Kind, const std::function<void()> &Edit)
{
    if (StepPTB->value() == OldStep)
        return;
    Edit();
    Kind.FieldByName(u"Step").SetAsFloat(StepPTB->value() / 100.0);
}

void TTKS_ZadForm::SavedOwn()
{
    // Without this, a second save from the open card would record and write the same switch again.
    OldStep = StepPTB->value();
}

void TTKS_ZadForm::UpdateElement()
{
    if (auto *valve = dynamic_cast<TGostStepHolder *>(Element))
        valve->SetStep(StepPTB->value() / 100.0);
}
