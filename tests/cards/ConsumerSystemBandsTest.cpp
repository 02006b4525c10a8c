// The consumer's printout with its system bands against the stand-in server: which bands print
// for which installed systems and in what order, each band's objects from the stored rows (loads
// in either unit, lookups present and absent, connection 0/1/other, both ventilation pipes off),
// and the printed text through pdftotext.
#include "SystemCardKit.h"
#include "ReportPdfText.h"
#include "cards/consumer/PotrForm.h"
#include "cards/consumer/SystemBands.h"
#include "cards/consumer/SystemsScheme.h"
#include "shell/TempRezhim.h"
#include <QCheckBox>
#include <QTemporaryDir>

namespace {

// Holds the house every test works on and the contour it belongs to, and turns a set of
// installed-system codes into the list of bands that have something to print.
struct ConsumerSystemBands : SystemCardFixture
{
    void SetUp() override
    {
        SystemCardFixture::SetUp();
        house = ElemId("Жилой дом ул. Северная, 1");
        // The contour is read from the house's own Schem row, so the identity passed to the bands
        // matches the stored network.
        kontur = Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {house}).toInt();
    }
    // The initialiser is positional: element, object 1, contour, heating code, hot-water code,
    // then the two ventilation flags. The systems are stated by the caller and not read from the
    // database, so one house can stand for any combination.
    TSystemBandsOf Of(int Otop, int Gvs, bool NV = false, bool VV = false) const { return {house, 1, kontur, Otop, Gvs, NV, VV}; }
    // The bands that print: those whose source has a row, in the template's order.
    QStringList Printed(const TSystemBandsOf &O)
    {
        QStringList out;
        const auto feeds = SystemBandFeeds(O);
        // The feeds are looked up by name, so the order of the result is the order of this list.
        for (const char *band : {"ZSOChild", "NSOChild", "VentNVChild", "VentVVChild", "GParChild", "GSmChild", "GPoslZSOChild", "GOpenChild",
                                 "GPredChild", "GPoslNSOChild"}) {
            const auto feed = feeds.value(QString::fromLatin1(band));
            // Each band must have a feed even when its system is not installed; such a band is
            // recognised by an empty feed, not by a missing one. An ASSERT cannot be used in a
            // function that returns a value, hence the separate check that skips a null feed.
            EXPECT_TRUE(feed) << band;
            if (!feed)
                continue;
            // The cursor is put on the first row before Eof is asked, so Eof here means that the
            // source has no rows.
            feed->First();
            if (!feed->Eof())
                out << QString::fromLatin1(band);
        }
        return out;
    }
    int house = 0, kontur = 0;
};

} // namespace

TEST_F(ConsumerSystemBands, TheBandsOfTheInstalledSystemsPrintInTheirFixedOrder)
{
    // Heating 1 and 2 select ZSOChild and NSOChild, and hot water 1 to 6 selects one band each.
    // For {2, 4, true, true} that gives NSOChild, both ventilations, then GOpenChild. Codes
    // outside those ranges, as in {3, 9}, print nothing instead of falling back to some band.
    const struct
    {
        int otop, gvs;
        bool nv, vv;
        QStringList bands;
    } cases[] = {
        {0, 0, false, false, {}},
        {2, 4, true, true, {"NSOChild", "VentNVChild", "VentVVChild", "GOpenChild"}},
        {1, 1, false, false, {"ZSOChild", "GParChild"}},
        {0, 2, false, false, {"GSmChild"}},
        {0, 3, false, false, {"GPoslZSOChild"}},
        {0, 5, false, true, {"VentVVChild", "GPredChild"}},
        {1, 6, true, false, {"ZSOChild", "VentNVChild", "GPoslNSOChild"}},
        {3, 9, false, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.otop).arg(c.gvs).toStdString());
        EXPECT_EQ(Printed(Of(c.otop, c.gvs, c.nv, c.vv)), c.bands);
    }
}

TEST_F(ConsumerSystemBands, TheDependentHeatingBandTakesItsLoadsConnectionLookupsAndPipe)
{
    // The updates below address a ZavisimSource row with the house's Id and PipesIn rows with Cod
    // 'Zav'. An UPDATE that matches no row changes nothing and reports no error, so the system has
    // to exist first.
    MakeSystem("ZavisimSource", "Zav", house);
    // The smallest Id is taken from each lookup table so that the test refers to a row that
    // exists, whatever its number is.
    const int elevator = Scalar(QStringLiteral("SELECT MIN(Id) FROM spr_ElevTypes")).toInt();
    const QString elevName = Scalar(QStringLiteral("SELECT Caption FROM spr_ElevTypes WHERE Id = ?"), {elevator}).toString();
    const int pribor = Scalar(QStringLiteral("SELECT MIN(Id) FROM TeploPribor")).toInt();
    const QString priborName = Scalar(QStringLiteral("SELECT Cap FROM TeploPribor WHERE Id = ?"), {pribor}).toString();
    // QMap::value gives an empty string for an absent key, so an empty caption would make the
    // later comparison pass without any lookup having been done.
    ASSERT_FALSE(elevName.isEmpty());
    ASSERT_FALSE(priborName.isEmpty());
    // The two loads differ, 1500 and 1200, so a mix-up between the calculated and the contract
    // figure would show.
    Exec(QStringLiteral("UPDATE ZavisimSource SET Nagr = 1500, Nagr_ES = 1200, Sposob = 0, NumElev = 3, Soplo = 6.5, DiamKam = 25, ElevType = ?, "
                        "TeploPribor = ?, UseRegul = 1, RegulInfo = 'РТ', Kol = 2, Diam = 8 WHERE IdObject = 1 AND Id = ?"),
         {elevator, pribor, house});
    // One pipe is open and the other closed, so the two state texts must come out different.
    Exec(QStringLiteral("UPDATE PipesIn SET Podpor = 1, DiamPodpor = 9, IsPipeP = 1, IsPipeO = 0, DlinaP = 12 WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Zav'"),
         {house});
    // The return temperature is not part of the system's row: GZSOTempO takes it from this global
    // regime.
    TempRezhim.Tau2o_r = 70;
    // The stored loads stay the same and only the printed figure is scaled: 1500 prints as 1500 in
    // unit 0 and as 1.5 in unit 1, with the caption changing along with it.
    for (const auto &[unit, k, cap] : {std::tuple{0, 1.0, EdIzmCaps(0)}, std::tuple{1, 0.001, EdIzmCaps(1)}}) {
        SCOPED_TRACE(unit);
        ParamSet.Tables.EdIzm = quint8(unit);
        // The second argument selects the band whose texts are built. Its numbering is not the
        // printing order: further down 6 is the open hot water and 7 the outdoor-air ventilation,
        // which prints before it.
        const QMap<QString, QString> t = SystemBandTexts(Of(1, 0), 0);
        EXPECT_EQ(t.value("GZSONagrCap"), QStringLiteral("Расчетная нагрузка, ") + cap);
        EXPECT_EQ(t.value("GZSONagr"), SysText(1500 * k));
        EXPECT_EQ(t.value("GZSONagrDog"), SysText(1200 * k));
        EXPECT_EQ(t.value("GZSOTipPrisoed"), QStringLiteral("Элеваторное"));
        EXPECT_EQ(t.value("GZSOElevNum"), QStringLiteral("3"));
        EXPECT_EQ(t.value("GZSOTipElev"), elevName);
        EXPECT_EQ(t.value("GZSOTPrib"), priborName);
        EXPECT_EQ(t.value("GZSODiamPodpor"), QStringLiteral("9"));
        EXPECT_EQ(t.value("GZSOReg"), QStringLiteral("ДА"));
        EXPECT_EQ(t.value("GZSOSostP"), QStringLiteral("Откр"));
        EXPECT_EQ(t.value("GZSOSostO"), QStringLiteral("Закр"));
        EXPECT_EQ(t.value("GZSODlinaP"), QStringLiteral("12"));
        EXPECT_EQ(t.value("GZSOTempO"), QStringLiteral("70"));
    }
    // The unit is a global setting, so it is put back before the remaining checks.
    ParamSet.Tables.EdIzm = 0;
    // Lookups without a row, a direct connection, no back-pressure orifice.
    Exec(QStringLiteral("UPDATE ZavisimSource SET Sposob = 1, TeploPribor = 999999, UseRegul = 0 WHERE IdObject = 1 AND Id = ?"), {house});
    // DiamPodpor still holds 9, so the "Нет" expected below has to come from the Podpor flag.
    Exec(QStringLiteral("UPDATE PipesIn SET Podpor = 0 WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Zav'"), {house});
    QMap<QString, QString> t = SystemBandTexts(Of(1, 0), 0);
    EXPECT_EQ(t.value("GZSOTipPrisoed"), QStringLiteral("Прямое"));
    // The elevator's number, nozzle, chamber and type are still stored from the first update; a
    // direct connection hides them. The device prints "Нет" for another reason: its id has no row
    // in the lookup table.
    for (const char *o : {"GZSOElevNum", "GZSODiamSoplo", "GZSODiamKam", "GZSOTipElev", "GZSOTPrib", "GZSODiamPodpor"})
        EXPECT_EQ(t.value(o), QStringLiteral("Нет")) << o;
    EXPECT_EQ(t.value("GZSOReg"), QStringLiteral("НЕТ"));
    // Another connection code leaves the connection objects as designed; an unknown elevator prints "Нет".
    Exec(QStringLiteral("UPDATE ZavisimSource SET Sposob = 7 WHERE IdObject = 1 AND Id = ?"), {house});
    t = SystemBandTexts(Of(1, 0), 0);
    // contains() is used because value() would give the same empty string for an absent entry and
    // for an empty text.
    EXPECT_FALSE(t.contains("GZSOTipPrisoed"));
    EXPECT_FALSE(t.contains("GZSOTipElev"));
    Exec(QStringLiteral("UPDATE ZavisimSource SET Sposob = 0, ElevType = 999999 WHERE IdObject = 1 AND Id = ?"), {house});
    EXPECT_EQ(SystemBandTexts(Of(1, 0), 0).value("GZSOTipElev"), QStringLiteral("Нет"));
}

TEST_F(ConsumerSystemBands, TheOpenAndOneStageBandsAndAVentilationWithBothPipesOff)
{
    MakeSystem("GVSelevSource", "GVSel", house);
    MakeSystem("GVSPredZSOSource", "GVS1p", house);
    MakeSystem("VentNVSource", "Vnv", house);
    const struct
    {
        int smes, way;
        const char *razbor, *by;
    } opens[] = {{0, 0, "Под + Обр", "доле от расхода ГВС"}, {2, 1, "Обр", "величине падения темп-ры"}};
    // Both quantities, the share 0.1 and the drop of 8, are stored in each case, and TipRashod
    // decides which one prints. With way 0 the share is shown and the drop reads "Нет"; with way 1
    // it is the reverse.
    for (const auto &o : opens) {
        SCOPED_TRACE(o.smes);
        Exec(QStringLiteral("UPDATE GVSelevSource SET SmesType = ?, TipRashod = ?, DolRashodCirk = 0.1, DeltaTemp = 8, NagrGVS = 300, KolShaib = 2 "
                            "WHERE IdObject = 1 AND Id = ?"),
             {o.smes, o.way, house});
        const QMap<QString, QString> t = SystemBandTexts(Of(0, 4), 6);
        EXPECT_EQ(t.value("GOpenTipRazbor"), QString::fromUtf8(o.razbor));
        EXPECT_EQ(t.value("GOpenRashodBy"), QString::fromUtf8(o.by));
        EXPECT_EQ(t.value("GOpenDolya"), o.way == 0 ? SysText(0.1) : QStringLiteral("Нет"));
        EXPECT_EQ(t.value("GOpenPadTemp"), o.way == 1 ? SysText(8) : QStringLiteral("Нет"));
        EXPECT_EQ(t.value("GOpenNagr"), SysText(300));
        EXPECT_EQ(t.value("GOpenKolShaib"), QStringLiteral("2"));
        EXPECT_FALSE(t.contains("GOpenReg"));
    }
    // The values all differ, so each text can be traced to one column: DiamShBypass 5.5, for
    // example, has to appear as GPredShaibODiam. An IdVodPod1 of 0 means no heater is chosen.
    Exec(QStringLiteral("UPDATE GVSPredZSOSource SET NagrGVS = 250, NagrO = 400, KolGVS = 3, DiamShBypass = 5.5, IdVodPod1 = 0 WHERE IdObject = 1 AND Id = ?"), {house});
    QMap<QString, QString> t = SystemBandTexts(Of(0, 5), 5);
    EXPECT_EQ(t.value("GPredNagrGCap"), QStringLiteral("Расчетная нагрузка (ГВС), ") + EdIzmCaps(0));
    EXPECT_EQ(t.value("GPredNagrG"), SysText(250));
    EXPECT_EQ(t.value("GPredNagrO"), SysText(400));
    EXPECT_EQ(t.value("GPredShaibGKol"), QStringLiteral("3"));
    EXPECT_EQ(t.value("GPredShaibODiam"), SysText(5.5));
    EXPECT_EQ(t.value("GPredVodPod1"), QStringLiteral("Нет"));
    // A ventilation with both pipes off.
    Exec(QStringLiteral("UPDATE PipesIn SET IsPipeP = 0, IsPipeO = 0 WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Vnv'"), {house});
    EXPECT_EQ(SystemBandTexts(Of(0, 0, true), 7).value("VNVSost"), QStringLiteral("неработоспособное"));
    // One open pipe is enough for the ventilation to count as working; only both closed make it
    // inoperative.
    Exec(QStringLiteral("UPDATE PipesIn SET IsPipeO = 1 WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Vnv'"), {house});
    EXPECT_EQ(SystemBandTexts(Of(0, 0, true), 7).value("VNVSost"), QStringLiteral("работоспособное"));
}

TEST_F(ConsumerSystemBands, TheConsumersPrintoutShowsItsSystemsBandsInOrder)
{
    auto *card = new TPotrForm(nullptr);
    // The card has no parent widget, so this pointer frees it, also when the test leaves early
    // through the skip.
    std::unique_ptr<TPotrForm> owned(card);
    card->Init(house, 1, 1, kontur, obPotr);
    TSystemsScheme *s = card->Scheme;
    // The expected headings follow from the systems the scheme reports for the stored house, not
    // from codes fixed in the test.
    const int otop = s->OtopSystem(), gvs = s->GVSSystem();
    ASSERT_GT(otop, 0);
    QTemporaryDir dir;
    auto text = ReportPdfText(*card->Report(), dir.filePath(QStringLiteral("c.pdf")));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    const QString heating = otop == 1 ? QStringLiteral("Система отопления (зависимая)") : QStringLiteral("Система отопления (независимая)");
    EXPECT_TRUE(text->contains(heating)) << text->toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("Паспортные данные потребителя")));
    QStringList expected{heating};
    if (s->VentNVCB->isChecked())
        expected << QStringLiteral("Вентиляция (нагрев наружного воздуха)");
    if (s->VentVVCB->isChecked())
        expected << QStringLiteral("Вентиляция (нагрев внутреннего воздуха)");
    if (gvs == 1)
        expected << QStringLiteral("ГВС - параллельная");
    // Starting from -1 lets a heading at position 0 pass. A heading that is not found also gives
    // -1, which is never greater than the previous position, so one comparison checks both
    // presence and order.
    int at = -1;
    for (const QString &e : expected) {
        const int i = text->indexOf(e);
        EXPECT_GT(i, at) << e.toStdString();
        at = i;
    }
    EXPECT_TRUE(text->contains(QStringLiteral("Расчетная нагрузка, ") + EdIzmCaps(ParamSet.Tables.EdIzm)));
    EXPECT_FALSE(text->contains(QStringLiteral("ГВС - открытая")));
    EXPECT_FALSE(text->contains(QStringLiteral("[#")));
}
