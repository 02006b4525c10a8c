/*
 * Shows the electric line a section belongs to and lets the user pick another or clear it. The
 * card keeps two ids, the one on the screen and the one last loaded or saved; the buttons change
 * only the first, and a save writes IdLine only when the two differ. The edit is read only, so its
 * text changes only together with the id.
 */
#include "internal_schemes/cards/EL_Line_Passport.h"
#include "cards/common/ElemCardForm.h"
#include "cards/electric/lines/ElectricLinesSprForm.h"
#include "internal_schemes/cards/EL_Passports.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/server/ClientDataModul.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <memory>

TEl_Line_PasspForm::TEl_Line_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    SetUpElectricCard(*this, QStringLiteral("Участок электролинии"));
    // The section has no name of its own here.
    HasNameEdit = false;
    NameEdit->setVisible(false);
    // The form layout keeps the caption as a separate widget, so hiding the edit alone would leave
    // its label on the card.
    if (QWidget *label = MainLayout->labelForField(NameEdit))
        label->setVisible(false);
    LineEdit = new QLineEdit(MainPanel);
    LineEdit->setObjectName(QStringLiteral("LineEdit"));
    LineEdit->setReadOnly(true);
    GetLineBtn = new QToolButton(MainPanel);
    GetLineBtn->setText(QStringLiteral("..."));
    GetLineBtn->setToolTip(QStringLiteral("Выбрать из справочника воздушных линий "));
    DelLineSB = new QToolButton(MainPanel);
    DelLineSB->setText(QStringLiteral("X"));
    DelLineSB->setToolTip(QStringLiteral("Удалить принадлежность к указанной воздушной линии"));
    auto *row = new QWidget(MainPanel);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(LineEdit, 1);
    h->addWidget(GetLineBtn);
    h->addWidget(DelLineSB);
    MainLayout->addRow(QStringLiteral("Электролиния"), row);
    // Opening the book may throw, so the call goes through the error wrapper; clearing only
    // touches the card's own state and needs none.
    connect(GetLineBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { GetLineBtnClick(); }); });
    connect(DelLineSB, &QToolButton::clicked, this, [this] { DelLineSBClick(); });
}

void TEl_Line_PasspForm::LoadOwn(TClientDataSet &)
{
    // No query is asked for here: the shared dataset must already be set to the line's row when
    // this step runs. Closing it first makes Open read afresh, and the closer releases it on every
    // way out, an exception included.
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    dop.Open();
    TCloseOnExit closer{dop};
    // No row means no line, kept as -1, the same value the clear button sets.
    fLineId = dop.IsEmpty() ? -1 : dop.FieldByName(u"IdLine").AsInteger();
    LineEdit->setText(dop.IsEmpty() ? QString() : dop.FieldByName(u"LineCap").AsString());
    fLoadedLineId = fLineId;
}

void TEl_Line_PasspForm::GetLineBtnClick()
{
    auto book = std::make_unique<TElectricLinesSprForm>(this);
    book->SetIsGetMode(true);
    // Hands the book the present line, which may be a choice not yet saved.
    book->SetIdRec(fLineId);
    // 1 is QDialog::Accepted; after any other result the id and the text stay as they were.
    if (book->exec() == 1) {
        fLineId = book->IdRec();
        LineEdit->setText(book->CapRec);
    }
    // The book is destroyed before the card is shown and raised, so the card ends up in front.
    book.reset();
    show();
    raise();
}

void TEl_Line_PasspForm::DelLineSBClick()
{
    fLineId = -1;
    LineEdit->clear();
}

void TEl_Line_PasspForm::WriteOwn(TClientDataSet &Kind, const std::function<void()> &Edit)
{
    // With 12 loaded, clearing gives -1 and is written; picking 15 and then 12 again leaves
    // nothing to write, and the row is not put in edit.
    if (fLineId == fLoadedLineId)
        return;
    Edit();
    Kind.FieldByName(u"IdLine").SetAsInteger(fLineId);
}

void TEl_Line_PasspForm::SavedOwn()
{
    // The card may stay open after a save. If 12 was loaded and 15 saved, going back to 12 must
    // count as a change, which it would not if 12 were still the loaded id.
    fLoadedLineId = fLineId;
}
