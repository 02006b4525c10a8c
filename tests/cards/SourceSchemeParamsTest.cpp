// The heat-supply-scheme figures of a source: a radius computation without a determined network,
// or with an allowed loss that is no number, is told and changes nothing; a figure that is no
// number stops "Готово" with its field named; only the changed figures are written.
#include "CardKit.h"
#include "UserTalk.h"
#include "cards/heat/IstokTSParams.h"
#include <QLineEdit>
#include <QPushButton>

namespace {

class SourceSchemeParams : public CardFixture
{
protected:
    QString Stored(const char *Fields)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM IstokRadius WHERE IdObject = 1 AND Id = ? AND IdNetwork = 1").arg(QLatin1String(Fields)), {Source()})
            .toString();
    }
    int Source() { return ElemId("Котельная №1"); }
};

TEST_F(SourceSchemeParams, BadInputAndMissingDataAreToldAndChangeNothing)
{
    TIstokTSForm d(nullptr);
    d.IdIstok = Source();
    d.IdNetwork = 1;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const QString radii = d.Edit("RadiusG")->text() + QLatin1Char(' ') + d.Edit("RadiusQ")->text();
    // No determined network: no length, no loss.
    d.Edit("DopustGP")->setText(QStringLiteral("5"));
    talk.Clear();
    d.GenerateSBClick();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Недостаточно данных для расчета радиусов!")});
    EXPECT_EQ(d.Edit("RadiusG")->text() + QLatin1Char(' ') + d.Edit("RadiusQ")->text(), radii);
    // An allowed loss that is no number.
    d.Edit("DopustGP")->setText(QStringLiteral("5..1"));
    talk.Clear();
    d.GenerateSBClick();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Некорректное значение поля \"Допустимые гидравлические потери, мм/м\"!")});
    EXPECT_EQ(d.focusWidget(), d.Edit("DopustGP"));
    // "Готово" with a figure that is no number: told, nothing written, the dialog stays.
    const QString before = Stored("NVV || ' ' || PriceTE || ' ' || DopustGP");
    d.Edit("PriceTE")->setText(QStringLiteral("1200"));
    d.Edit("NVV")->setText(QStringLiteral("abc"));
    talk.Clear();
    d.btnOkClick();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Некорректное значение поля \"Необходимая валовая выручка без НДС, руб./ГКал\"!")});
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Stored("NVV || ' ' || PriceTE || ' ' || DopustGP"), before);
    // Corrected: only the changed figures go; one changed meanwhile on the server stays.
    srv.Exec(QStringLiteral("UPDATE IstokRadius SET ZarPlata = 55000 WHERE IdObject = 1 AND Id = ? AND IdNetwork = 1"), {Source()});
    d.Edit("NVV")->setText(QStringLiteral("1500"));
    d.Edit("DopustGP")->setText(QStringLiteral("4"));
    talk.Clear();
    d.btnOkClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(Stored("NVV || ' ' || PriceTE || ' ' || DopustGP || ' ' || ZarPlata"), QStringLiteral("1500.0 1200.0 4.0 55000.0"));
}

} // namespace
