/*
 * Maps a boolean field onto two radio buttons. The button group is exclusive, so the state of one
 * button settles the choice, and the load, the change test and the write all work with that single
 * value.
 */
#include "internal_schemes/cards/GostPodChoice.h"
#include "platform/ClientDataSet.h"
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

TGostPodChoice::TGostPodChoice(QWidget *Parent)
{
    Group = new QWidget(Parent);
    auto *l = new QHBoxLayout(Group);
    l->setContentsMargins(0, 0, 0, 0);
    PodRB = new QRadioButton(QStringLiteral("подающий"), Group);
    ObrRB = new QRadioButton(QStringLiteral("обратный"), Group);
    auto *group = new QButtonGroup(Group);
    group->addButton(PodRB);
    group->addButton(ObrRB);
    l->addWidget(PodRB);
    l->addWidget(ObrRB);
    l->addStretch(1);
    PodRB->setChecked(true);
}

void TGostPodChoice::Load(TClientDataSet &Kind)
{
    const TField *pod = Kind.FindField(u"Pod");
    // A missing field, a null and a stored true all choose supply. An untouched null therefore
    // stays null, since Write finds true on both sides and returns.
    fLoaded = !pod || pod->IsNull() || pod->AsBoolean();
    (fLoaded ? PodRB : ObrRB)->setChecked(true);
}

void TGostPodChoice::Write(TClientDataSet &Kind, const std::function<void()> &Edit) const
{
    if (IsPod() == fLoaded)
        return;
    Edit();
    Kind.FieldByName(u"Pod").SetAsBoolean(IsPod());
}

void TGostPodChoice::Saved()
{
    fLoaded = IsPod();
}

bool TGostPodChoice::IsPod() const
{
    return PodRB->isChecked();
}
