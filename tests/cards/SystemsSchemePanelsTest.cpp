// The systems diagram makes a panel when it is first needed: whatever the order the panels are
// made in, they stand over each other and take the focus in the diagram's own order, as if all
// had been made at once, and a panel made after the access step takes its pictures' access.
#include "cards/consumer/SystemsScheme.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QList<int> kKinds{0, 1, 2, 3, 4, 5, 6, 7, 8, 13};

// The panels from the lowest to the topmost.
QStringList Stacking(const TSystemsScheme &S)
{
    QStringList out;
    for (QObject *o : S.Diagram->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && w->objectName().contains(QLatin1String("anel")))
            out << w->objectName();
    return out;
}

// The widgets taking the focus, in the chain's order from the ventilation box: panel and place.
QStringList FocusChain(TSystemsScheme &S)
{
    QStringList out;
    for (QWidget *w = S.VentVVCB->nextInFocusChain(); w && w != S.VentVVCB; w = w->nextInFocusChain()) {
        if (w->focusPolicy() == Qt::NoFocus || !w->parentWidget() || w->parentWidget()->parentWidget() != S.Diagram)
            continue;
        const QWidget *panel = w->parentWidget();
        out << panel->objectName() + QLatin1Char('/') + QString::number(panel->children().indexOf(w));
    }
    return out;
}

} // namespace

TEST(SystemsSchemePanels, PanelsMadeInAnyOrderStandAndTakeTheFocusInTheDiagramsOrder)
{
    QLineEdit target;
    TSystemsSchemeOptions options;
    options.FocusPassingKinds = {0, 1, 2, 3, 4, 5, 13};
    options.FocusTarget = &target;
    const QList<int> orders[] = {kKinds, {13, 8, 6, 3, 0, 1, 5, 2, 7, 4}, {4, 0, 13, 2, 8, 1, 7, 3, 6, 5}};
    QStringList stacking[3], focus[3];
    for (int k = 0; k < 3; ++k) {
        TSystemsScheme s(nullptr, options);
        for (int kind : orders[k])
            s.Panel(kind);
        stacking[k] = Stacking(s);
        focus[k] = FocusChain(s);
        EXPECT_EQ(s.Podogr_Otop, s.Panel(0).Pictures.first());
        EXPECT_EQ(s.Image20, s.Panel(6).Pictures.first());
    }
    EXPECT_EQ(stacking[0].size(), kKinds.size());
    EXPECT_GT(focus[0].size(), 20);
    for (int k = 1; k < 3; ++k) {
        EXPECT_EQ(stacking[k], stacking[0]);
        EXPECT_EQ(focus[k], focus[0]);
    }

    // Only some panels made: the same order among them.
    TSystemsScheme some(nullptr, options);
    for (int kind : {6, 0, 13})
        some.Panel(kind);
    EXPECT_EQ(Stacking(some), (QStringList{"PanelZavisim", "GVSelevPanel", "PanelGVSspNSO"}));
    QStringList wanted;
    for (const QString &f : focus[0])
        if (f.startsWith(QLatin1String("PanelZavisim/")) || f.startsWith(QLatin1String("GVSelevPanel/")) || f.startsWith(QLatin1String("PanelGVSspNSO/")))
            wanted << f;
    EXPECT_EQ(FocusChain(some), wanted);
}

TEST(SystemsSchemePanels, APanelMadeAfterTheAccessStepTakesItsPicturesAccess)
{
    TSystemsScheme s(nullptr);
    s.Panel(0);
    s.ApplyAccess(2, [](const QString &Key) { return Key == QLatin1String("Dat_Potr_GVSpar") ? 0 : 2; });
    EXPECT_TRUE(s.Panel(0).Pictures.first()->isEnabled());
    EXPECT_FALSE(s.Panel(2).Pictures.first()->isEnabled());
    EXPECT_TRUE(s.Panel(7).Pictures.first()->isEnabled());
    EXPECT_FALSE(s.Shown(3));
}

TEST(SystemsSchemePanels, TheListsFilledAgainHoldTheItemsOfTheirNetworkBaseWithTheFirstOnesChosen)
{
    const auto items = [](const QComboBox *Box) {
        QStringList out;
        for (int i = 0; i < Box->count(); ++i)
            out << Box->itemText(i) + QLatin1Char('=') + Box->itemData(i).toString();
        return out;
    };
    const QStringList full{"не установлена=0", "парал. включения=1", "2-х ступ. смешаная=2", "2-х ступ. послед. + ЗСО=3",
                           TSystemsSchemeOptions().NsoText + "=6", "1-ступ. предвключ-ая + ЗСО=5", "открытая=4"};
    const QStringList heating{"не установлена=0", "зависимая=1", "независимая=2"};
    TSystemsScheme s(nullptr);
    // Base 0, 0 again, 1, 1 again, 0: each time the lists of the base with their first items chosen.
    for (const auto &[base, wanted] : {std::pair{0, full}, std::pair{0, full}, std::pair{1, QStringList{"не установлена=0", "открытая=4"}},
                                       std::pair{1, QStringList{"не установлена=0", "открытая=4"}}, std::pair{0, full}}) {
        SCOPED_TRACE(base);
        s.OtopCBox->setCurrentIndex(2);
        s.GVSCBox->setCurrentIndex(1);
        s.SetElement(1, 1, 1, obPotr, 1, base);
        s.FillLists();
        EXPECT_EQ(items(s.GVSCBox), wanted);
        EXPECT_EQ(items(s.OtopCBox), heating);
        EXPECT_EQ(s.OtopCBox->currentIndex(), 0);
        EXPECT_EQ(s.GVSCBox->currentIndex(), 0);
    }
}
