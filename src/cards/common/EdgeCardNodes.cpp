/*
 * Shows the two end nodes of a section on its card and lets the user exchange them. Load takes ids
 * and captions from the row, the button swaps them on the card only, and SaveReversal carries the
 * swap into the edge element. The rule objects decide which node codes get a Vhod or Vihod ending.
 * The remaining functions help a card pick a street, detect a changed list choice, word its
 * messages and guard its save.
 */
#include "cards/common/EdgeCardNodes.h"
#include "model/EdgeObject.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/AddressLinks.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cstdlib>

const TNodeCaptionRule &HeatNodeRule()
{
    // A node whose Tip is in this list gets the side ending; with the flag off, other codes show
    // without it.
    static const TNodeCaptionRule rule{{10, 11, 12, 14, 16, 73}, false};
    return rule;
}

const TNodeCaptionRule &DrainNodeRule()
{
    static const TNodeCaptionRule rule{{101}, false};
    return rule;
}

const TNodeCaptionRule &RouteNodeRule()
{
    // AllSided gives the ending whatever the code, so the list can stay empty.
    static const TNodeCaptionRule rule{{}, true};
    return rule;
}

const TNodeCaptionRule &ElectricNodeRule()
{
    // With no codes and no flag, a node shows its bare Cod unless the address case applies.
    static const TNodeCaptionRule rule{{}, false};
    return rule;
}

TEdgeCardNodes::TEdgeCardNodes(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("EdgeCardNodes"));
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    NuselEdit = new QLineEdit(this);
    KuselEdit = new QLineEdit(this);
    for (QLineEdit *e : {NuselEdit, KuselEdit})
        e->setReadOnly(true);
    ChangeUselNamesBtn = new QToolButton(this);
    ChangeUselNamesBtn->setText(QStringLiteral("<->"));
    ChangeUselNamesBtn->setToolTip(QStringLiteral("Поменять местами наименование начального и конечного узлов"));
    l->addWidget(new QLabel(QStringLiteral("Начальный узел"), this));
    l->addWidget(NuselEdit, 1);
    l->addWidget(ChangeUselNamesBtn);
    l->addWidget(new QLabel(QStringLiteral("Конечный узел"), this));
    l->addWidget(KuselEdit, 1);
    connect(ChangeUselNamesBtn, &QToolButton::clicked, this, [this] { ChangeUselNamesBtnClick(); });
}

// Field answers nullopt for a column the row lacks and a null value for an empty one; both read as
// empty text or 0. The suffix selects the end: with "_NU", "Tip" is looked up as "Tip_NU".
QString TEdgeCardNodes::NodeCaption(const std::function<std::optional<QVariant>(const QString &)> &Field, const QString &Suffix,
                                    int NodeId, const TNodeCaptionRule &Rule)
{
    auto text = [&](const char *name) {
        const std::optional<QVariant> v = Field(QString::fromLatin1(name) + Suffix);
        return v && !v->isNull() ? v->toString() : QString();
    };
    auto number = [&](const char *name) {
        const std::optional<QVariant> v = Field(QString::fromLatin1(name) + Suffix);
        return v && !v->isNull() ? v->toInt() : 0;
    };
    // A missing, null or zero SchemID gives an empty caption; the sign does not matter, so -5
    // passes like 5.
    if (std::abs(number("SchemID")) < 1)
        return QString();
    const int tip = number("Tip");
    const QString cod = text("Cod");
    if (tip == 1) {
        // Tip 1 is captioned by its address, and this comes before the rule is consulted.
        const QString street = text("ShortCap").trimmed();
        return MakeAddressCaption(street, street, text("Number").trimmed(), text("Block").trimmed(), text("Structure").trimmed(),
                                  cod.trimmed(), text("AbonNumber"));
    }
    // The sign of the id picks the side: 12 appends Vhod, while -12 and 0 append Vihod.
    if (Rule.AllSided || Rule.SidedCodes.contains(tip))
        return cod + (NodeId > 0 ? ParamSet.Usel_VhodVihod_Names.Vhod : ParamSet.Usel_VhodVihod_Names.Vihod);
    return cod;
}

void TEdgeCardNodes::Load(TClientDataSet &Row)
{
    auto field = [&Row](const QString &name) -> std::optional<QVariant> {
        TField *f = Row.FindField(name);
        if (!f)
            return std::nullopt;
        // Values travel as text, and NodeCaption turns "12" back into 12 where it needs a number.
        return f->IsNull() ? QVariant() : QVariant(f->AsString());
    };
    auto id = [&Row](const char *name) {
        TField *f = Row.FindField(name);
        return f && !f->IsNull() ? f->AsInteger() : 0;
    };
    // The loaded ids are kept as the baseline by which SaveReversal recognises an exchange.
    Nusel = LoadedNusel = id("Nusel");
    Kusel = LoadedKusel = id("Kusel");
    // The captions use the Rule in force now, so it must be set before Load.
    NuselEdit->setText(NodeCaption(field, QStringLiteral("_NU"), Nusel, Rule));
    KuselEdit->setText(NodeCaption(field, QStringLiteral("_KU"), Kusel, Rule));
    NeedSavePix = false;
}

void TEdgeCardNodes::ChangeUselNamesBtnClick()
{
    const QString t = NuselEdit->text();
    // The texts can be swapped without rebuilding them: an ending depends on the sign of the
    // node's id, which moves along with the text.
    NuselEdit->setText(KuselEdit->text());
    KuselEdit->setText(t);
    std::swap(Nusel, Kusel);
    // Toggled rather than set, so a second click cancels the first.
    NeedSavePix = !NeedSavePix;
}

QString TEdgeCardNodes::PipeCaption() const
{
    return NuselEdit->text() + QStringLiteral(" | ") + KuselEdit->text();
}

void TEdgeCardNodes::SaveReversal(TSchemObject *Element)
{
    // An even number of exchanges leaves the ends as loaded: nothing to reverse.
    const bool exchanged = Nusel != LoadedNusel || Kusel != LoadedKusel;
    if (exchanged) {
        // A null element, or one that is not an edge, fails the cast and is left alone.
        if (auto *edge = dynamic_cast<TEdgeObject *>(Element)) {
            edge->ConvertPix();
            edge->Nusel = Nusel;
            edge->Kusel = Kusel;
            edge->SavePixArr();
        }
    }
    NeedSavePix = false;
    // The present ends become the new baseline, so saving again without another exchange does not
    // reverse the edge a second time.
    LoadedNusel = Nusel;
    LoadedKusel = Kusel;
}

bool PickCardStreet(QWidget *Owner, QLineEdit *Street)
{
    if (!AddressLinks.Pick)
        return false;
    // The chosen street's id is kept in the edit's "Tag" property; an unset property reads as 0.
    int item = Street->property("Tag").toInt();
    QString cap;
    // A cancelled pick or an id of -1 leaves both the text and the Tag as they were.
    if (!AddressLinks.Pick(Owner, 2, item, cap) || item == -1)
        return false;
    Street->setProperty("Tag", item);
    Street->setText(cap);
    return true;
}

std::optional<QVariant> ChangedListChoice(const QComboBox *Box, const QVariant &Loaded)
{
    // No selection is expressed as -1. If nothing was loaded, -1 is no change; if 5 was loaded, -1
    // is returned so that the caller sees the choice was cleared.
    const QVariant chosen = Box->currentIndex() >= 0 ? Box->currentData() : QVariant(-1);
    if (chosen == Loaded || (chosen.toInt() == -1 && !Loaded.isValid()))
        return std::nullopt;
    return chosen;
}

QString EdgeCardNotFoundText(const QString &Kind, TCardData Data)
{
    // Both places are filled in one arg call, so a "%2" inside Kind is not substituted again.
    return QStringLiteral("Не удалось найти данные по \"%1\" %2")
        .arg(Kind, Data == TCardData::Schema ? QStringLiteral("(Схема)") : QStringLiteral("(Основные)"));
}

QString EdgeCardApplyText(TCardData Data)
{
    return Data == TCardData::Schema ? QStringLiteral("Проблемы с записью данных в таблицу \"Участки - Схема\"")
                                     : QStringLiteral("Проблемы с записью данных в таблицу \"Участки\"");
}

void EdgeCardGuardedSave(int Id, const std::function<void()> &Save)
{
    // Only ETextError is handled here; other exceptions pass to the caller. The log gets the
    // section id and the error text, the user a general message.
    try {
        Save();
    } catch (const ETextError &e) {
        qWarning("the save of section %d failed: %s", Id, qPrintable(e.Text()));
        ShowMessage(QStringLiteral("Ошибка сохранения"));
    }
}
