/*
 * Ties a combo box to an integer field through the record ids carried as item data. A load reads
 * the field, refills the box and remembers what ended up chosen; a write compares the present
 * choice with that memory. After a stored save Saved must run, or the next write would compare
 * with an outdated choice.
 */
#include "internal_schemes/cards/ElRefList.h"
#include "cards/common/ElemCardForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "refbooks/RefBooks.h"
#include <QComboBox>
#include <QFormLayout>
#include <QToolButton>

TElRefList::TElRefList(QWidget *Parent, QFormLayout *Layout, const QString &Label, const QString &Book, const QString &Field, int Variant)
    : Book(Book), Field(Field), Variant(Variant)
{
    const QString hint = QStringLiteral("Редактирование списка");
    Layout->addRow(Label, CardListRow(Parent, Box, Btn, hint));
    if (!RefBookRegistered(Book)) {
        Btn->setEnabled(false);
        Btn->setToolTip(hint + QStringLiteral(" (станет доступно с модулем справочников электрических сетей)"));
    }
    QObject::connect(Btn, &QToolButton::clicked, Box, [this] { BtnClick(Box->window()); });
}

void TElRefList::FillRefList(int SelId)
{
    FillRefBookList(Book, Box, QString(), SelId, Variant);
}

void TElRefList::Load(TClientDataSet &Kind)
{
    const TField *f = Kind.FindField(Field);
    FillRefList(f && !f->IsNull() ? f->AsInteger() : -1);
    fLoaded = ChosenId();
}

int TElRefList::ChosenId() const
{
    return Box->currentIndex() >= 0 ? Box->currentData().toInt() : -1;
}

void TElRefList::Write(TClientDataSet &Kind, const std::function<void()> &Edit) const
{
    // With id 7 stored but absent from the book, the load leaves no choice, so both sides are -1
    // and the 7 stays in the row.
    if (ChosenId() == fLoaded)
        return;
    Edit();
    Kind.FieldByName(Field).SetAsInteger(ChosenId());
}

void TElRefList::Saved()
{
    fLoaded = ChosenId();
}

void TElRefList::BtnClick(QWidget *Owner)
{
    RunShowingErrors([&] { EditRefBookList(Book, Owner, Box, QString(), Variant); });
}
