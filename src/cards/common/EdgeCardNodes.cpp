#include "cards/common/EdgeCardNodes.h"
#include "platform/ClientDataSet.h"
#include "shell/settings/VLSettings.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cstdlib>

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

QString TEdgeCardNodes::NodeCaption(const std::function<std::optional<QVariant>(const QString &)> &Field, const QString &Suffix,
                                    int NodeId)
{
    auto text = [&](const char *name) {
        const std::optional<QVariant> v = Field(QString::fromLatin1(name) + Suffix);
        return v && !v->isNull() ? v->toString() : QString();
    };
    auto number = [&](const char *name) {
        const std::optional<QVariant> v = Field(QString::fromLatin1(name) + Suffix);
        return v && !v->isNull() ? v->toInt() : 0;
    };
    if (std::abs(number("SchemID")) < 1)
        return QString();
    const int tip = number("Tip");
    const QString cod = text("Cod");
    switch (tip) {
    case 1: {
        const QString street = text("ShortCap").trimmed();
        return MakeAddressCaption(street, street, text("Number").trimmed(), text("Block").trimmed(), text("Structure").trimmed(),
                                  cod.trimmed(), text("AbonNumber"));
    }
    case 10:
    case 11:
    case 12:
    case 14:
    case 16:
    case 73:
        return cod + (NodeId > 0 ? ParamSet.Usel_VhodVihod_Names.Vhod : ParamSet.Usel_VhodVihod_Names.Vihod);
    default:
        return cod;
    }
}

void TEdgeCardNodes::Load(TClientDataSet &Row)
{
    auto field = [&Row](const QString &name) -> std::optional<QVariant> {
        TField *f = Row.FindField(name);
        if (!f)
            return std::nullopt;
        return f->IsNull() ? QVariant() : QVariant(f->AsString());
    };
    auto id = [&Row](const char *name) {
        TField *f = Row.FindField(name);
        return f && !f->IsNull() ? f->AsInteger() : 0;
    };
    Nusel = LoadedNusel = id("Nusel");
    Kusel = LoadedKusel = id("Kusel");
    NuselEdit->setText(NodeCaption(field, QStringLiteral("_NU"), Nusel));
    KuselEdit->setText(NodeCaption(field, QStringLiteral("_KU"), Kusel));
    NeedSavePix = false;
}

void TEdgeCardNodes::ChangeUselNamesBtnClick()
{
    const QString t = NuselEdit->text();
    NuselEdit->setText(KuselEdit->text());
    KuselEdit->setText(t);
    std::swap(Nusel, Kusel);
    NeedSavePix = !NeedSavePix;
}

QString TEdgeCardNodes::PipeCaption() const
{
    return NuselEdit->text() + QStringLiteral(" | ") + KuselEdit->text();
}
